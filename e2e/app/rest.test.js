'use strict';
// The hours-of-rest screen on the real demo ship (20 March 2025) in Debian's chromium: painting
// the month with the pointer, Shift ranges and keys, the draft and its undo, the server's check
// with its reason line and fix, the month tools and dialogs, the crew-day tab and its bulk fill.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, launchChromium, strictPage} = require('../browser.js');
const {noProgram, startProgram, stopProgram, laterRoute404, skipTips, remindersAnnounced} = require('../program.js');

const skip = skipReason || noProgram;
const CREW = 'crew-06';

// The centre of the cell of row k (day k + 1) and slot i.
async function cellAt(page, k, i) {
  const b = await page.locator(`#restGrid tr.rs-r[data-k="${k}"] td.c`).nth(i).boundingBox();
  return {x: b.x + b.width / 2, y: b.y + b.height / 2};
}

async function drag(page, from, to, back) {
  const a = await cellAt(page, ...from), b = await cellAt(page, ...to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, {steps: 4});
  if (back) await page.mouse.move(a.x, a.y, {steps: 4});
  await page.mouse.up();
}

// The cells the screen shows for a date: draft first, else stored, '' for no record.
function shown(page, date) {
  return page.evaluate((d) => {
    const day = rsDay(d);
    return day ? day.c : '';
  }, date);
}

// A text field of the screen, focused: keys typed inside a field.
async function tempField(page) {
  await page.evaluate(() => {
    let f = document.getElementById('rsTmp');
    if (!f) {
      f = document.createElement('input');
      f.id = 'rsTmp';
      document.getElementById('rsMonth').prepend(f);
    }
    f.focus();
  });
}

const draftDates = (page) => page.evaluate(() => Object.keys(RS.draft).sort());
const idle = (page) => page.waitForFunction(() => RS && !RS.chkPend);

