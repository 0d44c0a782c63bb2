'use strict';
// Scan recognition in the documents page of the real program (brinmar -demo -nobrowser) through
// Debian's chromium, with a stand-in runner served for /docs/ocr/runner.js: the document view
// recognises its own waiting scan with progress shown, the home list starts the runner for every
// waiting scan, a scan that failed recognition is never sent again, and one that another window
// holds is asked for again after the runner's busy answer.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const {skipReason, strictPage} = require('../browser.js');
const {noProgram, programAndBrowser, laterRoute404} = require('../program.js');

const skip = skipReason || noProgram;
const SCAN = path.join(__dirname, '..', '..', 'brinmar-docs', 'demo', 'demoforms',
  '13_scanned_pre_arrival_questionnaire.pdf');

// Records each start, takes the next scan through the module's routes, reports one page and
// holds until the test lets it go; then posts a result without pages (stored as "empty"). A
// scan leased elsewhere is reported busy.
const FAKE_RUNNER = `
window.__ocrStarts = window.__ocrStarts || [];
window.__ocrDone = 0;
window.BXOCR = {
  async start(o) {
    window.__ocrStarts.push({only: o.only, base: o.base});
    const h = {'X-BKX': o.token};
    const q = o.only ? '?id=' + encodeURIComponent(o.only) : '';
    const job = await (await fetch(o.base + 'api/ocr/next' + q, {headers: h})).json();
    if (job.busy) o.on({type: 'bkx-ocr-busy'});
    if (!job.id) return;
    o.on({type: 'bkx-ocr', name: job.name, page: 1, pages: job.pages});
    await new Promise((go) => { window.__ocrGo = go; });
    window.__ocrGo = null;
    await fetch(o.base + 'api/ocr/result', {method: 'POST',
      headers: Object.assign({'Content-Type': 'application/json'}, h),
      body: JSON.stringify({id: job.id, pages: [], err: ''})});
    window.__ocrDone++;
    o.on({type: 'bkx-ocr-done', id: job.id});
  },
};`;

// Uploads the demo scan under `name`; its document id.
async function uploadScan(page, name) {
  const b64 = fs.readFileSync(SCAN).toString('base64');
  return page.evaluate(async ({b64, name}) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const form = new FormData();
    form.append('batch', 'ocr-test');
    form.append('files', new File([bytes], name, {type: 'application/pdf'}));
    await api('/api/upload', {form});
    const docs = await api('/api/docs');
    return docs.find((d) => d.name === name).id;
  }, {b64, name});
}

const starts = (page) => page.evaluate(() => window.__ocrStarts || []);

test('scan recognition', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const origin = new URL(launch).origin;
  const {page, problems} = await strictPage(browser);
  await page.route('**/docs/ocr/runner.js', (r) => r.fulfill({status: 200,
    contentType: 'text/javascript; charset=utf-8', body: FAKE_RUNNER}));
  assert.equal((await page.goto(launch)).status(), 200);
  await page.goto(origin + '/docs/?tour=0#/learned');
  await page.waitForSelector('#v-learned', {state: 'attached'});

  await t.test('which documents count as waiting scans', async () => {
    const cases = [
      [{format: 'scan', counts: {total: 0}, warn: ['scan']}, true],
      [{format: 'scan'}, true],
      [{format: 'scan', counts: {total: 3}}, false],
      [{format: 'scan', warn: ['ocr_fail']}, false],
      [{format: 'scan', warn: ['ocr']}, false],
      [{format: 'scan', warn: ['not_form', 'scan']}, false],
      [{format: 'scan', notForm: true}, false],
      [{format: 'pdf-flat'}, false],
    ];
    for (const [doc, want] of cases) assert.equal(await page.evaluate((d) => ocrWaiting(d), doc), want, JSON.stringify(doc));
  });

  await t.test('the document view recognises its scan alone, with progress, then never again', async () => {
    const id = await uploadScan(page, 'scan-a.pdf');
    await page.evaluate((id) => go('#/doc/' + id), id);
    await page.waitForSelector('#dvNote #ocrProgress');
    await page.waitForFunction(() => !!window.__ocrGo);
    assert.equal(await page.textContent('#ocrProgress'), 'Recognizing the scan “scan-a.pdf”: page 1 of 1…');
    assert.deepEqual(await starts(page), [{only: id, base: '/docs/'}]);

    await page.evaluate(() => window.__ocrGo());
    await page.waitForFunction(() => window.__ocrDone === 1);
    await page.waitForFunction(() => !document.getElementById('ocrProgress') && !!document.getElementById('dvNote'));
    const doc = (await page.evaluate((id) => api('/api/doc/' + id), id)).doc;
    assert.equal(doc.warn[0], 'ocr_fail');
    assert.match(await page.textContent('#dvNote'), /^This is a scan — it has no text or fields/);

    await page.evaluate(() => rerender(false));
    await page.waitForSelector('#dvNote');
    assert.equal((await starts(page)).length, 1);
  });

  await t.test('the home list starts the runner for all waiting scans and reads the list again', async () => {
    const id = await uploadScan(page, 'scan-b.pdf');
    await page.evaluate(() => go('#/home'));
    await page.waitForFunction(() => !!window.__ocrGo);
    assert.deepEqual((await starts(page))[1], {only: '', base: '/docs/'});
    const reread = page.waitForResponse((r) => new URL(r.url()).pathname === '/docs/api/docs' &&
      r.request().method() === 'GET');
    await page.evaluate(() => window.__ocrGo());
    await page.waitForFunction(() => window.__ocrDone === 2);
    await reread;
    await page.waitForSelector(`.hm-row[data-id="${id}"]`);
    assert.equal(await page.evaluate(async () => (await api('/api/docs')).filter((d) => ocrWaiting(d)).length), 0);
    assert.deepEqual(await page.evaluate(() => api('/api/ocr/queue')), []);
    await page.evaluate(() => VIEWS.home.refreshList());
    assert.equal((await starts(page)).length, 2);
  });

  await t.test('a scan another window recognises is asked for again after the busy answer', async () => {
    const id = await uploadScan(page, 'scan-c.pdf');
    const lease = await page.evaluate(() => api('/api/ocr/next'));  // another runner takes it
    assert.equal(lease.id, id);
    const before = (await starts(page)).length;
    await page.evaluate((id) => go('#/doc/' + id), id);
    await page.waitForSelector('#dvNote #ocrProgress');
    // The busy answer is served after a pause, which draws the view again and asks once more.
    await page.waitForFunction((n) => window.__ocrStarts.length >= n + 2, before);
    const asked = (await starts(page)).slice(before);
    assert.deepEqual(asked.slice(0, 2), [{only: id, base: '/docs/'}, {only: id, base: '/docs/'}]);
    await page.evaluate(() => go('#/learned'));
    await page.waitForSelector('#v-learned', {state: 'attached'});
  });

  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
