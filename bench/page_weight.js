'use strict';
// Bytes on the wire for a first visit to both pages on the demo ship: a fresh browser opens the
// mail application's page, waits until it is quiet, then the stand-alone documents page; every
// reply is counted as chromium received it (headers and body), per page and per file kind.
//   BRINMAR_BIN=build/test/brinmar node bench/page_weight.js [runs]
// Prints the median of the runs (3 unless told), with and without the API replies (whose size
// follows the demo's clock), the bytes by kind and the largest replies of the last run (TOP, 12
// unless told).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {launchChromium} = require('../e2e/browser.js');
// FRAMED=1: the documents page as the mail application shows it, in its frame at #/docs/home.
const FRAMED = process.env.FRAMED === '1';
const {startProgram, stopProgram, noProgram} = require('../e2e/program.js');

// Collects the bytes of every finished reply of a page through the browser's protocol.
async function meter(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  const urls = new Map();
  const got = [];
  cdp.on('Network.responseReceived', (e) => urls.set(e.requestId, {url: e.response.url, status: e.response.status}));
  cdp.on('Network.loadingFinished', (e) => {
    const r = urls.get(e.requestId);
    if (r) got.push({...r, bytes: e.encodedDataLength});
  });
  return got;
}

// Waits until no reply has come for `quietMs`.
async function quiet(got, quietMs) {
  let n = -1;
  while (n !== got.length) {
    n = got.length;
    await new Promise((r) => setTimeout(r, quietMs));
  }
}

async function visit(browser, launch) {
  const origin = new URL(launch).origin;
  const context = await browser.newContext({viewport: {width: 1400, height: 900}});
  const page = await context.newPage();
  const got = await meter(page);
  await page.goto(launch);
  await page.waitForFunction(() => typeof STATE !== 'undefined' && !!STATE);
  await quiet(got, 1500);
  const mail = got.splice(0);
  if (FRAMED) {
    await page.goto(origin + '/#/docs/home');
    const frame = await (await page.waitForSelector('#docsFrame')).contentFrame();
    await frame.waitForFunction(() => typeof ROUTE !== 'undefined' && typeof STATE !== 'undefined' && !!STATE);
  } else {
    await page.goto(origin + '/docs/');
    await page.waitForFunction(() => typeof ROUTE !== 'undefined' && typeof STATE !== 'undefined' && !!STATE);
  }
  await quiet(got, 1500);
  const docs = got.splice(0);
  await context.close();
  return {mail, docs};
}

const sum = (rs) => rs.reduce((a, r) => a + r.bytes, 0);
const kind = (u) => {
  const p = new URL(u).pathname;
  if (p.includes('/api/')) return 'api';
  const m = /\.([a-z0-9]+)$/.exec(p);
  return m ? m[1] : 'html';
};

async function main() {
  if (noProgram) throw new Error(noProgram);
  const runs = Number(process.argv[2]) || 3;
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-weight-'));
  const prog = startProgram(data);
  const browser = await launchChromium();
  const totals = [];
  let last = null;
  try {
    const launch = await prog.address;
    for (let i = 0; i < runs; i++) {
      last = await visit(browser, launch);
      const files = (rs) => sum(rs.filter((r) => kind(r.url) !== 'api'));
      totals.push({mail: sum(last.mail), docs: sum(last.docs), files: files(last.mail) + files(last.docs)});
    }
  } finally {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  }
  const med = (k) => totals.map((x) => (k ? x[k] : x.mail + x.docs)).sort((a, b) => a - b)[Math.floor(runs / 2)];
  console.log(`first visit, median of ${runs}: both pages ${med()} B (mail ${med('mail')} B, docs ${med('docs')} B); ` +
    `without the API replies ${med('files')} B`);
  for (const page of ['mail', 'docs']) {
    const by = {};
    for (const r of last[page]) by[kind(r.url)] = (by[kind(r.url)] || 0) + r.bytes;
    console.log(page + ': ' + Object.entries(by).sort((a, b) => b[1] - a[1]).map(([k, v]) => `${k} ${v}`).join(', '));
  }
  const all = [...last.mail, ...last.docs].sort((a, b) => b.bytes - a.bytes).slice(0, Number(process.env.TOP) || 12);
  for (const r of all) console.log(String(r.bytes).padStart(8) + ' ' + r.status + ' ' + new URL(r.url).pathname);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
