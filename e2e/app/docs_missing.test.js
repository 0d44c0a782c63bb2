'use strict';
// The missing-data view of Brinmar Docs in the real program (brinmar -demo -nobrowser) through
// Debian's chromium: its navigation entry after the ship file, its three sections and inputs on
// a fixed list of questions, Enter and the empty save, then one real answer on the demo ship.
const test = require('node:test');
const assert = require('node:assert/strict');

const {skipReason, strictPage} = require('../browser.js');
const {noProgram, programAndBrowser, laterRoute404} = require('../program.js');

const skip = skipReason || noProgram;

// One question of each kind; the date one and the typed source take input.
const ITEMS = [
  {id: 'label:agent_vat_number', label: "Agent's VAT No.", type: 'text', count: 2, forms: ['a.docx', 'b.docx'], saved: ['b.docx'], kind: 'ask', input: true, open: 1},
  {id: 'isps.issc_expiry', key: 'isps.issc_expiry', label: 'ISSC valid until', en: 'ISSC expiry date', ru: 'ISSC — действует до', type: 'date', count: 1, forms: ['a.docx'], kind: 'source', from: 'certs', input: true, open: 1},
  {id: 'table:crew', label: 'Crew list', en: 'Crew list', ru: 'Судовая роль', type: 'text', count: 1, forms: ['b.docx'], kind: 'table', from: 'crew', input: false, open: 1},
  {id: 'voyage.crew_count', key: 'voyage.crew_count', label: 'Number of crew', en: 'Number of crew', type: 'num', count: 1, forms: ['a.docx'], kind: 'source', from: 'crew', input: false, open: 1},
  {id: 'rob.fw', key: 'rob.fw', label: 'Fresh water', en: 'ROB fresh water, MT', type: 'num', count: 1, forms: ['a.docx'], kind: 'voyage', input: true, open: 1},
];

test('the missing-data view', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const origin = new URL(launch).origin;
  const {page, problems} = await strictPage(browser);
  assert.equal((await page.goto(launch)).status(), 200);

  await t.test('a fixed list: entry, sections, inputs, Enter and the empty save', async () => {
    const posts = [];
    await page.route('**/docs/api/missing*', (route) => {
      const r = route.request();
      if (r.method() === 'POST') {
        posts.push(JSON.parse(r.postData()));
        return route.fulfill({json: {filled: 3, items: [], pending: 0}});
      }
      return route.fulfill({json: {items: ITEMS, forms: 2}});
    });
    await page.goto(origin + '/docs/?tour=0#/missing');
    await page.waitForSelector('#v-missing .ms-card');
    const nav = await page.$$eval('#nav .nav-i', (ns) => ns.map((n) => n.dataset.nav));
    assert.equal(nav[nav.indexOf('ship') + 1], 'missing');
    assert.equal(await page.textContent('#nav .nav-i[data-nav="missing"]'), 'Missing data');
    assert.equal(await page.textContent('#pageTitle'), 'Missing data');

    const rows = (sec) => page.$$eval(`#${sec} .ms-row`, (ns) => ns.map((n) => n.dataset.id));
    assert.deepEqual(await rows('msAsk'), ['label:agent_vat_number']);
    assert.deepEqual(await rows('msSrc'), ['isps.issc_expiry', 'table:crew', 'voyage.crew_count']);
    assert.deepEqual(await rows('msVoy'), ['rob.fw']);
    const ask = '.ms-row[data-id="label:agent_vat_number"]';
    assert.equal(await page.textContent(ask + ' .badge'), 'in 2 forms');
    assert.match(await page.textContent(ask + ' .muted'), /^Forms: a\.docx, b\.docx \(already saved\)$/);
    assert.equal(await page.textContent('.ms-row[data-id="table:crew"] .ms-act .muted'), 'Crew table');
    assert.equal(await page.textContent('.ms-row[data-id="voyage.crew_count"] .ms-act .muted'), 'From the crew list');

    const inputs = await page.$$eval('input.ms-inp', (ns) => ns.map((n) => [n.dataset.id, n.placeholder, n.autocomplete]));
    assert.deepEqual(inputs.map(([id]) => id), ['label:agent_vat_number', 'isps.issc_expiry', 'rob.fw']);
    assert.equal(inputs[1][1], 'dd-Mmm-yyyy');
    assert.ok(inputs.every(([, , ac]) => ac === 'off'));
    assert.equal(await page.evaluate(() => document.activeElement.dataset.id), 'label:agent_vat_number');

    await page.click('#msSave');
    assert.equal(await page.textContent('#toastRoot .toast-msg'), 'Type at least one value');
    assert.equal(posts.length, 0);

    await page.focus('input[data-id="label:agent_vat_number"]');
    await page.keyboard.press('Enter');  // moves on, saves nothing yet
    assert.equal(await page.evaluate(() => document.activeElement.dataset.id), 'isps.issc_expiry');
    assert.equal(posts.length, 0);
    await page.fill('input[data-id="isps.issc_expiry"]', ' 05-Mar-2027 ');
    await page.focus('input[data-id="rob.fw"]');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => /^Saved\./.test(document.querySelector('#toastRoot .toast-msg')?.textContent || ''));
    assert.deepEqual(posts, [{answers: [{id: 'isps.issc_expiry', value: '05-Mar-2027'}]}]);
    assert.equal(await page.textContent('#toastRoot .toast-msg'), 'Saved. Fields filled in the forms: 3');

    await page.click('#langSwitch [data-setlang="ru"]');
    await page.waitForFunction(() => document.querySelector('#msAsk h3')?.textContent === 'Заполнить один раз — навсегда');
    assert.equal(await page.textContent('.ms-row[data-id="label:agent_vat_number"] .badge'), 'в 2 бланках');
    await page.click('#langSwitch [data-setlang="en"]');
    await page.unroute('**/docs/api/missing*');
  });

  await t.test('the demo ship: one answer saved for real leaves its question', async () => {
    // The demo's forms are still being read just after start: the list may grow between the
    // page's draw and this fetch, so draw again until the two agree.
    let before;
    let drawn = -1;
    for (let i = 0; i < 10 && drawn !== before?.items.length; i++) {
      await page.reload();
      await page.waitForSelector('#v-missing .ms-card');
      drawn = await page.$$eval('#v-missing .ms-row', (ns) => ns.length);
      before = await page.evaluate(() => api('/api/missing'));
    }
    assert.equal(drawn, before.items.length);
    const typed = before.items.find((m) => m.input && m.type === 'text');
    if (!typed) return;  // nothing on the demo ship to type
    await page.fill(`input[data-id="${typed.id}"]`, 'Test value');
    await page.click('#msSave');
    await page.waitForFunction(() => /^Saved\./.test(document.querySelector('#toastRoot .toast-msg')?.textContent || ''));
    await page.waitForSelector('#v-missing .ms-card');
    const after = await page.evaluate(() => api('/api/missing'));
    assert.ok(!after.items.some((m) => m.id === typed.id), typed.id);
  });

  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
