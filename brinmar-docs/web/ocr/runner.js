// The recognition runner (`BXOCR`): takes the waiting scans from the module's queue one at a
// time, renders up to 12 pages of each with pdf.js, finds the empty check boxes and the printed
// lines, recognises the words in workers running Tesseract, several pages at once, and posts the
// pages back. Nothing leaves the PC.
'use strict';

const BXO = {
  base: '',
  token: '',
  on: null,
  only: '',
  keep: false,
  running: false,
  files: 0, // ocrFile calls under way: the worker stays while any runs
  workers: [], // by lane, each made on first use
  seq: 0,
  pending: new Map(), // request id → {resolve, reject, w}
  pdfjs: null,
};
const BXO_MAX_PAGES = 12;
// What one recognition worker may come to hold: the engine, English and Russian data and a page
// of 300 dpi decoded several times over (an A4 page in English takes about 130 MiB).
const BXO_WORKER_MIB = 320;

function bxoSend(m) {
  const fn = BXO.on;
  if (!fn) return;
  try {
    fn(m);
  } catch (e) {
    console.warn(e);
  }
}

// The resolution that puts about 3400 pixels on the longer side, within 150..300 dpi.
function bxoDpi(w, h) {
  return Math.min(300, Math.max(150, Math.floor((3400 / Math.max(w, h)) * 72)));
}

// How many workers recognise a document of n pages at once: one a core, at most one a page, and
// no more than a quarter of the device's memory holds at BXO_WORKER_MIB each (the browser tells
// the memory in GiB, rounded to a power of two; 4 when it does not tell).
function bxoLanes(n) {
  const nav = window.navigator || {};
  const cores = Math.floor(Number(nav.hardwareConcurrency)) || 1;
  const gib = Number(nav.deviceMemory) || 4;
  const room = Math.floor((gib * 1024) / 4 / BXO_WORKER_MIB);
  return Math.max(1, Math.min(cores, n, room));
}

