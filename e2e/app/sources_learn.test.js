'use strict';
// The "Full automation" card of the data sources screen on the demo ship in Debian's chromium,
// with the program's own driven browser (chromium, headless) on a loopback portal that signs in
// by cookie and keeps calling its list and record: learning switched on and polled, the question
// before "Collect everything", its progress dialog with "Stop", and the "Other" tables it stores.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const {skipReason, launchChromium, strictPage} = require('../browser.js');
const {BIN, startProgram, stopProgram, skipTips} = require('../program.js');

const CHROMIUM = process.env.BRINMAR_CHROMIUM || '/usr/bin/chromium';
const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);

// The portal: /login sets the cookie, /app calls the list and a record every 300 ms; /api/crew
// holds its replies while `hold` is set.
function portal() {
  const p = {log: [], hold: null};
  const person = (i) => ({empId: 700000 + i, name: 'Seafarer ' + i});
  p.server = http.createServer((req, res) => {
    const u = new URL(req.url, 'http://x');
    p.log.push(req.method + ' ' + u.pathname + u.search);
    const json = (v) => {
      res.writeHead(200, {'Content-Type': 'application/json'});
      res.end(JSON.stringify(v));
    };
    if (u.pathname === '/login') {
      res.writeHead(302, {'Set-Cookie': 'sid=e2e-secret; Path=/; HttpOnly', Location: '/app'});
      return res.end();
    }
    if (u.pathname === '/app') {
      res.writeHead(200, {'Content-Type': 'text/html'});
      return res.end(`<!doctype html><title>Portal</title><script>
        setInterval(() => { fetch('/api/crew?page=1&size=5'); fetch('/api/crew/detail?empId=700003'); }, 300);
        </script>`);
    }
    if (!/sid=e2e-secret/.test(req.headers.cookie || '')) {
      res.writeHead(401, {'Content-Type': 'application/json'});
      return res.end('{}');
    }
    if (u.pathname === '/api/crew') {
      const page = Number(u.searchParams.get('page')) || 1, size = Number(u.searchParams.get('size')) || 5;
      const list = [];
      for (let i = (page - 1) * size; i < Math.min(12, page * size); i++) list.push(person(i));
      if (p.hold) return p.hold.push(() => json({data: list}));
      return json({data: list});
    }
    if (u.pathname === '/api/crew/detail') return json({empId: Number(u.searchParams.get('empId')), passport: 'P1'});
    res.writeHead(404);
    res.end();
  });
  return new Promise((resolve) => p.server.listen(0, '127.0.0.1', () => {
    p.base = 'http://127.0.0.1:' + p.server.address().port;
    resolve(p);
  }));
}

// Ends the driven browser started on the data folder's profile: its process group, by the
// leader's pid.
function endDriven(data) {
  const profile = '--user-data-dir=' + path.join(data, 'sources-browser');
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    let cmd = '';
    try {
      cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
    } catch (e) {
      continue;
    }
    if (!cmd.split('\0').includes(profile)) continue;
    try {
      process.kill(-Number(pid), 'SIGKILL');
    } catch (e) {
      // not the group's leader
    }
  }
}

