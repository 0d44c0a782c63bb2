'use strict';
// The packed route planner page on its own in chromium (as a file, with the browser's own
// storage): an old stored plan laid over a blank one, the note that no depth data ship and the land
// checks in Russian, the overview coast and the schemes, the detailed coast from zoom 7, and the
// online layers offered outside the program.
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

  // The overview coast and the schemes, drawn from points prepared once a zoom: land and sea
  // where they are, on the copies a turn east and west too, at zooms met for the first time and
  // again; the schemes go with their overlay.
  const coastAt = (lat, lon, zoom) => page.evaluate(([lat, lon, zoom]) => {
    BXP.map.setView([lat, lon], zoom, {animate: false});
    const cv = document.querySelector('.leaflet-coast-pane canvas');
    const m = BXP.map.getContainer().getBoundingClientRect();
    const c = cv.getBoundingClientRect();
    const p = BXP.map.latLngToContainerPoint([lat, lon]);
    const x = Math.round((p.x + m.left - c.left) * cv.width / c.width);
    const y = Math.round((p.y + m.top - c.top) * cv.height / c.height);
    return Array.from(cv.getContext('2d').getImageData(x, y, 1, 1).data);
  }, [lat, lon, zoom]);
  const LAND = [233, 228, 212, 255];
  const SEA = [0, 0, 0, 0];
  for (const [what, lat, lon, zoom, want] of [
    ['the Sahara', 23, 12, 2, LAND], ['the Atlantic', 30, -40, 2, SEA], ['Australia', -25, 134, 4, LAND],
    ['Alaska', 64, -150, 3, LAND], ['Alaska a turn east', 64, 210, 3, LAND], ['Australia a turn west', -25, -226, 5, LAND],
    ['the Pacific a turn east', 0, 190, 3, SEA], ['Siberia', 62, 100, 6, LAND], ['the Sahara again', 23, 12, 2, LAND]]) {
    assert.deepEqual(await coastAt(lat, lon, zoom), want, what);
  }
  const area = await page.evaluate(() => {
    const a = BX_NET.tss.a[0];
    let lon = 0, lat = 0;
    for (let i = 0; i < a.length; i += 2) {
      lon += a[i] / (a.length / 2);
      lat += a[i + 1] / (a.length / 2);
    }
    return [lat, lon];
  });
  const tinted = await coastAt(area[0], area[1], 6);
  assert.ok(tinted[3] > 0, 'a scheme area is tinted: ' + tinted);
  await page.click('#layerMenu .menu-btn');
  await page.click('#layerList input[value="tss"]');
  assert.deepEqual(await coastAt(area[0], area[1], 6), SEA);
  await page.click('#layerList input[value="tss"]');
  assert.deepEqual(await coastAt(area[0], area[1], 6), tinted);
  await page.click('#layerMenu .menu-btn');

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
