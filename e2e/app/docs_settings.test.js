'use strict';
// The settings and diagnostics pages of Brinmar Docs in the real program (brinmar -demo
// -nobrowser) through Debian's chromium: one POST per pause in the changes, numbers with a
// decimal comma, the host's AI card sending back only the scan-images switch, the module's own AI
// card with the masked key and the connection test, and the diagnostics lines in both languages.
const test = require('node:test');
const assert = require('node:assert/strict');

const {skipReason, strictPage} = require('../browser.js');
const {noProgram, programAndBrowser, laterRoute404} = require('../program.js');

const skip = skipReason || noProgram;
const KEY = 'sk-ant-api03-test-0123456789abcdef';

// Records the bodies the page posts to the module's settings route.
function watchSettings(page) {
  const posts = [];
  page.on('request', (r) => {
    if (new URL(r.url()).pathname === '/docs/api/settings' && r.method() === 'POST') posts.push(JSON.parse(r.postData()));
  });
  return posts;
}

// Sets inputs of the page by selector and fires their change events in one go.
function change(page, values) {
  return page.evaluate((vs) => {
    for (const [sel, v] of vs) {
      const n = document.querySelector(sel);
      if (n.type === 'checkbox') n.checked = v;
      else n.value = v;
      n.dispatchEvent(new Event('change', {bubbles: true}));
    }
  }, values);
}

// Runs `act` and resolves once the save it causes has been answered and the shell's state read
// again after it, so every save the changes scheduled has been sent by then.
async function saved(page, act) {
  const after = page.waitForRequest((r) => new URL(r.url()).pathname === '/docs/api/state');
  const reply = page.waitForResponse((r) => new URL(r.url()).pathname === '/docs/api/settings' &&
    r.request().method() === 'POST');
  await act();
  const res = await reply;
  assert.equal(res.status(), 200);
  await after;
  await page.waitForSelector('.toast >> text=Settings saved');
  return res.json();
}

