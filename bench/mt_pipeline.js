'use strict';
// The page's translation pipeline on a 5,000-word English mail into Russian in Debian's chromium,
// with the stand-in engine (a word table, so the time is the pipeline's and the worker hand-over's,
// not a model's): mtTranslate end to end (first call loads the pair), the same again, and the
// page-side steps alone (mtLines, protect and unprotect of every line, numCheck, findAbbr).
//
//   BRINMAR_BIN=build/…/brinmar node bench/mt_pipeline.js [words=5000] [runs=5]
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {launchChromium} = require('../e2e/browser.js');
const {startProgram, stopProgram, skipTips} = require('../e2e/program.js');
const {TABLES, writeStandin, standinEngine} = require('../e2e/mt_standin.js');

const words = Number(process.argv[2] || 5000);
const runs = Number(process.argv[3] || 5);
const SAMPLE = ['Dear Captain,', '', 'Please be advised that the vessel ETA 1400 LT is confirmed by the agent and',
  'the berth is free. Kindly send the crew list, the ship particulars and the last 10 ports of call',
  'before arrival. The cargo of 2,500 MT will be loaded at berth 7 within 6 hours of NOR.',
  '- Draft fore and aft 9.5 m', '- ROB VLSFO 320.5 MT, MGO 45 MT', 'Contact ops@agent.example or www.agent.example.', ''];

async function main() {
  const dict = {};
  for (const w of SAMPLE.join(' ').split(/[^A-Za-z]+/)) if (w) dict[w] = w.toUpperCase().split('').reverse().join('');
  TABLES.en_ru = dict;
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-bench-'));
  const standin = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-standin-'));
  writeStandin(standin, 'https://cdn.invalid/', {});
  standinEngine(standin);
  const prog = startProgram(data, {BRINMAR_STANDIN: standin});
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    await skipTips(page);
    await page.goto(await prog.address);
    await page.waitForFunction(() => typeof STATE !== 'undefined' && STATE && STATE.profile);
    let text = '';
    const lines = [];
    while (text.split(/\s+/).length < words) {
      lines.push(...SAMPLE);
      text = lines.join('\n');
    }
    const r = await page.evaluate(async ([t, n]) => {
      const timed = async (f) => {
        const t0 = performance.now();
        await f();
        return performance.now() - t0;
      };
      const first = await timed(() => mtTranslate(t, 'en', 'ru'));
      const again = [];
      for (let i = 0; i < n; i++) again.push(await timed(() => mtTranslate(t, 'en', 'ru')));
      const steps = [];
      for (let i = 0; i < n; i++) {
        steps.push(await timed(async () => {
          for (const l of mtLines(t)) {
            const p = protect(l, 'en', 'ru', false);
            unprotect(p.text, p.kept);
          }
          numCheck(t, t);
          findAbbr(t);
        }));
      }
      const res = await mtTranslate(t, 'en', 'ru');
      return {first, again, steps, lines: mtLines(t).length, rough: res.rough, miss: res.miss.length};
    }, [text, runs]);
    const med = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)].toFixed(1);
    console.log(`mt_pipeline: ${text.split(/\s+/).length} words, ${r.lines} lines after rejoining`);
    console.log(`mt_pipeline: mtTranslate first call (engine start, pair load) ${r.first.toFixed(1)} ms`);
    console.log(`mt_pipeline: mtTranslate median of ${runs}: ${med(r.again)} ms`);
    console.log(`mt_pipeline: page-side steps alone, median of ${runs}: ${med(r.steps)} ms`);
    console.log(`mt_pipeline: rough ${r.rough}, numbers missed ${r.miss}`);
  } finally {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
    fs.rmSync(standin, {recursive: true, force: true});
  }
}
main().catch((e) => {
  console.error(e);
  process.exit(1);
});
