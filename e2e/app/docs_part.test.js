'use strict';
// The ship particulars import on the ship page of the real program (brinmar -demo -nobrowser)
// through Debian's chromium, on the module's own particulars routes: a picked file and the Q88
// sample reviewed (tick boxes, notes, alternatives, confidence bars) and accepted, the scanned
// sample recognised through the runner's ocrFile (a stand-in served for /docs/ocr/runner.js that
// fetches the scan and answers one page of words), the missing-values panel's state kept, and a
// file name that is markup shown as text.
const test = require('node:test');
const assert = require('node:assert/strict');

const {skipReason, strictPage} = require('../browser.js');
const {noProgram, programAndBrowser, laterRoute404} = require('../program.js');

const skip = skipReason || noProgram;
const Q88 = 'Northern Tern - Ship particulars (Q88).pdf';
const SCAN = 'Northern Tern - Ship particulars (scan).pdf';
const MARKUP = '<img src=x onerror=alert(1)> particulars.txt';

// Fetches the scan it is given (it must be a PDF), reports its one page and answers words that
// read "Air draft   52.4".
const FAKE_RUNNER = `
window.__scans = [];
window.BXOCR = {
  start() { return Promise.resolve(); },
  async ocrFile(o, url, job, cb) {
    const r = await fetch(url, {headers: {'X-BKX': o.token}});  // as the runner: the header
    const head = new TextDecoder().decode((await r.arrayBuffer()).slice(0, 5));
    window.__scans.push({status: r.status, head, name: job.name, base: o.base});
    cb({type: 'bkx-ocr', id: job.id, name: job.name, page: 1, pages: 1});
    await new Promise((go) => { window.__ocrGo = go; });
    return [{page: 1, w: 595, h: 842, tsv: '5\\t1\\t1\\t1\\t1\\t1\\t100\\t50\\t150\\t30\\t96\\tAir draft\\n' +
      '5\\t1\\t1\\t1\\t1\\t2\\t600\\t50\\t90\\t30\\t92\\t52.4\\n'}];
  },
};`;

const SHEET = 'Gross tonnage   44,000\nLength overall   656 ft\nIMO number   9098821\nMMSI   538 001 234\n';

