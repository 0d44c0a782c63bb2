'use strict';
// The route planner page in Debian's chromium inside the program's #/navigator/plan frame: the
// port search, a plotted passage, undo and redo, the plan reaching the program as the ship's
// route, and nothing asked of the network.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const JSZip = require('jszip');

const {skipReason, strictPage, launchChromium} = require('../browser.js');
const {BIN, startProgram, stopProgram, laterRoute404, skipTips} = require('../program.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);

test('the route planner page inside the program', {skip}, async (t) => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data, {}, ['-now', '2026-03-10T12:00:00Z'], '-demo');
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const {page, problems} = await strictPage(browser);
  const base = await prog.address;
  const origin = new URL(base).origin;
  const outside = [];
  page.on('request', (r) => {
    const u = r.url();
    if (!u.startsWith(origin + '/') && !/^(data|blob|about):/.test(u)) outside.push(u);
  });
  // A worker's finished plot can be held back (window.bxHold, a list of deliveries), so that a
  // test sees the page while the plot is still on.
  await page.addInitScript(() => {
    const W = window.Worker;
    if (!W) return;
    window.Worker = class extends W {
      set onmessage(f) {
        super.onmessage = (e) => {
          if (window.bxHold && e.data && 'done' in e.data) window.bxHold.push(() => f.call(this, e));
          else f.call(this, e);
        };
      }
    };
  });
  await skipTips(page);
  await page.goto(base);
  await page.waitForSelector('#view .v');
  await page.evaluate(() => { window.location.hash = '#/navigator/plan'; });
  await page.waitForSelector('#nmFrame');
  const fh = await page.$('#nmFrame');
  const frame = await fh.contentFrame();
  await frame.waitForSelector('html[data-ready]');
  const msg = (re) => frame.waitForFunction((src) => new RegExp(src).test(document.getElementById('msg').textContent), re.source);

  await t.test('port search: from 2 characters, at most 12, a position, nothing found', async () => {
    const list = () => frame.$eval('#pFromList', (l) => (l.hidden ? null : [...l.children].map((li) => li.textContent)));
    await frame.fill('#pFrom', 'r');
    assert.equal(await list(), null);
    await frame.fill('#pFrom', 'ri');
    const ri = await list();
    assert.ok(ri.length >= 1 && ri.length <= 12, JSON.stringify(ri));
    assert.equal(ri[0], 'Richards Bay, South Africa (ZARCB)');
    // "a" is in most names: the list stops at 12
    await frame.fill('#pFrom', 'an');
    assert.equal((await list()).length, 12);
    // a UN/LOCODE comes first, whatever its name
    await frame.fill('#pFrom', 'sgsin');
    assert.equal((await list())[0], 'Singapore, Singapore (SGSIN)');
    await frame.fill('#pFrom', '51 57.0N, 004 03.0E');
    assert.equal((await list())[0], 'Position 51°57.0′N 004°03.0′E');
    await frame.fill('#pFrom', 'zzqq');
    assert.deepEqual(await list(), ['No port found. Type a position like 51 57.0N, 004 03.0E']);
    await frame.press('#pFrom', 'Escape');
    assert.equal(await list(), null);
    // arrows and Enter choose
    await frame.fill('#pFrom', 'Richards');
    await frame.press('#pFrom', 'Enter');
    assert.equal(await frame.inputValue('#pFrom'), 'Richards Bay, South Africa (ZARCB)');
    await frame.fill('#pTo', 'Singa');
    await frame.press('#pTo', 'ArrowDown');
    await frame.press('#pTo', 'ArrowUp');
    await frame.press('#pTo', 'Enter');
    assert.equal(await frame.inputValue('#pTo'), 'Singapore, Singapore (SGSIN)');
    const ends = await frame.evaluate(() => [BXP.plan.from, BXP.plan.to]);
    assert.deepEqual(ends.map((e) => [e.code, e.cty]), [['ZARCB', 'ZA'], ['SGSIN', 'SG']]);
    await frame.click('#swapBtn');
    assert.equal(await frame.inputValue('#pFrom'), 'Singapore, Singapore (SGSIN)');
    await frame.click('#swapBtn');
    assert.equal(await frame.inputValue('#pTo'), 'Singapore, Singapore (SGSIN)');
  });

  let plotted;
  await t.test('Plot route: Richards Bay to Singapore, the table, tiles and the ship’s route', async () => {
    const posted = page.waitForRequest((r) => new URL(r.url()).pathname === '/api/nav/route/plan' &&
      JSON.parse(JSON.parse(r.postData()).plan).name === 'Richards Bay – Singapore');
    const to = await frame.evaluate(() => {
      const t = BXP.plan.to;
      BXP.plan.to = null;
      return t;
    });
    await frame.click('#plotBtn');
    await msg(/^Choose the departure and the destination first$/);
    await frame.evaluate((t) => { BXP.plan.to = t; }, to);
    await frame.click('#plotBtn');
    await msg(/^Route plotted: /);
    const text = await frame.textContent('#msg');
    assert.match(text, /^Route plotted: \d+ waypoints, [\d,]+ NM \(depth data not available: planned on the sea-route network only\), \d+ traffic separation schemes? followed, \d+\.\d s$/);
    plotted = await frame.evaluate(() => ({wps: BXP.plan.wps, total: BXP.calc.table.total, name: BXP.plan.name}));
    assert.equal(plotted.name, 'Richards Bay – Singapore');
    assert.equal(plotted.wps[0].name, 'Richards Bay');
    assert.equal(plotted.wps.at(-1).name, 'Singapore');
    // round the Cape? no: straight across the Indian Ocean, some 5,000 NM
    assert.ok(plotted.total > 4500 && plotted.total < 5600, String(plotted.total));
    assert.equal(await frame.$$eval('#wps tr', (r) => r.length), plotted.wps.length);
    assert.match(await frame.textContent('#tTotal'), /^Port to port[\d,]+ NM$/);
    assert.equal(await frame.textContent('#tWps'), 'Waypoints' + plotted.wps.length);
    assert.match(await frame.textContent('#wps tr:nth-child(2) td:nth-child(10)'), /^\d\d [A-Z][a-z]{2} \d\d:\d\d$/);
    // the plan reaches the program and becomes the ship's route
    await posted;
    await page.waitForFunction((n) => /— (\d+) waypoints/.exec($('nmSync').textContent) &&
      Number(/— (\d+) waypoints/.exec($('nmSync').textContent)[1]) === n, plotted.wps.length);
    const route = await page.evaluate(() => api('/api/nav/overview').then((d) => d.route.route));
    assert.equal(route.file, 'Brinmar Navigator (built-in)');
    assert.equal(route.wps.length, plotted.wps.length);
    assert.ok(Math.abs(route.wps.at(-1).lat - plotted.wps.at(-1).lat) < 1e-6);
  });

  await t.test('undo and redo: Ctrl+Z, Ctrl+Y and the buttons; at most 80 snapshots', async () => {
    await frame.click('#tableBody button[data-act="del"][data-k="3"]');
    await msg(/^Waypoint 4 deleted\. Ctrl\+Z to undo\.$/);
    assert.equal(await frame.evaluate(() => BXP.plan.wps.length), plotted.wps.length - 1);
    await frame.focus('#plotBtn');
    await frame.press('#plotBtn', 'Control+z');
    await msg(/^Undone$/);
    assert.deepEqual(await frame.evaluate(() => BXP.plan.wps), plotted.wps);
    await frame.press('#plotBtn', 'Control+y');
    await msg(/^Redone$/);
    assert.equal(await frame.evaluate(() => BXP.plan.wps.length), plotted.wps.length - 1);
    await frame.click('#undoBtn');
    await msg(/^Undone$/);
    assert.equal(await frame.evaluate(() => BXP.plan.wps.length), plotted.wps.length);
    // in a text field the keys stay the field's own
    await frame.fill('#pVessel', 'MV Test');
    await frame.press('#pVessel', 'Control+z');
    assert.equal(await frame.evaluate(() => BXP.plan.wps.length), plotted.wps.length);
    // a new change clears the redo list; the history keeps the last 80
    const h = await frame.evaluate(() => {
      for (let i = 0; i < 90; i++) BXP.change((p) => { p.author = 'Officer ' + i; });
      return {undo: BXP.undo.length, redo: BXP.redo.length, redoOff: document.getElementById('redoBtn').disabled};
    });
    assert.deepEqual(h, {undo: 80, redo: 0, redoOff: true});
    const stored = await frame.evaluate(() => JSON.parse(localStorage.getItem('bxnav.plan.v1')).author);
    assert.equal(stored, 'Officer 89');
  });

  // A one-sheet workbook with a waypoint table under its header row.
  const workbook = async () => {
    const z = new JSZip();
    z.file('[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>' +
      '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>' +
      '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>');
    z.file('_rels/.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>');
    z.file('xl/workbook.xml', '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' +
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Plan" sheetId="1" r:id="rId1"/></sheets></workbook>');
    z.file('xl/_rels/workbook.xml.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>');
    const head = ['WP', 'Latitude', 'Longitude', 'Name'].map((h, i) => '<c r="' + 'ABCD'[i] + '1" t="inlineStr"><is><t>' + h + '</t></is></c>').join('');
    z.file('xl/worksheets/sheet1.xml', '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">' +
      '<sheetData><row r="1">' + head + '</row></sheetData></worksheet>');
    return z.generateAsync({type: 'nodebuffer'});
  };
  const download = async (start) => {
    const [d] = await Promise.all([page.waitForEvent('download'), start()]);
    return {name: d.suggestedFilename(), bytes: fs.readFileSync(await d.path())};
  };
  const menu = async (act) => {
    await frame.click('#fileBtn');
    await frame.click('#fileMenu [data-act="' + act + '"]');
  };

  await t.test('the File menu: save, RTZ after the three checks, CSV, the company form, open', async () => {
    const saved = await download(() => menu('save'));
    assert.equal(saved.name, 'Richards_Bay__Singapore.bxnav.json');
    assert.match(saved.bytes.toString(), /^\{\n "v": 1,\n "name": "Richards Bay – Singapore",/);

    await menu('rtz');
    await frame.waitForSelector('#dlg[open]');
    assert.equal(await frame.textContent('#dlg h3'), 'Before you load this route into the ECDIS');
    const boxes = await frame.$$('#dlg [data-chk]');
    assert.equal(boxes.length, 3);
    for (const b of boxes.slice(0, 2)) await b.check();
    assert.equal(await frame.isDisabled('#dlgGo'), true);
    await boxes[2].check();
    const rtz = await download(() => frame.click('#dlgGo'));
    assert.equal(rtz.name, 'Richards_Bay__Singapore.rtz');
    assert.match(rtz.bytes.toString(), /routeStatus="Draft - verify on ECDIS"/);

    const csv = await download(() => menu('csv'));
    assert.equal(csv.name, 'Richards_Bay__Singapore.csv');
    const lines = csv.bytes.toString().split('\r\n');
    assert.ok(lines[0].startsWith('\ufeffWP,Name,Lat,Lon,'), lines[0]);
    assert.equal(lines.length, plotted.wps.length + 2);

    await menu('form');
    await frame.waitForSelector('#dlg[open]');
    assert.equal(await frame.textContent('#dlg h3'), 'Before you fill the company form');
    for (const b of await frame.$$('#dlg [data-chk]')) await b.check();
    await frame.click('#dlgGo');
    const book = await workbook();
    const filled = await download(() => frame.setInputFiles('#formFile', {name: 'Company plan.xlsx',
      mimeType: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', buffer: book}));
    assert.equal(filled.name, 'Company plan – Richards_Bay__Singapore.xlsx');
    const sheet = await (await JSZip.loadAsync(filled.bytes)).file('xl/worksheets/sheet1.xml').async('string');
    assert.ok(sheet.includes('Richards Bay') && sheet.includes('28°48.0′S'), sheet.slice(0, 400));
    await msg(/^Form filled: Plan: \d+ waypoints from row 2$/);

    // a file that is no plan changes nothing; the RTZ route opens with the same positions
    for (const [name, text, why] of [['x.json', '{"v":1}', 'Not a Brinmar Navigator plan'],
      ['y.json', '{"wps":[{"lat":51,"lon":4},{"lat":"north","lon":4}]}', 'waypoint 2 has no valid position'],
      ['z.rtz', '<route><waypoints>', 'This file is not valid XML']]) {
      await frame.setInputFiles('#openFile', {name, mimeType: 'application/octet-stream', buffer: Buffer.from(text)});
      await msg(new RegExp('^Could not open this file: ' + why + '$'));
      assert.equal(await frame.evaluate(() => BXP.plan.wps.length), plotted.wps.length);
    }
    await frame.setInputFiles('#openFile', {name: 'route.rtz', mimeType: 'application/xml', buffer: rtz.bytes});
    await msg(/^Opened route\.rtz: \d+ waypoints$/);
    const opened = await frame.evaluate(() => ({name: BXP.plan.name, wps: BXP.plan.wps, from: BXP.plan.from.name}));
    assert.equal(opened.name, 'Richards Bay – Singapore');
    assert.equal(opened.from, 'Richards Bay');
    assert.deepEqual(opened.wps.map((w) => [w.lat, w.lon]), plotted.wps.map((w) => [w.lat, w.lon]));

    // a plan file dropped on the page opens too
    await frame.evaluate((text) => {
      const dt = new DataTransfer();
      dt.items.add(new File([text], 'dropped.bxnav.json', {type: 'application/json'}));
      document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: dt, bubbles: true, cancelable: true}));
    }, saved.bytes.toString());
    await msg(/^Opened dropped\.bxnav\.json: \d+ waypoints$/);
    assert.equal(await frame.evaluate(() => BXP.plan.name), 'Richards Bay – Singapore');
  });

  await t.test('UKC and air draught: squat open and confined, OK and CHECK; the events view', async () => {
    await frame.evaluate(() => BXP.change((p) => { p.ship = {dF: 10, dA: 10, cb: 0.8}; }));
    await frame.click('.tabs [data-view="ukc"]');
    const cell = (k, n) => frame.textContent('#ukcTable tbody tr:nth-child(' + k + ') td:nth-child(' + n + ')');
    const edit = async (f, v) => {
      await frame.fill('#ukcTable [data-f="' + f + '"][data-k="1"]', v);
      await frame.press('#ukcTable [data-f="' + f + '"][data-k="1"]', 'Tab');
    };
    await frame.selectOption('#ukcTable [data-f="area"][data-k="1"]', 'open');
    await edit('speed', '10');
    await edit('depth', '30');
    assert.deepEqual([await cell(1, 9), await cell(1, 14)], ['0.80', 'OK']);
    await frame.selectOption('#ukcTable [data-f="area"][data-k="1"]', 'confined');
    await edit('depth', '11');
    assert.deepEqual([await cell(1, 9), await cell(1, 14)], ['1.60', 'CHECK']);
    assert.equal(await cell(2, 14), '–');

    await frame.click('.tabs [data-view="events"]');
    const n = Number(/\((\d+)\)/.exec(await frame.textContent('#evCount'))[1]);
    assert.ok(n > 0);
    assert.equal(await frame.$$eval('#evTable tbody tr', (r) => r.length), n + 2);  // with departure and arrival
    await frame.uncheck('[data-filter="tz"]');
    assert.ok(Number(/\((\d+)\)/.exec(await frame.textContent('#evCount'))[1]) < n);
    assert.match(await frame.textContent('#tableBody'), /Area boundaries are simplified\./);
    await frame.click('.tabs [data-view="route"]');
  });

  const printView = await frame.evaluate(() => !!window.BXPrint);
  await t.test('Print plan: the three checks, then the print view', {skip: !printView && 'no print view packed'}, async () => {
    await frame.click('#printBtn');
    await frame.waitForSelector('#dlg[open]');
    assert.equal(await frame.textContent('#dlg h3'), 'Before you print the passage plan');
    for (const b of await frame.$$('#dlg [data-chk]')) await b.check();
    await frame.click('#dlgGo');
    await frame.waitForSelector('#printFrame', {state: 'attached'});
    const view = await frame.$eval('#printFrame', (f) => f.srcdoc);
    assert.ok(view.includes('Richards Bay – Singapore') && view.includes('<svg'), view.slice(0, 300));
  });

  const readers = await frame.evaluate(() => !!window.BXRead);
  await t.test('the readers: a particulars sheet and a company policy applied to the plan', {skip: !readers && 'no readers packed'}, async () => {
    await frame.evaluate(() => BXP.change((p) => { p.ship = {}; }));
    await frame.setInputFiles('#shipFile', {name: 'particulars.txt', mimeType: 'text/plain',
      buffer: Buffer.from("Ship's name: MV Brinmar Test\nLOA: 199.90 m\nBeam (moulded): 32.26 m\nSummer draught: 12.50 m\n")});
    await frame.waitForSelector('#dlg[open] [data-use="loa"]');
    await frame.uncheck('#dlg [data-use="beam"]');
    await frame.click('#dlg [data-dlg="use"]');
    await msg(/^Ship particulars used: \d+$/);
    const ship = await frame.evaluate(() => BXP.plan.ship);
    assert.deepEqual([ship.loa, ship.beam, ship.sDraft, ship.dF, ship.dA], [199.9, undefined, 12.5, 12.5, 12.5]);
    await frame.setInputFiles('#policyFile', {name: 'policy.txt', mimeType: 'text/plain',
      buffer: Buffer.from('Under-keel clearance in port areas shall be not less than 12% of the deepest draught at all times.\n')});
    await frame.waitForSelector('#policyOut [data-find]');
    await frame.click('#policyOut [data-find]:not([data-all])');
    assert.equal(await frame.evaluate(() => BXP.plan.std.ukc.port), 12);
    assert.equal(await frame.inputValue('#stdFields [data-std="ukc.port"]'), '12');
  });

  // Fits the chart to the route and waits until its zoom or pan has ended: a screen point worked
  // out during the animation misses the route once it ends.
  const fitRoute = () => frame.evaluate(() => new Promise((done) => {
    BXP.map.once('moveend', () => requestAnimationFrame(() => done()));
    BXP.fitRoute();
  }));

  // The land checks run once their module is packed: a leg across Italy is "Land?", drawn dashed
  // red on the chart, and a waypoint dragged by hand is marked as moved.
  const checks = await frame.evaluate(() => !!window.BXCheck);
  await t.test('land checks: a leg across land and a waypoint moved on the chart', {skip: !checks && 'no land checks packed'}, async () => {
    await frame.evaluate(() => BXP.change((p) => {
      p.wps = [{lat: 43.5, lon: 9.5, name: 'Ligurian Sea'}, {lat: 43.5, lon: 14, name: 'Adriatic'}, {lat: 42, lon: 16, name: 'South'}];
    }));
    await fitRoute();
    await frame.waitForFunction(() => document.getElementById('map').dataset.landLegs === '1' && BXP.calc.detailed);
    assert.match(await frame.textContent('#wps tr:nth-child(2) .chk'), /Land\?/);
    const box = await frame.$eval('.wp-icon:nth-of-type(3)', (e) => {
      const r = e.getBoundingClientRect();
      return {x: r.x + r.width / 2, y: r.y + r.height / 2};
    });
    const at = await fh.boundingBox();
    await page.mouse.move(at.x + box.x, at.y + box.y);
    await page.mouse.down();
    await page.mouse.move(at.x + box.x + 40, at.y + box.y + 30, {steps: 5});
    await page.mouse.up();
    await frame.waitForFunction(() => BXP.plan.wps[2].moved === true);
    const w = await frame.evaluate(() => BXP.plan.wps[2]);
    assert.equal(w.lat, Math.round(w.lat * 1e5) / 1e5);
    assert.ok(w.lat < 42 && w.lon > 16, JSON.stringify(w));
    // a waypoint a few miles inland near Ostia: on land, moved into water by its button
    await frame.evaluate(() => BXP.change((p) => {
      p.wps = [{lat: 41.2, lon: 11.5, name: 'Tyrrhenian Sea'}, {lat: 41.8, lon: 12.4}, {lat: 40.8, lon: 13.2}];
    }));
    await frame.waitForSelector('#wps tr:nth-child(2) button[data-act="water"]');
    assert.match(await frame.textContent('#wps tr:nth-child(2) .chk'), /On land|At the shore/);
    await frame.click('#wps tr:nth-child(2) button[data-act="water"]');
    await msg(/^Waypoint moved into water by [\d.]+ NM$/);
    await frame.waitForFunction(() => BXP.calc.detailed && BXP.calc.states[1].st === 'ok');
    assert.equal(await frame.evaluate(() => BXP.plan.wps[1].moved), true);
  });

  await t.test('the chart: a click on the route inserts a waypoint, a right-click deletes one', async () => {
    await fitRoute();
    const n = await frame.evaluate(() => BXP.plan.wps.length);
    // the screen point halfway along leg 2-3
    const at = await fh.boundingBox();
    const screen = (k, f) => frame.evaluate(([i, t]) => {
      const a = BXP.plan.wps[i], b = BXP.plan.wps[i + 1];
      const p = BXP.map.latLngToContainerPoint([a.lat + t * (b.lat - a.lat), a.lon + t * BXNav.dLon(a.lon, b.lon)]);
      const r = document.getElementById('map').getBoundingClientRect();
      return {x: r.x + p.x, y: r.y + p.y};
    }, [k, f]);
    const mid = await screen(1, 0.5);
    await page.mouse.click(at.x + mid.x, at.y + mid.y);
    await frame.waitForFunction((m) => BXP.plan.wps.length === m + 1, n);
    const w = await frame.evaluate(() => BXP.plan.wps[2]);
    assert.equal(w.lat, Math.round(w.lat * 1e5) / 1e5);
    const wp = await screen(2, 0);
    await page.mouse.click(at.x + wp.x, at.y + wp.y, {button: 'right'});
    await msg(/^Waypoint 3 deleted\. Ctrl\+Z to undo\.$/);
    assert.equal(await frame.evaluate(() => BXP.plan.wps.length), n);
  });

  await t.test('the page policy: online layers blocked inside the program', async () => {
    await frame.click('#layerMenu .menu-btn');
    const layers = await frame.$$eval('#layerList input', (l) => l.map((i) => [i.value, i.disabled]));
    assert.deepEqual(layers.filter(([, d]) => d).map(([v]) => v), ['emodnet', 'gebco', 'fi', 'noaa', 'seamark']);
    await frame.click('#layerMenu .menu-btn');
  });

  await t.test('the plot in a worker: the page answers while it plans, the same route as planned in the page', async () => {
    const ends = await frame.evaluate(() => {
      const port = (code) => BXP.PORTS.find((p) => p.code === code);
      BXP.plan.from = port('NLRTM');
      BXP.plan.to = port('SGSIN');
      window.bxHold = [];
      return [BXP.plan.from, BXP.plan.to];
    });
    const before = await frame.evaluate(() => BXP.plan.wps);
    await frame.click('#plotBtn');
    await frame.waitForFunction(() => window.bxHold.length === 1);
    // the route is worked out and held: the chart's menu opens and the plot is still on
    await frame.click('#layerMenu .menu-btn');
    assert.equal(await frame.isVisible('#layerList'), true);
    await frame.click('#layerMenu .menu-btn');
    assert.equal(await frame.isDisabled('#plotBtn'), true);
    assert.match(await frame.textContent('#plotProg'), /^(Searching the sea-route network|Following the traffic separation schemes|Reducing the route to waypoints|Checking the route against the coast)… \d+ %$/);
    assert.deepEqual(await frame.evaluate(() => BXP.plan.wps), before);
    await frame.evaluate(() => {
      const held = window.bxHold;
      window.bxHold = null;
      for (const f of held) f();
    });
    await msg(/^Route plotted: /);
    assert.equal(await frame.isHidden('#plotProg'), true);
    const same = await frame.evaluate(async ([a, b]) => {
      const ctx = BXPlot.context({net: BX_NET, overview: BX_OVERVIEW, land: {index: BX_LAND10_INDEX, data: BX_LAND10_DATA}});
      const here = await BXPlot.plot(ctx, {from: a, to: b, avoid: BXP.plan.avoid, safety: 10, offing: 2});
      return JSON.parse(JSON.stringify({here: here.wps, worker: BXP.plan.wps}));
    }, ends);
    assert.ok(same.worker.length > 10);
    assert.deepEqual(same.worker, same.here);
    // the chart's markers, put in a few at a time: each waypoint once, in order
    assert.deepEqual(await frame.$$eval('.wp-icon', (l) => l.map((e) => e.textContent)), same.worker.map((w, k) => String(k + 1)));
  });

  assert.deepEqual(outside, []);
  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
