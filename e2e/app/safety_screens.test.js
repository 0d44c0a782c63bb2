'use strict';
// The drill and LSA / FFE screens of the real demo ship (20 March 2025) in Debian's chromium:
// the menu section and its counters, the plan and the record dialog, the inspection dialog and
// the register, and markup typed into a scenario shown as text.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, launchChromium, strictPage} = require('../browser.js');
const {noProgram, startProgram, stopProgram, laterRoute404, skipTips, remindersAnnounced} =
  require('../program.js');

const skip = skipReason || noProgram;

test('drill and LSA screens on the demo ship', {skip}, async (t) => {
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
  await page.goto(await prog.address);
  await page.waitForSelector('#tdActions .td-card');
  await remindersAnnounced(page);

  await t.test('the menu section, its counters and the Today reply', async () => {
    const menu = await page.$$eval('#nav > *', (ns) => ns.map((n) =>
      n.classList.contains('nav-h') ? 'H:' + n.textContent : n.dataset.key || ''));
    const at = menu.indexOf('H:Crew and safety');
    assert.ok(at >= 0, menu.join(' '));
    const keys = menu.slice(at + 1, menu.findIndex((x, i) => i > at && x.startsWith('H:')));
    assert.deepEqual(keys.filter((k) => k !== 'rest'), ['lsa', 'drills']);
    assert.ok(menu.indexOf('H:Tools') > at);
    assert.equal(await page.textContent('.nav-i[data-key="lsa"] .nav-l'), 'LSA / FFE');
    const sf = await page.evaluate(async () => (await api('/api/today')).safety);
    assert.equal(sf.restOn, true);
    assert.deepEqual(sf.restMissing, ['Jun Navarro', 'Carlo Ramos']);
    assert.ok(sf.restNC >= 1);
    assert.equal(sf.lsaItems, 28);
    assert.equal(sf.lsaDefect, 1);
    assert.equal(sf.weekly.level, 'due');
    assert.equal(sf.drillRecs, 11);
    const codes = (await page.evaluate(async () => (await api('/api/today')).reminders)).map((r) => r.code);
    for (const c of ['r.restMiss', 'r.lsaOver']) assert.ok(codes.includes(c), codes.join(' '));
    assert.equal(await page.textContent('.nav-i[data-key="lsa"] .cnt.bad'), String(sf.lsaOverdue));
    assert.equal(await page.evaluate(() => errText({code: 'rest_range', detail: '9-'})),
      'Could not read “9-” — write e.g. 04:00-08:00, 16:00-20:00');
    assert.equal(await page.evaluate(() => errText({code: 'lsa_name'})), 'Enter the name');
  });

  await t.test('the drill plan and the record dialog', async () => {
    await page.goto((await prog.address).replace(/#.*$/, '') + '#/drills');
    await page.waitForSelector('#drPlan tbody tr');
    const plan = await page.$$eval('#drPlan tbody tr', (rs) => rs.map((r) => r.dataset.kind + ':' + r.cells[3].textContent));
    assert.ok(plan.some((x) => /^fire:.*in \d+ d/.test(x)), plan.join(' | '));
    assert.ok(plan.some((x) => /^freefall:off/.test(x)), plan.join(' | '));
    // A lifeboat drill starts with nobody checked; fire, before the list is touched, checks all.
    await page.click('#btnDrAdd');
    await page.waitForSelector('#drType');
    await page.selectOption('#drType', 'lifeboat');
    assert.equal(await page.textContent('#drCount'), '0 / 18');
    await page.selectOption('#drType', 'fire');
    assert.equal(await page.textContent('#drCount'), '18 / 18');
    await page.click('#drPeople [data-id="crew-05"] input[type=checkbox]');
    await page.selectOption('#drType', 'lifeboat');
    assert.equal(await page.textContent('#drCount'), '17 / 18');
    await page.selectOption('#drType', 'fire');
    assert.equal(await page.locator('#drChips .sf-chip').count(), 4);
    // For a fire drill every unchecked person is absent, with an empty reason.
    await page.click('.modal .dr-form .btn.link >> text=None');
    for (const n of ['01', '02', '03', '04', '05', '06']) await page.click(`#drPeople [data-id="crew-${n}"] input`);
    await page.fill('#drScen', '</textarea><script>window.__x=1</script>');
    await page.fill('#drTime', '14:00');
    let posted = page.waitForRequest((r) => new URL(r.url()).pathname === '/api/drills/rec');
    await page.click('.modal [data-primary]');
    let rec = JSON.parse((await posted).postData()).rec;
    assert.equal(rec.att.length, 6);
    assert.equal(Object.keys(rec.abs).length, 12);
    assert.ok(Object.values(rec.abs).every((x) => x === ''));
    await page.waitForSelector('.toast-msg');
    assert.equal(await page.textContent('.toast-msg'), 'Drill recorded · marked in hours of rest: 6');
    const fire = await page.textContent('#drPlan tr[data-kind="fire"] .dr-att');
    assert.equal(fire, 'missed: 12 Kovalenko Andriy, Reyes Marlon, Dela Cruz Ramon…');
    // For a lifeboat drill only the unchecked people with a reason are absent.
    await page.click('#drPlan tr[data-kind="lifeboat"] button');
    await page.waitForSelector('#drCount');
    assert.equal(await page.textContent('#drCount'), '0 / 18');
    await page.fill('#drPeople [data-id="crew-03"] .dr-why', 'Sick bay');
    posted = page.waitForRequest((r) => new URL(r.url()).pathname === '/api/drills/rec');
    await page.click('.modal [data-primary]');
    rec = JSON.parse((await posted).postData()).rec;
    assert.deepEqual(rec.abs, {'crew-03': 'Sick bay'});
    await page.getByRole('tab', {name: 'Records'}).click();
    const row = page.locator('#drRecs tbody tr', {hasText: '</textarea>'});
    assert.match(await row.textContent(), /<\/textarea><script>window.__x=1<\/script>/);
    assert.equal(await page.evaluate(() => window.__x), undefined);
    await row.click();
    await page.waitForSelector('#drScen');
    assert.equal(await page.inputValue('#drScen'), '</textarea><script>window.__x=1</script>');
    // The report dialog, and sending it to the office opens the attachments.
    await page.click('.modal-x');
    await row.locator('button').click();
    await page.waitForSelector('#drRepText');
    assert.match(await page.textContent('#drRepText'), /Fire/);
    await page.click('.modal [data-primary]');
    await page.waitForURL(/#\/attach/);
  });

  await t.test('the LSA strip, the monthly inspection and the register', async () => {
    await page.goto((await prog.address).replace(/#.*$/, '') + '#/lsa?check=monthly');
    await page.waitForSelector('#lsaLines');
    assert.equal(await page.textContent('.modal-head h2'), 'Monthly inspection — SOLAS III/20.7');
    assert.equal(await page.inputValue('#lsaBy'), 'Arjun Nair, 3rd Officer');
    const res = await page.$$eval('#lsaLines input[type=radio]:checked', (ns) => ns.map((n) => n.value));
    assert.equal(res.length, 12);
    assert.ok(res.every((v) => v === 'ok'));
    // A line set to Defect with a note and back to OK sends no note.
    await page.click('#lsaLines [data-line="m1"] input[value="defect"]');
    await page.fill('#lsaLines [data-line="m1"] .ls-note', 'Torn cover');
    await page.click('#lsaLines [data-line="m1"] input[value="ok"]');
    const posted = page.waitForRequest((r) => new URL(r.url()).pathname === '/api/lsa/log');
    await page.click('.modal [data-primary]');
    const log = JSON.parse((await posted).postData()).log;
    assert.deepEqual(log.notes, {});
    assert.equal(log.res.m1, 'ok');
    await page.waitForSelector('#lsaSum');
    const figs = await page.$$eval('#lsaSum .ls-fig b', (ns) => ns.map((n) => Number(n.textContent)));
    assert.equal(figs[3], 28);
    assert.equal(figs[2], 1);
    await page.getByRole('tab', {name: 'Register'}).click();
    await page.click('#lsaAtt');
    const rows = await page.$$eval('#lsaTbl tbody tr', (rs) => rs.map((r) => r.cells[0].querySelector('b').textContent));
    assert.ok(rows.includes('Lifeboat No.2 (totally enclosed, 30 persons)'), rows.join(' | '));
    assert.ok(rows.includes('EPIRB 406 MHz'));
    const [dl] = await Promise.all([page.waitForEvent('download'), page.click('#btnLsaXlsx')]);
    assert.match(dl.suggestedFilename(), /\.xlsx$/);
  });

  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
