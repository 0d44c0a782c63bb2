'use strict';
// The Word form preview in the real program (brinmar -demo -nobrowser) through Debian's chromium:
// a form whose run colour and cell shading try to leave their style attribute is taken in, its
// preview comes back as uncached HTML without the attempt, and set into the module's start page
// it adds no element of its own and no console error.
const test = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');

const {skipReason, watchedPage} = require('../browser.js');
const {noProgram, programAndBrowser, laterRoute404} = require('../program.js');

const skip = skipReason || noProgram;

const HOSTILE = '&quot;&gt;&lt;img src=x onerror=console.error(1)&gt;';
const DOCUMENT = '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>' +
  '<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Arrival report</w:t></w:r></w:p>' +
  `<w:p><w:r><w:rPr><w:color w:val="${HOSTILE}"/></w:rPr><w:t>Name of vessel: ______</w:t></w:r></w:p>` +
  `<w:tbl><w:tr><w:tc><w:tcPr><w:shd w:fill="${HOSTILE}"/></w:tcPr><w:p><w:r><w:t>Flag</w:t></w:r></w:p></w:tc>` +
  '<w:tc><w:p/></w:tc></w:tr></w:tbl></w:body></w:document>';

// The form's bytes in base64, packed by python3's zipfile.
function hostileDocx() {
  const py = 'import base64, io, sys, zipfile\n' +
    'b = io.BytesIO()\n' +
    'with zipfile.ZipFile(b, "w", zipfile.ZIP_DEFLATED) as z:\n' +
    '    z.writestr("[Content_Types].xml", \'<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
    '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>\')\n' +
    '    z.writestr("word/document.xml", sys.stdin.read())\n' +
    'print(base64.b64encode(b.getvalue()).decode())\n';
  return execFileSync('python3', ['-c', py], {input: DOCUMENT}).toString().trim();
}

test('a hostile Word form previews as inert HTML', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const {page, problems} = await watchedPage(browser);
  page.on('response', (r) => r.status() >= 400 && problems.push(r.status() + ' ' + new URL(r.url()).pathname));
  assert.equal((await page.goto(launch)).status(), 200);
  await page.goto(new URL(launch).origin + '/docs/?tour=0');
  await page.waitForFunction(() => typeof api === 'function' && window.BKX && BKX.token);

  const got = await page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const form = new FormData();
    form.append('files', new Blob([bytes]), 'hostile.docx');
    const up = await api('/api/upload', {form});
    const r = await api('/api/doc/' + up.docs[0].id + '/preview', {raw: true});
    return {format: up.docs[0].format, status: r.status, type: r.headers.get('content-type'),
      cache: r.headers.get('cache-control'), html: await r.text()};
  }, hostileDocx());
  assert.equal(got.format, 'docx');
  assert.equal(got.status, 200);
  assert.equal(got.type, 'text/html; charset=utf-8');
  assert.equal(got.cache, 'no-store');
  assert.match(got.html, /^<div class="dpage"/);
  assert.match(got.html, /Name of vessel/);
  assert.doesNotMatch(got.html, /"><img/);
  assert.doesNotMatch(got.html, /<script/i);

  const found = await page.evaluate((html) => {
    const box = document.createElement('div');
    document.body.append(box);
    box.innerHTML = html;
    return {injected: box.querySelectorAll('img, script, [onerror], [src]').length,
      paras: box.querySelectorAll('p.dp').length, values: box.querySelectorAll('.fv[data-fid]').length,
      styled: box.querySelectorAll('td[style], [style*="color"]').length};
  }, got.html);
  assert.deepEqual(found, {injected: 0, paras: 3, values: 2, styled: 0});
  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
