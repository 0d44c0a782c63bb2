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

// A 1400×900 page; its console errors and uncaught exceptions land in `problems`.
async function watchedPage(browser) {
  const page = await browser.newPage({viewport: {width: 1400, height: 900}});
  const problems = [];
  page.on('console', (m) => m.type() === 'error' && problems.push(m.text()));
  page.on('pageerror', (e) => problems.push(String(e)));
  return {page, problems};
}

// A watched page whose `problems` also get every reply of 400 or more ("<status> <path>") and
// every violation of the page's content policy.
async function strictPage(browser) {
  const w = await watchedPage(browser);
  w.page.on('response', (r) => r.status() >= 400 && w.problems.push(r.status() + ' ' + new URL(r.url()).pathname));
  await w.page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      console.error('CSP violation: ' + e.violatedDirective + ' ' + e.blockedURI);
    });
  });
  return w;
}

module.exports = {skipReason, launchChromium, watchedPage, strictPage};
