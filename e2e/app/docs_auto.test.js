'use strict';
// The automatic mode of Brinmar Docs in the real program (brinmar -demo -nobrowser) through
// Debian's chromium: a pass makes the demo agency's card, the home view lists at most five cards,
// the reply to a card makes a Reply All in the demo mailbox and turns the card "drafted", the
// host's search finds the card's forms, and the settings card switches the mode.
const test = require('node:test');
const assert = require('node:assert/strict');

const {skipReason, strictPage} = require('../browser.js');
const {noProgram, programAndBrowser, laterRoute404, autoPassEnded} = require('../program.js');

const skip = skipReason || noProgram;
const MAIL = 'mock-sg-revised';

test('the automatic mode', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const origin = new URL(launch).origin;
  const {page, problems} = await strictPage(browser);
  assert.equal((await page.goto(launch)).status(), 200);
  await page.goto(origin + '/docs/?tour=0#/ship');
  await page.waitForFunction(() => typeof api === 'function' && !!BKX.token);

  await autoPassEnded(page);  // the pass after the start's mail scan may be running
  const ran = await page.evaluate(() => api('/api/auto/run', {body: {}}));
  const card = ran.auto.cards.find((c) => c.mailId === MAIL);

  await t.test('a pass makes the card of the revised forms, its scan waiting for recognition', () => {
    assert.ok(card, JSON.stringify(ran.auto.cards.map((c) => c.mailId)));
    assert.equal(card.ocrWait, 1);
    assert.equal(card.status, 'new');
    assert.ok(card.docList.length > 0);
  });

  await t.test('the home view shows the cards above the documents, five at most', async () => {
    await page.goto(origin + '/docs/?tour=0#/home');
    await page.waitForSelector('#autoCards .au-row');
    const rows = await page.$$eval('#autoCards .au-row', (ns) => ns.map((n) => n.dataset.mail));
    assert.deepEqual(rows, ran.auto.cards.slice(0, 5).map((c) => c.mailId));
    assert.equal(await page.evaluate(() => document.querySelector('#v-home').firstElementChild.id), 'autoCards');
    const text = await page.textContent(`#autoCards [data-mail="${MAIL}"] .au-what`);
    assert.equal(text, `${card.fromName || card.from} sent ${card.forms} form${card.forms === 1 ? '' : 's'}: ` +
      `${card.filled} filled, fields to check: ${card.check}, without data: ${card.noData}`);
    // The count's noun agrees with it in both languages.
    const forms = await page.evaluate(() => {
      const prev = L, out = [];
      for (const l of ['en', 'ru']) {
        L = l;
        out.push([1, 2, 5, 21].map(auForms));
      }
      L = prev;
      return out;
    });
    assert.deepEqual(forms, [['1 form', '2 forms', '5 forms', '21 forms'], ['1 бланк', '2 бланка', '5 бланков', '21 бланк']]);
    assert.equal(await page.getAttribute(`#autoCards [data-mail="${MAIL}"] a`, 'href'), '#/doc/' + card.first);
  });

  await t.test('the reply makes a Reply All in the mailbox and the card turns drafted', async () => {
    const [reply] = await Promise.all([
      page.waitForResponse((r) => new URL(r.url()).pathname === '/docs/api/auto/reply'),
      page.click(`#autoCards [data-au-reply="${MAIL}"]`),
    ]);
    assert.equal(reply.status(), 200);
    const r = await reply.json();
    assert.equal(r.reply, true);
    assert.ok(r.files.length > 0);
    await page.waitForSelector(`text=Reply All draft created: ${r.files.length} files.`);
    // With stale or missing items the message is a dialog: it is closed before going on.
    if ((r.stale || []).length || (r.missing || []).length) {
      await page.click('#modalRoot .modal-foot [data-primary]');
      await page.waitForSelector('#modalRoot .modal-back', {state: 'detached'});
    }
    const records = await page.evaluate(() => api('/api/mock/records'));
    const last = records[records.length - 1];
    assert.equal(last.kind, 'reply');
    assert.equal(last.id, MAIL);
    await page.waitForSelector(`#autoCards [data-mail="${MAIL}"] .badge >> text=draft ready`);
    const info = await page.evaluate(() => api('/api/auto'));
    assert.equal(info.auto.cards.find((c) => c.mailId === MAIL).status, 'drafted');
  });

  await t.test("the host's search finds the card's forms as documents", async () => {
    const doc = card.docList[0];
    const word = doc.name.replace(/\.[^.]+$/, '').split(/[^A-Za-z0-9]+/).find((w) => w.length >= 3);
    const found = await page.evaluate(async (q) => {
      const r = await fetch('/api/find?q=' + encodeURIComponent(q), {headers: {'X-BQX': BKX.token}});
      return r.json();
    }, word);
    const hit = found.hits.find((h) => h.type === 'doc' && h.id === doc.id);
    assert.ok(hit, JSON.stringify(found.hits));
    assert.equal(hit.href, '#/docs/doc/' + doc.id);
  });

  await t.test('the settings card switches the mode; while off its window and run are disabled', async (st) => {
    if (!(await page.evaluate(() => !!VIEWS.settings))) return st.skip('no settings view in this build');
    await page.goto(origin + '/docs/?tour=0#/settings');
    await page.waitForSelector('#setAuto #auOn');
    assert.equal(await page.isChecked('#auOn'), true);
    assert.notEqual(await page.textContent('#auLast'), 'Last check: not checked yet');
    const [off] = await Promise.all([
      page.waitForResponse((r) => new URL(r.url()).pathname === '/docs/api/auto/settings'),
      page.click('#auOn'),
    ]);
    assert.deepEqual(JSON.parse(off.request().postData()), {on: false, window: '3d'});
    await page.waitForFunction(() => document.querySelector('#auRun') && document.querySelector('#auRun').disabled);
    assert.ok(await page.$$eval('#setAuto input[name="auWin"]', (ns) => ns.every((n) => n.disabled)));
    await Promise.all([
      page.waitForResponse((r) => new URL(r.url()).pathname === '/docs/api/auto/settings'),
      page.click('#auOn'),
    ]);
    await page.waitForFunction(() => document.querySelector('#auRun') && !document.querySelector('#auRun').disabled);
  });

  await t.test('no console errors, no failed replies and no policy violations', () => {
    assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
  });
});
