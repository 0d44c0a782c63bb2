'use strict';
// The browser runner's recognition in headless Chromium: a PDF of PAGES scanned A4 pages (the
// drawn form of pdf/testdata/ocr at 290 dpi) uploaded to the demo ship of BRINMAR_BIN and
// recognised through BXOCR.ocrFile; prints each page's `ms` (the worker's recognition), the
// rendering around it, the whole document's time, how many workers it made and the peak resident
// memory of Chromium's processes meanwhile (sampled every 100 ms) above what they held before.
//
//   BRINMAR_BIN=build/bench/brinmar node bench/ocr_runner.js PDF
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {launchChromium} = require('../e2e/browser.js');
const {startProgram, stopProgram} = require('../e2e/program.js');

// The resident memory of this process's descendants named chrom*, in MiB.
function chromiumMiB() {
  const rows = execFileSync('ps', ['-A', '-o', 'pid=,ppid=,rss=,comm='], {encoding: 'utf8'}).trim().split('\n')
    .map((l) => l.trim().split(/\s+/)).map(([pid, ppid, rss, comm]) => ({pid: +pid, ppid: +ppid, rss: +rss, comm}));
  const mine = new Set([process.pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const r of rows) if (!mine.has(r.pid) && mine.has(r.ppid)) grew = mine.add(r.pid) && true;
  }
  return rows.filter((r) => mine.has(r.pid) && /^chrom/.test(r.comm)).reduce((s, r) => s + r.rss, 0) / 1024;
}

async function main() {
  const pdf = process.argv[2];
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-ocrbench-'));
  const prog = startProgram(data);
  const browser = await launchChromium();
  try {
    const launch = await prog.address;
    const page = await browser.newPage();
    await page.goto(launch);
    await page.goto(new URL(launch).origin + '/docs/?tour=0#/learned');
    await page.waitForSelector('#v-learned', {state: 'attached'});
    const b64 = fs.readFileSync(pdf).toString('base64');
    const idle = chromiumMiB();
    let peak = idle;
    const sampler = setInterval(() => (peak = Math.max(peak, chromiumMiB())), 100);
    const out = await page.evaluate(async (b64) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const form = new FormData();
      form.append('batch', 'bench');
      form.append('files', new File([bytes], 'bench.pdf', {type: 'application/pdf'}));
      await api('/api/upload', {form});
      const doc = (await api('/api/docs')).find((d) => d.name === 'bench.pdf');
      await ocrLoad();
      const url = apiURL('/api/doc/' + encodeURIComponent(doc.id) + '/file');
      const marks = [];
      const t0 = performance.now();
      const recs = await window.BXOCR.ocrFile({base: BKX.base, token: BKX.token}, url, doc,
        (m) => m.type === 'bkx-ocr' && marks.push(performance.now() - t0));
      const total = performance.now() - t0;
      const lanes = typeof bxoLanes === 'function' ? bxoLanes(recs.length) : 1;
      return {total, marks, lanes, recs: recs.map((r) => ({page: r.page, dpi: r.dpi, ms: r.ms, lang: r.lang,
        conf: r.conf, words: r.tsv.split('\n').filter((l) => l.startsWith('5\t')).length}))};
    }, b64);
    clearInterval(sampler);
    for (let i = 0; i < out.recs.length; i++) {
      const r = out.recs[i];
      const span = (i + 1 < out.marks.length ? out.marks[i + 1] : out.total) - out.marks[i];
      console.log(`page ${r.page}: ${r.dpi} dpi, recognition ${r.ms} ms, page in all ${Math.round(span)} ms, ` +
        `${r.words} words, ${r.lang} ${Math.round(r.conf)}`);
    }
    console.log(`runner: ${out.recs.length} pages in ${Math.round(out.total)} ms, ${out.lanes} workers, ` +
      `Chromium's memory ${Math.round(idle)} MiB before, at most ${Math.round(peak - idle)} MiB more meanwhile`);
  } finally {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
