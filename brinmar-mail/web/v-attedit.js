// The attachment editor of the attachments page: rename and restore one file of the working set,
// turn, remove and reorder the pages of a PDF on their thumbnails, turn and crop a photo and set
// its quality, hand the file to an outside editor and announce what the program takes over.
//
// The page calls three functions:
//   openAttEditor(item, onDone)  the row's Edit button: opens item's editor (closing another)
//                                or closes it when it is the open one, then calls onDone();
//   attEditor(item)              at every redraw, for each row: the editor element to draw
//                                right below it when item is the open file, else null;
//   attWatch(st, onDone)         at the end of every redraw: the watch polling.
// onDone(st) is the page's step after an edit: keep the working-set reply st, ask for the plan
// and redraw; onDone() without a reply only redraws.
'use strict';

var ATE = {open: null, pdf: null, crop: null, picked: {}, thumbs: null, file: null, done: null,
  poll: null, tools: {}, edits: 0, last: null, chosen: null};
const ATE_OFFICE = ['.doc', '.docx', '.xls', '.xlsx', '.xlsm', '.csv', '.rtf', '.odt', '.ods', '.ppt',
  '.pptx', '.txt'];
const ATE_DOCS = ['.docx', '.xlsx', '.xls', '.doc'];
const ATE_PROG = {'.xls': 'Excel', '.xlsx': 'Excel', '.xlsm': 'Excel', '.csv': 'Excel', '.ods': 'Excel',
  '.doc': 'Word', '.docx': 'Word', '.rtf': 'Word', '.odt': 'Word', '.ppt': 'PowerPoint',
  '.pptx': 'PowerPoint'};
const ATE_SIDES = [1024, 1600, 2400, -1];
const ATE_POLL_MS = 2000;

// ---- names and addresses ----

// The extension from the last dot on, when no folder separator follows it.
function ateExt(name) {
  const s = String(name || '');
  const i = s.lastIndexOf('.');
  return i < 0 || /[\\/]/.test(s.slice(i)) ? '' : s.slice(i);
}

function ateStem(name) {
  const s = String(name || '');
  return s.slice(0, s.length - ateExt(s).length);
}

function ateProgram(name) {
  return ATE_PROG[ateExt(name).toLowerCase()] || t('att.e.sys');
}

function ateFileURL(f) {
  return '/api/att/file?id=' + encodeURIComponent(f.id) + '&v=' + (Number(f.ver) || 0);
}

function ateKey(f) {
  return f.id + ':' + (Number(f.ver) || 0);
}

const ateNorm = (deg) => (((Number(deg) || 0) % 360) + 360) % 360;

// ---- opening, closing, replies ----

function openAttEditor(item, onDone) {
  if (onDone) ATE.done = onDone;
  ATE.typed = null;
  ATE.chosen = null;
  if (ATE.open === item.id) {
    ATE.open = null;
    ATE.file = null;
  } else {
    ATE.open = item.id;
    ATE.file = item;
    ATE.pdf = null;
    ATE.crop = null;
  }
  if (ATE.done) ATE.done();
}

function ateClose() {
  ATE.open = null;
  ATE.file = null;
  ATE.crop = null;
  ATE.chosen = null;
  if (ATE.done) ATE.done();
}

// Every file's pickedAt as seen, so the page's own edits are never announced.
function ateSeen(st) {
  for (const f of (st && st.files) || []) ATE.picked[f.id] = f.pickedAt || '';
}

// One edit request: on success `ok` runs, the reply is kept and drawn by the page and the notice
// shown; null on failure. `edits` counts each start and end, so it is odd while one runs.
async function ateSend(route, body, okText, ok) {
  let st;
  ATE.edits++;
  try {
    st = await api(route, {body});
  } catch (e) {
    toastErr(e);
    if (ATE.last) attWatch(ATE.last);
    return null;
  } finally {
    ATE.edits++;
  }
  ateSeen(st);
  if (ok) ok();
  if (okText) toast(okText);
  if (ATE.done) ATE.done(st);
  return st;
}

async function ateDocsLink(id) {
  try {
    const r = await api('/api/att/docslink?id=' + encodeURIComponent(id));
    if (r && typeof r.hash === 'string' && r.hash.startsWith('#/')) go(r.hash);
  } catch (e) {
    toastErr(e);
  }
}

