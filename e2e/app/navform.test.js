'use strict';
// The navigation script's parts in other views of the demo ship, in Debian's chromium against
// the real routes: the noon report's source tags, edited marks, notes and "Update from
// sources", and the daily consumption tab's checks before a save.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, strictPage, launchChromium} = require('../browser.js');
const {BIN, startProgram, stopProgram, laterRoute404, skipTips, remindersAnnounced} = require('../program.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);

test('report source tags and the consumption tab on the demo ship', {skip}, async (t) => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data);
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  const posts = [], autos = [];
  page.on('request', (r) => {
    const u = new URL(r.url());
    if (r.method() === 'POST') posts.push({path: u.pathname, body: r.postData() || ''});
    if (u.pathname === '/api/report/auto') autos.push(u.searchParams);
  });
  await page.goto(await prog.address);
  await page.waitForFunction(() => typeof STATE !== 'undefined' && STATE && STATE.profile);
  await remindersAnnounced(page);
  const open = async (hash, sel) => {
    await page.evaluate((h) => go(h), hash);
    await page.waitForSelector(sel);
  };
  const toastText = async (re) => {
    await page.waitForFunction((s) => new RegExp(s).test(document.querySelector('#toastRoot').textContent), re.source);
    return page.textContent('#toastRoot .toast-msg');
  };

  await t.test('the noon form: tags, edits kept through "Update from sources", the notes', async () => {
    await open('#/reports/noon', '#navNote');
    const auto = await page.evaluate(() => REP.auto);
    const keys = Object.keys(auto.src);
    assert.ok(keys.includes('latM') && keys.includes('dist'), keys.join());
    const marks = await page.evaluate((ks) => ks.map((k) => {
      const box = document.getElementById('rf-' + k).closest('.rf-f');
      return [k, box.dataset.src, box.classList.contains('has-src')];
    }), keys);
    assert.deepEqual(marks, keys.map((k) => [k, auto.src[k], true]));
    // The position's tag is on the degrees label of each half, once.
    assert.deepEqual(await page.$$eval('.rf-pos[data-key="latD"] .stag', (x) => x.map((n) => n.className)), ['stag s-dr']);
    assert.equal(await page.$$eval('.rf-robt .stag', (x) => x.length), 0);  // the ROB table has colours only

    await page.fill('#rf-latM', '44.0');
    assert.equal(await page.$eval('.rf-pos[data-key="latD"]', (n) => n.dataset.src), 'edited');
    assert.equal(await page.textContent('.rf-pos[data-key="latD"] .stag'), 'edited');
    await page.fill('#rf-dist', '123');
    await page.evaluate(() => {
      document.getElementById('rf-lonM').value = '0.0';  // set by code, not typed: no edit
    });
    await page.click('#navUpd');
    const msg = await toastText(/Fields updated/);
    const now = await page.evaluate(() => REP.auto.src);
    const n = Object.keys(now).filter((k) => !/^lat/.test(k) && k !== 'dist').length;
    assert.equal(msg, `Fields updated: ${n}. Your edits were kept.`);
    assert.equal(await page.inputValue('#rf-latM'), '44.0');
    assert.equal(await page.inputValue('#rf-dist'), '123');
    assert.equal(await page.$eval('.rf-pos[data-key="latD"]', (n) => n.dataset.src), 'edited');
    assert.match(await page.inputValue('#rf-lonM'), /^\d+\.\d$/);
    assert.notEqual(await page.inputValue('#rf-lonM'), '0.0');
    assert.equal(await page.$eval('.rf-pos[data-key="lonD"]', (n) => n.dataset.src), now.lonM);
    const q = autos.at(-1);
    assert.equal(q.get('type'), 'noon');
    assert.ok(q.get('date') && q.get('time') && q.get('tz'));

    const notes = await page.$$eval('#navNote .nav-n', (x) => x.map((n) => n.textContent));
    assert.ok(notes.some((s) => /^Deviation from DR position [\d.]+ NM \(DR .+\)$/.test(s)), notes.join('\n'));
    assert.ok(notes.some((s) => /^No chief engineer’s entry yet: ROB from /.test(s)), notes.join('\n'));
    // A new language redraws the form with its marks, the edited one too.
    await page.evaluate(() => setLang('ru'));
    await page.waitForFunction(() => /изменено/.test(document.querySelector('.rf-pos[data-key="latD"] .stag').textContent));
    assert.equal(await page.$eval('.rf-pos[data-key="lonD"] .stag', (n) => n.className), 'stag s-' + now.lonM);
    assert.match(await page.textContent('#navNote'), /Откуда значения:/);
    await page.evaluate(() => setLang('en'));
    await page.waitForFunction(() => /Where values come from/.test(document.querySelector('#navNote').textContent));
    await page.evaluate(() => (REP.base = JSON.stringify(rfCollect(REP.form))));  // leave without the guard
  });

  await t.test('daily consumption: bad and negative inputs block the save, 0 only for ROB', async () => {
    await open('#/fuel/cons?id=new', '#v-fuel .fl-table');
    const me = '#v-fuel [data-c="me"][data-g="vlsfo"]', ae = '#v-fuel [data-c="ae"][data-g="vlsfo"]';
    const rob = '#v-fuel [data-rob="vlsfo"]';
    for (const f of await page.$$('#v-fuel [data-c]')) await f.fill('');
    const before = posts.length;
    await page.fill(rob, '12a');
    await page.click('#flSave');
    assert.equal(await toastText(/number/), 'Must be a number');
    assert.ok(await page.$eval(rob, (n) => n.classList.contains('bad') && document.activeElement === n));
    await page.fill(rob, '0');
    await page.fill(me, '-2');
    await page.click('#flSave');
    await toastText(/Must be a number/);
    assert.ok(await page.$eval(me, (n) => n.classList.contains('bad') && document.activeElement === n));
    assert.equal(posts.filter((p) => p.path === '/api/fuel/days').length, posts.slice(0, before).filter((p) => p.path === '/api/fuel/days').length);
    await page.fill(me, '20');
    await page.fill(ae, '0');
    assert.equal(await page.textContent('#flCO2'), 'CO₂ for the period: 63.02 MT (IMO Cf estimate)');
    await page.click('#flSave');
    assert.equal(await toastText(/Engine entry saved/), 'Engine entry saved');
    const day = JSON.parse(posts.filter((p) => p.path === '/api/fuel/days').at(-1).body).day;
    assert.equal(day.cons.ae, undefined);
    assert.equal(day.cons.me.vlsfo, 20);
    assert.equal(day.rob.vlsfo, 0);
  });

  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
