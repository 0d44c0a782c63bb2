'use strict';
// The real program for the browser tests: started in demo mode under -nobrowser, its launch
// address read from what it prints, and ended. BRINMAR_BIN names the program.
const {spawn} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {launchChromium} = require('../browser.js');

const BIN = process.env.BRINMAR_BIN || '';
const noProgram = !BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false;

// Starts the program and resolves with the launch address it prints under -nobrowser; `env` is
// added to its environment and `args` to its command line.
function startProgram(data, env = {}, args = []) {
  const child = spawn(BIN, ['-demo', '-nobrowser', '-data', data, ...args],
    {stdio: ['ignore', 'pipe', 'pipe'], env: {...process.env, LANG: 'en_US.UTF-8', LC_ALL: '', ...env}});
  let out = '', err = '';
  const address = new Promise((resolve, reject) => {
    child.stdout.on('data', (b) => {
      out += b;
      const m = /^window: (\S+)$/m.exec(out);
      if (m) resolve(m[1]);
    });
    child.stderr.on('data', (b) => { err += b; });
    child.on('exit', (code) => reject(new Error(`program ended (${code}): ${out}${err}`)));
  });
  return {child, address};
}

// Ends a program started by startProgram and waits for it.
async function stopProgram(prog) {
  prog.child.kill('SIGTERM');
  await new Promise((r) => (prog.child.exitCode !== null ? r() : prog.child.on('exit', r)));
}

// The program on a fresh data folder and a browser, both ended after test `t`; resolves with
// the launch address and the browser.
async function programAndBrowser(t) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data);
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  return {launch: await prog.address, browser};
}

module.exports = {BIN, noProgram, startProgram, stopProgram, programAndBrowser};