async function ateOpenWith(f, how) {
  const st = await ateSend('/api/att/open', {id: f.id, with: how});
  if (st && how === 'docs') await ateDocsLink(f.id);
}

// Draws the open editor again in its place, after a change that stays in the page.
function ateRedraw() {
  const old = document.getElementById('ate');
  if (!old || !ATE.file) return;
  const n = attEditor(ATE.file);
  if (n) old.replaceWith(n);
}

// ---- the editor ----

function attEditor(item) {
  if (!item || item.id !== ATE.open) return null;
  ATE.file = item;
  const f = item;
  const st = typeof ATT !== 'undefined' && ATT && ATT.st ? ATT.st : null;
  ATE.tools = (st && st.tools) || ATE.tools || {};
  const ext = ateExt(f.name), lext = ext.toLowerCase();
  const box = el('div', {id: 'ate', class: 'ate card', dataset: {id: f.id}},
    el('div', {class: 'ate-head'},
      el('h3', {text: t('att.e.t', f.name)}),
      f.edited && el('button', {id: 'ateRevert', type: 'button', class: 'btn sm', text: t('att.e.revert'),
        onclick: () => {
          ATE.pdf = null;
          ateSend('/api/att/revert', {id: f.id}, t('att.e.reverted'));
        }}),
      el('button', {id: 'ateClose', type: 'button', class: 'btn sm primary', text: t('att.e.close'),
        onclick: ateClose})),
    ateNameRow(f, ext),
    f.watch && ateWatchBox(f));
  if (f.kind === 'pdf') box.appendChild(atePdf(f));
  else if (f.kind === 'image') box.appendChild(atePhoto(f));
  else if (f.gen || ATE_OFFICE.indexOf(lext) >= 0) box.appendChild(ateOffice(f, lext));
  return box;
}

function ateNameRow(f, ext) {
  // A redraw keeps a name being typed, with its focus and cursor, until the file's name changes.
  const old = document.getElementById('ateName');
  const typed = ATE.typed && ATE.typed.id === f.id && ATE.typed.name === f.name ? ATE.typed.value : null;
  const inp = el('input', {id: 'ateName', class: 'inp', type: 'text', value: typed !== null ? typed : ateStem(f.name),
    'aria-label': t('att.e.name')});
  inp.addEventListener('input', () => {
    ATE.typed = {id: f.id, name: f.name, value: inp.value};
  });
  if (old && document.activeElement === old) {
    const [from, to] = [old.selectionStart, old.selectionEnd];
    queueMicrotask(() => {
      if (!inp.isConnected) return;
      inp.focus();
      inp.setSelectionRange(from, to);
    });
  }
  const rename = () => {
    const v = inp.value.trim();
    if (!v || v + ext === f.name) return;
    ateSend('/api/att/rename', {id: f.id, name: v}, t('att.e.renamed'));
  };
  inp.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter') {
      ev.preventDefault();
      rename();
    }
  });
  return el('div', {class: 'ate-name'},
    el('label', {for: 'ateName', class: 'fld-l', text: t('att.e.name')}),
    el('div', {class: 'fld-in'}, inp, el('span', {class: 'unit', text: ext}),
      el('button', {id: 'ateRename', type: 'button', class: 'btn sm', text: t('att.e.rename'),
        onclick: rename})));
}

function ateWatchBox(f) {
  const docs = f.watch === 'docs';
  const who = f.watch === 'pdf' ? 'Brinmar PDF' : ateProgram(f.name);
  return el('div', {id: 'ateWatch', class: 'ate-info'},
    el('span', {class: 'spinner sm', 'aria-hidden': 'true'}),
    el('span', {class: 'ate-info-t', text: docs ? t('att.e.docsWait') : t('att.e.waiting', who)}),
    docs && el('button', {id: 'ateDocsGo', type: 'button', class: 'btn sm', text: t('att.e.docsGo'),
      onclick: () => ateDocsLink(f.id)}),
    el('button', {id: 'ateStop', type: 'button', class: 'btn sm', text: t('att.e.stop'),
      onclick: () => ateSend('/api/att/open', {id: f.id, with: 'stop'})}));
}

function ateDocsBtn(f) {
  return el('button', {id: 'ateDocs', type: 'button', class: 'btn sm', text: t('att.e.docs'),
    onclick: () => ateOpenWith(f, 'docs')});
}

