'use strict';
// The scan recognition runner's own parts in node: resolution, page limit, the second language
// pass, the check-box finder, the worker's failures, the job loop and ocrFile, over a stand-in
// pdf.js, canvas and worker.
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

// A canvas over an RGBA pixel array (white when none is given); drawImage copies another one
// of the same size, as the box finder's copy at 100 dpi or less is.
function fakeCanvas(w, h, px) {
  const c = {width: w, height: h, px: px || new Uint8ClampedArray(w * h * 4).fill(255)};
  c.getContext = () => ({
    fillRect() {},
    drawImage(src) {
      c.px = src.px;
    },
    getImageData: (x, y, gw, gh) => ({data: c.px.length === gw * gh * 4 ? c.px : new Uint8ClampedArray(gw * gh * 4).fill(255)}),
  });
  c.toBlob = (cb) => cb({arrayBuffer: async () => new ArrayBuffer(16)});
  return c;
}

// A worker answering each request with the confidence its language set is given.
function fakeWorkers(conf, made) {
  return class {
    constructor(url) {
      this.url = url;
      this.posts = [];
      made.push(this);
    }
    postMessage(m, transfer) {
      this.posts.push({m, transfer});
      if (conf === null) return;  // never answers
      setTimeout(() => this.onmessage({data: {id: m.id, tsv: 'tsv ' + m.lang, conf: conf[m.lang], lang: m.lang}}), 0);
    }
    terminate() {
      this.ended = true;
    }
  };
}

// A document of `pages` A4 pages.
function fakePdfjs(pages, opened) {
  return {
    GlobalWorkerOptions: {},
    AnnotationMode: {DISABLE: 0},
    getDocument(o) {
      opened.push(o);
      return {promise: Promise.resolve({
        numPages: pages,
        getPage: async (i) => ({
          getViewport: ({scale}) => ({width: 595 * scale, height: 842 * scale,
            transform: [scale, 0, 0, -scale, 0, 842 * scale]}),
          render: () => ({promise: Promise.resolve()}),
          cleanup() {},
          i,
        }),
        destroy() {},
      })};
    },
  };
}

function runner(o) {
  const c = load('ocr/runner.js', {web: 'docs', fetch: o.fetch});
  if (o.cores) c.navigator.hardwareConcurrency = o.cores;
  if (o.gib) c.navigator.deviceMemory = o.gib;
  c.performance = performance;
  c.document.createElement = () => fakeCanvas(1, 1);
  c.document.head = {appendChild() {}};
  c.made = [];
  c.Worker = fakeWorkers(o.conf === undefined ? {'eng': 90, 'rus+eng': 10} : o.conf, c.made);
  c.opened = [];
  c.pdfjsLib = fakePdfjs(o.pages || 1, c.opened);
  return c;
}

test('the resolution puts about 3400 pixels on the longer side, within 150 to 300 dpi', () => {
  const c = runner({});
  for (const [w, h, dpi] of [[595, 842, 290], [612, 792, 300], [842, 1191, 205], [2000, 3000, 150]]) {
    assert.equal(c.run(`bxoDpi(${w}, ${h})`), dpi, `${w} × ${h}`);
  }
});

test('ocrFile recognises at most 12 pages into records, then restores the callback', async () => {
  const c = runner({pages: 30});
  const own = () => {};
  c.run('BXO').on = own;
  const msgs = [];
  const recs = await c.BXOCR.ocrFile({base: '/docs/', token: 't'}, '/docs/x.pdf', {id: 'd1', name: 'A.pdf'}, (m) => msgs.push(m));
  assert.equal(recs.length, 12);
  assert.deepEqual(JSON.parse(JSON.stringify(recs[0])), {page: 1, w: 595, h: 842, dpi: 290,
    tf: [1, 0, 0, -1, 0, 842], tsv: 'tsv eng', boxes: [], rules: [], lang: 'eng', conf: 90, ms: recs[0].ms});
  assert.equal(recs[11].page, 12);
  assert.deepEqual(msgs.map((m) => m.page), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]);
  assert.deepEqual({...msgs[0]}, {type: 'bkx-ocr', id: 'd1', name: 'A.pdf', page: 1, pages: 12});
  assert.equal(c.run('BXO').on, own);
  assert.equal(c.opened[0].isEvalSupported, false);
  assert.equal(c.pdfjsLib.GlobalWorkerOptions.workerSrc, '/docs/pdfjs/pdf.worker.min.js');
  assert.equal(c.made.length, 1);
  assert.equal(c.made[0].url, '/docs/ocr/worker.js');
  assert.equal(c.made[0].ended, true);  // no loop runs: the worker goes with the call
});

