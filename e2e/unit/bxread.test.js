'use strict';
// The planner's file readers on small files made here: the text of each format, archives and
// their limits, a company policy's findings and a ship particulars sheet's values.
const test = require('node:test');
const assert = require('node:assert/strict');
const JSZip = require('jszip');
const pdfjs = require('pdfjs-dist/legacy/build/pdf.js');
const R = require('../../brinmar-mail/navigator/bxread.js');

const libs = {JSZip, pdfjs};
const enc = (s) => new TextEncoder().encode(s);
const zipOf = async (files, opts = {}) =>
  new Uint8Array(await Object.entries(files).reduce((z, [n, b]) => z.file(n, b), new JSZip())
    .generateAsync({type: 'uint8array', compression: 'DEFLATE', ...opts}));

// A one-page PDF with Helvetica texts at [x, y].
function pdfOf(items) {
  const content = items.map(([x, y, t]) => `BT /F1 12 Tf ${x} ${y} Td (${t}) Tj ET`).join('\n');
  const objs = ['<< /Type /Catalog /Pages 2 0 R >>', '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>',
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
    `<< /Length ${content.length} >>\nstream\n${content}\nendstream`];
  let out = '%PDF-1.4\n';
  const offs = [];
  objs.forEach((o, i) => {
    offs.push(out.length);
    out += `${i + 1} 0 obj\n${o}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objs.length + 1}\n0000000000 65535 f \n` + offs.map((o) => String(o).padStart(10, '0') + ' 00000 n \n').join('');
  return enc(out + `trailer\n<< /Size ${objs.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`);
}

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
const docx = () => zipOf({
  '[Content_Types].xml': '<Types/>',
  'word/document.xml': `<?xml version="1.0"?><w:document ${W}><w:body>` +
    '<w:p><w:r><w:t>Under keel clearance </w:t></w:r><w:r><w:t xml:space="preserve">&amp; squat</w:t></w:r></w:p>' +
    '<w:tbl><w:tr><w:tc><w:p><w:r><w:t>LOA</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>229.0 m</w:t></w:r></w:p></w:tc></w:tr>' +
    '<w:tr><w:tc><w:p><w:r><w:t>Beam</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc><w:tc><w:p><w:r><w:t>32.26</w:t></w:r></w:p></w:tc></w:tr></w:tbl>' +
    '<w:p><w:r><w:t>Line one</w:t><w:br/><w:t>line two</w:t></w:r></w:p></w:body></w:document>',
});
const xlsx = () => zipOf({
  '[Content_Types].xml': '<Types/>',
  'xl/workbook.xml': '<workbook xmlns:r="r"><sheets><sheet name="B" r:id="rId2"/><sheet name="A" r:id="rId1"/></sheets></workbook>',
  'xl/_rels/workbook.xml.rels': '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/>' +
    '<Relationship Id="rId2" Target="/xl/worksheets/sheet2.xml"/></Relationships>',
  'xl/sharedStrings.xml': '<sst><si><t>Ship&apos;s name</t></si><si><r><t>MV </t></r><r><t>Brin Star</t></r></si></sst>',
  'xl/worksheets/sheet1.xml': '<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="s"><v>1</v></c></row>' +
    '<row r="2"><c r="B2" t="inlineStr"><is><t>DWT</t></is></c><c r="D2"><v>75000</v></c><c r="E2"><f>D2*2</f><v>150000</v></c></row></sheetData></worksheet>',
  'xl/worksheets/sheet2.xml': '<worksheet><sheetData><row r="1"><c r="A1" t="str"><v>first sheet</v></c></row></sheetData></worksheet>',
});
const pptx = () => zipOf({
  '[Content_Types].xml': '<Types/>',
  'ppt/presentation.xml': '<p:presentation/>',
  'ppt/slides/slide10.xml': '<p:sld><a:p><a:r><a:t>Slide ten</a:t></a:r></a:p></p:sld>',
  'ppt/slides/slide2.xml': '<p:sld><a:p><a:r><a:t>Slide two</a:t></a:r></a:p>' +
    '<a:tbl><a:tr><a:tc><a:txBody><a:p><a:r><a:t>XTD</a:t></a:r></a:p></a:txBody></a:tc>' +
    '<a:tc><a:txBody><a:p><a:r><a:t>0.5 NM</a:t></a:r></a:p></a:txBody></a:tc></a:tr></a:tbl></p:sld>',
});

test('each format gives its lines, table rows as cells joined by " | "', async () => {
  const cases = [
    ['a.txt', enc('\ufeffFirst  line\r\n\r\n  second\tline \n'), ['First line', 'second line']],
    ['a.txt', new Uint8Array([0x43, 0x61, 0x66, 0xe9]), ['Café']],  // not UTF-8: Windows-1252
    ['a.md', enc('# Policy\n\n| Area | UKC |\n|---|---|\n| Port | **10%** |\n[link](http://x) text'),
      ['Policy', 'Area | UKC', 'Port | 10%', 'link text']],
    ['a.csv', enc('Name;Value\r\n"LOA; overall";"229,0"\r\n"say ""hi""";\r\n'), ['Name | Value', 'LOA; overall | 229,0', 'say "hi"']],
    ['a.html', enc('<html><head><title>T</title><style>p{x:1}</style><script>var a="<p>no</p>";</script></head>' +
      '<body><p>Beam&nbsp;&amp; depth &#8211; ok</p><p>UKC <1 m</p><table><tr><th>LOA</th><td>229 <b>m</b></td></tr>' +
      '<tr><td>LBP</td><td>220</td></tr></table><table><tr><td>Beam<td>32.3<tr><td>TPC<td>72</table>tail<br>end</body></html>'),
      ['T', 'Beam & depth – ok', 'UKC <1 m', 'LOA | 229 m', 'LBP | 220', 'Beam | 32.3', 'TPC | 72', 'tail', 'end']],
    ['a.rtf', enc('{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}{\\*\\generator X;}\\f0 Caf\\\'e9 \\u8211?\\par' +
      '\\trowd LOA\\cell 229\\cell\\row Last \\{x\\}\\par}'), ['Café –', 'LOA | 229', 'Last {x}']],
    ['a.docx', await docx(), ['Under keel clearance & squat', 'LOA | 229.0 m', 'Beam | 32.26', 'Line one', 'line two']],
    ['a.xlsx', await xlsx(), ['first sheet', "Ship's name | MV Brin Star", 'DWT | 75000 | 150000']],
    ['a.pptx', await pptx(), ['Slide two', 'XTD | 0.5 NM', 'Slide ten']],
    ['a.pdf', pdfOf([[72, 700, 'LOA 229.0 m'], [300, 700, 'LBP 220 m'], [72, 680, 'Hello'], [108, 680, 'world']]),
      ['LOA 229.0 m | LBP 220 m', 'Hello world']],
    ['noext', pdfOf([[72, 700, 'sniffed']]), ['sniffed']],
    ['buffer.pdf', Buffer.from(pdfOf([[72, 700, 'from a Buffer']])), ['from a Buffer']],
  ];
  for (const [name, bytes, want] of cases) {
    const r = await R.readFile(name, bytes, libs);
    assert.deepEqual(r.lines, want, name);
    assert.equal(r.text, want.join('\n'), name);
  }
});

test('an archive is read 3 levels deep; what it cannot read is listed, not lost', async () => {
  const level4 = await zipOf({'deep.txt': 'too deep'});
  const level3 = await zipOf({'c.txt': 'level three', 'inner3.zip': level4});
  const level2 = await zipOf({'inner2.zip': level3, 'sub/b.docx': await docx(), 'bad.pdf': enc('%PDF-1.4 broken')});
  const top = await zipOf({'a.txt': 'level one', 'pic.png': new Uint8Array([137, 80, 78, 71]), 'inner.zip': level2,
    '__MACOSX/._a.txt': 'x'});
  const r = await R.readFile('policies.zip', top, libs);
  for (const t of ['level one', 'level three', 'Under keel clearance & squat']) assert.ok(r.lines.includes(t), t);
  assert.ok(!r.text.includes('too deep'));
  assert.deepEqual(r.skipped.map((s) => s.name).sort(), ['bad.pdf', 'inner3.zip', 'pic.png']);
  assert.match(r.skipped.find((s) => s.name === 'bad.pdf').why, /This PDF file is damaged/);
  assert.match(r.skipped.find((s) => s.name === 'inner3.zip').why, /more than 3 levels/);
});

// Makes an archive declare `size` for every entry larger than that (local headers and central
// directory alike).
function declare(zip, size) {
  const b = zip.slice();
  const dv = new DataView(b.buffer);
  for (let o = 0; o + 4 <= b.length; o++) {
    const sig = dv.getUint32(o, true);
    const at = sig === 0x04034b50 ? o + 22 : sig === 0x02014b50 ? o + 24 : -1;
    if (at > 0 && dv.getUint32(at, true) > size) dv.setUint32(at, size, true);
  }
  return b;
}

test('archives past 50 MiB or 3,000 entries in all, or bigger than they declare, are refused', async () => {
  const mib = (n) => new Uint8Array(n * 1024 * 1024);
  const big = await zipOf({'big.txt': mib(51)});
  const halves = await zipOf({'one.zip': await zipOf({'a.txt': mib(26)}), 'two.zip': await zipOf({'b.txt': mib(26)})});
  const many = {};
  for (let i = 0; i < 3001; i++) many['f' + i + '.txt'] = 'x';
  const crowd = await zipOf(many, {compression: 'STORE'});
  const tooBig = /too large to read: more than 50 MiB unpacked or 3,000 entries/;
  await assert.rejects(R.readFile('big.zip', big, libs), tooBig);
  await assert.rejects(R.readFile('halves.zip', halves, libs), tooBig);  // 52 MiB over two levels
  await assert.rejects(R.readFile('crowd.zip', crowd, libs), tooBig);
  await assert.rejects(R.readFile('big.docx', await zipOf({'word/document.xml': mib(51)}), libs), tooBig);
  // an entry that claims 100 bytes and inflates to a megabyte stops at its claim
  const liar = declare(await zipOf({'a.txt': mib(1), 'b.txt': 'kept'}), 100);
  const r = await R.readFile('liar.zip', liar, libs);
  assert.deepEqual(r.lines, ['kept']);
  assert.match(r.skipped[0].why, /a\.txt is larger than it declares/);
  const doc = await zipOf({'word/document.xml': '<w:p><w:t>' + 'x'.repeat(5000) + '</w:t></w:p>'});
  await assert.rejects(R.readFile('liar.docx', declare(doc, 100), libs), /word\/document\.xml is larger than it declares/);
});

test('unreadable files give a clear reason', async () => {
  const cases = [
    ['a.pdf', enc('%PDF-1.4\nnothing here'), /This PDF file is damaged/],
    ['a.doc', new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]), /Old binary Office files cannot be read: save a\.doc/],
    ['a.docx', enc('plain text'), /not a valid DOCX file/],
    ['a.docx', await zipOf({'x.txt': 'x'}), /not a valid DOCX file/],
    ['a.zip', enc('PK\x03\x04 cut short'), /This ZIP archive is damaged/],
    ['a.txt', enc(' \n\t\n'), /No text found in this file/],
    ['a.bin', new Uint8Array([1, 0, 2, 0]), /This file type cannot be read: a\.bin/],
    ['a.rtf', enc('not rtf at all'), /This RTF file is damaged/],
    ['e.zip', await zipOf({'a.png': 'x'}), /No readable file in this archive \(a\.png: not a readable file type\)/],
  ];
  for (const [name, bytes, want] of cases) await assert.rejects(R.readFile(name, bytes, libs), want, name);
});