function ateOffice(f, lext) {
  const docs = ATE.tools.docs && (f.gen || ATE_DOCS.indexOf(lext) >= 0);
  return el('div', {class: 'ate-sec'},
    el('p', {class: 'fld-h', text: t('att.e.officeD')}),
    el('div', {class: 'row'},
      el('button', {id: 'ateSys', type: 'button', class: 'btn sm', text: t('att.e.office', ateProgram(f.name)),
        onclick: () => ateOpenWith(f, 'system')}),
      docs && ateDocsBtn(f)),
    docs && el('p', {class: 'fld-h', text: t('att.e.docsD')}));
}

// ---- PDF pages ----

// The page plan of the file's current version, built afresh for a new one.
function atePlan(f) {
  const key = ateKey(f);
  if (!ATE.pdf || ATE.pdf.key !== key) {
    const n = Math.max(0, Number(f.pages) || 0);
    ATE.pdf = {key, pages: Array.from({length: n}, (_, i) => ({src: i + 1, rot: 0, del: false}))};
  }
  return ATE.pdf;
}

function atePlanChanged(plan) {
  return plan.pages.some((p, i) => ateNorm(p.rot) !== 0 || p.del || p.src !== i + 1);
}

// The request of a plan: kept pages in order, every turned page (kept or not) by its number.
function atePlanBody(plan) {
  const rotate = {};
  for (const p of plan.pages) if (ateNorm(p.rot) !== 0) rotate[String(p.src)] = ateNorm(p.rot);
  return {order: plan.pages.filter((p) => !p.del).map((p) => p.src), rotate};
}

function atePdf(f) {
  const plan = atePlan(f);
  const changed = atePlanChanged(plan);
  const kept = plan.pages.filter((p) => !p.del).length;
  const canApply = changed && kept > 0;
  const thumbs = ateThumbs(f);
  const step = (i, fn) => () => {
    fn(plan.pages, i);
    ateRedraw();
  };
  const tiles = plan.pages.map((p, i) => {
    const img = thumbs.imgs && thumbs.imgs[p.src - 1];
    const tb = (id, sym, tip, fn, dis) => el('button', {type: 'button', class: 'btn sm ghost',
      dataset: {act: id}, title: t(tip), 'aria-label': t(tip), disabled: !!dis, text: sym, onclick: step(i, fn)});
    return el('div', {class: 'ate-tile' + (p.del ? ' del' : ''), dataset: {src: String(p.src)}},
      el('div', {class: 'ate-thumb'}, img ? el('img', {src: img, alt: t('att.e.p', p.src),
        style: 'transform: rotate(' + p.rot + 'deg)'}) : el('span', {class: 'muted', text: String(p.src)})),
      el('div', {class: 'ate-cap', text: t('att.e.p', p.src) + (p.del ? ' · ' + t('att.e.removed') : '')}),
      el('div', {class: 'ate-tbtns'},
        tb('left', '◀', 'att.e.left', (ps, j) => ([ps[j - 1], ps[j]] = [ps[j], ps[j - 1]]), i === 0),
        tb('rotL', '⟲', 'att.e.rotL', (ps, j) => (ps[j].rot -= 90)),
        tb('rotR', '⟳', 'att.e.rotR', (ps, j) => (ps[j].rot += 90)),
        p.del ? tb('undel', '↺', 'att.e.undel', (ps, j) => (ps[j].del = false))
          : tb('del', '✕', 'att.e.del', (ps, j) => (ps[j].del = true)),
        tb('right', '▶', 'att.e.right', (ps, j) => ([ps[j + 1], ps[j]] = [ps[j], ps[j + 1]]),
          i === plan.pages.length - 1)));
  });
  const apply = el('button', {id: 'ateApply', type: 'button', class: 'btn sm primary', disabled: !canApply,
    text: canApply ? t('att.e.applyN', kept) : t('att.e.apply'),
    onclick: async () => {
      apply.disabled = true;
      const st = await ateSend('/api/att/pdf', Object.assign({id: f.id}, atePlanBody(plan)),
        t('att.e.applied'), () => (ATE.pdf = null));
      if (!st) apply.disabled = false;
    }});
  return el('div', {class: 'ate-sec'},
    el('div', {class: 'fld-l', text: t('att.e.pages', Number(f.pages) > 0 ? f.pages : '?')}),
    el('p', {class: 'fld-h', text: t('att.e.pdfD')}),
    el('div', {id: 'ateTiles', class: 'ate-tiles'}, tiles),
    thumbs.failed && el('p', {id: 'ateNoPreview', class: 'fld-h', text: t('att.e.noPreview')}),
    el('div', {class: 'row'}, apply,
      el('button', {id: 'ateReset', type: 'button', class: 'btn sm', disabled: !changed, text: t('att.e.reset'),
        onclick: () => {
          ATE.pdf = null;
          ateRedraw();
        }}),
      ATE.tools.pdfApp && el('button', {id: 'atePdfApp', type: 'button', class: 'btn sm', text: t('att.e.pdfApp'),
        title: t('att.e.pdfAppD'), onclick: () => ateOpenWith(f, 'pdf')}),
      ATE.tools.docs && f.gen && ateDocsBtn(f)),
    ATE.tools.pdfApp && el('p', {class: 'fld-h', text: t('att.e.pdfAppD')}));
}