test('a page read poorly in English is read again in Russian and English', async () => {
  for (const [conf, lang, kept] of [[{'eng': 42, 'rus+eng': 61}, 'rus+eng', 61], [{'eng': 42, 'rus+eng': 30}, 'eng', 42],
    [{'eng': 50, 'rus+eng': 99}, 'eng', 50]]) {
    const c = runner({conf});
    const [rec] = await c.BXOCR.ocrFile({base: '/docs/'}, '/f.pdf', null, null);
    assert.equal(rec.lang, lang, JSON.stringify(conf));
    assert.equal(rec.conf, kept);
    assert.equal(rec.tsv, 'tsv ' + lang);
    const posts = c.made[0].posts;
    assert.equal(posts.length, conf.eng < 50 ? 2 : 1);
    assert.deepEqual({...posts[0].m, png: undefined}, {id: 1, png: undefined, dpi: 290, lang: 'eng'});
    assert.equal(posts[0].transfer[0], posts[0].m.png);  // the buffer is handed over
    if (posts[1]) assert.notEqual(posts[1].m.png, posts[0].m.png);
  }
});

// An RGBA page of w × h white pixels with the dark pixels `ink(x, y)` gives.
function page(w, h, ink) {
  const px = new Uint8ClampedArray(w * h * 4).fill(255);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      if (ink(x, y)) px.fill(0, 4 * (y * w + x), 4 * (y * w + x) + 3);
    }
  }
  return px;
}
const square = (x0, y0, n) => (x, y) => x >= x0 && x < x0 + n && y >= y0 && y < y0 + n &&
  (x === x0 || x === x0 + n - 1 || y === y0 || y === y0 + n - 1);

test('findBoxes keeps empty squares only, at most 200', () => {
  const c = runner({});
  const empty = square(20, 20, 14);  // 10 points at 100 dpi
  const ticked = (x, y) => square(60, 20, 14)(x, y) || (x >= 63 && x <= 70 && Math.abs((x - 60) - (y - 20)) <= 1);
  const ring = (x, y) => Math.abs(Math.hypot(x - 107, y - 27) - 7) < 0.8;
  const tiny = square(140, 20, 4);
  const ink = (x, y) => empty(x, y) || ticked(x, y) || ring(x, y) || tiny(x, y);
  c.document.createElement = () => fakeCanvas(200, 60);
  const got = c.BXOCR.findBoxes(fakeCanvas(200, 60, page(200, 60, ink)), 100);
  assert.deepEqual(JSON.parse(JSON.stringify(got)), [[20, 20, 14, 14]]);

  // At 200 dpi the copy is half size and the squares come back in the page's pixels.
  assert.deepEqual(JSON.parse(JSON.stringify(c.run('bxoSquares')(c.run(`
    (() => { const d = new Uint8Array(60 * 60); for (let y = 10; y < 24; y++) for (let x = 10; x < 24; x++)
      if (x === 10 || x === 23 || y === 10 || y === 23) d[y * 60 + x] = 1; return d; })()`), 60, 60, 0.5))),
  [[20, 20, 28, 28]]);

  const many = (x, y) => square(2 + 20 * Math.floor(x / 20), 2 + 20 * Math.floor(y / 20), 14)(x, y);
  c.document.createElement = () => fakeCanvas(400, 300);
  assert.equal(c.BXOCR.findBoxes(fakeCanvas(400, 300, page(400, 300, many)), 100).length, 200);
  assert.equal(c.BXOCR.findBoxes(null, 100).length, 0);  // any failure finds none
});

