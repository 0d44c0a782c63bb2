'use strict';
// The forms block of v-autodocs.js in Debian's chromium against the stand-in page server: four
// of six cards, a drafted card, the offered pack without what a card's forms cover, the reply
// dialog that refuses to post over stale values until confirmed, the pack on the port-call card and
// the recognition frame.
const test = require('node:test');
const assert = require('node:assert/strict');
const {start} = require('./fake-server.js');
const {skipReason: skip, launchChromium, watchedPage} = require('../browser.js');

// A plain Today and settings screen: the forms block is drawn by the page's own loading.
const SCREENS = `
VIEWS.today = {title: () => t('nav.today'), render(root) {
  root.appendChild(el('div', {class: 'card', id: 'todayCard', text: 'today'}));
}};
VIEWS.portcall = {title: 'Port call', render(root) {
  root.appendChild(el('section', {class: 'card', id: 'portCard', text: 'Singapore'}));
}};
VIEWS.settings = {title: () => t('nav.settings'), render(root) {
  root.appendChild(el('section', {class: 'card', id: 'set-docs', text: 'docs'}));
}};
`;

function card(i, extra) {
  return {mailId: 'm' + i, subject: 'Pre-arrival ' + i, from: 'ops' + i + '@agency.example',
    fromName: i === 2 ? '' : 'Agency ' + i, agent: true, received: '2026-05-14T04:00:00Z', status: 'new',
    forms: 2, filled: 1, check: 1, noData: 2, ocrWait: 0, first: 'd' + i,
    docList: [{id: 'd' + i, name: 'Form ' + i + '.docx', counts: {red: 2, yellow: 1}}], ...extra};
}

const PACK = [{kind: 'crew', name: 'NS - Crew list (FAL 5).pdf', rows: 20},
  {kind: 'crewx', name: 'NS - Crew list (FAL 5).xlsx', rows: 20},
  {kind: 'certs', name: "NS - Ship's certificates.pdf", rows: 31}];

