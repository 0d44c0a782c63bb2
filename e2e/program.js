'use strict';
// The real program for the browser tests: started in demo mode under -nobrowser on a data folder,
// its launch address read from what it prints, and ended.
const {spawn} = require('node:child_process');
const fs = require('node:fs');

const BIN = process.env.BRINMAR_BIN || '';
const noProgram = !BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false;

// Starts the program and resolves with the launch address it prints under -nobrowser; `env` is
// added to its environment and `args` to its command line. `child.pid` is the program itself.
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

// The peak resident memory of a process so far, in MB.
function peakMB(pid) {
  const m = /^VmHWM:\s+(\d+) kB$/m.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  return m ? Number(m[1]) / 1024 : NaN;
}

module.exports = {BIN, noProgram, startProgram, stopProgram, peakMB};
