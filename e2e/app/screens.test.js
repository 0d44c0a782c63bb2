'use strict';
// Settings, the connection check, the greeting and the set-up wizard of the real program in
// Debian's chromium: the save checks in their order, a save, an import whose names carry markup,
// a run of the connection check on the sample bridge, and the wizard on a fresh sample folder.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, launchChromium, watchedPage} = require('../browser.js');
const {BIN, startProgram, stopProgram, laterRoute404, skipTips} = require('../program.js');
const {packFiles, startStore, writeStandin, installPack, dirSize} = require('../mt_standin.js');

// Model bytes per language of the stand-in catalogue.
const MT_SCALE = {'zh-Hans': 40000};


const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);

// A page on a freshly started program; all of it ends with the test.
async function open(t, browser, mode, args = [], env = {}) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data, env, args, mode);
  t.after(async () => {
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const {page, problems} = await watchedPage(browser);
  page.on('response', (r) => r.status() >= 400 && problems.push(r.status() + ' ' + new URL(r.url()).pathname));
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      console.error('CSP violation: ' + e.violatedDirective + ' ' + e.blockedURI);
    });
  });
  await skipTips(page);
  await page.goto(await prog.address);
  await page.waitForFunction(() => typeof STATE !== 'undefined' && STATE && STATE.profile);
  return {page, problems, data};
}

// The message shown after clicking `sel` (earlier messages are taken away first).
async function says(page, sel) {
  await page.evaluate(() => document.querySelectorAll('.toast').forEach((n) => n.remove()));
  await page.click(sel);
  return (await page.waitForSelector('.toast .toast-msg')).textContent();
}

async function saveSays(page, want) {
  assert.equal(await says(page, '#btnSave'), want);
}

