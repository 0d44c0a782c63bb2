'use strict';
// The route planner page's main thread while it plots: "Plot route" on five long passages in
// headless chromium, each in a fresh page, with a PerformanceObserver for 'longtask' from the
// click until "Route plotted" and the chart's fit has settled (its zoom redraws the coast), then
// over a zoom in and out by hand. Prints, per passage, the longest task, the tasks over 50 ms and
// the time to "Route plotted", and the longest task of the zooms, for a packed page of another
// commit beside the working tree's, in the same run.
//   node bench/planner_longtask.js [commit (HEAD unless told)] [runs (3 unless told)] [cpu slowdown (1 unless told)]
// A slowdown (chromium's CPU throttling, say 4) stands for a slower or loaded machine: the
// observer only sees tasks over 50 ms, so it shows how near the limit the shorter ones are. The
// figures per passage are the medians of the runs; the route's waypoints and miles must agree
// between the two pages.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const {execFileSync} = require('node:child_process');

const {launchChromium} = require('../e2e/browser.js');

const ROOT = path.resolve(__dirname, '..');
const GZ = 'brinmar-mail/web/navigator/brinmar-navigator.html.gz';
const BASE = process.argv[2] || 'HEAD';
const RUNS = Number(process.argv[3]) || 3;
const SLOW = Number(process.argv[4]) || 1;
const NET = path.join(ROOT, 'brinmar-mail/navigator/data/bx_net.json');
const PASSAGES = [['Rotterdam', 'Singapore'], ['Houston', 'Yokohama'], ['New York', 'Jebel Ali'],
  ['Santos', 'Busan'], ['Valparaiso', 'Hamburg']];

const median = (xs) => [...xs].sort((x, y) => x - y)[Math.floor(xs.length / 2)];

async function plotOnce(browser, file, from, to) {
  const context = await browser.newContext({viewport: {width: 1400, height: 900}});
  try {
    const page = await context.newPage();
    await page.goto('file://' + file);
    await page.waitForSelector('html[data-ready]');
    if (SLOW > 1) await (await context.newCDPSession(page)).send('Emulation.setCPUThrottlingRate', {rate: SLOW});
    return await page.evaluate(async ([a, b]) => {
      BXP.plan.from = a;
      BXP.plan.to = b;
      const msg = document.getElementById('msg');
      const tasks = [];
      const obs = new PerformanceObserver((l) => tasks.push(...l.getEntries().map((e) => e.duration)));
      obs.observe({type: 'longtask'});
      const done = new Promise((res) => new MutationObserver(() => {
        if (/^Route plotted/.test(msg.textContent)) res();
      }).observe(msg, {childList: true, characterData: true, subtree: true}));
      const t = performance.now();
      document.getElementById('plotBtn').click();
      await done;
      const ms = performance.now() - t;
      // the fit's zoom animation ends a quarter of a second on, and the coast is redrawn then
      const settled = () => new Promise((r) => setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 100))), 400));
      await settled();
      tasks.push(...obs.takeRecords().map((e) => e.duration));
      const plotted = tasks.splice(0);
      BXP.map.zoomIn();
      await settled();
      BXP.map.zoomOut();
      await settled();
      tasks.push(...obs.takeRecords().map((e) => e.duration));
      obs.disconnect();
      return {ms, longest: Math.max(0, ...plotted), over50: plotted.filter((d) => d > 50).length, zoom: Math.max(0, ...tasks),
        wps: BXP.plan.wps.length, nm: BXP.calc.table.total};
    }, [from, to]);
  } finally {
    await context.close();
  }
}

async function main() {
  const net = JSON.parse(fs.readFileSync(NET, 'utf8'));
  const port = (name) => {
    const p = net.p.find((x) => x[0] === name);
    return {name: p[0], code: p[1], cty: p[2], lat: p[4], lon: p[3]};
  };
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bxlongtask-'));
  const pages = [[BASE, execFileSync('git', ['show', BASE + ':' + GZ], {cwd: ROOT, maxBuffer: 1 << 28})],
    ['working tree', fs.readFileSync(path.join(ROOT, GZ))]].map(([name, gz], k) => {
    const file = path.join(dir, 'page' + k + '.html');
    fs.writeFileSync(file, zlib.gunzipSync(gz));
    return {name, file};
  });
  const browser = await launchChromium();
  const rows = [];
  try {
    for (const [a, b] of PASSAGES) {
      const row = {passage: a + ' → ' + b, pages: []};
      for (const pg of pages) {
        const runs = [];
        // the two pages in turn, so that a change of the machine's load falls on both
        for (let i = 0; i < RUNS; i++) runs.push(await plotOnce(browser, pg.file, port(a), port(b)));
        row.pages.push({longest: median(runs.map((r) => r.longest)), over50: median(runs.map((r) => r.over50)), zoom: median(runs.map((r) => r.zoom)),
          ms: median(runs.map((r) => r.ms)), route: runs[0].wps + ' wps ' + runs[0].nm.toFixed(1) + ' NM'});
      }
      rows.push(row);
    }
  } finally {
    await browser.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
  console.log(`"Plot route" in headless chromium${SLOW > 1 ? ', CPU ' + SLOW + 'x slower' : ''}, medians of ${RUNS} runs: longest task, ` +
    'tasks over 50 ms, time to "Route plotted"; the longest task of a zoom in and out by hand');
  for (const r of rows) {
    console.log(`  ${r.passage}`);
    r.pages.forEach((p, k) => console.log(`    ${pages[k].name.padEnd(12)} longest ${p.longest.toFixed(0).padStart(4)} ms, ` +
      `${String(p.over50).padStart(2)} over 50 ms, plotted in ${p.ms.toFixed(0).padStart(5)} ms; zoom longest ${p.zoom.toFixed(0).padStart(4)} ms  (${p.route})`));
    if (r.pages[0].route !== r.pages[1].route) console.log('    the routes differ');
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