test('findRules reports the printed lines, not dashes, dotted leaders or filled blocks', () => {
  const c = runner({});
  const ink = (x, y) =>
    (y >= 50 && y <= 51 && x >= 10 && x < 110) ||  // a line 100 points long, 2 thick
    (x === 150 && y >= 10 && y < 60) ||  // a vertical rule of 50 points
    (y === 80 && x >= 10 && x < 30) ||  // a dash
    (y === 70 && x >= 10 && x < 110 && x % 2 === 0) ||  // a dotted leader
    (x >= 10 && x < 60 && y >= 85 && y < 95);  // a filled block
  const got = c.BXOCR.findRules(fakeCanvas(200, 100, page(200, 100, ink)), 72);
  assert.deepEqual(JSON.parse(JSON.stringify(got)), [[10, 50, 100, 2], [150, 10, 1, 50]]);
  // A gap of two pixels in a line is bridged; at 288 dpi its 140 pixels are under 36 points.
  const broken = (x, y) => y === 20 && x >= 10 && x < 150 && x !== 60 && x !== 61;
  assert.deepEqual(JSON.parse(JSON.stringify(c.BXOCR.findRules(fakeCanvas(200, 40, page(200, 40, broken)), 72))),
    [[10, 20, 140, 1]]);
  assert.deepEqual(c.BXOCR.findRules(fakeCanvas(200, 40, page(200, 40, broken)), 288).length, 0);
  assert.equal(c.BXOCR.findRules(null, 100).length, 0);  // any failure finds none
});

test('a worker error rejects the requests waiting on it, and its lane\'s next request makes a new worker', async () => {
  const c = runner({conf: null});
  c.run(`BXO.base = '/docs/'`);
  const one = c.run('bxoRecognize(new ArrayBuffer(1), 290, "eng", 0)');
  const two = c.run('bxoRecognize(new ArrayBuffer(1), 290, "eng", 0)');
  const other = c.run('bxoRecognize(new ArrayBuffer(1), 290, "eng", 1)');
  assert.equal(c.made.length, 2);
  c.made[0].onerror({message: 'out of memory'});
  await assert.rejects(one, /out of memory/);
  await assert.rejects(two, /out of memory/);
  assert.equal(c.run('BXO.pending.size'), 1);  // the other lane's request still waits
  assert.equal(c.made[0].ended, true);
  assert.notEqual(c.made[1].ended, true);
  const id = c.made[1].posts[0].m.id;
  c.made[1].onmessage({data: {id, tsv: 'x', conf: 80, lang: 'eng'}});
  assert.equal((await other).tsv, 'x');
  c.run('bxoRecognize(new ArrayBuffer(1), 290, "eng", 0)').catch(() => {});
  assert.equal(c.made.length, 3);
  c.made[2].onerror({});
  assert.equal(c.run('BXO.pending.size'), 0);
});

test('the lanes: one a core, one a page at most, within a quarter of the memory at 320 MiB a worker', () => {
  for (const [cores, gib, pages, want] of [
    [undefined, undefined, 12, 1],  // nothing told: one core
    [16, 8, 12, 6],  // 2 GiB hold six workers
    [16, 8, 3, 3],  // no more than the pages
    [4, 8, 12, 4],  // no more than the cores
    [8, undefined, 12, 3],  // 4 GiB assumed when the memory is not told
    [8, 0.5, 12, 1],  // at least one
  ]) {
    const c = runner({cores, gib});
    assert.equal(c.run(`bxoLanes(${pages})`), want, JSON.stringify({cores, gib, pages}));
  }
});

// A document of `pages` A4 pages whose PNG is as many bytes as its page number, and workers that
// read a page as "page <n> <lang>" (page 2 poorly in English), answering later pages sooner; with
// `manual` they answer only when the test calls c.answer(page, error).
function numberedRunner(o) {
  const c = runner({cores: o.cores, gib: 8});
  c.document.createElement = () => {
    const canvas = fakeCanvas(1, 1);
    const base = canvas.getContext;
    canvas.getContext = () => ({...base(), canvas});
    canvas.toBlob = (cb) => cb({arrayBuffer: async () => new ArrayBuffer(canvas.page || 1)});
    return canvas;
  };
  c.pdfjsLib = fakePdfjs(o.pages, c.opened);
  const get = c.pdfjsLib.getDocument;
  c.pdfjsLib.getDocument = (x) => {
    const task = get(x);
    return {promise: task.promise.then((doc) => ({...doc, getPage: async (i) => {
      const p = await doc.getPage(i);
      return {...p, render: ({canvasContext}) => {
        canvasContext.canvas.page = i;
        return {promise: Promise.resolve()};
      }};
    }}))};
  };
  const reply = (w, m, err) => w.onmessage({data: err ? {id: m.id, error: err} : {id: m.id,
    tsv: 'page ' + m.png.byteLength + ' ' + m.lang, conf: m.png.byteLength === 2 && m.lang === 'eng' ? 40 : 90, lang: m.lang}});
  c.asked = [];
  c.answer = (n, err) => {
    const k = c.asked.findIndex((x) => x.m.png.byteLength === n);
    const [{w, m}] = c.asked.splice(k, 1);
    reply(w, m, err);
  };
  c.Worker = class {
    constructor(url) {
      this.url = url;
      this.posts = [];
      c.made.push(this);
    }
    postMessage(m) {
      this.posts.push(m);
      if (o.manual) return c.asked.push({w: this, m});
      setTimeout(() => reply(this, m), 5 * (o.pages - m.png.byteLength));
    }
    terminate() {
      this.ended = true;
    }
  };
  return c;
}

