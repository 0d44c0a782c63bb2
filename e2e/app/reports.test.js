'use strict';
// The reports page on the real demo ship in Debian's chromium: every kind's form opens with its
// inputs in their containers, a fresh noon form is not covered in red, the sample noon report
// renders and becomes an Outlook draft of the sample mailbox (one for two fast clicks), a copied
// report reaches the history, and the history opens, starts a new report from one and deletes
// one; no console error or policy violation on the way.
const test = require('node:test');
const assert = require('node:assert/strict');

const {skipReason, watchedPage} = require('../browser.js');
const {noProgram, programAndBrowser, laterRoute404, skipTips} = require('../program.js');

const skip = skipReason || noProgram;
const KINDS = ['noon', 'arrival', 'departure', 'anchor', 'nor', 'eta', 'bunker'];

test('the reports page on the demo ship', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const {page, problems} = await watchedPage(browser);
  page.on('response', (r) => r.status() >= 400 && problems.push(r.status() + ' ' + new URL(r.url()).pathname));
  await skipTips(page);
  await page.addInitScript(() => {
    localStorage.setItem('bqx-tour-reports', 'skip');
    document.addEventListener('securitypolicyviolation', (e) => {
      console.error('CSP violation: ' + e.violatedDirective + ' ' + e.blockedURI);
    });
  });
  await page.goto(launch);
  await page.waitForSelector('#tdActions');
  const records = () => page.evaluate(() => api('/api/mock/records'));
  const open = async (hash) => {
    await page.evaluate((h) => {
      const old = document.getElementById('v-reports');
      if (old) old.remove();
      go(h);
    }, hash);
    await page.waitForFunction((h) => window.location.hash === h && document.querySelector('#v-reports #rpKinds') &&
      (REP.form ? REP.res : document.querySelector('#rpHistBody')), hash);
  };
  // The text of the field messages and the ROB box.
  const messages = () => page.$$eval('#rfForm .fld-err, #rfRobMsg', (ns) =>
    ns.map((n) => n.textContent).filter(Boolean));

  await t.test('each kind opens with every input in a container of its key', async () => {
    for (const kind of KINDS) {
      await open('#/reports/' + kind);
      await page.waitForSelector('#rpPvText:not(:empty)');
      const bad = await page.$$eval('#rfForm [name^="rf-"]', (ns) => ns.filter((n) => {
        const key = n.name.slice(3);
        const half = /^(lat|lon)[DMH]$/.exec(key);
        return n.id !== 'rf-' + key || !n.closest(`[data-key="${half ? half[1] + 'D' : key}"]`);
      }).map((n) => n.name));
      assert.deepEqual(bad, [], kind);
      assert.equal(await page.textContent('#rpKinds .tab.on'),
        {noon: 'Noon', arrival: 'Arrival', departure: 'Departure', anchor: 'Anchor / drift', nor: 'NOR',
          eta: 'ETA notice', bunker: 'Bunkers'}[kind]);
    }
    const heads = await page.$$eval('#rfForm h3', (hs) => hs.map((h) => h.textContent));
    assert.deepEqual(heads, ['Bunkering', 'Remarks']);
    assert.deepEqual(await page.$$eval('[data-seg="grade"]', (bs) => bs.map((b) => b.textContent)),
      ['HFO', 'VLSFO', 'MGO', 'LO']);
  });

  await t.test('a fresh noon form shows no "Required"; a typed bad figure shows at once', async () => {
    await open('#/reports/noon');
    await page.waitForSelector('#rpPvText:not(:empty)');
    const heads = await page.$$eval('#rfForm h3', (hs) => hs.map((h) => h.textContent));
    assert.deepEqual(heads, ['Time and position', 'Passage', 'Weather', 'Remaining on board (ROB)', 'Remarks']);
    assert.ok(!(await messages()).includes('Required'));
    assert.equal(await page.locator('#rfForm .inp.bad').count(), 0);
    await page.fill('#rf-rob_hfo', 'abc');
    await page.waitForFunction(() => /HFO: Must be a number/.test(document.querySelector('#rfRobMsg').textContent));
    await page.click('#btnCopy');
    await page.waitForFunction(() => /Fix the highlighted fields/.test(document.querySelector('#toastRoot').textContent));
    assert.equal(await page.evaluate(() => document.activeElement.id), (await page.evaluate(() =>
      REP.res.errors[0].f.replace(/^(lat|lon)[DMH]$/, '$1D').replace(/^/, 'rf-'))));
  });

  await t.test('the note box names the previous report, or asks for distance and speed on the first', async () => {
    await open('#/reports/noon');
    assert.match(await page.textContent('#rfNote'), /^Calculated from the previous report: Noon, /);
    await page.route('**/api/report/render', async (r) => {
      const res = await r.fetch();
      const body = await res.json();
      delete body.prev;
      await r.fulfill({response: res, json: body});
    });
    await open('#/reports/noon');
    assert.equal(await page.textContent('#rfNote'), 'First report — enter distance and speed; next time I will calculate them.');
    await open('#/reports/eta');
    assert.equal(await page.isHidden('#rfNote'), true);
    await page.unroute('**/api/report/render');
  });

  await t.test('edited recipients, the typed subject and the HTML tick outlive renderings and the language', async () => {
    await open('#/reports/noon?sample=1');
    const chips = () => page.$$eval('#rpRcp .chip-r', (cs) => cs.map((c) => c.dataset.item));
    const first = await chips();
    assert.ok(first.length >= 2);
    await page.click('#rpRcp .chip-r .chip-x');
    await page.fill('#rpSubj', 'Noon position');
    await page.check('#rpHtml');
    await page.fill('#rf-course', '063');
    await page.waitForFunction(() => /063 DEG/.test(document.querySelector('#rpPvText').textContent));
    assert.deepEqual(await chips(), first.slice(1));
    await page.evaluate(() => setLang('ru'));
    await page.waitForFunction(() => document.querySelector('#rpKinds .tab.on').textContent === 'Полуденный');
    assert.deepEqual(await chips(), first.slice(1));
    assert.equal(await page.inputValue('#rpSubj'), 'Noon position');
    assert.equal(await page.isChecked('#rpHtml'), true);
    assert.equal(await page.inputValue('#rf-course'), '063');
    await page.evaluate(() => setLang('en'));
  });

  await t.test('the sample noon report renders and two fast clicks make one draft', async () => {
    const before = (await records()).length;
    await open('#/reports/noon?sample=1');
    await page.waitForFunction(() => REP.res && /NOON REPORT/.test(document.querySelector('#rpPvText').textContent));
    assert.deepEqual(await page.evaluate(() => REP.res.errors), []);
    await page.evaluate(() => {
      document.getElementById('btnDraft').click();
      document.getElementById('btnDraft').click();
    });
    const pc = page.locator('.modal [data-primary]');
    await page.waitForFunction(() => !REP.busy || document.querySelector('.modal'));
    if (await pc.count()) await pc.click();
    await page.waitForFunction(() => !REP.busy);
    const recs = await records();
    assert.equal(recs.length, before + 1);
    assert.match(JSON.stringify(recs[recs.length - 1]), /NOON REPORT/);
  });

  await t.test('the history lists the draft, starts a new one from it and deletes it', async () => {
    await open('#/reports/history');
    await page.waitForSelector('#rpHistBody tr[data-i]');
    const row = page.locator('#rpHistBody tr[data-i]').first();
    assert.match(await row.textContent(), /Outlook draft/);
    const id = await row.getAttribute('data-id');
    const old = await page.evaluate((i) => api('/api/reports').then((l) => l.find((r) => r.id === i).fields), id);
    await row.click();
    await page.click('.modal button:has-text("New based on this one")');
    await page.waitForFunction(() => window.location.hash.includes('from=') && REP.form && REP.res);
    const got = await page.evaluate(() => rfCollect(REP.form));
    for (const k of ['etaDate', 'etaTime', 'steam', 'dist', 'spd', 'dtg']) assert.equal(got[k], undefined, k);
    assert.equal(got.rob_hfo, old.rob_hfo);
    assert.equal(got.latD, old.latD);

    await open('#/reports/history');
    await page.waitForSelector('#rpHistBody tr[data-i]');
    const n = await page.locator('#rpHistBody tr[data-i]').count();
    await page.locator(`#rpHistBody tr[data-id="${id}"]`).click();
    await page.click('.modal button:has-text("Delete")');
    await page.waitForSelector('.modal :text("Delete this report from history?")');
    await page.locator('.modal').last().locator('[data-primary]').click();
    await page.waitForFunction((k) => document.querySelectorAll('#rpHistBody tr[data-i]').length === k ||
      (k === 0 && /No reports yet/.test(document.querySelector('#rpHistBody').textContent)), n - 1);
    assert.equal(await page.locator(`#rpHistBody tr[data-id="${id}"]`).count(), 0);
  });

  await t.test('a failed history load shows its error, not the empty list', async () => {
    await page.route('**/api/reports', (r) => r.fulfill({status: 500, contentType: 'application/json',
      body: JSON.stringify({error: {code: 'disk', detail: 'reports.json: disk error'}})}));
    await open('#/reports/history');
    await page.waitForSelector('#rpHistBody [role="alert"]');
    assert.match(await page.textContent('#rpHistBody'), /disk error/);
    assert.doesNotMatch(await page.textContent('#rpHistBody'), /No reports yet/);
    await page.unroute('**/api/reports');
    problems.splice(0, problems.length, ...problems.filter((p) => !/500/.test(p)));
  });

  await t.test('copy text that is not stored keeps its toast and warns', async () => {
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await open('#/reports/noon?sample=1');
    await page.waitForFunction(() => REP.res && REP.res.errors.length === 0);
    await page.route('**/api/report/create', (r) => r.fulfill({status: 400, contentType: 'application/json',
      body: JSON.stringify({error: {code: 'write_fail', detail: 'reports.json: no space'}})}));
    await page.click('#btnCopy');
    await page.waitForFunction(() => document.querySelectorAll('#toastRoot .toast').length === 2);
    const toasts = await page.$$eval('#toastRoot .toast', (ns) => ns.map((n) => n.textContent));
    assert.match(toasts[0], /Report text copied/);
    assert.match(toasts[1], /not stored in the history.*Couldn't write the file/);
    await page.unroute('**/api/report/create');
    problems.splice(0, problems.length, ...problems.filter((p) => !/400/.test(p)));
  });

  await t.test('nothing logged an error or broke the policy', () => {
    assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
  });
});
