'use strict';
// Scan recognition in the documents page of the real program (brinmar -demo -nobrowser) through
// Debian's chromium and the real runner (pdf.js, the packed Tesseract build in a worker): a
// drawn form uploaded as a picture is recognised from its document view with progress shown and
// gets places; Debian's tesseract reads the same words from the same file, and its reading
// posted as a result fills the same places; the runner's own page in a frame recognises the
// waiting scans through window messages; a scan that another window holds is asked for again;
// pages read by several workers at once equal those read by one.
const test = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, launchChromium, strictPage} = require('../browser.js');
const {noProgram, startProgram, stopProgram, laterRoute404, withoutAutoPass} = require('../program.js');

const ROOT = path.join(__dirname, '..', '..');
const MAKE = path.join(ROOT, 'brinmar-docs', 'pdf', 'testdata', 'ocr', 'make_ocr.sh');
const ENG = path.join(ROOT, 'node_modules', '@tesseract.js-data', 'eng', '4.0.0_best_int', 'eng.traineddata.gz');
const have = (cmd) => {
  try {
    execFileSync('sh', ['-c', 'command -v ' + cmd], {stdio: 'ignore'});
    return true;
  } catch (e) {
    return false;
  }
};
const tools = ['convert', 'tesseract', 'pdftoppm', 'pdfinfo', 'pdftotext', 'img2pdf', 'qpdf'].filter((c) => !have(c));
const skip = skipReason || noProgram || (tools.length ? 'missing ' + tools.join(', ') : false) ||
  (!fs.existsSync(ENG) ? 'no English data (npm)' : false);
const LONG = {timeout: 240000};

// Uploads a file under `name`; the document.
async function upload(page, file, name) {
  const b64 = fs.readFileSync(file).toString('base64');
  return page.evaluate(async ({b64, name}) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const form = new FormData();
    form.append('batch', 'ocr-test');
    form.append('files', new File([bytes], name, {type: 'image/png'}));
    await api('/api/upload', {form});
    return (await api('/api/docs')).find((d) => d.name === name.replace(/\.png$/, '.pdf'));
  }, {b64, name});
}

// The stored result of a document in the program's data folder.
function storedOCR(data, id) {
  const found = [];
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, {withFileTypes: true})) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (e.name === 'ocr.json' && path.basename(dir) === id) found.push(p);
    }
  };
  walk(data);
  assert.equal(found.length, 1, 'ocr.json of ' + id);
  return JSON.parse(fs.readFileSync(found[0], 'utf8'));
}

// Waits until the document carries the warning "ocr": laid out from its recognised pages.
function recognised(page, id) {
  return page.waitForFunction((id) => {
    window.__ocrWarn = window.__ocrWarn || {};
    if (!window.__ocrAsk) {
      window.__ocrAsk = api('/api/doc/' + id).then((r) => {
        window.__ocrWarn[id] = r.doc.warn;
      }).finally(() => (window.__ocrAsk = null));
    }
    return (window.__ocrWarn[id] || []).includes('ocr');
  }, id, {...LONG, polling: 1000});
}

// The words of a TSV page, in order.
const tsvWords = (tsv) => tsv.split('\n').map((l) => l.split('\t')).filter((c) => c[0] === '5' && c.length >= 12)
  .map((c) => c.slice(11).join(' ').trim()).filter((w) => w);

