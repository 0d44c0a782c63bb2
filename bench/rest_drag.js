'use strict';
// A scripted drag over all 31 × 48 cells of the hours-of-rest month grid in Debian's chromium
// (the demo ship, 20 March 2025, a filled month), beside the same drag over a bare table of 1,488
// cells with no script: the longest animation frame and the longest main-thread task of each
// run's performance trace, the median of RUNS runs.
//
//   BRINMAR_BIN=build/release/brinmar node bench/rest_drag.js [RUNS=5] [STEPS=120]
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

process.env.BRINMAR_BIN = process.env.BRINMAR_BIN || path.join(__dirname, '..', 'build', 'release', 'brinmar');
const {skipReason, launchChromium, watchedPage} = require('../e2e/browser.js');
const {noProgram, startProgram, stopProgram, skipTips} = require('../e2e/program.js');

const RUNS = Math.max(1, parseInt(process.argv[2], 10) || 5);
const STEPS = Math.max(10, parseInt(process.argv[3], 10) || 120);
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The longest animation frame (from its start to its presentation) and the longest main-thread
// event (a handler, a timer, a style and layout pass) of a trace, in ms.
function traceFigures(buf) {
  const ev = JSON.parse(buf.toString()).traceEvents || [];
  const main = ev.find((e) => e.name === 'thread_name' && e.args && e.args.name === 'CrRendererMain');
  const start = new Map();
  let frame = 0, frames = 0, task = 0;
  for (const e of ev) {
    if (e.name === 'AnimationFrame' && e.ph === 's') start.set(e.id, e.ts);
    if (e.name === 'AnimationFrame' && e.ph === 'f' && start.has(e.id)) {
      frame = Math.max(frame, e.ts - start.get(e.id));
      frames++;
    }
    if (e.ph === 'X' && main && e.pid === main.pid && e.tid === main.tid) task = Math.max(task, e.dur || 0);
  }
  return {frame: frame / 1000, task: task / 1000, frames};
}

// Drags from the first to the last cell of `sel` rows (td.c cells) while tracing.
async function tracedDrag(browser, page, first, last) {
  // The page settles first (the status banner may still push the grid down).
  let a = null, b = null;
  for (let tries = 0; tries < 20; tries++) {
    const a2 = await page.locator(first).boundingBox(), b2 = await page.locator(last).boundingBox();
    if (a && a.y === a2.y && b.y === b2.y) break;
    [a, b] = [a2, b2];
    await page.waitForTimeout(250);
  }
  await page.mouse.move(a.x + a.width / 2, a.y + a.height / 2);
  await browser.startTracing(page, {categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline.frame']});
  await page.mouse.down();
  await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2, {steps: STEPS});
  await page.mouse.up();
  await page.waitForTimeout(400);  // the release's check and its redraw land inside the trace
  return traceFigures(await browser.stopTracing());
}

function bareTable() {
  const cells = '<td></td>'.repeat(48);
  const rows = Array.from({length: 31}, (_, k) => `<tr><th>${k + 1}</th>${cells}</tr>`).join('');
  return '<!doctype html><style>table{border-collapse:collapse;font:11px sans-serif}td{width:14px;height:20px;' +
    'border-left:1px solid #ccc;padding:0}</style><table id="bare"><tbody>' + rows + '</tbody></table>';
}

(async () => {
  if (skipReason || noProgram) {
    console.log('rest_drag: skipped (' + (skipReason || noProgram) + ')');
    return;
  }
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-bench-'));
  const prog = startProgram(data, {}, ['-now=2025-03-20T10:00Z']);
  const browser = await launchChromium();
  try {
    const {page, problems} = await watchedPage(browser);
    await page.setViewportSize({width: 1400, height: 1400});  // the whole grid in the window
    await skipTips(page);
    const addr = await prog.address;
    await page.goto(addr);
    await page.waitForSelector('#tdActions .td-card');
    await page.evaluate(async () => {
      const v = await api('/api/rest?month=2025-03');
      await api('/api/rest/apply', {body: {crew: v.people.map((p) => p.id), from: '2025-03-01', to: '2025-03-31', tpl: '*',
        overwrite: true, month: '2025-03'}});
    });
    const grid = {frame: [], task: []}, bare = {frame: [], task: []};
    for (let r = 0; r < RUNS; r++) {
      await page.goto(addr.replace(/#.*$/, '') + '#/rest?crew=crew-06&month=2025-03&tab=month');
      await page.waitForSelector('#restGrid tr.rs-r[data-k="30"]');
      await page.addStyleTag({content: '#topBar { display: none !important; }'});
      await page.waitForFunction(() => RS && !RS.chkPend);
      const g = await tracedDrag(browser, page, '#restGrid tr.rs-r[data-k="0"] td.c >> nth=0',
        '#restGrid tr.rs-r[data-k="30"] td.c >> nth=47');
      const painted = await page.evaluate(() => Object.keys(RS.draft).length);
      if (painted !== 31) throw new Error('the drag painted ' + painted + ' days, not 31');
      grid.frame.push(g.frame);
      grid.task.push(g.task);
      await page.evaluate(() => rsTake(RS.m));
    }
    const other = await browser.newPage({viewport: {width: 1400, height: 1400}});
    await other.setContent(bareTable());
    for (let r = 0; r < RUNS; r++) {
      const b = await tracedDrag(browser, other, '#bare tr >> nth=0 >> td >> nth=0', '#bare tr >> nth=30 >> td >> nth=47');
      bare.frame.push(b.frame);
      bare.task.push(b.task);
    }
    const f = (x) => x.toFixed(1) + ' ms';
    console.log(`rest_drag: ${RUNS} runs, ${STEPS} pointer moves over 31 × 48 cells`);
    const line = (name, x) => console.log(`  ${name}  longest frame ${f(median(x.frame))} ` +
      `(max ${f(Math.max(...x.frame))}), longest task ${f(median(x.task))}`);
    line('month grid', grid);
    line('bare table', bare);
    if (problems.length) console.log('  page problems: ' + problems.join(' | '));
  } finally {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  }
})().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