// ---- thumbnails ----

let atePdfLib = null;

// The PDF library of the documents module, loaded once.
function ateLoadPdfLib() {
  if (!atePdfLib) {
    atePdfLib = new Promise((resolve, reject) => {
      const s = el('script', {src: '/docs/pdfjs/pdf.min.js'});
      s.addEventListener('load', () => {
        const lib = window.pdfjsLib;
        if (!lib) return reject(new Error('pdf.js'));
        lib.GlobalWorkerOptions.workerSrc = '/docs/pdfjs/pdf.worker.min.js';
        resolve(lib);
      });
      s.addEventListener('error', () => reject(new Error('pdf.js')));
      document.head.appendChild(s);
    });
  }
  return atePdfLib;
}

async function ateRender(url) {
  const lib = await ateLoadPdfLib();
  const doc = await lib.getDocument({url, httpHeaders: {'X-BQX': BQX.token || ''}, isEvalSupported: false}).promise;
  try {
    const out = [];
    for (let i = 1; i <= doc.numPages; i++) {
      const page = await doc.getPage(i);
      const v1 = page.getViewport({scale: 1});
      const vp = page.getViewport({scale: 200 / Math.max(v1.width, v1.height)});
      const c = document.createElement('canvas');
      c.width = Math.round(vp.width);
      c.height = Math.round(vp.height);
      await page.render({canvasContext: c.getContext('2d'), viewport: vp}).promise;
      out.push(c.toDataURL('image/png'));
      page.cleanup();
    }
    return out;
  } finally {
    doc.destroy();
  }
}

// The thumbnails of the file's current version; started once, the editor drawn again when done.
function ateThumbs(f) {
  const key = ateKey(f);
  if (ATE.thumbs && ATE.thumbs.key === key) return ATE.thumbs;
  const th = {key, imgs: null, failed: false};
  ATE.thumbs = th;
  ateRender(ateFileURL(f)).then((imgs) => {
    th.imgs = imgs;
  }, (e) => {
    console.warn('page preview: ' + (e && e.message));
    th.failed = true;
  }).then(() => {
    if (ATE.thumbs === th && ATE.file && ateKey(ATE.file) === key) ateRedraw();
  });
  return th;
}

// ---- photos ----