const plain = (recs) => JSON.parse(JSON.stringify(recs)).map((r) => ({...r, ms: 0}));

test('pages read in parallel come back in page order, as one lane reads them', async () => {
  const read = async (cores) => {
    const c = numberedRunner({cores, pages: 7});
    const msgs = [];
    const recs = await c.BXOCR.ocrFile({base: '/docs/'}, '/f.pdf', {id: 'd', name: 'D.pdf'}, (m) => msgs.push(m.page));
    return {recs: plain(recs), msgs, workers: c.made.length, reads: c.made.map((w) => w.posts.length),
      ended: c.made.every((w) => w.ended)};
  };
  const one = await read(1);
  const four = await read(4);
  assert.deepEqual(one.recs.map((r) => r.tsv), ['page 1 eng', 'page 2 rus+eng', 'page 3 eng', 'page 4 eng',
    'page 5 eng', 'page 6 eng', 'page 7 eng']);  // page 2 read poorly in English goes again
  assert.deepEqual(four.recs, one.recs);
  assert.deepEqual(four.msgs, [1, 2, 3, 4, 5, 6, 7]);
  assert.equal(one.workers, 1);
  assert.equal(four.workers, 4);
  assert.equal(four.reads.reduce((x, y) => x + y), 8);  // seven pages, one of them twice
  assert.ok(four.reads.every((n) => n > 0), JSON.stringify(four.reads));
  assert.ok(four.ended);
});

// Turns of the event loop until `ok()` holds (at most 1000).
async function until(ok) {
  for (let i = 0; i < 1000 && !ok(); i++) await new Promise((r) => setImmediate(r));
  assert.ok(ok());
}

test('a failed page fails the document with the first failing page\'s error, however the lanes finish', async () => {
  // One lane meets page 3 failing and stops; with three, page 5 fails while page 3 is still read.
  const steps = {
    1: [[1], [2], [2], [3, 'page 3 unreadable']],  // page 2 is read twice
    3: [[1], [4], [5, 'page 5 unreadable'], [2], [2], [3, 'page 3 unreadable']],
  };
  for (const [cores, drawn] of [[1, [1, 2, 3]], [3, [1, 2, 3, 4, 5]]]) {
    const posted = [];
    const c = numberedRunner({cores, pages: 6, manual: true});
    c.fetch = routes([{id: 'd1', name: 'A.pdf'}], posted);
    const msgs = [];
    const run = c.BXOCR.start({base: '/docs/', token: 't', on: (m) => msgs.push(m)});
    for (const [n, err] of steps[cores]) {
      await until(() => c.asked.some((x) => x.m.png.byteLength === n));
      c.answer(n, err);
    }
    await run;
    assert.equal(posted.length, 1, 'cores ' + cores);
    assert.deepEqual(posted[0].body, {id: 'd1', pages: [], err: 'page 3 unreadable'}, 'cores ' + cores);
    assert.equal(msgs.find((m) => m.type === 'bkx-ocr-done').err, 'page 3 unreadable');
    // Once a page failed no further page is drawn.
    assert.deepEqual(msgs.filter((m) => m.type === 'bkx-ocr').map((m) => m.page), drawn, 'cores ' + cores);
  }
});

