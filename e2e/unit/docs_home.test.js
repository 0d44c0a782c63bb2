'use strict';
// The documents page's rules in node: batch ids, grouping by batch, row warnings, the ship card's
// heading and the toasts of save, draft and upload.
process.env.TZ = 'UTC';
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

function home(storage) {
  return load(['core.js', 'v-home.js'], {web: 'docs', storage,
    bkx: {token: 'tok', lang: 'en', mock: true, demo: true, version: '1.0.0', base: '/docs/'}});
}

const doc = (id, batch, extra) => ({id, name: id + '.docx', format: 'docx', batch,
  counts: {green: 1, yellow: 0, red: 0, skip: 0, total: 1}, tables: 0, ...extra});

test('a batch id is the program\'s UTC time and four random letters or digits', () => {
  const c = home();
  const ms = Date.UTC(2026, 2, 5, 7, 4, 9);
  let i = 0;
  const seq = [0, 0.999999, 0.5, 0.72];
  assert.equal(c.hmBatchId(ms, () => seq[i++]), '20260305070409-a9sz');
  assert.match(c.hmBatchId(ms, c.hmRandom), /^20260305070409-[a-z0-9]{4}$/);
});

test('grouping: the remembered batch while it exists, else the newest; blank scans left out', () => {
  const c = home({'bkx-batch': 'b1'});
  const list = [
    doc('w1', 'b2', {saved: 'C:\\Filled\\2026-03-05 Rotterdam\\w1.docx'}),
    doc('s1', 'b2', {format: 'scan', counts: {total: 0}}),
    doc('s2', 'b2', {format: 'scan', counts: {total: 2, yellow: 2}}),
    doc('t1', 'b2', {format: 'scan', counts: {total: 1, green: 1}, tables: 1}),
    doc('x1', 'b1', {saved: '/data/Filled/day/x1.xlsx'}),
    doc('x2', 'b1'),
  ];
  // [remembered, batch, ids, folder, earlier]
  const cases = [
    ['b1', 'b1', ['x1', 'x2'], '/data/Filled/day', ['w1', 's1', 's2', 't1']],
    ['gone', 'b2', ['w1', 's2'], 'C:\\Filled\\2026-03-05 Rotterdam', ['x1', 'x2']],
    ['', 'b2', ['w1', 's2'], 'C:\\Filled\\2026-03-05 Rotterdam', ['x1', 'x2']],
  ];
  for (const [rem, batch, ids, folder, earlier] of cases) {
    const g = c.hmGroup(list, rem);
    assert.deepEqual([g.batch, [...g.ids], g.folder, g.earlier.map((d) => d.id)], [batch, ids, folder, earlier], rem);
  }
  assert.deepEqual(c.hmGroup([], 'b1').cur.length, 0);
  assert.equal(c.HM.batch, 'b1', 'the remembered batch is read at load');
});

test('row warnings and counts', () => {
  const c = home();
  // [format, warn, text, counts shown]
  const cases = [
    ['docx', [], '', true],
    ['docx', ['flat', 'encrypted'], 'The PDF is password-protected.', true],
    ['pdf-flat', ['flat'], 'PDF without fields — values are printed on top; check the placement. Cyrillic is printed in Latin letters.', true],
    ['pdf-flat', ['', 'flat_nothing'], 'No blank places found in this PDF.', true],
    ['legacy', ['legacy_no_office'], 'Legacy format (.doc/.xls) and Microsoft Office was not found.', false],
    ['unsupported', ['bad_file'], 'The file did not open — damaged or not a form.', false],
    ['scan', ['scan'], 'This is a scan — no text. Run OCR in Brinmar PDF, or ask the AI.', false],
    ['docx', ['not_form'], 'This looks like a document, not a form — nothing to fill', false],
    ['xlsx', ['odd_code'], 'odd_code', true],
  ];
  for (const [format, warn, text, counts] of cases) {
    const d = doc('d', 'b', {format, warn, counts: {total: format === 'scan' ? 0 : 3}});
    assert.deepEqual([c.hmWarn(d), c.hmShowCounts(d)], [text, counts], JSON.stringify(warn));
  }
});

test('the ship card\'s heading names Brinmar Mail only when its part is the larger', () => {
  const c = home();
  // [pct, mailPct, found, heading]
  const cases = [
    [80, 50, true, 'Ship file is 80% complete — from Brinmar Mail'],
    [80, 40, true, 'Ship file is 80% complete — from Brinmar Mail'],
    [80, 39, true, 'Ship file is 80% complete'],
    [80, 50, false, 'Ship file is 80% complete'],
    [0, 0, true, 'Ship file is 0% complete'],
    [30, 45, true, 'Ship file is 30% complete — from Brinmar Mail'],
  ];
  for (const [pct, mailPct, found, want] of cases) assert.equal(c.hmShipHead({pct, mailPct}, {found}), want);
});

