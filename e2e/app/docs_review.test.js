'use strict';
// The document review view of Brinmar Docs in the real program (brinmar -demo -nobrowser) through
// Debian's chromium: a fixture document served in place of the document routes (filters and
// counts, Enter, the key chooser, blank fields, the length limit, a label that is markup), then a
// demo document on the real routes (counts, an edit in the audit trail, "Save filled" writing the
// file). Screenshots go to $BRINMAR_ARTEFACTS.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const {skipReason, watchedPage} = require('../browser.js');
const {noProgram, programAndBrowser, laterRoute404, withoutAutoPass} = require('../program.js');

const skip = skipReason || noProgram;
const ARTEFACTS = process.env.BRINMAR_ARTEFACTS || '';
const HOSTILE = '<img src=x onerror=alert(1)>';

async function shot(page, name) {
  if (!ARTEFACTS) return;
  fs.mkdirSync(ARTEFACTS, {recursive: true});
  await page.screenshot({path: path.join(ARTEFACTS, name)});
}

// A page that also reports replies of 400 or more, policy violations and script dialogs.
async function strictPage(browser) {
  const {page, problems} = await watchedPage(browser);
  page.on('response', (r) => r.status() >= 400 && problems.push(r.status() + ' ' + new URL(r.url()).pathname));
  page.on('dialog', (d) => {
    problems.push('dialog ' + d.message());
    d.dismiss();
  });
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      console.error('CSP violation: ' + e.violatedDirective + ' ' + e.blockedURI);
    });
  });
  return {page, problems};
}

const field = (id, label, conf, extra) => Object.assign({id, label, kind: 'text', key: '', value: '', conf, why: '',
  src: '', score: 0, remember: false, order: 0}, extra);

// Two blank, three green, one yellow and one red field and a green table.
function fixture() {
  return {
    doc: {id: 'fx', name: 'Arrival.docx', ext: '.docx', format: 'docx', title: 'Arrival report', dateFmt: 'dd-Mmm-yyyy',
      counts: {green: 4, yellow: 1, red: 1, skip: 2, total: 8}, warn: [], audit: [],
      fields: [
        field('g1', 'Name of vessel', 'green', {key: 'vessel.name', value: 'NORDIC STAR', src: 'manual', why: 'dict',
          section: 'Ship', order: 1}),
        field('g2', 'IMO', 'green', {key: 'vessel.imo', value: '9123456', src: 'mail', why: 'dict', section: 'Ship', order: 2}),
        field('y1', 'Port', 'yellow', {key: 'voyage.port', value: 'Singapore', src: 'manual', why: 'generic', order: 3}),
        field('b1', 'Signature', 'skip', {why: 'skip', order: 4}),
        field('g3', 'Call sign', 'green', {key: 'vessel.call_sign', value: 'ABCD', src: 'manual', why: 'dict', max: 10,
          order: 5}),
        field('b2', 'Remarks', 'skip', {why: 'prefilled', existing: 'N/A', value: 'N/A', order: 6}),
        field('r1', HOSTILE, 'red', {why: 'unknown', order: 8}),
      ],
      tables: [{id: 't1', kind: 'crew', headers: ['Name'], rows: 2, order: 7, conf: 'green', src: 'mail', addRows: 0,
        cols: [{header: 'Name', key: 'crew.family', score: 1}], data: [['Petrov'], ['Ivanov']], remember: false}]},
    keys: [
      {key: 'vessel.name', group: 'vessel', en: 'Name of vessel', ru: 'Название судна', v: 'NORDIC STAR', src: 'manual', s: ''},
      {key: 'vessel.imo', group: 'vessel', en: 'IMO number', ru: 'Номер ИМО', v: '9123456', src: 'mail', s: ''},
      {key: 'vessel.call_sign', group: 'vessel', en: 'Call sign', ru: 'Позывной', v: 'ABCD', src: 'manual', s: ''},
      {key: 'voyage.port', group: 'voyage', en: 'Port of call', ru: 'Порт захода', v: 'Singapore', src: 'manual', s: ''},
    ],
    cols: {crew: [{key: 'crew.family', group: 'crew', en: 'Family name', ru: 'Фамилия'}]},
    aiPlan: null, outDir: '/tmp',
  };
}

