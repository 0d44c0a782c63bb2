// The documents page (#/home): the drop zone, the ship file's completeness card, the latest
// documents grouped by batch with the batch actions, and the client actions the document view
// reuses (upload, save, open folder, draft to the agent). Names, titles and warnings come from
// files and the server: they are set as text, never as markup.
'use strict';

var HM = {root: null, docs: null, listErr: null, batch: lsGet('bkx-batch') || '', group: null, upload: null, drag: 0,
  earlierOpen: false};

const HM_CHIPS = ['XLSX', 'XLS', 'DOCX', 'DOC', 'PDF', 'JPG', 'PNG', 'MSG', 'EML', 'ZIP'];
const HM_WARN = {scan: 'hm.w.scan', flat: 'hm.w.flat', legacy_no_office: 'hm.w.legacy', bad_file: 'hm.w.bad',
  pdf_lib: 'hm.w.pdfLib', encrypted: 'hm.w.encrypted', flat_nothing: 'hm.w.flatNothing', not_form: 'hm.w.notForm'};

// ---- rules (no DOM) ----

// A batch id for one drop: the program's time as yyyymmddhhmmss (UTC), "-" and four random
// lower-case letters or digits; `rand` gives numbers in [0, 1).
function hmBatchId(ms, rand) {
  const d = new Date(ms);
  const p = (n, w) => String(n).padStart(w || 2, '0');
  const abc = 'abcdefghijklmnopqrstuvwxyz0123456789';
  let tail = '';
  for (let i = 0; i < 4; i++) tail += abc[Math.floor(rand() * abc.length) % abc.length];
  return p(d.getUTCFullYear(), 4) + p(d.getUTCMonth() + 1) + p(d.getUTCDate()) + p(d.getUTCHours()) +
    p(d.getUTCMinutes()) + p(d.getUTCSeconds()) + '-' + tail;
}

function hmRandom() {
  const c = window.crypto;
  if (c && c.getRandomValues) return c.getRandomValues(new Uint32Array(1))[0] / 4294967296;
  return Math.random();
}

// A scan in which no field was found: left out of the batch actions and shown without counts.
function hmBlankScan(d) {
  const c = d.counts || {};
  return d.format === 'scan' && (Number(c.total) || 0) - (Number(d.tables) || 0) <= 0;
}

function hmShowCounts(d) {
  const warn = Array.isArray(d.warn) ? d.warn : [];
  return !hmBlankScan(d) && !warn.includes('not_form') && d.format !== 'legacy' && d.format !== 'unsupported';
}

// The folder of a saved file's path (either separator).
function hmFolderOf(p) {
  const s = String(p || '');
  const i = Math.max(s.lastIndexOf('/'), s.lastIndexOf('\\'));
  return i > 0 ? s.slice(0, i) : '';
}

// One batch of a list: its documents, the ids the batch actions take (no blank scans), its folder
// (that of its first saved file), and the documents of the other batches.
function hmSplit(list, batch) {
  const cur = list.filter((d) => d.batch === batch);
  const saved = cur.find((d) => d.saved);
  return {batch, cur, earlier: list.filter((d) => d.batch !== batch),
    ids: cur.filter((d) => !hmBlankScan(d)).map((d) => d.id), folder: saved ? hmFolderOf(saved.saved) : ''};
}

// The list grouped by batch in list order; the current batch is the remembered one while it
// exists, else the newest.
function hmGroup(docs, remembered) {
  const list = Array.isArray(docs) ? docs : [];
  const batch = list.some((d) => d.batch === remembered) ? remembered : list.length ? list[0].batch : '';
  return hmSplit(list, batch);
}

// The first warning of a document that has a text; "flat" only for a flat PDF.
function hmWarn(d) {
  for (const w of Array.isArray(d.warn) ? d.warn : []) {
    if (!w || (w === 'flat' && d.format !== 'pdf-flat')) continue;
    return Object.hasOwn(HM_WARN, w) ? t(HM_WARN[w]) : w;
  }
  return '';
}

// The ship card's heading: "from Brinmar Mail" when the mail application's part is the larger.
function hmShipHead(c, mail) {
  const pct = Number(c && c.pct) || 0, fromMail = Number(c && c.mailPct) || 0;
  const own = Math.max(0, pct - fromMail);
  return mail && mail.found && fromMail > 0 && fromMail >= own ? t('hm.shipMail', nf(pct, 0)) : t('hm.ship', nf(pct, 0));
}

