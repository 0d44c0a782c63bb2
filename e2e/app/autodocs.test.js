'use strict';
// The agents' forms in the mail application's page on the real program (brinmar -demo
// -nobrowser) through Debian's chromium: after a forced run Today lists the demo agent's card
// among its actions, the settings card of the documents carries the automatic-mode block, the
// pack button appears on the port-call card only with an agent group, no recognition frame
// starts while no scan waits, and the reply dialog posts over a hand edit only once ticked.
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
    // Read in one turn of the page: a frame that finishes its queue removes itself meanwhile.
    const {ocr, frame} = await page.evaluate(async () => {
      const d = await adLoad();
      return {ocr: Number(d.ocr), frame: !!document.getElementById('adOcr')};
    });
    if (ocr > 0) assert.ok(frame, 'a recognition frame while a scan waits');
    else await page.waitForSelector('#adOcr', {state: 'detached'});
  });

  await t.test('Today\'s "Prepare the reply" opens the reply of that mail, in both languages', async () => {
    const mail = (ran.auto.cards.find((c) => c.agent && (c.docList || []).length) || card).mailId;
    for (const [lang, label] of [['en', 'Prepare the reply'], ['ru', 'Подготовить ответ']]) {
      await page.goto(origin + '/#/today');
      await page.evaluate((l) => setLang(l), lang);
      const btn = page.locator(`#tdActions [data-card-btn="ad:${mail}"]`);
      await btn.waitFor();
      assert.equal(await btn.textContent(), label);
      await btn.click();
      await page.waitForSelector('.ad-dlg');
      assert.equal(await page.evaluate(() => ROUTE.name), 'today');  // not the documents' start page
      await page.keyboard.press('Escape');
      await page.waitForSelector('.ad-dlg', {state: 'detached'});
    }
    await page.evaluate(() => setLang('en'));
  });

  // Today shows the cards in its action panel, so the forms block is drawn by hand; the dialog,
  // its routes and the demo agent's card are the program's own.
  await t.test('"Prepare reply" posts over a hand edit only once ticked, then the card offers "Again"', async () => {
    const agentCard = ran.auto.cards.find((c) => c.agent && (c.docList || []).length) || card;
    const mail = agentCard.mailId;
    const block = () => page.evaluate(() => {
      document.getElementById('autoDocs')?.remove();
      document.body.append(adBlock());
    });
    // A value typed over a live figure of one of the card's forms: stale until confirmed.
    const typed = await page.evaluate(async (docList) => {
      const docs = (path, body) => fetch('/docs/api/' + path, {method: body ? 'POST' : 'GET',
        headers: {'X-BKX': BQX.token, 'Content-Type': 'application/json'},
        body: body && JSON.stringify(body)}).then((r) => r.json());
      for (const d of docList) {
        const f = (await docs('doc/' + d.id)).doc.fields.find((x) => /^(voyage\.eta|rob\.)/.test(x.key || '') && x.value);
        if (f) return !!(await docs(`doc/${d.id}/field`, {id: f.id, value: 'TYPED BY HAND 2030', ship: false}));
      }
      return false;
    }, agentCard.docList);
    assert.ok(typed, 'a live figure on the card\'s forms');
    const replies = [];
    page.on('request', (r) => {
      if (new URL(r.url()).pathname === '/api/autodocs/reply') replies.push(JSON.parse(r.postData()));
    });
    await page.goto(origin + '/#/settings');
    await page.evaluate(() => adLoad());
    await block();
    assert.equal(await page.textContent(`#autoDocs [data-ad-reply="${mail}"]`), 'Prepare reply');
    await page.click(`#autoDocs [data-ad-reply="${mail}"]`);
    await page.waitForSelector('#adConfirm');
    assert.match(await page.textContent('.ad-dlg'), /TYPED BY HAND 2030/);
    await page.click('#modalRoot .modal-foot [data-primary]');
    await page.waitForSelector('text=Check the differences or correct the form');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'adConfirm');
    assert.deepEqual(replies, []);
    await page.check('#adConfirm');
    const [reply] = await Promise.all([
      page.waitForResponse((r) => new URL(r.url()).pathname === '/api/autodocs/reply'),
      page.click('#modalRoot .modal-foot [data-primary]'),
    ]);
    assert.equal(reply.status(), 200);
    const r = await reply.json();
    assert.ok(r.reply && !r.blocked, JSON.stringify(r));
    assert.equal(replies.length, 1);
    assert.equal(replies[0].mail, mail);
    assert.equal(replies[0].confirm, true);
    await page.waitForSelector(`text=Reply All draft created: ${r.reply.files.length} files.`);

    const d = await page.evaluate(() => adLoad());
    assert.equal(d.auto.cards.find((c) => c.mailId === mail).status, 'drafted');
    await block();
    assert.equal(await page.textContent(`#autoDocs [data-ad-reply="${mail}"]`), 'Again');
    assert.match(await page.textContent(`#autoDocs [data-mail="${mail}"] .badge`), /^reply draft created /);
  });

  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
