'use strict';
// The Excel form preview in the real program (brinmar -demo -nobrowser) through Debian's
// chromium: a workbook whose font colour and cell fill try to leave their style attribute is
// taken in, its preview comes back as uncached HTML without the attempt, and set into the
// module's start page it adds no element of its own and no console error.
const test = require('node:test');
const assert = require('node:assert/strict');

const {skipReason} = require('../browser.js');
const {noProgram} = require('../program.js');
const {packed, docsPage, previewOf, countsIn} = require('../preview.js');

const skip = skipReason || noProgram;

const FONT = '000000&quot;/&gt;&lt;script&gt;x&lt;/script&gt;';
const FILL = '&quot;&gt;&lt;img src=x onerror=console.error(1)&gt;';
const NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"';
const PARTS = {
  '[Content_Types].xml': '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
    '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>' +
    '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' +
    '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>',
  'xl/workbook.xml': `<workbook ${NS} xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">` +
    '<sheets><sheet name="Arrival" sheetId="1" r:id="rId1"/></sheets></workbook>',
  'xl/_rels/workbook.xml.rels': '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>' +
    '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>',
  'xl/styles.xml': `<styleSheet ${NS}><fonts><font/><font><color rgb="${FONT}"/></font></fonts>` +
    `<fills><fill/><fill/><fill><patternFill patternType="solid"><fgColor rgb="${FILL}"/></patternFill></fill></fills>` +
    '<borders><border/><border><left style="thin"/><right style="thin"/><top style="thin"/><bottom style="thin"/></border></borders>' +
    '<cellXfs><xf/><xf fontId="1" fillId="2"/><xf borderId="1" fontId="1" fillId="2"/></cellXfs></styleSheet>',
  'xl/worksheets/sheet1.xml': `<worksheet ${NS}><sheetData>` +
    '<row r="1"><c r="A1" s="1" t="inlineStr"><is><t>Arrival report</t></is></c></row>' +
    '<row r="3"><c r="A3" s="1" t="inlineStr"><is><t>Name of vessel:</t></is></c><c r="B3" s="2"/></row>' +
    '<row r="4"><c r="A4" s="1" t="inlineStr"><is><t>Flag:</t></is></c><c r="B4" s="2"/></row>' +
    '</sheetData></worksheet>',
};

test('a hostile Excel form previews as inert HTML', {skip}, async (t) => {
  const {page, problems} = await docsPage(t);
  const got = await previewOf(page, packed(PARTS), 'hostile.xlsx');
  assert.equal(got.format, 'xlsx');
  assert.equal(got.status, 200);
  assert.equal(got.type, 'text/html; charset=utf-8');
  assert.equal(got.cache, 'no-store');
  assert.match(got.html, /^<div class="xsheet"/);
  assert.match(got.html, /Name of vessel/);
  assert.doesNotMatch(got.html, /"><img/i);
  assert.doesNotMatch(got.html, /<script/i);
  const found = await countsIn(page, got.html,
    {values: '.fv[data-fid]', coloured: '[style*="color"], [style*="background"]'});
  assert.deepEqual(found, {injected: 0, values: 2, coloured: 0});
  assert.deepEqual(problems(), []);
});