// The month of CREW, once the grid stands still (pointer positions are taken from it).
async function openMonth(page, addr) {
  await page.goto(addr.replace(/#.*$/, '') + `#/rest?crew=${CREW}&month=2025-03&tab=month`);
  await page.waitForSelector('#restGrid tr.rs-r[data-k="30"]');
  await page.addStyleTag({content: '#topBar { display: none !important; }'});
  await page.waitForFunction(() => {
    const y = document.getElementById('restGrid').getBoundingClientRect().top;
    const same = window.rsTestY === y;
    window.rsTestY = y;
    return same && RS && !RS.chkPend;
  }, null, {polling: 200});
}

test('hours of rest: the month editor, its tools and the crew day', {skip}, async (t) => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data, {}, ['-now=2025-03-20T10:00Z']);
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  const addr = await prog.address;
  await page.goto(addr);
  await page.waitForSelector('#tdActions .td-card');
  await remindersAnnounced(page);

  await t.test('the demo month of the 2nd Engineer', async () => {
    await openMonth(page, addr);
    assert.equal(await page.locator('#restGrid tr.rs-r').count(), 31);
    assert.equal(await page.locator('#restGrid tr.rs-r[data-k="0"] td.c').count(), 48);
    // 01:00-02:00 is skipped on the four days the clocks were advanced.
    const hatched = await page.$$eval('#restGrid tr.rs-r', (rows) => rows.filter((r) => {
      const c = r.querySelectorAll('td.c');
      return c[2].classList.contains('sk') && c[3].classList.contains('sk') && !c[4].classList.contains('sk');
    }).length);
    assert.equal(hatched, 4);
    assert.ok(await page.locator('#restGrid td.c.bad').count() > 0, 'the night repair is outlined');
    assert.ok((await page.textContent('#v-rest')).includes('SB, ST are not rest (MLC A2.3.1: short breaks are not hours of rest)'));
  });

  await t.test('a drill suggestion is drawn dashed, accepted over work as DR, rejected as a draft of its own', async () => {
    const p = await page.evaluate(() => rsPending().find((x) => x.src === 'drill'));
    assert.ok(p, 'the demo drill of the 5th');
    const k = await page.evaluate((d) => RS.m.dates.indexOf(d), p.date);
    assert.match(await page.locator(`#restGrid tr.rs-r[data-k="${k}"] td.c`).nth(p.a).getAttribute('class'), /\bsg2\b/);
    const before = await shown(page, p.date);
    await page.click(`#rsSugg [data-acc="${p.id}"]`);
    assert.equal(await page.textContent('#toastRoot .toast-msg'), 'Accepted — save the month');
    const after = await shown(page, p.date);
    assert.equal(after.slice(p.a, p.b), '2'.repeat(p.b - p.a));
    assert.equal(after.slice(0, p.a) + after.slice(p.b), before.slice(0, p.a) + before.slice(p.b));
    assert.equal(await page.locator(`#rsSugg [data-acc="${p.id}"]`).count(), 0);
    await page.keyboard.press('Control+z');
    await page.click(`#rsSugg [data-rej="${p.id}"]`);
    assert.deepEqual(await draftDates(page), []);
    assert.equal(await page.textContent('#rsDirty'), 'unsaved');
    assert.equal(await page.isDisabled('#btnRestSave'), false);
    await page.keyboard.press('Control+z');
    assert.equal(await page.isDisabled('#btnRestSave'), true);
  });

  await t.test('a failing check keeps the draft', async () => {
    await page.evaluate(() => {
      RS.crew = 'crew-99';
      rsFocus(0, 0, false);
      rsMark('w');
    });
    await page.waitForFunction(() => !RS.chkPend);
    assert.equal(await page.textContent('#toastRoot .toast-msg'), 'The program did not understand the request. Reload the page and try again.');
    assert.deepEqual(await draftDates(page), ['2025-03-01']);
    await page.evaluate(() => {
      RS.crew = 'crew-06';
      rsTake(RS.m);
    });
  });

  // Day work on 1-20 March, a 60-minute advance at 02:00 on the 9th, a retard at 02:00 on the 15th.
  await page.evaluate(async (crew) => {
    await api('/api/rest/apply', {body: {crew: [crew], from: '2025-03-01', to: '2025-03-20', tpl: 'day', overwrite: true,
      month: '2025-03'}});
    await api('/api/rest/clock', {body: {date: '2025-03-09', changes: [{min: 60, at: 4}]}});
    await api('/api/rest/clock', {body: {date: '2025-03-15', changes: [{min: -60, at: 4}]}});
  }, CREW);
  await openMonth(page, addr);
  const stored10 = await shown(page, '2025-03-10');
  const stored11 = await shown(page, '2025-03-11');

  await t.test('a drag paints a rectangle and dragging back restores the rows it left', async () => {
    await page.keyboard.press('4');  // PN
    assert.equal(await page.evaluate(() => RS.tool), 'n');
    await drag(page, [9, 12], [11, 15], false);
    for (const d of ['2025-03-10', '2025-03-11', '2025-03-12']) {
      const c = await shown(page, d);
      assert.equal(c.slice(12, 16), 'nnnn', d);
      assert.equal(c.slice(0, 12) + c.slice(16), stored10.slice(0, 12) + stored10.slice(16), d);
    }
    await page.keyboard.press('Control+z');
    assert.deepEqual(await draftDates(page), []);
    await drag(page, [9, 12], [11, 15], true);
    assert.deepEqual(await draftDates(page), ['2025-03-10']);
    assert.equal(await shown(page, '2025-03-11'), stored11);
    await page.keyboard.press('Control+z');
  });

  await t.test('Shift+click runs across midnight; skipped cells take no paint; a day painted back leaves the draft', async () => {
    await page.keyboard.press('1');  // SW
    const a = await cellAt(page, 9, 44), b = await cellAt(page, 10, 4);
    await page.mouse.click(a.x, a.y);
    await page.keyboard.down('Shift');
    await page.mouse.click(b.x, b.y);
    await page.keyboard.up('Shift');
    assert.equal((await shown(page, '2025-03-10')).slice(44), 'wwww');
    assert.equal((await shown(page, '2025-03-11')).slice(0, 5), 'wwwww');
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Control+z');
    assert.deepEqual(await draftDates(page), []);
    assert.equal(await page.isDisabled('#btnRestSave'), true);
    // The 9th: 02:00-03:00 does not exist that day.
    await drag(page, [8, 2], [8, 7], false);
    const c9 = await shown(page, '2025-03-09');
    assert.equal(c9.slice(2, 8), 'ww00ww');
    assert.equal(await page.locator('#restGrid tr.rs-r[data-k="8"] td.c').nth(4).getAttribute('class').then((s) => /\bsk\b/.test(s)), true);
    await idle(page);
    // 23-hour day: 8 h day work + 2 h painted = 10 h work, 13 h rest.
    assert.equal(await page.textContent('#restGrid tr.rs-r[data-k="8"] td.r'), '13.0');
    // Painting the cells back to rest: the date leaves the draft, Save is disabled again.
    await page.keyboard.press('0');
    await drag(page, [8, 2], [8, 7], false);
    assert.deepEqual(await draftDates(page), []);
    assert.equal(await page.isDisabled('#btnRestSave'), true);
    assert.equal(await page.isHidden('#rsDirty'), true);
  });

  await t.test('the check outlines the breach, words the reason and applies the fix', async () => {
    await page.keyboard.press('1');
    await drag(page, [11, 0], [11, 35], false);
    await page.waitForSelector('#restGrid tr.rs-why[data-k="11"]:not([hidden]) .rs-fixb');
    const why = await page.textContent('#restGrid tr.rs-why[data-k="11"]');
    assert.match(why, /Rest \d+(\.\d)? h in 24 h — less than 10 h/);
    assert.match(why, /→ OK/);
    assert.ok(await page.locator('#restGrid tr.rs-r[data-k="11"] td.c.bad').count() > 0);
    assert.ok((await page.textContent('#restIssues')).includes('Rest'));
    await page.click('#restGrid tr.rs-why[data-k="11"] .rs-fixb');
    assert.equal(await page.textContent('#toastRoot .toast-msg'), 'Fixed — check and save');
    await idle(page);
  });

  await t.test('switching the month with a draft asks first; Cancel keeps everything', async () => {
    const before = await draftDates(page);
    assert.ok(before.length > 0);
    await page.click('#rsNext');
    await page.waitForSelector('.modal h2');
    assert.equal(await page.textContent('.modal h2'), 'Save the changes?');
    await page.click('.modal-foot button:has-text("Cancel")');
    assert.deepEqual(await draftDates(page), before);
    assert.equal(await page.evaluate(() => RS.month), '2025-03');
  });

  await t.test('the clock dialog refuses a draft, then an unreadable time', async () => {
    await page.click('#rsClock');
    assert.equal(await page.textContent('#toastRoot .toast-msg'), 'Save the month first: a clock change affects the whole crew.');
    assert.equal(await page.locator('.modal').count(), 0);
    // Ctrl+S saves from inside a field too.
    await tempField(page);
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => Object.keys(RS.draft).length === 0);
    assert.equal(await page.textContent('#toastRoot .toast-msg'), 'Saved');
    await page.click('#rsClock');
    await page.click('#rsClAdd');
    await page.fill('.rs-clt', '2:5x');
    await page.click('.modal-foot button.primary');
    assert.match(await page.textContent('#rsClErr'), /Could not read the time “2:5x”/);
    assert.equal(await page.locator('.modal').count(), 1);
    await page.click('.modal-x');
  });

  await t.test('digits pick tools only outside fields; 200 undo steps at most', async () => {
    await tempField(page);
    await page.keyboard.press('3');
    assert.equal(await page.evaluate(() => RS.tool), 'w');
    await page.evaluate(() => document.getElementById('rsTmp').remove());
    await page.locator('#restGrid').focus();
    await page.keyboard.press('3');
    assert.equal(await page.evaluate(() => RS.tool), 'p');
    const n = await page.evaluate(() => {
      rsFocus(0, 0, false);
      for (let i = 0; i < 201; i++) rsMark(i % 2 ? 'w' : 'p');
      return RS.undo.length;
    });
    assert.equal(n, 200);
    for (let i = 0; i < 201; i++) await page.evaluate(() => rsUndo(-1));
    // The first change stays: its snapshot was dropped.
    assert.equal(await page.evaluate(() => Object.keys(RS.draft).length), 1);
    assert.equal(await page.evaluate(() => RS.draft['2025-03-01'].c[0]), 'p');
  });

  await t.test('the keyboard moves, marks and clears cells and says what it did', async () => {
    await page.evaluate(() => rsFocus(2, 10, false));
    await page.locator('#restGrid').focus();
    await page.keyboard.press('Space');
    await page.keyboard.press('Shift+ArrowRight');
    assert.equal((await shown(page, '2025-03-03')).slice(10, 12), 'pp');
    await page.keyboard.press('Delete');
    assert.equal((await shown(page, '2025-03-03')).slice(10, 12), 'p0');
    assert.equal(await page.textContent('#rsLive'), '03 Mar, 05:30 — Rest');
    await page.keyboard.press('PageDown');
    await page.keyboard.press('End');
    assert.deepEqual(await page.evaluate(() => [RS.focus.k, RS.focus.i]), [9, 47]);
    assert.match(await page.locator('#restGrid tr.rs-r[data-k="9"] td.c').nth(47).getAttribute('class'), /\bfoc\b/);
  });

  await t.test('day as text reads by the shared rules; same as yesterday; copy week stays in the month', async () => {
    await page.evaluate(() => rsDayDialog('2025-03-22'));
    await page.fill('#rsDWork', '25:00-26:00');
    assert.match(await page.textContent('#rsDErr'), /Could not read “25:00-26:00”/);
    await page.fill('#rsDWork', 'SW 22:00-02:00, 04:10-08:15');
    await page.click('.modal-foot button.primary');
    assert.equal(await shown(page, '2025-03-22'), 'wwww0000' + 'w'.repeat(9) + '0'.repeat(27) + 'wwww');
    await page.evaluate(() => rsFocus(22, 0, false));
    await page.click('#rsAsYest');
    assert.equal(await shown(page, '2025-03-23'), await shown(page, '2025-03-22'));
    // Thursday 27th: its week's Mon 24 … Sun 30 onto 31 (only Monday is in the month).
    await page.evaluate(() => rsFocus(26, 0, false));
    await page.click('#rsCopyWeek');
    assert.equal(await page.textContent('#toastRoot .toast-msg'), 'Copied 0 days');
    await page.evaluate(() => rsFocus(17, 0, false));  // Tue 18th: Mon 17 … Sun 23 onto 24 … 30
    await page.click('#rsCopyWeek');
    // 17-20, 22 and 23; the 21st has no day.
    assert.equal(await page.textContent('#toastRoot .toast-msg'), 'Copied 6 days');
    assert.equal(await shown(page, '2025-03-29'), await shown(page, '2025-03-22'));
    assert.equal(await shown(page, '2025-03-28'), '');
  });

  await t.test('fill from a template: only empty days from today on', async () => {
    await page.evaluate(() => rsTake(RS.m));
    await page.click('#rsFill');
    await page.selectOption('#rsFTpl', 'w04');
    await page.check('#rsFToday');
    await page.click('.modal-foot button.primary');
    await page.waitForFunction(() => Object.keys(RS.draft).length > 0);
    const want = Array.from({length: 11}, (_, i) => '2025-03-' + String(21 + i));
    assert.deepEqual(await draftDates(page), want);
    assert.match(await page.textContent('#toastRoot .toast-msg'), /^Filled 11 days — check and save$/);
  });

  await t.test('crew day: fill empty rows counts the days others entered meanwhile', async () => {
    await page.evaluate(() => rsTake(RS.m));
    await page.evaluate(() => rsLoadView('2025-03-26'));
    await page.click('.tabbar [data-tab-id="today"]');
    await page.waitForFunction(() => RS.date === '2025-03-26' && document.getElementById('rsFillEmpty'));
    const empty = await page.evaluate(() => RS.v.people.filter((p) => p.inCrew !== false && !p.days['2025-03-26']).map((p) => p.id));
    assert.ok(empty.length > 2);
    // Two of them get a day behind the shown table's back.
    await page.evaluate(async (two) => {
      await api('/api/rest/apply', {body: {crew: two, from: '2025-03-26', to: '2025-03-26', tpl: '*', month: '2025-03'}});
    }, empty.slice(0, 2));
    await page.click('#rsFillEmpty');
    await page.waitForFunction(() => {
      const n = document.querySelector('#toastRoot .toast-msg');
      return n && /^Days filled/.test(n.textContent);
    });
    assert.equal(await page.textContent('#toastRoot .toast-msg'), `Days filled: ${empty.length - 2} · already entered: 2`);
    assert.equal(await page.evaluate(() => RS.v.people.filter((p) => p.inCrew !== false && !p.days['2025-03-26']).length), 0);
  });

  await t.test('crew day: fill empty rows calls nothing when nobody is empty', async () => {
    await page.evaluate(() => rsTake(RS.m));
    const ids = await page.evaluate(() => RS.v.people.filter((p) => p.inCrew !== false).map((p) => p.id));
    await page.evaluate(async (list) => {
      await api('/api/rest/apply', {body: {crew: list, from: '2025-03-20', to: '2025-03-20', tpl: '*', month: '2025-03'}});
    }, ids);
    await page.evaluate(() => rsLoadView('2025-03-20'));
    await page.click('.tabbar [data-tab-id="today"]');
    await page.waitForSelector('#rsFillEmpty');
    let calls = 0;
    page.on('request', (r) => r.url().includes('/api/rest/apply') && calls++);
    await page.click('#rsFillEmpty');
    assert.equal(await page.textContent('#toastRoot .toast-msg'), 'Days filled: 0');
    assert.equal(calls, 0);
    assert.equal(await page.locator('#rsToday tbody tr').count(), ids.length);
  });

  await t.test('crew day counts the repeated hour like the month tab', async () => {
    // The 15th repeats 01:00-02:00; the stored x says that hour was worked the second time.
    await page.evaluate(async (crew) => {
      const c = '00' + 'ss' + '0'.repeat(12) + 's'.repeat(8) + '0'.repeat(24);
      await api('/api/rest/day', {body: {crew, date: '2025-03-15', c, x: '11'}});
    }, CREW);
    await openMonth(page, addr);
    const month = await page.textContent('#restGrid tr.rs-r[data-k="14"] td.r');
    await page.evaluate(() => rsLoadView('2025-03-15'));
    await page.click('.tabbar [data-tab-id="today"]');
    await page.waitForFunction(() => RS.date === '2025-03-15' && document.getElementById('rsDDate'));
    const n = await page.evaluate((crew) => RS.v.people.findIndex((p) => p.id === crew), CREW);
    const day = await page.textContent(`#rsToday tbody tr[data-n="${n}"] td:nth-child(4)`);
    assert.equal(month, '19.0');  // 25 h, of which 6 h worked (1 h of it the repeated hour)
    assert.equal(day, month);
    await page.click('.tabbar [data-tab-id="month"]');
  });

  await t.test('a sign-on date that cannot be read clears nothing; a readable one is stored', async () => {
    const on = await page.evaluate(() => RS.m.person.on);
    assert.ok(on);
    let calls = 0;
    const count = (r) => r.url().includes('/api/rest/person') && calls++;
    page.on('request', count);
    await page.fill('#rsOn', '31 Foo');
    await page.locator('#rsOn').blur();
    assert.equal(await page.inputValue('#rsOn'), '31 Foo');
    assert.equal(calls, 0);
    await page.fill('#rsOn', '05.12.2024');
    const saved = page.waitForResponse((r) => r.url().includes('/api/rest/month'));
    await page.locator('#rsOn').blur();
    await saved;
    await page.waitForFunction(() => RS.m.person.on === '2024-12-05');
    assert.equal(calls, 1);
    page.off('request', count);
  });

  await t.test('templates, rules and the summary keep to their checks', async () => {
    // The built-ins are shown in English by the names they are stored under.
    const names = await page.evaluate(() => RS.m.templates.filter((x) => x.builtin).map((x) => [x.name, rsTplName(x)]));
    assert.equal(names.length, 7);
    for (const [stored, shown] of names) assert.equal(shown, stored);
    await page.click('.tabbar [data-tab-id="tpl"]');
    await page.click('#rsTplAdd');
    const rows = page.locator('#rsTplList .rs-tr');
    const last = rows.nth((await rows.count()) - 1);
    await last.locator('[data-f="name"]').fill('Bad one');
    await last.locator('[data-f="work"]').fill('SW 25:00-26:00');
    await page.click('#rsTplSave');
    assert.equal(await page.textContent('#toastRoot .toast-msg'), 'Could not read “SW 25:00-26:00” — write e.g. 04:00-08:00, 16:00-20:00');
    assert.equal(await page.evaluate(() => RS.m.templates.some((x) => x.name === 'Bad one')), false);
    // The rank's own template chosen for the person becomes the person's own.
    const rankTpl = await page.evaluate(() => RS.m.person.tplRank);
    await page.selectOption(`#rsTplWho select[data-id="${CREW}"]`, rankTpl);
    await page.waitForFunction((id) => RS.m.person.tplOwn === id, rankTpl);
    assert.equal(await page.inputValue('#rsTplSel'), rankTpl);

    await page.click('.tabbar [data-tab-id="month"]');
    await page.selectOption('#rsRule', 'exc');
    await page.waitForFunction(() => RS.m.rules.preset === 'exc');
    await page.click('#rsRulesBtn');
    assert.equal(await page.isVisible('#rsRExc'), true);
    await page.click('.modal [data-p="std"]');
    assert.equal(await page.isVisible('#rsRExc'), false);
    await page.fill('.modal [data-n="maxPeriods"]', '2,6');
    assert.equal(await page.isVisible('#rsRExc'), true);
    assert.equal(await page.evaluate(() => document.querySelector('.modal [data-p="custom"]').classList.contains('on')), true);
    await page.click('.modal-foot button.primary');
    await page.waitForFunction(() => RS.m.rules.maxPeriods === 3 && RS.m.rules.preset === 'custom');
    assert.equal(await page.locator('.modal').count(), 0);

    await page.click('.tabbar [data-tab-id="docs"]');
    await page.click('#rsSumBtn');
    await page.waitForSelector('#rsRemarks');
    await page.fill('#rsRemarks', 'Extra rest given on the 13th.');
    const dl = page.waitForEvent('download');
    await page.click('.modal-foot button:has-text("Excel")');
    await dl;
    const v = await page.evaluate(() => api('/api/rest?month=2025-03'));
    assert.equal(v.remarks, 'Extra rest given on the 13th.');
    await page.click('.modal-x');
  });

  await t.test('the import dialog reads a sheet and loads only empty days when asked', async () => {
    const rows = ['Date,<img src=x onerror=alert(1)>,End,Start,End', '2025-03-20,08:00,12:00,13:00,17:00', '2025-03-27,06:00,10:00,16:00,18:00'];
    await page.setInputFiles('#rsImpFile', {name: 'grid.csv', mimeType: 'text/csv', buffer: Buffer.from(rows.join('\n'))});
    await page.waitForSelector('#rsIHead');
    const heads = await page.$$eval('#rsIHead option', (os) => os.map((o) => o.textContent));
    assert.equal(heads[0], 'no header');
    assert.ok(heads.length <= 16);
    // A header cell is text, never markup.
    const cols = await page.$$eval('#rsIDate option', (os) => os.map((o) => o.textContent));
    assert.equal(cols[1], '2 · <img src=x onerror');
    assert.equal(await page.locator('.modal img').count(), 0);
    await page.selectOption('#rsIMode', 'times');
    await page.waitForSelector('#rsIPairs');
    // Pairs that cannot be read are marked and not sent.
    let sent0 = 0;
    const count = (r) => r.url().includes('/api/rest/import') && sent0++;
    page.on('request', count);
    await page.fill('#rsIPairs', '2-x');
    await page.locator('#rsIPairs').blur();
    assert.equal(await page.evaluate(() => document.getElementById('rsIPairs').classList.contains('bad')), true);
    assert.equal(sent0, 0);
    page.off('request', count);
    await page.fill('#rsIPairs', '2-3; 4-5');
    const sent = page.waitForResponse((r) => r.url().includes('/api/rest/import'));
    await page.locator('#rsIPairs').blur();
    await sent;
    // The map sent with the file: pairs of column numbers less one.
    assert.equal(await page.evaluate(() => JSON.stringify(RS.impMap.pairs)), '[[1,2],[3,4]]');
    await page.waitForFunction(() => document.querySelectorAll('.rs-implist > div').length === 2);
    await page.check('input[name="rsIOnly"][value="empty"]');
    await page.click('.modal-foot button.primary');
    // The 20th has a stored day and stays; the 27th had none and is loaded.
    assert.deepEqual(await draftDates(page), ['2025-03-27']);
    const got = (await shown(page, '2025-03-27')).replace(/[^0]/g, 'x');
    assert.equal(got, '0'.repeat(12) + 'x'.repeat(8) + '0'.repeat(12) + 'x'.repeat(4) + '0'.repeat(12));
    assert.equal(await page.evaluate(() => TAB_CHOSEN.rest), 'month');
    await page.evaluate(() => rsTake(RS.m));
  });

  // The refused check is the test's own.
  const own = (p) => p === '400 /api/rest/check' || /status of 400/.test(p);
  assert.deepEqual(problems.filter((p) => !laterRoute404(p) && !own(p)), []);
});