test('the settings and diagnostics pages', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const origin = new URL(launch).origin;
  const {page, problems} = await strictPage(browser);
  const posts = watchSettings(page);
  assert.equal((await page.goto(launch)).status(), 200);
  await page.goto(origin + '/docs/?tour=0#/settings');
  await page.waitForSelector('#seGrid');

  await t.test('two columns of cards; the host AI card without the own provider fields', async () => {
    assert.equal(await page.textContent('#pageTitle'), 'Settings');
    const cols = await page.$$eval('#seGrid > .se-col', (cs) => cs.map((c) =>
      [...c.querySelectorAll(':scope > .card .se-t')].map((h) => h.textContent)));
    assert.deepEqual(cols, [['Dates and files', 'Brinmar Mail', 'Folder for filled forms'],
      ['AI helper (when online)', 'Satellite link (for traffic estimates)', 'Data']]);
    assert.equal(await page.evaluate(() => BKX.hubAI), true);
    assert.equal(await page.$('#se-ai-key'), null);
    assert.equal(await page.$('#se-ai-model'), null);
    assert.ok(await page.$('#se-ai-images'));
    assert.match(await page.textContent('#seHubState'), /^(Now: |.)/);
    const state = await page.evaluate(() => STATE);
    assert.equal(await page.textContent('#seRoot'), 'Program folder: ' + state.root);
    assert.equal(await page.inputValue('#se-legacyMode'), state.settings.legacyMode === 'x' ? 'x' : 'same');
  });

  await t.test('changes within 350 ms make one POST; "1,5" is 1.5, letters 0; only the images switch of the AI', async () => {
    const before = await page.evaluate(() => SE.s);
    const n = posts.length;
    const got = await saved(page, () => change(page, [['#se-tariffPerMB', '1,5'], ['#se-linkKbps', 'fast'],
      ['#se-currency', ' '], ['#se-ai-images', !before.ai.images], ['#se-legacyMode', 'x']]));
    assert.equal(posts.length, n + 1);
    const body = posts[n];
    assert.equal(body.tariffPerMB, 1.5);
    assert.equal(body.linkKbps, 0);
    assert.equal(body.currency, 'USD');
    assert.equal(body.legacyMode, 'x');
    assert.deepEqual(body.ai, {...before.ai, images: !before.ai.images});
    assert.equal(got.settings.tariffPerMB, 1.5);
    assert.equal(got.settings.legacyMode, 'x');
  });

  await t.test('the own AI card: the masked key goes back as it came, the connection test shows the time', async () => {
    await page.evaluate(() => { BKX.hubAI = false; });
    await page.evaluate(() => rerender(false));
    await page.waitForSelector('#se-ai-key');
    assert.equal(await page.inputValue('#se-ai-model'), (await page.evaluate(() => SE.s.ai.model)) || 'claude-sonnet-5-5');
    const n = posts.length;
    const first = await saved(page, () => change(page, [['#se-ai-key', KEY], ['#se-ai-priceIn', '2,75'],
      ['#se-ai-timeoutSec', '30,6']]));
    assert.equal(posts[n].ai.key, KEY);
    assert.equal(posts[n].ai.priceIn, 2.75);
    assert.equal(posts[n].ai.timeoutSec, 31);
    const masked = first.settings.ai.key;
    assert.ok(masked.includes('\u2022') && !masked.includes('0123'));
    assert.equal(await page.inputValue('#se-ai-key'), masked);
    const second = await saved(page, () => change(page, [['#se-ai-priceOut', 'x']]));
    assert.equal(posts[n + 1].ai.key, masked);
    assert.equal(posts[n + 1].ai.priceOut, 0);
    assert.equal(second.settings.ai.key, masked);
    assert.equal(await page.evaluate(() => STATE.aiKeySet), true);

    await page.route('**/docs/api/ai/test', (r) => r.fulfill({status: 200, contentType: 'application/json',
      body: JSON.stringify({ok: true, reply: 'OK', ms: 42})}));
    const [req] = await Promise.all([page.waitForRequest((r) => new URL(r.url()).pathname === '/docs/api/ai/test'),
      page.click('#seTest')]);
    assert.deepEqual(JSON.parse(req.postData()), {key: masked, model: await page.inputValue('#se-ai-model'),
      baseUrl: ''});
    await page.waitForSelector('#seTestOut.good >> text=Connection works (42 ms)');
    await page.unroute('**/docs/api/ai/test');
  });

  await t.test('the Russian texts after a change of language, the form drawn again', async () => {
    await page.click('#langSwitch [data-setlang="ru"]');
    await page.waitForFunction(() => document.querySelector('#pageTitle').textContent === 'Настройки');
    await page.waitForSelector('#seGrid .se-t >> text=Даты и файлы');
    assert.equal(await page.getAttribute('#se-mailDir', 'placeholder'), 'пусто — найти автоматически');
    assert.equal(await page.inputValue('#se-legacyMode'), 'x');
    await page.click('#langSwitch [data-setlang="en"]');
    await page.waitForSelector('#seGrid .se-t >> text=Dates and files');
    await page.evaluate(() => { BKX.hubAI = true; });
  });

  await t.test('diagnostics of the demo: its lines in order, the demo mailbox, no browser line', async () => {
    const [reply] = await Promise.all([
      page.waitForResponse((r) => new URL(r.url()).pathname === '/docs/api/diag'),
      page.evaluate(() => go('#/diag')),
    ]);
    assert.equal(reply.status(), 200);
    const items = await reply.json();
    await page.waitForSelector('#dgList .dg-line');
    assert.equal(await page.textContent('#pageTitle'), 'Diagnostics');
    const ids = await page.$$eval('#dgList .dg-line', (ns) => ns.map((n) => n.dataset.id));
    assert.deepEqual(ids, ['system', 'folder', 'word', 'excel', 'outlook', 'mail', 'ai', 'learned']);
    assert.deepEqual(ids, items.map((i) => i.id));
    assert.equal(await page.textContent('[data-id="outlook"] b'), 'Outlook: demo mailbox');
    assert.equal(await page.getAttribute('[data-id="outlook"]', 'class'), 'dg-line ok');
    const root = await page.evaluate(() => STATE.root);
    assert.equal(await page.textContent('[data-id="folder"] b'), 'Program folder is writable: ' + root);
    assert.match(await page.textContent('[data-id="system"] b'), /^System: .+ · Brinmar Docs 1\.0\.0 \(amd64\)$/);
  });

  await t.test('"newOutlook" shows as "new Outlook"; a failed run is the list\'s only line; Check again', async () => {
    await page.route('**/docs/api/diag', (r) => r.fulfill({status: 200, contentType: 'application/json',
      body: JSON.stringify([{id: 'outlook', status: 'warn', code: 'dg.outlookFile', args: ['newOutlook']},
        {id: 'word', status: 'warn', code: 'dg.wordLO', args: ['/usr/bin/soffice']}])}));
    await page.click('#dgRun');
    await page.waitForSelector('[data-id="word"]');
    assert.equal(await page.textContent('[data-id="outlook"] b'),
      'No Outlook (new Outlook): the e-mail to the agent is saved as .eml');
    assert.equal(await page.textContent('[data-id="word"] b'), 'Word not found — .doc opens via LibreOffice (/usr/bin/soffice)');
    await page.click('#langSwitch [data-setlang="ru"]');
    await page.waitForSelector('[data-id="outlook"] b >> text=Без Outlook (новый Outlook): письмо агенту сохранится как .eml');
    await page.click('#langSwitch [data-setlang="en"]');
    await page.unroute('**/docs/api/diag');
    await page.route('**/docs/api/diag', (r) => r.abort());
    await page.click('#dgRun');
    await page.waitForSelector('#dgList .dg-line.fail[role="alert"]');
    assert.equal(await page.$$eval('#dgList .dg-line', (ns) => ns.length), 1);
    await page.unroute('**/docs/api/diag');
    await page.click('#dgRun');
    await page.waitForSelector('[data-id="learned"]');
  });

  await t.test('no console errors, no failed replies and no policy violations', () => {
    assert.deepEqual(problems.filter((p) => !laterRoute404(p) && !/net::ERR_FAILED/.test(p)), []);
  });
});
