'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

function page() {
  const c = load(['core.js', 'ui.js', 'v-today.js', 'v-sources.js', 'v-folders.js']);
  c.setLang('en');
  return c;
}

test('a file\'s one-line summary takes the first thing it holds', () => {
  const c = page();
  const cases = [
    [{kind: 'crew', nCrew: 19, tableRows: 19}, '19 people'],
    [{kind: 'certs', nCerts: 7}, '7 certificates'],
    [{kind: 'crewdocs', nDocs: 5}, '5 documents'],
    [{kind: 'other', tableRows: 40}, '40 rows'],
    [{kind: 'cert', cert: {name: 'Radio', number: 'SR-1', expires: '2028-01-20'}}, 'Radio · SR-1 · until 20 Jan 2028'],
    [{kind: 'cert', cert: {name: 'Tonnage', permanent: true}}, 'Tonnage · permanent'],
    [{kind: 'crewdoc', doc: {person: 'Janis Ozols', doc: '', expiry: ''}}, 'Janis Ozols · Other document'],
    [{kind: 'form', fill: {green: 8, total: 10}}, 'filled 8 of 10'],
    [{kind: 'instructions', asked: [{kind: 'registry'}, {kind: 'smc'}, {kind: 'xyz', name: 'Own list'}]},
      'the agent asks for: Certificate of Registry, SMC, Own list'],
    [{kind: 'particulars', facts: {imo: '9472153', gt: '36412'}}, 'IMO 9472153 · GT 36412'],
    [{kind: 'unknown'}, ''],
  ];
  for (const [f, want] of cases) assert.equal(c.fdTitle(f), want, JSON.stringify(f));
});

test('note codes, folder names and the run flag', () => {
  const c = page();
  assert.equal(c.fdNote('scan'), 'A scan with no text — enter the data, the image is shown beside');
  assert.equal(c.fdNote('no_such_code'), 'no_such_code');
  assert.equal(c.fdNote(''), '');
  assert.equal(c.fdFolderName({name: 'Docs', path: '/a/b'}), 'Docs');
  assert.equal(c.fdFolderName({path: '/ship/Documents/'}), 'Documents');
  assert.equal(c.fdFolderName({path: 'D:\\Ship\\Certs'}), 'Certs');
  assert.equal(c.fdRunning({run: {running: true}}), true);
  assert.equal(c.fdRunning(null), false);
  c.setLang('ru');
  assert.equal(c.fdTitle({kind: 'crew', nCrew: 3}), '3 чел.');
});

test('a source\'s stored error code reads as a sentence, the code shown at most once', () => {
  const c = page();
  const cases = [
    ['src_error', 'Could not read the page', 'Не удалось прочитать страницу'],
    ['pal_relogin', 'The PAL session has ended — sign in again.', 'Сеанс PAL закончился — войдите ещё раз.'],
    ['bad_response', 'Could not read the page (bad_response)', 'Не удалось прочитать страницу (bad_response)'],
  ];
  for (const [code, en, ru] of cases) {
    c.setLang('en');
    assert.equal(c.srcErrText(code), en);
    c.setLang('ru');
    assert.equal(c.srcErrText(code), ru);
  }
});