test('settings, connection check and greeting on the demo ship', {skip}, async (t) => {
  const browser = await launchChromium();
  t.after(() => browser.close());
  // The stand-in folder whose "store-save-fails" makes every save of the store fail.
  const standin = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-standin-'));
  t.after(() => fs.rmSync(standin, {recursive: true, force: true}));
  // Its "mt": the catalogue of a model store on a loopback port, whose en_zh-Hans model is held.
  const held = 'main-workspace/translations-models/en_zh-Hans-model.bin';
  const mtFiles = new Map();
  const mtStore = await startStore(mtFiles, new Set([held]));
  t.after(() => mtStore.close());
  for (const [k, v] of writeStandin(standin, mtStore.base, {de: ['toEn', 'fromEn'], fr: ['toEn'],
    'zh-Hans': ['toEn', 'fromEn']}, MT_SCALE)) mtFiles.set(k, v);
  const {page, problems, data} = await open(t, browser, '-demo', ['-now=2026-03-10T12:00Z'],
    {BRINMAR_STANDIN: standin});
  await page.evaluate(() => go('#/settings'));
  await page.waitForSelector('#btnSave');

  await t.test('the save checks in their order; bad values are refused and nothing is sent', async () => {
    const posts = [];
    const seen = (r) => r.method() === 'POST' && new URL(r.url()).pathname === '/api/profile' && posts.push(r.postData());
    page.on('request', seen);
    const set = (id, v) => page.evaluate(([i, x]) => {
      const n = document.getElementById(i);
      n.value = x;
      n.dispatchEvent(new Event('input', {bubbles: true}));
    }, [id, v]);
    await set('s-noonRemindAt', '25:00');
    await set('s-imo', '1234568');
    await saveSays(page, 'Check the highlighted fields: the date or time is invalid and cannot be saved.');
    await set('s-noonRemindAt', '9h30');
    await saveSays(page, 'IMO check digit does not match — check the number');
    await set('s-imo', '123456');
    await saveSays(page, 'IMO is 7 digits');
    await set('s-imo', '1234567');
    await set('s-vessel', '  ');
    await saveSays(page, 'Enter the vessel name');
    await set('s-vessel', 'Northern Tern');
    for (const bad of ['0', '731', '7.5']) {
      await set('s-certWarnDays', '90, ' + bad);
      await saveSays(page, 'Reminder days are whole numbers separated by commas, e.g. 90, 30, 7');
    }
    await set('s-certWarnDays', '90, 60;30 7');
    await set('s-linkKbps', '1.5.2');
    await saveSays(page, 'Check the number in “Speed”');
    assert.deepEqual(posts, []);
    await set('s-linkKbps', '1,5');
    await page.evaluate(() => tabReveal(document.getElementById('set-outlook'), true));
    await page.click('#adv-outlook summary');
    await page.click('[data-omode="file"]');
    // The AI card was not touched: its missing route blocks no save.
    await saveSays(page, 'Settings saved (a copy of the old ones is in backups)');
    page.off('request', seen);
    const p = JSON.parse(posts[0]);
    assert.deepEqual(p.certWarnDays, [90, 60, 30, 7]);
    assert.equal(p.linkKbps, 2);
    assert.equal(p.imo, '1234567');
    assert.equal(p.noonRemindAt, '09:30');
    assert.equal(p.outlookMode, 'file');
    const stored = await page.evaluate(() => api('/api/profile'));
    assert.deepEqual(stored.certWarnDays, [90, 60, 30, 7]);
    assert.equal(stored.linkKbps, 2);
  });

  await t.test('a changed AI card whose save fails stops the save', async () => {
    const posts = [];
    const seen = (r) => r.method() === 'POST' && posts.push(new URL(r.url()).pathname);
    page.on('request', seen);
    await page.evaluate(() => {
      const n = document.getElementById('ai-on');
      n.checked = !n.checked;
      n.dispatchEvent(new Event('input', {bubbles: true}));
    });
    fs.writeFileSync(path.join(standin, 'store-save-fails'), '');
    assert.equal(await says(page, '#btnSave'), 'Couldn\'t write the file');
    fs.rmSync(path.join(standin, 'store-save-fails'));
    page.off('request', seen);
    assert.deepEqual(posts, ['/api/ai/config']);  // the profile is not posted after it
    assert.equal(await page.evaluate(() => SET.aiDirty), true);
    problems.splice(0, problems.length, ...problems.filter((p) => p !== '400 /api/ai/config' && !/aiSave|status of 400/.test(p)));
  });

  await t.test('an off-grid zone is offered and kept; a language change keeps unsaved edits', async () => {
    await page.evaluate(() => api('/api/profile/tz', {body: {tz: 345}}).then(loadState));
    await page.evaluate(() => go('#/settings?again=1'));
    await page.waitForFunction(() => document.getElementById('s-tz') && document.getElementById('s-tz').value === '345');
    assert.equal(await page.locator('#s-tz option').count(), 56);  // +345 is on the settings list
    await page.evaluate(() => api('/api/profile/tz', {body: {tz: 375}}).then(loadState));
    // The automatic set-up's answer is held until the flag's field has the focus, as between a
    // click into it and the first key: the form it draws again takes the keys all the same.
    const autoset = new Promise((res) => page.route('**/api/autoset', res, {times: 1}));
    await page.evaluate(() => go('#/settings?again=2'));
    await page.waitForFunction(() => document.getElementById('s-tz') && document.getElementById('s-tz').value === '375');
    assert.equal(await page.locator('#s-tz option').count(), 57);
    const held = await autoset;
    await page.evaluate(() => {
      const n = document.getElementById('s-flag');
      tabReveal(n, true);
      n.focus();
      n.select();
      window.flagDrawn = n;
    });
    await held.continue();
    await page.waitForFunction(() => !window.flagDrawn.isConnected);
    await page.keyboard.insertText('Panama (unsaved)');
    await page.click('#langSwitch [data-setlang="ru"]');
    await page.waitForFunction(() => document.documentElement.lang === 'ru' && document.querySelector('#btnSave').textContent === 'Сохранить настройки');
    assert.equal(await page.inputValue('#s-flag'), 'Panama (unsaved)');
    assert.equal(await page.inputValue('#s-tz'), '375');
    await page.click('#langSwitch [data-setlang="en"]');
    await page.waitForFunction(() => document.documentElement.lang === 'en');
    assert.equal(await page.evaluate(() => VIEWS.settings.isDirty()), true);
  });

  await t.test('what is typed while a save is under way stays typed and unsaved', async () => {
    await page.evaluate(() => go('#/settings?again=3'));
    await page.waitForFunction(() => document.getElementById('s-company') && !VIEWS.settings.isDirty());
    const saving = new Promise((res) => page.route('**/api/profile', (r) =>
      (r.request().method() === 'POST' ? res(r) : r.continue())));
    await page.evaluate(() => tabReveal(document.getElementById('s-master'), true));
    await page.fill('#s-master', 'Capt. Saved');
    await page.click('#btnSave');
    const held = await saving;
    await page.evaluate(() => tabReveal(document.getElementById('s-company'), true));
    await page.fill('#s-company', 'Typed meanwhile');
    await held.continue();
    await page.unroute('**/api/profile');
    await page.waitForFunction(() => STATE.profile.master === 'Capt. Saved');
    assert.deepEqual(await page.evaluate(() => [$('s-master').value, $('s-company').value, VIEWS.settings.isDirty(),
      STATE.profile.company === 'Typed meanwhile']), ['Capt. Saved', 'Typed meanwhile', true, false]);
  });

  await t.test('import: preview, apply, "Settings imported"; names with markup stay text', async () => {
    const bad = '<img src=x onerror=window.__pwned=1>';
    const exported = await page.evaluate(async () => (await fetch('/api/export', {headers: {'X-BQX': BQX.token}})).text());
    const bundle = JSON.parse(exported);
    bundle.profile.vessel = bad;
    bundle.profile.groups[0].name = bad;
    bundle.profile.groups[0].kind = 'other';
    const file = path.join(data, 'settings.json');
    fs.writeFileSync(file, JSON.stringify(bundle));
    const title = await page.title();
    await page.setInputFiles('#setImport', file);
    await page.waitForSelector('.modal');
    assert.match(await page.textContent('.modal-body'), /^Import settings for MV <IMG SRC=X ONERROR=WINDOW.__PWNED=1>: 6 contact groups, \d+ templates\?/);
    assert.equal(await says(page, '.modal-foot .btn.primary'), 'Settings imported');
    assert.equal(await page.inputValue('#s-vessel'), bad);
    assert.equal(await page.inputValue('#gp-name-0'), bad);
    assert.equal(await page.locator('img[src="x"]').count(), 0);
    await page.evaluate(() => go('#/today'));
    await page.waitForSelector('.td-where');
    assert.match(await page.textContent('.td-where'), /^MV <IMG SRC=X ONERROR=WINDOW.__PWNED=1> · /);
    assert.equal(await page.textContent('#shipMini .ship-n'), 'MV <IMG SRC=X ONERROR=WINDOW.__PWNED=1>');
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    assert.equal(await page.locator('img[src="x"]').count(), 0);
    assert.equal(await page.title(), title.replace('Settings', 'Today'));
  });

  await t.test('connection check: every step in order, a failed call is a failing step, the log saved with CR LF', async () => {
    await page.route('**/api/diag/run', async (route) => {
      const body = JSON.parse(route.request().postData());
      if (body.step === 'inbox') return route.fulfill({status: 500, contentType: 'application/json',
        body: JSON.stringify({error: {code: 'com_gone', detail: 'gone'}})});
      return route.continue();
    });
    const order = [];
    page.on('request', (r) => new URL(r.url()).pathname === '/api/diag/run' && order.push(JSON.parse(r.postData()).step));
    await page.evaluate(() => go('#/diag'));
    await page.waitForSelector('.dg-row');
    const steps = (await page.evaluate(() => api('/api/diag/steps'))).steps;
    await page.click('#dgRun');
    await page.waitForFunction(() => document.getElementById('dgSum').textContent !== '');
    assert.deepEqual(order, steps);
    assert.equal(await page.textContent('#dgSum'), 'There are errors — see the steps marked red.');
    assert.equal(await page.getAttribute('.dg-row[data-step="inbox"]', 'data-status'), 'fail');
    const log = await page.evaluate(() => DIAG.log);
    assert.match(log, /^Brinmar Mail 1\.6\.3 — Outlook connection check\n\S+ {2}\[DEMO MAILBOX\]\n\n/);
    assert.match(log, /\n\[FAIL\] Inbox: Lost connection to Outlook/);
    assert.match(log, /\n\[OK  \] Connection: Version 16\.0\.0\.17928 \(.+\) {2}\(640 ms\)\n/);
    assert.equal(await page.textContent('#dgRun'), 'Check again');
    const [dl] = await Promise.all([page.waitForEvent('download'), page.click('#dgSave')]);
    assert.equal(dl.suggestedFilename(), 'Brinmar-Mail-diagnostics.txt');
    const saved = fs.readFileSync(await dl.path(), 'utf8');
    assert.equal(saved, log.replace(/\n/g, '\r\n'));
    await page.unroute('**/api/diag/run');
    problems.splice(0, problems.length, ...problems.filter((p) => !/^500 \/api\/diag\/run$|status of 500/.test(p)));
  });

  await t.test('greeting: nothing filled is refused; "Not now" dismisses the card', async () => {
    await page.evaluate(() => go('#/hello'));
    await page.waitForSelector('#hlForm');
    await page.selectOption('#hl-rank', '');
    await page.fill('#hl-ship', '');
    await page.fill('#hl-company', '');
    assert.equal(await says(page, '#hlSend'), 'Fill in at least one field.');
    await page.click('#hlLater');
    await page.waitForSelector('#tdActions');
    assert.ok((await page.evaluate(() => api('/api/ui/prefs'))).dismissed['hello:v1']);
    assert.equal(await page.locator('.td-card[data-key="hello:v1"]').count(), 0);
  });

  await t.test('the detection summary from the automatic set-up', async () => {
    await page.evaluate(() => go('#/settings?d=1'));
    await page.waitForSelector('#setSummary:not([hidden])');
    assert.match(await page.textContent('#setSummary'), /^\d+ of 32 values detected automatically/);
    const profile = await page.evaluate(() => api('/api/profile'));
    const health = {total: 10, auto: 6, found: 4, manual: 1, scanned: true, items: [
      {key: 'callSign', field: 's-callSign', tab: 'ship', state: 'need'},
      {key: 'imo', field: 's-imo', tab: 'ship', state: 'manual', found: '9472153', source: 'mail'},
      {key: 'company', field: 's-company', tab: 'ship', state: 'auto', source: 'mail', n: 3}]};
    // A reset answers the profile with the detected value taken.
    await page.route('**/api/autoset', (route) => route.fulfill({json: {health,
      profile: route.request().method() === 'POST' ? {...profile, imo: '9472153'} : profile}}));
    await page.evaluate(() => go('#/settings?d=2'));
    await page.waitForSelector('#setSummary:not([hidden])');
    assert.match(await page.textContent('#setSummary'), /^6 of 10 values detected automatically, 1 need you/);
    assert.equal(await page.getAttribute('#s-callSign', 'class'), 'inp bad');
    assert.match(await page.textContent('#set-ship'), /The program detected: 9472153 \(mail\) Use the detected value.*Call signneeds you.*Companydetected automatically/s);
    assert.match(await page.textContent('.tabbar [data-tab-id="ship"]'), /1$/);
    // Taking the detected value keeps what was typed in another field, unsaved.
    await page.fill('#s-company', 'Typed before');
    await page.click('#set-ship a:text-is(" Use the detected value")');
    await page.waitForFunction(() => $('s-imo').value === '9472153');
    assert.deepEqual(await page.evaluate(() => [$('s-company').value, VIEWS.settings.isDirty()]), ['Typed before', true]);
    await page.unroute('**/api/autoset');
  });

  await t.test('date, time and number fields: leaving, arrows, marks', async () => {
    await page.evaluate(() => {
      const f = el('form', {id: 'fldTest'});
      f.innerHTML = fieldHTML({id: 'fd', kind: 'date', label: 'Date'}) + fieldHTML({id: 'ft', kind: 'time', label: 'Time'}) +
        fieldHTML({id: 'fn', kind: 'number', label: 'N', step: 0.5}) + fieldHTML({id: 'fa', kind: 'date', label: 'Auto', auto: true, value: '2026-11-05'});
      $('view').prepend(f);
      window.__changes = 0;
      bindInputs(f, () => window.__changes++);
    });
    const val = (id) => page.evaluate((i) => [document.getElementById(i).value, fval(document.getElementById(i))], id);
    await page.fill('#fd', '5 ноя');
    await page.press('#fd', 'Tab');
    assert.deepEqual(await val('fd'), ['05 Nov 2026', '2026-11-05']);
    await page.fill('#fd', '31.02');
    await page.press('#fd', 'Tab');
    assert.equal(await page.getAttribute('#fd', 'class'), 'inp bad');
    assert.equal(await page.evaluate(() => blockInvalid($('fldTest'))), true);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'fd');
    await page.fill('#fd', '');
    await page.press('#fd', 'ArrowUp');  // from the ship's date, 10 March (18:00 on board)
    assert.deepEqual(await val('fd'), ['11 Mar 2026', '2026-03-11']);
    assert.equal(await page.getAttribute('#fd', 'class'), 'inp');
    await page.fill('#fd', 'today');
    await page.press('#fd', 'Tab');
    assert.deepEqual(await val('fd'), ['10 Mar 2026', '2026-03-10']);
    await page.fill('#ft', '23:55');
    await page.press('#ft', 'ArrowUp');
    assert.deepEqual(await val('ft'), ['00:05', '00:05']);
    await page.fill('#ft', '23:55');
    await page.press('#ft', 'Shift+ArrowUp');
    assert.equal((await val('ft'))[0], '23:56');
    await page.fill('#ft', '9h30');
    await page.press('#ft', 'Tab');
    assert.equal((await val('ft'))[0], '09:30');
    await page.fill('#ft', '12:61');
    await page.press('#ft', 'Tab');
    assert.equal(await page.getAttribute('#ft', 'class'), 'inp bad');
    await page.type('#fn', '1,5');
    assert.equal((await val('fn'))[0], '1.5');
    await page.press('#fn', 'ArrowDown');
    assert.equal((await val('fn'))[0], '1');
    await page.click('#fldTest [data-reset="fa"]');
    assert.deepEqual(await val('fa'), ['', '']);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'fa');
    assert.ok(await page.evaluate(() => window.__changes) >= 8);
    await page.evaluate(() => $('fldTest').remove());
  });

  await t.test('recipient editor: typed addresses, agents of another port, a contained port', async () => {
    await page.evaluate(() => {
      window.__port = 'Singapore';
      const box = el('div', {id: 'rcpTest'});
      $('view').prepend(box);
      window.__rcp = RcpEditor(box, {to: ['g-agt-sin', 'g-agt-rbay'], cc: []}, {port: () => window.__port});
    });
    const warned = () => page.$$eval('#rcpTest .chip-r.warn', (ns) => ns.map((n) => [n.dataset.item, n.title]));
    assert.deepEqual(await warned(), [['g-agt-rbay', 'Agent of another port (Richards Bay)']]);
    await page.evaluate(() => {
      window.__port = 'Singapore Eastern Anchorage';
      window.__rcp.render();
    });
    assert.deepEqual(await warned(), [['g-agt-rbay', 'Agent of another port (Richards Bay)']]);
    await page.evaluate(() => {
      window.__port = 'Richards Bay';
      window.__rcp.render();
    });
    assert.deepEqual(await warned(), [['g-agt-sin', 'Agent of another port (Singapore)']]);
    await page.click('#rcpTest [data-row="cc"] .rcp-add');
    await page.fill('#rcpTest .rcp-menu input', 'nothing here');
    await page.keyboard.press('Enter');
    assert.equal(await page.locator('#rcpTest .rcp-menu input.bad').count(), 1);
    await page.fill('#rcpTest .rcp-menu input', 'a@x.example; B <b@y.exam');
    // The lists set again meanwhile (a report's render answering) keep the menu and its typing.
    await page.evaluate(() => window.__rcp.set({to: ['g-agt-sin', 'g-agt-rbay'], cc: []}));
    await page.keyboard.type('ple>');
    assert.equal(await page.inputValue('#rcpTest .rcp-menu input'), 'a@x.example; B <b@y.example>');
    await page.keyboard.press('Enter');
    const got = await page.evaluate(() => window.__rcp.get());
    assert.deepEqual(got.ccItems, ['a@x.example', 'b@y.example']);
    assert.deepEqual(got.to, ['sin.ops@straitsmeridian.example', 'rbay@umhlathuze-ps.example']);
    await page.evaluate(() => window.__rcp.removeAddr('RBAY@umhlathuze-ps.example'));
    assert.deepEqual((await page.evaluate(() => window.__rcp.get())).toItems, ['g-agt-sin']);
    await page.evaluate(() => $('rcpTest').remove());
  });

  await t.test('pre-check: only "info" goes on; a warning opens the dialog; "Create the draft anyway" goes on', async () => {
    let answer = {issues: [{code: 'pc.noTo', level: 'info', args: []}], seconds: 3, cost: 0};
    await page.route('**/api/precheck', (route) => route.fulfill({json: answer}));
    assert.equal(await page.evaluate(() => precheck({to: []})), true);
    assert.equal(await page.locator('.modal').count(), 0);
    // The speed saved above is 2 kbit/s: 0.0 Mbps.
    // The speed saved above is 2 kbit/s: 0.0 Mbps.
    answer = {issues: [{code: 'pc.noVessel', level: 'warn', args: [], fix: 'subject:MV NORTHERN TERN'},
      {code: 'pc.token', level: 'bad', args: ['{PORT}']}], seconds: 75, cost: 0.5};
    const going = page.evaluate(() => precheck({to: []}, {subject: (s) => (window.__subj = s)}));
    await page.waitForSelector('.modal .pc');
    assert.equal(await page.textContent('.modal h2'), 'Check before creating the draft');
    assert.match(await page.textContent('.modal .pc'), /Vessel name missing in the subject.*A placeholder \{PORT\} is left in the text/);
    assert.match(await page.textContent('.modal .pc-est'), /^≈ 1 min 15 s over FleetBroadband \/ Iridium Certus 0\.0 Mbps · ≈ \$0\.50$/);
    await page.click('.modal .pc-fix button');
    assert.equal(await page.evaluate(() => window.__subj), 'MV NORTHERN TERN');
    assert.match(await page.textContent('.modal .pc-fix'), /Fixed/);
    await page.click('.modal-foot button:has-text("Create the draft anyway")');
    assert.equal(await going, true);
    const stopping = page.evaluate(() => precheck({to: []}));
    await page.waitForSelector('.modal .pc');
    await page.click('.modal-foot button:has-text("Cancel")');
    assert.equal(await stopping, false);
    await page.unroute('**/api/precheck');
  });

  await t.test('handover notes: the text goes into a new e-mail', async () => {
    await page.evaluate(() => VIEWS.settings.handoverNotes());
    await page.waitForSelector('.modal textarea');
    await page.fill('.modal textarea', 'Bunkers VLSFO 600 MT expected at Singapore.');
    assert.equal(await says(page, '.modal-foot button:has-text("New e-mail with this text")'),
      'Draft opened in Outlook — check it and press Send');
    const drafts = await page.evaluate(() => api('/api/mock/records'));
    assert.match(JSON.stringify(drafts), /Bunkers VLSFO 600 MT expected at Singapore\./);
  });

  await t.test('AI card: an own key through the real settings route', async () => {
    const posts = [];
    const seen = (r) => r.method() === 'POST' && new URL(r.url()).pathname === '/api/ai/config' &&
      posts.push(JSON.parse(r.postData()));
    page.on('request', seen);
    await page.evaluate(() => go('#/settings?ai=1'));
    await page.waitForSelector('#ai-provider');
    await page.selectOption('#ai-provider', 'anthropic');
    await page.waitForSelector('#ai-model');
    assert.equal(await page.getAttribute('#ai-key', 'placeholder'), null);  // no key yet
    assert.deepEqual(await page.$$eval('#ai-model option', (os) => os.map((o) => o.value)),
      ['claude-sonnet-5-5', 'claude-haiku-5-5']);  // only this provider's models
    assert.equal(await page.locator('#ai-model option').nth(1).textContent(),
      'Claude Haiku 5.5 · $0.10 / $0.50 per million tokens');
    await page.selectOption('#ai-model', 'claude-haiku-5-5');
    await page.fill('#ai-budget', 'ten');
    await saveSays(page, 'Check the number in “Monthly spending limit”');
    assert.deepEqual(posts, []);
    await page.fill('#ai-budget', '12,5');
    await page.fill('#ai-key', 'sk-ant-e2e-key-4321');
    await page.check('#ai-on');
    await saveSays(page, 'Settings saved (a copy of the old ones is in backups)');
    assert.deepEqual(posts, [{enabled: true, provider: 'anthropic', budgetUSD: 12.5, model: 'claude-haiku-5-5',
      key: 'sk-ant-e2e-key-4321', images: false}]);
    assert.equal(await page.inputValue('#ai-key'), '');
    assert.equal(await page.getAttribute('#ai-key', 'placeholder'), 'key saved (…4321) — paste a new one to replace it');
    const stored = fs.readFileSync(path.join(data, 'ai.json'), 'utf8');
    assert.ok(!stored.includes('sk-ant-e2e'), 'ai.json holds the key in the clear');
    assert.match(JSON.parse(stored).keyEnc, /^dpapi:/);
    const state = await page.evaluate(() => api('/api/ai'));
    assert.equal(state.model, 'claude-haiku-5-5');
    assert.equal(state.budgetUSD, 12.5);
    assert.equal(state.demo, false);  // an own key on the sample mailbox
    await page.click('#ai-rmkey');
    await page.waitForSelector('#ai-rmkey', {state: 'detached'});
    assert.deepEqual(posts[1], {key: '-'});
    assert.equal(await page.getAttribute('#ai-key', 'placeholder'), null);
    assert.equal((await page.evaluate(() => api('/api/ai'))).keys.anthropic, '');
    page.off('request', seen);
  });

  await t.test('translation card: packs, a download with its progress, removal, import and export', async () => {
    installPack(data, 'de_en');
    installPack(data, 'fr_en');
    // The import's file: the program's own export of fr_en, taken before fr_en goes.
    const zip = await page.evaluate(async () => {
      const r = await fetch('/api/mt/export?pairs=fr_en', {headers: {'X-BQX': BQX.token}});
      return Array.from(new Uint8Array(await r.arrayBuffer()));
    });
    fs.rmSync(path.join(data, 'lang', 'fr_en'), {recursive: true});
    const sent = [];
    const seen = (r) => new URL(r.url()).pathname.startsWith('/api/mt/') && r.method() === 'POST' &&
      sent.push([new URL(r.url()).pathname.slice(8), r.postData() && r.postData().startsWith('{') ? JSON.parse(r.postData()) : true]);
    page.on('request', seen);
    const size = (n) => page.evaluate((x) => fmtSize(x), n);
    await page.evaluate(() => go('#/settings?lang=1'));
    await page.waitForSelector('#mt-dl');
    assert.equal(await page.inputValue('#mt-lang'), 'zh-Hans');
    const to = dirSize('zh-Hans_en', MT_SCALE['zh-Hans']), from = dirSize('en_zh-Hans', MT_SCALE['zh-Hans']);
    assert.equal(await page.textContent('#mt-dl'), `Download (${await size(to + from)})`);
    await page.uncheck('#mt-toEn');
    assert.equal(await page.textContent('#mt-dl'), `Download (${await size(from)})`);
    await page.uncheck('#mt-fromEn');
    assert.equal(await page.isDisabled('#mt-dl'), true);
    await page.check('#mt-fromEn');
    await page.click('#mt-dl');
    await page.waitForSelector('#setMt .upd-bar');  // the held model file: half of it is in
    const fz = packFiles('en_zh-Hans', MT_SCALE['zh-Hans']);
    const part = `Simplified Chinese: ${await size(fz.lex.bytes.length + Math.floor(fz.model.bytes.length / 2))} ` +
      `of ${await size(from)} downloaded`;
    await page.waitForFunction((w) => document.getElementById('setMt').textContent.includes(w), part);
    mtStore.release();
    await page.waitForSelector('#setMt td:text-is("en_zh-Hans")');  // polled until the job ends
    assert.deepEqual(sent[0], ['download', {code: 'zh-Hans', dirs: ['fromEn']}]);
    assert.equal(await page.locator('#setMt tr:has-text("ru_en") button').count(), 0);  // built-in: no remove
    await page.evaluate(() => { MT.loaded.de_en = true; });
    await page.click('#setMt tr:has-text("de_en") button');
    await page.click('.modal-foot .btn.danger');
    await page.waitForSelector('#setMt td:text-is("de_en")', {state: 'detached'});
    assert.deepEqual(sent[1], ['remove', {pair: 'de_en'}]);
    assert.deepEqual(await page.evaluate(() => [MT.loaded, MT.loading]), [{}, {}]);
    assert.equal(fs.existsSync(path.join(data, 'lang', 'de_en')), false);
    await page.evaluate(() => document.querySelectorAll('.toast').forEach((n) => n.remove()));
    await page.setInputFiles('#mt-import', {name: 'packs.zip', mimeType: 'application/zip', buffer: Buffer.from(zip)});
    assert.equal(await (await page.waitForSelector('.toast .toast-msg')).textContent(), 'Packs added: fr_en');
    assert.deepEqual(sent[2], ['import', true]);
    await page.waitForSelector('#setMt td:text-is("fr_en")');
    await page.waitForSelector('#mt-export:not([disabled])');
    const [dl] = await Promise.all([page.waitForEvent('download'), page.click('#mt-export')]);
    assert.equal(dl.suggestedFilename(), 'Brinmar-Mail-languages.zip');
    assert.equal(new URL(dl.url()).searchParams.get('pairs'), 'en_zh-Hans,fr_en');
    page.off('request', seen);
  });

  await t.test('updates: a ready update installs, and the page reloads on the new version', async () => {
    // Not offered by the page's own watch: its poll 25 s after the page's start would open the
    // offer's dialog over the card on a slow run.
    const ready = {current: '1.6.3', phase: 'ready', store: false, auto: false, checked: 0, err: '',
      update: {version: '1.7.0', date: '2026-03-01', size: 3145728, notesEn: 'Faster scans.', seconds: 63, cost: 1.2}};
    await page.route('**/api/update', (route) => route.fulfill({json: ready}));
    await page.route('**/api/update/install', (route) => route.fulfill({json: {version: '1.7.0'}}));
    await page.evaluate(() => go('#/settings?update=1'));
    await page.waitForSelector('#setUpd button:has-text("Install and restart")');
    assert.match(await page.textContent('#setUpd'), /Version 1\.7\.0 is available · 01 Mar 2026Faster scans\.3\.0 MB · 1 min 3 s · ≈? ?\$1\.20/);
    await page.click('#setUpd button:has-text("Install and restart")');
    await page.click('.modal-foot .btn.primary');
    await page.waitForSelector('.modal h2:has-text("Installing the update")');
    const origin = new URL(page.url()).origin;
    let served = false;
    await page.route(origin + '/', async (route) => {
      if (served || route.request().resourceType() !== 'fetch') return route.continue();
      served = true;
      return route.fulfill({contentType: 'text/html', body: '<script>window.BQX={"version":"1.7.0"}</script>'});
    });
    const reloaded = page.waitForEvent('load');
    await reloaded;
    await page.unroute(origin + '/');
    await page.unroute('**/api/update');
    await page.unroute('**/api/update/install');
    await page.waitForFunction(() => typeof STATE !== 'undefined' && STATE && STATE.profile);
  });

  await t.test('no console errors and no policy violations', () => {
    assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
  });
});

