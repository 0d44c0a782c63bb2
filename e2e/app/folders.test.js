'use strict';
// The ship-folder card of the Sources view on the real demo ship in Debian's chromium: the card
// first in the left column, the scan's progress, the settings dialog and its folder picker (the
// stand-in's pick-folder file), "What will change" with its conflicts and date errors and the
// filled demo form, the manual entry from a scan, a file name holding markup shown as text, and
// the Russian screen. Screenshots go to $BRINMAR_ARTEFACTS.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, strictPage, launchChromium} = require('../browser.js');
const {BIN, startProgram, stopProgram, laterRoute404, skipTips} = require('../program.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);
const ARTEFACTS = process.env.BRINMAR_ARTEFACTS || '';

async function shot(page, name) {
  if (!ARTEFACTS) return;
  fs.mkdirSync(ARTEFACTS, {recursive: true});
  await page.screenshot({path: path.join(ARTEFACTS, name)});
}

const MARKUP = '<img src=x onerror=alert(1)>.pdf';

test('the ship folder card on the demo ship', {skip}, async (t) => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const standin = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-standin-'));
  const picked = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-picked-'));
  fs.writeFileSync(path.join(standin, 'pick-folder'), picked + '\n');
  const prog = startProgram(data, {BRINMAR_STANDIN: standin});
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    for (const d of [data, standin, picked]) fs.rmSync(d, {recursive: true, force: true});
  });
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  let alerts = 0;
  page.on('dialog', (d) => {
    alerts++;
    d.dismiss().catch(() => {});
  });
  const launch = await prog.address;
  await page.goto(launch);
  await page.waitForFunction(() => typeof FD === 'object' && window.BQX && BQX.token);
  // Files of the test's own in the demo folder: a passport scan named in capitals, a markup name.
  const demo = path.join(data, 'Demo ship folder', 'Crew');
  fs.writeFileSync(path.join(demo, 'PASSPORT Ozols.jpg'), fs.readFileSync(path.join(demo, 'Scan - Medical certificate J. Ozols.jpg')));
  fs.writeFileSync(path.join(demo, MARKUP), 'not a pdf');

  await t.test('the card comes first in the left column', async () => {
    await page.evaluate(() => { window.location.hash = '#/sources'; });
    await page.waitForSelector('#fdCard .fd-row[data-id="demo-folder"]');
    assert.equal(await page.$eval('.src-cols .stack', (s) => s.firstElementChild.id), 'fdCard');
    assert.equal(await page.getAttribute('#fdCard', 'data-tab'), 'folder');
    assert.match(await page.textContent('#fdCard h3'), /Ship folder/);
  });

  await t.test('while a scan runs the row shows its progress and the buttons wait', async () => {
    const card = (u) => u.pathname === '/api/folders' && u.searchParams.get('files') === 'card';
    await page.route(card, async (route) => {
      const r = await route.fetch();
      const j = await r.json();
      j.run = {running: true, folder: 'demo-folder', done: 3, total: 12, cur: 'Crew/Crew documents.csv', started: j.run.started};
      j.docs = true;
      await route.fulfill({response: r, json: j});
    });
    await page.evaluate(() => FD.load());
    await page.waitForSelector('.fd-row[data-id="demo-folder"] .fd-prog');
    assert.equal(await page.textContent('.fd-prog'), 'Reading the folder… 3 of 12');
    assert.equal(await page.textContent('.fd-cur'), 'Crew/Crew documents.csv');
    assert.equal(await page.$eval('.fd-scan', (b) => b.disabled), true);
    assert.equal(await page.$eval('#fdShip', (b) => b.disabled), true);
    await shot(page, 'folders-scanning.png');
    await page.unroute(card);
    await page.evaluate(() => FD.load());
    await page.waitForFunction(() => !document.querySelector('.fd-prog'));
  });

  await t.test('"Check now" reads the folder', async () => {
    await page.click('.fd-row[data-id="demo-folder"] .fd-scan');
    await page.waitForFunction(() => FD.d && !FD.d.run.running && fdCount(FD.d) >= 12, null, {timeout: 60000});
    await page.waitForSelector('.fd-row[data-id="demo-folder"] [data-chip="pending"]');
    assert.match(await page.textContent('.fd-row[data-id="demo-folder"] .fd-st'), /^Checked .* · files: \d+$/);
  });

  await t.test('a file name holding markup is text', async () => {
    await page.click('#fdFiles');
    await page.waitForSelector('.fd-all');
    const item = page.locator('.fd-all li', {hasText: MARKUP}).first();
    assert.equal(await item.locator('b').textContent(), MARKUP);
    assert.equal(await page.$$eval('.fd-all img', (i) => i.length), 0);
    // The agent's requested certificates by their names; the bilingual vessel data as particulars.
    assert.match(await page.locator('.fd-all li', {hasText: 'Port information'}).first().textContent(),
      /the agent asks for: Certificate of Registry, SMC, ISSC, Load Line, IOPP, Ship Sanitation/);
    assert.match(await page.locator('.fd-all li', {hasText: 'Vessel data.docx'}).first().textContent(), /Ship particulars/);
    await page.keyboard.press('Escape');
  });

  await t.test('the settings dialog: its defaults and the folder picker', async () => {
    await page.click('#fdAdd');
    await page.waitForSelector('#fePath');
    const ready = await page.evaluate(() => !!FD.d.ai.ready);
    const checks = await page.$$eval('.fe input[type=checkbox]', (b) => b.map((x) => [x.id, x.checked]));
    assert.deepEqual(Object.fromEntries(checks), {feSubdirs: true, feOnStart: true, feAuto: false, feForms: true,
      feAI: ready, feAIP: false});
    assert.equal(await page.inputValue('#feEvery'), '30');
    await page.click('#fePick');
    await page.waitForFunction((p) => document.querySelector('#fePath').value === p, picked);
    await shot(page, 'folders-settings.png');
    await page.keyboard.press('Escape');
  });

  await t.test('"What will change": boxes, conflicts, date errors, files, and the filled form', async () => {
    await page.click('#fdReview');
    await page.waitForSelector('.fp-files');
    assert.ok(await page.$('.fp-box[data-box="src.d.crew"]'));
    assert.ok(await page.$('.fp-box[data-box="src.d.certs"]'));
    assert.ok(await page.$('.fp-box[data-box="forms"]'));
    const radio = page.locator('.fp-c', {hasText: 'SR-23-0815'});
    assert.equal(await radio.locator('input[type=radio]').count(), 2);
    assert.equal(await radio.locator('input[type=radio]:checked').count(), 0);
    assert.match(await page.textContent('.fp-bad'), /31\.02\.2029/);
    await shot(page, 'folders-review.png');
    await radio.locator('input[value="2028-01-20"]').check();
    await page.click('.modal-foot [data-primary]');
    await page.waitForFunction(() => /^Form filled: .* — copy in “Brinmar – filled”$/.test(
      (document.querySelector('.toast-msg') || {}).textContent || ''), null, {timeout: 120000});
    const certs = await page.evaluate(() => api('/api/datecheck'));
    assert.ok(certs.items.some((i) => i.cat === 'conflict' && i.resolved === '2028-01-20'));
    // The rows the dialog held back stay out of the register.
    const reg = JSON.stringify(await page.evaluate(() => api('/api/certs')));
    assert.match(reg, /SE-24-5522/);
    assert.doesNotMatch(reg, /BWM-25-0117|IAPP-24-5526/);
  });

  await t.test('the manual entry of a scan', async () => {
    const key = 'demo-folder/Crew/PASSPORT Ozols.jpg';
    await page.evaluate((k) => FD.manual(k), key);
    await page.waitForSelector('.fm-img[src]');
    assert.match(await page.getAttribute('.fm-img', 'src'), /\/api\/folders\/file\?key=.*&dl=[0-9a-f]{32}$/);
    await page.waitForFunction(() => document.querySelector('.fm-img').naturalWidth === 440);
    assert.equal(await page.$eval('.fm-cert', (n) => n.hidden), true);
    assert.equal(await page.inputValue('#fmDocType'), 'passport');
    assert.match(await page.$eval('#fmPerson', (s) => s.options[s.selectedIndex].textContent), /^Janis Ozols — Chief Engineer$/);
    await page.fill('#fmDExpiry', '01 Jun 2031');
    await page.click('.modal-foot [data-primary]');
    await page.waitForFunction(() => (document.querySelector('.toast-msg') || {}).textContent === 'Saved — apply it together with the other files');
    const f = await page.evaluate((k) => api('/api/folders/entry?key=' + encodeURIComponent(k)), key);
    assert.equal(f.entry.status, 'pending');
    assert.equal(f.entry.doc.doc, 'passport');
    assert.equal(f.entry.doc.expiry, '2031-06-01');
  });

  await t.test('the date check after the scan', async () => {
    await page.evaluate(() => { window.location.hash = '#/datecheck?f=survey'; });
    await page.waitForSelector('#v-datecheck .dc-tiles');
    assert.equal(await page.$$eval('.dc-tile', (b) => b.length), 4);
    assert.deepEqual(await page.$$eval('.dc-f', (b) => b.map((x) => x.dataset.f)), ['all', 'cert', 'survey', 'crew', 'conflict', 'bad']);
    assert.match(await page.textContent('.dc-f[aria-pressed="true"]'), /^Surveys/);
    const cats = await page.$$eval('.dc-row', (r) => r.map((x) => x.dataset.id.split(':')[0]));
    assert.ok(cats.length > 0 && cats.every((c) => c === 's'), cats.join());
    await page.click('.dc-f[data-f="conflict"]');
    const row = page.locator('.dc-row', {hasText: 'Date of birth'}).first();
    await row.locator('.dc-right').first().click();
    await page.waitForFunction(() => (document.querySelector('.toast-msg') || {}).textContent === 'Choice saved and written to the program data');
    await row.locator('.dc-change').click();
    assert.ok(await row.locator('.dc-right:not([hidden])').count() >= 1);
    await page.evaluate(() => VIEWS.datecheck.resolve({dataset: {key: 'crew:gone|dob', value: '2000-01-01'}}));
    await page.waitForFunction(() => (document.querySelector('.toast-msg') || {}).textContent === 'The conflict is gone — refresh the screen.');
    const counts = await page.evaluate(() => VIEWS.datecheck.d.counts);
    const cnt = page.locator('.nav-i[data-key="datecheck"] .cnt');
    if (counts.bad) {
      assert.equal(await cnt.textContent(), String(counts.bad));
      assert.match(await cnt.getAttribute('class'), /\bbad\b/);
    }
    await shot(page, 'folders-datecheck.png');
  });

  await t.test('the card in Russian', async () => {
    await page.evaluate(() => { window.location.hash = '#/sources'; });
    await page.waitForSelector('#fdCard .fd-row');
    await page.evaluate(() => setLang('ru'));
    await page.waitForFunction(() => /Судовая папка/.test(document.querySelector('#fdCard h3').textContent));
    await shot(page, 'folders-ru.png');
  });

  await t.test('no errors and no markup ran', () => {
    assert.equal(alerts, 0);
    // The one refusal asked for: a conflict that is gone.
    assert.deepEqual(problems.filter((p) => !laterRoute404(p) && p !== '400 /api/datecheck/resolve' &&
      !/status of 400/.test(p)), []);
  });
});
