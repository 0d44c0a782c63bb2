'use strict';
// The Today screen of the real demo ship (frozen at 2026-03-10 12:00 UTC, 18:00 on board) in
// Debian's chromium: the greeting, where the ship is, the counters, the card list with its
// dismissal, the position chosen in the search palette, and the redraw while the mail is read.
// The screen is kept as $BRINMAR_ARTEFACTS/today-demo.png.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, launchChromium, watchedPage} = require('../browser.js');
const {BIN, startProgram, stopProgram, laterRoute404, skipTips, withoutAutoPass} = require('../program.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);

test('Today on the demo ship', {skip}, async (t) => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data, {}, ['-now=2026-03-10T12:00Z']);
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const {page, problems} = await watchedPage(browser);
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      console.error('CSP violation: ' + e.violatedDirective + ' ' + e.blockedURI);
    });
  });
  page.on('response', (r) => r.status() >= 400 && problems.push(r.status() + ' ' + new URL(r.url()).pathname));
  await skipTips(page);
  const prefsPosts = [];
  page.on('request', (r) => {
    if (r.method() === 'POST' && new URL(r.url()).pathname === '/api/ui/prefs') prefsPosts.push(JSON.parse(r.postData()));
  });
  await page.goto(await prog.address);
  // The pass after the start's mail scan takes the demo agents' forms in: without them and their
  // scan, which the page's hidden frame would recognise meanwhile, the cards stay as they are.
  const origin = new URL(page.url()).origin;
  await page.goto(origin + '/docs/?tour=0#/ship');
  await withoutAutoPass(page);
  await page.goto(origin + '/');
  await page.waitForSelector('#tdActions .td-card');

  await t.test('greeting, where the ship is and the counters', async () => {
    assert.equal(await page.textContent('.td-greet'), 'Good evening, Captain Grinev');
    const where = await page.textContent('.td-where');
    assert.match(where, /^MV NORTHERN TERN · at sea, bound for Singapore · ETA 13 Mar 18:00 LT$/);
    const cnts = await page.$$eval('.td-cnts a', (as) => as.map((a) => [a.dataset.cnt, a.getAttribute('href')]));
    assert.deepEqual(cnts, [['needReply', '#/deadlines'], ['soon', '#/deadlines?filter=soon'],
      ['overdue', '#/deadlines?filter=overdue'], ['newToday', '#/deadlines']]);
    assert.match(await page.textContent('#tdActions h3'), /What to do now \d+ to do/);
    const dir = process.env.BRINMAR_ARTEFACTS;
    if (dir) {
      fs.mkdirSync(dir, {recursive: true});
      await page.screenshot({path: path.join(dir, 'today-demo.png'), fullPage: true});
    }
  });

  await t.test('the position card opens the position menu', async () => {
    await page.click('#tdActions .td-card[data-key="role"] [data-card-btn]');
    await page.waitForSelector('#roleMenu:not([hidden])');
    await page.keyboard.press('Escape');
    await page.click('#pageTitle');
    await page.waitForSelector('#roleMenu[hidden]', {state: 'attached'});
  });

  await t.test('"×" saves the key and moves the focus to the next card\'s button', async () => {
    const keys = await page.$$eval('#tdActions .td-card', (cs) => cs.map((c) => c.dataset.key));
    assert.ok(keys.length >= 2);
    // The page keeps the key at once; the stored prefs have it once the program has answered.
    const saved = page.waitForResponse((r) => r.request().method() === 'POST' &&
      new URL(r.url()).pathname === '/api/ui/prefs' && JSON.parse(r.request().postData()).dismiss === keys[0]);
    await page.click(`#tdActions .td-card[data-key="${keys[0]}"] .td-x`);
    await page.waitForFunction((k) => !document.querySelector(`.td-card[data-key="${k}"]`), keys[0]);
    assert.equal(await page.evaluate(() => document.activeElement.dataset.cardBtn), keys[1]);
    await page.waitForFunction(() => PREFS.dismissed && Object.keys(PREFS.dismissed).length > 0);
    assert.ok(prefsPosts.some((b) => b.dismiss === keys[0]));
    assert.equal((await saved).status(), 200);
    const stored = await page.evaluate(() => api('/api/ui/prefs'));
    assert.ok(stored.dismissed[keys[0]]);
  });

  await t.test('a position chosen in the search palette redraws the cards', async () => {
    assert.equal(await page.locator('#tdActions .td-list > .td-card[data-kind="noon"]').count(), 1);
    await page.keyboard.press('Control+k');
    const found = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/find');
    await page.fill('.pal-in', 'Chief Engineer');
    await found;  // the palette's list is drawn again with the hits
    await page.waitForFunction(() => !document.querySelector('.pal-foot').textContent);
    await page.click('.pal-i:has-text("Menu for: Chief Engineer")');
    // The noon card concerns the master and the 2nd officer: it goes behind "Show more".
    await page.waitForSelector('#tdActions .td-more');
    assert.equal(await page.locator('#tdActions .td-card[data-kind="noon"]').count(), 0);
    await page.click('#tdActions .td-more');
    await page.waitForSelector('#tdActions .td-card[data-kind="noon"]');
    assert.equal(await page.textContent('#tdActions .td-more'), 'Show less');
  });

  await t.test('while the mail is read the screen loads again, unchanged content stays, leaving stops it', async () => {
    let loads = 0;
    await page.route('**/api/today?scan=1', async (route) => {
      loads++;
      const r = await route.fetch();
      const body = await r.json();
      body.scan.scanning = true;
      await route.fulfill({response: r, json: body});
    });
    await page.evaluate(() => go('#/today?again=1'));
    await page.waitForFunction(() => TD.timer !== null);
    await page.evaluate(() => (document.querySelector('#tdActions').dataset.mark = '1'));
    assert.match(await page.textContent('.td-scan'), /Reading your mail/);
    const at = loads;
    for (let i = 0; i < 2; i++) await page.waitForResponse((r) => r.url().endsWith('/api/today?scan=1'));
    assert.ok(loads >= at + 2);
    await page.waitForFunction(() => TD.timer !== null);
    assert.equal(await page.evaluate(() => document.querySelector('#tdActions').dataset.mark), '1',
      'the unchanged card list was not drawn again');
    await page.evaluate(() => go('#/hello'));
    await page.waitForSelector('#hlForm');
    assert.equal(await page.evaluate(() => TD.timer), null);
    await page.unroute('**/api/today?scan=1');
  });

  await t.test('no console errors and no policy violations', () => {
    assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
  });
});
