'use strict';
// The mail application's page loaded RUNS times in Debian's chromium on the demo ship (after one
// untimed load): the medians of DOMContentLoaded and of the load event from the navigation's
// start, and the page's scripts (requests, bytes as served).
//
//   BRINMAR_BIN=build/release/brinmar node bench/page_load.js [RUNS=15]
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

process.env.BRINMAR_BIN = process.env.BRINMAR_BIN || path.join(__dirname, '..', 'build', 'release', 'brinmar');
const {skipReason, launchChromium, watchedPage} = require('../e2e/browser.js');
const {noProgram, startProgram, stopProgram, skipTips} = require('../e2e/program.js');

const RUNS = Math.max(1, parseInt(process.argv[2], 10) || 15);
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function main() {
  if (skipReason || noProgram) throw new Error(skipReason || noProgram);
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-bench-'));
  const prog = startProgram(data, {}, ['-now=2025-03-20T10:00Z']);
  const browser = await launchChromium();
  try {
    const {page, problems} = await watchedPage(browser);
    await skipTips(page);
    const addr = await prog.address;
    await page.goto(addr);
    await page.waitForSelector('#tdActions .td-card');
    const base = addr.replace(/#.*$/, '');
    const dcl = [], load = [];
    let scripts = null;
    for (let i = 0; i < RUNS; i++) {
      await page.goto(base + '#/today', {waitUntil: 'load'});
      const m = await page.evaluate(() => {
        const nav = performance.getEntriesByType('navigation')[0];
        const js = performance.getEntriesByType('resource').filter((r) => r.initiatorType === 'script');
        return {dcl: nav.domContentLoadedEventEnd, load: nav.loadEventEnd, n: js.length,
          bytes: js.reduce((s, r) => s + r.decodedBodySize, 0)};
      });
      dcl.push(m.dcl);
      load.push(m.load);
      scripts = m;
    }
    if (problems.length) throw new Error('page problems: ' + problems.join('; '));
    console.log(`DOMContentLoaded p50 ${median(dcl).toFixed(1)} ms, load p50 ${median(load).toFixed(1)} ms, ` +
      `${scripts.n} scripts, ${scripts.bytes} bytes (${RUNS} loads)`);
  } finally {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  }
}

main().catch((e) => {
  console.error(e.message || e);
  process.exit(1);
});
