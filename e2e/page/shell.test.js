'use strict';
// The page scripts in Debian's chromium against a stand-in page server: boot under the page's
// policy, the frame, language switch, palette, tabs, header shortcuts and unsaved input.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {start} = require('./fake-server.js');
const {skipReason: skip, launchChromium, watchedPage} = require('../browser.js');

// Chromium for one test; it and the page server `srv` are closed when the test ends.
async function launch(t, srv) {
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await srv.close();
  });
  return browser;
}

// Screens for the test: today, settings, and a crew screen with two tabs, a save button and
// unsaved input while window.crewDirty is set.
const SCREENS = `
VIEWS.today = {title: () => t('nav.today'), render(root) {
  root.appendChild(el('div', {class: 'card', id: 'todayCard', text: 'today'}));
}};
VIEWS.settings = {title: () => t('nav.settings'), render(root) {
  root.appendChild(el('div', {class: 'card', id: 'set-ship', text: 'ship'}));
}};
VIEWS.reports = {title: 'Reports', async render(root) {
  await window.holdReports;  // a test holds the draw here
  root.append(el('div', {class: 'card', id: 'rpKinds', text: 'noon · arrival'}),
    el('div', {class: 'card', id: 'rpForm'}, el('button', {id: 'btnFillAll', type: 'button', text: 'Fill'}),
      el('button', {id: 'btnDraft', type: 'button', text: 'Draft'})));
}};
VIEWS.sources = {title: 'Sources', render(root) {
  root.append(el('div', {'data-tab': 'folder', id: 'srcFolder'}, el('button', {id: 'btnSrcAdd', type: 'button', text: 'Add'})),
    el('div', {'data-tab': 'system', id: 'srcSystem', text: 'company system'}),
    el('div', {'data-tab': 'tables', id: 'srcTables', text: 'tables'}));
}};
VIEWS.broken = {title: 'Broken', render() {
  throw Object.assign(new Error('x'), {api: true, code: 'item_gone'});
}};
window.saved = 0;
window.crewDirty = false;
VIEWS.crew = {title: () => t('nav.crew'), isDirty: () => window.crewDirty, render(root) {
  root.append(
    el('div', {'data-tab': 'list', id: 'crewList'},
      el('button', {id: 'btnCrewSave', type: 'button', text: 'Save crew', onclick: () => window.saved++}),
      el('div', {'data-crew-id': 'c1', 'data-nw': 'c1', tabindex: '-1', text: 'IVANOV Ivan'})),
    el('div', {'data-tab': 'docs', id: 'crewDocs', text: 'expiring'}));
}};
`;

