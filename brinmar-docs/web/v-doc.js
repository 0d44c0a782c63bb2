// The document review view (#/doc/<id>): the form with its filled values on the left, its fields
// and tables on the right, and every change through the document routes. Only the layouts'
// preview (escaped by the server) is set as markup; every other text goes in as text.
'use strict';

var DV = {
  id: '', doc: null, keys: [], keyMap: new Map(), cols: {}, plan: null, outDir: '', filter: 'all',
  sel: '', scale: 1, from: '', root: null, pseq: 0, sent: new Map(), picker: null, saved: '', forced: false,
};

const DV_FILTERS = ['all', 'check', 'ok', 'skip'];
const DV_WHY = ['template', 'synonym', 'ctx', 'generic', 'ambiguous', 'answer', 'ai', 'unknown', 'nodata',
  'skip', 'prefilled', 'manual', 'ocrok', 'noopt'];
const DV_TABLE_KINDS = ['crew', 'ports', 'certs', 'stores'];
const DV_ACTIONS = ['write', 'edit', 'key', 'accept', 'custom', 'ai', 'save', 'draft'];
const DV_BADGE = {mail: 'mail', manual: 'manual', learned: 'learned', derived: 'derived', typed: 'typed',
  answer: 'answer'};

// ---- pure rules ----

// The filter bar's counts: All is the total, To check yellow and red, Ready green, Blank skip.
function dvCounts(c) {
  const n = (k) => Number(c && c[k]) || 0;
  return {all: n('total'), check: n('yellow') + n('red'), ok: n('green'), skip: n('skip')};
}

// Fields and tables in one list, by their order on the form.
function dvItems(doc) {
  const fs = (doc.fields || []).map((f) => ({type: 'f', id: f.id, order: Number(f.order) || 0, v: f}));
  const ts = (doc.tables || []).map((x) => ({type: 't', id: x.id, order: Number(x.order) || 0, v: x}));
  return fs.concat(ts).sort((a, b) => a.order - b.order);
}

function dvConf(c) {
  return c === 'green' || c === 'yellow' || c === 'skip' ? c : 'red';
}

// Whether an item shows under a filter: a table never shows under Blank.
function dvShows(item, filter) {
  const c = dvConf(item.v.conf);
  if (filter === 'all') return true;
  if (item.type === 't') return filter === 'ok' ? c === 'green' : filter === 'check' ? c !== 'green' : false;
  if (filter === 'check') return c === 'yellow' || c === 'red';
  if (filter === 'ok') return c === 'green';
  return c === 'skip';
}

// The source badge's text key: memory, the AI, else the value's source; none without a source.
function dvBadgeKey(item) {
  if (item.learned) return 'src.template';
  if (item.why === 'ai') return 'src.AI';
  if (!item.src) return '';
  return 'src.' + (DV_BADGE[item.src] || 'manual');
}

// A key matches a query (trimmed, lower-cased) by its names or value, or by the key or its
// search text as they stand.
function dvKeyMatch(k, q) {
  if (!q) return true;
  const low = (s) => String(s || '').toLowerCase();
  return low(dvName(k)).includes(q) || low(k.ru).includes(q) || low(k.en).includes(q) || low(k.v).includes(q) ||
    String(k.key || '').includes(q) || String(k.s || '').includes(q);
}

// The next yellow or red field after `id` in list order.
function dvNextOpen(doc, id) {
  const list = dvItems(doc).filter((it) => it.type === 'f');
  const at = list.findIndex((it) => it.id === id);
  for (let i = at + 1; i < list.length; i++) {
    const c = dvConf(list[i].v.conf);
    if (c === 'yellow' || c === 'red') return list[i].id;
  }
  return '';
}

// The text a check field's mark shows.
function dvMarkText(f) {
  if (f.kind !== 'check') return f.value || '';
  return /^(yes|true)$/i.test(String(f.value || '').trim()) ? '✕' : '';
}

// ---- names ----

function dvName(k) {
  return (L === 'ru' ? k.ru || k.en : k.en || k.ru) || k.key;
}

function dvKeyName(key) {
  const k = DV.keyMap.get(key);
  if (k) return dvName(k);
  for (const kind of Object.keys(DV.cols || {})) {
    const c = (DV.cols[kind] || []).find((x) => x.key === key);
    if (c) return dvName(c);
  }
  return key;
}

function dvKindName(kind) {
  return DV_TABLE_KINDS.includes(kind) ? t('dv.kind.' + kind) : kind;
}

function dvGroupName(id) {
  const g = ((STATE && STATE.groups) || []).find((x) => x.ID === id);
  return g ? (L === 'ru' ? g.RU || g.EN : g.EN || g.RU) : id || t('dv.other');
}

function dvExt(s) {
  return String(s || '').replace(/^\./, '').toLowerCase();
}

function dvField(id) {
  return ((DV.doc && DV.doc.fields) || []).find((f) => f.id === id) || null;
}

function dvSetKeys(list) {
  DV.keys = Array.isArray(list) ? list : [];
  DV.keyMap = new Map(DV.keys.map((k) => [k.key, k]));
}

// ---- head bar and banners ----

function dvHasContent() {
  const d = DV.doc || {};
  return (d.fields || []).length > 0 || (d.tables || []).length > 0;
}

function dvBack() {
  if (DV.from === 'attach') {
    return el('button', {type: 'button', class: 'btn', id: 'dvBack', onclick: dvToAttach, text: t('dv.backAttach')});
  }
  return el('a', {class: 'btn', id: 'dvBack', href: '#/home', text: '← ' + t('nav.home')});
}

function dvToAttach() {
  if (EMBED) hostPost({type: 'bkx-open', hash: '#/attach'});
  else go('#/home');
}

function dvDateSelect() {
  const d = DV.doc, set = (STATE && STATE.settings) || {};
  const first = d.dateAuto ? t('dv.dateForm', d.dateAuto) : t('dv.dateDefault', set.dateDefault || 'dd-Mmm-yyyy');
  const styles = (STATE && STATE.dateStyles) || [];
  const sel = el('select', {class: 'inp dv-date', id: 'dvDate', 'data-tip': 'datefmt', 'aria-label': t('dv.dateStyle'),
    onchange: () => dvPostDoc('date', {fmt: sel.value})},
  el('option', {value: '', text: first}),
  styles.map((s) => el('option', {value: s, text: s})));
  sel.value = styles.includes(d.dateOver) ? d.dateOver : '';
  return sel;
}

function dvHead() {
  const d = DV.doc, none = !dvHasContent();
  const counts = el('span', {class: 'dv-counts'});
  counts.innerHTML = countsHTML(d.counts);  // numbers only, escaped
  return el('div', {class: 'dv-head'},
    dvBack(),
    el('div', {class: 'dv-title'}, fmtIcon(d.name, d.format, d.legacy),
      el('b', {class: 'dv-name', text: d.title || d.name || ''}), counts),
    el('div', {class: 'dv-tools'},
      dvDateSelect(),
      el('button', {type: 'button', class: 'btn', id: 'dvAI', 'data-tip': 'askai', onclick: dvAskAI, text: t('dv.askAI')}),
      el('button', {type: 'button', class: 'btn', id: 'dvDraft', 'data-tip': 'draft', disabled: none, onclick: dvDraft,
        text: t('dv.draft')}),
      el('button', {type: 'button', class: 'btn', id: 'dvFolder', hidden: !DV.saved, onclick: dvFolder,
        text: t('dv.folder')}),
      el('button', {type: 'button', class: 'btn primary', id: 'dvSave', 'data-tip': 'save', disabled: none,
        onclick: dvSave, text: t('dv.save')})));
}

