'use strict';
// The passage page, the settings' receiver and sharing cards and the statement of facts of the
// demo ship in Debian's chromium against the real routes: the simulator's receiver, the timer,
// a plan file, the manual position with its jump question, the sources and the log, the
// sharing settings as sent, the demo statement with its quick buttons, suggestions and
// exports, outside text shown as text and a change of language.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const dgram = require('node:dgram');

const {skipReason, strictPage, launchChromium} = require('../browser.js');
const {BIN, startProgram, stopProgram, laterRoute404, skipTips, remindersAnnounced} = require('../program.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);
const XSS = '<img src=x onerror="window.__x=1">';
// Two waypoints either side of the demo ship's track.
const RTZ = '<?xml version="1.0"?><route><routeInfo routeName="Rondo – Singapore"/><waypoints>' +
  '<waypoint name="A"><position lat="2.0" lon="86.0"/></waypoint>' +
  '<waypoint name="B"><position lat="3.5" lon="90.0"/></waypoint></waypoints></route>';

test('passage, settings cards and statement of facts on the demo ship', {skip}, async (t) => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data);
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  await page.clock.install();
  const calls = [];
  page.on('request', (r) => {
    const u = new URL(r.url());
    calls.push({method: r.method(), path: u.pathname, body: r.postData() || '', at: calls.length});
  });
  const posted = (p) => calls.filter((c) => c.method === 'POST' && c.path === p).map((c) => JSON.parse(c.body || 'null'));
  const count = (p) => calls.filter((c) => c.path === p).length;
  await page.goto(await prog.address);
  await page.waitForFunction(() => typeof STATE !== 'undefined' && STATE && STATE.profile);
  await remindersAnnounced(page);
  const open = async (hash, sel) => {
    await page.evaluate((h) => go(h), hash);
    await page.waitForSelector(sel, {state: 'attached'});
  };
  const toastText = async (re) => {
    await page.waitForFunction((s) => new RegExp(s).test(document.querySelector('#toastRoot').textContent), re.source);
    return page.textContent('#toastRoot .toast-msg');
  };
  const tab = (screen, id) => page.click(`#v-${screen} .tabbar [data-tab-id="${id}"]`);

  // The simulator on a UDP port no other program on this machine holds.
  const udp = await new Promise((resolve) => {
    const sock = dgram.createSocket('udp4');
    sock.bind(0, '127.0.0.1', () => {
      const p = sock.address().port;
      sock.close(() => resolve(p));
    });
  });
  await page.evaluate(async (p) => {
    const g = await api('/api/nav/gps');
    await api('/api/nav/gps/config', {body: {...g.config, enabled: true, mode: 'udp', udpPort: p, bind: '127.0.0.1', sim: true}});
  }, udp);

  await t.test('the passage page: one overview, the simulator\'s receiver, the timer', async () => {
    const ov = count('/api/nav/overview');
    await open('#/passage', '#nvGps .nv-kv, #nvGps .box');
    await page.waitForSelector('#nvLog .nv-body table, #nvLog .nv-body p', {state: 'attached'});
    assert.equal(count('/api/nav/overview'), ov + 1);
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    const reply = (p) => page.waitForResponse((r) => new URL(r.url()).pathname === p);
    let gps = count('/api/nav/gps');
    const src = count('/api/nav/sources'), peer = count('/api/nav/peer');
    await Promise.all([reply('/api/nav/gps'), page.clock.runFor(5000)]);
    await Promise.all([reply('/api/nav/gps'), page.clock.runFor(5000)]);
    await Promise.all([reply('/api/nav/gps'), reply('/api/nav/sources'), reply('/api/nav/peer'), page.clock.runFor(5000)]);
    assert.equal(count('/api/nav/gps'), gps + 3);
    assert.equal(count('/api/nav/sources'), src + 1);
    assert.equal(count('/api/nav/peer'), peer + 1);
    await page.clock.resume();
    await page.waitForFunction(() => /Connected/.test(document.querySelector('#nvGps').textContent));
    const gpsText = await page.textContent('#nvGps');
    assert.match(gpsText, /Sentences: \d+, bad: \d+/);
    assert.match(gpsText, /Wind \(true\)[\d.]+° [\d.]+ kn · BF \d+/);
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    assert.equal(count('/api/nav/overview'), ov + 1);
    // Leaving the page stops the timer.
    await open('#/today', '#v-today');
    gps = count('/api/nav/gps');
    await page.clock.runFor(15000);
    assert.equal(count('/api/nav/gps'), gps);
    await page.clock.resume();
  });

  await t.test('an overview error shows the error card alone and starts no timer', async () => {
    await page.route('**/api/nav/overview', (r) => r.fulfill({status: 400, json: {error: {code: 'bad_request', detail: 'x'}}}));
    await open('#/passage', '#v-passage .card.err');
    assert.equal(await page.$$eval('#v-passage > *', (x) => x.length), 1);
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    const gps = count('/api/nav/gps');
    await page.clock.runFor(15000);
    assert.equal(count('/api/nav/gps'), gps);
    await page.clock.resume();
    await page.unroute('**/api/nav/overview');
    problems.splice(0, problems.length, ...problems.filter((p) => p !== '400 /api/nav/overview' && !/status of 400/.test(p)));
  });

  await t.test('a plan file goes as multipart "file"; "Remove plan" asks first', async () => {
    await open('#/passage', '#nvPlanFile');
    const file = path.join(data, 'plan.rtz');
    fs.writeFileSync(file, RTZ);
    await page.evaluate(() => {
      const add = FormData.prototype.append;
      window.parts = [];
      FormData.prototype.append = function (k, v, n) {
        window.parts.push([k, v && v.name]);
        return add.call(this, k, v, n);
      };
    });
    const [req] = await Promise.all([page.waitForRequest((r) => new URL(r.url()).pathname === '/api/nav/route' && r.method() === 'POST'),
      page.setInputFiles('#nvPlanFile', file)]);
    assert.match(req.headers()['content-type'], /^multipart\/form-data/);
    assert.deepEqual(await page.evaluate(() => window.parts), [['file', 'plan.rtz']]);
    await req.response();
    const route = await page.evaluate(() => api('/api/nav/route'));
    assert.equal(await toastText(/Plan loaded/), `Plan loaded: 2 waypoints, ${Math.round(route.route.total)} NM`);
    await page.waitForSelector('[data-act="planDel"]');
    assert.match(await page.textContent('#nvPlan'), /Rondo – Singapore RTZ/);
    await page.click('[data-act="planDel"]');
    await page.waitForSelector('.modal');
    assert.match(await page.textContent('.modal'), /Remove the passage plan\?/);
    await page.click('.modal [data-primary]');
    await page.waitForFunction(() => /No plan\./.test((document.querySelector('#nvPlan') || {}).textContent));
    assert.deepEqual(posted('/api/nav/route').at(-1), {delete: true});
  });

  await t.test('the manual form: coordinates checked, the time as sent, a jump asked about', async () => {
    await open('#/passage', '#pmLat');
    await tab('passage', 'src');
    const before = posted('/api/nav/gps/manual').length;
    for (const [lat, lon] of [['91 00 N', '089 20.1 E'], ['03 24.5 N', '45 60 E'], ['03 24.5 N', '45 10 N']]) {
      await page.fill('#pmLat', lat);
      await page.fill('#pmLon', lon);
      await page.click('[data-act="manual"]');
      assert.ok(await page.$eval(lat.startsWith('91') ? '#pmLat' : '#pmLon', (n) => n.classList.contains('bad')), lat + ' ' + lon);
    }
    assert.equal(posted('/api/nav/gps/manual').length, before);
    // A position far off the track about an hour back, a quarter past or to the hour: the demo
    // log holds a record every half hour, and one within two minutes would refuse it as a dup.
    const now = await page.evaluate(() => new Date(Math.floor((nowMs() - 3600e3) / 1800e3) * 1800e3 + 900e3).toISOString());
    await page.fill('#pmLat', '3 24.5 S');
    await page.fill('#pmLon', '-060 00');
    await page.fill('#pmDate', now.slice(8, 10) + '.' + now.slice(5, 7) + '.' + now.slice(0, 4));
    await page.fill('#pmTime', String(+now.slice(11, 13)) + ':' + now.slice(14, 16));
    await page.fill('#pmNote', XSS);
    await page.click('[data-act="manual"]');
    await page.waitForSelector('.modal');
    assert.match(await page.textContent('.modal'), /^Position jump.*The neighbouring logged position is [\d,.]+ NM away — that is [\d,]+ kn\. Log it anyway\?/);
    await page.click('.modal .btn:not([data-primary]):not(.modal-x)');
    await page.waitForSelector('.modal', {state: 'detached'});
    const sent = posted('/api/nav/gps/manual').slice(before);
    assert.equal(sent.length, 1);
    assert.ok(Math.abs(sent[0].lat + 3.408333) < 1e-6 && sent[0].lon === -60);
    assert.equal(sent[0].when, now.slice(0, 16) + ':00Z');
    assert.equal(sent[0].force, undefined);
    await page.click('[data-act="manual"]');
    await page.waitForSelector('.modal');
    await page.click('.modal [data-primary]');
    assert.equal(await toastText(/Position logged/), 'Position logged');
    const again = posted('/api/nav/gps/manual').slice(before + 1);
    assert.deepEqual(again.map((b) => b.force), [undefined, true]);
    await page.waitForFunction(() => document.querySelectorAll('#nvSrc .tag.ok').length === 1);
    assert.equal(await page.$$eval('#nvSrc .tag.ok', (x) => x.map((n) => n.textContent).join()), 'chosen');
    assert.match(await page.textContent('#nvSrc .nv-rule'), /3 h/);
    assert.match(await page.textContent('#nvSrc'), /stale/);
  });

  await t.test('the log: at most 48 rows, "×" only on records of hand, mail and peers', async () => {
    await tab('passage', 'log');
    await page.waitForSelector('#nvLog table');
    const rows = await page.$$eval('#nvLog tr', (trs) => trs.map((tr) => [tr.querySelector('.stag').textContent, !!tr.querySelector('[data-del]')]));
    assert.ok(rows.length <= 48 && rows.length > 1, String(rows.length));
    for (const [tag, del] of rows) assert.equal(del, ['manual', 'e-mail'].includes(tag) || tag.startsWith('PC '), tag);
    const title = await page.$eval('#nvLog [data-del]', (b) => b.closest('tr').querySelector('[title]').getAttribute('title'));
    assert.equal(title, XSS);
    assert.equal(await page.evaluate(() => window.__x), undefined);
    // A new language redraws the page from what it holds.
    const overviews = count('/api/nav/overview');
    await page.evaluate(() => setLang('ru'));
    await page.waitForFunction(() => /Журнал позиций \(24 ч\)/.test(document.querySelector('#nvLog').textContent));
    await page.evaluate(() => setLang('en'));
    await page.waitForFunction(() => /Position log \(24 h\)/.test(document.querySelector('#nvLog').textContent));
    assert.equal(count('/api/nav/overview'), overviews);
  });

  await t.test('positions found in e-mail: the count toast and at most 8 listed', async () => {
    const eml = ['From: Corvina Chartering <chartering@corvina-chr.example>', 'To: master@tern.example',
      `Subject: MV NORTHERN TERN position ${XSS}`, `Date: ${new Date(Date.now() - 3600e3).toUTCString().replace('GMT', '+0000')}`,
      'Message-ID: <pos-xss@example.com>', 'Content-Type: text/plain; charset=utf-8', '',
      'Dear Master,', '', 'MV NORTHERN TERN position at 0600 UTC today:', 'Position: 02-40.0N 087-50.0E', '', 'Chartering'].join('\r\n');
    await page.evaluate(async (text) => {
      const fd = new FormData();
      fd.append('file', new File([text], 'pos.eml', {type: 'message/rfc822'}));
      return api('/api/inbox/import', {form: fd});
    }, eml);
    await tab('passage', 'src');
    await page.click('[data-act="mailpos"]');
    const msg = await toastText(/Positions found in e-mail|No own-ship position/);
    const m = /^Positions found in e-mail: (\d+), added to the log: (\d+)$/.exec(msg);
    assert.ok(m, msg);
    await page.waitForSelector('#nvSrc .nv-mail');
    assert.match(await page.textContent('#nvSrc .nv-mail summary'), new RegExp('^Found in e-mail · ' + m[1] + '$'));
    assert.equal(await page.$$eval('#nvSrc .nv-mail li', (x) => x.length), Math.min(8, +m[1]));
    assert.match(await page.textContent('#nvSrc .nv-mail'), /incoming, names the vessel · MV NORTHERN TERN position <img src=x onerror="window.__x=1">/);
    assert.equal(await page.evaluate(() => window.__x), undefined);
  });

  await t.test('passages: a new EU ETS scope is posted and drawn', async () => {
    await tab('passage', 'fuel');
    const sel = '#nvPass select[data-scope]';
    const key = await page.$eval(sel, (s) => s.dataset.scope);
    await page.selectOption(sel, 'full');
    await page.waitForFunction(() => (document.querySelector('#nvPass select[data-scope]') || {}).value === 'full' &&
      /≈ [\d.,]+ t/.test(document.querySelector('#nvPass').textContent));
    assert.deepEqual(posted('/api/fuel/passages').at(-1), {key, scope: 'full'});
  });

  await t.test('the settings cards: before the AI card, the sharing settings as sent', async () => {
    await open('#/settings?peer=1', '#set-peer #peSave');
    const order = await page.$$eval('.set-form > section[id]', (x) => x.map((n) => n.id));
    assert.deepEqual(order.slice(order.indexOf('set-gps'), order.indexOf('set-ai') + 1), ['set-gps', 'set-peer', 'set-ai']);
    // A redraw of the settings form (as its detection poll makes) keeps what was typed here.
    await page.fill('#peName', 'Bridge PC');
    await page.evaluate(() => setDraw(document.getElementById('v-settings')));
    assert.equal(await page.inputValue('#peName'), 'Bridge PC');
    await page.evaluate(() => setLang('ru'));
    await page.waitForFunction(() => /Позиция с других ПК Brinmar/.test(document.querySelector('#set-peer').textContent));
    // The card says the shared positions are signed, not secret, in both languages.
    assert.match(await page.textContent('#peClear'), /подписывает.*не шифрует/);
    await page.evaluate(() => setLang('en'));
    await page.waitForSelector('#set-peer #peSave');
    assert.match(await page.textContent('#peClear'), /signs the positions.*does not encrypt them/);
    await page.evaluate(() => (document.getElementById('peAdv').open = true));
    await page.fill('#peStale', '2,5');
    await page.fill('#pePeers', '192.168.1.21, 192.168.1.22;192.168.1.23');
    const saved = (sel) => Promise.all([page.waitForResponse((r) => new URL(r.url()).pathname === '/api/nav/peer/config'),
      page.click(sel)]);
    await saved('#peSave');
    assert.equal(await toastText(/sharing saved/), 'Position sharing saved');
    let sent = posted('/api/nav/peer/config').at(-1);
    assert.equal(sent.staleH, 2.5);
    assert.deepEqual(sent.peers, ['192.168.1.21', '192.168.1.22', '192.168.1.23']);
    assert.equal(sent.share, false);
    assert.equal(sent.take, false);
    await page.fill('#peStale', '');
    await page.fill('#pePeers', '');
    await saved('#peSave');
    assert.equal(posted('/api/nav/peer/config').at(-1).staleH, 3);
    const key = await page.textContent('#peKey');
    await page.click('#peNew');
    await page.waitForSelector('.modal');
    assert.match(await page.textContent('.modal'), /Create a new key\? It must then be entered again on all other PCs\./);
    await saved('.modal [data-primary]');
    await toastText(/sharing saved/);
    assert.equal(posted('/api/nav/peer/config').at(-1).key, 'new');
    await page.waitForFunction((k) => document.getElementById('peKey').textContent !== k, key);
    for (const [id, value, re] of [['peKeyIn', 'XX', /^The key is 12 characters, as on the other PC/],
      ['peBind', '::1', /^Network card address must be IPv4, e\.g\. 192\.168\.1\.20$/],
      ['pePeers', 'not-an-address', /^PC address must be IP or IP:port, e\.g\. 192\.168\.1\.21: not-an-address/]]) {
      await page.fill('#' + id, value);
      const [res] = await Promise.all([page.waitForResponse((r) => new URL(r.url()).pathname === '/api/nav/peer/config'),
        page.click('#peSave')]);
      assert.equal(res.status(), 400, id + ' ' + res.request().postData());
      assert.match(await toastText(new RegExp(re.source.slice(1, 12))), re);
      await page.fill('#' + id, '');
    }
    await page.click('#peTest');
    assert.equal(await toastText(/answered/), 'No Brinmar PC answered');
    // The three refusals above are this test's own.
    problems.splice(0, problems.length, ...problems.filter((p) => p !== '400 /api/nav/peer/config' && !/status of 400/.test(p)));
  });

  await t.test('the demo statement: its events, the quick buttons of a loading, a press at 10:15:42', async () => {
    await open('#/sof?pc=pc-rbay', '#v-sof .sof-ev');
    assert.equal(await page.$$eval('#v-sof .sof-ev tbody tr', (x) => x.length), 19);
    const quick = await page.$$eval('[data-quick]', (x) => x.map((b) => b.dataset.quick));
    assert.equal(await page.inputValue('#sofOp'), 'load');
    for (const c of ['comm_disch', 'compl_disch']) assert.ok(!quick.includes(c), c);
    assert.ok(quick.includes('comm_load') && quick.includes('pilot_away'));
    await page.evaluate(() => setClock('2026-12-14T10:15:42Z', true));
    await page.click('[data-quick="pilot_away"]');
    assert.match(await toastText(/Added/), /^Added: Pilot away, 12:15 LT$/);
    const ev = posted('/api/sof').at(-1).sof.events.at(-1);
    assert.deepEqual({code: ev.code, when: ev.when, src: ev.src}, {code: 'pilot_away', when: '2026-12-14T10:15:00Z', src: 'now'});
    await page.evaluate(() => loadState());
  });

  await t.test('a suggestion accepted after its kind was changed keeps only an event\'s members', async () => {
    await page.route('**/api/sof?pc=pc-rbay', async (r) => {
      const resp = await r.fetch();
      const j = await resp.json();
      if (j.suggest && j.suggest[0]) j.suggest[0].alt = ['pob_dep'];
      await r.fulfill({response: resp, json: j});
    });
    await open('#/sof?pc=pc-rbay&r=2', '#v-sof [data-alt="0"]');
    await page.unroute('**/api/sof?pc=pc-rbay');
    const sug = await page.evaluate(() => SF.view.suggest[0]);
    await page.selectOption('[data-alt="0"]', 'pob_dep');
    await page.click('[data-acc="0"]');
    await toastText(/Added: Pilot on board \(departure\)/);
    const ev = posted('/api/sof').at(-1).sof.events.at(-1);
    assert.equal(ev.code, 'pob_dep');
    assert.equal(ev.when, sug.when);
    assert.equal(ev.ref, sug.ref);
    for (const k of ['key', 'why', 'alt']) assert.equal(ev[k], undefined, k);
  });

  await t.test('own wording for "Other", a dismissed suggestion, an edited "now" event', async () => {
    await tab('sof', 'events');
    await page.selectOption('#sofAddKind', 'other');
    await page.fill('#sofAddLabel', 'Bunker barge alongside');
    await page.fill('#sofAddDate', '14.12.2026');
    await page.fill('#sofAddTime', '09:30');
    await page.click('#sofAddGo');
    assert.equal(await toastText(/Added: Bunker/), 'Added: Bunker barge alongside, 09:30 LT');
    const added = posted('/api/sof').at(-1).sof.events.find((e) => e.label === 'Bunker barge alongside');
    assert.deepEqual({code: added.code, when: added.when, src: added.src}, {code: 'other', when: '2026-12-14T07:30:00Z', src: 'manual'});
    const key = await page.evaluate(() => SF.view.suggest[0].key);
    await page.click('[data-dis="0"]');
    await page.waitForFunction((k) => !SF.view.suggest.some((x) => x.key === k), key);
    assert.deepEqual(posted('/api/sof/dismiss').at(-1), {id: await page.evaluate(() => SF.view.sof.id), key});
    const i = await page.evaluate(() => SF.view.sof.events.findIndex((e) => e.src === 'now'));
    await page.click(`[data-edit="${i}"]`);
    await page.fill('.modal #sedTime', '12:20');
    await page.click('.modal [data-primary]');
    await page.waitForSelector('.modal', {state: 'detached'});
    const ev = posted('/api/sof').at(-1).sof.events.find((e) => e.code === 'pilot_away');
    assert.deepEqual({when: ev.when, src: ev.src}, {when: '2026-12-14T10:20:00Z', src: 'manual'});
  });

  await t.test('the exports save pending header edits first; the Word file reads', async () => {
    await tab('sof', 'head');
    await page.fill('#sofBerth', 'Coal Terminal Berth 306 ' + XSS);
    const before = posted('/api/sof').length;
    const [dl] = await Promise.all([page.waitForEvent('download'), page.click('#sofDocx')]);
    const saved = posted('/api/sof').slice(before);
    assert.equal(saved.length, 1);
    assert.equal(saved[0].sof.berth, 'Coal Terminal Berth 306 ' + XSS);
    const file = path.join(data, 'sof.docx');
    await dl.saveAs(file);
    const text = execFileSync('/usr/bin/python3', ['-c', 'import docx,sys\nd=docx.Document(sys.argv[1])\n' +
      'print("\\n".join([p.text for p in d.paragraphs] + [c.text for t in d.tables for r in t.rows for c in r.cells]))', file],
    {encoding: 'utf8'});
    assert.match(text, /Coal Terminal Berth 306/);
    assert.match(text, /Pilot away/);
    await page.fill('#sofBerth', 'Coal Terminal Berth 306');
    const [popup] = await Promise.all([page.waitForEvent('popup'), page.click('#sofPdf')]);
    await popup.close();
    assert.equal(posted('/api/sof').at(-1).sof.berth, 'Coal Terminal Berth 306');
    assert.equal(await page.evaluate(() => window.__x), undefined);
  });

  await t.test('the port call screen links its statement; a new language redraws the statement', async () => {
    await open('#/sof', '#btnSofCreate');
    await page.click('#btnSofCreate');
    await page.waitForSelector('#v-sof .sof-quick', {state: 'attached'});
    await open('#/portcall', '#v-portcall .pc-sof .sof-links');
    assert.match(await page.textContent('.pc-sof'), /^SOF, reports and passage.*events: 0/);
    await open('#/sof?pc=pc-rbay', '#v-sof .sof-ev');
    await page.evaluate(() => setLang('ru'));
    await page.waitForFunction(() => /Лоцман на борту/.test(document.querySelector('#v-sof .sof-ev').textContent));
    await page.evaluate(() => setLang('en'));
    await page.waitForFunction(() => /Pilot on board/.test(document.querySelector('#v-sof .sof-ev').textContent));
  });

  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