test('a policy gives its standards, each with its area and sentence', () => {
  const text = [
    'Under keel clearance',
    'In open sea the UKC shall be 50% of the',
    'maximum draught. In port a UKC of 10 % applies, and in confined waters 15%.',
    'The UKC in channels shall not be less than 1.5 m at any time.',
    'Maintain an under-keel clearance of 2 m.',
    'A UKC of 120% is nonsense and 0% too.',
    'Cross-track limits: coastal waters 2 cables; in port approaches XTD 0.5 NM and in the ocean 926 m.',
    'Minimum CPA in open waters is 2 NM and in coastal waters 1 NM.',
    'Air draught: keep a clearance of at least 3 m below bridges.',
    'Fix the ship\'s position at intervals not exceeding 30 minutes in coastal waters.',
    'The officer of the watch shall call the Master when in doubt.',
    'Short one.',
    'The UKC in open sea shall be 50% of the draught.',
  ].join('\n');
  const got = R.policy(text).map((f) => [f.key, f.area, f.value, f.unit]);
  assert.deepEqual(got, [
    ['ukc', 'open', 50, '%'],
    ['ukc', 'port', 10, '%'],
    ['ukc', 'confined', 15, '%'],
    ['ukcMinM', 'confined', 1.5, 'm'],  // "not less than" beside no percentage
    ['ukcMinM', 'all', 2, 'm'],
    ['xtd', 'coastal', 0.2, 'NM'],  // cables are tenths of a mile
    ['xtd', 'port', 0.5, 'NM'],
    ['xtd', 'open', 0.5, 'NM'],  // metres are 1/1,852 of a mile
    ['cpa', 'open', 2, 'NM'],
    ['cpa', 'coastal', 1, 'NM'],  // the area named nearest before the figure, not the first
    ['air', 'all', 3, 'm'],
    ['fix', 'coastal', 30, 'min'],  // the area after the figure when none is before it
    ['master', 'all', null, ''],
  ]);
  const f = R.policy(text);
  assert.equal(f[0].sentence, 'In open sea the UKC shall be 50% of the maximum draught.');
  const long = 'The UKC shall be 20% ' + 'and more '.repeat(40) + 'of the draught.';
  assert.equal(R.policy(long)[0].sentence.length, 260);
  assert.deepEqual(R.policy('UKC 10%' + ' x'.repeat(500) + '.'), []);  // over 899 characters
});