function dvWarned(code) {
  return (DV.doc.warn || []).includes(code);
}

// The format note under the head bar, or null.
function dvFormatNote() {
  const d = DV.doc, hasFields = (d.fields || []).length > 0;
  if (d.format === 'scan' && !d.notForm) {
    if (hasFields) return t('dv.note.scanOk');
    if (dvWarned('ocr')) return t('dv.note.scanEmpty');
    if (!dvWarned('ocr_fail')) return t('dv.note.scanWait');
    const p = DV.plan;
    return p && p.hub && !p.imageOk ? t('dv.note.scanFailHub') : t('dv.note.scanFail');
  }
  if (d.format === 'pdf-flat' && !d.notForm) return t('dv.note.flat');
  if (d.format === 'legacy') return t('dv.note.legacy', dvExt(d.legacy || d.ext));
  if (d.legacy) {
    const x = dvExt(d.legacy);
    return ((STATE && STATE.settings) || {}).legacyMode === 'x' ? t('dv.note.legacyX', x) : t('dv.note.legacySame', x);
  }
  return null;
}

function dvBanners() {
  const d = DV.doc, out = [];
  if (d.fromMemory) {
    const sim = Number(d.tplSim) || 0;
    out.push(el('div', {class: 'dv-banner good', id: 'dvMemory'}, el('b', {text: t('dv.memory')}), ' ',
      t('dv.memoryCheck'), sim < 1 ? ' · ' + t('dv.similar', Math.round(sim * 100)) : null));
  }
  if (d.notForm) {
    const forced = d.forceForm || DV.forced;
    out.push(el('div', {class: 'dv-banner', id: 'dvNotForm'}, el('b', {text: t('dv.notForm')}),
      el('div', {text: forced ? t('dv.forced') : t('dv.notFormText')}),
      forced ? null : el('button', {type: 'button', class: 'btn sm', id: 'dvForce', onclick: dvForce, text: t('dv.force')})));
  }
  if (DV.from === 'attach') out.push(el('div', {class: 'dv-banner', text: t('dv.fromAttach')}));
  const note = dvFormatNote();
  if (note) out.push(el('div', {class: 'dv-banner warn', id: 'dvNote', text: note}));
  return out;
}

// ---- field list ----

function dvDot(conf) {
  const c = dvConf(conf);
  return el('span', {class: 'dv-dot c-' + c, title: t('conf.' + c)});
}

function dvBadge(item) {
  const k = dvBadgeKey(item);
  return k ? el('span', {class: 'badge dv-src', text: t(k)}) : null;
}

function dvFilterBar() {
  const n = dvCounts(DV.doc.counts);
  return el('div', {class: 'dv-filters', role: 'tablist'}, DV_FILTERS.map((f) =>
    el('button', {type: 'button', class: 'tab', role: 'tab', dataset: {filter: f},
      'aria-selected': f === DV.filter ? 'true' : 'false', onclick: () => dvSetFilter(f)},
    t('dv.f.' + f), el('span', {class: 'n', text: nf(n[f], 0)}))));
}

function dvSetFilter(f) {
  DV.filter = f;
  const bar = DV.root && DV.root.querySelector('.dv-filters');
  if (bar) bar.replaceWith(dvFilterBar());
  dvDrawList();
}

function dvHint(f) {
  if (DV_WHY.includes(f.why)) return f.why === 'ctx' ? t('dv.why.ctx', f.section || '') : t('dv.why.' + f.why);
  if (f.from && f.conf !== 'skip') return t('dv.source', f.from);
  if (f.page) return t('dv.at', t('dv.page', f.page));
  if (f.where) return t('dv.at', f.where);
  return '';
}

function dvKeyLabel(f) {
  if (f.key) return dvKeyName(f.key);
  return f.conf === 'skip' ? t('dv.leaveBlank') : t('dv.noKey');
}

function dvValueBox(f) {
  const opts = Array.isArray(f.opts) ? f.opts : [];
  if ((f.kind === 'choice' || f.kind === 'check') && opts.length) {
    const cur = String(f.value || '').toLowerCase();
    return el('div', {class: 'dv-opts', 'data-tip': 'value'}, opts.map((o) => {
      const txt = f.kind === 'check' && L === 'ru' ? {Yes: 'Да', No: 'Нет'}[o] || o : o;
      return el('button', {type: 'button', class: 'btn sm dv-opt', 'aria-pressed': String(o).toLowerCase() === cur ? 'true' : 'false',
        onclick: () => dvSendField(f.id, {value: o}), text: txt});
    }));
  }
  if (dvConf(f.conf) === 'skip') {
    return el('div', {class: 'dv-blank'},
      el('span', {class: 'muted', text: f.why === 'prefilled' ? f.existing || f.value || '' : t('dv.leftBlank')}), ' ',
      el('button', {type: 'button', class: 'btn link dv-fill', onclick: () => dvSendField(f.id, {key: ''}),
        text: t('dv.fillIn')}));
  }
  const inp = el('input', {class: 'inp dv-val', type: 'text', 'data-tip': 'value', 'aria-label': f.label || '',
    placeholder: f.key ? t('dv.phKey') : t('dv.phValue'),
    maxlength: f.max > 0 ? String(f.max) : null, title: f.max > 0 ? t('dv.max', f.max) : null});
  inp.value = f.value || '';
  inp.addEventListener('keydown', (ev) => {
    if (ev.key !== 'Enter' || ev.isComposing) return;
    ev.preventDefault();
    dvEnter(f.id, inp.value);
  });
  inp.addEventListener('blur', () => dvLeave(f.id, inp.value));
  return inp;
}

function dvFieldCard(f) {
  const c = dvConf(f.conf);
  const remember = el('input', {type: 'checkbox', checked: !!f.remember,
    onchange: (ev) => dvSendField(f.id, {remember: ev.target.checked})});
  const hint = dvHint(f);
  return el('div', {class: 'dv-card c-' + c + (DV.sel === f.id ? ' sel' : ''), dataset: {fid: f.id},
    onclick: (ev) => {
      if (!ev.target.closest('button, input, select, label')) dvSelect(f.id, {});
    }},
  el('div', {class: 'dv-card-h'}, dvDot(f.conf), el('b', {class: 'dv-label', text: f.label || ''}), dvBadge(f)),
  el('div', {class: 'dv-card-b'},
    el('button', {type: 'button', class: 'btn sm dv-key' + (f.key ? '' : ' none'), 'data-tip': 'keypick',
      onclick: (ev) => dvPickKey(ev.currentTarget, {field: f}), text: dvKeyLabel(f)}),
    dvValueBox(f),
    el('label', {class: 'dv-rem', 'data-tip': 'remember'}, remember, t('dv.remember'))),
  hint ? el('div', {class: 'dv-hint', text: hint}) : null,
  !f.key && f.value && c !== 'skip'
    ? el('button', {type: 'button', class: 'btn link dv-custom', onclick: () => dvCustom(f.id), text: t('dv.custom')})
    : null);
}

