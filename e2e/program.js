'use strict';
// The real program for the browser tests: BRINMAR_BIN started in demo mode on a data folder of
// the test's own, and ended again.
const {spawn} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {launchChromium} = require('./browser.js');

const BIN = process.env.BRINMAR_BIN || '';
const noProgram = !BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false;

// Each program gets a port of its own below the system's ephemeral range, away from the 20 the
// program would take by itself, so that test files running at once and the other script tests
// that start the program never run out of them; a port found taken is passed over.
let nextPort = 20000 + ((process.pid * 37) % 600) * 20;

// Starts the program and resolves with the launch address it prints under -nobrowser; `env` is
// added to its environment and `args` to its command line; `mode` is "-demo", "-mock" or "" (a real
// start).
function startProgram(data, env = {}, args = [], mode = '-demo') {
  const prog = {child: null, address: null};
  const ownPort = !args.includes('-port');
  prog.address = new Promise((resolve, reject) => {
    const attempt = (tries) => {
      const port = ownPort ? ['-port', String(nextPort++)] : [];
      const child = spawn(BIN, [...(mode ? [mode] : []), '-nobrowser', '-data', data, ...port, ...args],
        {stdio: ['ignore', 'pipe', 'pipe'], env: {...process.env, LANG: 'en_US.UTF-8', LC_ALL: '', ...env}});
      prog.child = child;
      let out = '', err = '', started = false;
      child.stdout.on('data', (b) => {
        out += b;
        const m = /^window: (\S+)$/m.exec(out);
        if (m) {
          started = true;
          resolve(m[1]);
        }
      });
      child.stderr.on('data', (b) => { err += b; });
      child.on('exit', (code) => {
        if (!started && ownPort && tries < 10 && /address already in use/.test(out + err)) return attempt(tries + 1);
        reject(new Error(`program ended (${code}): ${out}${err}`));
      });
    };
    attempt(0);
  });
  return prog;
}

// Ends a program started by startProgram and waits for it.
async function stopProgram(prog) {
  prog.child.kill('SIGTERM');
  await new Promise((r) => (prog.child.exitCode !== null ? r() : prog.child.on('exit', r)));
}

// The program on a fresh data folder and a browser, both ended after test `t`; resolves with
// the launch address and the browser. `args` is added to the program's command line.
async function programAndBrowser(t, args = []) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data, {}, args);
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  return {launch: await prog.address, browser};
}

// Routes of subsystems not built yet, which answer 404 to the screens that call them.
const LATER_ROUTES = [];

// A page problem that is no fault: a later route's 404 (as the response or as the console's
// "Failed to load resource" line).
function laterRoute404(problem) {
  const m = /^404 (\S+)$/.exec(problem);
  if (m) return LATER_ROUTES.includes(m[1]);
  return /^Failed to load resource: the server responded with a status of 404/.test(problem);
}

// Marks the screens' tips as seen in the page's storage, so no tips overlay starts by itself.
// A sandboxed frame (the route planner) has no storage of its own and is passed over.
function skipTips(page) {
  return page.addInitScript(() => {
    let store;
    try {
      store = localStorage;
    } catch (e) {
      return;
    }
    for (const s of ['today', 'settings', 'setup', 'diag', 'hello', 'rest', 'lsa', 'drills']) store.setItem('bqx-tour-' + s, 'skip');
  });
}

// Marks every reminder still new as announced, from a page of the mail application, so that a
// morning brief due at the hour the test runs does not take the page to Today by itself.
function remindersAnnounced(page) {
  return page.evaluate(async () => {
    const v = await api('/api/reminders');
    const ids = (Array.isArray(v) ? v : (v && v.reminders) || []).filter((r) => r.new).map((r) => r.id);
    if (ids.length) await api('/api/reminders', {body: {ids, action: 'notified'}});
  });
}

// In a page of the documents module: waits until the automatic pass that the start's mail scan
// runs has ended (a forced pass then answers without "busy").
async function autoPassEnded(page) {
  await page.waitForFunction(() => typeof api === 'function' && !!BKX.token);
  await page.evaluate(async () => {
    for (let i = 0; i < 5000; i++) {
      if (!(await api('/api/auto/run', {body: {}})).result.busy) return;
      await new Promise((r) => requestAnimationFrame(r));  // the next frame, as the page's own polls do
    }
    throw new Error('the automatic pass did not end');
  });
}

// The same, then deletes the documents that pass took in, so that a test starts from the demo's
// own documents; the page is loaded again.
async function withoutAutoPass(page) {
  await autoPassEnded(page);
  await page.evaluate(async () => {
    for (const d of await api('/api/docs')) {
      if (String(d.batch || '').startsWith('auto-')) await api('/api/doc/' + encodeURIComponent(d.id), {method: 'DELETE'});
    }
  });
  await page.reload();
}

// The peak resident memory of a process so far, in MB.
function peakMB(pid) {
  const m = /^VmHWM:\s+(\d+) kB$/m.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  return m ? Number(m[1]) / 1024 : NaN;
}

module.exports = {BIN, noProgram, startProgram, stopProgram, programAndBrowser, LATER_ROUTES, laterRoute404, skipTips,
  remindersAnnounced, peakMB, autoPassEnded, withoutAutoPass};