function atePhoto(f) {
  // A quality or side chosen and not applied stays chosen through a redraw, with its focus,
  // until the file's own values change.
  const from = f.id + '|' + (f.quality || 0) + '|' + (f.maxSide || 0);
  const chosen = ATE.chosen && ATE.chosen.from === from ? ATE.chosen : null;
  const focused = document.activeElement && ['ateQ', 'ateSide'].indexOf(document.activeElement.id) >= 0
    ? document.activeElement.id : '';
  const q = chosen ? chosen.q : Math.min(95, Math.max(30, Math.round((Number(f.quality) || 75) / 5) * 5));
  const side = chosen ? chosen.side : ATE_SIDES.indexOf(Number(f.maxSide)) >= 0 ? Number(f.maxSide) : 1600;
  const qLabel = el('label', {for: 'ateQ', class: 'fld-l', text: t('att.e.quality', q)});
  const slider = el('input', {id: 'ateQ', type: 'range', min: '30', max: '95', step: '5', value: String(q)});
  const sel = el('select', {id: 'ateSide', class: 'inp', 'aria-label': t('att.e.side')},
    ATE_SIDES.map((s) => el('option', {value: String(s), selected: s === side,
      text: s > 0 ? s + ' px' : t('att.e.sideAs')})));
  const choose = () => (ATE.chosen = {from, q: Number(slider.value), side: Number(sel.value)});
  slider.addEventListener('input', () => {
    qLabel.textContent = t('att.e.quality', slider.value);
    choose();
  });
  sel.addEventListener('change', choose);
  if (focused) {
    queueMicrotask(() => {
      const n = focused === 'ateQ' ? slider : sel;
      if (n.isConnected) n.focus();
    });
  }
  const cropBtn = el('button', {id: 'ateCrop', type: 'button', class: 'btn sm primary', text: t('att.e.crop'),
    disabled: !ATE.crop, onclick: async () => {
      const c = ATE.crop;
      if (!c) return;
      await ateSend('/api/att/image', {id: f.id, crop: [c.x, c.y, c.w, c.h]}, t('att.e.applied'),
        () => (ATE.crop = null));
    }});
  const clearBtn = el('button', {id: 'ateCropClear', type: 'button', class: 'btn sm', text: t('att.e.cropClear'),
    disabled: !ATE.crop, onclick: () => {
      ATE.crop = null;
      showBox(null);
      cropBtn.disabled = clearBtn.disabled = true;
    }});
  const boxEl = el('div', {class: 'ate-box', hidden: true});
  const img = el('img', {id: 'ateImg', alt: f.name, draggable: 'false'});
  withTicket(ateFileURL(f)).then((u) => { img.src = u; }, toastErr);
  const frame = el('div', {class: 'ate-photo'}, img, boxEl);
  const showBox = (b) => {
    boxEl.hidden = !b;
    if (!b) return;
    boxEl.style.left = b.x * 100 + '%';
    boxEl.style.top = b.y * 100 + '%';
    boxEl.style.width = b.w * 100 + '%';
    boxEl.style.height = b.h * 100 + '%';
  };
  img.addEventListener('error', () => frame.replaceWith(el('p', {id: 'ateNoImg', class: 'fld-h',
    text: t('att.e.noImg')})));
  ateCropDrag(frame, img, showBox, (b) => {
    ATE.crop = b;
    cropBtn.disabled = clearBtn.disabled = !b;
  });
  showBox(ATE.crop);
  const turn = (deg) => () => ateSend('/api/att/image', {id: f.id, rotate: deg});
  return el('div', {class: 'ate-sec'},
    el('div', {class: 'row'}, el('span', {class: 'fld-l', text: t('att.e.rot')}),
      el('button', {id: 'ateRotL', type: 'button', class: 'btn sm', text: '⟲ 90°', title: t('att.e.rotL'),
        onclick: turn(-90)}),
      el('button', {id: 'ateRotR', type: 'button', class: 'btn sm', text: '⟳ 90°', title: t('att.e.rotR'),
        onclick: turn(90)})),
    el('p', {class: 'fld-h', text: t('att.e.cropD')}),
    frame,
    el('div', {class: 'row'}, cropBtn, clearBtn),
    el('div', {class: 'ate-q'},
      el('div', {class: 'fld'}, qLabel, slider),
      el('div', {class: 'fld'}, el('label', {for: 'ateSide', class: 'fld-l', text: t('att.e.side')}), sel)),
    el('div', {class: 'row'},
      el('button', {id: 'ateApplyQ', type: 'button', class: 'btn sm', text: t('att.e.applyQ'),
        onclick: () => ateSend('/api/att/image', {id: f.id, quality: Number(slider.value),
          maxSide: Number(sel.value)}, t('att.e.applied'))})),
    el('p', {class: 'fld-h', text: t('att.e.qNote')}));
}