function dvTableRows(x) {
  const n = (x.data || []).length;
  if (!n) return t('dv.t.noRows');
  if (Number(x.addRows) > 0) return t('dv.t.add', Number(x.rows) || 0, x.addRows);
  return t('dv.t.rows', Number(x.rows) || 0);
}

function dvTableCard(x) {
  const remember = el('input', {type: 'checkbox', checked: !!x.remember,
    onchange: (ev) => dvTableRemember(x.id, ev.target)});
  return el('div', {class: 'dv-card dv-tcard c-' + dvConf(x.conf), dataset: {tid: x.id}},
    el('div', {class: 'dv-card-h'}, dvDot(x.conf),
      el('b', {class: 'dv-label', text: t('dv.t.head', dvKindName(x.kind), (x.data || []).length)}), dvBadge(x)),
    el('div', {class: 'dv-hint', text: dvTableRows(x)}),
    el('div', {class: 'dv-cols'}, (x.cols || []).map((c, i) => el('div', {class: 'dv-col'},
      el('span', {class: 'dv-col-h', text: c.header || ''}),
      el('button', {type: 'button', class: 'btn sm dv-key' + (c.key ? '' : ' none'), dataset: {col: String(i)},
        onclick: (ev) => dvPickKey(ev.currentTarget, {table: x, col: i}),
        text: c.key ? dvKeyName(c.key) : t('dv.colBlank')})))),
    el('label', {class: 'dv-rem'}, remember, t('dv.remember')));
}

function dvDrawList() {
  const list = DV.root && DV.root.querySelector('.dv-list');
  if (!list) return;
  const kids = [];
  let section = null;
  for (const it of dvItems(DV.doc)) {
    if (!dvShows(it, DV.filter)) continue;
    if (it.type === 'f') {
      const s = it.v.section || '';
      if (s && s !== section) kids.push(el('div', {class: 'dv-sec', text: s}));
      section = s;
      kids.push(dvFieldCard(it.v));
    } else kids.push(dvTableCard(it.v));
  }
  if (!kids.length) kids.push(el('div', {class: 'empty', text: DV.doc.notForm ? t('dv.noFieldsDoc') : t('dv.noFields')}));
  put(list, kids);
}

// Replaces one field's card in place, keeping the focus and the text cursor in its box.
function dvReplaceCard(f) {
  const old = DV.root && DV.root.querySelector('.dv-card[data-fid="' + CSS.escape(f.id) + '"]');
  if (!old) return;
  const act = document.activeElement, had = old.contains(act) && act && act.classList.contains('dv-val');
  const pos = had ? [act.selectionStart, act.selectionEnd] : null;
  const card = dvFieldCard(f);
  old.replaceWith(card);
  if (had) {
    const inp = card.querySelector('.dv-val');
    if (inp) {
      inp.focus({preventScroll: true});
      inp.setSelectionRange(pos[0], pos[1]);
    }
  }
}

// A changed field: its record, its card, its marks on the form and the counts.
function dvFieldChanged(f, counts) {
  const i = DV.doc.fields.findIndex((x) => x.id === f.id);
  if (i >= 0) DV.doc.fields[i] = f;
  if (counts) DV.doc.counts = counts;
  if (dvShows({type: 'f', v: f}, DV.filter)) dvReplaceCard(f);
  else dvDrawList();
  dvMarks(f);
  dvCountsChanged();
}

function dvCountsChanged() {
  const bar = DV.root && DV.root.querySelector('.dv-filters');
  if (bar) bar.replaceWith(dvFilterBar());
  const c = DV.root && DV.root.querySelector('.dv-counts');
  if (c) c.innerHTML = countsHTML(DV.doc.counts);  // numbers only, escaped
  const none = !dvHasContent();
  for (const id of ['dvSave', 'dvDraft']) {
    const b = $(id);
    if (b) b.disabled = none;
  }
}

// ---- preview ----

function dvPreviewMarks(id) {
  const pv = DV.root && DV.root.querySelector('.dv-preview');
  return pv ? pv.querySelectorAll('[data-fid="' + CSS.escape(id) + '"]') : [];
}

function dvMarks(f) {
  for (const m of dvPreviewMarks(f.id)) {
    m.className = m.className.replace(/\bc-\S+/g, '').trim() + ' c-' + dvConf(f.conf);
    if (m.classList.contains('fv')) {
      m.textContent = dvMarkText(f);
      m.classList.toggle('fv-empty', !m.textContent);
    }
  }
}

function dvHighlight() {
  const pv = DV.root && DV.root.querySelector('.dv-preview');
  if (!pv) return;
  for (const m of pv.querySelectorAll('.hi')) m.classList.remove('hi');
  if (DV.sel) for (const m of dvPreviewMarks(DV.sel)) m.classList.add('hi');
}

function dvPreviewClick(ev) {
  const m = ev.target.closest && ev.target.closest('[data-fid], [data-tid]');
  if (!m) return;
  if (m.dataset.fid) return dvSelect(m.dataset.fid, {focus: true});
  const card = DV.root.querySelector('.dv-card[data-tid="' + CSS.escape(m.dataset.tid) + '"]');
  if (!card) return;
  dvScrollTo(card);
  card.classList.add('flash');
  setTimeout(() => card.classList.remove('flash'), 1200);
}

// Scales the Word and Excel sheet down to the pane's width less 36 px (zoom, so the pane's
// scroll height follows).
function dvFit(sheet) {
  const pane = sheet.parentElement;
  sheet.style.zoom = '';
  const room = pane.clientWidth - 36, w = sheet.scrollWidth;
  DV.scale = w > room && room > 0 ? room / w : 1;
  if (DV.scale < 1) sheet.style.zoom = String(DV.scale);
}

// A text reply; a failed one is the API's error.
async function dvText(path) {
  const r = await api(path, {raw: true});
  let text = '';
  try {
    text = await r.text();
  } catch (x) {
    throw apiError({code: 'net'}, 0);
  }
  if (r.ok) return text;
  let eo = null;
  try {
    eo = JSON.parse(text).error;
  } catch (x) {
    eo = null;
  }
  throw apiError(eo && typeof eo === 'object' ? eo : {code: 'http', detail: text.slice(0, 200)}, r.status);
}

