'use strict';
// The translation worker in Debian's chromium against the real program's /mt/ files: the packed
// engine starts, and with the stand-in engine (a word table per pack) the page's queue, its
// missing-pack failure, the placeholder retries and the pivot through English.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, launchChromium, strictPage} = require('../browser.js');
const {BIN, startProgram, stopProgram, skipTips, laterRoute404} = require('../program.js');
const {TABLES, writeStandin, standinEngine, installPack} = require('../mt_standin.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);

// A strict page on a program whose stand-in folder is made by `prepare` (standin, data).
async function open(t, browser, prepare) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const standin = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-standin-'));
  prepare(standin, data);
  const prog = startProgram(data, {BRINMAR_STANDIN: standin}, ['-now=2026-03-10T12:00Z']);
  t.after(async () => {
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
    fs.rmSync(standin, {recursive: true, force: true});
  });
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  await page.goto(await prog.address);
  await page.waitForFunction(() => typeof STATE !== 'undefined' && STATE && STATE.profile);
  return {page, problems};
}

test('the packed engine starts in the worker', {skip}, async (t) => {
  const browser = await launchChromium();
  t.after(() => browser.close());
  const {page, problems} = await open(t, browser, (standin) => writeStandin(standin, 'https://cdn.invalid/', {}));
  assert.equal(await page.evaluate(async () => { await mtInit(); return !!MT.ready; }), true);
  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});

test('the worker with the stand-in engine: load, tr, the queue and the pipeline', {skip}, async (t) => {
  TABLES.en_ru = {Hello: 'Привет', world: 'мир', Confirm: 'Подтвердите', and: 'и', '{2}': ''};
  TABLES.de_en = {Hallo: 'Hello', Welt: 'world'};
  TABLES.ru_en = {'{1}': '{1} {1}', 'Груз': 'Cargo', 'т': 't'};
  const browser = await launchChromium();
  t.after(() => browser.close());
  const {page, problems} = await open(t, browser, (standin, data) => {
    writeStandin(standin, 'https://cdn.invalid/', {de: ['toEn', 'fromEn']});
    standinEngine(standin);
    installPack(data, 'de_en');
  });

  await t.test('"load" and "tr" answer with their id; a model not loaded fails', async () => {
    const r = await page.evaluate(async () => {
      await mtLoad('en_ru');
      const ok = await mtCall({type: 'tr', key: 'en_ru', texts: ['Hello world', '']});
      const bad = await mtCall({type: 'tr', key: 'xx_yy', texts: ['x']}).catch((e) => e.message);
      return {ok, bad, loaded: {...MT.loaded}};
    });
    assert.deepEqual(r.ok.out, ['Привет мир', '']);
    assert.equal(r.ok.ok, true);
    assert.equal(typeof r.ok.ms, 'number');
    assert.equal(typeof r.ok.id, 'number');
    assert.equal(r.bad, 'model not loaded: xx_yy');
    assert.deepEqual(r.loaded, {en_ru: true});
  });

  await t.test('the queue keeps order and a failed link fails only its caller', async () => {
    const r = await page.evaluate(async () => {
      const all = await Promise.allSettled([mtRaw('en_ru', ['Hello']), mtRaw('en_ru', ['abort']),
        mtRaw('en_ru', ['world']), mtRaw('en_ru', [])]);
      return all.map((x) => (x.status === 'fulfilled' ? x.value : 'err: ' + x.reason.message));
    });
    assert.deepEqual(r, [['Привет'], 'err: standin abort', ['мир'], []]);
  });

  await t.test('a missing pack fails "nopack" with the missing pairs and the source', async () => {
    const e = await page.evaluate(() => mtTranslate('Hallo, bitte die Welt', 'auto', 'fr').catch((x) => ({m: x.message, missing: x.missing, from: x.from})));
    assert.deepEqual(e, {m: 'nopack', missing: ['en_fr'], from: 'de'});
  });

  await t.test('a lost placeholder never leaves "{n}" and marks the result rough; German goes through English', async () => {
    const r = await page.evaluate(() => mtTranslate('Confirm ETA and NOR', 'en', 'ru'));
    assert.equal(r.text, 'Подтвердите ETA и NOR');
    assert.equal(r.rough, true);
    assert.deepEqual(r.abbr, ['ETA', 'NOR']);
    const d = await page.evaluate(() => mtTranslate('Hallo Welt', 'de', 'ru'));
    assert.equal(d.text, 'Привет мир');
    assert.equal(d.en, 'Hello world');
    assert.equal(d.rough, false);
    const q = await page.evaluate(() => mtTranslate('Груз 2 500 т ЕТА', 'ru', 'en'));
    assert.equal(q.text, 'Cargo 2 500 MT ETA');  // a doubled placeholder comes back once
    assert.deepEqual(q.miss, []);
  });

  await t.test('no console errors', () => assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []));
});