// A fetch of the module's routes: `next` answers from a list, each result is recorded.
function routes(nexts, posted, hold) {
  return async (url, o) => {
    const u = new URL(url, 'http://127.0.0.1');
    if (u.pathname.endsWith('/api/ocr/next')) {
      if (hold) await hold;
      return {ok: true, status: 200, json: async () => nexts.shift() || {busy: false}, url};
    }
    if (u.pathname.endsWith('/api/ocr/result')) {
      posted.push({url, headers: o.headers, body: JSON.parse(o.body)});
      return {ok: true, status: 200, json: async () => ({fields: 3})};
    }
    return {ok: false, status: 404, json: async () => ({error: {code: 'not_found'}})};
  };
}

test('the job loop recognises each job, posts it and ends idle; a second start returns at once', async () => {
  let go;
  const hold = new Promise((r) => (go = r));
  const posted = [];
  const c = runner({fetch: routes([{id: 'd 1', name: 'A.pdf', pages: 1}, {id: 'd2', name: 'B.pdf'}], posted, hold)});
  c.pdfjsLib.getDocument = (o) => {
    c.opened.push(o);
    if (o.url.includes('d2')) return {promise: Promise.reject(new Error('Invalid PDF structure.'))};
    return fakePdfjs(1, []).getDocument(o);
  };
  const msgs = [];
  const first = c.BXOCR.start({base: '/docs/', token: 'tok', on: (m) => msgs.push(m)});
  assert.equal(c.BXOCR.busy(), true);
  await c.BXOCR.start({base: '/elsewhere/'});  // returns while the first still waits
  assert.equal(c.run('BXO.base'), '/docs/');
  go();
  await first;
  assert.equal(c.BXOCR.busy(), false);
  assert.deepEqual(c.opened.map((o) => [o.url, o.httpHeaders['X-BKX']]),
    [['/docs/api/doc/d%201/file', 'tok'], ['/docs/api/doc/d2/file', 'tok']]);  // the token never in the address
  assert.equal(posted.length, 2);
  assert.equal(posted[0].headers['X-BKX'], 'tok');
  assert.equal(posted[0].body.id, 'd 1');
  assert.equal(posted[0].body.pages.length, 1);
  assert.deepEqual(posted[1].body, {id: 'd2', pages: [], err: 'Invalid PDF structure.'});
  assert.deepEqual(msgs.map((m) => m.type), ['bkx-ocr', 'bkx-ocr-done', 'bkx-ocr-done', 'bkx-ocr-idle']);
  assert.deepEqual({...msgs[1]}, {type: 'bkx-ocr-done', id: 'd 1', name: 'A.pdf', fields: 3, tables: 0, err: ''});
  assert.equal(c.made[0].ended, true);
});

test('a scan leased elsewhere is reported busy, and only the asked-for scan is taken', async () => {
  const asked = [];
  const c = runner({fetch: async (url) => {
    asked.push(url);
    return {ok: true, status: 200, json: async () => ({busy: true})};
  }});
  const msgs = [];
  await c.BXOCR.start({base: '/docs/', token: 't', only: 'x/y', on: (m) => msgs.push(m)});
  assert.deepEqual(asked, ['/docs/api/ocr/next?id=x%2Fy']);
  assert.deepEqual(msgs.map((m) => ({...m})), [{type: 'bkx-ocr-busy', id: 'x/y'}, {type: 'bkx-ocr-idle'}]);

  // A failing call ends the loop quietly.
  const d = runner({fetch: async () => ({ok: false, status: 503, json: async () => { throw new Error('not json'); }})});
  const dm = [];
  await d.BXOCR.start({base: '/docs/', on: (m) => dm.push(m.type)});
  assert.deepEqual(dm, ['bkx-ocr-idle']);
});

test('the job loop ending leaves the worker to an ocrFile still under way', async () => {
  const c = runner({conf: null, fetch: routes([], [])});
  const file = c.BXOCR.ocrFile({base: '/docs/'}, '/f.pdf', null, null);
  for (let i = 0; i < 100 && !c.made.length; i++) await new Promise((r) => setImmediate(r));
  assert.equal(c.made.length, 1);
  await c.BXOCR.start({base: '/docs/'});
  assert.equal(c.BXOCR.busy(), false);
  assert.notEqual(c.made[0].ended, true);
  c.made[0].onerror({message: 'gone'});
  await assert.rejects(file, /gone/);
  assert.equal(c.made[0].ended, true);
});
