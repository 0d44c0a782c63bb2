'use strict';
// The "Data sources" and "Ship’s PMS" screens of the demo ship in Debian's chromium: the system
// grid and its choice, the add dialog's address check and kind guess, a crew export checked,
// previewed and accepted with removal confirmed, a refresh result with a date warning left
// unticked, and the PMS screen's three states and sign-in form.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, launchChromium, watchedPage} = require('../browser.js');
const {BIN, startProgram, stopProgram, skipTips} = require('../program.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);

test('the data sources and ship’s PMS screens on the demo ship', {skip}, async (t) => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data, {BRINMAR_BROWSER: path.join(data, 'no-browser')});
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const {page, problems} = await watchedPage(browser);
  await skipTips(page);
  const calls = [];
  page.on('request', (r) => {
    const p = new URL(r.url()).pathname;
    if (p.startsWith('/api/sources') || p.startsWith('/api/pms')) calls.push({p, body: r.postData()});
  });
  await page.goto(await prog.address);
  await page.waitForSelector('#tdActions .td-card');
  const go = async (hash, sel) => {
    await page.evaluate((h) => { window.location.hash = h; }, hash);
    await page.waitForSelector(sel);
  };
  await page.evaluate(() => api('/api/sources/system', {body: {system: ''}}));

  await t.test('the system grid, then the chosen system with "Change"', async () => {
    await go('#/sources', '#srcSys .src-sys-grid');
    assert.equal(await page.$$eval('#srcSys .src-sys-card', (x) => x.length), 9);
    await page.click('#srcSys [data-sys="amos"]');
    await page.waitForSelector('#srcSysChange');
    assert.match(await page.textContent('#srcSys'), /AMOS.*Spectec · AMOS \/ AMOS web/s);
    assert.match(await page.textContent('#srcGuide'), /Worth opening in AMOS/);
  });

  await t.test('the add dialog checks the address itself and guesses the kind', async () => {
    await page.click('#srcAdd');
    await page.fill('#srcUrl', 'portal.example/crew');
    const before = calls.length;
    await page.click('#srcOpen');
    await page.waitForFunction(() => /Paste an address that starts with https:\/\/ or http:\/\//.test(document.querySelector('#toastRoot').textContent));
    assert.equal(calls.filter((c) => c.p === '/api/sources/open').length, 0);
    assert.equal(calls.length, before);
    await page.fill('#srcUrl', 'https://portal.example/crew/certificates');
    assert.equal(await page.inputValue('#srcKind'), 'crewdocs');
    await page.fill('#srcUrl', 'https://portal.example/purchase/list');
    assert.equal(await page.inputValue('#srcKind'), 'reqs');
    await page.click('.modal .modal-x');
  });

  await t.test('a crew export is checked, previewed after a change and accepted with removal', async () => {
    const csv = 'Family name,Given name,Rank\nNord,Karl,Master\nBerg,Anna,Chief Officer\n';
    await page.setInputFiles('#srcFile', {name: 'crew.csv', mimeType: 'text/csv', buffer: Buffer.from(csv)});
    await page.waitForSelector('.src-check #srcCmp p');
    assert.match(await page.textContent('#srcCmp'), /Crew list: 2 to add, 0 to change, \d+ unchanged\./);
    // Column 3 left as it is: the preview that follows the change sends the new mapping.
    const next = page.waitForRequest((r) => r.url().includes('/api/sources/preview') &&
      JSON.parse(r.postData()).source.cols[2].field === '');
    await page.selectOption('.src-prev select[data-col="2"]', '');
    await next;
    // Giving column 1 the field of column 2 leaves column 2 as "— keep as is —".
    await page.selectOption('.src-prev select[data-col="0"]', 'given');
    assert.equal(await page.inputValue('.src-prev select[data-col="1"]'), '');
    await page.selectOption('.src-prev select[data-col="0"]', 'family');
    await page.selectOption('.src-prev select[data-col="1"]', 'given');
    await page.selectOption('.src-prev select[data-col="2"]', 'rank');
    // The demo ship's crew is not all in the file: removal asks first.
    await page.waitForSelector('#srcRemove');
    await page.check('#srcRemove');
    await page.getByRole('button', {name: 'Accept', exact: true}).click();
    await page.waitForSelector('.modal[aria-label="Remove missing entries?"]');
    await page.getByRole('button', {name: 'Delete', exact: true}).click();
    await page.waitForFunction(() => /Accepted: crew/.test(document.querySelector('#toastRoot').textContent));
    await page.waitForSelector('#srcLinks tr[data-id]');
    assert.match(await page.textContent('#srcLinks'), /from a file/);
    assert.equal(await page.$('#srcLinks tr[data-id] [data-act="refresh"]'), null);
  });

  await t.test('a refresh result with a date warning is not ticked', async () => {
    await page.route('**/api/sources/refresh', (route) => route.fulfill({contentType: 'application/json', body: JSON.stringify({
      key: '0123456789abcdef', results: [
        {id: 'a', name: 'Jobs', kind: 'pms', table: 0, ok: true, diff: {target: 'table', added: 3, dateWarn: 'ambiguous'}},
        {id: 'b', name: 'Defects', kind: 'defects', table: 1, ok: true, diff: {target: 'table', added: 1}}]})}));
    await page.evaluate(() => srcRefresh([]));
    await page.waitForSelector('.src-rf-row[data-id="b"]');
    assert.equal(await page.isChecked('.src-rf-row[data-id="a"] input'), false);
    assert.equal(await page.isChecked('.src-rf-row[data-id="b"] input'), true);
    assert.match(await page.textContent('.src-rf-row[data-id="a"]'), /check the dates/);
    await page.unroute('**/api/sources/refresh');
    await page.click('.modal-foot button:text-is("Close")');
    await page.waitForFunction(() => !document.querySelector('#modalRoot .modal'));
  });

  await t.test('the ship’s PMS screen in its three states', async () => {
    await go('#/pms', '#v-pms .pm-pick');
    await page.click('#v-pms [data-sys="amos"]');
    await page.waitForSelector('#v-pms a[href="#/sources"]');
    assert.match(await page.textContent('#v-pms'), /AMOS: no direct connection yet/);
    await page.click('#pmChange');
    await page.waitForSelector('#v-pms [data-sys="pal4"]');
    await page.click('#v-pms [data-sys="pal4"]');
    await page.waitForSelector('#pmLogin');
    assert.match(await page.textContent('#v-pms'), /Connect to PAL 4 \(MariApps\)/);
    // The rank list loads from the typed address.
    let release;
    const held = new Promise((r) => { release = r; });
    await page.route('**/api/pms/roles*', async (route) => {
      await held;
      route.fulfill({contentType: 'application/json', body: '{"roles":[["R-MASTER","Master"]]}'});
    });
    await page.fill('#pmBase', 'http://pal-server');
    await page.click('[data-mode="role"]');
    await page.waitForFunction(() => /Loading the list from PAL…/.test((document.querySelector('#pmRoles') || {}).textContent));
    release();
    await page.waitForSelector('#pmRole option[value="R-MASTER"]', {state: 'attached'});
    await page.unroute('**/api/pms/roles*');
    await page.click('[data-mode="seafarer"]');
    await page.fill('#pmUser', 'anna');
    await page.fill('#pmPass', 'S3cret');
    let answer;
    const sentLogin = new Promise((r) => { answer = r; });
    await page.route('**/api/pms', async (route) => {
      if (route.request().method() !== 'POST') return route.continue();
      await sentLogin;
      route.fulfill({contentType: 'application/json', body: JSON.stringify({system: 'pal4', linked: true, user: 'anna',
        counts: {jobs: 5, defects: 2, counters: 7, crew: 20, certs: 9}})});
    });
    await page.click('#pmLogin');
    assert.equal(await page.inputValue('#pmPass'), '');  // emptied once sent
    assert.equal(await page.textContent('#pmLogin'), 'Reading PAL…');
    answer();
    await page.waitForFunction(() => /PAL read: 5 jobs, 2 defects, 7 counters, 20 crew, 9 certificates/.test(document.querySelector('#toastRoot').textContent));
    await page.unroute('**/api/pms');
    const sent = calls.filter((c) => c.p === '/api/pms' && c.body && c.body.includes('"login"'));
    assert.equal(JSON.parse(sent.at(-1).body).login.pass, 'S3cret');
    await page.evaluate(() => api('/api/pms', {body: {system: ''}}));
  });

  assert.deepEqual(problems.filter((p) => !/status of 4\d\d/.test(p)), []);
});
