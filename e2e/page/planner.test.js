'use strict';
// The packed route planner page on its own in chromium (as a file, with the browser's own
// storage): an old stored plan laid over a blank one, the note that no depth data ship and the land
// checks in Russian, the detailed coast from zoom 7, and the online layers offered outside the program.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const {skipReason: skip, launchChromium, watchedPage} = require('../browser.js');

const PAGE = path.join(__dirname, '../../brinmar-mail/web/navigator/brinmar-navigator.html.gz');

test('the planner page outside the program', {skip}, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bxpage-'));
  const file = path.join(dir, 'planner.html');
  fs.writeFileSync(file, zlib.gunzipSync(fs.readFileSync(PAGE)));
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    fs.rmSync(dir, {recursive: true, force: true});
  });
  const {page, problems} = await watchedPage(browser);
  // An old plan: no options, the Corinth Canal open, a leg across Italy.
  const old = {v: 1, name: 'Old plan', avoid: ['northwest'], wps: [{lat: 43.5, lon: 9.5, name: 'Ligurian Sea'},
    {lat: 43.5, lon: 14, name: 'Adriatic'}, {lat: 42, lon: 16}]};
  await page.addInitScript((text) => {
    if (!localStorage.getItem('bxnav.plan.v1')) localStorage.setItem('bxnav.plan.v1', text);
  }, JSON.stringify(old));
  await page.goto('file://' + file + '?lang=ru');
  await page.waitForSelector('html[data-ready]');

  const start = await page.evaluate(() => ({avoid: BXP.plan.avoid, opt: !!BXP.plan.opt, speed: BXP.plan.defaults.speed,
    corinth: document.querySelector('#pasChips input[value="corinth"]').checked, name: document.getElementById('pName').value}));
  assert.deepEqual(start, {avoid: ['northwest', 'corinth'], opt: true, speed: 12, corinth: false, name: 'Old plan'});

  // no depth data ship: the safety depth's note says what that means for the plan
  assert.match(await page.textContent('#depthNote:not([hidden])'), /Данных о глубинах на этом компьютере нет/);

  const checks = await page.evaluate(() => !!window.BXCheck);
  await t.test('the land checks in Russian', {skip: !checks && 'no land checks packed'}, async () => {
    await page.waitForFunction(() => BXP.calc.detailed);
    assert.match(await page.textContent('#wps tr:nth-child(2) .chk'), /Суша\?/);
  });

  // from zoom 7 the detailed coast replaces the overview, and back
  await page.evaluate(() => BXP.map.setView([51.9, 4.0], 8));
  await page.waitForFunction(() => document.getElementById('map').dataset.land === 'detail');
  await page.evaluate(() => BXP.map.setView([51.9, 4.0], 5));
  await page.waitForFunction(() => document.getElementById('map').dataset.land === 'overview');

  await page.click('#layerMenu .menu-btn');
  const off = await page.$$eval('#layerList input:disabled', (l) => l.length);
  assert.equal(off, 0);
  assert.match(await page.textContent('#layerList'), /GEBCO depths \(online, worldwide\) not for navigation/);
  assert.deepEqual(problems, []);
});