const PREVIEW = '<div class="dpage"><p class="dp"><span class="fl" data-fid="r1">&lt;img src=x onerror=alert(1)&gt;</span> ' +
  '<span class="fv c-red fv-empty" data-fid="r1"></span></p>' +
  '<p class="dp">Name: <span class="fv c-green" data-fid="g1">NORDIC STAR</span></p>' +
  '<p class="dp">IMO: <span class="fv c-green" data-fid="g2">9123456</span></p>' +
  '<table class="dt"><tr><td><span class="tv" data-tid="t1">Petrov</span></td></tr></table></div>';

function recount(doc) {
  const c = {green: 0, yellow: 0, red: 0, skip: 0, total: 0};
  for (const x of [...doc.fields, ...doc.tables]) {
    c.total++;
    c[['green', 'yellow', 'skip'].includes(x.conf) ? x.conf : 'red']++;
  }
  doc.counts = c;
}

// A document to read, not a form.
function notForm() {
  return {doc: {id: 'nf', name: 'Circular.docx', ext: '.docx', format: 'docx', notForm: true, fields: [], tables: [],
    counts: {green: 0, yellow: 0, red: 0, skip: 0, total: 0}, warn: [], audit: []}, keys: [], cols: {}, aiPlan: null};
}

// A PDF form whose preview is one page box drawn by the page's PDF renderer.
const PDF_FILE = path.join(__dirname, '..', '..', 'brinmar-docs', 'demo', 'demoforms', '04_fal1_general_declaration.pdf');
function pdfForm() {
  return {doc: {id: 'pf', name: 'FAL1.pdf', ext: '.pdf', format: 'pdf-form', fields: [field('p1', 'Name of ship', 'green',
    {key: 'vessel.name', value: 'NORDIC STAR', src: 'manual', page: 1, order: 1})], tables: [],
  counts: {green: 1, yellow: 0, red: 0, skip: 0, total: 1}, warn: [], audit: []}, keys: [], cols: {}, aiPlan: null};
}
const PDF_PREVIEW = '<div class="pdfprev" data-pages="1"><div class="pp" data-page="1" style="width:600px">' +
  '<div class="pov"><span class="fv c-green" data-fid="p1">NORDIC STAR</span></div></div></div>';

// Serves the fixtures for /docs/api/doc/fx… and /docs/api/doc/nf…; field posts change them as the
// real route would and are recorded in `posts`; `aiplan` answers `ai.plan`.
async function serveFixture(page) {
  const docs = {fx: fixture(), nf: notForm(), pf: pdfForm()}, posts = [], ai = {plan: null};
  await page.route((u) => /^\/docs\/api\/doc\/(fx|nf|pf)(\/|$)/.test(u.pathname), async (route) => {
    const [, id, action] = /^\/docs\/api\/doc\/(\w+)(.*)$/.exec(new URL(route.request().url()).pathname);
    const fx = docs[id];
    if (action === '/preview') {
      return route.fulfill({contentType: 'text/html; charset=utf-8', body: id === 'pf' ? PDF_PREVIEW : PREVIEW});
    }
    if (action === '/file') return route.fulfill({contentType: 'application/pdf', body: fs.readFileSync(PDF_FILE)});
    if (action === '/aiplan') return route.fulfill({json: ai.plan});
    if (action === '/ai') return route.fulfill({json: {n: 2, doc: fx.doc, usage: {bytes: 2048, usd: 0.0123}}});
    if (action === '/forceform') return route.fulfill({json: {doc: Object.assign(fx.doc, {forceForm: true})}});
    if (action === '/table') {
      const b = JSON.parse(route.request().postData());
      posts.push(b);
      const tb = fx.doc.tables.find((x) => x.id === b.id);
      if (b.key !== undefined && tb.cols[b.col]) tb.cols[b.col].key = b.key;
      if (b.remember !== undefined) tb.remember = b.remember;
      return route.fulfill({json: {doc: fx.doc}});
    }
    if (action === '/field') {
      const b = JSON.parse(route.request().postData());
      posts.push(b);
      const f = fx.doc.fields.find((x) => x.id === b.id);
      if (b.key === '@skip') Object.assign(f, {key: '', conf: 'skip', why: 'manual'});
      else if (b.key !== undefined) Object.assign(f, {key: b.key, conf: b.key ? 'green' : 'red', why: 'manual'});
      if (b.value !== undefined) Object.assign(f, {value: b.value, conf: 'green', edited: true, src: 'typed', why: 'manual'});
      if (b.accept) f.conf = 'green';
      recount(fx.doc);
      return route.fulfill({json: {field: f, counts: fx.doc.counts}});
    }
    if (action === '' || action === '/') return route.fulfill({json: fx});
    return route.fulfill({status: 404, body: '404 page not found'});
  });
  return {posts, ai};
}