async function bxoApi(path, body) {
  const init = {cache: 'no-store', headers: {'X-BKX': BXO.token}};
  if (body !== undefined) {
    init.method = 'POST';
    init.headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  const res = await fetch(BXO.base + path, init);
  let j = {};
  try {
    j = await res.json();
  } catch (e) {
    j = {};
  }
  if (!j || typeof j !== 'object') j = {};
  if (!res.ok) throw new Error((j.error && j.error.code) || 'HTTP ' + res.status);
  return j;
}

// pdf.js, loaded once: the classic build the module packs.
function bxoPdfjs() {
  if (!BXO.pdfjs) {
    BXO.pdfjs = new Promise((resolve, reject) => {
      const ready = () => {
        window.pdfjsLib.GlobalWorkerOptions.workerSrc = BXO.base + 'pdfjs/pdf.worker.min.js';
        resolve(window.pdfjsLib);
      };
      if (window.pdfjsLib) return ready();
      const s = document.createElement('script');
      s.src = BXO.base + 'pdfjs/pdf.min.js';
      s.onload = () => (window.pdfjsLib ? ready() : reject(new Error('pdf.js')));
      s.onerror = () => reject(new Error('pdf.js'));
      document.head.appendChild(s);
    });
    BXO.pdfjs.catch(() => (BXO.pdfjs = null));
  }
  return BXO.pdfjs;
}

// ---- The workers ----

// The worker of lane k, made on first use; its engine starts loading at once.
function bxoWorker(k) {
  if (BXO.workers[k]) return BXO.workers[k];
  const w = new Worker(BXO.base + 'ocr/worker.js');
  w.onmessage = (e) => {
    const m = (e && e.data) || {};
    const p = BXO.pending.get(m.id);
    if (!p) return;
    BXO.pending.delete(m.id);
    if (m.error) p.reject(new Error(m.error));
    else p.resolve({tsv: m.tsv || '', conf: Number(m.conf) || 0, lang: m.lang || ''});
  };
  w.onerror = (e) => {
    if (e && e.preventDefault) e.preventDefault();
    bxoWorkerFailed(w, (e && e.message) || 'OCR worker');
  };
  BXO.workers[k] = w;
  return w;
}

// A failed worker rejects every request waiting on it and goes; its lane's next request makes a
// new one.
function bxoWorkerFailed(w, message) {
  const waiting = [];
  for (const [id, p] of BXO.pending) {
    if (p.w !== w) continue;
    BXO.pending.delete(id);
    waiting.push(p);
  }
  const k = BXO.workers.indexOf(w);
  if (k >= 0) BXO.workers[k] = null;
  try {
    w.terminate();
  } catch (e) {
    // already gone
  }
  for (const p of waiting) p.reject(new Error(message));
}

function bxoStopWorkers() {
  const all = BXO.workers;
  BXO.workers = [];
  for (const w of all) if (w) w.terminate();
}

// Recognises a PNG (its buffer is handed over to the worker of lane k): {tsv, conf, lang}.
function bxoRecognize(png, dpi, lang, k) {
  const w = bxoWorker(k || 0);
  const id = ++BXO.seq;
  return new Promise((resolve, reject) => {
    BXO.pending.set(id, {resolve, reject, w});
    w.postMessage({id, png, dpi, lang}, [png]);
  });
}

// ---- Check boxes ----

// The empty squares of a dark-pixel map of w × h at scale s of the page image.
function bxoSquares(dark, w, h, s) {
  const at = (x, y) => x >= 0 && y >= 0 && x < w && y < h && dark[y * w + x] === 1;
  const mn = Math.round((5 / 72) * 100);
  const mx = Math.round((21 / 72) * 100);
  const seen = new Uint8Array(w * h);
  const out = [];
  const stack = [];
  for (let start = 0; start < w * h && out.length < 200; start++) {
    if (!dark[start] || seen[start]) continue;
    let n = 0;
    let x0 = w, x1 = -1, y0 = h, y1 = -1;
    seen[start] = 1;
    stack.push(start);
    while (stack.length) {
      const i = stack.pop();
      const x = i % w, y = (i - x) / w;
      n++;
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      if (y > y1) y1 = y;
      const next = [x > 0 ? i - 1 : -1, x + 1 < w ? i + 1 : -1, y > 0 ? i - w : -1, y + 1 < h ? i + w : -1];
      for (const j of next) {
        if (j >= 0 && dark[j] && !seen[j]) {
          seen[j] = 1;
          stack.push(j);
        }
      }
    }
    const bw = x1 - x0 + 1, bh = y1 - y0 + 1;
    if (bw < mn || bw > mx || bh < mn || bh > mx) continue;
    if (Math.abs(bw - bh) > Math.max(1, 0.16 * Math.max(bw, bh))) continue;
    const corner = (x, y, dx, dy) => at(x, y) || at(x + dx, y) || at(x, y + dy);
    if (!(corner(x0, y0, 1, 1) && corner(x1, y0, -1, 1) && corner(x0, y1, 1, -1) && corner(x1, y1, -1, -1))) continue;
    const fill = n / (bw * bh);
    if (fill < 0.12 || fill > 0.66) continue;
    // Each side drawn along at least 80 % of its length, a pixel either way.
    const side = (ax, ay, bx, by, nx, ny) => {
      const len = Math.max(Math.abs(bx - ax), Math.abs(by - ay));
      let hit = 0;
      for (let k = 0; k <= len; k++) {
        const x = Math.trunc(ax + ((bx - ax) * k) / (len || 1));
        const y = Math.trunc(ay + ((by - ay) * k) / (len || 1));
        if (at(x, y) || at(x + nx, y + ny) || at(x - nx, y - ny)) hit++;
      }
      return hit >= 0.8 * (len + 1);
    };
    if (!(side(x0, y0, x1, y0, 0, 1) && side(x0, y1, x1, y1, 0, 1) && side(x0, y0, x0, y1, 1, 0) &&
      side(x1, y0, x1, y1, 1, 0))) continue;
    const ins = Math.max(2, Math.round(0.25 * bw));
    let inside = 0, ink = 0;
    for (let y = y0 + ins; y <= y1 - ins; y++) {
      for (let x = x0 + ins; x <= x1 - ins; x++) {
        inside++;
        if (at(x, y)) ink++;
      }
    }
    if (inside > 0 && ink > 0.1 * inside) continue;
    const r1 = (v) => Math.round((v / s) * 10) / 10;
    out.push([r1(x0), r1(y0), r1(bw), r1(bh)]);
  }
  return out;
}

// The empty check boxes of a rendered page, in its pixels, from a copy at about 100 dpi.
function bxoFindBoxes(canvas, dpi) {
  try {
    const s = Math.min(1, 100 / dpi);
    const w = Math.max(1, Math.round(canvas.width * s));
    const h = Math.max(1, Math.round(canvas.height * s));
    const small = document.createElement('canvas');
    small.width = w;
    small.height = h;
    const ctx = small.getContext('2d');
    ctx.drawImage(canvas, 0, 0, w, h);
    const px = ctx.getImageData(0, 0, w, h).data;
    const dark = new Uint8Array(w * h);
    for (let i = 0; i < w * h; i++) {
      dark[i] = 0.3 * px[4 * i] + 0.59 * px[4 * i + 1] + 0.11 * px[4 * i + 2] < 150 ? 1 : 0;
    }
    small.width = small.height = 0;
    return bxoSquares(dark, w, h, s);
  } catch (e) {
    return [];
  }
}

// ---- Printed lines ----

// The straight runs of a dark map along its rows: pixel i of line j is dark[j * n + i], n
// pixels a line, m lines. A run bridges gaps of up to 2 pixels, is at least `min` long and
// 95 % dark (a row through a word of bold capitals is not);
// runs on neighbouring lines that start and end within 3 pixels of each other make one stroke,
// kept when at most `thick` lines thick. Each stroke is [i0, j0, length, thickness].
function bxoStrokes(dark, n, m, min, thick) {
  const out = [];
  let open = [];
  for (let j = 0; j <= m; j++) {
    const runs = [];
    if (j < m) {
      let i0 = -1, last = -9, ink = 0;
      const end = () => {
        if (i0 >= 0 && last - i0 + 1 >= min && ink >= 0.95 * (last - i0 + 1)) runs.push([i0, last]);
      };
      const row = j * n;
      for (let i = 0; i < n; i++) {
        if (dark[row + i] !== 1) continue;
        if (i - last > 3) {
          end();
          i0 = i;
          ink = 0;
        }
        last = i;
        ink++;
      }
      end();
    }
    const next = [];
    for (const [i0, i1] of runs) {
      const k = open.findIndex((s) => Math.abs(s.i0 - i0) <= 3 && Math.abs(s.i1 - i1) <= 3);
      if (k >= 0) {
        const s = open[k];
        open.splice(k, 1);
        s.i0 = Math.min(s.i0, i0);
        s.i1 = Math.max(s.i1, i1);
        s.j1 = j;
        next.push(s);
      } else {
        next.push({i0, i1, j0: j, j1: j});
      }
    }
    for (const s of open) {
      if (s.j1 - s.j0 + 1 <= thick) out.push([s.i0, s.j0, s.i1 - s.i0 + 1, s.j1 - s.j0 + 1]);
    }
    open = next;
  }
  return out;
}

// The printed lines of a rendered page in its pixels, [x, y, w, h] each (wider than high is
// horizontal): horizontal ones of 36 points or more, vertical ones of 24 or more (longer than a
// check box's side), at most 4 points thick; at most 400.
function bxoFindRules(canvas, dpi) {
  try {
    const w = canvas.width, h = canvas.height;
    const px = canvas.getContext('2d').getImageData(0, 0, w, h).data;
    const dark = new Uint8Array(w * h);
    for (let i = 0; i < w * h; i++) {
      dark[i] = 0.3 * px[4 * i] + 0.59 * px[4 * i + 1] + 0.11 * px[4 * i + 2] < 150 ? 1 : 0;
    }
    const k = dpi / 72;
    const thick = Math.max(2, Math.round(4 * k));
    const hs = bxoStrokes(dark, w, h, Math.round(36 * k), thick);
    // The columns as rows, so that both passes read the map in order.
    const cols = new Uint8Array(w * h);
    for (let y = 0; y < h; y++) {
      for (let x = 0, i = y * w; x < w; x++, i++) cols[x * h + y] = dark[i];
    }
    const vs = bxoStrokes(cols, h, w, Math.round(24 * k), thick);
    const out = hs.map(([x, y, len, t]) => [x, y, len, t]);
    for (const [y, x, len, t] of vs) out.push([x, y, t, len]);
    return out.slice(0, 400);
  } catch (e) {
    return [];
  }
}

function bxoPng(canvas) {
  return new Promise((resolve, reject) => {
    canvas.toBlob((b) => (b ? b.arrayBuffer().then(resolve, reject) : reject(new Error('png'))), 'image/png');
  });
}

// ---- Documents ----

// One page rendered, its boxes and printed lines found, as a PNG.
async function bxoDraw(lib, doc, i) {
  const page = await doc.getPage(i);
  const view = page.getViewport({scale: 1});
  const dpi = bxoDpi(view.width, view.height);
  const scaled = page.getViewport({scale: dpi / 72});
  const canvas = document.createElement('canvas');
  canvas.width = Math.ceil(scaled.width);
  canvas.height = Math.ceil(scaled.height);
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  const mode = lib.AnnotationMode ? lib.AnnotationMode.DISABLE : 0;
  await page.render({canvasContext: ctx, viewport: scaled, annotationMode: mode}).promise;
  const boxes = BXOCR.findBoxes(canvas, dpi);
  const rules = BXOCR.findRules(canvas, dpi);
  const png = await bxoPng(canvas);
  canvas.width = canvas.height = 0;
  if (page.cleanup) page.cleanup();
  return {i, view, dpi, boxes, rules, png};
}

// A drawn page recognised in lane k: in English and, when that reads poorly, in Russian and
// English.
async function bxoRead(p, k) {
  const t0 = performance.now();
  let r = await bxoRecognize(p.png.slice(0), p.dpi, 'eng', k);
  if (r.conf < 50) {
    try {
      const again = await bxoRecognize(p.png, p.dpi, 'rus+eng', k);
      if (again.conf > r.conf) r = again;
    } catch (e) {
      console.warn(e);
    }
  }
  return {page: p.i, w: p.view.width, h: p.view.height, dpi: p.dpi, tf: Array.from(p.view.transform),
    tsv: r.tsv, boxes: p.boxes, rules: p.rules, lang: r.lang, conf: r.conf, ms: Math.round(performance.now() - t0)};
}

// The page records of the PDF at `url`, at most 12, in page order. Pages are drawn here one at a
// time, in order, and recognised in up to bxoLanes workers at once, each lane taking the next page
// as it finishes one, so no more drawn pages wait than there are lanes. A failed page fails the
// whole document with its error (the first failing page's, as one lane would meet it); the lanes
// take no more pages then and the others finish theirs first.
async function bxoPdf(url, job) {
  const lib = await bxoPdfjs();
  // The token goes as the header, never in the address.
  const doc = await lib.getDocument({url, httpHeaders: {'X-BKX': BXO.token || ''}, isEvalSupported: false}).promise;
  try {
    const n = Math.min(doc.numPages, BXO_MAX_PAGES);
    const lanes = bxoLanes(n);
    for (let k = 0; k < lanes; k++) bxoWorker(k);  // each loads its engine while pages are drawn
    const out = new Array(n);
    const errs = new Map();
    let next = 1;
    let drawing = Promise.resolve();
    const lane = async (k) => {
      while (next <= n && !errs.size) {
        const i = next++;
        const drawn = drawing.then(() => {
          if (errs.size) return null;
          bxoSend({type: 'bkx-ocr', id: job.id, name: job.name, page: i, pages: n});
          return bxoDraw(lib, doc, i);
        });
        drawing = drawn.catch(() => {});
        try {
          const p = await drawn;
          if (p) out[i - 1] = await bxoRead(p, k);
        } catch (e) {
          errs.set(i, e);
        }
      }
    };
    await Promise.all(Array.from({length: lanes}, (_, k) => lane(k)));
    if (errs.size) throw errs.get(Math.min(...errs.keys()));
    return out;
  } finally {
    if (doc.destroy) doc.destroy();
  }
}

async function bxoLoop() {
  try {
    for (;;) {
      const q = BXO.only ? '?id=' + encodeURIComponent(BXO.only) : '';
      const job = await bxoApi('api/ocr/next' + q);
      if (job.busy) {
        bxoSend({type: 'bkx-ocr-busy', id: BXO.only});
        break;
      }
      if (!job.id) break;
      let pages = [];
      let err = '';
      try {
        const url = BXO.base + 'api/doc/' + encodeURIComponent(job.id) + '/file';
        pages = await bxoPdf(url, job);
      } catch (e) {
        console.warn(e);
        pages = [];
        err = String((e && e.message) || e || 'OCR');
      }
      let reply = {};
      try {
        reply = await bxoApi('api/ocr/result', {id: job.id, pages, err});
      } catch (e) {
        console.warn(e);
        reply = {};
      }
      bxoSend({type: 'bkx-ocr-done', id: job.id, name: job.name, fields: reply.fields || 0,
        tables: reply.tables || 0, err});
      if (BXO.only) break;
    }
  } catch (e) {
    console.warn(e);
  }
  BXO.running = false;
  if (!BXO.keep && !BXO.files) bxoStopWorkers();
  bxoSend({type: 'bkx-ocr-idle'});
}

window.BXOCR = {
  // Runs the job loop with the options ({base, token, on, only, keep}); returns when it ends, at
  // once when it already runs.
  start(o) {
    if (BXO.running) return Promise.resolve();
    const opt = o || {};
    for (const k of ['base', 'token', 'on']) if (opt[k] !== undefined) BXO[k] = opt[k];
    BXO.only = opt.only || '';
    BXO.keep = !!opt.keep;
    BXO.running = true;
    return bxoLoop();
  },
  busy() {
    return BXO.running;
  },
  findBoxes: bxoFindBoxes,
  findRules: bxoFindRules,
  // The page records of one PDF outside the queue; `cb` gets the messages meanwhile.
  async ocrFile(o, url, job, cb) {
    const opt = o || {};
    if (opt.base !== undefined) BXO.base = opt.base;
    if (opt.token !== undefined) BXO.token = opt.token;
    const prev = BXO.on;
    BXO.on = cb || null;
    BXO.files++;
    try {
      return await bxoPdf(url, job || {});
    } finally {
      BXO.files--;
      BXO.on = prev;
      if (!BXO.running && !BXO.keep && !BXO.files) bxoStopWorkers();
    }
  },
};
