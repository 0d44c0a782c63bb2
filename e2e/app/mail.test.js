'use strict';
// The mail views of the real demo ship (frozen at 2026-03-10 12:00 UTC) in Debian's chromium:
// deadlines with the reply dialog, quick replies, mailbox and search. A mail whose subject is
// markup is imported and must show as text everywhere, leaving the page's title alone.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, launchChromium, watchedPage} = require('../browser.js');
const {BIN, startProgram, stopProgram, laterRoute404, skipTips} = require('../program.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);
const EVIL = '<img src=x onerror="document.title=\'pwned\'">Crew list by 12 May';
const EML = ['From: Port Agent <agent@example.com>', 'To: master@tern.example', `Subject: ${EVIL}`,
  'Date: Mon, 09 Mar 2026 08:00:00 +0000', 'Message-ID: <crew-1@example.com>', 'Content-Type: text/plain; charset=utf-8',
  '', 'Dear Captain,', '', 'Please send the crew list by 12 May.', '', 'Best regards,', 'Agent'].join('\r\n');

test('mail views on the demo ship', {skip}, async (t) => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data, {}, ['-now=2026-03-10T12:00Z']);
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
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
  await page.goto(await prog.address);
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

  await t.test('the AI gist shows the AI-off dialog, translating the missing-pack offer', async () => {
    const row = page.locator('#dlList [data-dl-id]').filter({hasText: 'Crew list by 12 May'});
    await row.locator('button', {hasText: 'Gist (AI)'}).click();
    await page.waitForSelector('.modal:has-text("AI helper is off")');
    assert.ok(!asked.some((a) => a.startsWith('POST /api/ai/run')));
    await page.click('.modal .modal-x');
    await page.evaluate(async () => (STATE.profile = await api('/api/profile/lang', {body: {myLang: 'ru'}})));
    await row.locator('button', {hasText: 'Translate'}).click();
    await row.locator('.mt-nopack').waitFor();
    assert.match(await row.locator('.mt-nopack').textContent(), /English → Russian/);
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

  await t.test('search: the hit as text, the kind and the highlight', async () => {
    await page.evaluate(() => go('#/search?q=crew+list'));
    await page.waitForSelector('#seList .se-hit, #seNone');
    const shown = await evilShown('#seList .se-hit');
    assert.deepEqual(shown, {found: true, imgs: 0, title: 'Search — Brinmar'});
    const hit = page.locator('#seList .se-hit').filter({hasText: 'Crew list by 12 May'});
    assert.equal(await hit.locator('.tag').textContent(), 'File');
    assert.equal(await hit.locator('mark').first().textContent(), 'crew');
    await page.fill('#seQ', '   ');
    await page.click('.se-form [type="submit"]');
    await page.waitForFunction(() => !document.querySelector('#seList'));
    await page.click('#seAsk');
    assert.match(await page.getAttribute('#seQ', 'placeholder'), /^E\.g\.: when is bunkering/);
  });

  await t.test('quick replies: a blank text is not saved, restore defaults, no waiting mail', async () => {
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

  await t.test('mailbox: outbox, largest mails and data files', async () => {
    await page.evaluate(() => go('#/mailbox'));
    await page.waitForSelector('.mb-stores');
    assert.ok(await page.locator('.mb-out').count());
  });

  await t.test('no console errors and no policy violations', () => {
    assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
  });
});