test('page in the browser', {skip}, async (t) => {
  const srv = await start({screens: SCREENS, news: {count: {crew: 1, 'crew/list': 1}, fade: {},
    items: [{id: 'n1', kind: 'crewdoc', ref: 'c1', screen: 'crew', tab: 'list', title: 'IVANOV Ivan',
      at: '2026-05-14T05:00:00Z', href: '#/crew?tab=list&nw=n1'}]}});
  const browser = await launch(t, srv);
  const {page, problems} = await watchedPage(browser);
  const calls = (p) => srv.calls.filter((c) => c.path === p);

  await page.goto(srv.base + '?lang=en');
  await page.waitForSelector('#todayCard');

  await t.test('boots with the frame of the demo ship', async () => {
    assert.equal(await page.textContent('#shipMini .ship-n'), 'MV NORTHERN STAR');
    assert.equal(await page.textContent('#shipMini .ship-imo'), 'IMO 9412345');
    assert.equal(await page.textContent('#shipTime'), '12:30UTC+6');
    await page.waitForSelector('#statusChip.ok');
    assert.equal(await page.textContent('#statusChip'), 'Outlook · Master@ship.example');
    assert.equal(await page.title(), 'Today — Brinmar');
    assert.equal(await page.textContent('#ver'), 'v1.6.3');
    assert.equal(await page.textContent('#sbVer'), 'v1.6.3');
    assert.equal(await page.locator('#btnBell svg').count(), 1);
    await page.waitForFunction(() => document.querySelector('#sbPos').textContent.includes('GPS'));
    assert.equal(await page.textContent('#sbPos'), '01°15.9′N 103°49.3′E · GPS · 4 min');
    assert.ok(calls('/api/templates').length === 1 && calls('/api/ai').length === 1);
    assert.equal(await page.evaluate(() => STATE.tplCount), 2);
    // The reminder at level bad shows in the bell; Today shows no banner.
    assert.equal(await page.textContent('#btnBell .bell-n'), '1');
    assert.equal(await page.isHidden('#topBar'), true);
    const dir = process.env.BRINMAR_ARTEFACTS;
    if (dir) await page.screenshot({path: path.join(dir, 'first-screen.png')});
  });

  // Text keys showing instead of texts: a text missing in that language.
  const rawKeys = () => page.evaluate(() => {
    const out = [];
    const re = /^(c|sh|nav|sb|st|role|grp|theme|nc|pal|tab|nw|time|rem|dirty|keys|tip|g|gm|upd)\.[\w:.-]+$/;
    const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = walk.nextNode(); n; n = walk.nextNode()) if (re.test(n.textContent.trim())) out.push(n.textContent);
    for (const a of ['title', 'aria-label', 'placeholder']) {
      document.querySelectorAll('[' + a + ']').forEach((e) => re.test(e.getAttribute(a)) && out.push(e.getAttribute(a)));
    }
    return out;
  });

  await t.test('the language switch changes the texts and tells the program', async () => {
    assert.deepEqual(await rawKeys(), []);
    await page.click('#langSwitch [data-setlang="ru"]');
    await page.waitForFunction(() => document.documentElement.lang === 'ru');
    assert.equal(await page.textContent('#pageTitle'), 'Сегодня');
    assert.equal(await page.textContent('#btnSearch [data-i18n="sh.search"]'), 'Поиск');
    assert.equal(await page.getAttribute('#langSwitch [data-setlang="ru"]', 'aria-pressed'), 'true');
    assert.ok((await page.textContent('#nav')).includes('Экипаж'));
    assert.deepEqual(calls('/api/ui/lang').map((c) => JSON.parse(c.body)), [{lang: 'ru'}]);
    assert.equal(await page.evaluate(() => localStorage.getItem('bqx-lang')), 'ru');
    await page.click('#btnHelp');
    await page.click('#btnBell');
    assert.deepEqual(await rawKeys(), []);
    await page.keyboard.press('Escape');
    await page.click('#langSwitch [data-setlang="en"]');
    await page.waitForFunction(() => document.documentElement.lang === 'en');
  });

  await t.test('the palette finds a crew member and a wrongly typed screen', async () => {
    await page.keyboard.press('Control+k');
    await page.waitForSelector('.pal-in');
    await page.fill('.pal-in', 'ivanov');
    await page.waitForSelector('.pal-i:has-text("IVANOV Ivan")');
    assert.ok(calls('/api/find').some((c) => c.query === '?q=ivanov'));
    await page.fill('.pal-in', 'ыуеештпы');
    await page.waitForFunction(() => document.querySelector('.pal-i.on .pal-l')?.textContent === 'Settings');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#set-ship');
    assert.equal(await page.isHidden('.pal'), true);
    assert.equal(new URL(page.url()).hash, '#/settings');
  });

  await t.test('a reminder at level bad shows as the banner off Today', async () => {
    assert.equal(await page.isVisible('#topBar'), true);
    assert.equal(await page.textContent('#topBar'), 'Overdue: Crew list to agentOpen');
  });

  await t.test('new items since the last visit: badge, marks, strip, then seen', async () => {
    await page.waitForSelector('#nav [data-key="crew"] .nw-badge');
    assert.equal(await page.textContent('#nav [data-key="crew"] .nw-badge'), '+1');
    const seen = page.waitForRequest((r) => r.url().endsWith('/api/ui/seen'));
    await page.evaluate(() => go('#/crew'));
    assert.deepEqual(JSON.parse((await seen).postData()), {key: 'crew/list'});
    await page.waitForSelector('#crewList .nw-row .nw-tag');
    assert.ok((await page.textContent('#v-crew .nw-strip')).startsWith('1 new'));
    await page.waitForFunction(() => !document.querySelector('#nav [data-key="crew"] .nw-badge'));
  });

  await t.test('tabs, header save button and Ctrl+S', async () => {
    await page.evaluate(() => go('#/crew'));
    await page.waitForSelector('#v-crew .tabbar');
    assert.equal(await page.isVisible('#crewList'), true);
    assert.equal(await page.isHidden('#crewDocs'), true);
    assert.equal(await page.textContent('#pageActs'), 'Save');
    await page.click('.tabbar [data-tab-id="docs"]');
    assert.equal(await page.isHidden('#crewList'), true);
    assert.equal(new URL(page.url()).hash, '#/crew?tab=docs');
    await page.waitForFunction(() => PREFS.tabs && PREFS.tabs.crew === 'docs');
    // The save button sits on a hidden tab and still answers Ctrl+S, revealing its tab.
    await page.keyboard.press('Control+s');
    assert.equal(await page.evaluate(() => window.saved), 1);
    assert.equal(await page.isVisible('#crewList'), true);
    await page.keyboard.press('Control+PageDown');
    assert.equal(await page.isVisible('#crewDocs'), true);
  });

  await t.test('Ctrl+S without a save button', async () => {
    await page.evaluate(() => go('#/settings'));
    await page.waitForSelector('#set-ship');
    await page.keyboard.press('Control+s');
    await page.waitForSelector('.toast:has-text("Nothing to save on this screen")');
  });

  await t.test('leaving unsaved input and staying keeps the address', async () => {
    await page.evaluate(() => go('#/crew'));
    await page.waitForSelector('#v-crew');
    await page.evaluate(() => (window.crewDirty = true));
    const before = await page.evaluate(() => history.length);
    await page.evaluate(() => (location.hash = '#/today'));
    await page.waitForSelector('.modal:has-text("Unsaved changes")');
    await page.click('.modal button:has-text("Stay")');
    assert.equal(new URL(page.url()).hash, '#/crew');
    assert.ok(await page.isVisible('#v-crew'));
    assert.equal(await page.evaluate(() => history.length), before + 1);
    await page.evaluate(() => (location.hash = '#/today'));
    await page.click('.modal button:has-text("Leave without saving")');
    await page.waitForSelector('#todayCard');
    await page.evaluate(() => (window.crewDirty = false));
  });

  await t.test('a failing screen shows one card with the error text', async () => {
    await page.evaluate(() => go('#/broken'));
    await page.waitForSelector('#v-broken .card.err');
    assert.equal(await page.textContent('#v-broken'), 'E-mail not found — it may have been moved or deleted.');
    assert.equal(await page.title(), 'Broken — Brinmar');
    // The failure is also logged for the developer; that one error is expected.
    const i = problems.findIndex((p) => p.startsWith('Error: x'));
    assert.ok(i >= 0);
    problems.splice(i, 1);
  });

  await t.test('a do= link presses its button once and leaves the address', async () => {
    const before = await page.evaluate(() => window.saved);
    await page.evaluate(() => go('#/crew?tab=list&do=btnCrewSave'));
    await page.waitForFunction((n) => window.saved === n + 1, before);
    assert.equal(new URL(page.url()).hash, '#/crew?tab=list');
    await page.evaluate(() => rerender(false));
    await page.waitForSelector('#v-crew .tabbar');
    assert.equal(await page.evaluate(() => window.saved), before + 1);
  });

  const prefsPost = () => page.waitForRequest((r) => r.url().endsWith('/api/ui/prefs') && r.method() === 'POST');

  await t.test('the tips of a screen come up by themselves and a skip is saved', async () => {
    await page.evaluate(() => go('#/reports'));
    await page.waitForSelector('#tour:not([hidden]) .tour-t');
    assert.equal(await page.textContent('#tourCard .tour-h'), 'Tips1 / 4');
    assert.ok((await page.textContent('#tourCard .tour-t')).startsWith('Pick the kind of report'));
    const save = prefsPost();
    await page.click('#tourSkip');
    assert.deepEqual(JSON.parse((await save).postData()), {tourSkip: 'reports'});
    assert.equal(await page.isHidden('#tour'), true);
    assert.equal(await page.evaluate(() => localStorage.getItem('bqx-tour-reports')), 'skip');
    await page.waitForFunction(() => PREFS.toursSeen.reports === 'skip');
  });

  await t.test('tips from the help menu open hidden tabs and are saved as seen at the end', async () => {
    await page.evaluate(() => {
      localStorage.setItem('bqx-tour-sources', 'skip');
      go('#/sources');
    });
    await page.waitForSelector('#v-sources .tabbar');
    await page.click('#btnHelp');
    await page.click('#miTour');
    await page.waitForSelector('#tour:not([hidden])');
    assert.equal(await page.isHidden('#helpMenu'), true);
    assert.equal(await page.textContent('#tourCard .tour-h'), 'Tips1 / 4');
    await page.click('#tourNext');
    assert.equal(await page.isHidden('#srcSystem'), true);
    await page.click('#tourNext');
    // The third step's element sits on the hidden "Company system" tab, which opens.
    assert.equal(await page.textContent('#tourCard .tour-h'), 'Tips3 / 4');
    assert.equal(await page.isVisible('#srcSystem'), true);
    const off = await page.evaluate(() => {
      const r = $('srcSystem').getBoundingClientRect(), h = $('tourHole').style;
      return [parseFloat(h.left) + 6 - r.left, parseFloat(h.top) + 6 - r.top];
    });
    assert.ok(Math.abs(off[0]) < 1 && Math.abs(off[1]) < 1, String(off));
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.isVisible('#srcTables'), true);
    assert.equal(await page.textContent('#tourNext'), 'Done');
    const save = prefsPost();
    await page.click('#tourNext');
    assert.deepEqual(JSON.parse((await save).postData()), {tourSeen: 'sources'});
    assert.equal(await page.isHidden('#tour'), true);
    await page.waitForFunction(() => PREFS.toursSeen.sources === '1.6.3');
  });

  await t.test('a step whose element goes away gives way to the next one; with none left the tips close', async () => {
    await page.evaluate(() => go('#/reports'));
    await page.waitForSelector('#rpKinds');
    await page.click('#btnHelp');
    await page.click('#miTour');
    await page.waitForSelector('#tour:not([hidden])');
    assert.equal(await page.textContent('#tourCard .tour-h'), 'Tips1 / 4');
    await page.evaluate(() => $('rpKinds').remove());
    await page.waitForFunction(() => $('tourCard').textContent.includes('1 / 3'));
    assert.ok((await page.textContent('#tourCard .tour-t')).startsWith('“Fill everything”'));
    const saves = calls('/api/ui/prefs').length;
    await page.evaluate(() => $('rpForm').remove());
    await page.waitForSelector('#tour', {state: 'hidden'});
    assert.equal(calls('/api/ui/prefs').length, saves);  // closed, not seen
  });

  await t.test('while the screen is drawn again the tips wait hidden and come back at their step; a field keeps its arrows', async () => {
    await page.evaluate(() => rerender(false));
    await page.waitForSelector('#rpKinds');
    await page.click('#btnHelp');
    await page.click('#miTour');
    await page.click('#tourNext');
    assert.equal(await page.textContent('#tourCard .tour-h'), 'Tips2 / 4');
    await page.evaluate(() => {
      window.holdReports = new Promise((r) => (window.releaseReports = r));
      rerender(false);
    });
    await page.waitForSelector('#tourCard', {state: 'hidden'});
    assert.equal(await page.isHidden('#tour'), false);
    await page.evaluate(() => window.releaseReports());
    await page.waitForSelector('#tourCard', {state: 'visible'});
    assert.equal(await page.textContent('#tourCard .tour-h'), 'Tips2 / 4');
    // The arrow keys inside a field are the field's.
    await page.evaluate(() => document.body.appendChild(el('input', {id: 'probe'})).focus());
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.textContent('#tourCard .tour-h'), 'Tips2 / 4');
    await page.evaluate(() => $('probe').remove());
    await page.keyboard.press('Escape');
    await page.evaluate(() => (window.holdReports = null));
  });

  await t.test('the step-by-step guide: scenarios, drawn windows, both languages', async () => {
    await page.click('#btnHelp');
    await page.click('#miGuide');
    await page.waitForSelector('#guide:not([hidden]) .g-pick');
    assert.equal(await page.locator('#gBody .g-pick').count(), 7);
    await page.click('#gBody [data-guide="noon"]');
    assert.equal(await page.textContent('#gTitle'), 'Noon report');
    assert.equal(await page.textContent('#gBody .g-step'), 'Step 1 of 5');
    assert.equal(await page.locator('#gBody .gm .gm-bar').count(), 1);
    await page.click('#gNext');
    assert.equal(await page.textContent('#gBody .g-step'), 'Step 2 of 5');
    assert.ok(await page.isVisible('#gBody .gm-b.hi'));
    await page.click('#guide [data-setlang="ru"]');
    await page.waitForFunction(() => $('gTitle').textContent === 'Полуденный отчёт');
    assert.equal(await page.textContent('#gBody .g-step'), 'Шаг 2 из 5');
    assert.deepEqual(await rawKeys(), []);
    await page.click('#guide [data-setlang="en"]');
    await page.waitForFunction(() => document.documentElement.lang === 'en');
    await page.keyboard.press('Escape');
    assert.equal(await page.isHidden('#guide'), true);
  });

  await t.test('checking for updates with none available says so', async () => {
    await page.click('#btnHelp');
    await page.click('#miUpd');
    await page.waitForSelector('.toast:has-text("You have the latest version (1.6.3).")');
    assert.equal(calls('/api/update/check').length, 1);
    assert.ok(calls('/api/update').length >= 1);  // the look 2.5 s after start
  });

  await t.test('the guide and tour page parameters open a scenario or tips at their step', async () => {
    await page.goto(srv.base + '?lang=en&guide=attach&step=3#/today');
    await page.waitForSelector('#guide:not([hidden]) .gm');
    assert.equal(await page.textContent('#gTitle'), 'Attachments');
    assert.equal(await page.textContent('#gBody .g-step'), 'Step 3 of 5');
    await page.click('#gClose');
    await page.goto(srv.base + '?lang=en&tour=2#/reports');
    await page.waitForSelector('#tour:not([hidden]) .tour-t');
    assert.equal(await page.textContent('#tourCard .tour-h'), 'Tips2 / 4');
    await page.keyboard.press('Escape');
    assert.equal(await page.isHidden('#tour'), true);
  });

  await t.test('a launch key in the address is taken out of it at load', async () => {
    await page.goto(srv.base + '?lang=en&k=launch-key-in-the-address#/today');
    await page.waitForSelector('#todayCard');
    assert.equal(page.url(), srv.base + '?lang=en#/today');
  });

  await t.test('no console errors and no policy violations', () => {
    assert.deepEqual(problems, []);
  });
});

