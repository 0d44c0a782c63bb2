'use strict';
// The learning page of Brinmar Docs drawn in Debian's chromium for 1,000 templates and 5,000
// labels, beside the same rows written as one static HTML table in the same page: the median
// of RUNS draws each, layout included, and the whole route (reply routed by the browser).
//
//   BRINMAR_BIN=build/release/brinmar node bench/docs_learned.js [RUNS=9]
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

process.env.BRINMAR_BIN = process.env.BRINMAR_BIN || path.join(__dirname, '..', 'build', 'release', 'brinmar');
const {skipReason, launchChromium, watchedPage} = require('../e2e/browser.js');
const {noProgram, startProgram, stopProgram} = require('../e2e/app/program.js');

const RUNS = Math.max(1, parseInt(process.argv[2], 10) || 9);

function learned(nTpl, nSyn) {
  const at = (i) => new Date(Date.UTC(2026, 2, 10) - i * 60000).toISOString();
  const templates = [];
  for (let i = 0; i < nTpl; i++) {
    templates.push({id: 't' + i, name: `Form ${i}.xlsx`, title: i % 3 ? `Port form ${i}` : '', format: ['x', 'd', 'p', 'doc'][i % 4],
      files: [`Form ${i}.xlsx`, `Form ${i} (2).xlsx`], fields: 10 + (i % 40), uses: i % 7, updated: at(i), fleet: i % 5 === 0});
  }
  const synonyms = [];
  for (let i = 0; i < nSyn; i++) {
    synonyms.push({id: 's' + i, label: `Label number ${i}`, key: `vessel.k${i % 300}`, ctx: i % 4 ? '' : `Section ${i % 9}`,
      src: ['master', 'ai', 'import'][i % 3], from: i % 2 ? `Document ${i}` : '', at: at(i), uses: 0});
  }
  const counts = {templates: nTpl, synonyms: nSyn, answers: 0, fields: templates.reduce((a, x) => a + x.fields, 0)};
  return {templates, synonyms, answers: [], counts};
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

(async () => {
  if (skipReason || noProgram) {
    console.log('docs_learned: skipped (' + (skipReason || noProgram) + ')');
    return;
  }
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-bench-'));
  const prog = startProgram(data);
  const browser = await launchChromium();
  try {
    const launch = await prog.address;
    const origin = new URL(launch).origin;
    const {page} = await watchedPage(browser);
    const body = learned(1000, 5000);
    const keys = Array.from({length: 300}, (x, i) => ({key: `vessel.k${i}`, ru: `Ключ ${i}`, en: `Key ${i}`}));
    await page.route('**/docs/api/learned', (r) => r.fulfill({contentType: 'application/json', body: JSON.stringify(body)}));
    await page.route('**/docs/api/keys', (r) => r.fulfill({contentType: 'application/json', body: JSON.stringify(keys)}));
    await page.goto(launch);
    await page.goto(origin + '/docs/?tour=0#/learned');
    await page.waitForSelector('#v-learned .tiles');

    const res = await page.evaluate(async (runs) => {
      const time = (fn) => {
        const t0 = performance.now();
        fn();
        void document.body.offsetHeight;  // layout
        return performance.now() - t0;
      };
      // The same rows as one static table, escaped.
      const staticTable = (tab) => {
        const rows = LN.data[tab];
        const tr = tab === 'templates'
          ? (r) => `<tr><td>${esc(r.format)}</td><td>${esc(r.title || r.name)}</td><td>${esc(r.files.join(', '))}</td>` +
            `<td>${esc(t('ln.fields', r.fields) + ' · ' + t('ln.used', r.uses))}</td><td>${esc(fmtDT(r.updated))}</td><td><button>×</button></td></tr>`
          : (r) => `<tr><td>${esc(r.label)}</td><td>${esc(lnKeyTitle(r.key))}</td><td>${esc(fmtDT(r.at))}</td><td><button>×</button></td></tr>`;
        return '<table class="tbl"><tbody>' + rows.map(tr).join('') + '</tbody></table>';
      };
      const out = {};
      for (const tab of ['templates', 'synonyms']) {
        const page = [], flat = [];
        for (let i = 0; i < runs; i++) {
          LN.tab = tab;
          page.push(time(() => lnDraw()));
          const box = document.createElement('div');
          LN.root.replaceChildren(box);
          flat.push(time(() => (box.innerHTML = staticTable(tab))));
        }
        out[tab] = {page, flat};
      }
      const route = [];
      for (let i = 0; i < runs; i++) {
        const t0 = performance.now();
        history.replaceState(null, '', '#/learned?tab=synonyms');
        await rerender(false);
        void document.body.offsetHeight;
        route.push(performance.now() - t0);
      }
      out.route = route;
      return out;
    }, RUNS);
    const ms = (x) => median(x).toFixed(1) + ' ms';
    console.log(`learning page, median of ${RUNS} draws in chromium (layout included):`);
    console.log(`  1,000 templates: page ${ms(res.templates.page)}, static table ${ms(res.templates.flat)}`);
    console.log(`  5,000 labels:    page ${ms(res.synonyms.page)}, static table ${ms(res.synonyms.flat)}`);
    console.log(`  #/learned?tab=synonyms whole route (routed reply, parse, draw): ${ms(res.route)}`);
  } finally {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  }
})();
