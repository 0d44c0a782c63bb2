'use strict';
// The drill and LSA / FFE screens of the real demo ship (20 March 2025) in Debian's chromium:
// the menu section, its counters and Today's safety summary; the drill plan, the record dialog
// (who is checked and who is sent absent), the report, the kinds and the 25 % box, the records
// table's page and the next one; the LSA strip, the inspection dialog and its history, the
// register and its item dialog; markup typed into a scenario shown as text; both screens in
// Russian.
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
    assert.deepEqual(keys, ['rest', 'lsa', 'drills']);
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
    const drillCard = await page.evaluate(() => todayCards(TD.data, {role: ''}).find((c) => c.kind === 'drill').reason);
    assert.deepEqual(sf.drillOver, ['rescue', 'security']);
    assert.equal(drillCard, 'Rescue boat launching, Security drill (ISPS)');
    const codes = (await page.evaluate(async () => (await api('/api/today')).reminders)).map((r) => r.code);
    for (const c of ['r.restMiss', 'r.lsaOver']) assert.ok(codes.includes(c), codes.join(' '));
    assert.equal(await page.textContent('.nav-i[data-key="lsa"] .cnt.bad'), String(sf.lsaOverdue));
    assert.equal(await page.textContent('.nav-i[data-key="rest"] .cnt.bad'), String(sf.restNC));
    assert.equal(await page.textContent('.nav-i[data-key="drills"] .cnt.bad'), String(sf.drillOver.length));
    assert.equal(await page.evaluate(() => errText({code: 'rest_range', detail: '9-'})),
      'Could not read “9-” — write e.g. 04:00-08:00, 16:00-20:00');
    assert.equal(await page.evaluate(() => errText({code: 'lsa_name'})), 'Enter the name');
    const tips = await page.evaluate(() => ['rest', 'lsa', 'drills'].map((s) => TOURS[s].length));
    assert.deepEqual(tips, [5, 2, 2]);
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
    // "To English" with an empty field only focuses it.
    let aiCalls = 0;
    page.on('request', (r) => new URL(r.url()).pathname === '/api/safety/ai' && aiCalls++);
    await page.click('.fld:has(#drLessons) + .row .ai');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'drLessons');
    // A request of the click's is reported before the answer to one made after it.
    await page.evaluate(() => api('/api/state'));
    assert.equal(aiCalls, 0);
    posted = page.waitForRequest((r) => new URL(r.url()).pathname === '/api/drills/rec');
    await page.click('.modal [data-primary]');
    rec = JSON.parse((await posted).postData()).rec;
    assert.deepEqual(rec.abs, {'crew-03': 'Sick bay'});
    await page.getByRole('tab', {name: 'Records'}).click();
    const row = page.locator('#drRecs tbody tr', {hasText: '</textarea>'});
    assert.match(await row.textContent(), /<\/textarea><script>window.__x=1<\/script>/);
    assert.equal(await row.locator('.sf-cut').getAttribute('title'), '</textarea><script>window.__x=1</script>');
    assert.equal(await page.evaluate(() => window.__x), undefined);
    await row.click();
    await page.waitForSelector('#drScen');
    assert.equal(await page.inputValue('#drScen'), '</textarea><script>window.__x=1</script>');
    // The report dialog, and sending it to the office opens the attachments.
    await page.click('.modal-x');
    await row.locator('button').click();
    await page.waitForSelector('#drRepText');
    assert.match(await page.textContent('#drRepText'), /Fire/);
    const [pdf] = await Promise.all([page.waitForEvent('popup'), page.click('.modal-foot button:has-text("PDF")')]);
    await pdf.waitForURL(/\/api\/drills\/report/, {waitUntil: 'commit'});
    const url = new URL(pdf.url());
    assert.equal(url.pathname, '/api/drills/report');
    assert.equal(url.searchParams.get('format'), 'pdf');
    // The tab's address was for one use; the header fetches the file again.
    assert.equal(await page.evaluate(async (u) =>
      (await (await fetch(u, {headers: {'X-BQX': BQX.token}})).text()).slice(0, 5), url.href), '%PDF-');
    await pdf.close();
    await page.click('.modal [data-primary]');
    await page.waitForURL(/#\/attach/);
  });

  await t.test('the 25 % box, red after a departure, and the kinds dialog', async () => {
    await page.evaluate(async () => {
      const v = await api('/api/drills');
      const gone = v.recs.filter((r) => r.type === 'abandon' && r.date === '2025-03-17');
      for (const r of gone) await api('/api/drills/rec', {body: {delete: r.id}});
    });
    await page.goto((await prog.address).replace(/#.*$/, '') + '#/drills');
    await page.waitForSelector('#drRule25');
    assert.equal(await page.getAttribute('#drRule25', 'class'), 'sf-box');  // amber: no departure in 24 h
    assert.match(await page.textContent('#drRule25'), /^More than 25% of the crew \(18 of 18\) have not taken part/);
    // Red once a departure report lies within 24 h.
    await page.evaluate(async () => {
      const dep = (await api('/api/reports')).find((r) => r.type === 'departure');
      const fields = Object.assign({}, dep.fields, {date: '2025-03-20', time: '12:00', tz: '360',
        llDate: '2025-03-20', llTime: '11:00'});
      await api('/api/report/create', {body: {type: 'departure', fields, mode: 'copy'}});
    });
    await page.reload();
    await page.waitForSelector('#drRule25');
    assert.equal(await page.getAttribute('#drRule25', 'class'), 'sf-box bad');
    // The kinds dialog reads every row back; "Restore defaults" puts the interval back.
    await page.getByRole('tab', {name: 'Drill plan'}).click();
    await page.click('#btnDrTypes');
    const fireRow = page.locator('.modal tr[data-key="fire"]');
    await fireRow.locator('input.sf-num').fill('2');
    await page.click('.modal [data-primary]');
    await page.waitForFunction(() => /every 2 months/.test(document.querySelector('#drPlan tr[data-kind="fire"]').textContent));
    await page.click('#btnDrTypes');
    await page.click('.modal-foot button:has-text("Restore defaults")');
    await page.waitForFunction(() => /every month/.test(document.querySelector('#drPlan tr[data-kind="fire"]').textContent));
    // Without a crew list the record dialog does not open.
    const toastText = await page.evaluate(() => {
      DR.v.crew = [];
      drRecDialog(null, 'fire');
      return [document.querySelector('.toast-msg').textContent, MODALS.length];
    });
    assert.deepEqual(toastText, ['Fill in the crew list first', 0]);
  });

  await t.test('the records table shows the newest page and the next on request', async () => {
    // Old drills (2019) leave the plan and the 25 % rule as they are.
    const before = await page.evaluate(async () => {
      const n = (await api('/api/drills')).recs.length;
      for (let i = 0; i < 60; i++) {
        const d = new Date(Date.UTC(2019, 0, 1 + i)).toISOString().slice(0, 10);
        await api('/api/drills/rec', {body: {rec: {type: 'security', date: d}}});
      }
      return n;
    });
    const total = before + 60;
    const asked = [];
    page.on('request', (r) => new URL(r.url()).pathname === '/api/drills' && asked.push(new URL(r.url()).search));
    await page.goto((await prog.address).replace(/#.*$/, '') + '#/drills');
    await page.waitForSelector('#drPlan tbody tr');
    await page.getByRole('tab', {name: 'Records'}).click();
    assert.deepEqual(asked, ['?limit=50']);
    assert.equal(await page.textContent('#drRecs h3'), `Records: ${total}`);
    assert.equal(await page.locator('#drRecs tbody tr').count(), 50);
    assert.equal(await page.textContent('#btnDrMore'), `Show ${Math.min(50, total - 50)} more (${total - 50} left)`);
    await page.click('#btnDrMore');
    await page.waitForFunction((n) => document.querySelectorAll('#drRecs tbody tr').length === n, Math.min(100, total));
    assert.equal(asked[1], '?offset=50&limit=50');
    if (total <= 100) {
      assert.equal(await page.locator('#btnDrMore').count(), 0);
      assert.match(await page.textContent('#drRecs tbody tr:last-child td'), /^01 Jan 2019/);
    }
    // The refusal of a bad page (the route's 400) in both languages.
    const texts = await page.evaluate(() => {
      const err = {code: 'bad_window', detail: 'limit', api: true};
      const en = errText(err);
      setLang('ru');
      const ru = errText(err);
      setLang('en');
      return [en, ru];
    });
    assert.deepEqual(texts, ['The period or page of the list asked for does not read (limit).',
      'Не удалось прочитать запрошенный период или страницу списка (limit).']);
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
    // Another template keeps the tasks of an item that carry dates; a new item takes the template's.
    await page.click('#lsaTbl tbody tr:has-text("Liferaft No.2")');
    await page.waitForSelector('#lsaTasks tr');
    const before = await page.$$eval('#lsaTasks tr', (rs) => rs.length);
    await page.selectOption('#lsaTpl', 'hru');
    assert.equal(await page.$$eval('#lsaTasks tr', (rs) => rs.length), before);
    assert.equal(await page.inputValue('#lsaName'), 'Liferaft No.2, 25 persons');
    await page.click('.modal-x');
    await page.click('#btnLsaAdd');
    await page.waitForSelector('#lsaTpl');
    await page.selectOption('#lsaTpl', 'hru');
    assert.equal(await page.inputValue('#lsaName'), 'Hydrostatic release unit (liferaft)');
    assert.ok((await page.$$eval('#lsaTasks tr', (rs) => rs.length)) >= 1);
    await page.fill('#lsaName', '  ');
    await page.click('.modal [data-primary]');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'lsaName');
    await page.click('.modal-x');
    const [dl] = await Promise.all([page.waitForEvent('download'), page.click('#btnLsaXlsx')]);
    assert.match(dl.suggestedFilename(), /\.xlsx$/);
    // The history opens a stored log, defects and notes as recorded.
    await page.getByRole('tab', {name: 'Inspections'}).click();
    await page.click('#lsaInsp-weekly .btn.link');
    const hist = await page.$$eval('.modal tbody tr', (rs) => rs.map((r) => r.cells[0].textContent + '|' + r.cells[2].textContent));
    assert.deepEqual(hist, ['13 Mar 2025|defects: 1', '06 Mar 2025|✓', '27 Feb 2025|✓', '20 Feb 2025|✓']);
    await page.click('.modal tbody tr >> nth=0');
    await page.waitForSelector('#lsaLines');
    assert.equal(await page.inputValue('#lsaDate'), '13 Mar 2025');
    assert.equal(await page.inputValue('#lsaLines [data-line="w1"] .ls-note'), 'Lifeboat No.2 davit limit switch sticking - reported to C/E');
    assert.ok(await page.isChecked('#lsaLines [data-line="w1"] input[value="defect"]'));
    await page.click('.modal-x');
  });

  await t.test('the Russian screens name the kinds and the strip in Russian', async () => {
    await page.evaluate(() => setLang('ru'));
    await page.waitForFunction(() => /в реестре/.test(document.querySelector('#lsaSum').textContent));
    await page.goto((await prog.address).replace(/#.*$/, '') + '#/drills');
    await page.waitForSelector('#drPlan tr[data-kind="fire"]', {state: 'attached'});
    assert.equal(await page.textContent('#drPlan tr[data-kind="fire"] b'), 'Пожарная тревога');
    assert.equal(await page.textContent('.nav-h:has-text("Экипаж")'), 'Экипаж и безопасность');
    await page.evaluate(() => setLang('en'));
  });

  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