test('the AI card with the built-in AI: its relay status and test on the demo ship', {skip}, async (t) => {
  // A relay address that is never asked: on the demo ship the status is the fixed sample one.
  const relay = 'http://127.0.0.1:9';
  const browser = await launchChromium();
  t.after(() => browser.close());
  const {page, problems} = await open(t, browser, '-demo', ['-now=2026-03-10T12:00Z', '-aiserver', relay + '/brinmar-ai.php']);
  const models = [{id: 'claude-sonnet-5-5', name: 'Claude Sonnet 5.5', provider: 'anthropic', in: 2, out: 10},
    {id: 'claude-haiku-5-5', name: 'Claude <b>Haiku</b> 5.5', provider: 'anthropic', in: 0.1, out: 0.5},
    {id: 'gemini-3.8-flash', name: 'Gemini 3.8 Flash', provider: 'gemini', in: 0, out: 0, free: true}];
  const real = await page.evaluate(() => api('/api/ai'));
  assert.equal(real.builtin, true);
  // The state's usage and model names as a busy month would show them.
  const state = {...real, enabled: true, provider: 'anthropic', models, keys: {anthropic: '…abcd', gemini: ''},
    usage: {calls: 12, usd: 0.42, bytes: 1572864}};
  const posts = [], servers = [];
  page.on('request', (r) => {
    const u = new URL(r.url());
    if (r.method() === 'POST' && u.pathname === '/api/ai/config') posts.push(JSON.parse(r.postData()));
    if (u.pathname === '/api/ai/server') servers.push(u.searchParams.get('force') === '1' ? '?force=1' : '');
  });
  await page.route('**/api/ai', (route) => route.fulfill({json: state}));
  await page.evaluate(() => go('#/settings?ai=1&relay=1'));
  await page.waitForSelector('#ai-model');
  assert.equal(await page.textContent('#ai-usage'), 'This month: 12 requests, $0.42, traffic 1.5 MB');
  assert.equal(await page.locator('#ai-model option').nth(1).textContent(),
    'Claude <b>Haiku</b> 5.5 · $0.10 / $0.50 per million tokens');  // a model name stays text
  await page.selectOption('#ai-provider', 'brinmar');
  await page.waitForSelector('#ai-srv:not([hidden])');
  assert.equal(await page.textContent('#ai-srv'), 'The Brinmar AI server is reachable · requests left today: 50 of 50');
  assert.equal(await page.locator('#ai-key, #ai-model, #ai-budget').count(), 0);
  await page.click('#ai-test');
  await page.waitForSelector('#ai-out.ok');
  assert.match(await page.textContent('#ai-out'), /^AI works: answered in \d+ ms$/);
  assert.deepEqual(posts, [{enabled: true, provider: 'brinmar'}]);  // a test saves first
  await page.waitForFunction(() => document.getElementById('ai-srv').textContent !== '');
  assert.deepEqual(servers.slice(-2), ['', '?force=1']);
  await page.unroute('**/api/ai');
  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});

