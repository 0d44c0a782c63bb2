'use strict';
// The agents' forms in the mail application's page on the real program (brinmar -demo
// -nobrowser) through Debian's chromium: after a forced run Today lists the demo agent's card
// among its actions, the settings card of the documents carries the automatic-mode block, the
// pack button appears on the port-call card only with an agent group, and no recognition frame
// starts while no scan waits.
const test = require('node:test');
const assert = require('node:assert/strict');

const {skipReason, strictPage} = require('../browser.js');
const {noProgram, programAndBrowser, skipTips, remindersAnnounced, laterRoute404, autoPassEnded} = require('../program.js');

const skip = skipReason || noProgram;

test('the forms of the automatic mode in the mail page', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const origin = new URL(launch).origin;
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  assert.equal((await page.goto(launch)).status(), 200);
  await page.waitForFunction(() => typeof adLoad === 'function' && STATE && STATE.docs && STATE.docs.on);
  await remindersAnnounced(page);
  // the pass after the start's mail scan may still be taking in the demo mails
  await page.goto(origin + '/docs/?tour=0');
  await autoPassEnded(page);
  await page.goto(launch);
  await page.waitForFunction(() => typeof adLoad === 'function' && STATE && STATE.docs && STATE.docs.on);
  const ran = await page.evaluate(() => api('/api/autodocs/run', {body: {}}));
  const card = ran.auto.cards[0];

  await t.test('the state route answers with the module', async () => {
    const d = await page.evaluate(() => adLoad());
    assert.equal(d.docs, true);
    assert.ok(card, 'a card after the forced run');
    assert.deepEqual(d.auto.cards.map((c) => c.mailId), ran.auto.cards.map((c) => c.mailId));
    assert.ok(d.pack.some((f) => f.kind === 'crew'));
  });

  await t.test('Today shows the card among its actions and no second block', async () => {
    await page.goto(origin + '/#/today');
    await page.waitForSelector('#tdActions');
    await page.waitForFunction((s) => document.querySelector('#tdActions').textContent.includes(s), card.subject);
    assert.equal(await page.$('#autoDocs'), null);
  });

  await t.test('the settings of the documents carry the automatic mode', async () => {
    await page.goto(origin + '/#/settings');
    await page.waitForSelector('#set-docs #adSet', {state: 'attached'});
    assert.match(await page.textContent('#adSet'), /Forms from e-mail — automatically/);
    assert.equal(await page.isChecked('#adOn'), ran.auto.on);
    assert.equal(await page.isDisabled('#adRun'), !ran.auto.on);
  });

  await t.test('the pack button on the port-call card follows the agent group', async (tt) => {
    const d = await page.evaluate(() => AD.d);
    if (!(await page.evaluate(() => !!VIEWS.portcall))) return tt.skip('no port-call screen');
    await page.goto(origin + '/#/portcall');
    await page.waitForSelector('#v-portcall section.card');
    if (!(await page.$('#portCard'))) return tt.skip('the port-call screen has no element portCard');
    await page.evaluate(() => adPortCard());
    assert.equal(!!(await page.$('#adPackBtn')), d.agent && d.pack.length > 0);
    await page.evaluate(() => {
      document.getElementById('adPackBtn')?.parentNode.remove();
      AD.d = {...AD.d, agent: false};
      adPortCard();
    });
    assert.equal(await page.$('#adPackBtn'), null);
  });

  await t.test('no recognition frame while no scan waits', async () => {
    const d = await page.evaluate(() => adLoad());
    assert.equal(!!(await page.$('#adOcr')), d.ocr > 0);
  });

  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