// A box dragged with the main button over the shown photo, in fractions of it; one no larger
// than 1 % either way counts as none.
function ateCropDrag(frame, img, show, done) {
  let start = null, cur = null;
  const at = (ev) => {
    const r = img.getBoundingClientRect();
    const c = (v) => Math.min(1, Math.max(0, v));
    return {x: c((ev.clientX - r.left) / (r.width || 1)), y: c((ev.clientY - r.top) / (r.height || 1))};
  };
  const span = (a, b) => ({x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), w: Math.abs(a.x - b.x),
    h: Math.abs(a.y - b.y)});
  frame.addEventListener('pointerdown', (ev) => {
    if (ev.button !== 0) return;
    ev.preventDefault();
    start = cur = at(ev);
    if (frame.setPointerCapture) frame.setPointerCapture(ev.pointerId);
    show(span(start, cur));
  });
  frame.addEventListener('pointermove', (ev) => {
    if (!start) return;
    cur = at(ev);
    show(span(start, cur));
  });
  const end = (ev) => {
    if (!start) return;
    const b = span(start, at(ev));
    start = null;
    const ok = b.w > 0.01 && b.h > 0.01;
    show(ok ? b : null);
    done(ok ? b : null);
  };
  frame.addEventListener('pointerup', end);
  frame.addEventListener('pointercancel', end);
}

// ---- watch polling ----

// Notes every file's pickedAt and announces a new one; true when one was announced.
function atePicked(files) {
  let any = false;
  for (const f of files) {
    const p = f.pickedAt || '';
    if (!Object.hasOwn(ATE.picked, f.id)) {
      ATE.picked[f.id] = p;
    } else if (ATE.picked[f.id] !== p) {
      ATE.picked[f.id] = p;
      if (p) {
        toast(t('att.e.picked', f.name));
        any = true;
      }
    }
  }
  return any;
}

function attWatch(st, onDone) {
  if (onDone) ATE.done = onDone;
  clearTimeout(ATE.poll);
  ATE.poll = null;
  ATE.last = st;
  const files = (st && st.files) || [];
  if (st && st.tools) ATE.tools = st.tools;
  if (ATE.open && !files.some((f) => f.id === ATE.open)) {
    ATE.open = null;
    ATE.file = null;
  }
  atePicked(files);
  if (!files.some((f) => f.watch)) return;
  ATE.poll = setTimeout(async () => {
    ATE.poll = null;
    if (ROUTE.name !== 'attach') return;
    const edits = ATE.edits;
    let next;
    try {
      next = await api('/api/att');
    } catch (e) {
      return;
    }
    // A poll that met an edit of the page's own is dropped: the edit's reply is drawn (or, when
    // it failed, polling starts again from the last state), so its changes are never announced.
    if (ROUTE.name !== 'attach' || edits % 2 || edits !== ATE.edits || ATE.poll) return;
    const nfiles = (next && next.files) || [];
    if (atePicked(nfiles) && ATE.done) ATE.done(next);
    else attWatch(next);
  }, ATE_POLL_MS);
}

// ---- texts ----