test('the set-up wizard on a fresh sample folder', {skip}, async (t) => {
  const browser = await launchChromium();
  t.after(() => browser.close());
  const {page, problems} = await open(t, browser, '-mock');
  assert.equal(await page.evaluate(() => P().setupDone), false);
  await page.evaluate(() => go('#/setup/1'));
  await page.waitForSelector('#w-vessel');

  await t.test('the IMO line as the user types; a bad IMO or no name stops step 1', async () => {
    for (const [typed, want] of [['1234567', 'IMO number is valid'], ['1234568', 'IMO check digit does not match — check the number'],
      ['123456', 'IMO is 7 digits'], ['', '']]) {
      await page.fill('#w-imo', typed);
      assert.equal(await page.textContent('#wzImoMsg'), want, typed);
    }
    await page.fill('#w-vessel', '');
    assert.equal(await says(page, '#wzNext'), 'Enter the vessel name');
    await page.fill('#w-vessel', 'Sea Lark');
    await page.fill('#w-imo', '1234568');
    await page.click('#wzNext');
    assert.equal(await page.evaluate(() => ROUTE.sub), '1');
  });

  await t.test('leaving at step 3 keeps steps 1 and 2; setupDone stays false', async () => {
    await page.fill('#w-imo', '1234567');
    await page.click('#wzNext');
    await page.waitForSelector('#w-master');
    await page.fill('#w-master', 'Anna Berg');
    await page.fill('#w-signature', '');
    assert.match(await page.textContent('#wzPreview'), /Best regards,\nCapt\. Anna Berg\nMaster, MV SEA LARK$/);
    await page.selectOption('#w-role', 'co');
    await page.click('#wzNext');
    await page.waitForSelector('#w-tz');
    await page.evaluate(() => go('#/today'));
    const p = await page.evaluate(() => api('/api/profile'));
    assert.equal(p.vessel, 'Sea Lark');
    assert.equal(p.imo, '1234567');
    assert.equal(p.master, 'Anna Berg');
    assert.equal(p.setupDone, false);
    assert.equal((await page.evaluate(() => api('/api/ui/prefs'))).role, 'co');
  });

  await t.test('contact groups: added, kind changed, deleted; addresses taken from the typed text', async () => {
    await page.evaluate(() => go('#/setup/4'));
    await page.waitForSelector('#wzAddGroup');
    // The groups detected in the sample mailbox come first; the two added follow them.
    const had = await page.locator('.grp-card').count();
    await page.click('#wzAddGroup');
    await page.click('#wzAddGroup');
    assert.equal(await page.locator('.grp-card').count(), had + 2);
    const [a, b] = [had, had + 1];
    await page.fill(`#gp-port-${a}`, 'Santos');
    await page.fill(`#gp-addrs-${a}`, 'Ops <ops@santos.example>; b@y.example, no address');
    await page.selectOption(`#gp-kind-${b}`, 'company');
    await page.waitForSelector(`#gp-name-${b}`);
    assert.equal(await page.inputValue(`#gp-port-${a}`), 'Santos', 'a kind change keeps the other cards');
    await page.fill(`#gp-addrs-${b}`, 'office@owner.example');
    await page.click(`.grp-card[data-gi="${b}"] [data-gdel]`);
    assert.equal(await page.locator('.grp-card').count(), had + 1);
    await page.fill('#w-prio', 'owner.example; x@y.example');
    await page.click('#wzNext');
    await page.waitForSelector('[data-link="fbb"]');
    const p = await page.evaluate(() => api('/api/profile'));
    assert.equal(p.groups.length, had + 1);
    assert.deepEqual([p.groups.at(-1)].map((g) => [g.kind, g.port, g.emails]), [['agent', 'Santos', ['ops@santos.example', 'b@y.example']]]);
    assert.deepEqual(p.prioritySenders, ['owner.example', 'x@y.example']);
  });

  await t.test('"fbb" sets 400, "custom" keeps the speed; the last step sets setupDone', async () => {
    await page.evaluate(() => go('#/setup/5'));
    await page.waitForSelector('[data-link="fbb"]');
    await page.click('[data-link="fbb"]');
    assert.equal(await page.inputValue('#w-linkKbps'), '400');
    await page.fill('#w-linkKbps', '750');
    await page.click('[data-link="custom"]');
    assert.equal(await page.inputValue('#w-linkKbps'), '750');
    await page.click('#wzNext');
    await page.waitForSelector('#w-outlookMode');
    assert.equal(await says(page, '#wzNext'), 'All set!');
    const p = await page.evaluate(() => api('/api/profile'));
    assert.equal(p.link, 'custom');
    assert.equal(p.linkKbps, 750);
    assert.equal(p.setupDone, true);
    assert.equal(p.vessel, 'Sea Lark');
  });

  await t.test('a profile already set up is not overwritten when the wizard opens again', async () => {
    await page.evaluate(() => go('#/setup/1'));
    await page.waitForSelector('#w-vessel');
    const filled = await page.evaluate(() => wizardFill({vessel: 'Sea Lark', imo: '', setupDone: true},
      {vessel: 'Other', imo: '9472153', groups: [{kind: 'company', emails: ['a@b.example']}]}));
    assert.deepEqual(filled, {vessel: 'Sea Lark', imo: '', setupDone: true});
    assert.equal(await page.inputValue('#w-vessel'), 'Sea Lark');
  });

  await t.test('no console errors and no policy violations', () => {
    assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
  });
});
