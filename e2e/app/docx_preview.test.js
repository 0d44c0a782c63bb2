'use strict';
// The Word form preview in the real program (brinmar -demo -nobrowser) through Debian's chromium:
// a form whose run colour and cell shading try to leave their style attribute is taken in, its
// preview comes back as uncached HTML without the attempt, and set into the module's start page
// it adds no element of its own and no console error.
const test = require('node:test');
const assert = require('node:assert/strict');

const {skipReason} = require('../browser.js');
const {noProgram} = require('../program.js');
const {packed, docsPage, previewOf, countsIn} = require('../preview.js');

const skip = skipReason || noProgram;

const HOSTILE = '&quot;&gt;&lt;img src=x onerror=console.error(1)&gt;';
const DOCUMENT = '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>' +
  '<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Arrival report</w:t></w:r></w:p>' +
  `<w:p><w:r><w:rPr><w:color w:val="${HOSTILE}"/></w:rPr><w:t>Name of vessel: ______</w:t></w:r></w:p>` +
  `<w:tbl><w:tr><w:tc><w:tcPr><w:shd w:fill="${HOSTILE}"/></w:tcPr><w:p><w:r><w:t>Flag</w:t></w:r></w:p></w:tc>` +
  '<w:tc><w:p/></w:tc></w:tr></w:tbl></w:body></w:document>';

const CONTENT_TYPES = '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
  '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>';

test('a hostile Word form previews as inert HTML', {skip}, async (t) => {
  const {page, problems} = await docsPage(t);
  const got = await previewOf(page, packed({'[Content_Types].xml': CONTENT_TYPES, 'word/document.xml': DOCUMENT}),
    'hostile.docx');
  assert.equal(got.format, 'docx');
  assert.equal(got.status, 200);
  assert.equal(got.type, 'text/html; charset=utf-8');
  assert.equal(got.cache, 'no-store');
  assert.match(got.html, /^<div class="dpage"/);
  assert.match(got.html, /Name of vessel/);
  assert.doesNotMatch(got.html, /"><img/);
  assert.doesNotMatch(got.html, /<script/i);
  const found = await countsIn(page, got.html,
    {paras: 'p.dp', values: '.fv[data-fid]', styled: 'td[style], [style*="color"]'});
  assert.deepEqual(found, {injected: 0, paras: 3, values: 2, styled: 0});
  assert.deepEqual(problems(), []);
});