// The toast of a save reply for the ids asked: [text, options of the toast].
function hmSaveToast(r, ids) {
  const res = Array.isArray(r && r.results) ? r.results : [];
  const asX = res.filter((x) => x.asX);
  if (asX.length) return [t('hm.asX', asX.map((x) => x.name).join(', ')), {ms: 9000}];
  const ok = res.filter((x) => x.path && !x.err).length;
  const msg = ok === ids.length ? t('hm.saved', nf(ok, 0)) : t('hm.savedOf', nf(ok, 0), nf(ids.length, 0));
  const folder = r && r.folder;
  return [msg, folder ? {action: {label: t('hm.folder'), fn: () => docsOpenFolder(folder)}} : {}];
}

function hmDraftText(r) {
  if (r && r.result && r.result.mode === 'file') return t('hm.draftFile');
  return r && r.reply ? t('hm.draftReply') : t('hm.draftNew');
}

// The line of an upload error: the file, then the code's text (else the code itself).
function hmUploadErr(name, code) {
  return name + ': ' + (code && has('e.' + code) ? t('e.' + code) : code || t('err.generic'));
}

// ---- client actions (the document view uses them too) ----

// Saves the filled files of `ids`; the reply, or null after a failure shown.
async function docsSave(ids, fromBar) {
  let r;
  try {
    r = await api('/api/save', {body: {ids}});
  } catch (e) {
    toastErr(e);
    return null;
  }
  const [msg, opts] = hmSaveToast(r, ids);
  toast(msg, opts);
  await hmRefreshState();
  if (fromBar && HM.root) await VIEWS.home.refreshList();
  return r;
}

async function docsOpenFolder(path) {
  try {
    await api('/api/openfolder', {body: {path: path || ''}});
    return true;
  } catch (e) {
    toastErr(e);
    return false;
  }
}

// A reply-all or a new draft to the agent with the filled files of `ids`.
async function docsDraft(ids) {
  let r;
  try {
    r = await api('/api/draft', {body: {ids}});
  } catch (e) {
    toastErr(e);
    return null;
  }
  toast(hmDraftText(r), {ms: 7000});
  return r;
}

async function hmRefreshState() {
  try {
    await loadState();
  } catch (e) {
    /* the last state stays */
  }
  renderChrome();
  if (ROUTE.name === 'home') setTitle();
}

// The batch bar's folder: the batch's saved files, else the next save's folder.
async function hmOpenFolder() {
  let path = HM.group && HM.group.folder;
  if (!path) {
    try {
      path = (await loadState()).outDir || '';
    } catch (e) {
      return toastErr(e);
    }
  }
  await docsOpenFolder(path);
}

// Uploads files one request each under one new batch; pending rows give way to the documents.
async function docsUpload(files) {
  const list = files.filter((f) => f && f.name && !f.name.startsWith('~$'));
  if (!list.length) return;
  const batch = hmBatchId(nowMs(), hmRandom);
  HM.batch = batch;
  lsSet('bkx-batch', batch);
  const up = {batch, items: list.map((f) => ({name: f.name, docs: null, gone: false}))};
  HM.upload = up;
  if (ROUTE.name !== 'home') go('#/home');
  else hmDrawResults();
  const errors = [];
  for (let i = 0; i < list.length; i++) {
    const item = up.items[i];
    const form = new FormData();
    form.append('batch', batch);
    form.append('files', list[i], list[i].name);
    try {
      const r = await api('/api/upload', {form});
      item.docs = Array.isArray(r && r.docs) ? r.docs : [];
      for (const e of Array.isArray(r && r.errors) ? r.errors : []) errors.push(hmUploadErr(e.name, e.code));
    } catch (e) {
      item.gone = true;
      errors.push(list[i].name + ': ' + errText(e));
    }
    if (HM.upload === up) hmDrawResults();
  }
  if (errors.length) toast(t('hm.failed', errors.join('; ')), {err: true});
  await hmRefreshState();
  if (HM.upload === up) {
    HM.docs = hmWithLanded(up, HM.docs).list;  // kept even when the refresh below fails
    HM.upload = null;
  }
  if (HM.root) await VIEWS.home.refreshList();
}

