'use strict';
// The set-up checklist and the attention feed of the real program in Debian's chromium: the
// wizard on a fresh sample folder and the settings and the menu on the demo ship draw them from
// the real routes.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, launchChromium, strictPage} = require('../browser.js');
const {noProgram, startProgram, stopProgram, laterRoute404, skipTips} = require('../program.js');

const skip = skipReason || noProgram;

async function open(t, browser, mode, args) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data, {}, args, mode);
  t.after(async () => {
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  await page.goto(await prog.address);
  await page.waitForFunction(() => typeof STATE !== 'undefined' && STATE && STATE.profile);
  return {page, problems};
}

test('the wizard and the checklist on a fresh sample folder', {skip}, async (t) => {
  const browser = await launchChromium();
  t.after(() => browser.close());
  const {page, problems} = await open(t, browser, '-mock', ['-fresh']);
  await page.evaluate(() => go('#/setup/1'));
  await page.waitForSelector('#w-vessel');
  const auto = await page.evaluate(() => api('/api/autoset'));
  assert.equal(auto.health.total, 32);
  assert.equal(auto.health.items.length, 32);
  assert.equal(auto.health.scanned, true);  // the wizard asked for the scan
  assert.equal(auto.profile.setupDone, false);
  assert.equal(await page.inputValue('#w-vessel'), auto.profile.vessel);

  await page.evaluate(() => go('#/settings'));
  await page.waitForSelector('#setSummary:not([hidden])');
  assert.match(await page.textContent('#setSummary'),
    new RegExp(`^${auto.health.auto} of 32 values detected automatically, ${auto.health.need} need you`));
  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});

test('the checklist and the menu counts on the demo ship', {skip}, async (t) => {
  const browser = await launchChromium();
  t.after(() => browser.close());
  const {page, problems} = await open(t, browser, '-demo', ['-now=2026-03-10T12:00Z']);
  await page.evaluate(() => go('#/settings'));
  await page.waitForSelector('#setSummary:not([hidden])');
  assert.match(await page.textContent('#setSummary'), /^\d+ of 32 values detected automatically, 0 need you/);

  const news = await page.evaluate(() => api('/api/ui/news'));
  assert.ok(news.count.deadlines > 0, JSON.stringify(news.count));
  assert.equal(news.total, news.items.length);
  const badge = '.nav-i[data-key="deadlines"] .nw-badge';
  await page.waitForSelector(badge);
  assert.equal(await page.textContent(badge), '+' + news.count.deadlines);

  await page.evaluate(() => go('#/deadlines'));
  await page.waitForFunction((sel) => !document.querySelector(sel), badge);
  const after = await page.evaluate(() => api('/api/ui/news'));
  assert.equal(after.count.deadlines, undefined);  // the visit marked them seen
  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