test('the full automation card learns, asks, collects and stops', {skip}, async (t) => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const site = await portal();
  const prog = startProgram(data, {BRINMAR_BROWSER: CHROMIUM,
    BRINMAR_BROWSER_ARGS: '--headless=new --no-sandbox --disable-gpu'});
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    endDriven(data);
    site.server.close();
    fs.rmSync(data, {recursive: true, force: true});
  });
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  await page.clock.install();
  // Every API call the page makes, in order, counted as it is sent.
  await page.addInitScript(() => {
    const f = window.fetch;
    window.__calls = [];
    window.fetch = function (u, o) {
      window.__calls.push(String(u));
      return f.apply(this, arguments);
    };
  });
  const sent = (p) => page.evaluate((s) => window.__calls.filter((u) => u.split('?')[0].endsWith(s)).length, p);
  const toastText = async (re) => {
    await page.waitForFunction((s) => new RegExp(s).test(document.querySelector('#toastRoot').textContent), re.source);
    return page.textContent('#toastRoot .toast-msg');
  };
  // The program's replies read from here, so the page's own count stays its own.
  let token = '';
  const status = async (p) => {
    const r = await fetch(new URL(await prog.address).origin + p, {headers: {'X-BQX': token}});
    return r.json();
  };
  const until = async (p, pred) => {
    const end = Date.now() + 120000;
    for (;;) {
      const st = await status(p);
      if (pred(st)) return st;
      assert.ok(Date.now() < end, p + ': ' + JSON.stringify(st));
    }
  };
  await page.goto(await prog.address);
  await page.waitForFunction(() => typeof STATE !== 'undefined' && STATE && STATE.profile);
  token = await page.evaluate(() => BQX.token);
  await page.evaluate(() => api('/api/sources/system', {body: {system: ''}}));
  const open = async () => {
    await page.evaluate(() => go('#/sources'));
    await page.waitForSelector('#srcLearn #srclLearn');
  };

  await t.test('the card, its PAL section only on a PAL ship, and no browser disables it', async () => {
    await open();
    const text = await page.textContent('#srcLearn');
    assert.match(text, /Full automation/);
    assert.match(text, /Learn this system/);
    assert.match(text, /Learning is off\./);
    assert.match(text, /Replay the learned calls with all pages and per record/);
    assert.equal(await page.$('#srclPal'), null);
    await page.evaluate(async () => {
      await api('/api/sources/system', {body: {system: 'pal'}});
      await srcLoad();
      srcRedraw();
    });
    await page.waitForSelector('#srclPal');
    assert.match(await page.textContent('#srcLearn'), /Crew documents from PAL.*Open the PAL crew list/s);
    assert.equal(await page.isDisabled('#srclPal'), false);
    await page.evaluate(() => {
      SRC.view = Object.assign({}, SRC.view, {browser: false});
      srcRedraw();
    });
    for (const id of ['#srclLearn', '#srclAll', '#srclPal']) assert.equal(await page.isDisabled(id), true, id);
    await page.evaluate(async () => {
      await api('/api/sources/system', {body: {system: ''}});
      await srcLoad();
      srcRedraw();
    });
    assert.equal(await page.$('#srclPal'), null);
  });

  await t.test('the error codes read as the card\'s texts', async () => {
    const texts = await page.evaluate(() => ['src_pal_noids', 'src_pal_noheaders', 'src_learn_off', 'src_learn_empty',
      'src_collect_busy', 'src_collect_none'].map((code) => errText({code, api: true})));
    assert.deepEqual(texts, [
      'No seafarers found on the open page. Open the PAL crew list (with the people list) in the browser window and try again.',
      'Could not read PAL’s service data. Reopen the crew list (so the page makes a request) and try again.',
      'Turn on “Learn this system” first and click through the sections.',
      'Nothing to collect yet — open sections in the system while learning is on.',
      'A collection is already running.',
      'No collected data.',
    ]);
    await page.click('#srclAll');
    assert.equal(await toastText(/Turn on/), 'Turn on “Learn this system” first and click through the sections.');
  });

  await t.test('with the window closed and no link saved the card names "Add link", in both languages', async () => {
    // A click, not check(): the refused switch may be turned off again before check() looks.
    await page.click('#srclLearn');
    assert.equal(await toastText(/Add link/), 'The browser window is not open. Press “Add link” and open your system’s address.');
    await page.waitForFunction(() => !document.querySelector('#srclLearn').checked);
    await page.evaluate(() => setLang('ru'));
    await open();
    await page.click('#srclLearn');
    assert.equal(await toastText(/Добавить ссылку/),
      'Окно браузера не открыто. Нажмите «Добавить ссылку» и откройте адрес вашей системы.');
    await page.evaluate(() => setLang('en'));
    await open();
  });

  await t.test('learning on: the count by kind, polled every 1500 ms until the screen is left', async () => {
    await page.evaluate((u) => api('/api/sources/open', {body: {url: u}}), site.base + '/login');
    await page.check('#srclLearn');
    await page.waitForFunction(() => /^Learning:/.test(document.querySelector('#srclLine').textContent));
    assert.equal(await page.textContent('#srclLine'),
      'Learning: open the sections you need in the browser window — I record the shape of the calls (not the data).');
    // The portal keeps calling its list and its record; the next poll shows both.
    await until('/api/sources/learn/status', (st) => st.count === 2);
    // From here the page's time moves only when the test moves it.
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 100);
    const id = await page.evaluate(() => SRCL.timer);
    await page.clock.runFor(1500);
    await page.waitForFunction((t0) => SRCL.timer !== null && SRCL.timer !== t0, id);
    const before = await sent('/api/sources/learn/status');
    await page.clock.runFor(1499);
    assert.equal(await sent('/api/sources/learn/status'), before);
    await page.clock.runFor(1);
    assert.equal(await sent('/api/sources/learn/status'), before + 1);
    await page.waitForFunction(() => /Data calls discovered: 2 \(1 lists, 1 detail\)/.test(document.querySelector('#srcLearn').textContent));
    await page.evaluate(() => go('#/today'));
    const after = await sent('/api/sources/learn/status');
    await page.clock.runFor(6000);
    assert.equal(await sent('/api/sources/learn/status'), after);
  });

  await t.test('"Collect everything" asks first, "Stop" ends it with nothing written', async () => {
    await open();
    await page.waitForFunction(() => /Data calls discovered: 2/.test(document.querySelector('#srcLearn').textContent));
    site.hold = [];
    await page.click('#srclAll');
    await page.waitForSelector('.modal .srcl-eps');
    const ask = await page.textContent('.modal');
    assert.match(ask, /Brinmar will replay these 2 calls to http:\/\/127\.0\.0\.1:\d+ in the browser window.*at most 2000 requests/s);
    assert.match(ask, /GET \/api\/crew.*GET \/api\/crew\/detail/s);
    await page.click('.modal .btn.primary');
    await page.waitForSelector('#srclProg');
    assert.equal(await page.textContent('#srclProg'), 'Collecting data from the system…');
    await page.click('.modal .modal-foot .btn');  // "Stop"
    await until('/api/sources/collect/status', (st) => st.cancelled);
    const released = site.hold;
    site.hold = null;
    for (const f of released) f();
    await until('/api/sources/collect/status', (st) => st.finished);
    await page.clock.runFor(700);
    assert.equal(await toastText(/Stopped/), 'Stopped. What was collected is kept — you can resume later.');
    assert.equal(await page.evaluate(() => SRC.view.sources.length), 0);
  });

  await t.test('a run to its end stores the "Other" tables', async () => {
    const polls = await sent('/api/sources/collect/status');
    await page.click('#srclAll');
    await page.waitForSelector('.modal .srcl-eps');
    await page.click('.modal .btn.primary');
    await page.waitForSelector('#srclProg');
    await page.clock.runFor(699);
    assert.equal(await sent('/api/sources/collect/status'), polls);
    await page.clock.runFor(1);
    assert.equal(await sent('/api/sources/collect/status'), polls + 1);
    await until('/api/sources/collect/status', (st) => st.finished);
    for (let i = 0; i < 50 && (await page.$('#srclProg')); i++) await page.clock.runFor(700);
    assert.equal(await toastText(/Done/), 'Done. Collected: 13');
    await page.waitForFunction(() => SRC.view.sources.length === 2);
    const names = await page.evaluate(() => SRC.view.sources.map((s) => s.name + ' ' + s.kind).sort());
    assert.deepEqual(names, ['Collected · crew other', 'Collected · detail other']);
    assert.ok(site.log.includes('GET /api/crew?page=3&size=5'));
    assert.ok(!site.log.some((l) => l.startsWith('POST')));
  });

  assert.deepEqual(problems.filter((p) => !/^400 \/api\/sources\/(collect|learn)$|status of 400/.test(p)), []);
});
