'use strict';
// The fuel and tanks page of the demo ship in Debian's chromium: the engine-room menu, the
// suggestion card of a ship whose tanks were deleted, the sounding round's number input and computation,
// saving a round, the previous rounds a page at a time, "Use as ROB" into a noon report, and the calibration grid's trim columns.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, strictPage, launchChromium} = require('../browser.js');
const {BIN, startProgram, stopProgram, laterRoute404, skipTips} = require('../program.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);

const TANK = {name: 'VLSFO 1P', grade: 'vlsfo', capacity: 500, method: 'sounding',
  cal: {kind: 'sounding', trims: [], rows: [{h: 0, v: [0]}, {h: 100, v: [50]}, {h: 200, v: [100]}]}};

test('the fuel and tanks page on the demo ship', {skip}, async (t) => {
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
  const calcs = [], saves = [];
  page.on('request', (r) => {
    const p = new URL(r.url()).pathname;
    if (p === '/api/eng/round/calc') calcs.push(JSON.parse(r.postData()));
    if (p === '/api/eng/rounds' && r.method() === 'POST') saves.push(JSON.parse(r.postData()));
  });
  await page.goto(await prog.address);
  await page.waitForSelector('#tdActions .td-card');
  const go = async (hash, sel) => {
    await page.evaluate((h) => { window.location.hash = h; }, hash);
    await page.waitForSelector(sel);
  };

  await t.test('the engine room menu and the suggestion card without tanks', async () => {
    const more = await page.$('.nav-more[aria-expanded="false"]');
    if (more) await more.click();
    const labels = await page.evaluate(() => {
      const out = [];
      let on = false;
      for (const n of document.querySelectorAll('#nav > *')) {
        if (n.classList.contains('nav-h')) on = n.textContent === 'Engine room';
        else if (on && n.classList.contains('nav-i')) out.push(n.querySelector('.nav-l').textContent);
      }
      return out;
    });
    assert.deepEqual(labels, ['Fuel and tanks', 'Oil Record Book', 'Running hours', 'Ship’s PMS']);
    // The demo's tanks go, so the page shows the card of a ship without tanks.
    await page.evaluate(async () => {
      for (const tk of (await api('/api/eng/tanks')).tanks) await api('/api/eng/tanks', {body: {delete: tk.id}});
    });
    await go('#/fuel', '#v-fuel .eng-suggest');
    assert.equal(await page.$('#v-fuel .eng-lines'), null);
    // The suggestion route offers the usual tanks with the grades of the demo's reports.
    const sg = await page.evaluate(() => api('/api/eng/suggest'));
    assert.equal(sg.tanksFrom, 'reports');
    const card = await page.textContent('#v-fuel .eng-suggest');
    assert.match(card, /^Suggested tanksFuel grades are taken from your reports\./);
    assert.ok(card.includes(sg.tanks[0].name) && card.includes('Add these ' + sg.tanks.length), card);
  });

  await t.test('a typed reading goes to the computation as a number', async () => {
    await page.evaluate((tank) => api('/api/eng/tanks', {body: {tank}}), TANK);
    await go('#/fuel?id=new', '#v-fuel .eng-lines tr[data-line]');
    const reading = '#v-fuel tr[data-line] [data-f="reading"]';
    const vObs = '#v-fuel tr[data-line] [data-r="vObs"]';
    await page.fill('#v-fuel tr[data-line] [data-f="dens"]', '0,95');
    await page.fill(reading, '12,5');
    await page.waitForFunction((s) => document.querySelector(s).textContent !== '', vObs);
    assert.equal(calcs.at(-1).lines[0].reading, 12.5);
    assert.equal(calcs.at(-1).lines[0].dens, 0.95);
    assert.equal(await page.textContent(vObs), '6.250');

    await page.fill(reading, '12a');
    await page.waitForFunction((s) => document.querySelector(s).textContent === '', vObs);
    assert.equal(calcs.at(-1).lines[0].reading, null);

    // Above the table and no temperature: both warnings, joined.
    await page.fill(reading, '250');
    await page.waitForFunction(() => / · /.test(document.querySelector('#v-fuel tr[data-line] [data-w]').textContent));
    assert.equal(await page.textContent('#v-fuel tr[data-line] [data-w]'),
      'above the table — last row used · no temperature — 15 °C used');

    // A change of language redraws the tab and keeps what was typed.
    await page.evaluate(() => setLang('ru'));
    await page.waitForFunction(() => /ниже|выше/.test(document.querySelector('#v-fuel tr[data-line] [data-w]').textContent));
    assert.equal(await page.inputValue(reading), '250');
    assert.equal(await page.inputValue('#v-fuel tr[data-line] [data-f="dens"]'), '0.95');
    await page.evaluate(() => setLang('en'));
    await page.waitForFunction(() => /above/.test(document.querySelector('#v-fuel tr[data-line] [data-w]').textContent));
  });

  await t.test('saving the round puts its id in the address', async () => {
    await page.fill('#v-fuel tr[data-line] [data-f="reading"]', '150');
    await page.click('#engSave');
    await page.waitForFunction(() => /[?&]id=[0-9a-f]{16}/.test(window.location.hash));
    assert.match(await page.textContent('#toastRoot'), /Round saved/);
    await page.waitForSelector('#v-fuel #engPrev tr[data-id]');
  });

  await t.test('the previous rounds come a page at a time', async () => {
    const all = await page.evaluate(async () => {
      const tank = (await api('/api/eng/round?id=new')).round.lines[0].tank;
      for (let d = 1; d <= 30; d++) {
        const date = '2025-01-' + String(d).padStart(2, '0');
        await api('/api/eng/rounds', {body: {round: {date, time: '08:00', lines: [{tank, reading: 50}]}}});
      }
      return (await api('/api/eng/rounds')).rounds.length;
    });
    await go('#/fuel?id=new', '#v-fuel #engPrev tr[data-id]');
    assert.equal(await page.$$eval('#engPrev tr[data-id]', (x) => x.length), 30);
    assert.equal(await page.textContent('#engOlder'), 'Show earlier');
    await page.evaluate(() => setLang('ru'));
    await page.waitForFunction(() => (document.querySelector('#engOlder') || {}).textContent === 'Показать более ранние');
    await page.evaluate(() => setLang('en'));
    await page.waitForSelector('#engOlder');
    await page.click('#engOlder');
    await page.waitForFunction((n) => document.querySelectorAll('#engPrev tr[data-id]').length === n, all);
    assert.equal(await page.$('#engOlder'), null);
    // The oldest round is last.
    assert.match(await page.textContent('#engPrev tr[data-id]:last-child'), /^01 Jan 2025/);
  });

  await t.test('an entry older than the listed page opens from its address and after its save', async () => {
    const oldest = await page.evaluate(async () => {
      for (let d = 1; d <= 25; d++) {
        await api('/api/fuel/days', {body: {day: {date: '2024-03-' + String(d).padStart(2, '0'), time: '12:00', rob: {vlsfo: 300 - d}}}});
      }
      return (await api('/api/fuel/days')).days.find((x) => x.date === '2024-03-01').id;
    });
    await go('#/fuel/cons?id=' + oldest, '#v-fuel .fl-form h3');
    await page.waitForFunction(() => /^Entry of 01 Mar 2024/.test(document.querySelector('#v-fuel .fl-form h3').textContent));
    // The save draws the form anew: the marked heading goes, and the new one names the same entry.
    await page.evaluate(() => { document.querySelector('#v-fuel .fl-form h3').dataset.old = '1'; });
    await page.click('#flSave');
    await page.waitForFunction(() => {
      const h = document.querySelector('#v-fuel .fl-form h3');
      return h && !h.dataset.old;
    });
    assert.equal(await page.evaluate(() => window.location.hash), '#/fuel/cons?id=' + oldest);
    assert.match(await page.textContent('#v-fuel .fl-form h3'), /^Entry of 01 Mar 2024/);
  });

  await t.test('"Use as ROB" saves a new round quietly and opens the noon report', async () => {
    await go('#/fuel?id=new', '#v-fuel .eng-lines tr[data-line]');
    await page.fill('#v-fuel tr[data-line] [data-f="dens"]', '0.95');
    await page.fill('#v-fuel tr[data-line] [data-f="reading"]', '100');
    await page.waitForFunction(() => VIEWS.fuel.st && VIEWS.fuel.st.calc && (VIEWS.fuel.st.calc.totals || []).length);
    const before = saves.length;
    await page.click('#engRob');
    await page.getByRole('button', {name: 'Noon', exact: true}).click();
    await page.waitForFunction(() => window.location.hash.startsWith('#/reports/noon?'));
    assert.equal(saves.length, before + 1);
    const q = new URLSearchParams((await page.evaluate(() => window.location.hash)).split('?')[1]);
    assert.ok(q.get('rob_vlsfo'));
    assert.match(q.get('snd'), /^[0-9a-f]{16}$/);
    await page.waitForSelector('.rf-rob .eng-robnote');
    assert.match(await page.textContent('.eng-robbtn'), /^From tank soundings · /);
    assert.match(await page.textContent('.eng-robnote'), /^ROB taken from the tank sounding round of .+ — please check$/);
    assert.equal(await page.inputValue('#rf-rob_vlsfo'), q.get('rob_vlsfo'));
  });

  await t.test('removing the second of two trim columns leaves a table without trims', async () => {
    await go('#/fuel/tanks', '#v-fuel .eng-tanks tr[data-i]');
    await page.click('#v-fuel .eng-tanks tr[data-i]');
    await page.waitForSelector('.eng-editor .eng-grid');
    await page.click('#etCol');
    assert.equal(await page.$$eval('.eng-editor [data-trim]', (x) => x.length), 2);
    await page.fill('.eng-editor tr[data-row="1"] [data-v] >> nth=1', '55');
    await page.click('.eng-editor [data-rmcol="1"]');
    assert.equal(await page.$$eval('.eng-editor [data-trim]', (x) => x.length), 0);
    const vols = await page.$$eval('.eng-editor tr[data-row]', (rows) => rows.map((r) =>
      Array.from(r.querySelectorAll('[data-v]')).map((f) => f.value)));
    assert.deepEqual(vols, [['0'], ['50'], ['100']]);
  });

  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
