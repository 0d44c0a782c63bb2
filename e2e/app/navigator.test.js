'use strict';
// Navigator & weather in Debian's chromium: the chart of the demo voyage with weather from a
// loopback weather service of the test's own, the detailed coast, the planner frame whose plan
// becomes the ship's route, and the empty chart of a fresh sample folder.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const {skipReason, strictPage, launchChromium} = require('../browser.js');
const {BIN, startProgram, stopProgram, laterRoute404, skipTips} = require('../program.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);

const NOW = Date.parse('2026-03-10T12:00:00Z');
// The run starts 5 h 40 min before the frozen clock: its 6-hourly steps fall 20 min and
// 6 h 20 min after it.
const T0 = NOW + 20 * 60000 - 6 * 3600000;

// Runs, fields (wind 10 m/s from the south-west, current 0.5 m/s east) and point forecasts, and
// a relay without new phone fixes or AIS positions.
let pulls = 0;
function weatherService() {
  const server = http.createServer((req, res) => {
    const u = new URL(req.url, 'http://127.0.0.1');
    const q = (k) => Number(u.searchParams.get(k));
    if (u.pathname === '/api/wx/run') {
      const steps = [];
      for (let h = 0; h <= 120; h += 6) steps.push(h);
      res.setHeader('Content-Type', 'application/json');
      return res.end(JSON.stringify({run: '2026-03-10T06:00:00Z', t0: T0, steps}));
    }
    if (u.pathname === '/api/wx/field') {
      const names = u.searchParams.get('n').split(',');
      const d = 0.5 * q('k');
      const nj = Math.floor((q('n0') - q('s0')) / d) + 1, ni = Math.floor((q('e0') - q('w0')) / d) + 1;
      const value = {u: 7.07, v: 7.07, gust: 14, hs: 1.8, cu: 0.5, cv: 0, swh: 1.2, swd: 240};
      const body = Buffer.alloc(nj * ni * 2 * names.length);
      names.forEach((n, i) => {
        for (let c = 0; c < nj * ni; c++) body.writeInt16LE(Math.round((value[n] || 0) * 100), (i * nj * ni + c) * 2);
      });
      res.setHeader('X-Grid', JSON.stringify({la1: q('n0'), lo1: q('w0'), d, nj, ni, names,
        scale: names.map(() => 100), missing: -32768, t: 0, run: '2026-03-10T06:00:00Z'}));
      res.setHeader('Content-Type', 'application/octet-stream');
      return res.end(body);
    }
    if (u.pathname === '/api/ais/position') {
      res.setHeader('Content-Type', 'application/json');
      return res.end(JSON.stringify({found: false}));
    }
    if (u.pathname === '/api/gps/pull') {
      pulls++;
      res.setHeader('Content-Type', 'application/json');
      return res.end(JSON.stringify({ok: true, fixes: []}));
    }
    if (u.pathname === '/api/wx/point') {
      const t = [], uu = [], vv = [], hs = [];
      for (let h = -6; h <= 120; h += 3) {
        t.push(T0 + h * 3600000);
        uu.push(7.07);
        vv.push(7.07);
        hs.push(1.8);
      }
      res.setHeader('Content-Type', 'application/json');
      return res.end(JSON.stringify({run: '2026-03-10T06:00:00Z', t, lat: q('lat'), lon: q('lon'), v: {u: uu, v: vv, hs}}));
    }
    res.statusCode = 404;
    res.end();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function program(t, mode, env, args) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data, env, args, mode);
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  await page.goto(await prog.address);
  await page.waitForSelector('#view .v');
  return {page, problems};
}

const go = async (page, hash, sel) => {
  await page.evaluate((h) => { window.location.hash = h; }, hash);
  await page.waitForSelector(sel);
};

test('Navigator & weather on the demo ship', {skip}, async (t) => {
  const wx = await weatherService();
  t.after(() => wx.close());
  const base = 'http://127.0.0.1:' + wx.address().port;
  const {page, problems} = await program(t, '-demo', {BRINMAR_WX_URL: base, BRINMAR_GPS_URL: base},
    ['-now', '2026-03-10T12:00:00Z']);
  const tiles = [];
  const sent = {};
  page.on('request', (r) => {
    const p = new URL(r.url()).pathname;
    if (p.startsWith('/navland/')) tiles.push(p);
    if (r.method() === 'POST') (sent[p] = sent[p] || []).push(JSON.parse(r.postData() || 'null'));
  });

  // Every toast shown, so a later one does not hide an earlier one from the checks.
  const toasted = (re) => page.waitForFunction((src) => (window.TOASTS || []).some((m) => new RegExp(src).test(m)), re.source);
  await page.evaluate(() => {
    window.TOASTS = [];
    const own = window.toast;
    window.toast = (msg, o) => {
      window.TOASTS.push(String(msg));
      return own(msg, o);
    };
  });

  await t.test('the chart: route, ship and land; a downloaded forecast on the slider', async () => {
    await go(page, '#/navigator', '#nmMap[data-ship]');
    assert.equal(await page.textContent('#pageTitle'), 'Navigator & weather');
    const m = await page.evaluate(() => ({ship: $('nmMap').dataset.ship, land: $('nmMap').dataset.land,
      wps: NM.d.route.wps.length}));
    assert.equal(m.ship, 'now');
    assert.equal(m.land, 'overview');
    assert.ok(m.wps >= 2);
    await page.click('#nmGet');
    await toasted(/^Route forecast downloaded: \d+ steps$/);
    await page.waitForSelector('#nmRun');
    assert.match(await page.textContent('#nmStep'), /^\d\d [A-Z][a-z]{2} \d\d:\d\d · \d\d [A-Z][a-z]{2} \d\d:\d\d UTC$/);
    assert.match(await page.textContent('#nmRun'), /^GFS forecast 10 Mar 06Z, downloaded /);
  });

  await t.test('a step hours ahead shows the planned position, one minutes ahead the current one', async () => {
    const pick = async (ms) => page.evaluate(async (at) => {
      const i = NM.d.wx.steps.indexOf(at);
      const s = $('nmSlider');
      s.value = String(i);
      s.dispatchEvent(new Event('input'));
      return {i, ship: $('nmMap').dataset.ship, card: $('nmShip').textContent};
    }, ms);
    const later = await pick(T0 + 12 * 3600000);
    assert.ok(later.i >= 0);
    assert.equal(later.ship, 'planned');
    assert.match(later.card, /\(planned\)/);
    const soon = await pick(T0 + 6 * 3600000);
    assert.equal(soon.ship, 'now');
    assert.doesNotMatch(soon.card, /\(planned\)/);
  });

  await t.test('detailed coast from 60 px per degree', async () => {
    await page.evaluate(() => {
      const s = NM.d.ship;
      NM.view = {cx: s.lon, cy: nmMerc(s.lat), k: 80};
      nmRedraw();
    });
    await page.waitForFunction(() => $('nmMap').dataset.land === 'detail');
    assert.ok(tiles.includes('/navland/index.json'));
    assert.ok(tiles.some((p) => /^\/navland\/-?\d+_-?\d+\.bin$/.test(p)), tiles.join());
  });

  await t.test('the planner frame hands its changed plan over as the ship’s route', async () => {
    await page.evaluate(() => {
      window.FRAME_MSGS = [];
      window.addEventListener('message', (e) => window.FRAME_MSGS.push(e.data));
    });
    // A sign of loading over the frame's box from the moment the frame is there.
    await page.evaluate(() => {
      const seen = new MutationObserver(() => {
        if (!$('nmFrame')) return;
        window.LOADING_SEEN = ($('nmLoading') || {}).textContent || '';
        seen.disconnect();
      });
      seen.observe(document.body, {childList: true, subtree: true});
    });
    await go(page, '#/navigator/plan', '#nmFrame');
    assert.equal(await page.evaluate(() => window.LOADING_SEEN), 'Loading the route planner…');
    const attrs = await page.evaluate(() => {
      const f = $('nmFrame');
      return [f.getAttribute('src'), f.getAttribute('sandbox'), f.getAttribute('referrerpolicy')];
    });
    assert.deepEqual(attrs, ['navigator.html', 'allow-scripts allow-downloads allow-modals allow-popups', 'no-referrer']);
    await page.frameLocator('#nmFrame').locator('#wps tr .wp-lat').first().waitFor();
    await page.waitForSelector('#nmLoading', {state: 'detached'});
    const frame = await (await page.$('#nmFrame')).contentFrame();
    const before = await page.evaluate(() => api('/api/wx/route').then((d) => d.route.wps));
    const ship = await page.evaluate(() => api('/api/wx/route').then((d) => d.route.name));
    // The planner opens on the ship's current plan: its name and every waypoint in the table.
    const shown = await frame.evaluate(() => ({name: BXP.plan.name, rows: document.querySelectorAll('#wps tr .wp-lat').length,
      lat: BXP.plan.wps[0].lat}));
    assert.equal(shown.name, ship);
    assert.equal(shown.rows, before.length);
    assert.ok(Math.abs(shown.lat - before[0].lat) < 1e-6);
    // The bridge: the chart background, the route as the seed, "ready" posted to the parent.
    const store = await frame.evaluate(() => ({base: localStorage.getItem('bxnav.base'),
      plan: JSON.parse(localStorage.getItem('bxnav.plan.v1')), n: localStorage.length, k0: localStorage.key(0), none: localStorage.getItem('x')}));
    assert.equal(store.base, '"ne"');
    assert.equal(store.plan.wps.length, before.length);
    assert.deepEqual([store.n, store.k0, store.none], [2, 'bxnav.plan.v1', null]);
    await page.waitForFunction(() => window.FRAME_MSGS.some((m) => m && m.bxnav === 'ready'));
    // The first waypoint's latitude typed in the display form, a quarter of a degree further north.
    const typed = await frame.evaluate(() => {
      const lat = BXP.plan.wps[0].lat + 0.25;
      return {text: BXNav.fmtLat(lat), lat: BXNav.parseCoord(BXNav.fmtLat(lat), true)};
    });
    await frame.fill('#wps tr .wp-lat', typed.text);
    await frame.press('#wps tr .wp-lat', 'Tab');
    await page.waitForFunction(() => /^Plan from Navigator passed to Brinmar: .+ — \d+ waypoints, [\d,]+ NM$/.test($('nmSync').textContent.trim()));
    const after = await page.evaluate(() => api('/api/nav/overview').then((d) => d.route.route));
    assert.equal(after.wps.length, before.length);
    assert.ok(Math.abs(after.wps[0].lat - typed.lat) < 1e-5);
    assert.equal(after.file, 'Brinmar Navigator (built-in)');
    // The change went over once, as one plan message carrying the plan text.
    const plans = await page.evaluate(() => window.FRAME_MSGS.filter((m) => m && m.bxnav === 'plan'));
    assert.equal(plans.length, 1);
    assert.equal(typeof plans[0].plan, 'string');
    assert.ok(Math.abs(JSON.parse(plans[0].plan).wps[0].lat - typed.lat) < 1e-5);
  });

  await t.test('Fill everything: once per form, not on bunkers, an edited position part kept', async () => {
    const formDone = async (hash) => {
      await page.evaluate((h) => { REP.base = null; window.location.hash = h; }, hash);
      await page.waitForFunction(() => REP.base !== null && document.querySelector('#rfForm'));
    };
    await formDone('#/reports/bunker');
    assert.equal(await page.$('#faBtn'), null);
    await formDone('#/reports/arrival');
    assert.equal((await page.$$('#rpForm .rp-aibar #faBtn')).length, 1);
    await formDone('#/reports/noon');
    assert.equal((await page.$$('#rpForm .rp-aibar #faBtn')).length, 1);
    await page.fill('#rf-latM', '12.5');
    await page.click('#faBtn');
    await page.waitForSelector('#faCard h3');
    await toasted(/^Fields filled: \d+\. Check and send\.$/).catch(async (e) => {
      throw new Error(e.message + ': ' + JSON.stringify(await page.evaluate(() => window.TOASTS)));
    });
    const body = sent['/api/report/fill'].at(-1);
    assert.equal(body.type, 'noon');
    assert.equal(typeof body.fields, 'object');
    assert.equal(await page.$eval('#rf-latM', (i) => i.closest('.rf-f').dataset.src), 'edited');
    for (const k of ['latD', 'latM', 'latH']) assert.ok(body.keep.includes(k), JSON.stringify(body.keep));
    assert.ok(!body.keep.includes('lonD'));
    assert.equal(await page.inputValue('#rf-latM'), '12.5');
    assert.equal(await page.textContent('#faCard h3'), 'What was filled and from where');
    await page.click('#faToRem');
    await page.click('#faToRem');
    const rem = await page.inputValue('#rf-remarks');
    assert.equal(rem.split('WX (FCST): WIND').length, 2, rem);
    // The form is left as it is: not counted as unsaved, so the next screens open.
    await page.evaluate(() => { REP.base = JSON.stringify(rfCollect(REP.form)); });
  });

  // The receiver and passage screens stand on the navigation routes; without them (a branch
  // before they land) their cards are not drawn and these checks wait for them.
  const probed = [];
  const routeThere = async (path) => {
    const ok = await page.evaluate((p) => api(p).then(() => true, () => false), path);
    if (!ok) probed.push('404 ' + path);
    return ok;
  };
  const gpsRoute = await routeThere('/api/nav/gps'), overview = await routeThere('/api/nav/overview');

  await t.test('the receiver card: silent detection, defaults sent, the weather switch', {skip: !gpsRoute && 'no /api/nav/gps'}, async () => {
    await go(page, '#/settings?tab=pos', '#set-gps #gsStatus');
    const reply = (path) => page.waitForResponse((r) => new URL(r.url()).pathname === path);
    // With the port field empty choosing USB/COM detects (silently: no port answers here);
    // with a port typed it does not.
    let r = reply('/api/nav/gps/detect');
    await page.click('[data-mode="serial"]');
    await r;
    await page.fill('#gsCom', 'COM3');
    await page.click('[data-mode="udp"]');
    await page.click('[data-mode="serial"]');
    await page.click('[data-mode="udp"]');
    assert.equal((sent['/api/nav/gps/detect'] || []).length, 1);
    assert.equal(await page.$('#toastRoot .toast.err'), null);
    await page.fill('#gsPort', '');
    r = reply('/api/nav/gps/config');
    await page.click('#gsSave');
    await r;
    const cfg = sent['/api/nav/gps/config'].at(-1);
    assert.equal(cfg.udpPort, 10110);
    assert.equal(cfg.baud, 4800);
    r = reply('/api/wx/config');
    await page.uncheck('#wxsOn');
    await r;
    assert.deepEqual(sent['/api/wx/config'].at(-1), {off: true});
    r = reply('/api/wx/config');
    await page.check('#wxsOn');
    await r;
  });

  await t.test('the phone and AIS cards: the QR code and "Check now"', {skip: !overview && 'no /api/nav/overview'}, async () => {
    await go(page, '#/passage?tab=src', '#phCard h3');
    if (!(await page.isChecked('#phOn'))) {
      await page.check('#phOn');
      await page.waitForSelector('#phPull:not([disabled])');
    }
    const qr = await page.$eval('#phCard .ph-qr img', (i) => ({n: Number(i.dataset.modules), w: i.naturalWidth, src: i.src.slice(0, 22)}));
    assert.equal(qr.src, 'data:image/png;base64,');
    assert.equal(qr.w, (qr.n + 8) * 4);  // a 4-module quiet zone
    await page.click('#phPull');
    await toasted(/^New positions: \d+$/);
    assert.ok(pulls > 0);

    await page.waitForSelector('#aiCard #aiMmsi');
    await page.fill('#aiMmsi', '273456789');
    await page.click('#aiSave');
    await page.waitForFunction(() => $('aiMmsi') && $('aiMmsi').value === '273456789' && !$('aiSave').disabled);
    if (!(await page.isChecked('#aiOn'))) {
      await page.check('#aiOn');
      await page.waitForSelector('#aiPull:not([disabled])');
    }
    await page.click('#aiPull');
    await toasted(/^No new position$/);
  });

  await t.test('five hours on, the dead-reckoning row says where it reckons from', async () => {
    // With the receiver off, the last fix of the log is 5 h old and stale.
    await page.evaluate(async () => {
      const g = await api('/api/nav/gps');
      await api('/api/nav/gps/config', {body: {...g.config, enabled: false}});
      await api('/api/clock', {body: {now: '2026-03-10T17:00:00Z'}});
    });
    await go(page, '#/navigator', '#nmMap');
    await go(page, '#/passage?tab=src', '#nvSrc .nv-grp.chosen .s-dr');
    assert.match(await page.textContent('#nvSrc .nv-grp.chosen tr + tr'),
      /^from “GPS log” fix at 12:00 UTC \(5\.0 h ago\), \d+\.\d kn — (fix SOG|average of two fixes|planned)$/);
    assert.match(await page.textContent('#nvSrc .nv-rule'), /^Order: USB GPS on this PC → .* older than 3 h is “stale”/);
    assert.match(await page.textContent('#v-passage .nv-wx'), /^Wind, sea and swell come from the anemometer over NMEA/);
  });

  assert.deepEqual(problems.filter((p) => !laterRoute404(p) && !probed.includes(p)), []);
});

test('Navigator & weather on a fresh sample folder', {skip}, async (t) => {
  // Before the sample mailbox's noon report of the day: from it on, for the hours a position
  // stays current, the ship would be known.
  const {page, problems} = await program(t, '-mock', {}, ['-now', '2026-03-10T03:00:00Z']);
  await go(page, '#/navigator', '#nmMap[data-ship]');
  const v = await page.evaluate(() => {
    const W = $('nmMap').clientWidth, H = $('nmMap').clientHeight;
    const n = NM.view;
    return {west: n.cx - (W - 40) / 2 / n.k, east: n.cx + (W - 40) / 2 / n.k,
      south: nmMercInv(n.cy - (H - 40) / 2 / n.k), north: nmMercInv(n.cy + (H - 40) / 2 / n.k),
      ship: $('nmMap').dataset.ship};
  });
  // The box −40..40, −20..120 fits one way exactly and the other way with room.
  assert.ok(v.west <= -19.9 && v.east >= 119.9 && v.south <= -39.9 && v.north >= 39.9, JSON.stringify(v));
  assert.ok((Math.abs(v.west + 20) < 0.1 && Math.abs(v.east - 120) < 0.1) || (Math.abs(v.south + 40) < 0.1 && Math.abs(v.north - 40) < 0.1));
  assert.equal(v.ship, 'none');
  assert.match(await page.textContent('#nmNoRoute'), /^No passage plan/);
  assert.match(await page.textContent('#nmNone'), /^No route forecast yet/);
  assert.match(await page.textContent('#nmShip'), /Ship’s position unknown/);
  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
