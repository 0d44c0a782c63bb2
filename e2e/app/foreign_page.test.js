'use strict';
// A page of another origin (a server on another 127.0.0.1 port) that Chromium opens posts six
// 100 MB bodies to the program with mode "no-cors": each is refused on its headers and its body
// is never read, so the program's peak memory grows by far less than one body (the figures
// are logged); the browser still reads the refusal. BRINMAR_BIN names the program.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const {skipReason, launchChromium, watchedPage} = require('../browser.js');
const {noProgram, startProgram, stopProgram, peakMB} = require('../program.js');

const skip = skipReason || noProgram;

test('six no-cors 100 MB posts from a foreign page', {skip}, async (t) => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data);
  const page = http.createServer((req, res) => {
    res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    res.end('<!doctype html><title>elsewhere</title>');
  });
  await new Promise((r) => page.listen(0, '127.0.0.1', r));
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    page.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const target = new URL(await prog.address).origin;
  const {page: tab} = await watchedPage(browser);
  await tab.goto(`http://127.0.0.1:${page.address().port}/`);
  const failures = [];
  tab.on('requestfailed', (r) => failures.push(new URL(r.url()).pathname + ' ' + r.failure().errorText));
  const before = peakMB(prog.child.pid);

  const outcomes = await tab.evaluate(async (target) => {
    // A Blob, so the browser's devtools events do not carry the body.
    const body = new Blob([new Uint8Array(100 * 1024 * 1024)]);
    const paths = ['/api/import', '/api/inbox/import', '/api/profile/tz', '/docs/api/state', '/', '/api/templates'];
    const done = await Promise.allSettled(paths.map((p) =>
      fetch(target + p, {method: 'POST', mode: 'no-cors', body})));
    return done.map((d) => (d.status === 'fulfilled' ? d.value.type : 'failed'));
  }, target);
  const after = peakMB(prog.child.pid);
  t.diagnostic(`program peak memory: ${before.toFixed(0)} MB before, ${after.toFixed(0)} MB after; ` +
    `the big posts: ${outcomes.slice(0, 6).join(', ')}`);
  assert.equal(outcomes.length, 6);
  assert.ok(after - before < 80, `six refused 100 MB posts raised the peak by ${(after - before).toFixed(0)} MB`);
  t.diagnostic(`failed in the browser: ${failures.join('; ')}`);
  // The browser read the program's refusal (and withheld it from the page for its resource
  // policy): the posts did reach the program.
  assert.ok(failures.some((f) => f.includes('ERR_BLOCKED_BY_RESPONSE')), failures.join('; '));
});