// ---- drawing ----

function hmRow(d) {
  const fmtKey = 'fmt.' + d.format;
  const conv = d.legacy && d.format !== 'legacy' ? '.' + d.legacy : '';
  const line = [has(fmtKey) ? t(fmtKey) : d.format || '', conv, d.title && d.title !== d.name ? d.title : '']
    .filter(Boolean).join(' · ');
  const warn = hmWarn(d);
  let counts = null;
  if (hmShowCounts(d)) {
    counts = el('span', {class: 'hm-counts'});
    counts.innerHTML = countsHTML(d.counts);  // numbers only, escaped
  }
  const tags = [d.fromMemory ? el('span', {class: 'badge', text: t('hm.tagMemory')}) : null,
    Number(d.addRows) > 0 ? el('span', {class: 'badge', text: t('hm.tagRows', nf(d.addRows, 0))}) : null,
    toMs(d.savedAt) !== null ? el('span', {class: 'badge good', text: t('hm.tagSaved')}) : null];
  return el('a', {class: 'hm-row', href: '#/doc/' + encodeURIComponent(d.id), dataset: {id: d.id}},
    fmtIcon(d.name, d.format, d.legacy),
    el('div', {class: 'hm-main'}, el('b', {class: 'hm-name', text: d.name || ''}),
      el('div', {class: 'hm-line', text: line}), warn ? el('div', {class: 'hm-warn', text: warn}) : null),
    counts, el('span', {class: 'hm-tags'}, tags));
}

function hmPendingRow(name) {
  return el('div', {class: 'hm-row pending', role: 'status'}, el('span', {class: 'hm-spin', 'aria-hidden': 'true'}),
    el('div', {class: 'hm-main'}, el('b', {class: 'hm-name', text: name}),
      el('div', {class: 'hm-line', text: t('hm.analysing')})));
}

function hmDrop() {
  const zone = el('div', {class: 'hm-drop', id: 'hmDrop', role: 'button', tabindex: '0', dataset: {tip: 'drop'},
    'aria-label': t('hm.dropH'),
    onclick: (ev) => {
      if (!ev.target.closest('button, a')) hmPick();
    },
    onkeydown: (ev) => {
      if (ev.target === zone && (ev.key === 'Enter' || ev.key === ' ')) {
        ev.preventDefault();
        hmPick();
      }
    }},
  icon('upload'),
  el('h2', {text: t('hm.dropH')}),
  el('p', {class: 'hm-drop-t', text: t('hm.dropT')}),
  el('div', {class: 'hm-chips'}, HM_CHIPS.map((c) => el('span', {class: 'hm-chip', text: c}))),
  el('div', {class: 'row hm-drop-acts'},
    el('button', {type: 'button', class: 'btn primary', id: 'hmPick', onclick: hmPick, text: t('hm.pick')}),
    el('a', {class: 'btn link', id: 'hmOutlook', href: '#/outlook', dataset: {tip: 'outlook'}, text: t('hm.outlook')})));
  if (HM.drag > 0) zone.classList.add('drag');
  return zone;
}

function hmShipCard() {
  const s = STATE || {};
  const c = s.completeness || {}, m = s.mail || {};
  const pct = Number(c.pct) || 0, fromMail = Math.min(pct, Number(c.mailPct) || 0);
  const seg = (cls, w, label) => {
    const n = el('span', {class: cls, title: label});
    n.style.width = Math.max(0, Math.min(100, w)) + '%';
    return n;
  };
  const legend = (cls, key) => el('span', {class: 'hm-leg'}, el('i', {class: cls}), t(key));
  const line = m.found
    ? el('div', {class: 'hm-mail', id: 'hmMail'}, el('b', {text: 'Brinmar Mail'}),
      t('hm.mailLine', nf(m.keys, 0), nf(m.crew, 0), nf(m.certs, 0), relTime(m.at)))
    : el('div', {class: 'hm-mail', id: 'hmMail', text: t('hm.noMail')});
  return el('div', {class: 'card hm-ship', id: 'hmShip'},
    el('div', {class: 'hm-pct', id: 'hmPct', text: nf(pct, 0) + '%'}),
    el('div', {class: 'hm-ship-main'},
      el('h3', {id: 'hmShipHead', text: hmShipHead(c, m)}),
      el('div', {class: 'hm-bar', role: 'meter', 'aria-valuenow': String(pct), 'aria-valuemin': '0', 'aria-valuemax': '100'},
        seg('hm-b-mail', fromMail, t('hm.legMail')), seg('hm-b-own', pct - fromMail, t('hm.legOwn'))),
      el('div', {class: 'hm-legend'}, legend('hm-b-mail', 'hm.legMail'), legend('hm-b-own', 'hm.legOwn'),
        legend('hm-b-empty', 'hm.legEmpty')),
      line,
      el('div', {class: 'row hm-ship-acts'},
        el('a', {class: 'btn', id: 'hmShipOpen', href: '#/ship', text: t('hm.openShip')}),
        el('span', {class: 'muted small', text: t('hm.weighted')}))));
}

