'use strict';
// The attachments page on the real demo ship in Debian's chromium: the two demo photos compressed
// on opening, a row's editor opened right below it, the whole demo set planned into several
// mails and sent as one draft per mail of the sample mailbox with the crew list's recipients and
// texts, files added through the chooser, the link settings saved into the profile, failed
// changes of the set shown as warnings and a set that cannot be loaded shown as its error; no
// console error or policy violation on the way.
const test = require('node:test');
const assert = require('node:assert/strict');

const {skipReason, watchedPage} = require('../browser.js');
const {noProgram, programAndBrowser, laterRoute404, skipTips} = require('../program.js');

const skip = skipReason || noProgram;

test('the attachments page on the demo ship', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const {page, problems} = await watchedPage(browser);
  page.on('response', (r) => r.status() >= 400 && problems.push(r.status() + ' ' + new URL(r.url()).pathname));
  await skipTips(page);
  await page.addInitScript(() => {
    localStorage.setItem('bqx-tour-attach', 'skip');
    document.addEventListener('securitypolicyviolation', (e) => {
      console.error('CSP violation: ' + e.violatedDirective + ' ' + e.blockedURI);
    });
  });
  await page.goto(launch);
  await page.waitForSelector('#tdActions');
  const drafts = () => page.evaluate(() => api('/api/mock/records').then((l) => l.filter((r) => r.kind === 'draft')));
  // Opens an address of the page and waits until its files are drawn, planned and, when asked
  // for, compressed.
  const open = async (hash) => {
    await page.evaluate((h) => {
      ATT.st = null;
      const old = document.getElementById('v-attach');
      if (old) old.remove();
      go(h);
    }, hash);
    await page.waitForFunction((h) => window.location.hash === h && document.querySelector('#v-attach #attList') &&
      ATT.st && (ATT.st.plan || !ATT.st.files.length) && !ATT.compressing &&
      (!h.includes('compress=1') || ATT.st.files.every((f) => f.done)), hash, {timeout: 120000});
  };
  const text = (sel) => page.textContent(sel);

  await t.test('the demo photos are shown and compressed on opening', async () => {
    await open('#/attach?demo=photos&compress=1');
    const names = await page.$$eval('#attList .att-row .att-nm', (ns) => ns.map((n) => n.textContent));
    assert.equal(names.length, 2);
    assert.ok(names.every((n) => /\.jpe?g$/i.test(n)), names.join());
    await page.waitForFunction(() => /Compressed: .+ → .+/.test(document.querySelector('#toastRoot').textContent));
    const rows = await page.$$eval('#attList .att-row', (rs) => rs.map((r) => r.textContent));
    for (const r of rows) assert.match(r, /(resized to 1600 px, JPEG|re-encoded as JPEG).*use original.*→.*−\d+%/);
    assert.equal(await page.isHidden('#btnCompress'), true);
    assert.match(await text('#attCount'), /· 2/);
    assert.match(await text('#attTotals'), /Total to send.*≈ .+ on air · FleetBroadband \/ Iridium Certus/);
    assert.match(await text('#attCost'), /^≈ \$.+ at \$4\.50\/MB$/);
    assert.match(await text('#attTotals'), /Fits in one e-mail/);
    assert.equal(await text('#btnAttDraft'), 'Create draft');
    assert.match(await text('#attDropT'), /Add more files — drop them here/);
  });

  await t.test('"use original" undoes one compression and offers it again', async () => {
    const id = await page.$eval('#attList .att-row', (r) => r.dataset.id);
    await page.click(`#attList .att-row[data-id="${id}"] .att-undo`);
    await page.waitForFunction((i) => !ATT.st.files.find((f) => f.id === i).outSize && ATT.st.plan, id);
    const row = await text(`#attList .att-row[data-id="${id}"]`);
    assert.match(row, /not compressed yet/);
    assert.doesNotMatch(row, /use original|−\d+%|unchanged/);
    assert.equal(await text('#btnCompress'), 'Compress all');
  });

  await t.test("a row's Edit opens its editor right below it and closes it again", async () => {
    const id = await page.$eval('#attList .att-row:last-child', (r) => r.dataset.id);
    const edit = `#attList .att-row[data-id="${id}"] .att-edit`;
    await page.click(edit);
    await page.waitForSelector('#ate');
    assert.equal(await page.$eval('#ate', (n) => n.previousElementSibling.dataset.id), id);
    await page.click(edit);
    await page.waitForFunction(() => !document.getElementById('ate'));
  });

  await t.test('the crew list of a port: its agent, the company, the subject and the text, kept across languages', async () => {
    await open('#/attach?kind=crew&port=Singapore');
    const chips = (row) => page.$$eval(`#attRcp [data-row="${row}"] .chip-r`, (cs) => cs.map((c) => c.dataset.item));
    assert.deepEqual(await chips('to'), ['g-agt-sin']);
    assert.deepEqual(await chips('cc'), ['g-company']);
    assert.match(await page.inputValue('#attSubj'), /^\S.* \/ Crew list \/ SINGAPORE$/);
    const body = await page.inputValue('#attBody');
    assert.match(body, /^Dear Sirs,\n\nPlease find attached the crew list \(IMO FAL Form 5\) for our call at Singapore, in PDF and Excel format\.\n\nKindly acknowledge receipt\.\n\nBest regards,\n/);
    // A change of language keeps the typed subject and the recipients.
    await page.fill('#attSubj', 'Crew list for the agent');
    await page.evaluate(() => setLang('ru'));
    await page.waitForFunction(() => document.querySelector('label[for="attSubj"]').textContent.startsWith('Тема'));
    assert.equal(await page.inputValue('#attSubj'), 'Crew list for the agent');
    assert.deepEqual(await chips('to'), ['g-agt-sin']);
    await page.evaluate(() => setLang('en'));
    await open('#/attach?kind=crew&port=');
    assert.deepEqual(await chips('to'), []);
    assert.match(await page.inputValue('#attBody'), /for our call at \{PORT\}, in PDF/);
  });

  await t.test('the demo set splits into several mails and becomes one draft per mail', async () => {
    await open('#/attach?kind=crew&port=Singapore&demo=1&compress=1');
    await page.fill('#attSubj', 'Survey files');
    const n = await page.evaluate(() => ATT.st.plan.mails.length);
    assert.ok(n > 1, 'mails: ' + n);
    assert.equal(await text('#attPlanN'), n + ' e-mails');
    assert.match(await text('#attPlan'), new RegExp('E-mail 1 of ' + n + '.*part 1/\\d+'));
    assert.match(await text('#attPlan .att-box'), /VDR_data_export\.bin is larger than the limit/);
    assert.match(await text('#attTotals'), new RegExp('Split into ' + n + ' e-mails, each under 2\\.0 MB'));
    assert.equal(await text('#btnAttDraft'), 'Create ' + n + ' drafts');
    const before = (await drafts()).length;
    await page.evaluate(() => {
      document.getElementById('btnAttDraft').click();
      document.getElementById('btnAttDraft').click();
    });
    await page.waitForFunction(() => !ATT.busy || document.querySelector('.modal'));
    const go = page.locator('.modal [data-primary]');
    if (await go.count()) await go.click();
    await page.waitForFunction(() => !ATT.busy);
    const made = (await drafts()).slice(before);
    assert.equal(made.length, n);
    assert.deepEqual(made.map((r) => r.draft.subject), made.map((r, i) => `Survey files (Part ${i + 1}/${n})`));
    const emails = await page.evaluate(() => ['g-agt-sin', 'g-company'].map((id) => groupById(id).emails));
    for (const r of made) assert.deepEqual([r.draft.to, r.draft.cc], emails);
    assert.ok(made.every((r) => (r.draft.attach || []).length > 0));
  });

  await t.test('a cleared set offers no draft; chosen files are added and planned', async () => {
    await page.click('#attClear');
    await page.waitForSelector('#attList .att-empty');
    assert.equal(await page.isDisabled('#btnAttDraft'), true);
    assert.equal(await page.isHidden('#attPlanCard'), true);
    await page.click('#attAI');
    await page.waitForFunction(() => /Add files first\./.test(document.querySelector('#toastRoot').textContent));
    await page.setInputFiles('#attInput', [
      {name: 'engine log.txt', mimeType: 'text/plain', buffer: Buffer.from('ME rpm 92\n'.repeat(5000))},
      {name: 'noext', mimeType: 'application/octet-stream', buffer: Buffer.from('x')}]);
    await page.waitForFunction(() => ATT.st.files.length === 2 && ATT.st.plan && !ATT.adding);
    assert.deepEqual(await page.$$eval('#attList .att-ext', (ns) => ns.map((n) => n.textContent)), ['TXT', 'NOEX']);
    assert.match(await text('#attList'), /not compressed yet/);
    await page.click('#btnCompress');
    await page.waitForFunction(() => ATT.st.files.every((f) => f.done) && !ATT.compressing);
    assert.match(await text('#attList'), /zipped/);
  });

  await t.test('the custom link with no speed stores 2000 kbit/s, a known link its own', async () => {
    await page.selectOption('#attLink', 'custom');
    await page.waitForFunction(() => P().link === 'custom');
    assert.equal(await page.isVisible('#attKbps'), true);
    await page.fill('#attKbps', '');
    await page.dispatchEvent('#attKbps', 'change');
    const saved = () => page.evaluate(() => api('/api/profile'));
    await page.waitForFunction(() => P().linkKbps === 2000);
    assert.equal((await saved()).linkKbps, 2000);
    await page.selectOption('#attLimit', '5120');
    await page.waitForFunction(() => P().limitKB === 5120 && ATT.st.limitKB === 5120);
    await page.selectOption('#attLink', 'fbb');
    await page.waitForFunction(() => P().link === 'fbb' && P().linkKbps === 400);
    assert.equal(await page.isHidden('#attKbpsF'), true);
    assert.match(await page.textContent('#attLink option[value="fbb"]'), /· 0\.4 Mbps$/);
    assert.match(await page.textContent('#attLink option[value="starlink"]'), /· 20 Mbps$/);
  });

  await t.test('failed changes of the set and of the link show their error', async () => {
    const fail = (route) => page.route('**' + route, (r) => r.fulfill({status: 400, contentType: 'application/json',
      body: JSON.stringify({error: {code: 'write_fail', detail: 'disk full'}})}));
    const cases = [
      ['/api/att/remove', () => page.click('#attList .att-row .att-x')],
      ['/api/att/remove', () => page.click('#attClear')],
      ['/api/att/compress', () => page.click('#attList .att-undo')],
      ['/api/profile', () => page.selectOption('#attLimit', '1024')],
    ];
    for (const [route, act] of cases) {
      await page.evaluate(() => document.getElementById('toastRoot').replaceChildren());
      const files = await page.evaluate(() => ATT.st.files.length);
      await fail(route);
      await act();
      await page.waitForFunction(() => /Couldn't write the file/.test(document.querySelector('#toastRoot .toast.err')?.textContent || ''));
      await page.unroute('**' + route);
      assert.equal(await page.evaluate(() => ATT.st.files.length), files, route);
    }
    await page.selectOption('#attLimit', '2048');
    await page.waitForFunction(() => P().limitKB === 2048);
    // A set that cannot be loaded leaves only its error on the page.
    await fail('/api/att');
    await page.evaluate(() => go('#/attach?kind=certs'));
    await page.waitForSelector('#v-attach > .card.err');
    assert.equal(await text('#v-attach'), "Couldn't write the file");
    await page.unroute('**/api/att');
    problems.splice(0, problems.length, ...problems.filter((p) => !/400|write_fail|disk full/.test(p)));
  });

  await t.test('nothing logged an error or broke the policy', () => {
    assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
  });
});
