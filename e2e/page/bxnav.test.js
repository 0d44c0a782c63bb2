'use strict';
// The route planner's RTZ import on chromium's own XML parser: its own export read back, and the
// two errors.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {skipReason: skip, launchChromium, watchedPage} = require('../browser.js');
const B = require('../../brinmar-mail/navigator/bxnav.js');

test('RTZ read back in the page: positions, names, leg data; invalid XML and too few waypoints', {skip}, async (t) => {
  const browser = await launchChromium();
  t.after(() => browser.close());
  const {page, problems} = await watchedPage(browser);
  await page.setContent('<!doctype html><title>x</title>');
  await page.addScriptTag({content: fs.readFileSync(path.join(__dirname, '../../brinmar-mail/navigator/bxnav.js'), 'utf8')});
  const plan = Object.assign(B.blankPlan(Date.UTC(2026, 2, 10)), {name: 'A & B',
    wps: [{lat: 51.98, lon: 4.05, name: 'Rotterdam'}, {lat: -33.9, lon: 18.44, speed: 13.5, xtdP: 0.4},
      {lat: 1.25, lon: 103.85, name: '<Singapore>'}]});
  const rtz = B.toRTZ(plan).text;
  const read = (text) => page.evaluate((x) => {
    try {
      return BXNav.fromRTZ(x, (s) => new DOMParser().parseFromString(s, 'application/xml'));
    } catch (e) {
      return {error: e.message};
    }
  }, text);
  const back = await read(rtz);
  assert.equal(back.name, 'A & B');
  assert.equal(back.radius, 0.5);
  assert.deepEqual(back.wps.map((w) => [w.lat, w.lon, w.name]), [[51.98, 4.05, 'Rotterdam'], [-33.9, 18.44, 'WP2'], [1.25, 103.85, '<Singapore>']]);
  assert.deepEqual([back.wps[1].speed, back.wps[1].xtdP, back.wps[1].xtdS], [13.5, 0.4, 0.5]);
  assert.deepEqual(await read('<route><waypoints>'), {error: 'This file is not valid XML'});
  assert.deepEqual(await read(rtz.replace(/<waypoint id="[23]"[\s\S]*?<\/waypoint>\n/g, '')), {error: 'No usable waypoints in this RTZ file'});
  assert.deepEqual(await read(rtz.replace('lat="51.980000"', 'lat="north"')), {error: 'No usable waypoints in this RTZ file'});
  assert.deepEqual(problems, []);
});