test('an available update is offered, downloaded with progress, its banner hidden per version', {skip}, async (t) => {
  let phase = 'idle', done = 0;
  const srv = await start({screens: SCREENS, reminders: [], update: (p) => {
    if (p === '/api/update/download') phase = 'downloading';
    else if (phase === 'downloading' && (done += 50) >= 100) phase = 'ready';
    return {current: '1.6.3', phase, done, total: 100, checked: 0, err: '', auto: true, store: false,
      update: {version: '1.7.0', date: '2026-05-01', size: 5242880, full: 52428800, patch: true,
        notesEn: 'Faster noon reports', notesRu: 'Быстрее отчёты', cost: 37.5, currency: 'USD', seconds: 328}};
  }});
  const browser = await launch(t, srv);
  const {page, problems} = await watchedPage(browser);
  await page.goto(srv.base + '?lang=en&tour=0');
  await page.waitForSelector('.modal:has-text("Version 1.7.0 is available")');
  const text = await page.textContent('.modal-body');
  assert.ok(text.includes('Faster noon reports'), text);
  assert.ok(text.includes('Download: 5.0 MB · changes only, the full version is 50 MB · about $38 of traffic'), text);
  assert.equal(await page.isVisible('#sideUpd'), true);
  assert.equal(await page.textContent('#topBar .tb-t'), 'Version 1.7.0 is available');
  assert.equal(await page.textContent('#sbVer'), 'v1.6.3v1.7.0');
  await page.click('.modal button:has-text("Download")');
  await page.waitForSelector('.modal:has-text("Version 1.7.0 is downloaded and ready to install.")');
  const polls = srv.calls.filter((c) => c.path === '/api/update' && c.method === 'GET').length;
  assert.equal(srv.calls.filter((c) => c.path === '/api/update/download' && c.method === 'POST').length, 1);
  assert.ok(polls >= 3, String(polls));
  await page.click('.modal button:has-text("Later")');
  await page.waitForSelector('#topBar:has-text("Version 1.7.0 is downloaded")');
  await page.click('#topBar [aria-label="Close"]');
  assert.equal(await page.isHidden('#topBar'), true);
  assert.equal(await page.evaluate(() => localStorage.getItem('bx.updHide')), '1.7.0');
  await page.evaluate(() => renderTopBar());
  assert.equal(await page.isHidden('#topBar'), true);
  assert.deepEqual(problems, []);
});

