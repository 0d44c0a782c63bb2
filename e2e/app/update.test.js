'use strict';
// The settings view's update card on the real program in Debian's chromium, against a loopback
// stand-in of the update server serving a manifest signed with the test tree's key: the check
// offers the release with its size, the download runs to "ready" and offers the install (never
// clicked: it would replace the tree's program), and an offline file of an older release is
// refused with its version named.
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const {skipReason, launchChromium, watchedPage} = require('../browser.js');
const {BIN, startProgram, stopProgram, laterRoute404, skipTips} = require('../program.js');

const build = BIN ? path.dirname(BIN) : '';
const key = path.join(build, 'upd-test-key.pem');
const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' :
  !fs.existsSync(key) ? 'no update test key in the tree' : false);

// A manifest of `version` for `exe`, signed over the text the program checks.
function manifest(version, exe) {
  const label = /^BRINMAR_UPD_LABEL:STRING=(.*)$/m.exec(fs.readFileSync(path.join(build, 'CMakeCache.txt'), 'utf8'))[1];
  const m = {product: 'Brinmar', version, url: 'Brinmar-' + version + '.exe', size: exe.length,
    sha256: crypto.createHash('sha256').update(exe).digest('hex'), date: '2026-12-20',
    notesRu: 'Исправления', notesEn: 'Fixes for the noon report'};
  const text = [label, m.product, m.version, m.url, String(m.size), m.sha256, m.date, m.notesRu, m.notesEn].join('\n');
  m.sig = crypto.sign(null, Buffer.from(text), fs.readFileSync(key)).toString('base64');
  return m;
}

test('the update card checks, downloads and refuses an older offline file', {skip}, async (t) => {
  const exe = crypto.randomBytes(300000);
  const files = {'/manifest.json': Buffer.from(JSON.stringify(manifest('9.9.1', exe))), '/Brinmar-9.9.1.exe': exe};
  const srv = http.createServer((req, res) => {
    const body = files[req.url];
    res.writeHead(body ? 200 : 404, {'Content-Length': body ? body.length : 0});
    res.end(body);
  });
  await new Promise((r) => srv.listen(0, '127.0.0.1', r));
  t.after(() => srv.close());
  const url = `http://127.0.0.1:${srv.address().port}/manifest.json`;

  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data, {}, ['-updateurl', url]);
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const {page, problems} = await watchedPage(browser);
  page.on('response', (r) => r.status() >= 400 && problems.push(r.status() + ' ' + new URL(r.url()).pathname));
  await skipTips(page);
  await page.goto(await prog.address);
  await page.waitForFunction(() => typeof STATE !== 'undefined' && STATE && STATE.profile);
  await page.evaluate(() => go('#/settings'));
  await page.getByText('Program and data', {exact: true}).click();
  const card = page.locator('#setUpd');
  await card.getByRole('button', {name: 'Check for updates'}).click();
  await card.getByText('Version 9.9.1 is available').waitFor();
  assert.match(await card.textContent(), /Fixes for the noon report/);

  await card.getByRole('button', {name: 'Download'}).click();
  await card.getByRole('button', {name: 'Install and restart'}).waitFor();
  assert.ok(fs.readFileSync(path.join(data, 'update', 'Brinmar-9.9.1.exe')).equals(exe));

  // An offline file of an older release, made by Debian's zip.
  const pack = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-pack-'));
  t.after(() => fs.rmSync(pack, {recursive: true, force: true}));
  const old = Buffer.from('an older program');
  fs.writeFileSync(path.join(pack, 'Brinmar.exe'), old);
  fs.writeFileSync(path.join(pack, 'brinmar.json'), JSON.stringify(manifest('1.0.0', old)));
  execFileSync('zip', ['-q', 'old.bxupdate', 'Brinmar.exe', 'brinmar.json'], {cwd: pack});
  await card.locator('input[type=file]').setInputFiles(path.join(pack, 'old.bxupdate'));
  const toast = await page.waitForSelector('.toast .toast-msg');
  assert.equal(await toast.textContent(), 'The file holds version 1.0.0, which is not newer than the installed one.');
  assert.deepEqual(problems.filter((p) => !laterRoute404(p) && p !== '400 /api/update/file' &&
    !/status of 400/.test(p)), []);
});

test('a build given no update address says so and never reports the ship offline', {skip}, async (t) => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data, {}, [], '-fresh');  // a real start: no sample mode
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const {page, problems} = await watchedPage(browser);
  await skipTips(page);
  const address = await prog.address;
  for (const [lang, title, text] of [
    ['en', 'Program and data', 'The update address is not set up in this program: nothing is checked online.'],
    ['ru', 'Программа и данные', 'Адрес обновлений не настроен в этой программе: проверка по сети не выполняется.'],
  ]) {
    if (lang === 'en') await page.goto(address);
    await page.waitForFunction(() => typeof STATE !== 'undefined' && STATE && STATE.profile);
    await page.evaluate((l) => {
      setLang(l);
      go('#/settings');
    }, lang);
    await page.getByText(title, {exact: true}).click();
    const card = page.locator('#setUpd');
    await card.locator('#setUpdUnset').waitFor();
    assert.match(await card.textContent(), new RegExp(text.replace(/[.:]/g, '\\$&')));
    assert.equal(await card.getByRole('button', {name: lang === 'en' ? 'Check for updates' : 'Проверить обновления'}).count(), 0);
    assert.equal(await card.locator('input[type=file]').count(), 1);  // a file still installs
  }
  const st = await page.evaluate(() => api('/api/ui/status'));
  assert.equal(st.net, 'unknown');
  const upd = await page.evaluate(() => api('/api/update'));
  assert.deepEqual([upd.unset, upd.err, upd.checked], [true, '', 0]);
  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