addI18n({
  'att.edit': ['Править', 'Edit'],
  'att.e.t': ['Правка: {0}', 'Edit: {0}'],
  'att.e.name': ['Имя файла', 'File name'],
  'att.e.rename': ['Переименовать', 'Rename'],
  'att.e.renamed': ['Переименовано', 'Renamed'],
  'att.e.revert': ['Вернуть исходный', 'Restore original'],
  'att.e.reverted': ['Возвращён исходный файл', 'Original file restored'],
  'att.e.close': ['Готово', 'Done'],
  'att.e.edited': ['изменён', 'edited'],
  'att.e.pages': ['Страницы — {0}', 'Pages — {0}'],
  'att.e.pdfD': ['Поверните, уберите или переставьте страницы кнопками под ними и нажмите «Применить». Работает без других программ.',
    'Rotate, remove or reorder pages with the buttons under them, then Apply. No other program needed.'],
  'att.e.rotL': ['Повернуть влево', 'Rotate left'],
  'att.e.rotR': ['Повернуть вправо', 'Rotate right'],
  'att.e.del': ['Убрать страницу', 'Remove page'],
  'att.e.undel': ['Вернуть страницу', 'Restore page'],
  'att.e.left': ['Переместить раньше', 'Move earlier'],
  'att.e.right': ['Переместить позже', 'Move later'],
  'att.e.p': ['стр. {0}', 'p. {0}'],
  'att.e.removed': ['убрана', 'removed'],
  'att.e.apply': ['Применить', 'Apply'],
  'att.e.applyN': [(n) => 'Применить · ' + n + ' стр.', (n) => 'Apply · ' + n + ' p.'],
  'att.e.reset': ['Сбросить', 'Reset'],
  'att.e.applied': ['Изменения применены', 'Changes applied'],
  'att.e.pdfApp': ['Открыть в Brinmar PDF', 'Open in Brinmar PDF'],
  'att.e.pdfAppD': ['Подпись, текст, штамп, распознавание — в Brinmar PDF. Сохраните там (Ctrl+S) — файл здесь обновится сам.',
    'Signature, text, stamps, OCR — in Brinmar PDF. Save there (Ctrl+S) and the file here updates by itself.'],
  'att.e.noPreview': ['Просмотр страниц недоступен — кнопки всё равно работают по номерам страниц.',
    'Page preview is not available — the buttons still work by page number.'],
  'att.e.rot': ['Повернуть', 'Rotate'],
  'att.e.crop': ['Обрезать по рамке', 'Crop to the box'],
  'att.e.cropD': ['Выделите на снимке мышью область, которую оставить.',
    'Drag a box on the photo around what to keep.'],
  'att.e.cropClear': ['Убрать рамку', 'Clear the box'],
  'att.e.quality': ['Качество JPEG: {0}', 'JPEG quality: {0}'],
  'att.e.side': ['Длинная сторона', 'Long side'],
  'att.e.sideAs': ['как есть', 'as is'],
  'att.e.applyQ': ['Сжать с этим качеством', 'Compress at this quality'],
  'att.e.qNote': ['Меньше качество — меньше файл и дешевле связь; 60–75 — обычно достаточно для фото повреждений и документов.',
    'Lower quality — smaller file and cheaper link; 60–75 is usually enough for damage photos and documents.'],
  'att.e.noImg': ['Этот формат браузер не показывает — поворот и качество всё равно применятся.',
    'The browser cannot show this format — rotation and quality still apply.'],
  'att.e.office': ['Открыть в {0}', 'Open in {0}'],
  'att.e.officeD': ['Файл откроется в программе Windows. Исправьте и сохраните (Ctrl+S) — изменения подхвачу сами, сжатие и раскладка пересчитаются.',
    'The file opens in its Windows program. Edit and save (Ctrl+S) — I pick up the changes, compression and the split are recalculated.'],
  'att.e.waiting': ['Жду сохранения в {0}… Изменения подхвачу сами.',
    'Waiting for {0} to save… I will pick up the changes.'],
  'att.e.stop': ['Перестать ждать', 'Stop waiting'],
  'att.e.picked': ['Изменения в «{0}» подхвачены', 'Changes in “{0}” picked up'],
  'att.e.sys': ['программе Windows', 'the Windows program'],
  'att.e.docs': ['Открыть в «Документах»', 'Open in Documents'],
  'att.e.docsD': ['Форма, созданная программой: поправьте поля в редакторе «Документов», нажмите «Сохранить заполненный» и вернитесь сюда — файл обновится сам.',
    'A form made by the program: fix the fields in the Documents editor, press “Save filled” and come back — the file updates by itself.'],
  'att.e.docsWait': ['Открыто в «Документах» — после «Сохранить заполненный» файл здесь обновится.',
    'Open in Documents — after “Save filled” the file here updates.'],
  'att.e.docsGo': ['Перейти в «Документы»', 'Go to Documents'],

  'e.att_name': ['Укажите имя файла.', 'Enter a file name.'],
  'e.att_exists': ['Файл «{0}» уже есть в списке.', '“{0}” is already in the list.'],
  'e.att_pdf': ['PDF не изменён: {0}', 'PDF not changed: {0}'],
  'e.att_pdf_empty': ['Нельзя убрать все страницы — удалите файл из списка.',
    'You cannot remove every page — remove the file from the list instead.'],
  'e.att_image': ['Снимок не изменён: {0}', 'Photo not changed: {0}'],
  'e.att_crop': ['Рамка слишком маленькая.', 'The crop box is too small.'],
  'e.att_nodocs': ['Модуль «Документы» не подключён.', 'The Documents module is not available.'],
  'e.att_nopdfapp': ['Brinmar PDF не установлен на этом компьютере.', 'Brinmar PDF is not installed on this computer.'],
  'e.att_open': ['Не удалось открыть файл: {0}', 'Could not open the file: {0}'],
});