// The documents an upload has brought so far, first, then the others of a list; and their ids.
function hmWithLanded(up, docs) {
  const landed = up.items.flatMap((it) => it.docs || []);
  const ids = new Set(landed.map((d) => d.id));
  return {list: landed.concat((docs || []).filter((d) => !ids.has(d.id))), ids};
}

// The batch shown with its rows. During an upload its batch is the current one: its files in
// order, each a pending row until its documents land.
function hmShown() {
  const docs = Array.isArray(HM.docs) ? HM.docs : [];
  const up = HM.upload;
  if (!up) {
    const g = hmGroup(docs, HM.batch);
    g.rows = g.cur.map(hmRow);
    return g;
  }
  const {list, ids} = hmWithLanded(up, docs);
  const g = hmSplit(list, up.batch);
  g.rows = [];
  for (const it of up.items) {
    if (!it.gone) g.rows.push(...(it.docs ? it.docs.map(hmRow) : [hmPendingRow(it.name)]));
  }
  for (const d of g.cur) if (!ids.has(d.id)) g.rows.push(hmRow(d));
  return g;
}

function hmResults() {
  if (HM.docs === null && !HM.upload) {
    return el('div', {class: 'card hm-results', id: 'hmResults'}, el('h3', {text: t('hm.latest')}),
      HM.listErr ? el('div', {class: 'card err', role: 'alert', text: errText(HM.listErr)})
        : el('div', {class: 'spinner', role: 'progressbar', 'aria-label': t('c.loading')}));
  }
  const g = hmShown();
  HM.group = g;
  const none = !g.rows.length && !g.earlier.length;
  const bar = el('div', {class: 'hm-bar-acts', id: 'hmBatchBar', dataset: {tip: 'savebar'}},
    el('button', {type: 'button', class: 'btn primary', id: 'hmSave', disabled: !g.ids.length,
      onclick: () => docsSave(g.ids, true), text: t('hm.save')}),
    el('button', {type: 'button', class: 'btn', id: 'hmFolder', onclick: hmOpenFolder, text: t('hm.folder')}),
    el('button', {type: 'button', class: 'btn', id: 'hmDraft', disabled: !g.ids.length,
      onclick: () => docsDraft(g.ids), text: t('hm.draft')}));
  let earlier = null;
  if (g.earlier.length) {
    earlier = el('details', {class: 'hm-earlier', id: 'hmEarlier', open: HM.earlierOpen,
      ontoggle: () => (HM.earlierOpen = earlier.open)},
    el('summary', {text: t('hm.earlier', nf(g.earlier.length, 0))}), g.earlier.map(hmRow));
  }
  return el('div', {class: 'card hm-results', id: 'hmResults'},
    el('h3', {text: t('hm.latest')}),
    none ? el('div', {class: 'empty', id: 'hmEmpty', text: t('hm.empty')})
      : el('div', {class: 'hm-rows', id: 'hmRows', dataset: {tip: 'rows'}}, g.rows),
    g.rows.length ? bar : null,
    earlier);
}

function hmDrawResults() {
  if (!HM.root) return;
  const old = HM.root.querySelector('#hmResults');
  const card = hmResults();
  if (old) old.replaceWith(card);
  else HM.root.appendChild(card);
}

function hmDraw() {
  if (!HM.root) return;
  put(HM.root, hmDrop(), hmShipCard(), hmResults());
}

function hmPick() {
  const inp = $('pickForms');
  if (inp) inp.click();
}

