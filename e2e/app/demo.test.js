'use strict';
// The real program in demo mode driven through Debian's chromium: the launch-key address opens
// the page, the frame shows the demo ship and its time, neither the launch key nor the token is
// left in the address, a script-readable cookie or a cookie another local server could use, the
// language switch and the search palette work, a page reached without the key is refused, and
// nothing breaks the page's policy or logs an error. BRINMAR_BIN names the program; the first screen is kept as
// $BRINMAR_ARTEFACTS/first-screen-demo.png.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const {skipReason, watchedPage} = require('../browser.js');
const {noProgram, startProgram, stopProgram, programAndBrowser, laterRoute404, skipTips} =
  require('../program.js');

const skip = skipReason || noProgram;

// The status of a GET with these headers, its redirect not followed.
function statusOf(address, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(address, {headers}, (r) => {
      r.resume();
      resolve(r.statusCode);
    }).on('error', reject);
  });
}

test('the demo ship in the program window', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const url = new URL(launch);
  assert.ok(url.searchParams.get('k').length >= 32, 'the launch key is in the address');
  assert.equal(url.hash, '#/today');
  const base = url.origin + '/';

  await t.test('a page reached without the launch key is refused', async () => {
    const ctx = await browser.newContext();
    const p = await ctx.newPage();
    const r = await p.goto(base);
    assert.equal(r.status(), 403);
    assert.ok(!(await p.content()).includes('BQX'));
    await ctx.close();
  });

  const {page, problems} = await watchedPage(browser);
  page.on('response', (r) => r.status() >= 400 && problems.push(r.status() + ' ' + new URL(r.url()).pathname));
  await skipTips(page);
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      console.error('CSP violation: ' + e.violatedDirective + ' ' + e.blockedURI);
    });
  });

  await t.test('the launch address opens the page with the demo ship and its time', async () => {
    const r = await page.goto(launch);
    assert.equal(r.status(), 200);
    assert.equal(new URL(page.url()).searchParams.has('k'), false, 'the gate takes the key away');
    assert.equal(new URL(page.url()).hash, '#/today');
    await page.waitForFunction(() => document.querySelector('#shipMini .ship-n')?.textContent !== '—');
    const ship = await page.textContent('#shipMini .ship-n');
    const state = await page.evaluate(() => STATE.profile);
    assert.equal(ship, ((state.prefix ? state.prefix + ' ' : '') + state.vessel).toUpperCase());
    assert.ok(state.vessel.length > 0);
    await page.waitForFunction(() => /\d\d:\d\dUTC/.test(document.querySelector('#shipTime').textContent));
    const zone = state.tz === 0 ? 'UTC' : 'UTC+' + state.tz / 60;
    assert.match(await page.textContent('#shipTime'), new RegExp('^\\d\\d:\\d\\d' + zone.replace('+', '\\+') + '$'));
    assert.equal(await page.evaluate(() => BQX.demo && BQX.mock), true);
    const dir = process.env.BRINMAR_ARTEFACTS;
    if (dir) {
      fs.mkdirSync(dir, {recursive: true});
      await page.screenshot({path: path.join(dir, 'first-screen-demo.png')});
    }
  });

  await t.test("the status strip shows the ship's position from the receiver", async () => {
    await page.waitForFunction(() => document.querySelector('#sbPos').textContent.includes('GPS'));
    // The simulator's live fix, or before its first sentence arrives the logged receiver
    // position dead-reckoned along the route.
    assert.match(await page.textContent('#sbPos'), /^\d\d°\d\d\.\d′[NS] \d{3}°\d\d\.\d′[EW] · (DR ← )?GPS/);
  });

  await t.test('sequential pings from the page (the figure is logged, not checked)', async () => {
    const ms = await page.evaluate(async () => {
      const out = [];
      for (let i = 0; i < 200; i++) {
        const t0 = performance.now();
        await (await fetch('/api/ping', {headers: {'X-BQX': BQX.token}})).text();
        out.push(performance.now() - t0);
      }
      return out.sort((a, b) => a - b);
    });
    t.diagnostic(`/api/ping from the page: p50 ${ms[100].toFixed(2)} ms, p99 ${ms[197].toFixed(2)} ms`);
  });

  await t.test('the language switch changes the texts', async () => {
    assert.equal(await page.textContent('#btnSearch [data-i18n="sh.search"]'), 'Search');
    await page.click('#langSwitch [data-setlang="ru"]');
    await page.waitForFunction(() => document.documentElement.lang === 'ru');
    assert.equal(await page.textContent('#btnSearch [data-i18n="sh.search"]'), 'Поиск');
    await page.click('#langSwitch [data-setlang="en"]');
    await page.waitForFunction(() => document.documentElement.lang === 'en');
    assert.equal(await page.textContent('#btnSearch [data-i18n="sh.search"]'), 'Search');
  });

  await t.test('the search palette finds a crew member, also typed on the Russian layout', async () => {
    const crew = await page.evaluate(() => api('/api/find?q=grinev'));
    assert.equal(crew.hits[0].type, 'crew');
    await page.keyboard.press('Control+k');
    await page.waitForSelector('.pal-in');
    await page.fill('.pal-in', 'grinev');
    await page.waitForSelector('.pal-i:has-text("GRINEV Pavel")');
    await page.fill('.pal-in', 'пкштум');  // "grinev" on the Russian layout
    await page.waitForSelector('.pal-i:has-text("GRINEV Pavel")');
    await page.keyboard.press('Escape');
  });

  await t.test('neither the launch key nor the token stays where a page or another server reads it', async () => {
    const key = url.searchParams.get('k');
    const token = await page.evaluate(() => BQX.token);
    assert.ok(token.length >= 32);
    const held = [page.url(), await page.evaluate(() => document.cookie)];
    for (const text of held) assert.ok(!text.includes(key) && !text.includes(token), text);

    // Cookies ignore ports: a server on another loopback port that the window visits sees them.
    const seen = [];
    const echo = http.createServer((req, res) => {
      if (req.url === '/') seen.push(req.headers.cookie || '');  // not the browser's own /favicon.ico
      res.end('echo');
    });
    await new Promise((r) => echo.listen(0, '127.0.0.1', r));
    t.after(() => new Promise((r) => echo.close(r)));
    await page.goto(`http://127.0.0.1:${echo.address().port}/`);
    assert.equal(seen.length, 1);
    assert.ok(!seen[0].includes(key) && !seen[0].includes(token), seen[0]);
    const value = (/bxk\d+=([^;]*)/.exec(seen[0]) || [])[1] || '';
    t.diagnostic(value ? 'the other server saw the window cookie' : 'the other server saw no window cookie');
    assert.equal(await statusOf(base, {Cookie: `bxk${url.port}=${key}`}), 403, 'the key is no cookie');

    // A later process with the same launch key (the start after an update) takes the key but not
    // the cookie value seen above.
    const data2 = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
    const next = startProgram(data2, {BRINMAR_LAUNCH_KEY: key}, ['-updated']);
    t.after(async () => {
      await stopProgram(next);
      fs.rmSync(data2, {recursive: true, force: true});
    });
    const nextURL = new URL(await next.address);
    assert.equal(nextURL.searchParams.get('k'), key);
    const nextBase = nextURL.origin + '/';
    assert.equal(await statusOf(nextBase + '?k=' + encodeURIComponent(key)), 303);
    assert.equal(await statusOf(nextBase, {Cookie: `bxk${nextURL.port}=${value}`}), 403);
    assert.equal(await statusOf(nextBase, {Cookie: `bxk${nextURL.port}=${key}`}), 403);
  });

  await t.test('no console errors and no policy violations', async () => {
    assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
  });
});
