'use strict';
// The AI helper of the real program in Debian's chromium, through its real routes: the quick
// reply template's "Improve the English (AI)" against tests/ai_stub.py as the maker's relay (the
// one-time notice, its Cancel and its consent), with neither relay nor key (the AI-off dialog),
// and on the demo ship (the demo answer).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawn} = require('node:child_process');

const {skipReason, launchChromium, strictPage} = require('../browser.js');
const {BIN, startProgram, stopProgram, laterRoute404, skipTips} = require('../program.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);
const STUB = path.join(__dirname, '..', '..', 'tests', 'ai_stub.py');

// The relay stand-in, ended after test `t`; resolves with its address.
function startStub(t) {
  const child = spawn('python3', [STUB, '-'], {stdio: ['ignore', 'pipe', 'inherit']});
  t.after(() => child.kill());
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (b) => {
      out += b;
      const m = /^(\d+)\n/.exec(out);
      if (m) resolve('http://127.0.0.1:' + m[1]);
    });
    child.on('exit', (code) => reject(new Error('stub ended ' + code)));
  });
}

// The program (`mode` and `args`) on a fresh data folder and a strict page on it, at the quick
// replies with the first template open; everything ends with test `t`.
async function openReplies(t, browser, mode, args) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data, {}, args, mode);
  t.after(async () => {
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const {page, problems} = await strictPage(browser);
  for (const s of ['replies']) await page.addInitScript((k) => localStorage.setItem('bqx-tour-' + k, 'skip'), s);
  await skipTips(page);
  const posts = [];
  page.on('request', (r) => r.method() === 'POST' && posts.push(new URL(r.url()).pathname + ' ' + (r.postData() || '')));
  await page.goto(await prog.address);
  await page.waitForFunction(() => typeof STATE === 'object' && STATE);
  await page.evaluate(() => go('#/replies'));
  await page.waitForSelector('#tplList .tp-i');
  await page.fill('#tpText', 'Ветер SW 6, зыбь 3 м');
  t.after(() => assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []));
  return {page, posts, data};
}

const polish = '#tplForm button.ai';
const aiPosts = (posts) => posts.filter((p) => p.startsWith('/api/ai/'));

test('the template polish through the relay: the notice once, then the answer', {skip}, async (t) => {
  const relay = await startStub(t);
  const browser = await launchChromium();
  t.after(() => browser.close());
  const {page, posts, data} = await openReplies(t, browser, '-fresh', ['-aiserver', relay + '/brinmar-ai.php']);

  await page.click(polish);
  await page.waitForSelector('.modal:has-text("Brinmar AI helper")');
  assert.match(await page.textContent('.modal'), /Do not send passwords, bank card numbers or other secrets through AI\./);
  await page.click('.modal button:has-text("Cancel")');
  await page.waitForSelector('.modal', {state: 'detached'});
  assert.deepEqual(aiPosts(posts), []);  // Cancel sends nothing

  await page.click(polish);
  const ran = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/ai/run');
  await page.click('.modal button:has-text("Got it, continue")');
  assert.equal((await ran).status(), 200);
  await page.waitForFunction(() => document.getElementById('tpText').value === 'Wind SW force 6.');
  assert.deepEqual(aiPosts(posts).map((p) => p.split(' ')[0]), ['/api/ai/config', '/api/ai/run']);
  assert.deepEqual(JSON.parse(aiPosts(posts)[0].slice('/api/ai/config '.length)), {noticed: true});
  assert.equal(JSON.parse(fs.readFileSync(path.join(data, 'ai.json'), 'utf8')).noticed, true);
  assert.match(await page.textContent('.toast'), /Undo/);

  await page.fill('#tpText', 'Ветер SW 6');
  await page.click(polish);  // noticed: straight to the run
  await page.waitForFunction(() => document.getElementById('tpText').value === 'Wind SW force 6.');
  assert.equal(await page.locator('.modal').count(), 0);
  assert.equal(aiPosts(posts).filter((p) => p.startsWith('/api/ai/run')).length, 2);
});

test('without relay and key the polish opens the AI-off dialog', {skip}, async (t) => {
  const browser = await launchChromium();
  t.after(() => browser.close());
  const {page, posts} = await openReplies(t, browser, '-fresh', []);
  await page.click(polish);
  await page.waitForSelector('.modal:has-text("AI helper is off")');
  assert.match(await page.textContent('.modal'), /Everything else in the app works without AI\./);
  assert.deepEqual(aiPosts(posts), []);
  await page.click('.modal button:has-text("Close")');
});

test('on the demo ship the polish gives the demo answer', {skip}, async (t) => {
  const browser = await launchChromium();
  t.after(() => browser.close());
  const {page, posts} = await openReplies(t, browser, '-demo', ['-now=2026-03-10T12:00Z']);
  await page.fill('#tpText', 'Please confirm the ETA.');
  const ran = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/ai/run');
  await page.click(polish);
  const reply = await (await ran).json();
  assert.equal(reply.res.demo, true);
  assert.equal(reply.res.text, 'Please confirm the ETA.');
  await page.waitForSelector('.toast');
  assert.equal(await page.inputValue('#tpText'), 'Please confirm the ETA.');  // unchanged
  assert.equal(aiPosts(posts).length, 1);
});