test('toasts of save, draft and upload', () => {
  const c = home();
  const save = (results, folder, ids) => {
    const [msg, o] = c.hmSaveToast({results, folder}, ids);
    return [msg, o.ms || 0, o.action ? o.action.label : ''];
  };
  const ok = (id) => ({id, path: '/f/' + id + '.docx', name: id + '.docx'});
  assert.deepEqual(save([ok('a'), ok('b'), {id: 'c', err: 'write_fail'}], '/f', ['a', 'b', 'c']),
    ['Saved 2 of 3', 0, 'Open folder']);
  assert.deepEqual(save([ok('a'), ok('b')], '/f', ['a', 'b']), ['Files saved: 2', 0, 'Open folder']);
  assert.deepEqual(save([], '', ['a']), ['Saved 0 of 1', 0, '']);
  assert.deepEqual(save([{...ok('a'), asX: true}, {...ok('b'), name: 'b.xlsx', asX: true}, ok('c')], '/f', ['a', 'b', 'c']),
    ['Office not found — a.docx, b.xlsx saved as .docx/.xlsx', 9000, '']);

  assert.equal(c.hmDraftText({result: {mode: 'file'}, reply: false}), 'Draft saved (.eml) and opened in your mail app');
  assert.equal(c.hmDraftText({result: {mode: 'outlook'}, reply: true}),
    'Reply All opened in Outlook with the filled files — check it and press Send');
  assert.equal(c.hmDraftText({result: {mode: 'outlook'}, reply: false}), 'Draft opened in Outlook — check it and press Send');

  assert.equal(c.hmUploadErr('a.zip', 'zip_password'), 'a.zip: The archive is password-protected — unpack it and drop the forms.');
  assert.equal(c.hmUploadErr('big.pdf', 'too_big'),
    'big.pdf: The file is too big: over the size limit, or more places to fill than a form has.');
  c.run('L = "ru"');
  assert.equal(c.hmUploadErr('a.zip', 'bad_file'), 'a.zip: Файл повреждён или это не бланк.');
  assert.equal(c.hmSaveToast({results: [ok('a')]}, ['a', 'b'])[0], 'Сохранено 1 из 2');
});

// A dropped folder as the browser's entries give it: files, and folders read in one batch.
function fileEntry(name) {
  return {isFile: true, file: (ok) => ok(new File(['x'], name))};
}
function dirEntry(kids) {
  return {isDirectory: true, createReader: () => {
    let done = false;
    return {readEntries: (ok) => ok(done ? [] : ((done = true), kids))};
  }};
}

test('a dropped folder with a subfolder: every file sent, one request each under one batch, owner files not', async () => {
  const calls = [];
  const c = home();
  c.FormData = FormData;
  c.fetch = async (url, o) => {
    if (!url.endsWith('/api/upload')) return {status: 200, text: async () => '{}'};
    const f = o.body.get('files');
    calls.push([o.body.get('batch'), f.name]);
    const errors = f.name === 'bad.xlsx' ? [{name: 'bad.xlsx', code: 'bad_file'}] : [];
    return {status: 200, text: async () => JSON.stringify({batch: o.body.get('batch'), docs: [], errors})};
  };
  const toasts = [];
  c.toast = (msg, o) => toasts.push([msg, !!(o && o.err)]);
  const dt = {
    items: [
      {kind: 'file', webkitGetAsEntry: () => dirEntry([fileEntry('a.docx'), fileEntry('~$a.docx'),
        dirEntry([fileEntry('b.xlsx'), fileEntry('bad.xlsx')])])},
      {kind: 'file', webkitGetAsEntry: () => fileEntry('c.pdf')},
    ],
    files: [],
  };
  const files = await c.hmDropFiles(dt);
  assert.deepEqual([...files].map((f) => f.name), ['a.docx', '~$a.docx', 'b.xlsx', 'bad.xlsx', 'c.pdf']);
  await c.docsUpload(files);
  assert.deepEqual(calls.map((x) => x[1]), ['a.docx', 'b.xlsx', 'bad.xlsx', 'c.pdf']);
  assert.equal(new Set(calls.map((x) => x[0])).size, 1);
  assert.match(calls[0][0], /^\d{14}-[a-z0-9]{4}$/);
  assert.equal(c.localStorage.getItem('bkx-batch'), calls[0][0]);
  assert.deepEqual(toasts, [['Failed: bad.xlsx: The file is damaged or not a form.', true]]);

  // A drop without readable entries falls back to the plain list.
  const plain = [new File(['x'], 'p.docx')];
  assert.deepEqual([...(await c.hmDropFiles({items: [{kind: 'file'}], files: plain}))].map((f) => f.name), ['p.docx']);
});
