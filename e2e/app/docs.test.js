'use strict';
// Brinmar Docs in the real program (brinmar -demo -nobrowser) through Debian's chromium: the
// page shell stand-alone and in the mail application's frame, the language switch without a
// reload, the messages between host and frame (another origin's ignored), a page without its
// boot object, and the learning page on the module's own learning and key routes. Screenshots
// go to $BRINMAR_ARTEFACTS.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const {skipReason, strictPage} = require('../browser.js');
const {noProgram, programAndBrowser, laterRoute404, remindersAnnounced, withoutAutoPass} = require('../program.js');

const skip = skipReason || noProgram;
const ARTEFACTS = process.env.BRINMAR_ARTEFACTS || '';

async function shot(page, name) {
  if (!ARTEFACTS) return;
  fs.mkdirSync(ARTEFACTS, {recursive: true});
  await page.screenshot({path: path.join(ARTEFACTS, name)});
}

// Waits until the page has drawn a frame: rows with content-visibility: auto have no inner text
// until a frame has found them on screen.
const drawn = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// A learning file from another ship: two templates (one's name an attempt at markup), three labels
// (one an attempt at script), no answers. The page imports it through the module's own routes.
const entries = (n, key) => Object.fromEntries(Array.from({length: n}, (_, i) =>
  ['s' + i, {label: 'Field ' + i, key, src: 'master', at: '2026-03-09T10:15:00Z'}]));
const LEARNING = JSON.stringify({app: 'Brinmar Docs', kind: 'learning', format: 1, exported: '2026-03-10T00:00:00Z',
  learn: {
    templates: [
      {id: 't1', name: '"><a href=x>', format: 'x', fp: 'fp-crew', files: ['crew list.xlsx', 'crew list (2).xlsx'],
        map: entries(24, 'crew.family'), uses: 3, updated: '2026-03-09T10:15:00Z'},
      {id: 't2', name: 'declaration.doc', title: 'Port declaration', format: 'doc', fp: 'fp-decl',
        files: ['declaration.doc'], map: entries(1, 'vessel.name'), uses: 0, updated: '2025-11-02T08:00:00Z'},
    ],
    synonyms: [
      {id: 's1', label: '<img src=x onerror=alert(1)>', key: 'vessel.imo', ctx: 'Ship', src: 'master',
        from: 'Crew list', at: '2026-03-09T10:15:00Z'},
      {id: 's2', label: 'Last port', key: 'voyage.last_port', src: 'ai', at: '2026-03-08T10:15:00Z'},
      {id: 's3', label: 'Flag', key: 'custom.flag_x', src: 'master', at: '2026-03-07T10:15:00Z'},
    ],
    answers: [{id: 'a1', label: 'Agent', value: 'kept at home', at: '2026-03-07T10:15:00Z'}],
  }});

// Records the page's calls of the learning and key routes: [route, body, token].
function watchLearning(page) {
  const calls = [];
  page.on('request', (r) => {
    const m = /^\/docs\/api\/(learned(?:\/\w+)?|keys)$/.exec(new URL(r.url()).pathname);
    if (m) calls.push([m[1].replace('learned/', ''), r.postData(), r.headers()['x-bkx']]);
  });
  return calls;
}