test('a particulars sheet gives each field within its range, with the other values seen', () => {
  const lines = [
    "Ship's name | MV Brin Star",
    'IMO number | 932148 | IMO No. 9321483',
    'Call sign: 9HA2345 | MMSI 215 123 456',
    'Flag | Malta',
    'Ship type | Bulk carrier',
    'Year built | 2012',
    'LBP | 751.5 ft',
    'Length overall (LOA) | 220,00 m',
    'Breadth extreme | 32.30 m',
    'Beam (moulded) | 32.26 m',
    'Depth moulded | 20.05 m',
    'Draught: winter 14.10 m',
    'Summer draught | 14.45',
    'Deadweight (summer) at 14.45 m | 75.000 t',
    'Displacement | 1,500 t',  // English thousands
    'Displacement (summer) | 88 450,5 t',
    'Lightship | 13,450',
    'Suez Canal gross tonnage | 45,000',
    'Gross tonnage | 40,000',
    'Net tonnage | 25,500',
    'TPC at 14.45 m | 72.1',
    'FWA | 310 mm',
    'Keel to highest point | 48.6 m',
    'Air draught (ballast) | 36.2 m',
    'Bow to bridge | 190 m',
    'Max speed | 16.5 kn',
    'Service speed | 14.0 kn',
  ];
  const p = R.particulars(lines);
  const want = {
    name: 'MV Brin Star', imo: '9321483', callsign: '9HA2345', mmsi: '215123456', flag: 'Malta', type: 'Bulk carrier',
    built: 2012, loa: 229.057, lbp: 220, beam: 32.26, depth: 20.05, sDraft: 14.45, dwt: 75000, disp: 88450.5,
    light: 13450, gt: 40000, nt: 25500, tpc: 72.1, fwa: 0.31, keel: 48.6, airBallast: 36.2, bowBridge: 190, speed: 14,
  };
  assert.deepEqual(Object.fromEntries(Object.entries(p).map(([k, v]) => [k, v.value])), want);
  assert.equal(p.lbp.line, 'Length overall (LOA) | 220,00 m');  // LBP above LOA: the two swap
  assert.deepEqual(p.beam.others, [32.3]);
  assert.deepEqual(p.speed.others, [16.5]);
  assert.deepEqual(p.gt.others, [45000]);
  assert.deepEqual(p.disp.others, [1500]);
  assert.equal(p.sDraft.warn, undefined);

  // a header row over a row of values, a value on the next line, a draught too deep
  const q = R.particulars(['LOA | LBP | Beam', '229.0 | 220.0 | 32.26', 'Depth moulded', '14.0', 'Summer draught 14.5 m',
    'UKC 10% of the draught', 'Draught at 16 kn: 12 t more']);
  assert.deepEqual([q.loa.value, q.lbp.value, q.beam.value, q.depth.value], [229, 220, 32.26, 14]);
  assert.equal(q.sDraft.warn, 'Draught is not less than the moulded depth: check');
  assert.deepEqual(q.sDraft.others, []);  // no percentage, speed or tonnage read as a draught
  assert.deepEqual(R.particulars(['IMO 12345', 'LOA 9 m', 'Year built 1890']), {});
  assert.equal(R.particulars(['Call sign and MMSI | PDHX | 244123456']).callsign.value, 'PDHX');
});
