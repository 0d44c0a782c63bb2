'use strict';
// The engine room of the demo ship in Debian's chromium: the daily consumption tab, the bunker
// check with its protest (a mail draft read back by Python's email), the Oil Record Book and the
// running-hours page, all against the real routes.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');

const {skipReason, strictPage, launchChromium} = require('../browser.js');
const {BIN, startProgram, stopProgram, laterRoute404, skipTips} = require('../program.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);
const XSS = '<img src=x onerror="document.title=\'x\'">';

test('the engine room on the demo ship', {skip}, async (t) => {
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
  // What the page copies, kept instead of the clipboard.
  await page.addInitScript(() => {
    window.copied = [];
    navigator.clipboard.writeText = async (s) => { window.copied.push(s); };
  });
  const posts = [];
  page.on('request', (r) => {
    if (r.method() === 'POST') posts.push({path: new URL(r.url()).pathname, body: r.postData()});
  });
  await page.goto(await prog.address);
  await page.waitForSelector('#tdActions .td-card');
  const go = async (hash, sel) => {
    await page.evaluate((h) => { window.location.hash = h; }, hash);
    await page.waitForSelector(sel);
  };
  const texts = (sel) => page.$$eval(sel, (ns) => ns.map((n) => n.textContent.trim()));
  const toastText = async (re) => {
    await page.waitForFunction((s) => new RegExp(s).test(document.querySelector('#toastRoot').textContent), re.source);
    return page.textContent('#toastRoot');
  };

  await t.test('the daily consumption tab starts from the proposal and saves the entry', async () => {
    await go('#/fuel/cons', '#v-fuel .fl-table');
    assert.deepEqual(await texts('#v-fuel .eng-tabs .tab'), ['Sounding round', 'Daily consumption', 'Tanks and tables', 'Bunkering vs BDN']);
    assert.deepEqual(await texts('#v-fuel .fl-table tbody th'),
      ['Main engine', 'Aux. engines', 'Boiler', 'Other (IGG, incinerator)', 'Total for the period', 'Remaining (ROB)']);
    assert.deepEqual(await texts('#v-fuel .fl-table thead th'), ['', 'HFO', 'VLSFO', 'MGO/MDO']);  // no LNG
    assert.match(await page.textContent('#v-fuel .fl-prefill'),
      /^Prefilled: ROB from .+, carried to \d\d [A-Z]{3} \d{4} \d{4} at average burn; consumers as yesterday\. Check and confirm\.$/);
    // One entry for each of the demo's noon reports: 13 days since the departure, 14 while the
    // ship's date is a day ahead of the port's (18:00 to 22:00 UTC).
    const noons = await page.evaluate(async () => (await api('/api/reports')).filter((r) => r.type === 'noon').length);
    assert.ok(noons === 13 || noons === 14, String(noons));
    assert.equal(await page.$$eval('#flList tr[data-id]', (x) => x.length), noons);

    const me = '#v-fuel [data-c="me"][data-g="vlsfo"]';
    await page.fill(me, '23.5');
    await page.fill('#v-fuel [data-c="ae"][data-g="vlsfo"]', '3');
    await page.fill('#v-fuel [data-c="blr"][data-g="vlsfo"]', '');
    await page.fill('#v-fuel [data-c="oth"][data-g="mgo"]', '');
    assert.equal(await page.textContent('#v-fuel [data-tot="vlsfo"]'), '26.5');
    assert.equal(await page.textContent('#flCO2'), 'CO₂ for the period: 83.50 MT (IMO Cf estimate)');

    const before = posts.length;
    await page.fill(me, '23a');
    await page.click('#flSave');
    assert.match(await toastText(/Must be a number/), /^Must be a number/);
    assert.equal(posts.length, before);
    assert.ok(await page.$eval(me, (x) => x.classList.contains('bad')));

    await page.fill(me, '23.5');
    await page.click('#flSave');
    assert.match(await toastText(/Engine entry saved/), /To the noon report/);
    await page.waitForFunction(() => /^#\/fuel\/cons\?id=/.test(window.location.hash));
    const sent = JSON.parse(posts.filter((p) => p.path === '/api/fuel/days').at(-1).body).day;
    assert.deepEqual(sent.cons, {me: {vlsfo: 23.5}, ae: {vlsfo: 3}});
    assert.equal(sent.time, '12:00');
    await page.waitForSelector('#flDel');
    assert.equal(await page.$$eval('#flList tr[data-id]', (x) => x.length), noons + 1);

    // The LNG switch is posted at once and brings the LNG/BOG column.
    await page.check('#flLng');
    await page.waitForFunction(() => /LNG\/BOG/.test(document.querySelector('#v-fuel .fl-table thead').textContent));
    assert.equal(JSON.parse(posts.at(-1).body).lng, true);
    await page.uncheck('#flLng');
    await page.waitForFunction(() => !/LNG/.test(document.querySelector('#v-fuel .fl-table thead').textContent));

    // More than 20 entries: the list shows 20.
    await page.evaluate(async () => {
      for (let d = 1; d <= 8; d++) await api('/api/fuel/days', {body: {day: {date: `2025-01-0${d}`, rob: {vlsfo: 100}}}});
    });
    await go('#/fuel/cons?id=new', '#v-fuel .fl-table');
    assert.equal(await page.$$eval('#flList tr[data-id]', (x) => x.length), 20);

    await page.click('#flList tr[data-id]');
    await page.waitForSelector('#flDel');
    await page.click('#flDel');
    await page.waitForSelector('.modal');
    assert.match(await page.textContent('.modal'), /Delete the entry for \d\d \w{3} \d{4} 12:00\?/);
    await page.click('.modal .btn.danger');
    await page.waitForFunction(() => window.location.hash === '#/fuel/cons');
  });

  await t.test('the bunker check: the newest opens, the report and the protest take its figures', async () => {
    await go('#/fuel/bunker', '#v-fuel .bk-verdict');
    assert.equal(await page.inputValue('#bkPort'), 'Richards Bay');
    assert.equal(await page.textContent('#v-fuel .bk-verdict'),
      'The difference exceeds the 0.5 % tolerance — hand over a protest before signing the BDN.');
    assert.match(await page.inputValue('#bkLetter'), /Capt\. /);
    await page.fill('#bkShip', '625.812');  // a typed figure stands for the rounds'
    await page.waitForFunction(() => /-0\.66/.test(document.querySelector('#bkRes').textContent));
    await page.click('#bkReport');
    await page.waitForFunction(() => window.location.hash.startsWith('#/reports/bunker?'));
    const q = new URLSearchParams((await page.evaluate(() => window.location.hash)).split('?')[1]);
    assert.equal(q.get('remarks'),
      "Ship's figure by soundings 625.812 MT vs BDN 630 MT, difference -4.188 MT (-0.66%). Note of protest issued.");
    assert.equal(q.get('qty'), '630');
    assert.equal(q.get('grade'), 'vlsfo');

    // The protest as a mail draft: the file bridge writes an .eml.
    await page.evaluate(() => api('/api/mock/set', {body: {mode: 'file'}}));
    await go('#/fuel/bunker', '#bkMail');
    await page.fill('#bkLetter', 'Edited protest text.\nSecond line.');
    const [res] = await Promise.all([page.waitForResponse((r) => new URL(r.url()).pathname === '/api/draft'), page.click('#bkMail')]);
    const draft = await res.json();
    assert.ok(draft.path && fs.existsSync(draft.path), JSON.stringify(draft));
    const eml = JSON.parse(execFileSync('python3', ['-c', `
import email, json, sys
from email import policy
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)
print(json.dumps({'to': [a.addr_spec for a in m['To'].addresses], 'subject': str(m['Subject']),
                  'body': m.get_body(('plain',)).get_content()}))`, draft.path], {encoding: 'utf8'}));
    const groups = await page.evaluate(() => P().groups.filter((g) => g.kind === 'company' || g.kind === 'technical')
      .flatMap((g) => g.emails));
    assert.deepEqual(eml.to, [...new Set(groups)]);
    assert.equal(eml.subject, 'MV NORTHERN TERN / Note of Protest / Bunkers VLSFO / RICHARDS BAY');
    assert.equal(eml.body.replace(/\r\n/g, '\n').trimEnd(), 'Edited protest text.\nSecond line.');

    // A new check from the bunker report, with a barge whose name is markup.
    await go('#/fuel/bunker?id=new', '#bkRep');
    assert.equal(await page.inputValue('#bkBdn'), '');
    const rep = await page.$eval('#bkRep', (s) => s.options[1].value);
    await page.selectOption('#bkRep', rep);
    assert.equal(await page.inputValue('#bkPort'), 'Richards Bay');
    assert.equal(await page.inputValue('#bkQty'), '630');
    assert.equal(await page.inputValue('#bkTime'), '15:40');
    assert.ok(await page.inputValue('#bkSupplier'));
    assert.ok(await page.inputValue('#bkBarge'));
    assert.ok(!/\//.test(await page.inputValue('#bkSupplier')));
    await page.fill('#bkBarge', XSS);
    await page.fill('#bkShip', '600');
    await page.waitForFunction(() => /barge <IMG SRC/.test((document.querySelector('#bkLetter') || {}).value || ''));
    const checks = posts.filter((p) => p.path === '/api/eng/bunkers').length;
    await page.click('#bkOrb');  // saves the unsaved check quietly first
    await page.waitForFunction(() => /^#\/orb\?op=h&bunker=[0-9a-f]{16}$/.test(window.location.hash));
    assert.equal(posts.filter((p) => p.path === '/api/eng/bunkers').length, checks + 1);
    await page.waitForSelector('#v-orb .orb-note');
    assert.equal(await page.textContent('#v-orb .orb-note'), 'Filled from bunker check RB-26/0711');
    const saved = (await page.evaluate(() => window.location.hash)).split('bunker=')[1];
    await go('#/fuel/bunker?id=' + saved, '#bkList tr[data-id]');
    assert.equal(await page.$$eval('#bkList tr[data-id]', (x) => x.length), 2);
    await page.waitForSelector('#bkLetter');
    assert.match(await page.inputValue('#bkLetter'), /barge <IMG SRC=X ONERROR="DOCUMENT\.TITLE='X'">/);
    assert.equal(await page.inputValue('#bkBarge'), XSS);
    assert.equal(await page.$$eval('#v-fuel img', (x) => x.length), 0);
    assert.equal(await page.title(), 'Fuel and tanks — Brinmar');  // not 'x'
  });

  await t.test('the Oil Record Book previews the lines, copies them and fills from the bunker check', async () => {
    await go('#/orb?op=h&bunker=bc-rb', '#v-orb .orb-lines tbody tr');
    assert.equal(await page.inputValue('#orbF-place'), 'Richards Bay');
    assert.equal(await page.inputValue('#orbF-stop'), '15:40');
    assert.equal(await page.inputValue('#orbF-fuel'), 'vlsfo');
    assert.match(await page.inputValue('#orbF-q1'), /^\d+(\.\d)?$/);
    assert.equal(await page.inputValue('#orbF-t4'), '');
    // The demo's last weekly record is 7 days old.
    assert.equal(await page.textContent('#v-orb .orb-week'),
      'The weekly C 11 sludge record was 7 days ago — time for a new one. C 11 entry');

    await go('#/orb?op=c114', '#orbF-qty');
    await page.fill('#orbF-qty', '0.2');
    await page.waitForFunction(() => /^Fill in: (?!.*Quantity)/.test((document.querySelector('#orbPrev .orb-need') || {}).textContent || ''));
    assert.equal(await page.textContent('#orbPrev .orb-need'), 'Fill in: Tank (IOPP 3.1), Collected from');
    await page.selectOption('#orbF-tank', 'orb-sludge');
    await page.fill('#orbF-src', 'Purifier drip trays');
    await page.waitForFunction(() => !document.querySelector('#orbPrev .orb-need') && document.querySelector('#orbF-tot').placeholder);
    assert.match(await page.$eval('#orbF-tot', (x) => x.placeholder), /^\d+\.\d\d$/);
    assert.match(await page.textContent('#orbPrev .orb-sigline'), /^Signed: /);
    await page.fill('#orbF-qty', '99');
    await page.waitForSelector('#orbPrev .orb-alarm');
    assert.equal(await page.textContent('#orbPrev .orb-alarm'), 'More than the capacity of “Sludge Tank”');
    await page.fill('#orbF-qty', '0.2');
    await page.waitForFunction(() => !document.querySelector('#orbPrev .orb-alarm'));
    await page.click('#orbCopy');
    await page.waitForFunction(() => window.copied.length > 0);
    const lines = (await page.evaluate(() => window.copied.at(-1))).split('\n');
    assert.match(lines[0], /^\d\d-[A-Z]{3}-\d{4} C    11.4  /);
    assert.ok(lines.every((l) => l === l.trimEnd()));
    assert.ok(lines.slice(1).every((l) => l.startsWith(' '.repeat(23)) || l.startsWith(' '.repeat(11))));

    // Method 15.3 of a D entry hides the positions and asks for the receiving tank and its total.
    await go('#/orb?op=d', '#orbF-posStart');
    await page.click('#v-orb [data-seg="how"] [data-v="15.3"]');
    await page.waitForSelector('#orbF-to');
    assert.equal(await page.$('#orbF-posStart'), null);
    assert.ok(await page.$('#orbF-tot'));

    await go('#/orb?op=c114', '#orbF-qty');
    await page.fill('#orbF-qty', '0.2');
    await page.selectOption('#orbF-tank', 'orb-sludge');
    await page.fill('#orbF-src', 'Purifier drip trays');
    await page.waitForFunction(() => !document.querySelector('#orbPrev .orb-need') && document.querySelector('#orbF-tot').placeholder);
    await page.click('#orbSave');
    assert.match(await toastText(/Entry saved/), /Entry saved — copy it into the book/);
    await page.waitForSelector('#v-orb .orb-log');
    // A tank name over 14 characters heads its column cut to 13 and "…".
    assert.deepEqual((await texts('#v-orb .orb-log thead th')).slice(4),
      ['Sludge Tank', 'Waste Oil Tank', 'Scavenge Air …', 'Bilge Water H…']);
    assert.equal(await page.$$eval('#v-orb .orb-log tbody tr[data-id]', (rs) => new Set(rs.map((r) => r.dataset.id)).size), 13);

    // A tank added beside the bilge tank is a sludge tank; the list saves.
    await go('#/orb/tanks', '#orbTkAdd');
    await page.click('#orbTkAdd');
    const row = '#v-orb .orb-tk tr[data-i="4"]';
    assert.equal(await page.inputValue(`${row} [data-k="kind"]`), 'sludge');
    await page.fill(`${row} [data-k="name"]`, 'Incinerator Sludge Tank');
    await page.fill(`${row} [data-k="capacity"]`, '1,2');
    await page.click('#orbTkSave');
    assert.match(await toastText(/Tanks saved/), /Tanks saved/);
    const tanks = await page.evaluate(async () => (await api('/api/eng/orb')).tanks);
    assert.deepEqual(tanks.map((x) => [x.name, x.kind, x.capacity]).at(-1), ['Incinerator Sludge Tank', 'sludge', 1.2]);
  });

  await t.test('the running hours: counters, jobs, import and the monthly report', async () => {
    await go('#/hours', '#v-hours .hrs-table');
    const me = '#v-hours tr[data-m="m-me"]';
    assert.match(await page.textContent(me), /prefilled: \+ steaming time from noon reports/);
    assert.match(await page.textContent('#v-hours tr[data-m="m-dg1"]'), /prefilled: \+ days × average running/);
    await page.fill(`${me} .hrs-in`, '100');
    assert.equal(await page.textContent(`${me} [data-w]`), 'lower than last');
    await page.click('#hrsSave');
    assert.match(await toastText(/reading lower/), /Main Engine: reading lower than the previous one\./);
    for (const f of await page.$$('#v-hours .hrs-in')) await f.fill('');
    await page.click('#hrsSave');
    assert.match(await toastText(/Nothing entered/), /Nothing entered/);
    await page.fill(`${me} .hrs-in`, '49500');
    await page.click('#hrsSave');
    assert.match(await toastText(/Readings saved/), /Readings saved: 1/);

    await go('#/hours/jobs', '#v-hours .hrs-jobs');
    const all = await page.$$eval('#v-hours .hrs-jobs tr[data-j]', (x) => x.length);
    assert.equal(all, 17);
    await page.click('#v-hours .hrs-tiles [data-f="overdue"]');
    const over = await page.$$eval('#v-hours .hrs-jobs tr[data-j]', (x) => x.length);
    assert.ok(over > 0 && over < all);
    await page.click('#v-hours .hrs-tiles [data-f="overdue"]');
    assert.equal(await page.$$eval('#v-hours .hrs-jobs tr[data-j]', (x) => x.length), all);
    // A job without a title is marked and not sent.
    await page.click('#hrsAdd');
    await page.waitForSelector('.modal #hjTitle');
    const jobs = posts.filter((p) => p.path === '/api/eng/mach/job').length;
    await page.click('.modal [data-primary]');
    assert.ok(await page.$eval('.modal #hjTitle', (x) => x.classList.contains('bad')));
    assert.equal(posts.filter((p) => p.path === '/api/eng/mach/job').length, jobs);
    await page.click('.modal [data-close]');
    await page.click('#v-hours [data-done="j-15"]');
    await page.waitForSelector('.modal #hdDate');
    await page.click('.modal [data-primary]');
    assert.match(await toastText(/Recorded/), /Recorded: Boiler water test/);

    // An office table of 30 rows: 25 in the preview, one field per column.
    const csv = 'Component;Job;Interval;Last done\n' +
      Array.from({length: 30}, (_, i) => `Bilge Pump No.${i + 1};Impeller inspection;6 M;2026-01-0${(i % 9) + 1}`).join('\n') + '\n';
    await page.setInputFiles('#hrsFile', {name: 'pms.csv', mimeType: 'text/csv', buffer: Buffer.from(csv)});
    await page.waitForSelector('.modal .hrs-prev');
    assert.equal(await page.$$eval('.modal .hrs-prev tbody tr', (x) => x.length), 25);
    assert.match(await page.textContent('.modal'), /Rows: 30/);
    const first = await page.$eval('.modal [data-col="0"]', (s) => s.value);
    assert.ok(first);
    await page.selectOption('.modal [data-col="1"]', first);
    assert.equal(await page.$eval('.modal [data-col="0"]', (s) => s.value), '');
    await page.selectOption('.modal [data-col="0"]', first);
    await page.selectOption('.modal [data-col="1"]', 'job');
    await page.click('.modal [data-primary]');
    assert.match(await toastText(/Added: /), /Added: 30, updated: 0, new machinery: 30/);

    await go('#/hours/report', '#hrsMonth');
    const months = await page.$$eval('#hrsMonth option', (os) => os.map((o) => o.value));
    assert.equal(months.length, 12);
    const now = await page.evaluate(() => shipToday().slice(0, 7));
    assert.equal(months[0], now);
    assert.equal(await page.inputValue('#hrsMonth'), months[1]);
    await page.waitForSelector('#hrsRep .hrs-rep tbody tr');
  });

  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
