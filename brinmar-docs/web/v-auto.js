// Added to the pages the other view scripts draw: recognition of waiting scans, the missing-data
// view, and the automatic mode's settings card and home cards. Every text from the server is set
// as text, never as markup.
'use strict';

// ---- Scan recognition ----

const OCR = {loading: null, waiting: [], running: false};
const OCR_DONE_WARN = ['ocr_fail', 'ocr', 'not_form'];

// A scan still waiting for recognition: not judged a document, nothing counted, neither
// recognised nor failed.
function ocrWaiting(d) {
  return !!d && d.format === 'scan' && !d.notForm && !((d.counts || {}).total > 0) &&
    !(d.warn || []).some((w) => OCR_DONE_WARN.includes(w));
}

// The runner script, added once; every caller waits for the same loading.
function ocrLoad() {
  if (window.BXOCR) return Promise.resolve();
  if (!OCR.loading) {
    OCR.loading = new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = apiURL('/ocr/runner.js');
      s.onload = () => resolve();
      s.onerror = () => reject(new Error('the recognition runner did not load'));
      document.head.appendChild(s);
    });
  }
  return OCR.loading;
}

// Calls and clears every callback waiting for the current recognition; a failing one is ignored.
function ocrServe(msg) {
  for (const fn of OCR.waiting.splice(0)) {
    try {
      fn(msg);
    } catch (e) {
      console.warn(e);
    }
  }
}

function ocrMessage(m) {
  if (!m || typeof m !== 'object') return;
  if (m.type === 'bkx-ocr') {
    const p = $('ocrProgress');
    if (p) p.textContent = t('ocr.page', m.name, m.page, m.pages);
  } else if (m.type === 'bkx-ocr-done') {
    hostPost({type: 'bkx-ocr-done', id: m.id});
    ocrServe(m);
  } else if (m.type === 'bkx-ocr-busy') {
    setTimeout(() => ocrServe(m), 4000);
  }
}

// Recognises the scan `only` (or every waiting scan); `done` is called when a scan is finished
// or another window is recognising. One recognition at a time: later callers wait for it.
async function ocrRun(only, done) {
  if (done) OCR.waiting.push(done);
  if (OCR.running) return;
  OCR.running = true;
  try {
    await ocrLoad();
    await window.BXOCR.start({base: BKX.base, token: BKX.token, only: only || '', on: ocrMessage});
  } catch (e) {
    console.warn(e);
  } finally {
    OCR.running = false;
  }
}

// The progress line's spinner, sized for a line of text; added once.
function ocrStyle() {
  if ($('ocrStyle')) return;
  document.head.appendChild(el('style', {id: 'ocrStyle',
    text: '.spinner.ocr-spin{display:inline-block;width:14px;height:14px;margin:0 8px -2px 0;border-width:2px}'}));
}

// The document view: a waiting scan shows the progress in its note and is recognised alone.
const ocrDocRender = VIEWS.doc.render;
VIEWS.doc.render = async function (root, r, stale) {
  await ocrDocRender.call(this, root, r, stale);
  const d = DV.doc;
  if (stale() || !ocrWaiting(d)) return;
  const id = d.id;
  const onDoc = () => ROUTE.name === 'doc' && ROUTE.sub === id;
  const note = $('dvNote');
  const text = note ? note.textContent : '';
  if (note && (text === t('leg.scanWait') || text === t('dv.note.scanWait'))) {
    ocrStyle();
    put(note, el('span', {class: 'spinner ocr-spin', role: 'progressbar', 'aria-label': t('c.loading')}),
      el('span', {id: 'ocrProgress', text}));
  }
  ocrRun(id, () => {
    if (onDoc()) rerender(false);
  });
};

// The home list: any waiting scan starts the runner for all of them; the list is read again
// when it reports back.
const ocrRefreshList = VIEWS.home.refreshList;
VIEWS.home.refreshList = async function (...args) {
  const read = await ocrRefreshList.apply(this, args);
  let docs;
  try {
    docs = await api('/api/docs');
  } catch (e) {
    return read;
  }
  if (Array.isArray(docs) && docs.some(ocrWaiting)) {
    ocrRun('', () => {
      if (ROUTE.name === 'home' && HM.root) VIEWS.home.refreshList();
    });
  }
  return read;
};

addI18n({
  'w.scan': ['Скан — текст распознаётся на этом компьютере, поля появятся сами.',
    'Scan — the text is being recognized on this computer; fields will appear by themselves.'],
  'w.ocr': ['Скан распознан на этом компьютере — значения впечатаны поверх.',
    'Scan recognized on this computer — values are printed over it.'],
  'w.ocr_fail': ['Скан не удалось распознать.', 'The scan could not be recognized.'],
  'w.not_form': ['Документ, а не бланк — заполнять нечего', 'A document, not a form — nothing to fill'],
  'leg.scanWait': ['Это скан. Распознаю текст на этом компьютере — без интернета и без ИИ, обычно 5–20 секунд на страницу. Поля появятся сами.',
    'This is a scan. Recognizing the text on this computer — no internet, no AI, usually 5–20 seconds per page. Fields will appear by themselves.'],
  'leg.ocrNone': ['Скан распознан на этом компьютере, но текста почти нет — мест для значений не нашёл. Спросите ИИ или впишите значения в Brinmar PDF.',
    'Scan recognized on this computer, but there is almost no text — no blanks found. Ask the AI or type the values in Brinmar PDF.'],
  'leg.scanOcr': ['Скан распознан на этом компьютере. Значения будут впечатаны поверх скана, как в PDF без полей, — проверьте жёлтые поля.',
    'Scan recognized on this computer. Values will be printed over the scan, like a PDF without fields — check the yellow fields.'],
  'ocr.page': ['Распознаю скан «{0}»: страница {1} из {2}…', 'Recognizing the scan “{0}”: page {1} of {2}…'],
  'ocr.done': ['Скан «{0}» распознан: полей {1}', 'Scan “{0}” recognized: {1} fields'],
});

// ---- Missing data ----

// ---- Automatic mode ----
