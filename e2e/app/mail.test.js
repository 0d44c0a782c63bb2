'use strict';
// The mail views of the real demo ship (frozen at 2026-03-10 12:00 UTC) in Debian's chromium:
// deadlines with the reply dialog, quick replies, mailbox and search. A mail whose subject is
// markup is imported and must show as text everywhere, leaving the page's title alone.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');

const {skipReason, watchedPage} = require('../browser.js');
const {BIN, programAndBrowser, laterRoute404, skipTips} = require('../program.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);
const EVIL = '<img src=x onerror="document.title=\'pwned\'">Crew list by 12 May';
const EML = ['From: Port Agent <agent@example.com>', 'To: master@tern.example', `Subject: ${EVIL}`,
  'Date: Mon, 09 Mar 2026 08:00:00 +0000', 'Message-ID: <crew-1@example.com>', 'Content-Type: text/plain; charset=utf-8',
  '', 'Dear Captain,', '', 'Please send the crew list by 12 May.', '', 'Best regards,', 'Agent'].join('\r\n');

test('mail views on the demo ship', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t, ['-now=2026-03-10T12:00Z']);
  const {page, problems} = await watchedPage(browser);
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      console.error('CSP violation: ' + e.violatedDirective + ' ' + e.blockedURI);
    });
    for (const s of ['deadlines', 'replies']) localStorage.setItem('bqx-tour-' + s, 'skip');
  });
  page.on('response', (r) => r.status() >= 400 && problems.push(r.status() + ' ' + new URL(r.url()).pathname));
  await skipTips(page);
  const asked = [];
  page.on('request', (r) => asked.push(r.method() + ' ' + new URL(r.url()).pathname + new URL(r.url()).search));
  await page.goto(launch);
  await page.waitForFunction(() => typeof STATE === 'object' && STATE);

  const imported = await page.evaluate(async (eml) => {
    const fd = new FormData();
    fd.append('file', new File([eml], 'crew.eml', {type: 'message/rfc822'}));
    return api('/api/inbox/import', {form: fd});
  }, EML);
  assert.equal(imported.added, 1);

  // The row, dialog or hit holding the imported mail, its text, and whether any image came in.
  const evilShown = (sel) => page.evaluate(([s, evil]) => {
    const n = [...document.querySelectorAll(s)].find((x) => x.textContent.includes(evil));
    return {found: !!n, imgs: document.querySelectorAll('#view img, #modalRoot img').length, title: document.title};
  }, [sel, EVIL]);

  await t.test('deadlines: the imported mail as text, filters in the address, the badge', async () => {
    await page.evaluate(() => go('#/deadlines?filter=all'));
    await page.waitForSelector('#dlList [data-dl-id]');
    const shown = await evilShown('#dlList [data-dl-id]');
    assert.deepEqual(shown, {found: true, imgs: 0, title: 'Deadlines — Brinmar'});
    const counts = await page.$$eval('.dl-filters [data-filter]', (bs) =>
      Object.fromEntries(bs.map((b) => [b.dataset.filter, Number(b.querySelector('.cnt').textContent)])));
    assert.equal(counts.all, await page.locator('#dlList [data-dl-id]').count());
    await page.click('.dl-filters [data-filter="open"]');
    assert.equal(await page.evaluate(() => location.hash), '#/deadlines');
    await page.click('.dl-filters [data-filter="overdue"]');
    assert.equal(await page.evaluate(() => location.hash), '#/deadlines?filter=overdue');
    const badge = await page.evaluate(() => NAVCNT.cntDl);
    assert.deepEqual(badge, counts.overdue ? {n: counts.overdue, bad: true} : {n: counts.open, bad: false});
    await page.click('.dl-filters [data-filter="all"]');
  });

  await t.test('translating opens the mail in the translation window with the missing-pack offer', async () => {
    const row = page.locator('#dlList [data-dl-id]').filter({hasText: 'Crew list by 12 May'});
    await page.evaluate(async () => (STATE.profile = await api('/api/profile/lang', {body: {myLang: 'ru'}})));
    await row.locator('button', {hasText: 'Translate'}).click();
    await page.locator('.modal .mt-nopack').waitFor();
    assert.match(await page.locator('.modal .mt-nopack').textContent(), /English → Russian/);
    assert.equal(await page.textContent('.modal .tr-subj'), EVIL);  // the subject as text
    assert.equal(await page.locator('.modal #mtDl').count(), 0);  // not in the catalogue: AI only
    assert.equal(await page.locator('.modal .mt-nopack button.ai').count(), 1);
    await page.click('.modal .modal-x');
  });

  await t.test('the reply dialog: subject as text, greeting, file or Outlook button', async () => {
    const row = page.locator('#dlList [data-dl-id]').filter({hasText: 'Crew list by 12 May'});
    await row.locator('button', {hasText: 'Reply'}).first().click();
    await page.waitForSelector('#rpSubj');
    assert.equal(await page.textContent('#rpSubj'), 'RE: ' + EVIL);
    const shown = await evilShown('.modal .snip, #rpSubj');
    assert.equal(shown.imgs, 0);
    assert.equal(shown.title, 'Deadlines — Brinmar');
    const text = await page.inputValue('#rpText');
    assert.match(text, /^Dear (Captain|Port|Sirs)/);
    assert.equal((text.match(/Northern Tern|NORTHERN TERN/g) || []).length > 0, true);
    const main = await page.textContent('.modal [data-primary]');
    assert.ok(['Create Reply All draft', 'Create reply (.eml)'].includes(main), main);
    await page.click('.modal .modal-x');
  });

  await t.test('the reply dialog puts the ship\'s data first; a refused text shows the guard', async () => {
    await page.route('**/api/reply/smart?*', (route) => route.fulfill({json: {text: 'Dear {NAME},\n\nCash {CASH} on {DATE}.',
      items: [{label: 'Date', from: 'clock'}, {label: 'Cash', miss: true}]}}));
    let posted = null;
    await page.route('**/api/reply', (route) => {
      posted = JSON.parse(route.request().postData());
      return route.fulfill({json: {mode: 'outlook', inserted: false}});
    });
    const row = page.locator('#dlList [data-dl-id]').filter({hasText: 'Crew list by 12 May'});
    await row.locator('button', {hasText: 'Reply'}).first().click();
    await page.waitForSelector('#rpTpl');
    assert.equal(await page.$eval('#rpTpl', (s) => s.options[s.selectedIndex].textContent), 'Reply with the ship’s data (2)');
    assert.equal(await page.$eval('#rpTpl', (s) => s.selectedIndex), 0);
    assert.match(await page.inputValue('#rpText'), /^Dear (Port|Sirs),\n\nCash \{CASH\} on /);
    assert.equal(await page.textContent('#rpLeft'), 'Not filled: {CASH} — complete by hand');
    await page.click('.modal [data-primary]');
    const anyway = page.locator('.modal:has-text("Check before creating the draft") [data-primary]');
    await Promise.race([anyway.click().catch(() => {}), page.waitForSelector('.toast:has-text("Outlook blocked")')]);
    await page.waitForSelector('.toast:has-text("Draft opened, but Outlook blocked inserting the text")');
    assert.equal(posted.taskKey, await row.getAttribute('data-dl-id'));
    assert.match(posted.text, /^Dear /);
    await page.waitForSelector('.toast button:has-text("Mark done")');  // the reply named no task
    await page.unroute('**/api/reply/smart?*');
    await page.unroute('**/api/reply');
  });

  await t.test('deadlines while a scan runs with an error; snooze until tomorrow; dropped files', async () => {
    let loads = 0;
    await page.route('**/api/tasks', async (route) => {
      if (route.request().method() !== 'GET') return route.fallback();
      loads++;
      const r = await route.fetch();
      const body = await r.json();
      Object.assign(body, {scanning: true, err: {code: 'com_gone'}});
      return route.fulfill({response: r, json: body});
    });
    await page.evaluate(() => go('#/deadlines?filter=all&again=1'));
    await page.waitForSelector('.dl-err');
    assert.match(await page.textContent('.dl-err'), /^Mail not read: Lost connection to Outlook/);
    assert.equal(await page.getAttribute('.dl-err a', 'href'), '#/diag');
    const at = loads;
    await page.waitForResponse((r) => r.url().endsWith('/api/tasks'));
    assert.ok(loads > at);
    await page.unroute('**/api/tasks');

    const snoozed = page.waitForRequest((r) => r.method() === 'POST' && r.url().endsWith('/api/tasks'));
    const row = page.locator('#dlList [data-dl-id]').filter({hasText: 'Crew list by 12 May'});
    await row.locator('button', {hasText: 'Snooze'}).click();
    await row.locator('button', {hasText: 'until tomorrow 08:00'}).click();
    const body = JSON.parse((await snoozed).postData());
    assert.deepEqual(body, {key: await row.getAttribute('data-dl-id'), action: 'snooze', hours: 14});  // 18:00 on board

    await page.setInputFiles('#dlFile', [{name: 'again.eml', mimeType: 'message/rfc822',
      buffer: Buffer.from(EML.replace('crew-1@', 'crew-2@'))}]);
    await page.waitForSelector('.toast:has-text("E-mails added: 1")');
    await page.setInputFiles('#dlFile', [{name: 'empty.eml', mimeType: 'message/rfc822', buffer: Buffer.alloc(0)}]);
    await page.waitForSelector('.toast:has-text("Couldn\'t read: empty.eml")');
  });

  await t.test('search: the hit as text, the kind and the highlight', async () => {
    await page.evaluate(() => go('#/search?q=crew+list'));
    await page.waitForSelector('#seList .se-hit, #seNone');
    const shown = await evilShown('#seList .se-hit');
    assert.deepEqual(shown, {found: true, imgs: 0, title: 'Search — Brinmar'});
    const hit = page.locator('#seList .se-hit').filter({hasText: 'Crew list by 12 May'}).first();
    assert.equal(await hit.locator('.tag').textContent(), 'File');
    assert.equal(await hit.locator('mark').first().textContent(), 'crew');
    await page.fill('#seQ', '   ');
    await page.click('.se-form [type="submit"]');
    await page.waitForFunction(() => !document.querySelector('#seList'));
    await page.click('#seAsk');
    assert.match(await page.getAttribute('#seQ', 'placeholder'), /^E\.g\.: when is bunkering/);
  });

  await t.test('quick replies: a blank text is not saved, restore defaults', async () => {
    await page.evaluate(() => go('#/replies'));
    await page.waitForSelector('#tplList .tp-i');
    const posts = asked.length;
    await page.fill('#tpText', '   \n  ');
    await page.click('#btnTplSave');
    await page.waitForSelector('.toast:has-text("The template text is empty — write it before saving")');
    assert.ok(!asked.slice(posts).some((a) => a === 'POST /api/templates'));
    await page.click('.tp-side button:has-text("Restore defaults")');
    const reset = page.waitForResponse((r) => r.url().endsWith('/api/templates?reset=1'));
    await page.click('.modal [data-primary]');
    assert.equal((await reset).status(), 200);
    await page.waitForSelector('#tplList .tp-i');
  });

  await t.test('quick replies: no waiting mail; a new e-mail goes through the check to a draft', async () => {
    await page.route('**/api/tasks', (route) => route.fulfill({json: {tasks: [{key: 'k', state: 'done', subject: 'x'}]}}));
    await page.click('#btnTplReplyAll');
    await page.waitForSelector('#tpPickNone');
    assert.equal(await page.textContent('#tpPickNone'), 'No e-mails waiting for a reply');
    await page.click('.modal .modal-x');
    await page.unroute('**/api/tasks');
    const draft = page.waitForRequest((r) => r.url().endsWith('/api/draft'));
    const checked = page.waitForRequest((r) => r.url().endsWith('/api/precheck'));
    await page.click('#btnTplNew');
    await page.waitForSelector('#tpSubj');
    await page.click('.modal:has(#tpSubj) [data-primary]');
    assert.equal(JSON.parse((await checked).postData()).kind, 'draft');
    const anyway = page.locator('.modal:has-text("Check before creating the draft") [data-primary]');
    await Promise.race([anyway.click().catch(() => {}), draft]);
    const d = JSON.parse((await draft).postData());
    assert.equal(d.kind, 'reply');
    assert.match(d.subject, / \/$/);
  });

  await t.test('mailbox: data file limits and saving attachments', async () => {
    const GB = 1073741824;
    await page.route('**/api/health', (route) => route.fulfill({json: {outbox: [], outboxBytes: 0, outboxSeconds: 0,
      largest: [{id: 'L1', store: 's', subject: 'Big <b>one</b>', who: 'Office', when: '2026-03-01T10:00:00Z', size: 9e6,
        attach: [{name: 'a.pdf', size: 5e6}]}],
      stores: [9, 12, 45].map((g) => ({name: g + '.pst', path: 'C:\\' + g + '.pst', size: g * GB, kind: 'pst'}))}}));
    await page.route('**/api/health/strip', (route) => route.fulfill({json: {files: ['a', 'b'], dir: 'D'}}));
    await page.evaluate(() => go('#/mailbox'));
    await page.waitForSelector('.mb-stores .mb-row');
    const marks = await page.$$eval('.mb-stores .mb-row', (rs) => rs.map((r) => [r.dataset.mark, r.querySelector('.tag').textContent]));
    assert.deepEqual(marks, [['ok', 'OK'], ['warn', 'PST'], ['bad', 'PST']]);
    assert.match(await page.textContent('.mb-stores'), /Large file — Outlook may be slower\..*Close to the 50 GB limit/);
    const tariff = await page.evaluate(() => hasTariff());
    assert.equal(await page.textContent('#mbTotal'), 'Total 0 B · ≈ 0 s on air' + (tariff ? ' · ≈ $0.00' : ''));
    await page.click('[data-strip="0"]');
    await page.click('.modal [data-primary]');
    await page.waitForSelector('.toast:has-text("Files saved: 2")');
    await page.unroute('**/api/health');
    await page.unroute('**/api/health/strip');
  });

  await t.test('mailbox: outbox, largest mails and data files', async () => {
    await page.evaluate(() => go('#/mailbox'));
    await page.waitForSelector('.mb-stores');
    assert.ok(await page.locator('.mb-out').count());
  });

  await t.test('no console errors and no policy violations', () => {
    assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
  });
});
