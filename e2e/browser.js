'use strict';
// Debian's chromium through playwright-core for the browser tests: why they are skipped here (if
// they are), a browser, and a page that collects its console errors and uncaught exceptions.
const fs = require('node:fs');

const CHROMIUM = process.env.BRINMAR_CHROMIUM || '/usr/bin/chromium';
let playwright = null;
try {
  playwright = require('playwright-core');
} catch (e) {
  playwright = null;
}
const skipReason = !playwright ? 'playwright-core not installed' : !fs.existsSync(CHROMIUM) ? 'no chromium' : false;

function launchChromium() {
  return playwright.chromium.launch({executablePath: CHROMIUM,
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []});
}

// A 1400×900 page; its console errors and uncaught exceptions land in `problems`. The whole suite
// runs at once beside the sanitizer builds' own tests: a loaded machine answers late, not wrongly.
async function watchedPage(browser) {
  const page = await browser.newPage({viewport: {width: 1400, height: 900}});
  page.setDefaultTimeout(90000);
  const problems = [];
  page.on('console', (m) => m.type() === 'error' && problems.push(m.text()));
  page.on('pageerror', (e) => problems.push(String(e)));
  return {page, problems};
}

// A watched page whose `problems` also get every reply of 400 or more ("<status> <path>") and
// every violation of the page's content policy. A morning brief never reaches it as new: due
// from an hour of the day on, it would take the page to Today by itself in a test run at that
// hour (the shell's page test covers the jump).
async function strictPage(browser) {
  const w = await watchedPage(browser);
  await w.page.addInitScript(() => {
    const fetch0 = window.fetch;
    window.fetch = async function (input, init) {
      const r = await fetch0.call(this, input, init);
      const method = ((init && init.method) || (input && input.method) || 'GET').toUpperCase();
      let path = '';
      try {
        path = new URL(typeof input === 'string' ? input : input.url, location.href).pathname;
      } catch (e) {
        return r;
      }
      if (path !== '/api/reminders' || method !== 'GET' || !r.ok) return r;
      const j = await r.clone().json().catch(() => null);
      const list = Array.isArray(j) ? j : (j && j.reminders) || [];
      if (!list.some((x) => x && x.kind === 'brief' && x.new)) return r;
      for (const x of list) if (x && x.kind === 'brief') x.new = false;
      return new Response(JSON.stringify(j), {status: r.status, statusText: r.statusText, headers: r.headers});
    };
  });
  w.page.on('response', (r) => r.status() >= 400 && w.problems.push(r.status() + ' ' + new URL(r.url()).pathname));
  await w.page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      console.error('CSP violation: ' + e.violatedDirective + ' ' + e.blockedURI);
    });
  });
  return w;
}

module.exports = {skipReason, launchChromium, watchedPage, strictPage};