test('a page without boot values is refused by the program and says so', {skip}, async (t) => {
  const srv = await start({boot: false});
  const browser = await launch(t, srv);
  const page = await browser.newPage();
  await page.goto(srv.base + '?lang=en');
  await page.waitForSelector('#view .card.err');
  assert.equal(await page.textContent('#view .card.err'), 'Brinmar is not responding. It may have been closed.');
  assert.equal(srv.calls[0].path, '/api/state');
});

test('new reminders are announced: notifications, the morning brief, then marked notified', {skip}, async (t) => {
  const rem = (id, kind, code, args) => ({id, kind, code, args, due: '2026-05-14T06:00:00Z',
    action: kind === 'brief' ? '#/today' : '#/deadlines', level: 'warn', new: true});
  const srv = await start({screens: SCREENS, reminders: [
    rem('brief:1', 'brief', 'r.brief', ['3', '1']), rem('dl:a', 'deadline', 'r.deadline', ['Crew list', '95']),
    rem('dl:b', 'deadline', 'r.deadline', ['ETA', '0']), rem('od:c', 'overdue', 'r.overdue', ['NOR'])]});
  const browser = await launch(t, srv);
  const ctx = await browser.newContext();
  const page = await ctx.newPage();
  await page.addInitScript(() => {
    window.shown = [];
    window.Notification = class {
      static permission = 'granted';
      constructor(title, o) {
        window.shown.push([title, o.body, o.tag]);
      }
    };
  });
  // A screen outside those the brief leaves alone.
  const notified = page.waitForRequest((r) => r.url().endsWith('/api/reminders') && r.method() === 'POST');
  await page.goto(srv.base + '?lang=en#/deadlines');
  assert.deepEqual(JSON.parse((await notified).postData()),
    {ids: ['brief:1', 'dl:a', 'dl:b', 'od:c'], action: 'notified'});
  assert.deepEqual(await page.evaluate(() => window.shown), [
    ['Brinmar', 'Morning brief: 3 need action, 1 overdue', 'brief:1'],
    ['Brinmar', 'Due in 1.5 h: Crew list', 'dl:a'],
    ['Brinmar', 'Due now: ETA', 'dl:b']]);
  await page.waitForFunction(() => location.hash === '#/today');
});