test('the forms block and its reply dialog', {skip}, async (t) => {
  const replies = [], packs = [];
  let ocr = 0;
  const srv = await start({
    screens: SCREENS,
    docs: {on: true, nav: [{id: 'home', hash: '#/home', en: 'Documents'}, {id: 'ship', hash: '#/ship', en: 'Ship file'},
      {id: 'missing', hash: '#/missing', en: 'Missing data'}]},
    api: {
      '/api/autodocs': () => ({docs: true, auto: {on: true, window: '3d', lastRun: '2026-05-14T06:00:00Z', cards: [
        card(1),
        card(2, {status: 'drafted', draftAt: '2026-05-14T05:30:00Z'}),
        card(3, {docList: [{id: 'd3', name: 'Crew list.xlsx', kinds: 'crew', counts: {}}]}),
        card(4), card(5), card(6)]},
      missing: {items: 3, ask: 2, open: 4, top: ['Cargo', 'Draft aft'], forms: 2},
      ocr, pack: PACK, port: 'Singapore', agent: true}),
      '/api/autodocs/check': (b) => ({refreshed: [],
        stale: b.mail === 'm1' ? [{doc: 'Form 1.docx', label: 'ETA', old: '05 Mar', new: '06 Mar', from: 'noon report'}] : []}),
      '/api/autodocs/reply': (b) => {
        replies.push(b);
        return {reply: {files: ['Form 1.docx', 'a.pdf'], reply: true}, pack: [], task: 't:1'};
      },
      '/api/autodocs/dismiss': () => ({ok: true}),
      '/api/prearrival': (b) => {
        packs.push(b);
        return b.preview ? {pack: PACK, to: ['sin.ops@agency.example'], subject: 'MV NS / Singapore — pre-arrival documents',
          body: 'Dear Sirs,', tasks: [{key: 't:9', subject: 'Crew list please', due: '2026-05-15T06:00:00Z'}],
          port: 'Singapore', dupAt: '2026-05-13T06:00:00Z'} : {result: {mode: 'file'}, pack: PACK, folder: '/x', closed: ['t:9']};
      },
    },
  });
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await srv.close();
  });
  const {page, problems} = await watchedPage(browser);
  await page.goto(srv.base + '#/today');
  await page.waitForSelector('#todayCard');
  await page.evaluate(() => adLoad());
  await page.waitForSelector('#autoDocs');

  await t.test('six cards show four and the rest as a count', async () => {
    assert.equal(await page.locator('#autoDocs .ad-card').count(), 4);
    assert.match(await page.textContent('#autoDocs'), /More e-mails: 2/);
    assert.equal(await page.textContent('[data-mail="m1"] .ad-what'),
      'Agent Agency 1 sent 2 forms: 1 filled, 1 field to check, 2 without data');
    assert.match(await page.textContent('#autoDocs .ad-miss'), /Missing data: 2.*Most asked: Cargo, Draft aft/);
  });

  await t.test('a drafted card shows its badge and "Again"', async () => {
    assert.match(await page.textContent('[data-mail="m2"]'), /reply draft created/);
    assert.equal(await page.textContent('[data-ad-reply="m2"]'), 'Again');
    assert.equal(await page.textContent('[data-ad-reply="m1"]'), 'Prepare reply');
  });

  await t.test('a card with a crew-list form is offered no crew file', async () => {
    await page.click('[data-ad-reply="m3"]');
    await page.waitForSelector('.ad-pack');
    assert.deepEqual(await page.$$eval('.ad-pack li', (ns) => ns.map((n) => n.textContent)),
      ['+ List of certificates']);
    await page.click('#modalRoot .modal-x');
    await page.click('[data-ad-reply="m4"]');
    await page.waitForSelector('.ad-pack');
    assert.deepEqual(await page.$$eval('.ad-pack li', (ns) => ns.map((n) => n.textContent)),
      ['+ Crew list (FAL 5), PDF', '+ Crew list (FAL 5), Excel', '+ List of certificates']);
    await page.click('#modalRoot .modal-x');
  });

  await t.test('stale values block the draft until confirmed', async () => {
    await page.click('[data-ad-reply="m1"]');
    await page.waitForSelector('#adConfirm');
    await page.click('#modalRoot .modal-foot [data-primary]');
    await page.waitForSelector('text=Check the differences or correct the form');
    assert.equal(replies.length, 0);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'adConfirm');
    await page.check('#adConfirm');
    await page.click('#modalRoot .modal-foot [data-primary]');
    await page.waitForSelector('text=Reply All draft created: 2 files.');
    assert.deepEqual(replies, [{mail: 'm1', pack: true, confirm: true}]);
    assert.match(await page.textContent('#toastRoot'), /The agent’s deadline is marked/);
  });

  await t.test('the recognition frame runs only with scans waiting and hears only itself', async () => {
    assert.equal(await page.$('#adOcr'), null);
    ocr = 1;
    await page.evaluate(() => adLoad());
    await page.waitForSelector('#adOcr', {state: 'attached'});
    const src = await page.getAttribute('#adOcr', 'src');
    assert.equal(src, 'docs/ocr/ocr.html#t=' + srv.token);
    ocr = 0;
    // Heard after the page's own listener, which was added first.
    await page.evaluate(() => new Promise((r) => {
      window.addEventListener('message', function seen() {
        window.removeEventListener('message', seen);
        r();
      });
      window.postMessage({type: 'bkx-ocr-idle'}, location.origin);
    }));
    assert.ok(await page.$('#adOcr'), 'a message from the page itself is not the frame');
    const frame = page.frames().find((f) => f.url().includes('ocr.html'));
    await frame.evaluate(() => parent.postMessage({type: 'bkx-ocr-idle'}, location.origin));
    await page.waitForSelector('#adOcr', {state: 'detached'});
  });

  await t.test('the port-call card offers the pack only with an agent group', async () => {
    await page.goto(srv.base + '#/portcall');
    await page.waitForSelector('#portCard');
    await page.evaluate(() => adPortCard());
    assert.equal(await page.getAttribute('#adPackBtn', 'title'), PACK.map((f) => f.name).join('\n'));
    assert.match(await page.textContent('#portCard'), /3 — draft to the agent/);
    await page.click('#adPackBtn');
    await page.waitForSelector('#adDup');
    assert.equal(await page.textContent('#modalRoot .modal-foot [data-primary], #modalRoot .modal-foot .btn:last-child'), 'Create anyway');
    await page.click('#modalRoot .modal-foot .btn:last-child');
    await page.waitForSelector('text=Deadlines closed: 1.');
    assert.deepEqual(packs, [{preview: true}, {tasks: ['t:9']}]);
    await page.evaluate(() => {
      $('adPackBtn').parentNode.remove();
      AD.d = {...AD.d, agent: false};
      adPortCard();
    });
    assert.equal(await page.$('#adPackBtn'), null);
  });

  await t.test('the settings block switches the mode', async () => {
    await page.goto(srv.base + '#/settings');
    await page.waitForSelector('#set-docs');
    await page.evaluate(() => adSettings());
    assert.equal(await page.isChecked('#adOn'), true);
    assert.match(await page.textContent('#adSet'), /Forms from e-mail — automatically/);
    assert.equal(await page.isDisabled('#adRun'), false);
  });

  // The stand-in serves no documents module: the frame's page and its OCR queue are not there.
  assert.deepEqual(problems.filter((p) => !/404|Failed to load resource|unknown_route/.test(p)), []);
});