test('scan recognition', {skip}, async (t) => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const pics = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-ocr-'));
  const prog = startProgram(data);
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
    fs.rmSync(pics, {recursive: true, force: true});
  });
  execFileSync(MAKE, ['png', pics]);
  const launch = await prog.address;
  const origin = new URL(launch).origin;
  const {page, problems} = await strictPage(browser);
  // Every start of the real runner is noted as the page assigns it.
  await page.addInitScript(() => {
    window.__ocrStarts = [];
    let runner;
    Object.defineProperty(window, 'BXOCR', {
      configurable: true,
      get: () => runner,
      set(v) {
        const start = v.start.bind(v);
        v.start = (o) => {
          window.__ocrStarts.push({only: o.only, base: o.base});
          return start(o);
        };
        runner = v;
      },
    });
  });
  assert.equal((await page.goto(launch)).status(), 200);
  await page.goto(origin + '/docs/?tour=0#/learned');
  await withoutAutoPass(page);  // the demo's own scans wait, not those of that pass
  await page.waitForSelector('#v-learned', {state: 'attached'});

  await t.test('which documents count as waiting scans', async () => {
    const cases = [
      [{format: 'scan', counts: {total: 0}, warn: ['scan']}, true],
      [{format: 'scan'}, true],
      [{format: 'scan', counts: {total: 3}}, false],
      [{format: 'scan', warn: ['ocr_fail']}, false],
      [{format: 'scan', warn: ['ocr']}, false],
      [{format: 'scan', warn: ['not_form', 'scan']}, false],
      [{format: 'scan', notForm: true}, false],
      [{format: 'pdf-flat'}, false],
    ];
    for (const [doc, want] of cases) assert.equal(await page.evaluate((d) => ocrWaiting(d), doc), want, JSON.stringify(doc));
  });

  let form;
  await t.test('the document view recognises its scan with the real runner', async () => {
    form = await upload(page, path.join(pics, 'form.png'), 'form-scan.png');
    assert.equal(form.format, 'scan');
    assert.deepEqual(form.warn, ['scan']);
    await page.evaluate((id) => go('#/doc/' + id), form.id);
    await page.waitForFunction(() => (document.getElementById('ocrProgress') || {}).textContent ===
      'Recognizing the scan “form-scan.pdf”: page 1 of 1…', null, LONG);
    await recognised(page, form.id);
    assert.deepEqual(await page.evaluate(() => window.__ocrStarts), [{only: form.id, base: '/docs/'}]);
    assert.deepEqual(await page.evaluate(() => api('/api/ocr/queue')), []);
    const doc = await page.evaluate((id) => api('/api/doc/' + id), form.id);
    assert.equal(doc.doc.format, 'scan');
    const labels = doc.doc.fields.map((f) => f.label);
    for (const l of ['Ship\'s name', 'Port of registry', 'IMO number']) assert.ok(labels.includes(l), labels.join(', '));
    assert.equal(doc.doc.tables.length, 1);
    const stored = storedOCR(data, form.id);
    assert.equal(stored.pages.length, 1);
    assert.equal(stored.pages[0].dpi, 290);
    assert.ok(['eng', 'rus+eng'].includes(stored.pages[0].lang), stored.pages[0].lang);
    assert.match(stored.pages[0].tsv, /\tregistry:\n/);
    assert.deepEqual(stored.pages[0].tf.map((v) => Math.round(v)), [1, 0, 0, -1, 0, 842]);
    await page.evaluate(() => go('#/learned'));
    await page.waitForSelector('#v-learned', {state: 'attached'});
  });

  await t.test('Debian\'s tesseract reads the same words, and its reading fills the same places', async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-tess-'));
    t.after(() => fs.rmSync(dir, {recursive: true, force: true}));
    const pdf = await page.evaluate(async (id) => {
      const r = await fetch(apiURL('/api/doc/' + encodeURIComponent(id) + '/file'), {headers: {'X-BKX': BKX.token}});
      const bytes = new Uint8Array(await r.arrayBuffer());
      let bin = '';
      for (let i = 0; i < bytes.length; i += 8192) bin += String.fromCharCode(...bytes.subarray(i, i + 8192));
      return btoa(bin);
    }, form.id);
    fs.writeFileSync(path.join(dir, 'scan.pdf'), Buffer.from(pdf, 'base64'));
    fs.mkdirSync(path.join(dir, 'data'));
    fs.writeFileSync(path.join(dir, 'data', 'eng.traineddata'), require('node:zlib').gunzipSync(fs.readFileSync(ENG)));
    execFileSync('pdftoppm', ['-r', '290', '-png', '-singlefile', 'scan.pdf', 'page'], {cwd: dir});
    execFileSync('tesseract', ['page.png', 'page', '--tessdata-dir', 'data', '-l', 'eng', '--psm', '3', '--oem', '1',
      '-c', 'tessedit_create_tsv=1'], {cwd: dir, stdio: 'ignore'});
    const tsv = fs.readFileSync(path.join(dir, 'page.tsv'), 'utf8');
    const outside = tsvWords(tsv);
    const ours = tsvWords(storedOCR(data, form.id).pages[0].tsv);
    const onlyOutside = outside.filter((w) => !ours.includes(w));
    const onlyOurs = ours.filter((w) => !outside.includes(w));
    t.diagnostic(`words: runner ${ours.length}, tesseract ${outside.length}; only tesseract: ${JSON.stringify(onlyOutside)}; only runner: ${JSON.stringify(onlyOurs)}`);
    for (const w of ['PRE-ARRIVAL', 'registry:', 'Nationality', 'Ballast']) assert.ok(ours.includes(w) && outside.includes(w), w);
    assert.ok(onlyOutside.length <= outside.length / 10, 'the readings differ by more than a tenth');

    const h = Number(/Page size:\s+[\d.]+ x ([\d.]+) pts/.exec(execFileSync('pdfinfo', ['scan.pdf'], {cwd: dir, encoding: 'utf8'}))[1]);
    const w = 595;
    const reply = await page.evaluate((body) => api('/api/ocr/result', {body}),
      {id: form.id, err: '', pages: [{page: 1, w, h, dpi: 290, tf: [1, 0, 0, -1, 0, h], tsv, lang: 'eng'}]});
    assert.ok(reply.fields > 0);
    const doc = (await page.evaluate((id) => api('/api/doc/' + id), form.id)).doc;
    const port = doc.fields.find((f) => f.label === 'Port of registry');
    assert.ok(port, doc.fields.map((f) => f.label).join(', '));
    assert.notEqual(port.value, '');
    assert.notEqual(port.conf, 'red');
    const notes = (doc.audit || []).map((a) => a.note);
    assert.match(notes[notes.length - 1], /^OCR \(local, Tesseract eng\): 1 pages, \d+ fields, 1 tables$/);

    // "Save filled" prints the values over the scan; the crew list is yellow and fills its rows.
    assert.equal(doc.tables[0].conf, 'yellow');
    const saved = await page.evaluate((id) => api('/api/save', {body: {ids: [id]}}), form.id);
    const file = saved.results[0].path;
    assert.ok(file && fs.existsSync(file), JSON.stringify(saved));
    execFileSync('qpdf', ['--check', file], {stdio: 'ignore'});
    const text = execFileSync('pdftotext', ['-layout', file, '-'], {encoding: 'utf8'});
    assert.ok(text.includes(port.value), port.value);
    const crew = doc.tables[0].data || [];
    assert.ok(crew.length >= 1);
    assert.ok(text.includes(crew[0][0]), crew[0][0]);
  });

  await t.test('the runner\'s page in a frame recognises waiting scans through window messages', async () => {
    const letter = await upload(page, path.join(pics, 'letter.png'), 'letter-scan.png');
    const msgs = await page.evaluate(async (token) => {
      const got = [];
      const frame = document.createElement('iframe');
      frame.style.display = 'none';
      const idle = new Promise((resolve) => {
        window.addEventListener('message', (e) => {
          if (e.source !== frame.contentWindow || e.origin !== location.origin) return;
          got.push(e.data);
          if (e.data && e.data.type === 'bkx-ocr-idle') resolve();
        });
      });
      frame.src = '/docs/ocr/ocr.html#t=' + encodeURIComponent(token);
      document.body.appendChild(frame);
      await idle;
      frame.remove();
      return got;
    }, await page.evaluate(() => BKX.token));
    assert.deepEqual(msgs.map((m) => m.type), ['bkx-ocr', 'bkx-ocr-done', 'bkx-ocr-idle']);
    assert.equal(msgs[0].name, 'letter-scan.pdf');
    assert.equal(msgs[1].id, letter.id);
    assert.deepEqual(await page.evaluate(() => api('/api/ocr/queue')), []);
    const doc = (await page.evaluate((id) => api('/api/doc/' + id), letter.id)).doc;
    assert.ok(doc.notForm || doc.warn.includes('not_form'), JSON.stringify(doc.warn));
    assert.equal(storedOCR(data, letter.id).pages[0].dpi, 290);
  });

  await t.test('the home list starts the runner for all waiting scans and reads the list again', async () => {
    const scan = await upload(page, path.join(pics, 'form.png'), 'home-scan.png');
    const reread = page.waitForResponse((r) => new URL(r.url()).pathname === '/docs/api/docs' &&
      r.request().method() === 'GET', LONG);
    await page.evaluate(() => go('#/home'));
    await recognised(page, scan.id);
    await reread;
    const starts = await page.evaluate(() => window.__ocrStarts);
    assert.deepEqual(starts[starts.length - 1], {only: '', base: '/docs/'});
    await page.waitForSelector(`.hm-row[data-id="${scan.id}"]`);
    assert.deepEqual(await page.evaluate(() => api('/api/ocr/queue')), []);
    await page.evaluate(() => go('#/learned'));
    await page.waitForSelector('#v-learned', {state: 'attached'});
  });

  await t.test('a scan another window recognises is asked for again after the busy answer', async () => {
    const scan = await upload(page, path.join(pics, 'form.png'), 'held-scan.png');
    const lease = await page.evaluate(() => api('/api/ocr/next'));  // another runner takes it
    assert.equal(lease.id, scan.id);
    const before = (await page.evaluate(() => window.__ocrStarts)).length;
    await page.evaluate((id) => go('#/doc/' + id), scan.id);
    await page.waitForSelector('#dvNote #ocrProgress');
    await page.waitForFunction((n) => window.__ocrStarts.length >= n + 2, before, LONG);
    const asked = (await page.evaluate(() => window.__ocrStarts)).slice(before);
    assert.deepEqual(asked.slice(0, 2), [{only: scan.id, base: '/docs/'}, {only: scan.id, base: '/docs/'}]);
    await page.evaluate(() => go('#/learned'));
    await page.waitForSelector('#v-learned', {state: 'attached'});
  });

  await t.test('pages read by several workers at once equal those read by one, in page order', async () => {
    const three = path.join(pics, 'three-scan.pdf');
    execFileSync('img2pdf', ['--imgsize', '290dpi', '-o', three, path.join(pics, 'form.png'),
      path.join(pics, 'letter.png'), path.join(pics, 'form.png')]);
    const doc = await upload(page, three, 'three-scan.pdf');
    const read = (cores) => page.evaluate(async ({id, cores}) => {
      // One core told: one worker; the machine's own count otherwise.
      await ocrLoad();
      if (cores) Object.defineProperty(navigator, 'hardwareConcurrency', {value: cores, configurable: true});
      try {
        const pages = [];
        const url = apiURL('/api/doc/' + encodeURIComponent(id) + '/file');
        const recs = await window.BXOCR.ocrFile({base: BKX.base, token: BKX.token}, url, {id, name: 'three'},
          (m) => m.type === 'bkx-ocr' && pages.push(m.page));
        return {pages, recs: recs.map((r) => ({...r, ms: 0}))};
      } finally {
        delete navigator.hardwareConcurrency;
      }
    }, {id: doc.id, cores});
    const one = await read(1);
    const many = await read(0);
    assert.ok(await page.evaluate(() => bxoLanes(3)) > 1, 'this machine gives one worker only');
    assert.deepEqual(one.pages, [1, 2, 3]);
    assert.deepEqual(many.pages, [1, 2, 3]);
    assert.deepEqual(many.recs.map((r) => r.page), [1, 2, 3]);
    assert.match(one.recs[0].tsv, /\tregistry:\n/);
    assert.deepEqual(many.recs, one.recs);
  });

  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});
