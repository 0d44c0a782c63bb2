'use strict';
// A working copy that a browser would run (.html, .svg) is served under the sandbox policy:
// opened from the attachments set in Debian's chromium, its script never runs.
const test = require('node:test');
const assert = require('node:assert/strict');

const {skipReason, watchedPage} = require('../browser.js');
const {noProgram, programAndBrowser, skipTips} = require('../program.js');

const skip = skipReason || noProgram;

const FILES = [
  {name: 'notice.html', mimeType: 'text/html',
   body: '<html><body><p id="p">notice</p><script>document.title = "ran"; console.log("RAN")</script>' +
     '<img src="x" onerror="console.log(\'RAN\')"></body></html>'},
  {name: 'chart.svg', mimeType: 'image/svg+xml',
   body: '<svg xmlns="http://www.w3.org/2000/svg" onload="console.log(\'RAN\')">' +
     '<script>console.log("RAN")</script><rect width="10" height="10"/></svg>'},
];

test('active working copies run no script', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const {page} = await watchedPage(browser);
  await skipTips(page);
  await page.goto(launch);
  await page.waitForSelector('#tdActions');
  const added = await page.evaluate(async (files) => {
    const form = new FormData();
    for (const f of files) form.append('file', new Blob([f.body], {type: f.mimeType}), f.name);
    const st = await api('/api/att/add', {form});
    const out = st.files.filter((f) => files.some((x) => x.name === f.name))
      .map((f) => ({name: f.name, url: '/api/att/file?id=' + encodeURIComponent(f.id) + '&v=' + f.ver}));
    for (const f of out) f.url = await withTicket(f.url);  // each opened once, at once
    return out;
  }, FILES);
  assert.equal(added.length, FILES.length);

  const logged = [];
  page.on('console', (m) => logged.push(m.text()));
  const origin = new URL(page.url()).origin;
  for (const f of added) {
    await t.test(f.name, async () => {
      logged.length = 0;
      const res = await page.goto(origin + f.url);
      assert.equal(res.status(), 200);
      assert.match(res.headers()['content-security-policy'] || '', /^sandbox /);
      assert.equal(res.headers()['cache-control'], 'no-store');
      await page.waitForLoadState('load');
      // Drawn as what it is, so its script was there to run.
      if (f.name.endsWith('.html')) assert.equal(await page.textContent('#p'), 'notice');
      else assert.equal(await page.evaluate(() => document.documentElement.localName), 'svg');
      assert.notEqual(await page.title(), 'ran');
      assert.deepEqual(logged.filter((l) => l.includes('RAN')), []);
    });
  }
});
