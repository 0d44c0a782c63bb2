'use strict';
// "Ask the ship" on the real demo ship in Debian's chromium: the assistant's parts come from a
// file server of the test (named by a parts list in the stand-in folder), the runtime is the
// stand-in server tests/lai_core.py, and the demo folder and a folder of the test's own are read. The install
// card with a cancel and a resumed download, the question card and its removal dialog, a
// streamed answer with its sources and number check, markup shown as text, and Russian.
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const {skipReason, strictPage, launchChromium} = require('../browser.js');
const {BIN, startProgram, stopProgram, laterRoute404, skipTips, remindersAnnounced} = require('../program.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);
const CORE = path.join(__dirname, '..', '..', 'tests', 'lai_core.py');

const PARTS = {
  core: ['bxx-core.exe', Buffer.alloc(4000, 'C')],
  'core-c': ['bxx-core-c.exe', Buffer.alloc(4000, 'c')],
  a: ['bxx-a.bin', Buffer.alloc(300000, 'A')],
  b: ['bxx-b.bin', Buffer.alloc(200000, 'B')],
};

// Serves the parts with "bytes=N-" ranges; while `hold` is set, the chat model's first answer
// sends a part of the file and then waits.
function partServer() {
  const srv = {hold: true, held: null};
  srv.http = http.createServer((req, res) => {
    const part = Object.values(PARTS).find(([file]) => req.url === '/' + file);
    if (!part) {
      res.writeHead(404).end();
      return;
    }
    const body = part[1];
    const m = /^bytes=(\d+)-$/.exec(req.headers.range || '');
    const from = m ? Number(m[1]) : 0;
    const head = {'Content-Length': String(body.length - from)};
    if (m) head['Content-Range'] = `bytes ${from}-${body.length - 1}/${body.length}`;
    res.writeHead(m ? 206 : 200, head);
    if (part[0] === 'bxx-a.bin' && srv.hold) {
      srv.hold = false;
      res.write(body.subarray(from, from + 1000));
      srv.held = res;
      return;
    }
    res.end(body.subarray(from));
  });
  return srv;
}

function seed(dir, port, data) {
  const standin = path.join(dir, 'standin');
  fs.mkdirSync(standin, {recursive: true});
  const list = Object.entries(PARTS).map(([id, [file, body]]) => ({id, file, size: body.length,
    sha: crypto.createHash('sha256').update(body).digest('hex'), urls: [`http://127.0.0.1:${port}/${file}`]}));
  fs.writeFileSync(path.join(standin, 'lai_parts.json'), JSON.stringify(list));
  const ship = path.join(dir, 'ship');
  fs.mkdirSync(path.join(ship, 'sms'), {recursive: true});
  fs.writeFileSync(path.join(ship, 'sms', '<img src=x>Manual.txt'),
    'Oily water separator\nThe oil limit is 15 ppm at the separator <b>alarm</b>, set by the Chief Engineer.\n');
  fs.writeFileSync(path.join(ship, 'Crew list.csv'), 'Name,Rank\nIvanov Ivan Ivanovich,Master\nPetrov Petr,Chief Engineer\n');
  fs.mkdirSync(data, {recursive: true});
  fs.writeFileSync(path.join(data, 'folders.json'), JSON.stringify([{id: 'e2e', path: ship, name: 'Ship'}]));
  return standin;
}

test('ask the ship on the demo ship', {skip}, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-ask-'));
  const data = path.join(dir, 'data');
  const files = partServer();
  await new Promise((r) => files.http.listen(0, '127.0.0.1', r));
  const standin = seed(dir, files.http.address().port, data);
  const prog = startProgram(data, {BRINMAR_STANDIN: standin, BRINMAR_ENGINE_CORE: CORE, LAI_CORE_DIR: '',
    LAI_CORE_ANSWER: 'The oil limit is 15 ppm [1] <img src=x onerror=alert(1)>, since 2025 [1, 9].'});
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    files.http.closeAllConnections();
    files.http.close();
    fs.rmSync(dir, {recursive: true, force: true});
  });
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  await page.goto(await prog.address);
  await page.waitForSelector('#tdActions');
  await remindersAnnounced(page);

  await t.test('the install card, a cancel, and a resumed download', async () => {
    await page.evaluate(() => { window.location.hash = '#/ask'; });
    await page.waitForSelector('#askDownload');
    assert.equal(await page.textContent('#pageTitle'), 'Ask the ship');
    assert.equal(await page.textContent('#askDownload'), 'Download and install (0 GB)');
    assert.equal(await page.textContent('#askUsb'), 'Install from a USB stick');
    await page.click('#askDownload');
    await page.waitForSelector('#askCancel');
    assert.match(await page.textContent('#askProgress'), /^Installing: 0 of 0 GB$/);
    await page.click('#askCancel');
    await page.waitForSelector('#askDownload');
    assert.equal(await page.$('#askInstallErr'), null);  // a cancel is no failure
    await page.click('#askDownload');
    await page.waitForSelector('#askQ', {timeout: 30000});
  });

  let read = 0;
  await t.test('the question card reads the demo folder and the test\'s own', async () => {
    const ix = await page.evaluate(async () => {
      for (;;) {
        const st = await api('/api/lai');
        if (st.index.at && !st.index.busy && st.index.docs > 0) return st.index;
        await new Promise((r) => setTimeout(r, 200));
      }
    });
    assert.equal(ix.folders, 2);
    assert.equal(ix.vec, ix.chunks);
    read = ix.docs - ix.bad;
    assert.ok(read > 2, String(read));
    // The page's own status polls bring the line to the finished pass: no meaning-search share,
    // no reading.
    const want = 'Documents read: ' + read + (ix.bad ? ' · unreadable: ' + ix.bad : '');
    await page.waitForFunction((w) => document.querySelector('#askIndex').textContent === w, want, {timeout: 60000});
    assert.equal(await page.textContent('#askReindex'), 'Re-read the folders');
    await page.click('#askRemove');
    await page.waitForSelector('.modal');
    assert.match(await page.textContent('.modal'), /Remove the assistant files from this computer \(0 GB\)\?/);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.modal'));
    assert.ok(await page.$('#askQ'));
  });

  await t.test('a streamed answer cites its sources and flags an unsupported number', async () => {
    await page.fill('#askQ', 'What is the oil limit at the separator?');
    await page.press('#askQ', 'Enter');
    await page.waitForSelector('#askCheck', {timeout: 60000});
    assert.equal(await page.textContent('#askCheck'),
      '! Check in the document: 2025 — not found in the passages used.');
    const text = await page.textContent('#askText');
    assert.match(text, /<img src=x onerror=alert\(1\)>/);  // markup as text
    assert.equal(await page.$('#askText img'), null);
    const links = await page.$$eval('#askText a.ask-cite', (a) => a.map((x) => x.textContent + x.dataset.n));
    assert.deepEqual(links, ['[1]1', '[1]1']);
    assert.match(text, /\[9\]/);  // a number naming no source stays plain
    const rows = await page.$$eval('.ask-src-name', (n) => n.map((x) => x.textContent));
    assert.deepEqual(rows, ['<img src=x>Manual.txt · sms']);
    assert.match(await page.textContent('.ask-ex summary'), /<b>alarm<\/b>/);
    await page.click('#askText a.ask-cite');
    assert.equal(await page.$eval('#askSrc1 details', (d) => d.open), true);
  });

  await t.test('without a download source only the folder install is offered, in both languages', async () => {
    const card = (lang) => page.evaluate((l) => {
      const prev = L;
      L = l;
      const c = askInstallCard({download: false, size: 3.2e9, install: {}});
      const out = {dl: !!c.querySelector('#askDownload'), usb: c.querySelector('#askUsb').className,
        why: c.querySelector('#askAshore').textContent, err: laiErr('lai_nosrc')};
      L = prev;
      return out;
    }, lang);
    assert.deepEqual(await card('en'), {dl: false, usb: 'btn primary',
      why: 'This program has no download address for the assistant. Install it from a folder or a USB stick: Brinmar support gives the files.',
      err: 'Downloading is not set up in this program — install the assistant from a folder or a USB stick.'});
    assert.deepEqual(await card('ru'), {dl: false, usb: 'btn primary',
      why: 'В этой программе нет адреса загрузки помощника. Установите его из папки или с USB-флешки: файлы даст поддержка Brinmar.',
      err: 'Загрузка не настроена в этой программе — установите помощника из папки или с USB-флешки.'});
    // Every code the engine answers with reads in Russian too.
    const raw = await page.evaluate(() => {
      const prev = L;
      L = 'ru';
      const out = ['lai_type', 'lai_job', 'lai_timeout', 'lai_busy', 'lai_net: 404 Not Found']
        .filter((c) => laiErr(c) === c || /^[A-Za-z]/.test(laiErr(c)));
      L = prev;
      return out;
    });
    assert.deepEqual(raw, []);
  });

  await t.test('the screen in Russian', async () => {
    await page.evaluate(() => setLang('ru'));
    await page.waitForFunction(() => document.querySelector('#pageTitle').textContent === 'Спросить судно');
    await page.waitForSelector('#askReindex');
    assert.equal(await page.textContent('#askReindex'), 'Перечитать папки');
    assert.match(await page.textContent('#askIndex'), new RegExp('^Прочитано документов: ' + read));
    assert.match(await page.textContent('#askCheck'), /^! Проверьте в документе: 2025/);
    await page.evaluate(() => setLang('en'));
  });

  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
