'use strict';
// The Translate page on the demo ship in Debian's chromium, against the real pack routes and
// the stand-in engine (a word table per pack): a text already in the target, a quoted mail, a
// direction the catalogue lacks, "Swap" under "Detect", the pack offer's download with its
// progress, the rule summary in place of the AI when AI is off, and the Russian texts.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, launchChromium, strictPage} = require('../browser.js');
const {BIN, startProgram, stopProgram, skipTips, laterRoute404} = require('../program.js');
const {TABLES, writeStandin, standinEngine, startStore, dirSize} = require('../mt_standin.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);

test('the Translate page on the demo ship', {skip}, async (t) => {
  TABLES.en_ru = {Hello: 'Привет', world: 'мир', old: 'старый', text: 'текст'};
  TABLES.ru_en = {Привет: 'Hello', мир: 'world'};
  TABLES.de_en = {Hallo: 'Hello', Welt: 'world'};
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const standin = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-standin-'));
  const files = new Map();
  const held = 'main-workspace/translations-models/de_en-model.bin';
  const store = await startStore(files, new Set([held]));
  for (const [k, v] of writeStandin(standin, store.base, {de: ['toEn', 'fromEn'], mt: ['toEn']})) files.set(k, v);
  standinEngine(standin);
  const prog = startProgram(data, {BRINMAR_STANDIN: standin}, ['-now=2026-03-10T12:00Z']);
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    await store.close();
    fs.rmSync(data, {recursive: true, force: true});
    fs.rmSync(standin, {recursive: true, force: true});
  });
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  const launch = await prog.address;
  await page.goto(launch);
  await page.waitForFunction(() => typeof STATE !== 'undefined' && STATE && STATE.profile);
  await page.evaluate(async () => (STATE.profile = await api('/api/profile/lang', {body: {myLang: 'ru'}})));
  await page.evaluate(() => go('#/translate'));
  await page.waitForSelector('#trGo');
  const translate = async (text, from, to) => {
    await page.selectOption('#trFrom', from);
    await page.selectOption('#trTo', to);
    await page.fill('#trSrc', text);
    await page.click('#trGo');
  };

  await t.test('a text already in the target is shown unchanged', async () => {
    assert.equal(await page.inputValue('#trTo'), 'ru');  // the user's own language
    await translate('Привет мир', 'auto', 'ru');
    await page.waitForSelector('#trChecks p.ok');
    assert.equal(await page.textContent('#trChecks p.ok'), 'The e-mail is already in this language.');
    assert.equal(await page.textContent('#trOut'), 'Привет мир');
  });

  await t.test('"Swap" under "Detect" puts the detected language in "To"', async () => {
    await page.selectOption('#trFrom', 'auto');
    await page.selectOption('#trTo', 'en');
    await page.fill('#trSrc', 'Привет мир');
    await page.click('#trSwap');
    assert.equal(await page.inputValue('#trTo'), 'ru');
    assert.equal(await page.inputValue('#trFrom'), 'en');
  });

  await t.test('a quoted mail translates its new part and offers "Translate it too"', async () => {
    await page.evaluate(() => TRS.w.setMail({id: 'x', subject: 'Hello', senderName: 'Agent', senderAddr: 'a@b.example',
      received: '2026-03-10T10:00:00Z', clean: 'Hello world\n\nFrom: agent\n> old text'}, false));
    await page.selectOption('#trFrom', 'en');
    await page.selectOption('#trTo', 'ru');
    await page.click('#trGo');
    await page.waitForSelector('#trQuoteGo');
    assert.equal(await page.textContent('#trOut'), 'Привет\n\nПривет мир');
    assert.match(await page.textContent('#trChecks'), /Below in the e-mail — the earlier thread \(quote\)/);
    assert.match(await page.textContent('#trChecks'), /Offline · English → Russian · \d+\.\d s/);
    await page.click('#trQuoteGo');
    await page.waitForFunction(() => document.getElementById('trOut').textContent.includes('старый текст'));
    assert.equal(await page.locator('#trQuoteGo').count(), 0);
  });

  await t.test('"E-mail from the Inbox" lists the mails and translates the chosen one', async () => {
    await page.click('#trPick');
    await page.waitForSelector('.modal .tr-pick-row');
    const subject = await page.textContent('.modal .tr-pick-row b');
    await page.click('.modal .tr-pick-row');
    await page.waitForFunction((s) => document.querySelector('#trHead .tr-subj') &&
      document.querySelector('#trHead .tr-subj').textContent === s, subject);
    assert.ok((await page.inputValue('#trSrc')).startsWith(subject + '\n\n'));
    await page.waitForFunction(() => document.getElementById('trOut').textContent !== '' ||
      document.querySelector('#trExtra .mt-nopack'));
  });

  await t.test('a direction the catalogue lacks offers AI and no download', async () => {
    await translate('Hello world', 'en', 'mt');
    await page.waitForSelector('#trExtra .mt-nopack');
    assert.match(await page.textContent('#trExtra .mt-nopack'), /English → Maltese/);
    assert.match(await page.textContent('#trExtra .mt-nopack'), /not in the offline catalogue/);
    assert.equal(await page.locator('#mtDl').count(), 0);
    assert.equal(await page.locator('#trExtra .mt-nopack button.ai').count(), 1);
  });

  await t.test('with no pack installed the offer names that and offers the import and AI', async () => {
    const offer = (lang) => page.evaluate((l) => {
      const prev = [L, MT.packs];
      L = l;
      MT.packs = {packs: [], catalog: []};
      const box = document.createElement('div');
      noPackBox(box, {missing: ['en_mt'], from: 'en'}, 'en', 'mt', null, () => {});
      [L, MT.packs] = prev;
      return {text: box.querySelector('#mtNone').textContent, imp: box.querySelector('#mtImport').textContent,
        ai: box.querySelectorAll('button.ai').length, noCat: /catalogue|каталоге/.test(box.textContent)};
    }, lang);
    assert.deepEqual(await offer('en'), {text: 'No language packs installed: import them (a .zip file) or translate with AI.',
      imp: 'Import packs', ai: 1, noCat: false});
    assert.deepEqual(await offer('ru'), {text: 'Языковые пакеты не установлены: импортируйте их (файл .zip) или переведите с ИИ.',
      imp: 'Импорт пакетов', ai: 1, noCat: false});
  });

  await t.test('the pack offer downloads German with its progress, then translates', async () => {
    await translate('Hallo Welt', 'de', 'en');
    await page.waitForSelector('#mtDl');
    const size = await page.evaluate((n) => fmtSize(n), dirSize('de_en'));
    assert.equal(await page.textContent('#mtDl'), `Download (${size})`);
    await page.click('#mtDl');
    await page.waitForFunction(() => /^Downloading… /.test(document.querySelector('.mt-dlstate').textContent));
    assert.match(await page.textContent('.mt-dlstate'), / \/ /);
    store.release();
    await page.waitForFunction(() => document.getElementById('trOut').textContent === 'Hello world');
    assert.equal(fs.existsSync(path.join(data, 'lang', 'de_en', 'pack.json')), true);
  });

  await t.test('with AI off, "What it asks (AI)" shows the rule summary with its note', async () => {
    await page.evaluate(() => api('/api/ai/config', {body: {key: 'sk-ant-test-key-1', enabled: false}}));
    await page.evaluate(() => aiState(true));
    const id = await page.evaluate(async () => (await api('/api/inbox/list')).items[0].id);
    await page.evaluate((x) => api('/api/message?id=' + encodeURIComponent(x)).then((m) => TRS.w.setMail(m, false)), id);
    await page.click('#trExplain');
    await page.waitForSelector('#trHead .sum-card');
    assert.equal(await page.textContent('#trHead .sum-note'),
      'AI is not available — summary by rules, offline. It is complete: every request and deadline in the e-mail.');
    assert.equal(await page.locator('#trHead .sum-card button.ai').count(), 0);
  });

  await t.test('the page in Russian keeps the widget\'s text and languages', async () => {
    await page.selectOption('#trFrom', 'ru');
    await page.selectOption('#trTo', 'ru');
    await page.fill('#trSrc', 'Привет мир');
    await page.evaluate(() => setLang('ru'));
    await page.waitForFunction(() => document.getElementById('trGo') && document.getElementById('trGo').textContent === 'Перевести');
    assert.equal(await page.inputValue('#trSrc'), 'Привет мир');
    assert.equal(await page.inputValue('#trFrom'), 'ru');
    await page.click('#trGo');
    await page.waitForSelector('#trChecks p.ok');
    assert.equal(await page.textContent('#trChecks p.ok'), 'Письмо уже на этом языке.');
    await page.evaluate(() => setLang('en'));
  });

  await t.test('no console errors', () => assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []));
});
