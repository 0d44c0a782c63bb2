'use strict';
// The certificate and crew screens of the real demo ship (frozen at 2025-03-20 10:00 UTC) in
// Debian's chromium: the certificate tiles, level marks, dialog and package; the crew table's
// warning marks, date cells, unsaved state, save before the PDF and a table without headers;
// names with markup shown as text.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, strictPage, launchChromium} = require('../browser.js');
const {BIN, startProgram, stopProgram, laterRoute404, skipTips, remindersAnnounced} = require('../program.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);
const EVIL = '<img src=x onerror=alert(1)>';

test('certificates and crew on the demo ship', {skip}, async (t) => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data, {}, ['-now=2025-03-20T10:00Z']);
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  page.on('dialog', (d) => {
    problems.push('dialog ' + d.message());
    d.dismiss().catch(() => {});
  });
  const sent = [];
  page.context().on('request', (r) => {
    const p = new URL(r.url()).pathname;
    if (p.startsWith('/api/certs') || p.startsWith('/api/crew') || p.startsWith('/api/att/')) {
      const b = r.postDataBuffer();
      sent.push({method: r.method(), path: p, body: b ? b.toString('latin1') : ''});
    }
  });
  await page.goto(await prog.address);
  await page.waitForFunction(() => typeof STATE !== 'undefined' && STATE && STATE.profile);
  await remindersAnnounced(page);

  await t.test('tiles and level marks of the list', async () => {
    await page.evaluate(() => go('#/certs'));
    await page.waitForSelector('#v-certs .ct-tiles');
    const tiles = await page.$$eval('.ct-tile', (d) => d.map((x) => x.dataset.tile));
    // The register without an expiry makes the fifth tile.
    assert.deepEqual(tiles, ['expired', 'd30', 'd90', 'nodate', 'total']);
    assert.ok(await page.$('.ct-tiles.five'));
    assert.equal(await page.textContent('.ct-row[data-id="cert-01"] .lvl'), 'no date — check');
    assert.equal(await page.textContent('.ct-row[data-id="cert-10"] .lvl'), 'permanent');
    assert.equal(await page.textContent('.ct-tile[data-tile="expired"] span'), 'expired');
    assert.equal(await page.textContent('.ct-tile[data-tile="d30"] span'), '≤ 30 days');
    assert.equal(await page.textContent('.ct-tile[data-tile="d90"] span'), '≤ 90 days');
    const row = '.ct-row[data-id="cert-09"]';
    assert.equal(await page.textContent(row + ' .lvl'), 'expired 2 days ago');
    const red = await page.$eval(row + ' .lvl', (n) => getComputedStyle(n).color);
    const bad = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--bad').trim());
    assert.equal(red, await page.evaluate((c) => {
      const n = document.createElement('span');
      n.style.color = c;
      document.body.appendChild(n);
      const v = getComputedStyle(n).color;
      n.remove();
      return v;
    }, bad));
    const marks = await page.$$eval('.ct-row .lvl', (n) => n.map((x) => x.textContent));
    assert.ok(marks.some((m) => /^\d+ days$/.test(m)), marks.join());
    // A raw expiry text follows "no date — check".
    await page.evaluate(async () => {
      const form = new FormData();
      form.append('meta', JSON.stringify({name: 'Garbage plan', expires: 'see attached'}));
      await api('/api/certs', {form});
    });
    await page.evaluate(() => rerender(false));
    await page.waitForSelector('.ct-tile[data-tile="nodate"] b:text-is("2")');
    const raw = await page.$$eval('.ct-row .lvl.lv-nodate', (n) => n.map((x) => x.textContent));
    assert.ok(raw.includes('no date — check («see attached»)'), raw.join());
  });

  await t.test('the dialog sends permanent false with a date, and a name with markup stays text', async () => {
    await page.click('#btnCertAdd');
    await page.waitForSelector('.modal #ctfName');
    await page.fill('#ctfName', EVIL);
    await page.fill('#ctfExpires', '01.06.2025');
    await page.check('#ctfPerm');
    await page.setInputFiles('#ctfFile', {name: 'evil.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4\n')});
    const reply = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/certs' && r.request().method() === 'POST');
    await page.click('.modal button.primary');
    await reply;
    // Sent as permanent, the date would have been dropped.
    const stored = (await page.evaluate(() => api('/api/certs'))).find((c) => c.name === '<img src=x onerror=alert(1)>');
    assert.equal(stored.expires, '2025-06-01');
    assert.equal(stored.permanent, undefined);
    assert.equal(stored.fileName, 'evil.pdf');
    await page.waitForSelector('.ct-row b:text-is("' + EVIL + '")');
    assert.equal(await page.$$eval('#v-certs img, .modal img', (i) => i.length), 0);
    // The empty name marks the field and sends nothing.
    const before = sent.length;
    await page.click('#btnCertAdd');
    await page.click('.modal button.primary');
    assert.ok(await page.$eval('#ctfName', (n) => n.classList.contains('bad')));
    assert.equal(sent.length, before);
    await page.click('.modal .modal-x');
  });

  await t.test('an uploaded page is shown sandboxed and runs no script', async () => {
    const id = await page.evaluate(async () => {
      const form = new FormData();
      form.append('meta', JSON.stringify({name: 'Evil page'}));
      form.append('file', new Blob(['<title>quiet</title><script>document.title = "ran"</script>'], {type: 'text/html'}), 'evil.html');
      return (await api('/api/certs', {form})).find((c) => c.name === 'Evil page').id;
    });
    const url = await page.evaluate((i) => new URL('/api/certs/file?id=' + i, location.href).href, id);
    const head = await page.evaluate(async (u) => {
      const r = await fetch(u, {headers: {'X-BQX': BQX.token}});
      return {csp: r.headers.get('content-security-policy'), sniff: r.headers.get('x-content-type-options')};
    }, url);
    assert.match(head.csp, /sandbox/);
    assert.equal(head.sniff, 'nosniff');
    const [other] = await Promise.all([page.waitForEvent('popup'), page.evaluate(async (u) => { window.open(await withTicket(u), '_blank'); }, url)]);
    await other.waitForLoadState('load');
    assert.equal(await other.title(), 'quiet');
    await other.close();
    // Leaves the register as the later steps expect it.
    await page.evaluate((i) => api('/api/certs?delete=' + i, {method: 'POST'}), id);
    await page.evaluate(() => rerender(false));
    await page.waitForSelector('#v-certs .ct-tiles');
  });

  await t.test('a request is matched as it is typed', async () => {
    await page.click('#ctMatch');
    await page.fill('#ctmText', 'Please send the Load Line, the sanitation exemption and the Tonnage certificate.');
    await page.waitForSelector('.ct-m-rows tbody tr');
    const rows = await page.$$eval('.ct-m-rows tbody tr', (r) => r.map((x) => Array.from(x.cells, (c) => c.textContent)));
    const by = (re) => rows.find((r) => re.test(r[0])) || [];
    assert.deepEqual(by(/load/i).slice(1), ['International Load Line Certificate', 'on file'], JSON.stringify(rows));
    assert.equal(by(/sanitation/i)[2], 'expired');
    assert.deepEqual(by(/tonnage/i).slice(1), ['—', 'not on file']);
    assert.equal(await page.textContent('.modal-foot [data-primary]'), 'Build the package from those found (1)');
    await page.click('.modal .modal-x');
  });

  await t.test('the package lists files only, expired unticked, and opens the attachments', async () => {
    const list = await page.evaluate(() => api('/api/certs'));
    const withFile = list.filter((c) => c.fileName).map((c) => c.id).sort();
    // An address with `pack` opens the dialog by itself.
    await page.evaluate(() => go('#/certs?pack=1'));
    await page.waitForSelector('.modal .ct-pk');
    const boxes = await page.$$eval('.ct-pk input', (n) => n.map((x) => ({id: x.value, on: x.checked})));
    assert.deepEqual(boxes.map((b) => b.id).sort(), withFile);
    for (const b of boxes) assert.equal(b.on, list.find((c) => c.id === b.id).level !== 'expired', b.id);
    assert.equal(await page.$$eval('.modal img', (i) => i.length), 0);
    await page.click('.modal button.primary');
    await page.waitForFunction(() => location.hash.startsWith('#/attach?kind=certs'));
    const att = sent.filter((s) => s.path === '/api/att/certs').pop();
    assert.deepEqual(JSON.parse(att.body).ids.sort(), boxes.filter((b) => b.on).map((b) => b.id).sort());
  });

  await t.test('crew: head, warning marks, a typed date and a name with markup', async () => {
    await page.evaluate(() => go('#/crew?tab=list'));
    await page.waitForSelector('#crTbl');
    assert.equal(await page.inputValue('#crPort'), 'Singapore');
    assert.equal(await page.inputValue('#crLast'), 'Richards Bay');
    assert.equal(await page.inputValue('#crVoy'), '2611');
    const v = await page.evaluate(() => api('/api/crew'));
    const bad = v.warnings.find((w) => w.level === 'bad');
    assert.ok(bad, JSON.stringify(v.warnings));
    const key = {passport: 'docExp', seamanBook: 'sbExp', coc: 'cocExp'}[bad.doc];
    assert.ok(await page.$eval(`tr[data-crew-id="${bad.id}"] [data-k="${key}"]`, (n) => n.classList.contains('w-bad')));
    assert.equal(await page.isHidden('#crUnsaved'), true);

    // The first row: markup in the name, a passport four months ahead (amber), a day-first date.
    const first = '#crTbl tbody tr:first-child';
    const id = await page.getAttribute(first, 'data-crew-id');
    await page.fill(first + ' [data-k="family"]', '<b>x</b>');
    await page.fill(first + ' [data-k="docExp"]', '20.07.2025');
    await page.fill(first + ' [data-k="dob"]', '1.2.25');
    await page.press(first + ' [data-k="dob"]', 'Tab');
    assert.equal(await page.inputValue(first + ' [data-k="dob"]'), '01.02.2025');
    assert.equal(await page.isVisible('#crUnsaved'), true);
    assert.equal(await page.textContent('#crUnsaved'), 'Unsaved changes');

    // Leaving asks first.
    await page.evaluate(() => { location.hash = '#/today'; });
    await page.waitForSelector('.modal:has-text("Unsaved changes")');
    await page.click('.modal button:has-text("Stay")');
    assert.match(new URL(page.url()).hash, /^#\/crew/);

    // "Open PDF" (on the port-call tab) saves first.
    await page.click('.tabbar [data-tab-id="fal"]');
    const n = sent.length;
    const [popup] = await Promise.all([page.waitForEvent('popup'), page.click('#crPdf')]);
    await popup.waitForLoadState('domcontentloaded').catch(() => {});
    assert.match(popup.url(), /\/api\/crew\/list\?arrival=1&port=Singapore&.*&dl=[0-9a-f]{32}$/);
    await popup.close();
    const after = sent.slice(n).map((s) => s.method + ' ' + s.path);
    assert.deepEqual(after.slice(0, 2), ['POST /api/crew', 'GET /api/crew/list']);
    await page.waitForSelector('.toast-msg:has-text("Crew list saved")');
    assert.equal(await page.isHidden('#crUnsaved'), true);
    const saved = JSON.parse(sent.slice(n)[0].body)[0];
    assert.equal(saved.dob, '2025-02-01');
    assert.equal(saved.docExp, '2025-07-20');
    await page.waitForSelector(`tr[data-crew-id="${id}"] [data-k="docExp"].w-warn`, {state: 'attached'});
    assert.equal(await page.inputValue(`tr[data-crew-id="${id}"] [data-k="family"]`), '<b>x</b>');
    await page.click('.tabbar [data-tab-id="docs"]');
    const line = `#crewDocs .cr-w[data-warn-id="${id}"]`;
    await page.waitForSelector(line);
    assert.match(await page.textContent(line + ' b'), /^<b>x<\/b>/);
    assert.match(await page.textContent(line), /passport · less than 6 months$/);
    assert.equal(await page.$$eval('#v-crew b b', (b) => b.length), 0);
  });

  await t.test('a table without headers is refused with its text', async () => {
    await page.click('.tabbar [data-tab-id="list"]');
    await page.setInputFiles('#crImpFile', {name: 'list.csv', mimeType: 'text/csv', buffer: Buffer.from('a,b\n1,2\n')});
    // the save's toast of the step before may still be showing
    const want = "Couldn't find column headers (Family name, Given names, Rank…). Download the template and fill it in.";
    await page.waitForFunction((w) => [...document.querySelectorAll('.toast-msg')].some((m) => m.textContent === w), want);
    // That refusal is the one failed reply the page meets.
    for (const p of ['400 /api/crew/import', 'Failed to load resource: the server responded with a status of 400 (Bad Request)']) {
      const i = problems.indexOf(p);
      assert.ok(i >= 0, p);
      problems.splice(i, 1);
    }
  });

  await t.test('a table with headers adds its rows after asking', async () => {
    const before = (await page.evaluate(() => api('/api/crew'))).crew.length;
    await page.setInputFiles('#crImpFile', {name: 'list.csv', mimeType: 'text/csv',
      buffer: Buffer.from('Family name,Given names,Rank\nNEW,Person,Cook\n')});
    await page.waitForSelector('.modal:has-text("Rows read: 1. Columns: Family name, Given names, Rank")');
    await page.click('.modal button:has-text("Add to the list")');
    await page.waitForSelector('.toast-msg:has-text("Crew list saved")');
    assert.equal((await page.evaluate(() => api('/api/crew'))).crew.length, before + 1);
    assert.equal(await page.textContent('#crCount'), (before + 1) + ' persons');
  });

  await t.test('"Send to agent" hands the head to the attachments', async () => {
    await page.click('.tabbar [data-tab-id="fal"]');
    await page.click('.cr-dir[data-v="dep"]');
    await page.click('#btnCrewAttach');
    await page.waitForFunction(() => location.hash === '#/attach?kind=crew&port=Singapore');
    const body = JSON.parse(sent.filter((s) => s.path === '/api/att/crew').pop().body);
    assert.deepEqual(body, {arrival: false, port: 'Singapore', date: '2025-03-23', lastPort: 'Richards Bay',
      voyage: '2611', clear: true});
    await page.evaluate(() => go('#/crew?tab=list'));
    await page.waitForSelector('#crTbl');
  });

  await t.test('the screens in Russian, edits kept over the switch', async () => {
    await page.fill('#crTbl tbody tr:first-child [data-k="rank"]', 'Master (relief)');
    await page.evaluate(() => setLang('ru'));
    await page.waitForFunction(() => document.querySelector('#crewList h3').textContent === 'Судовая роль');
    assert.equal(await page.inputValue('#crTbl tbody tr:first-child [data-k="rank"]'), 'Master (relief)');
    assert.equal(await page.textContent('#crUnsaved'), 'Есть несохранённые изменения');
    assert.equal(await page.isVisible('#crUnsaved'), true);
    await page.click('#btnCrewSave');
    await page.waitForSelector('.toast-msg:has-text("Судовая роль сохранена")');
    await page.evaluate(() => go('#/certs'));
    await page.waitForSelector('#ctCard h3');
    assert.equal(await page.textContent('#ctCard h3'), 'Сертификаты');
    assert.equal(await page.textContent('.ct-row[data-id="cert-09"] .lvl'), 'просрочен 2 дн. назад');
    await page.evaluate(() => setLang('en'));
  });

  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