test('Brinmar Docs pages in the program window', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const origin = new URL(launch).origin;

  const {page, problems} = await strictPage(browser);
  assert.equal((await page.goto(launch)).status(), 200);
  await page.waitForFunction(() => typeof STATE !== 'undefined' && !!STATE);
  await remindersAnnounced(page);
  await page.goto(origin + '/docs/?tour=0#/ship');
  await withoutAutoPass(page);  // no scan of that pass waits for the page's recognition

  await t.test('the shell: title, navigation, status chip, fonts, and an empty hash becomes #/home', async () => {
    await page.goto(origin + '/docs/?tour=0');
    await page.waitForFunction(() => document.querySelector('#statusChip .chip-t').textContent !== '');
    assert.equal(new URL(page.url()).hash, '#/home');
    assert.equal(await page.title(), 'Documents — Brinmar Docs');
    assert.deepEqual(await page.$$eval('#nav .nav-h, #nav .nav-i', (ns) => ns.map((n) => n.textContent)),
      ['Forms', 'Documents', 'From Outlook', 'Data', 'Ship file', 'Missing data', 'Learned', 'Tools', 'Settings', 'Diagnostics']);
    assert.equal(await page.getAttribute('#nav .nav-i.on', 'href'), '#/home');
    const status = await page.evaluate(() => api('/api/status'));
    const want = status.mock ? 'Outlook (demo)' : status.mode === 'file' ? 'No Outlook (.eml)'
      : status.err ? 'No connection to Outlook' : !status.connected ? 'Outlook closed — opens when needed' : 'Outlook';
    assert.equal(await page.textContent('#statusChip .chip-t'), want);
    assert.equal(await page.getAttribute('#statusChip', 'title'), 'Outlook connection. Click to check');
    await page.evaluate(() => document.fonts.ready);
    assert.ok(await page.evaluate(() => document.fonts.check('600 16px Geologica') && document.fonts.check('14px Onest')));
    const scripts = await page.$$eval('script[src]', (ns) => ns.map((n) => n.getAttribute('src')));
    assert.deepEqual(scripts, ['theme0.js', '../kit/kit.js', 'core.js', 'v-home.js', 'v-doc.js', 'v-outlook.js', 'v-ship.js',
      'v-learned.js', 'v-settings.js', 'v-auto.js', 'v-part.js', 'help.js', 'boot.js']);
    await shot(page, 'docs-home.png');
  });

  await t.test('RU/EN changes the texts without a reload', async () => {
    await page.evaluate(() => (window.stillHere = true));
    await page.click('#langSwitch [data-setlang="ru"]');
    await page.waitForFunction(() => document.documentElement.lang === 'ru');
    assert.equal(await page.textContent('#nav .nav-i.on'), 'Документы');
    assert.equal(await page.textContent('#helpMenu #miGuide'), 'Пошаговое руководство');
    assert.equal(await page.evaluate(() => localStorage.getItem('bkx-lang')), 'ru');
    await page.click('#langSwitch [data-setlang="en"]');
    await page.waitForFunction(() => document.documentElement.lang === 'en');
    assert.equal(await page.textContent('#nav .nav-i.on'), 'Documents');
    assert.equal(await page.evaluate(() => window.stillHere), true);
  });

  await t.test('theme: the page parameter, else the host\'s stored theme', async () => {
    // [parameter, stored, data-theme]
    const cases = [['night', null, 'night'], ['dark', 'night', 'dark'], [null, 'dark', 'dark'],
      ['light', 'dark', null], ['sepia', null, null], [null, null, null]];
    for (const [param, stored, want] of cases) {
      await page.evaluate((v) => (v === null ? localStorage.removeItem('bqx-theme') : localStorage.setItem('bqx-theme', v)), stored);
      await page.goto(origin + '/docs/?tour=0' + (param ? '&theme=' + param : '') + '#/home');
      const got = await page.evaluate(() => [document.documentElement.getAttribute('data-theme'),
        getComputedStyle(document.documentElement).colorScheme]);
      assert.deepEqual(got, [want, want ? 'dark' : 'light'], JSON.stringify([param, stored]));
    }
    await page.evaluate(() => localStorage.removeItem('bqx-theme'));
  });

  await t.test('dialogs stack: Escape closes the top one, focus goes back, autofocus first', async () => {
    await page.focus('#btnHelp');
    await page.evaluate(() => {
      modal({title: 'First', body: 'one', buttons: [{label: 'OK', primary: true}]});
      modal({title: 'Second', body: el('input', {id: 'dlgIn', autofocus: true})});
    });
    await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'dlgIn');
    await page.keyboard.press('Escape');
    assert.deepEqual(await page.$$eval('.modal h2', (ns) => ns.map((n) => n.textContent)), ['First']);
    await page.click('.modal-back', {position: {x: 5, y: 5}});
    assert.equal(await page.$$eval('.modal', (ns) => ns.length), 0);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'btnHelp');
  });

  await t.test('a dialog\'s late focus leaves a field the user is already in', async () => {
    const ctx = await browser.newContext();
    await ctx.addCookies(await page.context().cookies());
    const p = await ctx.newPage();
    await p.clock.install();
    await p.goto(origin + '/docs/?tour=0#/home');
    await p.waitForFunction(() => typeof modal === 'function');
    // [the field has autofocus, the user clicks into it at once, the focus once the timers ran]
    const cases = [[false, true, 'dlgIn'], [false, false, 'ok'], [true, false, 'dlgIn']];
    for (const [autofocus, click, want] of cases) {
      await p.evaluate(([af, c]) => {
        const h = modal({title: 'T', body: el('input', {id: 'dlgIn', autofocus: af || null}),
          buttons: [{label: 'OK', primary: true}]});
        h.el.querySelector('[data-primary]').id = 'ok';
        if (c) document.getElementById('dlgIn').focus();
      }, [autofocus, click]);
      await p.clock.runFor(100);
      assert.equal(await p.evaluate(() => document.activeElement.id), want, JSON.stringify([autofocus, click]));
      await p.evaluate(() => MODALS.slice().forEach((m) => m.close()));
    }
    await ctx.close();
  });

  await t.test('a page without its boot object shows only the not-responding text', async () => {
    const ctx = await browser.newContext();
    await ctx.addCookies(await page.context().cookies());
    const p = await ctx.newPage();
    await p.route((u) => u.pathname === '/docs/', async (route) => {
      const r = await route.fetch();
      const body = (await r.text()).replace(/<script nonce="[^"]*">window\.BKX=.*?<\/script>/, '');
      await route.fulfill({response: r, body});
    });
    await p.goto(origin + '/docs/?tour=0');
    await p.waitForSelector('#view .card.err');
    assert.equal(await p.evaluate(() => BKX.token), '');
    assert.equal(await p.textContent('#view'), 'Brinmar Docs is not responding. It may have been closed.');
    await ctx.close();
  });

  await t.test('the learning page: import, tabs, rows as text, delete with undo', async () => {
    const calls = watchLearning(page);
    await page.goto(origin + '/docs/?tour=0#/learned');
    await page.waitForSelector('#v-learned .tiles');
    assert.equal(await page.textContent('#pageTitle'), 'What the program has learned');
    assert.equal(await page.textContent('#pageSub'), 'Memory of forms, labels and answers — works offline');
    assert.equal(await page.title(), 'What the program has learned — Brinmar Docs');
    assert.equal(await page.textContent('#nav .nav-i.on'), 'Learned');
    assert.deepEqual(await page.$$eval('.tile', (ns) => ns.map((n) => n.textContent)),
      ['0known forms', '0remembered fields', '0learned labels', '0remembered answers']);

    // Another ship's file: its text goes to the import route as it stands; its answers stay behind.
    const chooser = page.waitForEvent('filechooser');
    await page.click('#lnImport');
    await (await chooser).setFiles({name: 'learning.json', mimeType: 'application/json', buffer: Buffer.from(LEARNING)});
    await page.waitForSelector('.toast:has-text("Added: 2 forms, 3 labels")');
    assert.deepEqual(calls.filter((c) => c[0] === 'import').map((c) => c[1]), [LEARNING]);
    await page.waitForFunction(() => document.querySelector('.tile').textContent === '2known forms');
    const {json: learned} = await page.evaluate(async () => {
      const r = await fetch('/docs/api/learned', {headers: {'X-BKX': BKX.token}});
      return {json: await r.json()};
    });
    assert.deepEqual(learned.counts, {templates: 2, synonyms: 3, answers: 0, fields: 25});
    assert.deepEqual(await page.$$eval('.tile', (ns) => ns.map((n) => n.textContent)),
      ['2known forms', '25remembered fields', '3learned labels', '0remembered answers']);
    assert.deepEqual(await page.$$eval('.tab', (ns) => ns.map((n) => [n.textContent, n.getAttribute('aria-selected')])),
      [['Forms2', 'true'], ['Labels3', 'false'], ['Answers0', 'false']]);

    // Forms: the markup of a name stays text; the fleet badge; the legacy mark of a .doc form.
    await drawn(page);
    const rows = await page.$$eval('.lr-row', (ns) => ns.map((n) => n.innerText.replace(/\s+/g, ' ').trim()));
    // Times show in the browser's zone; their format is the node tables' concern.
    const [t1, t2] = await page.evaluate(() => [fmtDT('2026-03-09T10:15:00Z'), fmtDT('2025-11-02T08:00:00Z')]);
    assert.equal(rows[0], `XLSX "><a href=x>from another ship crew list.xlsx, crew list (2).xlsx 24 fields · used 3× ${t1}`);
    assert.equal(rows[1], `DOC Port declarationfrom another ship declaration.doc 1 field · used 0× ${t2}`);
    assert.match(t2, / 2025 /, 'another year than the program\'s shows its year');
    assert.equal(await page.$$eval('#v-learned a[href="x"]', (ns) => ns.length), 0);
    assert.equal(await page.$$eval('.fmt.legacy', (ns) => ns.length), 1);
    await shot(page, 'docs-learned-forms.png');

    await page.click('.tab[data-tab="synonyms"]');
    assert.equal(new URL(page.url()).hash, '#/learned?tab=synonyms');
    await drawn(page);
    const cells = await page.$$eval('.lg-row:not(.lg-head)', (ns) => ns.map((n) =>
      [...n.querySelectorAll('[role="cell"]')].slice(0, 2).map((c) => c.innerText.replace(/\s+/g, ' ').trim())));
    // Learned on import one after another: the last one first.
    assert.deepEqual(cells, [
      ['Flag', 'custom.flag_x another ship'],
      ['Last port', 'Last port of call another ship'],
      ['<img src=x onerror=alert(1)> in section “Ship”', 'IMO number another ship from “Crew list”'],
    ]);
    assert.equal(await page.$$eval('#v-learned img', (ns) => ns.length), 0);
    await page.click('.tab[data-tab="answers"]');
    assert.equal(await page.textContent('.ln-body'), 'What you type where there is no key is suggested next time.');

    // Delete and undo.
    await page.goto(origin + '/docs/?tour=0&again=1#/learned?tab=synonyms');
    await page.waitForSelector('.lg');
    const id = learned.synonyms[1].id;
    const before = calls.length;
    await page.click(`.lg-row[data-id="${id}"] .ln-del`);
    await page.waitForSelector('.toast:has-text("Deleted")');
    await page.waitForFunction(() => document.querySelector('.tile:nth-child(3)').textContent.startsWith('2'));
    await page.click('.toast button:has-text("Undo")');
    await page.waitForFunction(() => !document.querySelector('.toast'));
    await page.waitForFunction(() => document.querySelector('.tile:nth-child(3)').textContent.startsWith('3'));
    const token = await page.evaluate(() => BKX.token);
    const writes = calls.filter((c) => c[0] === 'delete');
    assert.deepEqual(writes.map((c) => [JSON.parse(c[1]), c[2]]), [[{kind: 'synonym', id}, token],
      [{kind: 'synonym', id, undo: true}, token]]);
    // Each delete and undo reloads the page's lists; the key list came once per page load
    // (the page load asks for both at once, so their order is the network's).
    const reads = calls.slice(before - 2).filter((c) => c[0] !== 'delete').map((c) => c[0]);
    assert.deepEqual(reads.slice(0, 2).sort(), ['keys', 'learned']);
    assert.deepEqual(reads.slice(2), ['learned', 'learned']);
    const keysBefore = calls.filter((c) => c[0] === 'keys').length;
    await page.evaluate(() => go('#/home'));
    await page.evaluate(() => go('#/learned'));
    await page.waitForSelector('.lg');  // the last tab opened
    assert.equal(calls.filter((c) => c[0] === 'keys').length, keysBefore, 'once per page load');

    // A change of language redraws the page.
    await page.click('#langSwitch [data-setlang="ru"]');
    await page.waitForFunction(() => document.querySelector('#pageTitle').textContent === 'Что программа выучила');
    assert.deepEqual(await page.$$eval('.tab', (ns) => ns.map((n) => n.textContent)), ['Бланки2', 'Подписи3', 'Ответы0']);
    assert.equal(await page.textContent('.tile:nth-child(3) span'), 'выученные подписи');
    await shot(page, 'docs-learned-labels-ru.png');
    await page.click('#langSwitch [data-setlang="en"]');
  });

  await t.test('in the mail application: the frame\'s route title, the host\'s language, no other origin', async () => {
    await page.goto(origin + '/#/docs/home');
    const frameEl = await page.waitForSelector('#docsFrame');
    const frame = await frameEl.contentFrame();
    await frame.waitForFunction(() => typeof ROUTE !== 'undefined' && ROUTE.name === 'home' && !!STATE);
    assert.equal(await frame.evaluate(() => EMBED), true);
    assert.equal(await frame.evaluate(() => getComputedStyle(document.querySelector('#side')).display), 'none');

    // The frame's route reaches the host: its title and its address.
    await frame.evaluate(() => go('#/learned'));
    await page.waitForFunction(() => document.querySelector('#pageTitle').textContent === 'What the program has learned');
    assert.equal(new URL(page.url()).hash, '#/docs/learned');
    assert.equal(await page.title(), 'What the program has learned — Brinmar');

    // A message from another origin, or from the frame's own window, changes nothing.
    const other = http.createServer((req, res) => res.end('<!doctype html><title>other</title>'));
    await new Promise((r) => other.listen(0, '127.0.0.1', r));
    t.after(() => new Promise((r) => other.close(r)));
    // A listener added after the page's own sees each message after the page has handled it.
    await frame.evaluate(() => {
      window.seen = [];
      window.addEventListener('message', (e) => window.seen.push(e.data.type));
    });
    const popupP = page.waitForEvent('popup');
    await page.evaluate((u) => window.open(u), `http://127.0.0.1:${other.address().port}/`);
    const foreign = await popupP;
    await foreign.waitForLoadState();
    await foreign.evaluate(() => {
      window.opener.frames[0].postMessage({type: 'bxh-lang', lang: 'ru'}, '*');
      window.opener.frames[0].postMessage({type: 'bxh-nav', hash: '#/ship'}, '*');
    });
    await frame.evaluate(() => window.postMessage({type: 'bxh-lang', lang: 'ru'}, location.origin));
    await frame.waitForFunction(() => window.seen.length === 3);
    assert.deepEqual(await frame.evaluate(() => [L, location.hash, document.documentElement.lang]),
      ['en', '#/learned', 'en']);
    await foreign.close();

    // The host's language switch changes the frame's texts.
    await page.click('#langSwitch [data-setlang="ru"]');
    await frame.waitForFunction(() => document.documentElement.lang === 'ru');
    assert.equal(await frame.textContent('#pageTitle'), 'Что программа выучила');
    await page.waitForFunction(() => document.querySelector('#pageTitle').textContent === 'Что программа выучила');
    assert.equal(await frame.evaluate(() => localStorage.getItem('bkx-lang')), 'en', 'embedded: not stored');
    await shot(page, 'docs-in-mail-ru.png');
    await page.click('#langSwitch [data-setlang="en"]');
    await frame.waitForFunction(() => document.documentElement.lang === 'en');
  });

  await t.test('tips start by themselves once, move with the arrow keys and end with Escape', async () => {
    await page.goto(origin + '/docs/#/learned');
    await page.evaluate(() => localStorage.removeItem('bkx-tour-learned'));
    await page.reload();
    await page.waitForSelector('#tour:not([hidden])');
    assert.equal(await page.textContent('#tourCard h3'), 'Memory');
    assert.match(await page.textContent('#tourCard .tour-h'), /^Tip 1 of 4/);
    assert.equal(await page.$('#tourBack'), null);
    await page.keyboard.press('ArrowRight');
    assert.match(await page.textContent('#tourCard .tour-h'), /^Tip 2 of 4/);
    await page.click('#tourNext');
    await page.click('#tourNext');
    assert.equal(await page.textContent('#tourNext'), 'Got it');
    assert.ok(await page.$('#tourGuide'));
    await shot(page, 'docs-tips-learned.png');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#tour', {state: 'hidden'});
    assert.equal(await page.evaluate(() => localStorage.getItem('bkx-tour-learned')), '1');
    await page.reload();
    await page.waitForSelector('#v-learned .tiles');
    assert.equal(await page.evaluate(() => tourWanted('learned')), false);
  });

  await t.test('no console errors, no failed replies and no policy violations', () => {
    assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
  });
});
