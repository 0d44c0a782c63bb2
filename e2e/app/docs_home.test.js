'use strict';
// The documents page of Brinmar Docs in the real program (brinmar -demo -nobrowser) through
// Debian's chromium: the demo batch's rows and the ship card, an upload of several files under
// one batch with pending rows, the remembered batch after a reload, the batch actions, and the
// learning page's counts after a save. Screenshots go to $BRINMAR_ARTEFACTS.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const {skipReason, strictPage} = require('../browser.js');
const {noProgram, programAndBrowser, laterRoute404, withoutAutoPass} = require('../program.js');

const skip = skipReason || noProgram;
const ARTEFACTS = process.env.BRINMAR_ARTEFACTS || '';
const FORMS = path.join(__dirname, '..', '..', 'brinmar-docs', 'demo', 'demoforms');

async function shot(page, name) {
  if (!ARTEFACTS) return;
  fs.mkdirSync(ARTEFACTS, {recursive: true});
  await page.screenshot({path: path.join(ARTEFACTS, name)});
}

function docsApi(page, route) {
  return page.evaluate((route) => api(route), route);
}

// The page's calls of one module route: [body text, reply promise].
function watchRoute(page, route) {
  const calls = [];
  page.on('request', (r) => {
    if (new URL(r.url()).pathname === '/docs/api/' + route) calls.push((r.postDataBuffer() || Buffer.alloc(0)).toString('latin1'));
  });
  return calls;
}

const rowTexts = (page, sel) => page.$$eval(sel, (ns) => ns.map((n) => n.dataset.id || n.textContent));
const counts = (c) => [['green', c.green], ['yellow', c.yellow], ['red', c.red]].filter(([, n]) => n > 0).map(([, n]) => String(n));

