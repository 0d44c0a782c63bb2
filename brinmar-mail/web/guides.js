// The user guides carried inside the program: the Guide menu's two entries with the version line
// and online links, the step-by-step window's buttons and note, and opening a guide.

var GUIDES_LIST = null;  // the reply of /api/guides once read
ICONS.bolt = 'M13 2L4 14h7l-1 8 9-12h-7l1-8z';

// The guide of that id in the interface language, else the first of that id; null when none.
function guidePick(id) {
  const items = (GUIDES_LIST && GUIDES_LIST.items) || [];
  return items.find((g) => g.id === id && g.lang === L) || items.find((g) => g.id === id) || null;
}

function guideOnline(g) {
  return GUIDES_LIST.online + g.file;
}

// "Guide for version {0} · {1}", the date with non-breaking spaces.
function guidesVersionLine() {
  const date = GUIDES_LIST.date ? fmtDate(GUIDES_LIST.date + 'T12:00:00Z', 0).replace(/ /g, '\u00a0') : '';
  return t('gd.version', GUIDES_LIST.version || '', date);
}

function guidesLinks() {
  // A build given no online address has the packed copies only.
  if (!GUIDES_LIST || !GUIDES_LIST.online) return el('span', {class: 'muted', text: t('gd.online') + ': ' + t('gd.unset')});
  const links = [];
  for (const [id, key] of [['manual', 'gd.linkManual'], ['quick', 'gd.linkQuick']]) {
    const g = guidePick(id);
    if (!g) continue;
    if (links.length) links.push(' · ');
    links.push(el('a', {href: guideOnline(g), target: '_blank', rel: 'noopener', text: t(key)}));
  }
  return el('span', {}, t('gd.online') + ': ', ...links);
}

async function guideOpenPdf(id) {
  if (typeof menusClose === 'function') menusClose();
  const g = guidePick(id);
  if (!g) return toast(t('e.guide_missing'), {err: true});
  try {
    const r = await api('/api/guides/open', {body: {id, lang: g.lang}});
    if (r.opened) return toast(t('gd.opened', r.path));
    toast(t('gd.inBrowser'));
    openTab('/api/guides/pdf?id=' + encodeURIComponent(id) + '&lang=' + encodeURIComponent(g.lang));
  } catch (e) {
    toastErr(e);
  }
}

function guidesMenu() {
  const man = document.getElementById('miManual'), quick = document.getElementById('miQuick');
  const meta = document.getElementById('miGuidesMeta');
  if (!man || !quick || !meta) return;
  const hasM = !!guidePick('manual'), hasQ = !!guidePick('quick');
  put(man, icon('doc'), ' ', t('gd.manual'));
  put(quick, icon('bolt'), ' ', t('gd.quick'));
  man.hidden = !hasM;
  quick.hidden = !hasQ;
  meta.hidden = !hasM && !hasQ;
  if (meta.hidden) return put(meta);
  put(meta, guidesVersionLine(), el('br'), guidesLinks());
}

// The list of scenarios gets the two buttons and the note under it.
function guidesInGuide() {
  if (!GUIDES_LIST || typeof G === 'undefined' || !G || G.id) return;
  const body = document.getElementById('gBody'), foot = document.getElementById('gFoot');
  if (!body || !foot || foot.querySelector('.gd-btn')) return;
  const right = foot.querySelector('.sp');
  const btns = [['quick', 'gd.quick'], ['manual', 'gd.manual']].filter(([id]) => guidePick(id)).map(([id, key]) =>
    el('button', {type: 'button', class: 'btn sm gd-btn', text: t(key), onclick: () => guideOpenPdf(id)}));
  const at = right ? right.nextSibling : null;
  for (const b of btns) foot.insertBefore(b, at);
  if (btns.length) {
    body.appendChild(el('p', {class: 'muted gd-note'}, t('gd.noteHead') + ': ' + t('gd.noteText') + ' · ' +
      guidesVersionLine() + ' · ', guidesLinks()));
  }
}

if (typeof guideDraw === 'function') {
  const kitGuideDraw = guideDraw;
  guideDraw = function () {
    kitGuideDraw();
    guidesInGuide();
  };
}

async function guidesLoad() {
  try {
    GUIDES_LIST = await api('/api/guides');
  } catch (e) {
    GUIDES_LIST = null;
  }
  guidesMenu();
  if (typeof G !== 'undefined' && G && !G.id) guideDraw();
}

if (typeof document !== 'undefined' && document.getElementById) {
  document.addEventListener('DOMContentLoaded', () => {
    const man = document.getElementById('miManual'), quick = document.getElementById('miQuick');
    if (man) man.addEventListener('click', () => guideOpenPdf('manual'));
    if (quick) quick.addEventListener('click', () => guideOpenPdf('quick'));
    guidesLoad();
  });
  onLang(() => GUIDES_LIST && guidesMenu());
}

addI18n({
  'gd.manual': ['Руководство пользователя (PDF)', 'User guide (PDF)'],
  'gd.quick': ['Быстрый старт (PDF)', 'Quick start (PDF)'],
  'gd.version': ['Руководство для версии {0} · {1}', 'Guide for version {0} · {1}'],
  'gd.online': ['Онлайн-версия', 'Online version'],
  'gd.unset': ['не настроена в этой программе', 'not set up in this program'],
  'gd.linkManual': ['руководство', 'user guide'],
  'gd.linkQuick': ['быстрый старт', 'quick start'],
  'gd.noteHead': ['Руководство и быстрый старт', 'User guide and quick start'],
  'gd.noteText': ['PDF-файлы на этом компьютере — открываются без интернета',
    'PDF files on this computer — open without internet'],
  'gd.opened': ['PDF открыт: {0}', 'PDF opened: {0}'],
  'gd.inBrowser': ['Программа для PDF не найдена — открываю в окне Brinmar',
    'No PDF viewer found — opening it in a Brinmar window'],
  'e.guide_missing': ['Этого руководства нет в сборке.', 'The guide is not included in this build.'],
});