// ---- files from the picker and from drops ----

function hmEntryFiles(entry, out) {
  if (!entry) return Promise.resolve();
  if (entry.isFile) {
    return new Promise((resolve) => entry.file((f) => {
      out.push(f);
      resolve();
    }, () => resolve()));
  }
  if (!entry.isDirectory) return Promise.resolve();
  const reader = entry.createReader();
  return new Promise((resolve) => {
    const next = () => reader.readEntries(async (batch) => {
      if (!batch.length) return resolve();
      for (const e of batch) await hmEntryFiles(e, out);
      next();
    }, () => resolve());
    next();
  });
}

// The files of a drop: folders read recursively, else the plain list. The entries must be taken
// before the drop event returns.
async function hmDropFiles(dt) {
  const entries = Array.from(dt.items || []).filter((it) => it.kind === 'file')
    .map((it) => (it.webkitGetAsEntry ? it.webkitGetAsEntry() : null)).filter(Boolean);
  const plain = Array.from(dt.files || []);
  if (!entries.length) return plain;
  const out = [];
  for (const e of entries) await hmEntryFiles(e, out);
  return out.length ? out : plain;
}

function hmHasFiles(ev) {
  const types = ev.dataTransfer && ev.dataTransfer.types;
  return !!types && Array.from(types).includes('Files');
}

function hmDragMark() {
  const z = $('hmDrop');
  if (z) z.classList.toggle('drag', HM.drag > 0);
}

function hmListen() {
  window.addEventListener('dragenter', (ev) => {
    if (!hmHasFiles(ev)) return;
    HM.drag++;
    hmDragMark();
  });
  window.addEventListener('dragleave', (ev) => {
    if (!hmHasFiles(ev)) return;
    HM.drag = Math.max(0, HM.drag - 1);
    hmDragMark();
  });
  window.addEventListener('dragover', (ev) => {
    if (hmHasFiles(ev)) ev.preventDefault();
  });
  window.addEventListener('drop', (ev) => {
    if (!hmHasFiles(ev)) return;
    ev.preventDefault();
    HM.drag = 0;
    hmDragMark();
    const got = hmDropFiles(ev.dataTransfer);
    got.then((files) => {
      if (typeof ptDropHere === 'function' && ptDropHere() && typeof ptDrop === 'function') return ptDrop(files);
      return docsUpload(files);
    }).catch(toastErr);
  });
  const inp = $('pickForms');
  if (inp) {
    inp.addEventListener('change', () => {
      const files = Array.from(inp.files || []);
      inp.value = '';
      docsUpload(files).catch(toastErr);
    });
  }
}

if (typeof document !== 'undefined' && document.getElementById) hmListen();

function hmSub() {
  const s = STATE || {};
  const name = [s.prefix, s.vessel].filter(Boolean).join(' ');
  if (!name) return t('hm.subNone');
  return s.port ? name + ' · ' + s.port : name;
}

VIEWS.home = {
  title: () => t('hm.title'),
  sub: () => hmSub(),
  // The drop zone and the ship card at once; the list when it comes.
  async render(root) {
    HM.root = root;
    HM.listErr = null;
    hmDraw();
    await VIEWS.home.refreshList();
  },
  // Reads the list again; a failure leaves it as it was. Tells whether it was read.
  async refreshList() {
    let docs;
    try {
      docs = await api('/api/docs');
    } catch (e) {
      if (HM.docs === null) HM.listErr = e;
      hmDrawResults();
      return false;
    }
    HM.docs = Array.isArray(docs) ? docs : [];
    HM.listErr = null;
    hmDrawResults();
    return true;
  },
  relang() {
    hmDraw();
  },
  leave() {
    HM.root = null;
  },
};