test('the documents page', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const origin = new URL(launch).origin;
  const {page, problems} = await strictPage(browser);
  const uploads = watchRoute(page, 'upload');
  const saves = watchRoute(page, 'save');
  const drafts = watchRoute(page, 'draft');
  let refused = '';  // the draft's error code when the machine has no Outlook
  assert.equal((await page.goto(launch)).status(), 200);
  await page.goto(origin + '/docs/?tour=0#/home');
  await withoutAutoPass(page);  // the demo's own batch only
  await page.waitForSelector('#hmRows .hm-row');
  const state = await docsApi(page, '/api/state');
  const demo = (await docsApi(page, '/api/docs')).filter((d) => d.batch === 'demo');

  await t.test('the five demo rows with their counts, the ship card by the state', async () => {
    // The drop area names the photos it takes (each becomes a one-page PDF).
    assert.deepEqual(await page.$$eval('#hmDrop .hm-chip', (ns) => ns.map((n) => n.textContent)),
      ['XLSX', 'XLS', 'DOCX', 'DOC', 'PDF', 'JPG', 'PNG', 'MSG', 'EML', 'ZIP']);
    assert.equal(demo.length, 5);
    assert.deepEqual(await rowTexts(page, '#hmRows .hm-row'), demo.map((d) => d.id));
    assert.equal(await page.textContent('#pageTitle'), 'Documents');
    assert.equal(await page.textContent('#pageSub'), `${state.prefix} ${state.vessel} · ${state.port}`);
    for (const d of demo) {
      const row = `.hm-row[data-id="${d.id}"]`;
      assert.equal(await page.getAttribute(row, 'href'), '#/doc/' + d.id);
      assert.equal(await page.textContent(row + ' .hm-name'), d.name);
      const shown = await page.$$eval(row + ' .counts .badge', (ns) => ns.map((n) => n.textContent));
      const plain = d.format !== 'legacy' && d.format !== 'unsupported' && !(d.warn || []).includes('not_form');
      assert.deepEqual(shown, plain ? counts(d.counts) : [], d.id);
    }
    const c = state.completeness;
    assert.equal(await page.textContent('#hmPct'), c.pct + '%');
    const fromMail = c.mailPct > 0 && c.mailPct >= Math.max(0, c.pct - c.mailPct);
    assert.equal(await page.textContent('#hmShipHead'),
      `Ship file is ${c.pct}% complete` + (fromMail ? ' — from Brinmar Mail' : ''));
    assert.ok(state.mail.found);
    assert.match(await page.textContent('#hmMail'),
      new RegExp(`^Brinmar Mail: ${state.mail.keys} fields, crew 18, certificates 10 · `));
    assert.equal(await page.$('#hmEarlier'), null);
    await shot(page, 'docs-home-demo.png');
  });

  await t.test('an upload: one request per file under one batch, pending rows replaced as replies come', async () => {
    // The first reply is held until the three pending rows have been seen.
    let release;
    const held = new Promise((r) => (release = r));
    let first = true;
    await page.route('**/docs/api/upload', async (route) => {
      if (first) {
        first = false;
        await held;
      }
      await route.continue();
    });
    const chooser = page.waitForEvent('filechooser');
    await page.click('#hmPick');
    await (await chooser).setFiles([
      {name: '07_fal4_crew_effects.docx', mimeType: 'application/octet-stream',
        buffer: fs.readFileSync(path.join(FORMS, '07_fal4_crew_effects.docx'))},
      {name: '~$owner.docx', mimeType: 'application/octet-stream', buffer: Buffer.from('owner')},
      {name: '06_fal3_ships_stores.xlsx', mimeType: 'application/octet-stream',
        buffer: fs.readFileSync(path.join(FORMS, '06_fal3_ships_stores.xlsx'))},
      {name: 'note.eml', mimeType: 'message/rfc822', buffer: Buffer.from('From: a@example.com\r\nSubject: hi\r\n\r\nno forms\r\n')},
    ]);
    await page.waitForFunction(() => document.querySelectorAll('#hmRows .hm-row.pending').length === 3);
    assert.deepEqual(await page.$$eval('#hmRows .hm-row.pending .hm-name', (ns) => ns.map((n) => n.textContent)),
      ['07_fal4_crew_effects.docx', '06_fal3_ships_stores.xlsx', 'note.eml']);
    assert.equal(await page.textContent('#hmRows .hm-row.pending .hm-line'), 'Analysing…');
    assert.equal(await page.textContent('#hmEarlier summary'), 'Earlier: 5');
    release();
    await page.waitForSelector('.toast.err');
    assert.equal(await page.textContent('.toast.err .toast-msg'),
      'Failed: note.eml: No forms (Excel, Word, PDF) in this e-mail or archive.');
    await page.unroute('**/docs/api/upload');
    await page.waitForFunction(() => !document.querySelector('#hmRows .hm-row.pending') &&
      document.querySelectorAll('#hmRows .hm-row').length === 2);

    assert.equal(uploads.length, 3);
    const batches = uploads.map((b) => /name="batch"\r\n\r\n([^\r]*)\r\n/.exec(b)[1]);
    assert.match(batches[0], /^\d{14}-[a-z0-9]{4}$/);
    assert.deepEqual(batches, [batches[0], batches[0], batches[0]]);
    assert.deepEqual(uploads.map((b) => /name="files"; filename="([^"]*)"/.exec(b)[1]),
      ['07_fal4_crew_effects.docx', '06_fal3_ships_stores.xlsx', 'note.eml']);
    assert.equal(await page.evaluate(() => localStorage.getItem('bkx-batch')), batches[0]);
    const mine = (await docsApi(page, '/api/docs')).filter((d) => d.batch === batches[0]);
    // Rows take the list's order (newest added first) once the batch's list is read again.
    await page.waitForFunction((ids) => [...document.querySelectorAll('#hmRows .hm-row')]
      .map((n) => n.dataset.id).join() === ids.join(), mine.map((d) => d.id));
    assert.equal(await page.textContent('#hmEarlier summary'), 'Earlier: 5');
    await shot(page, 'docs-home-upload.png');
  });

  await t.test('after a reload the remembered batch is the current one, not merely the newest', async () => {
    await page.evaluate(() => localStorage.setItem('bkx-batch', 'demo'));
    await page.reload();
    await page.waitForSelector('#hmRows .hm-row');
    assert.deepEqual(await rowTexts(page, '#hmRows .hm-row'), demo.map((d) => d.id));
    assert.equal(await page.textContent('#hmEarlier summary'), 'Earlier: 2');
  });

  await t.test('the batch actions: save, open folder, e-mail to the agent', async () => {
    const ids = demo.filter((d) => !(d.format === 'scan' && d.counts.total - d.tables <= 0)).map((d) => d.id);
    const saved = page.waitForResponse((r) => new URL(r.url()).pathname === '/docs/api/save');
    await page.click('#hmSave');
    const reply = await (await saved).json();
    assert.deepEqual(JSON.parse(saves.at(-1)).ids, ids);
    const ok = reply.results.filter((r) => r.path && !r.err);
    const asX = reply.results.filter((r) => r.asX);
    await page.waitForSelector('.toast');
    assert.equal(await page.textContent('.toast .toast-msg'), asX.length
      ? `Office not found — ${asX.map((r) => r.name).join(', ')} saved as .docx/.xlsx`
      : ok.length === ids.length ? `Files saved: ${ok.length}` : `Saved ${ok.length} of ${ids.length}`);
    assert.ok(ok.length > 0, JSON.stringify(reply.results));
    for (const r of ok) await page.waitForSelector(`.hm-row[data-id="${r.id}"] .badge.good:has-text("saved")`);

    // The folder of the batch's first saved file; the desktop is not asked here.
    const folderBody = new Promise((resolve) => page.route('**/docs/api/openfolder', (route) => {
      resolve(route.request().postDataJSON());
      route.fulfill({status: 200, contentType: 'application/json', body: '{"ok":true,"path":""}'});
    }));
    await page.click('#hmFolder');
    const first = demo.map((d) => ok.find((r) => r.id === d.id)).find(Boolean);
    assert.deepEqual(await folderBody, {path: path.dirname(first.path)});
    await page.unroute('**/docs/api/openfolder');

    // Without Outlook on this machine the draft is refused; the page says so in the code's words.
    const drafted = page.waitForResponse((r) => new URL(r.url()).pathname === '/docs/api/draft');
    await page.click('#hmDraft');
    const dres = await drafted;
    const dr = await dres.json();
    assert.deepEqual(JSON.parse(drafts.at(-1)).ids, ids);
    let want;
    if (dres.status() === 400) {
      refused = dr.error.code;
      want = await page.evaluate((e) => errText({...e, api: true}), dr.error);
      await page.waitForSelector('.toast.err');
    } else {
      want = dr.result.mode === 'file' ? 'Draft saved (.eml) and opened in your mail app'
        : dr.reply ? 'Reply All opened in Outlook with the filled files — check it and press Send'
          : 'Draft opened in Outlook — check it and press Send';
      await page.waitForSelector('.toast:not(.err) .toast-msg:has-text("Draft"), .toast .toast-msg:has-text("Reply All")');
    }
    assert.equal(await page.textContent('.toast .toast-msg'), want);
    await shot(page, 'docs-home-saved.png');
  });

  await t.test('the learning page shows what the save learned', async () => {
    const learned = await docsApi(page, '/api/learned');
    assert.ok(learned.counts.templates > 0);
    await page.goto(origin + '/docs/?tour=0#/learned');
    await page.waitForSelector('#v-learned .tiles');
    assert.deepEqual(await page.$$eval('.tile b', (ns) => ns.map((n) => n.textContent)),
      [learned.counts.templates, learned.counts.fields, learned.counts.synonyms, learned.counts.answers].map(String));
    await shot(page, 'docs-home-learned.png');
  });

  await t.test('RU texts without a reload', async () => {
    await page.goto(origin + '/docs/?tour=0#/home');
    await page.waitForSelector('#hmRows .hm-row');
    await page.click('#langSwitch [data-setlang="ru"]');
    await page.waitForFunction(() => document.querySelector('#pageTitle').textContent === 'Документы');
    assert.match(await page.textContent('#hmShipHead'), /^Судовой файл заполнен на \d+%/);
    assert.equal(await page.textContent('#hmSave'), 'Сохранить заполненные');
    await shot(page, 'docs-home-ru.png');
    await page.click('#langSwitch [data-setlang="en"]');
  });

  await t.test('no console errors, no failed replies and no policy violations', () => {
    // The one refusal above: "no_outlook" where the draft has no Outlook to go to.
    const expected = (p) => refused === 'no_outlook' && (p === '400 /docs/api/draft' ||
      /^Failed to load resource: the server responded with a status of 400/.test(p));
    assert.deepEqual(problems.filter((p) => !laterRoute404(p) && !expected(p)), []);
  });
});
