'use strict';
// The AI buttons of the demo ship (frozen at 2026-03-10 12:00 UTC) in Debian's chromium through
// the real routes: Today's briefing, a deadline's gist and its AI reply, the search page's
// question, the handover notes and the report's fill from notes each show the demo answer with
// the answer line under it.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, launchChromium, strictPage} = require('../browser.js');
const {BIN, startProgram, stopProgram, laterRoute404, skipTips, remindersAnnounced} = require('../program.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);
const DEMO = 'demo answer (no key)';

test('every AI button of the demo ship answers offline', {skip}, async (t) => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data, {}, ['-now=2026-03-10T12:00Z']);
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const {page, problems} = await strictPage(browser);
  for (const s of ['deadlines', 'reports', 'search', 'replies']) {
    await page.addInitScript((k) => localStorage.setItem('bqx-tour-' + k, 'skip'), s);
  }
  await skipTips(page);
  const runs = [];
  page.on('response', async (r) => {
    if (new URL(r.url()).pathname !== '/api/ai/run') return;
    runs.push({task: JSON.parse(r.request().postData()).task, status: r.status(), body: await r.json().catch(() => null)});
  });
  await page.goto(await prog.address);
  await page.waitForFunction(() => typeof STATE === 'object' && STATE);
  await remindersAnnounced(page);
  t.after(() => assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []));
  const last = (task) => runs.filter((r) => r.task === task).pop();

  await t.test('the status bar and Settings show the demo AI, not "AI off"', async () => {
    await page.waitForFunction(() => document.querySelector('#sbAi span'));
    assert.equal(await page.textContent('#sbAi span'), 'demo AI (no key)');
    await page.evaluate(() => setLang('ru'));
    await page.waitForFunction(() => document.querySelector('#sbAi span').textContent === 'демо-ИИ (без ключа)');
    await page.evaluate(() => setLang('en'));
    await page.evaluate(() => go('#/settings?ai=1'));
    await page.waitForSelector('#ai-demo');
    assert.match(await page.textContent('#ai-demo'), /^demo AI \(no key\) — on the demo ship the AI buttons answer/);
    const diag = await page.evaluate(() => api('/api/ai/run', {body: {task: 'diag',
      text: '[OK  ] Outlook: found\n[FAIL] Inbox: not read\n'}}));
    assert.match(diag.res.text, /^The Outlook connection does not work/);
    await page.evaluate(() => go('#/today'));
    await page.waitForSelector('#tdBrief');
  });

  await t.test("Today's briefing", async () => {
    await page.click('#tdBrief button:has-text("Make the plan")');
    await page.waitForSelector('#tdBrief ol li');
    assert.equal(await page.locator('#tdBrief ol li').count(), 6);
    assert.equal(await page.locator('#tdBrief ol li a').count(), 6);  // each item links its mail or task
    assert.ok(String(await page.textContent('#tdBrief .ai-meta')).includes(DEMO));
    assert.equal(last('brief').body.res.demo, true);
  });

  await t.test("a deadline's gist and its AI reply", async () => {
    await page.evaluate(() => go('#/deadlines'));
    const gist = page.locator('button:has-text("Gist (AI)")').first();
    await gist.waitFor();
    await gist.click();
    await page.waitForSelector('.dl-ex .ai-meta');
    assert.ok(await page.locator('.dl-ex ol li').count() >= 1);  // the requests, not the summary alone
    assert.ok(String(await page.locator('.ai-meta').first().textContent()).includes(DEMO));
    assert.equal(last('explain').status, 200);
    await page.locator('button:has-text("Reply")').first().click();
    await page.click('button:has-text("In my own words")');
    await page.fill('#rpOwn', 'ETA tomorrow morning');
    await page.click('button:has-text("Write the reply (AI)")');
    await page.waitForFunction(() => [...document.querySelectorAll('.modal .ai-meta')].length > 0);
    assert.ok(String(await page.textContent('.modal .ai-meta')).includes(DEMO));
    assert.equal(last('reply').status, 200);
    await page.keyboard.press('Escape');
  });

  await t.test("the search page's question", async () => {
    await page.evaluate(() => go('#/search?ask=' + encodeURIComponent('When do we take bunkers?')));
    await page.waitForSelector('#seAnswer');
    const link = page.locator('#seAnswer .se-ans a', {hasText: '[S1]'});
    assert.equal(await link.count(), 1);
    assert.match(await page.textContent('#seAnswer .se-ans'), /600 MT VLSFO/);
    assert.ok(String(await page.textContent('#seAnswer .ai-meta')).includes(DEMO));
  });

  await t.test('the handover notes', async () => {
    await page.evaluate(() => handoverNotes());
    await page.click('.modal button:has-text("Write")');
    await page.waitForFunction(() => (document.querySelector('.modal textarea') || {}).value);
    assert.match(await page.inputValue('.modal textarea'), /^HANDOVER NOTES — MV NORTHERN TERN/);
    assert.ok(String(await page.textContent('.modal .ai-meta')).includes(DEMO));
    await page.keyboard.press('Escape');
    await page.waitForSelector('.modal', {state: 'detached'});
  });

  await t.test('the route refuses an unknown task and translates the receivers\' mail', async () => {
    // Outside the page, so the refusal is no console error.
    const token = await page.evaluate(() => BQX.token);
    const post = async (body) => {
      const r = await page.request.post(new URL('/api/ai/run', page.url()).href,
        {headers: {'X-BQX': token, 'Content-Type': 'application/json'}, data: JSON.stringify(body)});
      return [r.status(), await r.json()];
    };
    const got = [await post({task: 'Brief'}), await post({task: 'translate', id: 'm:inbox:cn-recv', text: 'x', to: 'en', lang: 'RU'})];
    assert.equal(got[0][0], 400);
    assert.match(JSON.stringify(got[0][1]), /bad_request/);
    assert.equal(got[1][0], 200);
    assert.match(got[1][1].res.text, /^Subject: Loading port documents and ETA — MV NORTHERN TERN/);
    assert.equal(got[1][1].res.demo, true);
  });

  await t.test("the report's fill from notes", async () => {
    await page.evaluate(() => go('#/reports/noon'));
    await page.click('#rpAIFill');
    await page.fill('.modal textarea', 'Noon 55°30.5\'N, 012°45,2\'E, wind SW 5, swell 2,5 m');
    await page.click('.modal button:has-text("Fill in")');
    await page.waitForSelector('#rfAIMeta .ai-meta');
    assert.ok(String(await page.textContent('#rfAIMeta')).includes(DEMO));
    assert.equal(await page.inputValue('#rf-latM'), '30.5');
    const posted = JSON.parse(JSON.stringify(last('report_fill')));
    assert.equal(posted.status, 200);
  });
});