async function dvPreview() {
  const box = DV.root && DV.root.querySelector('.dv-preview');
  if (!box) return;
  const seq = ++DV.pseq, d = DV.doc;
  if (d.format === 'legacy' || d.format === 'unsupported') {
    put(box, el('div', {class: 'dv-file'}, fmtIcon(d.name, d.format, d.legacy), el('div', {text: d.name || ''})));
    return;
  }
  put(box, el('div', {class: 'spinner', role: 'progressbar', 'aria-label': t('c.loading')}));
  let html;
  try {
    html = await dvText('/api/doc/' + encodeURIComponent(DV.id) + '/preview?lang=' + L);
  } catch (e) {
    if (seq === DV.pseq) put(box, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
    return;
  }
  if (seq !== DV.pseq || !box.isConnected) return;
  const sheet = el('div', {class: 'dv-sheet'});
  sheet.innerHTML = html;  // the layout's escaped preview
  put(box, sheet);
  const pdf = sheet.querySelector('.pdfprev');
  if (pdf) dvPdfPages(pdf, seq);
  else {
    dvFit(sheet);
    if (document.fonts) document.fonts.ready.then(() => sheet.isConnected && dvFit(sheet));
  }
  dvHighlight();
}

// The embedded PDF renderer, loaded once on the first PDF preview.
let dvPdfLib = null;
function dvPdfjs() {
  if (!dvPdfLib) {
    dvPdfLib = new Promise((resolve, reject) => {
      if (window.pdfjsLib) return resolve(window.pdfjsLib);
      const s = el('script', {src: apiURL('/pdfjs/pdf.min.js')});
      s.addEventListener('load', () => {
        if (!window.pdfjsLib) return reject(new Error('pdf.js'));
        window.pdfjsLib.GlobalWorkerOptions.workerSrc = apiURL('/pdfjs/pdf.worker.min.js');
        resolve(window.pdfjsLib);
      });
      s.addEventListener('error', () => reject(new Error('pdf.js')));
      document.head.appendChild(s);
    });
    dvPdfLib.catch(() => (dvPdfLib = null));
  }
  return dvPdfLib;
}

// Draws each page box of a PDF preview from the working file at the box's width.
async function dvPdfPages(root, seq) {
  const pages = [...root.querySelectorAll('.pp')];
  const failAll = () => pages.forEach((p) => p.querySelector('canvas') || p.prepend(el('div', {class: 'dv-pdfx', text: 'PDF'})));
  let pdf;
  try {
    const lib = await dvPdfjs();
    pdf = await lib.getDocument({url: apiURL('/api/doc/' + encodeURIComponent(DV.id) + '/file'),
      httpHeaders: {'X-BKX': BKX.token || ''}, isEvalSupported: false}).promise;
  } catch (e) {
    if (seq === DV.pseq) failAll();
    return;
  }
  const ratio = Math.min(2, window.devicePixelRatio || 1);
  for (let i = 0; i < pages.length; i++) {
    if (seq !== DV.pseq) return;
    const box = pages[i];
    let canvas = box.querySelector('canvas');
    try {
      const page = await pdf.getPage(Number(box.dataset.page) || i + 1);
      const width = box.clientWidth || 700;
      const vp0 = page.getViewport({scale: 1});
      const vp = page.getViewport({scale: (width / vp0.width) * ratio});
      if (!canvas) {
        canvas = el('canvas');
        box.prepend(canvas);
      }
      canvas.width = Math.round(vp.width);
      canvas.height = Math.round(vp.height);
      canvas.style.width = width + 'px';
      await page.render({canvasContext: canvas.getContext('2d'), viewport: vp}).promise;
    } catch (e) {
      if (canvas) canvas.remove();
      box.prepend(el('div', {class: 'dv-pdfx', text: 'PDF'}));
    }
  }
}

// ---- selection and scrolling ----

// Scrolls a card into its own pane (never the window) when it is out of view.
function dvScrollTo(card) {
  const pane = card.closest('.dv-list');
  if (!pane) return;
  const head = pane.querySelector('.dv-sec');
  const clear = head ? head.offsetHeight : 0;
  const top = card.offsetTop - pane.offsetTop, bottom = top + card.offsetHeight;
  if (top - clear >= pane.scrollTop && bottom <= pane.scrollTop + pane.clientHeight) return;
  pane.scrollTo({top: Math.max(0, top - clear - 8), behavior: 'smooth'});
}

function dvScrollMark(id) {
  const pv = DV.root && DV.root.querySelector('.dv-preview');
  const m = dvPreviewMarks(id)[0];
  if (!pv || !m) return;
  const pr = pv.getBoundingClientRect(), mr = m.getBoundingClientRect();
  if (mr.top >= pr.top && mr.bottom <= pr.bottom) return;
  pv.scrollTo({top: Math.max(0, pv.scrollTop + mr.top - pr.top - pv.clientHeight / 3), behavior: 'smooth'});
}

// Selects a field: its card marked, its marks highlighted; {focus}: its box focused after 250 ms.
function dvSelect(id, o) {
  const f = dvField(id);
  if (!f || !DV.root) return;
  DV.sel = id;
  if (!dvShows({type: 'f', v: f}, DV.filter)) dvSetFilter('all');
  for (const c of DV.root.querySelectorAll('.dv-card.sel')) c.classList.remove('sel');
  const card = DV.root.querySelector('.dv-card[data-fid="' + CSS.escape(id) + '"]');
  if (card) {
    card.classList.add('sel');
    dvScrollTo(card);
  }
  dvHighlight();
  dvScrollMark(id);
  if (o.focus) {
    setTimeout(() => {
      const c = DV.root && DV.root.querySelector('.dv-card[data-fid="' + CSS.escape(id) + '"]');
      const inp = c && c.querySelector('.dv-val, .dv-opt, .dv-fill');
      if (inp) inp.focus({preventScroll: true});
    }, 250);
  }
}

// ---- changes ----

// POST `field`: the field and counts replace their old ones; a failure leaves everything.
async function dvSendField(id, body) {
  try {
    const r = await api('/api/doc/' + encodeURIComponent(DV.id) + '/field', {body: Object.assign({id}, body)});
    if (r && r.field) dvFieldChanged(r.field, r.counts);
    return true;
  } catch (e) {
    toastErr(e);
    return false;
  }
}

// Enter in a value box: a changed text is sent, an unchanged yellow value accepted; then the
// next open field, or "Save filled".
async function dvEnter(id, text) {
  const f = dvField(id);
  if (!f) return;
  let ok = true;
  if (text !== (f.value || '')) {
    DV.sent.set(id, text);
    ok = await dvSendField(id, {value: text});
    if (!ok) DV.sent.delete(id);
  } else if (f.conf === 'yellow') ok = await dvSendField(id, {accept: true});
  if (!ok || DV.id !== (DV.doc && DV.doc.id)) return;
  const next = dvNextOpen(DV.doc, id);
  if (next) dvSelect(next, {focus: true});
  else {
    const s = $('dvSave');
    if (s) s.focus();
  }
}

// Leaving a changed box sends it, unless Enter already sent that same text.
function dvLeave(id, text) {
  const f = dvField(id);
  if (!f || text === (f.value || '') || DV.sent.get(id) === text) return;
  DV.sent.set(id, text);
  dvSendField(id, {value: text}).then((ok) => ok || DV.sent.delete(id));
}

// A POST that answers the whole document: the view is drawn again.
async function dvPostDoc(action, body) {
  try {
    const r = await api('/api/doc/' + encodeURIComponent(DV.id) + '/' + action, {body: body || {}});
    if (r && r.doc) DV.doc = r.doc;
    dvDraw();
    return r;
  } catch (e) {
    toastErr(e);
    dvDraw();
    return null;
  }
}

// The table's remember flag: the document is taken, nothing is drawn again.
async function dvTableRemember(id, box) {
  try {
    const r = await api('/api/doc/' + encodeURIComponent(DV.id) + '/table', {body: {id, col: -1, remember: box.checked}});
    if (r && r.doc) DV.doc = r.doc;
  } catch (e) {
    box.checked = !box.checked;
    toastErr(e);
  }
}

async function dvCustom(id) {
  try {
    const r = await api('/api/doc/' + encodeURIComponent(DV.id) + '/custom', {body: {id}});
    if (r && r.keys) dvSetKeys(r.keys);
    if (r && r.field) {
      dvFieldChanged(r.field, r.counts);
      toast(t('dv.customDone', r.field.label || ''));
    }
  } catch (e) {
    toastErr(e);
  }
}

async function dvForce(ev) {
  const b = ev.currentTarget;
  b.disabled = true;
  try {
    const r = await api('/api/doc/' + encodeURIComponent(DV.id) + '/forceform', {body: {}});
    DV.doc = r.doc;
    DV.forced = true;
    const n = (DV.doc.fields || []).length + (DV.doc.tables || []).length;
    toast(n ? t('dv.forceFound', n) : t('dv.forced'), {ms: 7000});
  } catch (e) {
    b.disabled = false;
    return toastErr(e);
  }
  dvDraw();
}

// ---- save, folder, draft (the home view's client actions) ----

async function dvSave() {
  const r = await docsSave([DV.id], false);
  if (!r) return;
  const done = (Array.isArray(r.results) ? r.results : []).find((x) => x.id === DV.id && x.path && !x.err);
  if (done) DV.saved = done.path;
  if (DV.from === 'attach' && done) {
    toast(t('dv.backDone'), {action: {label: t('dv.backAttach'), fn: dvToAttach}, ms: 12000});
  }
  try {
    const d = await api('/api/doc/' + encodeURIComponent(DV.id));
    if (d && d.doc && DV.doc && d.doc.id === DV.doc.id) DV.doc = d.doc;
  } catch (e) {
    /* the view keeps what it has */
  }
  const b = $('dvFolder');
  if (b) b.hidden = !DV.saved;
}

function dvFolder() {
  return docsOpenFolder(hmFolderOf(DV.saved) || DV.outDir);
}

function dvDraft() {
  return docsDraft([DV.id]);
}

// ---- key chooser ----

function dvPickClose(refocus) {
  const p = DV.picker;
  if (!p) return;
  DV.picker = null;
  p.box.remove();
  document.removeEventListener('mousedown', p.outside, true);
  window.removeEventListener('resize', p.resize);
  if (refocus && p.btn.isConnected) p.btn.focus();
}

// The pop-up under a key button: the candidates, then every key by group; for a field also
// "no key" and "leave blank", for a table column "leave blank".
function dvPickKey(btn, target) {
  const again = DV.picker && DV.picker.btn === btn;
  dvPickClose(false);
  if (again) return;
  const isCol = !!target.table;
  const keys = isCol ? DV.cols[target.table.kind] || [] : DV.keys;
  const extra = isCol ? [['', t('dv.colBlank')]] : [['', t('dv.noKey')], ['@skip', t('dv.leaveBlank')]];
  const search = el('input', {class: 'inp', type: 'search', placeholder: t('dv.search'), 'aria-label': t('dv.search')});
  const list = el('div', {class: 'dv-pick-l', role: 'listbox'});
  const box = el('div', {class: 'dv-pick', role: 'dialog', 'aria-label': t('dv.chooseKey')}, search, list);
  const choose = (key) => {
    dvPickClose(true);
    if (isCol) dvPostDoc('table', {id: target.table.id, col: target.col, key});
    else dvSendField(target.field.id, {key}).then((ok) => ok && dvSelect(target.field.id, {}));
  };
  const entry = (key, label, sub) => el('button', {type: 'button', class: 'dv-pick-i', role: 'option', dataset: {key},
    onclick: () => choose(key)}, el('span', {text: label}), sub ? el('span', {class: 'muted', text: sub}) : null);
  const fill = () => {
    const q = search.value.trim().toLowerCase();
    const kids = [];
    const cands = !isCol && !q ? (target.field.cands || []).map((c) => c.key).filter((k) => k) : [];
    if (cands.length) {
      kids.push(el('div', {class: 'dv-pick-g', text: t('dv.looksLike')}));
      for (const k of cands) kids.push(entry(k, dvKeyName(k), (DV.keyMap.get(k) || {}).v || ''));
    }
    const groups = new Map();
    for (const k of keys) {
      if (!dvKeyMatch(k, q)) continue;
      const g = k.group || '';
      if (!groups.has(g)) groups.set(g, []);
      groups.get(g).push(k);
    }
    for (const [g, ks] of groups) {
      kids.push(el('div', {class: 'dv-pick-g', text: isCol ? dvKindName(g) : dvGroupName(g)}));
      for (const k of ks) kids.push(entry(k.key, dvName(k), k.v || ''));
    }
    kids.push(el('div', {class: 'dv-pick-x'}, extra.map(([k, label]) => entry(k, label, ''))));
    put(list, kids);
  };
  search.addEventListener('input', fill);
  box.addEventListener('keydown', (ev) => {
    const items = [...list.querySelectorAll('.dv-pick-i')];
    const at = items.indexOf(document.activeElement);
    if (ev.key === 'Escape') {
      ev.preventDefault();
      ev.stopPropagation();
      dvPickClose(true);
    } else if (ev.key === 'Enter' && ev.target === search) {
      ev.preventDefault();
      if (items[0]) items[0].click();
    } else if (ev.key === 'ArrowDown' || ev.key === 'ArrowUp') {
      ev.preventDefault();
      const next = ev.key === 'ArrowDown' ? Math.min(items.length - 1, at + 1) : at - 1;
      if (next < 0) search.focus();
      else if (items[next]) items[next].focus();
    }
  });
  fill();
  document.body.appendChild(box);
  const r = btn.getBoundingClientRect();
  const maxH = Math.min(460, Math.round(window.innerHeight * 0.7));
  box.style.maxHeight = maxH + 'px';
  const w = box.offsetWidth, h = Math.min(box.offsetHeight, maxH);
  let top = r.bottom + 4;
  if (top + h > window.innerHeight - 8) top = Math.max(8, Math.min(r.top - h - 4, window.innerHeight - h - 8));
  box.style.top = top + 'px';
  box.style.left = Math.max(8, Math.min(r.left, window.innerWidth - w - 8)) + 'px';
  const outside = (ev) => {
    if (!box.contains(ev.target) && ev.target !== btn) dvPickClose(false);
  };
  const resize = () => dvPickClose(false);
  DV.picker = {box, btn, outside, resize};
  document.addEventListener('mousedown', outside, true);
  window.addEventListener('resize', resize);
  search.focus();
}

// ---- audit trail ----

function dvActionName(a) {
  return DV_ACTIONS.includes(a) ? t('dv.act.' + a) : a;
}

async function dvAudit() {
  let d;
  try {
    d = await api('/api/doc/' + encodeURIComponent(DV.id));
  } catch (e) {
    return toastErr(e);
  }
  if (d && d.doc && d.doc.id === DV.id) DV.doc = d.doc;
  const rows = ((d && d.doc && d.doc.audit) || []).slice().reverse();
  const srcName = (s) => (s ? (SOURCES.includes(s) ? t('src.' + s) : s) : '');
  const body = el('div', {class: 'dv-audit'}, el('p', {text: t('dv.auditLead')}),
    rows.length ? el('table', {class: 'tbl'},
      el('thead', {}, el('tr', {}, ['dv.aWhen', 'dv.aAction', 'dv.aLabel', 'dv.aValue'].map((k) => el('th', {text: t(k)})))),
      el('tbody', {}, rows.map((r) => el('tr', {dataset: {action: r.action || ''}},
        el('td', {class: 'nowrap', text: fmtDT(r.at)}),
        el('td', {class: 'dv-a-act', text: dvActionName(r.action)}),
        el('td', {}, el('div', {text: r.label || ''}),
          r.key || r.where ? el('div', {class: 'small muted', text: [r.key, r.where].filter(Boolean).join(' · ')}) : null),
        el('td', {}, el('div', {class: 'dv-a-val', text: r.value || r.note || ''}),
          r.src ? el('div', {class: 'small muted', text: srcName(r.src)}) : null)))))
      : el('div', {class: 'empty', text: t('dv.auditEmpty')}));
  modal({title: t('dv.audit'), body, wide: true, buttons: [
    {label: t('dv.csv'), keep: true, fn: () => download('/api/doc/' + encodeURIComponent(DV.id) + '/audit.csv')},
    {label: t('c.close'), primary: true},
  ]});
}

// ---- Ask AI ----

function dvProvider(p) {
  const v = String(p || '').toLowerCase();
  if (v === 'brinmar') return 'Brinmar · Google Gemini';
  if (v === 'anthropic') return 'Anthropic';
  if (v === 'gemini' || v === 'google') return 'Google Gemini';
  return p || '';
}

// The AI's price text: free, unknown until the reply, or its USD figure.
function dvAIPrice(p) {
  if (p.free) return t('dv.ai.free');
  if (Number(p.apiCost) < 0) return t('dv.ai.after');
  return fmtMoney(p.apiCost, 'USD');
}

// The cost figure and its label.
function dvAICost(p) {
  const ai = dvAIPrice(p);
  if (p.noTariff) return [ai, t('dv.ai.costNoTariff')];
  const link = fmtMoney(p.linkCost, p.currency);
  if (p.free || Number(p.apiCost) < 0) return [link, t('dv.ai.costBoth', ai, link)];
  return [fmtMoney(Number(p.apiCost) + Number(p.linkCost || 0), p.currency), t('dv.ai.costBoth', ai, link)];
}

function dvAIOff(p) {
  const hub = p.hub !== undefined ? !!p.hub : !!BKX.hubAI;
  const text = p.reason === 'ai_budget' ? t('e.ai_budget') : hub ? t('dv.ai.offHub') : t('dv.ai.off');
  modal({title: t('dv.ai.title'), body: text, buttons: [
    {label: t('c.close')},
    {label: hub ? t('dv.ai.hubSettings') : t('dv.ai.settings'), primary: true,
      fn: () => (hub ? openHub('#/settings?ai=1') : go('#/settings?ai=1'))},
  ]});
}

async function dvAskAI() {
  let p;
  try {
    p = await api('/api/doc/' + encodeURIComponent(DV.id) + '/aiplan');
  } catch (e) {
    return toastErr(e);
  }
  p = p || {};
  DV.plan = p;
  if (!p.enabled) return dvAIOff(p);
  if (p.reason) return toast(errText({code: p.reason, api: true}), {err: true});
  const [cost, costLabel] = dvAICost(p);
  const fig = (v, label) => el('div', {class: 'tile'}, el('b', {text: v}), el('span', {text: label}));
  const body = el('div', {class: 'dv-ai'},
    el('p', {text: t('dv.ai.privacy')}),
    el('div', {class: 'tiles dv-ai-figs'},
      p.image ? fig('1', t('dv.ai.scan')) : fig(nf(p.fields, 0), t('dv.ai.fields')),
      fig(fmtSize(p.bytes), t('dv.ai.traffic', fmtSec(p.seconds))),
      fig(cost, costLabel)),
    p.image ? el('p', {class: 'note', text: t('dv.ai.image')}) : null,
    el('div', {class: 'small', text: t('dv.ai.exact')}),
    el('div', {class: 'muted small', text: [p.model, dvProvider(p.provider)].filter(Boolean).join(' · ')}),
    el('pre', {class: 'dv-ai-pre', text: p.preview || ''}));
  const h = modal({title: t('dv.ai.title'), body, wide: true, buttons: [
    {label: t('c.cancel')},
    {label: t('dv.ai.send'), primary: true, fn: (m) => dvAISend(m)},
  ]});
  return h;
}

async function dvAISend(m) {
  const b = m.el.querySelector('[data-primary]');
  b.disabled = true;
  b.textContent = t('dv.ai.wait');
  let r;
  try {
    r = await api('/api/doc/' + encodeURIComponent(DV.id) + '/ai', {body: {}});
  } catch (e) {
    b.disabled = false;
    b.textContent = t('dv.ai.send');
    toastErr(e);
    return false;
  }
  if (r && r.doc) DV.doc = r.doc;
  const n = Number(r && r.n) || 0, u = (r && r.usage) || {};
  const spent = ' (' + fmtSize(u.bytes) + ', ' + (u.free ? t('dv.ai.free') : fmtMoney(u.usd, 'USD')) + ')';
  toast((n ? t('dv.ai.done', n) : t('dv.ai.none')) + spent, {ms: 8000});
  dvDraw();
  return true;
}

// ---- the screen ----

// Fits the two panes to the window height on wide windows.
function dvSize() {
  if (!DV.root) return;
  for (const pane of DV.root.querySelectorAll('.dv-pane-b')) {
    if (window.innerWidth <= 860) {
      pane.style.height = '';
      continue;
    }
    const top = pane.getBoundingClientRect().top;
    pane.style.height = Math.max(420, Math.round(window.innerHeight - top - 18)) + 'px';
  }
}

function dvDraw() {
  const root = DV.root;
  if (!root || !DV.doc) return;
  dvPickClose(false);
  put(root,
    dvHead(),
    dvBanners(),
    el('div', {class: 'dv-panes'},
      el('section', {class: 'dv-pane', 'data-tip': 'preview'},
        el('div', {class: 'dv-pane-h'}, el('h2', {text: t('dv.form')}),
          el('button', {type: 'button', class: 'btn sm', id: 'dvAudit', onclick: dvAudit, text: t('dv.audit')})),
        el('div', {class: 'dv-pane-b dv-preview', onclick: dvPreviewClick})),
      el('section', {class: 'dv-pane', 'data-tip': 'fields'},
        el('div', {class: 'dv-pane-h'}, el('h2', {text: t('dv.fields')})),
        el('div', {class: 'dv-pane-b dv-fbody'}, dvFilterBar(), el('div', {class: 'dv-list'})))));
  dvDrawList();
  dvSize();
  dvPreview();
}

let dvResizeOn = false;

VIEWS.doc = {
  title: () => (DV.doc && (DV.doc.title || DV.doc.name)) || t('dv.title'),
  sub: () => t('dv.sub'),
  async render(root, r, stale) {
    dvPickClose(false);
    const id = r.sub;
    put(root, el('div', {class: 'spinner', role: 'progressbar', 'aria-label': t('c.loading')}));
    if (id !== DV.id) Object.assign(DV, {sel: '', saved: '', forced: false, plan: null});
    DV.id = id;
    DV.root = null;
    DV.doc = null;
    DV.sent = new Map();
    let v;
    try {
      v = await api('/api/doc/' + encodeURIComponent(id));
    } catch (e) {
      if (stale()) return;
      put(root, el('div', {class: 'card err', role: 'alert'}, el('p', {text: errText(e)}),
        el('a', {href: '#/home', text: t('dv.toDocs')})));
      return;
    }
    if (stale()) return;
    DV.doc = v.doc || {};
    dvSetKeys(v.keys);
    DV.cols = v.cols || {};
    DV.plan = v.aiPlan || null;
    DV.outDir = v.outDir || '';
    DV.saved = DV.saved || DV.doc.saved || '';
    DV.from = r.q.get('from') === 'attach' ? 'attach' : '';
    DV.filter = DV_FILTERS.includes(r.q.get('filter')) ? r.q.get('filter') : 'all';
    DV.root = root;
    if (!dvResizeOn) {
      dvResizeOn = true;
      window.addEventListener('resize', debounce(() => {
        dvSize();
        const sheet = DV.root && DV.root.querySelector('.dv-sheet');
        if (sheet && !sheet.querySelector('.pdfprev')) dvFit(sheet);
      }, 120));
    }
    dvDraw();
    routePosted(setTitle());
    const f = r.q.get('f');
    if (f && dvField(f)) dvSelect(f, {focus: true});
  },
  relang() {
    dvDraw();
  },
  leave() {
    dvPickClose(false);
    DV.root = null;
    DV.pseq++;
  },
};

addI18n({
  'dv.title': ['Документ', 'Document'],
  'dv.sub': ['Проверьте поля и сохраните заполненный бланк', 'Check the fields and save the filled form'],
  'dv.toDocs': ['← К документам', '← Documents'],
  'dv.backAttach': ['← Вложения', '← Attachments'],
  'dv.dateStyle': ['Формат дат', 'Date style'],
  'dv.dateForm': ['Даты как в бланке: {0}', 'Dates as on form: {0}'],
  'dv.dateDefault': ['Даты по умолчанию: {0}', 'Default dates: {0}'],
  'dv.askAI': ['Спросить ИИ', 'Ask AI'],
  'dv.draft': ['Письмо агенту', 'E-mail to agent'],
  'dv.folder': ['Открыть папку', 'Open folder'],
  'dv.save': ['Сохранить заполненный', 'Save filled'],
  'dv.memory': ['Этот бланк уже встречался — заполнен по памяти.', 'Seen this form before — filled from memory.'],
  'dv.memoryCheck': ['Проверьте только то, что изменилось.', 'Only check what changed.'],
  'dv.similar': ['Похожий бланк: совпадает {0}% подписей', 'Similar form: {0}% of labels match'],
  'dv.notForm': ['Похоже, это документ, а не бланк — заполнять нечего',
    'This looks like a document, not a form — nothing to fill'],
  'dv.notFormText': ['В нём есть текст и таблицы для чтения и нет пустых мест. Если это всё же бланк, поищите поля вручную.',
    'It has text and tables to read and no blanks to fill. If it is a form after all, look for the fields by hand.'],
  'dv.force': ['Всё равно найти поля', 'Find fields anyway'],
  'dv.forced': ['Поля искали вручную — пустых мест не найдено. Введите значения в Brinmar PDF или спросите ИИ.',
    'Searched for fields by hand — no blanks found. Type the values in Brinmar PDF or ask the AI.'],
  'dv.forceFound': ['Найдено полей: {0} — проверьте их', 'Fields found: {0} — please check them'],
  'dv.fromAttach': ['Открыто из «Вложений»: исправьте поля, нажмите «Сохранить заполненный» и вернитесь — вложение обновится само.',
    'Opened from Attachments: fix the fields, press “Save filled” and go back — the attachment updates by itself.'],
  'dv.note.scanOk': ['Скан распознан на этом компьютере. Значения будут напечатаны поверх скана, как в PDF без полей — проверьте жёлтые поля.',
    'Scan recognized on this computer. Values will be printed over the scan, like a PDF without fields — check the yellow fields.'],
  'dv.note.scanEmpty': ['Скан распознан на этом компьютере, но текста почти нет — пустых мест не найдено. Спросите ИИ или введите значения в Brinmar PDF.',
    'Scan recognized on this computer, but there is almost no text — no blanks found. Ask the AI or type the values in Brinmar PDF.'],
  'dv.note.scanWait': ['Это скан. Текст распознаётся на этом компьютере — без интернета и ИИ, обычно 5–20 секунд на страницу. Поля появятся сами.',
    'This is a scan. Recognizing the text on this computer — no internet, no AI, usually 5–20 seconds per page. Fields will appear by themselves.'],
  'dv.note.scanFail': ['Это скан — в нём нет ни текста, ни полей. Распознайте текст в Brinmar PDF и перетащите результат сюда или спросите ИИ (нужно согласие на изображения).',
    'This is a scan — it has no text or fields. Run OCR in Brinmar PDF and drop the result here, or ask the AI (needs the image opt-in).'],
  'dv.note.scanFailHub': ['Это скан — в нём нет ни текста, ни полей. Распознайте текст в Brinmar PDF (Все инструменты → Распознать текст) и перетащите результат сюда.',
    'This is a scan — it has no text or fields. Recognize the text in Brinmar PDF (All tools → Recognize text) and drop the result here.'],
  'dv.note.flat': ['PDF без полей: значения печатаются поверх бланка — уверенность ниже, проверьте расположение в просмотре.',
    'PDF without fields: values are printed on top of the form — lower confidence, check the placement in the preview.'],
  'dv.note.legacy': ['Это старый формат (.{0}), а Microsoft Office не найден. Откройте файл в Word/Excel и сохраните как .docx/.xlsx — или установите LibreOffice.',
    'This is a legacy format (.{0}) and Microsoft Office was not found. Open it in Word/Excel and save as .docx/.xlsx — or install LibreOffice.'],
  'dv.note.legacyX': ['Старый формат (.{0}): будет сохранён как .{0}x (Настройки).', 'Legacy format (.{0}): will be saved as .{0}x (Settings).'],
  'dv.note.legacySame': ['Старый формат (.{0}) открыт через Office; он будет сохранён обратно как .{0}.',
    'Legacy format (.{0}) opened via Office; it will be saved back as .{0}.'],
  'dv.form': ['Бланк', 'Form'],
  'dv.fields': ['Поля', 'Fields'],
  'dv.audit': ['Журнал документа', 'Audit trail'],
  'dv.f.all': ['Все', 'All'],
  'dv.f.check': ['Проверить', 'To check'],
  'dv.f.ok': ['Готово', 'Ready'],
  'dv.f.skip': ['Пустые', 'Blank'],
  'dv.noFieldsDoc': ['Полей нет — это документ для чтения.', 'No fields — this is a document to read.'],
  'dv.noFields': ['В этом фильтре полей нет', 'No fields in this filter'],
  'dv.noKey': ['Без ключа — ввести', 'No key — type it'],
  'dv.leaveBlank': ['Оставить пустым', 'Leave blank'],
  'dv.colBlank': ['— оставить пустым —', '— leave blank —'],
  'dv.leftBlank': ['оставлено пустым', 'left blank'],
  'dv.fillIn': ['заполнить', 'fill in'],
  'dv.phKey': ['нет в судовом файле — введите', 'not in ship file — type it'],
  'dv.phValue': ['значение', 'value'],
  'dv.max': ['В это поле бланка входит не больше {0} знаков', 'This form field holds at most {0} characters'],
  'dv.remember': ['запомнить', 'remember'],
  'dv.custom': ['＋ Добавить в судовой файл как новое поле', '＋ Add to ship file as a new field'],
  'dv.customDone': ['Новое поле судового файла: «{0}»', 'New ship-file field: “{0}”'],
  'dv.source': ['Источник: {0}', 'Source: {0}'],
  'dv.at': ['где: {0}', 'at: {0}'],
  'dv.page': ['с. {0}', 'p. {0}'],
  'dv.why.template': ['по памяти этого бланка', "from this form's memory"],
  'dv.why.synonym': ['выученная подпись', 'learned label'],
  'dv.why.ctx': ['по разделу «{0}»', 'by section “{0}”'],
  'dv.why.generic': ['общая подпись — проверьте', 'generic label — check'],
  'dv.why.ambiguous': ['может быть одним из нескольких полей — проверьте', 'could be several fields — check'],
  'dv.why.answer': ['ваш прежний ответ', 'your earlier answer'],
  'dv.why.ai': ['предложено ИИ — проверьте', 'suggested by AI — check'],
  'dv.why.unknown': ['не знаю это поле — выберите ключ или введите', "don't know this one — choose a key or type"],
  'dv.why.nodata': ['ключ ясен, но в судовом файле пусто', 'key is clear but the ship file is empty'],
  'dv.why.skip': ['подпись, печать или «для служебных отметок»', 'signature, stamp or “official use”'],
  'dv.why.prefilled': ['уже заполнено в бланке', 'already filled in on the form'],
  'dv.why.manual': ['ваш выбор', 'your choice'],
  'dv.why.ocrok': ['скан, но значение точно как в судовом файле', 'scan, but the value is exactly the ship file'],
  'dv.why.noopt': ['такого варианта в бланке нет — выберите', "not one of the form's options — choose one"],
  'dv.kind.crew': ['Судовая роль', 'Crew list'],
  'dv.kind.ports': ['Последние 10 портов', 'Last 10 ports'],
  'dv.kind.certs': ['Сертификаты', 'Certificates'],
  'dv.kind.stores': ['Судовые запасы', "Ship's stores"],
  'dv.t.head': ['{0}: строк из судового файла — {1}', '{0}: {1} {1|row|rows} from the ship file'],
  'dv.t.noRows': ['Для этой таблицы в судовом файле нет строк', 'No rows for this table in the ship file'],
  'dv.t.add': ['в бланке строк: {0} — ещё {1} добавятся в том же стиле', 'the form has {0} {0|row|rows} — {1} will be added in the same style'],
  'dv.t.rows': ['в бланке строк: {0}', 'the form has {0} {0|row|rows}'],
  'dv.search': ['Поиск: название, значение…', 'Search: name, value…'],
  'dv.chooseKey': ['Выбор ключа', 'Choose a key'],
  'dv.looksLike': ['Похоже на', 'Looks like'],
  'dv.other': ['Другое', 'Other'],
  'dv.backDone': ['Назад во «Вложения» — файл там уже обновлён', 'Back to Attachments — the file there is already updated'],
  'dv.auditLead': ['Каждое значение, записанное в файл, каждая правка, ответ ИИ и письмо — со временем и источником.',
    'Every value written into the file, every edit, AI answer and e-mail — with time and source.'],
  'dv.auditEmpty': ['Пока пусто — журнал заполняется по мере правок и сохранений.', 'Empty so far — it fills as you edit and save.'],
  'dv.aWhen': ['Когда', 'When'],
  'dv.aAction': ['Действие', 'Action'],
  'dv.aLabel': ['Подпись в бланке', 'Label on the form'],
  'dv.aValue': ['Значение', 'Value'],
  'dv.csv': ['Скачать CSV', 'Download CSV'],
  'dv.act.write': ['записано', 'written'],
  'dv.act.edit': ['исправлено', 'edited'],
  'dv.act.key': ['выбрано поле', 'field chosen'],
  'dv.act.accept': ['принято', 'accepted'],
  'dv.act.custom': ['своё поле', 'custom field'],
  'dv.act.ai': ['ИИ', 'AI'],
  'dv.act.save': ['сохранено', 'saved'],
  'dv.act.draft': ['черновик письма', 'e-mail draft'],
  'dv.ai.title': ['Спросить ИИ о сомнительных полях', 'Ask the AI about doubtful fields'],
  'dv.ai.off': ['ИИ-помощник выключен. Его можно включить в Настройках, когда судно в сети.',
    'The AI helper is off. You can enable it in Settings when the ship is online.'],
  'dv.ai.offHub': ['ИИ-помощник выключен или не настроен. Он настраивается в «Настройки Brinmar → ИИ-помощник».',
    'The AI helper is off or not set up. It is configured in “Brinmar Settings → AI helper”.'],
  'dv.ai.settings': ['Открыть настройки', 'Open Settings'],
  'dv.ai.hubSettings': ['Настройки Brinmar → ИИ', 'Brinmar Settings → AI'],
  'dv.ai.privacy': ['Отправляются только подписи бланка и названия полей судового файла. Данные судна и экипажа не покидают судно — значения программа подставит сама.',
    'Only the form labels and the names of ship-file fields are sent. No ship or crew data leaves the ship — the program fills in the values itself.'],
  'dv.ai.fields': ['полей', 'fields'],
  'dv.ai.scan': ['скан', 'scan'],
  'dv.ai.traffic': ['трафик, ≈ {0}', 'traffic, ≈ {0}'],
  'dv.ai.free': ['бесплатно', 'free'],
  'dv.ai.after': ['цена будет видна после ответа', 'cost shown after the reply'],
  'dv.ai.costNoTariff': ['≈ цена ИИ (тариф связи не задан)', '≈ AI cost (no link tariff set)'],
  'dv.ai.costBoth': ['≈ ИИ + связь ({0} + {1})', '≈ AI + link cost ({0} + {1})'],
  'dv.ai.image': ['Скан: будет отправлено изображение страницы (согласие дано в Настройках).',
    'Scan: the page image will be sent (opt-in given in Settings).'],
  'dv.ai.exact': ['Что именно отправляется:', 'Exactly what is sent:'],
  'dv.ai.send': ['Отправить', 'Send'],
  'dv.ai.wait': ['Ждём ответа ИИ…', 'Waiting for the AI…'],
  'dv.ai.done': ['ИИ предложил ключи для полей: {0} — они жёлтые, проверьте. Подтверждённые запоминаются.',
    'The AI suggested keys for {0} {0|field|fields} — they are yellow, please check. Confirmed ones are remembered.'],
  'dv.ai.none': ['ИИ тоже не нашёл подходящих полей — введите значения сами, программа их запомнит.',
    'The AI found no matching fields either — type the values yourself, the program will remember them.'],
});
