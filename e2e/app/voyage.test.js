'use strict';
// The port call and handover screens of the demo ship (frozen at 2026-03-10 12:00 UTC) in
// Debian's chromium against the real routes: the current call in port and ship time, the ETA
// notices, the edit dialog's times, the package build, the mails beside their tasks, the
// handover's saved pack and ticks, outside text shown as text and a change of language.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, strictPage, launchChromium} = require('../browser.js');
const {BIN, startProgram, stopProgram, laterRoute404, skipTips, remindersAnnounced} = require('../program.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);
const XSS = '<img src=x onerror="window.__x=1">';
const EML = ['From: Straits Meridian <ops@straitsmeridian.example>', 'To: master@tern.example', `Subject: Singapore ${XSS}`,
  'Date: Tue, 10 Mar 2026 08:00:00 +0000', 'Message-ID: <pc-xss@example.com>', 'Content-Type: text/plain; charset=utf-8',
  '', 'Dear Master,', '', 'Noted with thanks.', '', 'Agent'].join('\r\n');

test('port call and handover on the demo ship', {skip}, async (t) => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data, {}, ['-now=2026-03-10T12:00Z']);
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  const posts = [];
  page.on('request', (r) => {
    if (r.method() === 'POST') posts.push({path: new URL(r.url()).pathname, body: r.postData() || ''});
  });
  await page.goto(await prog.address);
  await page.waitForFunction(() => typeof STATE !== 'undefined' && STATE && STATE.profile);
  await remindersAnnounced(page);
  const open = async (hash, sel) => {
    await page.evaluate((h) => go(h), hash);
    await page.waitForSelector(sel);
  };
  const tab = (id) => page.click(`#v-portcall .tabbar [data-tab-id="${id}"]`);
  const ports = () => page.evaluate(() => api('/api/ports'));
  const save = (port) => page.evaluate((p) => api('/api/ports', {body: {port: p}}), port);
  const stored = (p) => {
    const c = {...p};
    for (const k of ['plan', 'current', 'tasks', 'mails']) delete c[k];
    return c;
  };

  await t.test('the current call in port time with ship time, its notices and its mails', async () => {
    await open('#/portcall', '#v-portcall .pc-cur');
    const cur = (await ports()).find((p) => p.current);
    const times = await page.$$eval('.pc-times tr', (rows) => rows.map((r) =>
      Array.from(r.cells, (c) => c.textContent.trim()).join(' ')));
    const eta = await page.evaluate((c) => fmtDateTime(c.eta, c.tz) + ' LT ship ' + fmtDateTime(c.eta, shipTz()), cur);
    assert.equal(times[0], 'ETA ' + eta);
    assert.match(times.find((x) => x.startsWith('Port time')), /^Port time UTC\+8 · \d\d:\d\d LT$/);
    assert.equal(await page.textContent('.pc-lt'),
      'Deadlines in the agent’s e-mails marked “LT” are converted from port time (UTC+8) to ship time (UTC+6).');
    const prepare = await page.$$eval('.pc-slot a', (as) => as.map((a) => a.getAttribute('href')));
    const unsent = cur.plan.filter((s) => s.status !== 'sent').map((s) => `#/reports/eta?hours=${s.hours}&port=Singapore`);
    assert.ok(unsent.length > 0);
    assert.deepEqual(prepare, unsent);

    await tab('mail');
    const taskItems = cur.tasks.map((x) => x.itemId);
    const listed = await page.$$eval('.pc-mails li', (lis) => lis.map((li) => li.textContent));
    assert.equal(listed.length, cur.tasks.length + Math.min(12, cur.mails.filter((m) => !taskItems.includes(m.id)).length));
    // A mail that is a task's source is listed once, as the task.
    for (const m of cur.mails.filter((x) => taskItems.includes(x.id))) {
      assert.equal(listed.filter((x) => x.includes(m.subject)).length, 1, m.subject);
    }
    await tab('overview');
  });

  await t.test('"What the port requires": the answer kept with its ticks on this computer', async () => {
    await tab('mail');
    await page.click('#pcReq');
    await page.waitForSelector('#pcReqBox .pc-req .pc-req-i');
    const id = (await ports()).find((p) => p.current).id;
    const kept = JSON.parse(await page.evaluate((k) => localStorage.getItem(k), 'bqx-portreq-' + id));
    assert.ok(kept.at > 0 && Array.isArray(kept.data.items) && kept.data.items.length > 0);
    assert.deepEqual(kept.done, {});
    assert.match(await page.textContent('#pcReqBox'), /^What the port requires — from the e-mails/);
    const box = '#pcReqBox .pc-req-i input >> nth=0';
    const was = await page.isChecked(box);
    await page.click(box);
    assert.equal(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), 'bqx-portreq-' + id)).done['0'], !was);
    await open('#/portcall?r=req', '#pcReqBox .pc-req');
    assert.equal(await page.isChecked(box), !was);
    // A broken record counts as none.
    await page.evaluate((k) => localStorage.setItem(k, '{broken'), 'bqx-portreq-' + id);
    await open('#/portcall?r=req2', '#v-portcall .pc-mailcard');
    assert.equal(await page.$('#pcReqBox .pc-req'), null);
    await tab('overview');
  });

  await t.test('the dialog: a date alone is 12:00 port time, an emptied ETA goes with its notices', async () => {
    await page.click('#pcEdit');
    await page.waitForSelector('.modal #pcd-etaD');
    await page.fill('.modal #pcd-etaD', '20.03.2026');
    await page.fill('.modal #pcd-etaT', '');
    await page.click('.modal .modal-foot [data-primary]');
    await page.waitForSelector('.modal', {state: 'detached'});
    await page.waitForFunction(() => /20 Mar 12:00 LT/.test((document.querySelector('.pc-times') || {}).textContent));
    let cur = (await ports()).find((p) => p.port === 'Singapore');
    assert.equal(cur.eta, '2026-03-20T04:00:00Z');
    await page.click('#pcEdit');
    await page.waitForSelector('.modal #pcd-etaD');
    await page.fill('.modal #pcd-etaD', '');
    await page.click('.modal .modal-foot [data-primary]');
    await page.waitForSelector('.modal', {state: 'detached'});
    await page.waitForFunction(() => !/ETA/.test((document.querySelector('.pc-times') || {textContent: 'ETA'}).textContent));
    cur = (await ports()).find((p) => p.port === 'Singapore');
    assert.equal(cur.eta, undefined);
    assert.deepEqual(cur.plan, []);
    // The port is needed: an empty one is marked and nothing is sent.
    await page.waitForSelector('#pcEdit');
    await page.click('#pcEdit');
    await page.fill('.modal #pcdPort', ' ');
    const before = posts.length;
    await page.click('.modal .modal-foot [data-primary]');
    assert.ok(await page.$eval('.modal #pcdPort', (n) => n.classList.contains('bad')));
    assert.equal(posts.length, before);
    await page.click('.modal [data-close]');
  });

  await t.test('a call in the ship\'s zone has no conversion box; outside text stays text', async () => {
    const cur = (await ports()).find((p) => p.port === 'Singapore');
    await save({...stored(cur), tz: 360, notes: XSS, eta: '2026-03-20T04:00:00Z'});
    const added = await page.evaluate(async (eml) => {
      const fd = new FormData();
      fd.append('file', new File([eml], 'agent.eml', {type: 'message/rfc822'}));
      return api('/api/inbox/import', {form: fd});
    }, EML);
    assert.equal(added.added, 1);
    await open('#/portcall?r=1', '#v-portcall .pc-notes');
    assert.equal(await page.$('.pc-lt'), null);
    assert.equal(await page.textContent('.pc-notes'), XSS);
    assert.equal(await page.$$eval('.pc-mail b', (bs, x) => bs.filter((b) => b.textContent === 'Singapore ' + x).length, XSS), 1);
    assert.equal(await page.evaluate(() => window.__x), undefined);
  });

  await t.test('"Build package" stores the ticks, fills the attachments and opens them', async () => {
    const before = posts.length;
    await tab('docs');
    await page.click('#btnPcPack');
    await page.waitForFunction(() => window.location.hash.startsWith('#/attach?'));
    assert.equal(await page.evaluate(() => window.location.hash), '#/attach?kind=certs&port=Singapore');
    const sent = posts.slice(before).filter((p) => ['/api/ports', '/api/att/certs', '/api/att/crew'].includes(p.path));
    assert.deepEqual(sent.map((p) => p.path), ['/api/ports', '/api/att/certs', '/api/att/crew']);
    const [pc, certs, crew] = sent.map((p) => JSON.parse(p.body));
    assert.equal(pc.port.crewList, true);
    for (const k of ['plan', 'current', 'tasks', 'mails']) assert.equal(pc.port[k], undefined, k);
    assert.deepEqual(certs, {ids: pc.port.certIds, clear: true});
    assert.deepEqual(crew, {arrival: true, port: 'Singapore', date: '2026-03-20', clear: false});
  });

  await t.test('with only departed calls the screen says there is no current call', async () => {
    for (const p of await ports()) if (p.status !== 'departed') await save({...stored(p), status: 'departed'});
    await open('#/portcall', '#v-portcall .pc-empty');
    assert.equal(await page.textContent('.pc-empty p'), 'No current port call. Add one — or it appears after a departure report.');
    await tab('others');
    assert.equal(await page.$$eval('.pc-list tr', (x) => x.length), (await ports()).length);
  });

  await t.test('handover: the pack saved to the folder, the ticks kept', async () => {
    await open('#/handover', '#hvSave');
    await page.click('#hvSave');
    await page.waitForFunction(() => /^Saved: /.test(document.querySelector('#toastRoot').textContent));
    const saved = (await page.textContent('#toastRoot .toast-msg')).slice('Saved: '.length);
    assert.ok(fs.existsSync(saved), saved);
    await page.check('[data-tick="c2"]');
    assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('bqx-ho-ticks'))), {c2: true});
    await open('#/today', '#v-today');
    await open('#/handover', '[data-tick="c2"]');
    assert.ok(await page.isChecked('[data-tick="c2"]'));
    await page.click('#hvClear');
    assert.equal(await page.evaluate(() => localStorage.getItem('bqx-ho-ticks')), null);
    assert.ok(!(await page.isChecked('[data-tick="c2"]')));
  });

  await t.test('a change of language redraws both screens from their data', async () => {
    await page.evaluate(() => setLang('ru'));
    await page.waitForFunction(() => /Перед передачей дел/.test(document.querySelector('#v-handover').textContent));
    await open('#/portcall', '#v-portcall .tabbar');
    await tab('overview');
    assert.match(await page.textContent('.pc-empty'), /Текущего судозахода нет/);
    await page.evaluate(() => setLang('en'));
    await page.waitForFunction(() => /No current port call/.test(document.querySelector('#v-portcall').textContent));
  });

  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
