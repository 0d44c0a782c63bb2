'use strict';
// The date check of the real demo ship (frozen at 2025-03-20 10:00 UTC) in Debian's chromium,
// with two folder files that disagree on a load line certificate's expiry: the tiles, the
// filters, the port margin, a choice in the conflict, the exports, the Today card and the
// Russian screen.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, strictPage, launchChromium} = require('../browser.js');
const {BIN, startProgram, stopProgram, laterRoute404, skipTips} = require('../program.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);

// Two index entries of one certificate number; the first one's name holds markup.
function seedFolderIndex(data) {
  const entry = (rel, name, number, expires) => ({key: 'f1/' + rel, folder: 'f1', rel, size: 10,
    mtime: '2025-03-01T00:00:00Z', kind: 'cert', status: 'done', read: '2025-03-01T00:00:00Z',
    certs: [{name, number, expires}]});
  const entries = {
    'f1/list.xlsx': entry('list.xlsx', '<img src=x>Load Line', 'LL-1234', '2026-01-10'),
    'f1/ll.pdf': entry('ll.pdf', 'Load Line', 'll 1234', '2026-01-11'),
  };
  fs.mkdirSync(data, {recursive: true});
  fs.writeFileSync(path.join(data, 'folderindex.json'), JSON.stringify({entries}));
}

test('the date check on the demo ship', {skip}, async (t) => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  seedFolderIndex(data);
  const prog = startProgram(data, {}, ['-now=2025-03-20T10:00Z']);
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  const posts = [];
  page.on('request', (r) => {
    if (r.method() === 'POST' && new URL(r.url()).pathname === '/api/datecheck/conf') posts.push(JSON.parse(r.postData()));
  });
  const launch = await prog.address;
  await page.goto(launch);
  await page.waitForSelector('#tdActions .td-card');
  // The two files above are the folders' part of this check: the demo folder is disconnected
  // before the folder loop first reads it.
  await page.evaluate(() => api('/api/folders', {body: {delete: 'demo-folder'}}));

  await t.test('the Today card after the port call lists at most five and sets the counter', async () => {
    await page.getByRole('tab', {name: /voyage/i}).click();
    await page.waitForSelector('#tdPort + #tdDc .dc-td-l');
    const n = await page.$$eval('#tdDc .dc-td-l li', (li) => li.length);
    assert.equal(n, 5);
    assert.match(await page.textContent('#tdDc'), /urgent \d+ · soon \d+ · conflicts 1/);
    const cnt = await page.textContent('.nav-i[data-key="datecheck"] .cnt.bad');
    assert.ok(Number(cnt) > 0);
    assert.equal(await page.textContent('.nav-i[data-key="datecheck"] .nav-l'), 'Date check');
  });

  await t.test('tiles, a filter from the address kept over a redraw, and the port line', async () => {
    await page.evaluate(() => { window.location.hash = '#/datecheck?f=survey'; });
    await page.waitForSelector('#v-datecheck .dc-tiles');
    const tiles = await page.$$eval('.dc-tile', (b) => b.map((x) => x.dataset.tile));
    assert.deepEqual(tiles, ['bad', 'warn', 'conflict', 'survey']);
    assert.equal(await page.textContent('.dc-f[aria-pressed="true"]'), await page.textContent('.dc-f[data-f="survey"]'));
    assert.match(await page.textContent('.dc-f[aria-pressed="true"]'), /^Surveys/);
    assert.match(await page.textContent('.dc-port'), /^Next port: Singapore · ETA \d\d \w{3} \d\d:\d\d LT/);
    const rows = await page.$$eval('.dc-row', (r) => r.map((x) => x.dataset.id));
    assert.ok(rows.every((id) => id.startsWith('s:')), rows.join());

    await page.fill('#dcMargin', '120');
    // The reply redraws the view with a new field: type again only after that.
    const saved = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/datecheck/conf');
    await page.press('#dcMargin', 'Tab');
    await saved;
    await page.waitForFunction(() => document.querySelector('#dcMargin').value === '90' && VIEWS.datecheck.d.portDays === 90);
    await page.fill('#dcMargin', 'abc');
    await page.press('#dcMargin', 'Tab');
    await page.waitForFunction(() => document.querySelector('#dcMargin') && VIEWS.datecheck.d.portDays === 0);
    assert.deepEqual(posts, [{portDays: 90}, {portDays: 0}]);
    assert.match(await page.textContent('.dc-f[aria-pressed="true"]'), /^Surveys/);  // redrawn, still surveys
  });

  await t.test('an empty filter says all is good', async () => {
    await page.click('.dc-f[data-f="bad"]');
    assert.equal(await page.textContent('.dc-ok'), 'All good — no expiries or conflicts that need attention.');
  });

  await t.test('"This is right" stores the choice', async () => {
    await page.click('.dc-tile[data-tile="conflict"]');
    const row = '.dc-row[data-id="x:cert:ll1234|expires"]';
    await page.waitForSelector(row);
    // The title from the file is text, not markup.
    assert.equal(await page.$$eval(row + ' img', (i) => i.length), 0);
    assert.match(await page.textContent(row + ' b'), /^<img src=x>Load Line$/);
    await page.click(row + ' .dc-right[data-value="2026-01-11"]');
    await page.waitForSelector('.toast-msg');
    assert.equal(await page.textContent('.toast-msg'), 'Choice saved and written to the program data');
    await page.waitForSelector(row + ' .dc-chosen');
    assert.equal(await page.textContent(row + ' .dc-chosen'), 'chosen');
    assert.equal(await page.$$eval(row + ' .dc-right:not([hidden])', (b) => b.length), 0);
    await page.click(row + ' .dc-change');
    assert.equal(await page.$$eval(row + ' .dc-right:not([hidden])', (b) => b.length), 1);
    const certs = await page.evaluate(() => api('/api/datecheck'));
    assert.equal(certs.items.find((i) => i.id === 'x:cert:ll1234|expires').resolved, '2026-01-11');
    // The resolved conflict is still listed; the filter counts as the tile does.
    assert.equal(await page.textContent('.dc-tile[data-tile="conflict"] b'), '0');
    assert.equal(await page.textContent('.dc-f[data-f="conflict"]'), 'Conflicts');
  });

  await t.test('PDF in a new window, Excel saved under the route\'s name', async () => {
    const [popup] = await Promise.all([page.waitForEvent('popup'), page.click('#dcPdf')]);
    await popup.waitForLoadState('domcontentloaded').catch(() => {});
    assert.match(popup.url(), /\/api\/datecheck\/export\.pdf\?dl=[0-9a-f]{32}$/);
    await popup.close();
    const [dl] = await Promise.all([page.waitForEvent('download'), page.click('#dcXlsx')]);
    assert.equal(dl.suggestedFilename(), 'Date_check_Northern_Tern_2025-03-20.xlsx');
  });

  await t.test('the screen in Russian', async () => {
    await page.evaluate(() => setLang('ru'));
    await page.waitForFunction(() => document.querySelector('#dcCard h3').textContent.includes('Проверка дат'));
    assert.match(await page.textContent('.dc-port'), /^Следующий порт: Singapore · ETA/);
    assert.match(await page.textContent('.dc-f[data-f="all"]'), /^Все/);
    await page.click('.dc-f[data-f="bad"]');
    assert.equal(await page.textContent('.dc-ok'), 'Всё в порядке — нет сроков и расхождений, требующих внимания.');
    const brief = page.waitForResponse((r) => r.url().endsWith('/api/datecheck?brief=1'));
    await page.evaluate(() => { window.location.hash = '#/today'; });
    // The card shows the brief kept from the first visit at once, then the fresh one.
    assert.equal(((await (await brief).json()).counts || {}).conflict || 0, 0);
    await page.waitForFunction(() => /расхождений 0/.test(document.querySelector('#tdDc .dc-td-b')?.textContent || ''));
    assert.equal(await page.textContent('#tdDc h3'), 'Проверка дат');
    assert.match(await page.textContent('#tdDc'), /срочно \d+ · скоро \d+ · расхождений 0/);
    await page.evaluate(() => setLang('en'));
    await page.waitForFunction(() => document.querySelector('#tdDc h3').textContent === 'Date check');
  });

  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