const cardSel = (id) => `.dv-card[data-fid="${id}"]`;
const shownCards = (page) => page.$$eval('.dv-list .dv-card', (ns) => ns.map((n) => n.dataset.fid || 't:' + n.dataset.tid));

test('the review view on a fixture document', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const origin = new URL(launch).origin;
  const {page, problems} = await strictPage(browser);
  const {posts, ai} = await serveFixture(page);
  assert.equal((await page.goto(launch)).status(), 200);
  await page.goto(origin + '/docs/?tour=0#/doc/fx');
  await withoutAutoPass(page);  // no scan of that pass waits for the page's recognition
  await page.waitForSelector('.dv-preview .dpage');

  await t.test('filters: counts and the items each shows', async () => {
    assert.deepEqual(await page.$$eval('.dv-filters .tab', (ns) => ns.map((n) => n.textContent)),
      ['All8', 'To check2', 'Ready4', 'Blank2']);
    // [filter, the cards shown]
    const cases = [
      ['check', ['y1', 'r1']],
      ['ok', ['g1', 'g2', 'g3', 't:t1']],
      ['skip', ['b1', 'b2']],
      ['all', ['g1', 'g2', 'y1', 'b1', 'g3', 'b2', 't:t1', 'r1']],
    ];
    for (const [filter, want] of cases) {
      await page.click(`.dv-filters [data-filter="${filter}"]`);
      assert.deepEqual(await shownCards(page), want, filter);
    }
    assert.deepEqual(await page.$$eval('.dv-sec', (ns) => ns.map((n) => n.textContent)), ['Ship']);
    assert.equal(await page.textContent('.dv-tcard .dv-label'), 'Crew list: 2 rows from the ship file');
    assert.equal(await page.textContent(cardSel('b2') + ' .dv-blank .muted'), 'N/A');
    assert.equal(await page.textContent(cardSel('y1') + ' .dv-hint'), 'generic label — check');
    assert.equal(await page.textContent(cardSel('g2') + ' .badge'), 'from Brinmar Mail');
  });

  await t.test('a label that is markup stays text, in the list and on the form', async () => {
    assert.equal(await page.textContent(cardSel('r1') + ' .dv-label'), HOSTILE);
    assert.equal(await page.textContent('.dv-preview .fl[data-fid="r1"]'), HOSTILE);
    assert.equal(await page.$$eval('#v-doc img, #v-doc [onerror]', (ns) => ns.length), 0);
    assert.equal(await page.textContent(cardSel('r1') + ' .dv-key'), 'No key — type it');
  });

  await t.test('Enter accepts an unchanged yellow value, sends a typed one once, then goes to "Save filled"', async () => {
    posts.length = 0;
    await page.click(cardSel('y1') + ' .dv-val');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement.closest('.dv-card[data-fid="r1"]'));
    assert.ok(await page.$(cardSel('r1') + '.sel'));
    assert.equal(await page.getAttribute(cardSel('y1'), 'class'), 'dv-card c-green');
    await page.keyboard.type('Capt. Ivanov');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement.id === 'dvSave');
    await page.click(cardSel('r1') + ' .dv-val');
    await page.click('.dv-pane-h h2');
    assert.deepEqual(posts, [{id: 'y1', accept: true}, {id: 'r1', value: 'Capt. Ivanov'}]);
    assert.deepEqual(await page.$$eval('.dv-filters .tab', (ns) => ns.map((n) => n.textContent)),
      ['All8', 'To check0', 'Ready6', 'Blank2']);
    assert.equal(await page.textContent('.dv-preview .fv[data-fid="r1"]'), 'Capt. Ivanov');
    assert.match(await page.getAttribute('.dv-preview .fv[data-fid="r1"]', 'class'), /\bc-green\b/);
  });

  await t.test('a field of at most 10 characters takes no eleventh', async () => {
    const box = page.locator(cardSel('g3') + ' .dv-val');
    assert.equal(await box.getAttribute('title'), 'This form field holds at most 10 characters');
    await box.fill('');
    await box.pressSequentially('ABCDEFGHIJK');
    assert.equal(await box.inputValue(), 'ABCDEFGHIJ');
    await box.fill('ABCD');
  });

  await t.test('the key chooser: search, Escape, "Leave blank", then "fill in"', async () => {
    posts.length = 0;
    await page.click(cardSel('g2') + ' .dv-key');
    await page.keyboard.type('imo');
    assert.deepEqual(await page.$$eval('.dv-pick-i', (ns) => ns.map((n) => n.dataset.key)), ['vessel.imo', '', '@skip']);
    await page.keyboard.press('Escape');
    assert.equal(await page.$('.dv-pick'), null);
    assert.equal(await page.evaluate(() => document.activeElement.closest('.dv-card').dataset.fid), 'g2');
    await page.click(cardSel('g2') + ' .dv-key');
    await page.click('.dv-pick-i[data-key="@skip"]');
    await page.waitForSelector(cardSel('g2') + ' .dv-fill');
    assert.equal(await page.textContent(cardSel('g2') + ' .dv-key'), 'Leave blank');
    assert.equal(await page.textContent(cardSel('g2') + ' .dv-blank .muted'), 'left blank');
    await page.click(cardSel('g2') + ' .dv-fill');
    await page.waitForSelector(cardSel('g2') + '.c-red .dv-val');
    assert.equal(await page.textContent(cardSel('g2') + ' .dv-key'), 'No key — type it');
    assert.deepEqual(posts, [{id: 'g2', key: '@skip'}, {id: 'g2', key: ''}]);
  });

  await t.test('a table column\'s key: its own list and "— leave blank —"; remember alone', async () => {
    posts.length = 0;
    const col = '.dv-tcard[data-tid="t1"] .dv-key[data-col="0"]';
    assert.equal(await page.textContent(col), 'Family name');
    await page.click(col);
    assert.deepEqual(await page.$$eval('.dv-pick-g, .dv-pick-i', (ns) => ns.map((n) => n.textContent)),
      ['Crew list', 'Family name', '— leave blank —']);
    await page.click('.dv-pick-i[data-key=""]');
    await page.waitForFunction((sel) => document.querySelector(sel).textContent === '— leave blank —', col);
    // The post is recorded before its reply, so the reply ends the wait.
    await Promise.all([
      page.waitForResponse((r) => r.url().endsWith('/table') && (r.request().postData() || '').includes('remember')),
      page.check('.dv-tcard[data-tid="t1"] .dv-rem input')]);
    assert.deepEqual(posts, [{id: 't1', col: 0, key: ''}, {id: 't1', col: -1, remember: true}]);
  });

  await t.test('opened from Attachments: the banner and the way back', async () => {
    await page.goto(origin + '/docs/?tour=0#/doc/fx?from=attach');
    await page.waitForSelector('.dv-preview .dpage');
    assert.equal(await page.textContent('#dvBack'), '← Attachments');
    assert.ok(await page.$('.dv-banner:has-text("Opened from Attachments")'));
    await page.click('#dvBack');
    await page.waitForFunction(() => location.hash === '#/home');
    await page.goto(origin + '/docs/?tour=0#/doc/fx');
    await page.waitForSelector('.dv-preview .dpage');
    assert.equal(await page.textContent('#dvBack'), '← Documents');
  });

  await t.test('under "Ready" a red field picked on the form switches to All', async () => {
    await page.click('.dv-filters [data-filter="ok"]');
    assert.equal(await page.$(cardSel('g2')), null);
    await page.click('.dv-preview .fv[data-fid="g2"]');
    await page.waitForFunction(() => document.activeElement.closest('.dv-card[data-fid="g2"]'));
    assert.equal(await page.getAttribute('.dv-filters [data-filter="all"]', 'aria-selected'), 'true');
    assert.ok(await page.$(cardSel('g2') + '.sel'));
    assert.ok(await page.$('.dv-preview .fv[data-fid="g2"].hi'));
    await shot(page, 'docs-review-fixture.png');
  });

  await t.test('Ask AI: the plan\'s figures, AI off, a refusal, and the answer', async () => {
    const plan = {enabled: true, fields: 3, bytes: 2048, seconds: 4, apiCost: 0.0123, linkCost: 0.2, currency: 'EUR',
      model: 'claude-x', provider: 'anthropic', preview: 'Label: Port'};
    // [plan, the figures and their labels, or the dialog's text, or the red toast]
    const cases = [
      [plan, {figs: [['3', 'fields'], ['2 KB', 'traffic, ≈ 4 s'], ['€0.21', '≈ AI + link cost ($0.01 + €0.20)']]}],
      [{...plan, free: true, noTariff: true}, {figs: [['3', 'fields'], ['2 KB', 'traffic, ≈ 4 s'],
        ['free', '≈ AI cost (no link tariff set)']]}],
      [{...plan, image: true, apiCost: -1, currency: 'USD'}, {figs: [['1', 'scan'], ['2 KB', 'traffic, ≈ 4 s'],
        ['$0.20', '≈ AI + link cost (cost shown after the reply + $0.20)']]}],
      [{enabled: false, hub: false}, {text: 'The AI helper is off. You can enable it in Settings when the ship is online.',
        button: 'Open Settings'}],
      [{enabled: false, hub: true}, {text: 'The AI helper is off or not set up. It is configured in “Brinmar Settings → AI helper”.',
        button: 'Brinmar Settings → AI'}],
      [{enabled: true, reason: 'ai_budget'}, {toast: 'The AI spending limit is reached (Brinmar Settings → AI helper).'}],
    ];
    for (const [p, want] of cases) {
      ai.plan = p;
      await page.click('#dvAI');
      if (want.toast) {
        await page.waitForSelector('.toast.err');
        assert.equal(await page.textContent('.toast.err .toast-msg'), want.toast);
        await page.click('.toast-x');
        continue;
      }
      await page.waitForSelector('.modal');
      if (want.figs) {
        assert.deepEqual(await page.$$eval('.dv-ai-figs .tile', (ns) => ns.map((n) =>
          [n.querySelector('b').textContent, n.querySelector('span').textContent])), want.figs, JSON.stringify(p));
        assert.equal(await page.textContent('.dv-ai-pre'), 'Label: Port');
      } else {
        assert.equal(await page.textContent('.modal-body'), want.text);
        assert.equal(await page.textContent('.modal-foot .btn.primary'), want.button);
      }
      await page.keyboard.press('Escape');
      await page.waitForSelector('.modal', {state: 'detached'});
    }
    ai.plan = plan;
    await page.click('#dvAI');
    await page.click('.modal-foot .btn.primary');
    await page.waitForSelector('.modal', {state: 'detached'});
    assert.equal(await page.textContent('.toast-msg'),
      'The AI suggested keys for 2 fields — they are yellow, please check. Confirmed ones are remembered. (2 KB, $0.01)');
  });

  await t.test('a document to read: "Find fields anyway", then the note that none were found', async () => {
    await page.goto(origin + '/docs/?tour=0#/doc/nf');
    await page.waitForSelector('#dvNotForm');
    assert.equal(await page.textContent('.dv-list'), 'No fields — this is a document to read.');
    assert.equal(await page.isDisabled('#dvSave'), true);
    await page.click('#dvForce');
    await page.waitForSelector('#dvNotForm:not(:has(#dvForce))');
    const forced = 'Searched for fields by hand — no blanks found. Type the values in Brinmar PDF or ask the AI.';
    assert.equal(await page.textContent('#dvNotForm div'), forced);
    assert.equal(await page.textContent('.toast-msg'), forced);
    // A change of language draws the view again, the forced state kept.
    await page.click('#langSwitch [data-setlang="ru"]');
    await page.waitForFunction(() => document.querySelector('#dvSave').textContent === 'Сохранить заполненный');
    assert.equal(await page.textContent('#dvNotForm div'),
      'Поля искали вручную — пустых мест не найдено. Введите значения в Brinmar PDF или спросите ИИ.');
    assert.equal(await page.textContent('.dv-list'), 'Полей нет — это документ для чтения.');
    await page.click('#langSwitch [data-setlang="en"]');
  });

  await t.test('a PDF page is drawn by the packed renderer under the page\'s policy', async () => {
    const files = [];
    page.on('request', (r) => /\/pdfjs\/|\/file/.test(r.url()) && files.push(new URL(r.url()).pathname));
    await page.goto(origin + '/docs/?tour=0#/doc/pf');
    await page.waitForSelector('.pdfprev .pp canvas');
    await page.waitForFunction(() => {
      const c = document.querySelector('.pdfprev canvas');
      const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      for (let i = 0; i < px.length; i += 4) if (px[i] < 128) return true;
      return false;
    });
    const c = await page.$eval('.pdfprev canvas', (n) => [n.style.width, n.width]);
    assert.equal(c[0], '600px');
    assert.ok(c[1] >= 600);
    assert.deepEqual([...new Set(files)].sort(), ['/docs/api/doc/pf/file', '/docs/pdfjs/pdf.min.js', '/docs/pdfjs/pdf.worker.min.js']);
    await page.click('.pdfprev .fv[data-fid="p1"]');
    await page.waitForSelector(cardSel('p1') + '.sel');
    await shot(page, 'docs-review-pdf.png');
  });

  await t.test('no console error, no failed reply, no policy violation', () => {
    assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
  });
});

