'use strict';
// The "From Outlook" page of Brinmar Docs in the real program (brinmar -demo -nobrowser) through
// Debian's chromium: the demo inbox's mails with their forms, taking one mail's forms into a new
// batch of the documents page, the Russian texts.
const test = require('node:test');
const assert = require('node:assert/strict');

const {skipReason, strictPage} = require('../browser.js');
const {noProgram, programAndBrowser, laterRoute404} = require('../program.js');

const skip = skipReason || noProgram;

test('the From Outlook page', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const origin = new URL(launch).origin;
  const {page, problems} = await strictPage(browser);
  assert.equal((await page.goto(launch)).status(), 200);
  // The rows are held to the list the page itself was answered: the automatic mode's pass may take
  // a mail's forms at any time after the start, so a later call may answer otherwise.
  let lastList = null;
  page.on('response', (r) => {
    if (new URL(r.url()).pathname === '/docs/api/outlook/list') lastList = r.json();
  });
  await page.goto(origin + '/docs/?tour=0#/outlook');
  await page.waitForSelector('#olList .ol-row');
  const listed = await lastList;

  await t.test('one row per demo mail, in the route order, with its forms and a take button', async () => {
    assert.equal(listed.items.length, 6);
    assert.equal(await page.textContent('#pageTitle'), 'Take from Outlook');
    assert.equal(await page.textContent('#pageSub'), 'E-mails with forms, last 3 weeks · agents first');
    const rows = await page.$$eval('#olList .ol-row', (ns) => ns.map((n) => ({
      subject: n.querySelector('.ol-subj').textContent,
      chips: [...n.querySelectorAll('.ol-forms .chip')].map((c) => c.textContent),
      agent: !!n.querySelector('.badge'),
      take: n.querySelector('[data-take]').textContent,
    })));
    assert.deepEqual(rows, listed.items.map((m) => ({subject: m.subject, chips: m.forms, agent: !!m.agent,
      take: m.taken ? 'Take again' : 'Take forms'})));
    assert.ok(rows.every((r) => !r.chips.includes('image001.png')));
  });

  await t.test('the Russian texts after a change of language', async () => {
    await page.click('#langSwitch [data-setlang="ru"]');
    await page.waitForFunction(() => document.querySelector('#pageTitle').textContent === 'Взять из Outlook');
    assert.ok((await page.$$eval('#olList [data-take]', (ns) => ns.map((n) => n.textContent)))
      .every((s) => s === 'Взять бланки' || s === 'Взять ещё раз'));
    await page.click('#langSwitch [data-setlang="en"]');
    await page.waitForFunction(() => document.querySelector('#pageTitle').textContent === 'Take from Outlook');
  });

  await t.test('taking a mail: its forms become the current batch of the documents page', async () => {
    const mail = listed.items[0];
    const [reply] = await Promise.all([
      page.waitForResponse((r) => new URL(r.url()).pathname === '/docs/api/outlook/take'),
      page.click('#olList [data-take="0"]'),
    ]);
    assert.equal(reply.status(), 200);
    const took = await reply.json();
    assert.ok(took.docs.length > 0);
    assert.equal(JSON.parse(reply.request().postData()).names.length, mail.forms.length);
    await page.waitForSelector(`.toast >> text=Forms taken: ${took.docs.length}`);
    await page.waitForFunction(() => window.location.hash === '#/home');
    assert.equal(await page.evaluate(() => localStorage.getItem('bkx-batch')), took.batch);
    await page.waitForSelector('#hmRows .hm-row');
  });

  await t.test('no console errors, no failed replies and no policy violations', () => {
    assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
  });
});