addI18n({
  'hm.title': ['Документы', 'Documents'],
  'hm.subNone': ['Бланки агента заполняются из судового файла', "Agent's forms are filled from the ship file"],
  'hm.dropH': ['Перетащите документы агента', "Drop the agent's documents"],
  'hm.dropT': ['Несколько файлов или целую папку, вложения прямо из Outlook или целые письма (.msg). Около секунды на бланк.',
    'Several files or a whole folder, attachments straight from Outlook, or whole e-mails (.msg). About a second per form.'],
  'hm.pick': ['Выбрать файлы', 'Choose files'],
  'hm.outlook': ['Взять из Outlook', 'Take from Outlook'],
  'hm.ship': ['Судовой файл заполнен на {0}%', 'Ship file is {0}% complete'],
  'hm.shipMail': ['Судовой файл заполнен на {0}% — из Brinmar Mail', 'Ship file is {0}% complete — from Brinmar Mail'],
  'hm.legMail': ['из Brinmar Mail', 'from Brinmar Mail'],
  'hm.legOwn': ['введено здесь', 'entered here'],
  'hm.legEmpty': ['пусто', 'empty'],
  'hm.mailLine': [': полей {0}, экипаж {1}, сертификаты {2} · {3}', ': {0} {0|field|fields}, crew {1}, certificates {2} · {3}'],
  'hm.noMail': ['Brinmar Mail на этом ПК не найден — заполните судовой файл один раз, и дальше всё заполняется из него.',
    'Brinmar Mail was not found on this PC — fill in the ship file once and everything is filled in from then on.'],
  'hm.openShip': ['Открыть судовой файл', 'Open ship file'],
  'hm.weighted': ['Процент учитывает, как часто поле встречается в портовых бланках.',
    'The percentage is weighted by how often each field appears on port forms.'],
  'hm.latest': ['Последние документы', 'Latest documents'],
  'hm.empty': ['Здесь появятся бланки, которые вы перетащите.', 'Forms you drop will appear here.'],
  'hm.save': ['Сохранить заполненные', 'Save filled'],
  'hm.folder': ['Открыть папку', 'Open folder'],
  'hm.draft': ['Письмо агенту в Outlook', 'E-mail to agent in Outlook'],
  'hm.earlier': ['Ранее: {0}', 'Earlier: {0}'],
  'hm.analysing': ['Анализ…', 'Analysing…'],
  'hm.tagMemory': ['по памяти', 'from memory'],
  'hm.tagRows': ['+{0} строк', '+{0} {0|row|rows}'],
  'hm.tagSaved': ['сохранён', 'saved'],
  'hm.w.scan': ['Это скан — текста нет. Распознайте его в Brinmar PDF или спросите ИИ.',
    'This is a scan — no text. Run OCR in Brinmar PDF, or ask the AI.'],
  'hm.w.flat': ['PDF без полей — значения печатаются поверх; проверьте расположение. Кириллица печатается латиницей.',
    'PDF without fields — values are printed on top; check the placement. Cyrillic is printed in Latin letters.'],
  'hm.w.legacy': ['Старый формат (.doc/.xls), а Microsoft Office не найден.',
    'Legacy format (.doc/.xls) and Microsoft Office was not found.'],
  'hm.w.bad': ['Файл не открылся — повреждён или это не бланк.', 'The file did not open — damaged or not a form.'],
  'hm.w.pdfLib': ['PDF не открылся: не загрузилась библиотека PDF программы — переустановите Brinmar.',
    "The PDF did not open: the program's PDF library did not load — reinstall Brinmar."],
  'hm.w.encrypted': ['PDF защищён паролем.', 'The PDF is password-protected.'],
  'hm.w.flatNothing': ['В этом PDF не найдено пустых мест.', 'No blank places found in this PDF.'],
  'hm.w.notForm': ['Похоже на документ, а не бланк — заполнять нечего',
    'This looks like a document, not a form — nothing to fill'],
  'hm.failed': ['Не удалось: {0}', 'Failed: {0}'],
  'hm.asX': ['Office не найден — {0} сохранены как .docx/.xlsx', 'Office not found — {0} saved as .docx/.xlsx'],
  'hm.saved': ['Файлы сохранены: {0}', 'Files saved: {0}'],
  'hm.savedOf': ['Сохранено {0} из {1}', 'Saved {0} of {1}'],
  'hm.draftFile': ['Черновик сохранён (.eml) и открыт в почтовой программе', 'Draft saved (.eml) and opened in your mail app'],
  'hm.draftReply': ['В Outlook открыт «Ответить всем» с заполненными файлами — проверьте и нажмите «Отправить»',
    'Reply All opened in Outlook with the filled files — check it and press Send'],
  'hm.draftNew': ['Черновик открыт в Outlook — проверьте и нажмите «Отправить»', 'Draft opened in Outlook — check it and press Send'],
});