test('the review view on the demo ship', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const origin = new URL(launch).origin;
  const {page, problems} = await strictPage(browser);
  assert.equal((await page.goto(launch)).status(), 200);
  await page.goto(origin + '/docs/?tour=0#/doc/demo-prearrival');
  await page.waitForSelector('.dv-preview .dv-sheet');
  const getDoc = () => page.evaluate(() => api('/api/doc/demo-prearrival').then((v) => v.doc));
  const doc = await getDoc();

  await t.test('the counts are the document\'s own', async () => {
    const c = doc.counts;
    assert.ok(c.total > 0);
    assert.deepEqual(await page.$$eval('.dv-filters .tab .n', (ns) => ns.map((n) => Number(n.textContent))),
      [c.total, c.yellow + c.red, c.green, c.skip]);
    assert.deepEqual(await page.$$eval('.dv-counts .badge', (ns) => ns.map((n) => Number(n.textContent))),
      [c.green, c.yellow, c.red].filter((n) => n > 0));
    assert.equal(await page.$$eval('.dv-list .dv-card', (ns) => ns.length), doc.fields.length + doc.tables.length);
    assert.ok(await page.$$eval('.dv-preview [data-fid]', (ns) => ns.length) > 0);
    // The sheet is scaled into its pane, and the pane scrolls to its end.
    const fit = await page.$eval('.dv-preview', (pv) => {
      const sheet = pv.querySelector('.dv-sheet').getBoundingClientRect(), box = pv.getBoundingClientRect();
      return {inside: sheet.width <= pv.clientWidth, bottom: Math.round(sheet.bottom - box.top + pv.scrollTop),
        height: pv.scrollHeight};
    });
    assert.ok(fit.inside, JSON.stringify(fit));
    assert.ok(fit.bottom <= fit.height, JSON.stringify(fit));
    await shot(page, 'docs-review-demo.png');
  });

  await t.test('a value typed with Enter is "edited" in the audit trail', async () => {
    const f = doc.fields.find((x) => x.conf !== 'skip' && x.kind === 'text' && !(x.max > 0 && x.max < 12));
    assert.ok(f, 'a text field');
    const box = page.locator(cardSel(f.id) + ' .dv-val');
    await box.fill('Test value 7');
    const sent = page.waitForResponse((r) => r.url().endsWith('/api/doc/demo-prearrival/field'));
    await box.press('Enter');
    assert.equal((await sent).status(), 200);
    await page.click('#dvAudit');
    await page.waitForSelector('.dv-audit');
    const rows = await page.$$eval('.dv-audit tbody tr', (ns) => ns.map((n) =>
      [n.querySelector('.dv-a-act').textContent, n.querySelector('.dv-a-val').textContent]));
    assert.deepEqual(rows[0], ['edited', 'Test value 7']);
    await shot(page, 'docs-review-audit.png');
    await page.click('.modal-foot .btn.primary');
  });

  await t.test('Ask AI opens its dialog on the document\'s plan', async () => {
    const plan = page.waitForResponse((r) => r.url().endsWith('/api/doc/demo-prearrival/aiplan'));
    await page.click('#dvAI');
    const p = await (await plan).json();
    await page.waitForSelector('.modal');
    assert.equal(await page.textContent('.modal h2'), 'Ask the AI about doubtful fields');
    assert.equal(await page.$$eval('.dv-ai-figs .tile', (ns) => ns.length), p.enabled ? 3 : 0, JSON.stringify(p));
    await shot(page, 'docs-review-ai.png');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.modal', {state: 'detached'});
  });

  await t.test('"Save filled" writes the file and shows "Open folder"', async () => {
    assert.equal(await page.isVisible('#dvFolder'), false);
    await page.click('#dvSave');
    await page.waitForSelector('.toast:has-text("Files saved")');
    await page.waitForSelector('#dvFolder', {state: 'visible'});
    const saved = (await getDoc()).saved;
    assert.ok(saved && fs.statSync(saved).size > 0, saved);
  });

  await t.test('no console error, no failed reply, no policy violation', () => {
    assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
  });
});