test('the particulars import', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const origin = new URL(launch).origin;
  const {page, problems} = await strictPage(browser);
  await page.route('**/docs/ocr/runner.js', (r) => r.fulfill({status: 200,
    contentType: 'text/javascript; charset=utf-8', body: FAKE_RUNNER}));
  assert.equal((await page.goto(launch)).status(), 200);
  await page.goto(origin + '/docs/?tour=0#/ship');
  await page.waitForSelector('#ptImport');

  await t.test('a picked file and the Q88 sample are reviewed side by side', async () => {
    const chooser = page.waitForEvent('filechooser');
    await page.click('#ptImport');
    await (await chooser).setFiles({name: MARKUP, mimeType: 'text/plain', buffer: Buffer.from(SHEET)});
    await page.waitForSelector('.modal .pt-review');
    assert.equal(await page.textContent('.modal-head h2'), 'Check what was found');
    assert.equal(await page.textContent('.pt-file .pt-fname'), MARKUP);
    assert.equal(await page.$('.modal img'), null);
    // The sheet's values: converted feet, a wrong IMO check digit.
    assert.match(await page.textContent('.pt-item[data-key="vessel.loa"] .pt-note'), /^converted from “656 ft”/);
    assert.match(await page.textContent('.pt-item[data-key="vessel.imo"] .pt-note'),
      /^IMO check digit does not match — please check/);
    await page.click(`.pt-samples button:text-is("${Q88}")`);
    await page.waitForFunction(() => document.querySelectorAll('.pt-file').length === 2);
    // The Q88's tonnage beside the sheet's: one value with the other as a choice.
    const gt = '.pt-item[data-key="vessel.gt"]';
    assert.equal(await page.$$eval(`${gt} .pt-alt`, (n) => n.length), 1);
    assert.ok(await page.$(`${gt} .pt-conf > span`));
    assert.match(await page.textContent('.pt-counts'), /New: \d+Differ: \d+Conflicting: \d+Same: \d+/);
    // The filter shows the values the ship file already holds too.
    const changes = await page.$$eval('.pt-item', (n) => n.length);
    await page.click('.pt-filter button[data-f="all"]');
    assert.ok((await page.$$eval('.pt-item', (n) => n.length)) > changes);
    assert.equal(await page.$eval('.pt-item[data-state="same"] .pt-check', (n) => n.disabled), true);
  });

  await t.test('the chosen values are saved and the ship page reloaded', async () => {
    const mmsi = '.pt-item[data-key="vessel.mmsi"] .pt-check';
    // Only new values start ticked; the demo's ship file already holds most of the sheet's.
    const states = await page.$$eval('.pt-item', (n) => n.map((x) => [x.dataset.state, x.querySelector('.pt-check').checked]));
    for (const [state, on] of states) assert.equal(on, state === 'new', state);
    if (!(await page.isChecked(mmsi))) await page.check(mmsi);
    const ticked = await page.$$eval('.pt-check', (n) => n.filter((b) => b.checked).length);
    assert.ok(ticked > 0);
    assert.equal(await page.textContent('button[data-pt="sel"]'), `Accept selected (${ticked})`);
    const now = await page.$$eval('.pt-check', (n) => n.filter((b) => b.checked).length);
    const reload = page.waitForResponse((r) => new URL(r.url()).pathname === '/docs/api/ship');
    await page.click('button[data-pt="sel"]');
    await reload;
    await page.waitForSelector('.toast');
    assert.match(await page.textContent('.toast'), new RegExp(`^Saved to the ship file: ${now}`));
    assert.equal(await page.$('.modal .pt-review'), null);
    const ship = await page.evaluate(() => api('/api/ship'));
    const k = ship.keys.find((x) => x.key === 'vessel.mmsi');
    assert.equal(k.v, '538001234');
    assert.equal(k.src, 'doc');
    assert.equal(k.from, MARKUP);
    await page.waitForSelector('.sh-row[data-key="vessel.mmsi"] .src-doc');
    assert.equal(await page.textContent('.sh-row[data-key="vessel.mmsi"] .src-doc'), 'from a document');
  });

  await t.test('the scanned sample is recognised on this computer', async () => {
    await page.evaluate(async (name) => ptShow(await api('/api/ship/particulars/sample', {body: {name}})), SCAN);
    await page.waitForFunction(() => !!window.__ocrGo);
    assert.equal(await page.textContent('#ptProgress'),
      `Recognizing the scan “${SCAN}” on this computer: page 1 of 1…`);
    const scans = await page.evaluate(() => window.__scans);
    assert.deepEqual(scans, [{status: 200, head: '%PDF-', name: SCAN, base: '/docs/'}]);
    await page.evaluate(() => window.__ocrGo());
    await page.waitForSelector('.pt-item[data-key="vessel.air_draft"]');
    assert.equal(await page.inputValue('.pt-item[data-key="vessel.air_draft"] .pt-v'), '52.4');
    assert.equal(await page.$('.pt-file .badge:text-is("waiting for OCR")'), null);
    await page.click('.modal-foot button:text-is("Not now")');
  });

  await t.test('the missing-values panel keeps its state', async () => {
    await page.waitForSelector('#ptMiss');
    assert.equal(await page.$eval('#ptMiss', (n) => n.open), false);
    await page.click('#ptMiss summary');
    // The details' toggle event comes in a task of its own, after the click.
    await page.waitForFunction(() => localStorage.getItem('bkx-pt-miss') === '1');
    await page.reload();
    await page.waitForSelector('#ptMiss');
    assert.equal(await page.$eval('#ptMiss', (n) => n.open), true);
    assert.ok((await page.$$eval('#ptMiss li', (n) => n.length)) > 0);
  });

  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});

// The runner the program serves, once it offers ocrFile: the scanned sample recognised for real.
test('the scanned sample through the served runner', {skip, timeout: 240000}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const origin = new URL(launch).origin;
  const {page, problems} = await strictPage(browser);
  assert.equal((await page.goto(launch)).status(), 200);
  await page.goto(origin + '/docs/?tour=0#/ship');
  await page.waitForSelector('#ptImport');
  await page.evaluate(() => ocrLoad());
  if (!(await page.evaluate(() => typeof window.BXOCR.ocrFile === 'function'))) {
    t.skip('the served runner has no ocrFile yet');
    return;
  }
  const seen = page.waitForFunction(() => /^Recognizing the scan “.+” on this computer: page 1 of 1…$/
    .test((document.getElementById('ptProgress') || {}).textContent || ''), null, {timeout: 120000});
  await page.evaluate(async (name) => ptShow(await api('/api/ship/particulars/sample', {body: {name}})), SCAN);
  await seen;
  await page.waitForFunction(() => document.querySelector('.pt-file .muted') &&
    /recognised/.test(document.querySelector('.pt-review').textContent), null, {timeout: 180000});
  const v = await page.evaluate(() => PT.view);
  assert.equal(v.files[0].via, 'ocr');
  assert.equal(v.files[0].err, undefined);
  assert.equal(v.scans, 0);
  // Tesseract reads the sample's label and value columns as blocks of their own; the rows pair
  // them again.
  assert.ok(v.items.length > 0, JSON.stringify(v.files));
  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
