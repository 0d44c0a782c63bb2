// Help: the steps and texts of the screens' tips and of the step-by-step guide with drawn
// windows, and what this page does otherwise (the web kit draws them); the update watch; the
// steps after each screen is drawn.
'use strict';

var UPD = null;   // the last update state: {current, available, store, installing, phase, ...}

// ---- tips ----

// Steps of each screen's tips: the element (a selector inside the screen) and the text key.
const TOURS = {
  today: [['[data-tip="brief"], #tdBrief', 'tip.today.1'], ['[data-tip="actions"], #tdActions', 'tip.today.2'],
    ['[data-tip="deadlines"], #tdDeadlines', 'tip.today.3'], ['[data-tip="reports"], #tdReports', 'tip.today.4'],
    ['.tabbar', 'tip.today.5']],
  reports: [['[data-tip="kinds"], #rpKinds', 'tip.reports.1'], ['#btnFillAll', 'tip.reports.2'],
    ['[data-tip="form"], #rpForm', 'tip.reports.3'], ['#btnDraft', 'tip.reports.4']],
  attach: [['[data-tip="drop"], #attDrop', 'tip.attach.1'], ['[data-tip="list"], #attList', 'tip.attach.2'],
    ['#btnCompress', 'tip.attach.3'], ['#btnAttDraft', 'tip.attach.4']],
  deadlines: [['[data-tip="list"], #dlList', 'tip.deadlines.1'], ['#btnScan', 'tip.deadlines.2'],
    ['[data-tip="row"], [data-dl-id]', 'tip.deadlines.3']],
  replies: [['[data-tip="list"], #tplList', 'tip.replies.1'], ['[data-tip="form"], #tplForm', 'tip.replies.2'],
    ['#btnTplSave', 'tip.replies.3'], ['#btnTplReplyAll, #btnTplNew', 'tip.replies.4']],
  sources: [['.tabbar', 'tip.sources.1'], ['#btnSrcAdd', 'tip.sources.2'],
    ['[data-tab="system"]', 'tip.sources.3'], ['[data-tab="tables"]', 'tip.sources.4']],
};

// Whether a screen's tips count as seen: finished in this version, skipped, or marked in the
// browser.
function tourIsSeen(screen, toursSeen, version, stored) {
  const v = toursSeen ? toursSeen[screen] : undefined;
  if (v === 'skip' || (version && v === version)) return true;
  return stored !== null && stored !== undefined && stored !== '';
}

// 'ok', 'tab' (inside a hidden tab or a closed block: revealed when shown) or 'absent'.
function tipState(n, root) {
  if (!n) return 'absent';
  let st = 'ok';
  for (let x = n; x && x !== root; x = x.parentElement) {
    if (x.tagName === 'DETAILS' && !x.open && x !== n) st = 'tab';
    if (!x.hidden) continue;
    const tabbed = (x.hasAttribute && x.hasAttribute('data-tab-off')) || (x.dataset && x.dataset.tabWrap);
    if (!tabbed) return 'absent';
    st = 'tab';
  }
  return st;
}

// Tip steps are looked for inside the screen.
function tipRoot(screen) {
  return $('v-' + screen);
}

// ---- step-by-step guide ----

// Scenarios: id and the drawn window of each step: its title (`win`), the menu entry lit
// (`nav`) and its parts (see the kit's guideMock).
const GUIDES = [
  {id: 'noon', steps: [
    {win: 'nav.reports', nav: 'reports', parts: [['t', 'gm.noon'], ['f', 'gm.pos', ''], ['f', 'gm.dist', ''], ['f', 'gm.fuel', '']]},
    {win: 'nav.reports', nav: 'reports', parts: [['b', 'gm.fillAll', 'hi'], ['f', 'gm.pos', '01°15.9′N 103°49.3′E'], ['f', 'gm.dist', 'gm.distV'], ['f', 'gm.fuel', 'gm.fuelV']]},
    {win: 'nav.reports', nav: 'reports', parts: [['f', 'gm.pos', '01°15.9′N 103°49.3′E'], ['f', 'gm.eta', '', 'bad'], ['n', 'gm.checkRed']]},
    {win: 'nav.reports', nav: 'reports', parts: [['f', 'gm.eta', 'gm.etaV'], ['b', 'gm.prepare', 'hi']]},
    {win: 'Outlook', parts: [['f', 'gm.to', 'ops@owner.example'], ['f', 'gm.subj', 'gm.noonSubj'], ['b', 'gm.send', 'hi']]}]},
  {id: 'attach', steps: [
    {win: 'nav.attach', nav: 'attach', parts: [['z', 'gm.drop']]},
    {win: 'nav.attach', nav: 'attach', parts: [['r', 'gm.file1'], ['r', 'gm.file2', 'bad'], ['n', 'gm.tooBig']]},
    {win: 'nav.attach', nav: 'attach', parts: [['b', 'gm.compress', 'hi'], ['r', 'gm.file1z', 'ok'], ['r', 'gm.file2z', 'ok']]},
    {win: 'nav.attach', nav: 'attach', parts: [['f', 'gm.to', 'agent@port.example'], ['f', 'gm.subj', 'gm.attSubj']]},
    {win: 'nav.attach', nav: 'attach', parts: [['r', 'gm.attReady', 'ok'], ['b', 'gm.prepare', 'hi']]}]},
  {id: 'deadlines', steps: [
    {win: 'nav.deadlines', nav: 'deadlines', parts: [['r', 'gm.dl1'], ['r', 'gm.dl2'], ['r', 'gm.dl3']]},
    {win: 'nav.deadlines', nav: 'deadlines', parts: [['b', 'gm.scan', 'hi'], ['n', 'gm.scanFound']]},
    {win: 'nav.deadlines', nav: 'deadlines', parts: [['r', 'gm.dl1', 'hi'], ['b', 'gm.done'], ['b', 'gm.later']]},
    {win: 'Brinmar', nav: 'today', parts: [['n', 'gm.bell'], ['r', 'gm.remind', 'hi']]}]},
  {id: 'reply', steps: [
    {win: 'nav.replies', nav: 'replies', parts: [['r', 'gm.tpl1', 'hi'], ['r', 'gm.tpl2'], ['r', 'gm.tpl3']]},
    {win: 'nav.replies', nav: 'replies', parts: [['f', 'gm.port', 'gm.sing'], ['f', 'gm.eta', 'gm.etaV'], ['n', 'gm.preview']]},
    {win: 'nav.replies', nav: 'replies', parts: [['m', 'agent@port.example', 'gm.replySubj'], ['b', 'gm.prepare', 'hi']]}]},
  {id: 'portcall', steps: [
    {win: 'nav.portcall', nav: 'portcall', parts: [['b', 'gm.pcAdd', 'hi'], ['f', 'gm.port', 'gm.sing'], ['f', 'gm.eta', 'gm.etaV']]},
    {win: 'nav.portcall', nav: 'portcall', parts: [['t', 'gm.package'], ['r', 'gm.crewList', 'ok'], ['r', 'gm.certs', 'ok'], ['r', 'gm.health', 'bad']]},
    {win: 'nav.portcall', nav: 'portcall', parts: [['f', 'gm.to', 'agent@port.example'], ['b', 'gm.prepare', 'hi']]},
    {win: 'nav.portcall', nav: 'portcall', parts: [['t', 'gm.pcMail'], ['m', 'agent@port.example', 'gm.pcMail1'], ['m', 'psc@port.example', 'gm.pcMail2']]}]},
  {id: 'sources', steps: [
    {win: 'nav.sources', nav: 'sources', parts: [['b', 'gm.srcAdd', 'hi']]},
    {win: 'nav.sources', nav: 'sources', parts: [['f', 'gm.url', 'https://fleet.example/vessel'], ['n', 'gm.signIn']]},
    {win: 'nav.sources', nav: 'sources', parts: [['r', 'gm.srcF1', 'ok'], ['r', 'gm.srcF2', 'ok'], ['r', 'gm.srcF3', 'hi']]},
    {win: 'nav.sources', nav: 'sources', parts: [['r', 'gm.srcNext', 'ok'], ['n', 'gm.srcCount']]}]},
  {id: 'outlook', steps: [
    {win: 'Brinmar', nav: 'today', parts: [['r', 'gm.chipOk', 'ok'], ['r', 'gm.chipBad', 'bad']]},
    {win: 'Outlook', parts: [['t', 'gm.secTitle'], ['n', 'gm.secText'], ['b', 'gm.allow', 'hi'], ['b', 'gm.deny']]},
    {win: 'sh.miDiag', nav: 'diag', parts: [['b', 'gm.runCheck', 'hi'], ['r', 'gm.diag1', 'ok'], ['r', 'gm.diag2', 'ok'], ['r', 'gm.diag3', 'bad']]}]},
];

// ---- what this page does otherwise ----

// One text per step; ended tips are marked in the browser and saved in the preferences as seen
// in this version or skipped; the documents screen's tips are the frame's; the guide is a panel
// with its own Close.
kitHelp({
  scroll: 'center',
  unseen: (screen) => !!P().setupDone &&
    !tourIsSeen(screen, typeof PREFS !== 'undefined' && PREFS ? PREFS.toursSeen : {}, BQX.version, lsGet('bqx-tour-' + screen)),
  ended: (screen, skipped) => {
    const mark = skipped ? 'skip' : BQX.version || '1';
    lsSet('bqx-tour-' + screen, mark);
    if (typeof PREFS !== 'undefined' && PREFS) PREFS.toursSeen = Object.assign({}, PREFS.toursSeen, {[screen]: mark});
    const patch = skipped ? {tourSkip: screen} : {tourSeen: screen};
    if (typeof uiSave === 'function') uiSave(patch);
    else api('/api/ui/prefs', {body: patch}).catch(() => {});
  },
  held: () => typeof PAL !== 'undefined' && !!PAL,
  elsewhere: (screen) => screen === 'docs' && (docsPost({type: 'bxh-help', what: 'tour'}), true),
  guide: {head: 'sh.miGuide', close: true, finish: 'tip.done',
    side: (step) => step.nav ? ['today', step.nav === 'today' ? 'deadlines' : step.nav, 'settings'] : null},
});

// ---- update watch ----

let updAsked = '';        // the version offered in a dialog in this page
let updDlg = null;        // the open dialog of the update
let updPolling = null;    // timer of the progress poll
let updAskTimer = null;

// The state reply of /api/update in the page's terms.
function updFrom(st) {
  const s = st && typeof st === 'object' ? st : {};
  const up = s.update && typeof s.update === 'object' && s.update.version ? s.update : null;
  return {current: s.current || BQX.version || '', update: up, available: up ? String(up.version) : '',
    store: !!s.store, auto: s.auto, phase: s.phase || '', installing: s.phase === 'installing',
    done: Number(s.done) || 0, total: Number(s.total) || 0, err: s.err || '', checked: Number(s.checked) || 0};
}

function updTake(st) {
  UPD = updFrom(st);
  updShow();
  return UPD;
}

// Redraws what shows the version and the offer.
function updShow() {
  const side = $('sideUpd');
  if (side) side.hidden = !(UPD && UPD.available && !UPD.store && !UPD.installing);
  const mi = $('miUpd');
  if (mi && UPD) mi.title = t('upd.current', UPD.current);
  if (typeof sbDraw === 'function') sbDraw();
  if (typeof renderTopBar === 'function') renderTopBar();
  if (typeof renderBell === 'function') renderBell();
}

async function updPoll() {
  try {
    updTake(await api('/api/update'));
  } catch (e) {
    return;  // not reachable now; the next poll tries again
  }
  if (UPD.phase === 'downloading') updProgress();
  else if (updWanted()) updAsk(false);
}

// Whether the watch offers the release by itself.
function updWanted() {
  return !!(UPD && UPD.update && UPD.auto !== false && !UPD.installing && !UPD.store &&
    updAsked !== UPD.available && lsGet('bx.updHide') !== UPD.available);
}

// Checks 2.5 s and 25 s after start, then every 10 minutes.
function updWatch() {
  updShow();
  HT.after(2500, updPoll);
  const tick = () => {
    updPoll();
    HT.after(600000, tick);
  };
  HT.after(25000, tick);
}

// Offers the release in a dialog; waits while another dialog, the tips or the guide are open.
function updAsk(force) {
  if (updAskTimer !== null) HT.cancel(updAskTimer);
  updAskTimer = null;
  if (!UPD || !UPD.update || (!force && !updWanted())) return;
  const palOpen = typeof PAL !== 'undefined' && PAL;
  if (MODALS.length || overlayOpen() || palOpen) {
    if (updDlg && MODALS.indexOf(updDlg) >= 0) return;
    updAskTimer = HT.after(5000, () => updAsk(force));
    return;
  }
  updAsked = UPD.available;
  updDialog(UPD.update);
}

function updDialog(up) {
  const notes = String((L === 'ru' ? up.notesRu : up.notesEn) || up.notesEn || up.notesRu || '');
  const facts = [t('upd.size', fmtSize(up.size))];
  if (up.patch) facts.push(t('upd.patch', fmtSize(up.full)));
  if (Number(up.cost) > 0) facts.push(t('upd.cost', fmtMoney(up.cost, up.currency)));
  if (Number(up.seconds) > 0) facts.push(t('upd.time', fmtSecs(up.seconds)));
  const body = el('div', {class: 'upd-body'},
    el('p', {text: t('upd.have', UPD.current) + (up.date ? ' · ' + t('upd.date', fmtDate(up.date)) : '')}),
    notes ? el('div', {class: 'upd-notes', text: notes}) : null,
    el('p', {class: 'muted', text: facts.join(' · ')}));
  updDlg = modal({title: t('r.update', up.version), body, onClose: () => (updDlg = null), buttons: [
    {label: t('upd.later')},
    {label: t('upd.download'), primary: true, fn: () => {
      updDownload();
      return false;
    }}]});
  return updDlg;
}

async function updDownload() {
  try {
    updTake(await api('/api/update/download', {body: {}}));
  } catch (e) {
    if (updDlg) updDlg.close();
    toastErr(e);
    return;
  }
  updProgress();
}

// Follows the download every second until it ends.
function updProgress() {
  updProgressDraw();
  if (updPolling !== null || !UPD || UPD.phase !== 'downloading') return;
  updPolling = HT.after(1000, async () => {
    updPolling = null;
    try {
      updTake(await api('/api/update'));
    } catch (e) {
      /* the next look tells */
    }
    updProgress();
  });
}

function updPct(u) {
  return u && u.total > 0 ? Math.max(0, Math.min(100, Math.floor((u.done * 100) / u.total))) : 0;
}

function updProgressDraw() {
  if (!updDlg || !UPD) return;
  const body = updDlg.el.querySelector('.modal-body');
  const foot = updDlg.el.querySelector('.modal-foot');
  if (!body) return;
  if (UPD.phase === 'downloading') {
    put(body, el('p', {text: t('upd.loading', fmtSize(UPD.done), fmtSize(UPD.total))}),
      updBar(updPct(UPD)));
    if (foot) put(foot, el('button', {type: 'button', class: 'btn', text: t('upd.hide'), onclick: () => updDlg.close()}));
  } else if (UPD.phase === 'ready') {
    put(body, el('p', {text: t('upd.ready', UPD.available)}));
    if (foot) {
      put(foot, el('button', {type: 'button', class: 'btn', text: t('upd.later'), onclick: () => updDlg.close()}),
        el('button', {type: 'button', class: 'btn primary', text: t('upd.install'), onclick: () => {
          updDlg.close();
          go('#/settings?update=1');
        }}));
    }
  } else if (UPD.err) {
    put(body, el('p', {class: 'err', text: updErrText(UPD.err)}));
  }
}

function updBar(pct) {
  const fill = el('i');
  fill.style.width = pct + '%';
  return el('div', {class: 'upd-bar', role: 'progressbar', 'aria-valuenow': String(pct)}, fill);
}

function updErrText(code) {
  return has('e.' + code) ? t('e.' + code) : t('upd.failed');
}

// Checks now, on the user's request.
async function updCheck() {
  if (typeof menusClose === 'function') menusClose();
  try {
    updTake(await api('/api/update/check', {body: {}}));
  } catch (e) {
    toastErr(e);
    return;
  }
  if (UPD.err) toast(updErrText(UPD.err), {err: true});
  else if (UPD.store) toast(t('upd.store'));
  else if (UPD.update) updAsk(true);
  else toast(t('upd.latest', UPD.current));
}

// The offer from the banner, the bell or the side button.
function updOpen() {
  if (UPD && UPD.update && !UPD.store) {
    if (UPD.phase === 'downloading' || UPD.phase === 'ready') {
      if (!updDlg) updDialog(UPD.update);
      updProgressDraw();
    } else updDialog(UPD.update);
  } else go('#/settings?update=1');
}

// The update banner above the screen (when no reminder takes the place); hidden per version.
function updBanner(bar) {
  if (!UPD || !UPD.available || UPD.store || UPD.installing) return;
  const v = UPD.available;
  if (lsGet('bx.updHide') === v) return;
  bar.className = 'top-banner upd';
  const text = UPD.phase === 'downloading' ? t('upd.bannerLoad', v, updPct(UPD))
    : UPD.phase === 'ready' ? t('upd.ready', v) : t('r.update', v);
  put(bar, el('span', {class: 'tb-t', text}),
    el('button', {type: 'button', class: 'btn sm primary', text: t('sh.updateBtn'), onclick: updOpen}),
    el('button', {type: 'button', class: 'btn sm ghost', 'aria-label': t('c.close'), onclick: () => {
      lsSet('bx.updHide', v);
      bar.hidden = true;
      put(bar);
    }}, icon('close')));
  bar.hidden = false;
}

// ---- after each screen ----

function afterRender(r) {
  if (typeof shellAfterRender === 'function') shellAfterRender(r);
  else if (typeof renderTopBar === 'function') renderTopBar();
  tourAfterDraw(r);
}

// ---- listeners ----

onClick('miUpd', updCheck);
onClick('sideUpd', updOpen);
onLang(() => {
  if (UPD) updShow();
});

addI18n({
  // tips
  'tip.head': ['Подсказки', 'Tips'],
  'tip.next': ['Далее', 'Next'],
  'tip.back': ['Назад', 'Back'],
  'tip.done': ['Готово', 'Done'],
  'tip.skip': ['Пропустить подсказки', 'Skip tips'],
  'tip.none': ['Для этого экрана подсказок нет.', 'There are no tips for this screen.'],
  'tip.today.1': ['Утренняя сводка: что нужно сделать сегодня и что уже просрочено.',
    'The morning brief: what needs doing today and what is already overdue.'],
  'tip.today.2': ['Главные дела для вашей должности — работа начинается одним нажатием.',
    'The main jobs of your position — one click starts the work.'],
  'tip.today.3': ['Сроки, найденные в почте: ближайшие сверху.', 'Deadlines found in the mail, nearest first.'],
  'tip.today.4': ['Отчёты на сегодня. Полуденный отчёт заполняется из данных судна.',
    'Reports due today. The noon report is filled in from the ship’s data.'],
  'tip.today.5': ['Вкладки делят экран на части; программа помнит последнюю открытую.',
    'Tabs split the screen; the program remembers the last one you opened.'],
  'tip.reports.1': ['Выберите вид отчёта: полуденный, прибытие, отход и другие.',
    'Pick the kind of report: noon, arrival, departure and others.'],
  'tip.reports.2': ['«Заполнить всё» подставляет позицию, пройденное расстояние и топливо.',
    '“Fill everything” puts in the position, distance run and fuel.'],
  'tip.reports.3': ['Проверьте поля. Выделенные поля требуют внимания.',
    'Check the fields. Highlighted fields need your attention.'],
  'tip.reports.4': ['«Подготовить письмо» создаёт черновик в Outlook (Ctrl+Enter). Отправляете вы сами.',
    '“Prepare e-mail” makes a draft in Outlook (Ctrl+Enter). You send it yourself.'],
  'tip.attach.1': ['Перетащите сюда файлы или папку.', 'Drop files or a folder here.'],
  'tip.attach.2': ['Список файлов с размерами; слишком большое письмо выделено красным.',
    'The files with their sizes; an e-mail that is too large shows in red.'],
  'tip.attach.3': ['«Сжать» уменьшает сканы и фото, оригиналы не меняются.',
    '“Compress” shrinks scans and photos; the originals stay as they are.'],
  'tip.attach.4': ['«Подготовить письмо» — черновик в Outlook с вложенными файлами.',
    '“Prepare e-mail” — a draft in Outlook with the files attached.'],
  'tip.deadlines.1': ['Все сроки из писем и задач, ближайшие сверху.', 'Every deadline from the mail and the tasks, nearest first.'],
  'tip.deadlines.2': ['«Проверить почту» ищет новые сроки в последних письмах.',
    '“Scan mail” looks for new deadlines in recent e-mails.'],
  'tip.deadlines.3': ['У каждой строки: выполнено, отложить или открыть письмо.',
    'Each row: mark done, snooze or open the e-mail.'],
  'tip.replies.1': ['Шаблоны быстрых ответов: агенту, в офис, властям.', 'Quick-reply templates: to the agent, the office, the authorities.'],
  'tip.replies.2': ['Заполните пропуски — текст письма виден сразу.', 'Fill in the blanks — the text of the e-mail shows at once.'],
  'tip.replies.3': ['Сохраните свой вариант шаблона (Ctrl+S).', 'Save your own version of the template (Ctrl+S).'],
  'tip.replies.4': ['Черновик ответа появится в Outlook.', 'The reply draft appears in Outlook.'],
  'tip.sources.1': ['Источники по видам: папка судна, система компании, таблицы.',
    'Sources by kind: the ship’s folder, the company system, tables.'],
  'tip.sources.2': ['«Добавить источник» — укажите папку или адрес страницы.',
    '“Add source” — give a folder or the address of a page.'],
  'tip.sources.3': ['Система компании: программа сама найдёт нужные данные на страницах.',
    'Company system: the program finds the data it needs on the pages.'],
  'tip.sources.4': ['Таблицы и автоматизация: что и когда собирать.', 'Tables and automation: what to collect and when.'],

  // guide
  'g.pick': ['Выберите, что хотите сделать:', 'Choose what you want to do:'],
  'g.all': ['Все руководства', 'All guides'],
  'g.steps': [(n) => n + ' ' + ruPl(n, 'шаг', 'шага', 'шагов'), (n) => n + ' steps'],
  'g.stepOf': ['Шаг {0} из {1}', 'Step {0} of {1}'],
  'g.noon': ['Полуденный отчёт', 'Noon report'],
  'g.attach': ['Вложения', 'Attachments'],
  'g.deadlines': ['Сроки', 'Deadlines'],
  'g.reply': ['Ответ на письмо', 'Reply to an e-mail'],
  'g.portcall': ['Заход в порт', 'Port call'],
  'g.sources': ['Веб-источники', 'Web sources'],
  'g.outlook': ['Связь с Outlook', 'Outlook connection'],
  'g.noon.1': ['Откройте «Отчёты» и выберите «Полуденный».', 'Open Reports and choose Noon.'],
  'g.noon.2': ['Нажмите «Заполнить всё»: позиция, расстояние и топливо подставятся сами.',
    'Press “Fill everything”: position, distance and fuel are filled in for you.'],
  'g.noon.3': ['Проверьте поля. Красное поле пустое или вызывает сомнение — исправьте его.',
    'Check the fields. A red field is empty or looks wrong — correct it.'],
  'g.noon.4': ['Нажмите «Подготовить письмо».', 'Press “Prepare e-mail”.'],
  'g.noon.5': ['В Outlook откроется черновик. Проверьте его и нажмите «Отправить».',
    'A draft opens in Outlook. Check it and press Send.'],
  'g.attach.1': ['Откройте «Вложения» и перетащите файлы в окно.', 'Open Attachments and drop the files into the window.'],
  'g.attach.2': ['Программа покажет размер каждого файла и всего письма.', 'The program shows the size of each file and of the whole e-mail.'],
  'g.attach.3': ['Слишком много? Нажмите «Сжать» — сканы и фото станут меньше.',
    'Too large? Press “Compress” — scans and photos get smaller.'],
  'g.attach.4': ['Укажите получателя и тему.', 'Enter the recipient and the subject.'],
  'g.attach.5': ['Нажмите «Подготовить письмо» — файлы уже вложены в черновик.',
    'Press “Prepare e-mail” — the files are already attached to the draft.'],
  'g.deadlines.1': ['Откройте «Сроки»: здесь всё, что нужно сделать к определённому времени.',
    'Open Deadlines: everything that is due by a certain time.'],
  'g.deadlines.2': ['«Проверить почту» находит новые сроки в письмах.', '“Scan mail” finds new deadlines in the e-mails.'],
  'g.deadlines.3': ['Отметьте выполненное или отложите напоминание.', 'Mark what is done or snooze the reminder.'],
  'g.deadlines.4': ['Напоминания приходят под колокольчик и всплывающими уведомлениями.',
    'Reminders arrive under the bell and as pop-up notifications.'],
  'g.reply.1': ['Откройте «Быстрые ответы» и выберите шаблон.', 'Open Quick replies and choose a template.'],
  'g.reply.2': ['Заполните пропуски — текст ответа виден сразу.', 'Fill in the blanks — the reply text shows at once.'],
  'g.reply.3': ['Нажмите «Подготовить письмо» — ответ откроется в Outlook.', 'Press “Prepare e-mail” — the reply opens in Outlook.'],
  'g.portcall.1': ['Откройте «Заход в порт», добавьте порт и ETA.', 'Open Port call, add the port and the ETA.'],
  'g.portcall.2': ['Отметьте документы пакета: судовая роль, сертификаты, декларации.',
    'Tick the documents of the package: crew list, certificates, declarations.'],
  'g.portcall.3': ['«Подготовить письмо» соберёт пакет для агента.', '“Prepare e-mail” builds the package for the agent.'],
  'g.portcall.4': ['Письма по этому порту собраны на одной вкладке.', 'The e-mails about this port are gathered on one tab.'],
  'g.sources.1': ['Откройте «Источники» и нажмите «Добавить источник».', 'Open Sources and press “Add source”.'],
  'g.sources.2': ['Вставьте адрес страницы системы компании и один раз войдите.',
    'Paste the address of the company system’s page and sign in once.'],
  'g.sources.3': ['Программа найдёт данные на странице — проверьте найденные поля.',
    'The program finds the data on the page — check the fields it found.'],
  'g.sources.4': ['Дальше данные собираются сами; число в меню показывает новое.',
    'From then on the data is collected by itself; the number in the menu shows what is new.'],
  'g.outlook.1': ['Значок внизу показывает связь с Outlook: зелёный — всё в порядке.',
    'The chip at the bottom shows the link to Outlook: green means all is well.'],
  'g.outlook.2': ['Если Outlook спросит «Программа пытается получить доступ…», разрешите доступ.',
    'If Outlook asks “A program is trying to access…”, allow the access.'],
  'g.outlook.3': ['«Проверка связи» в меню справки найдёт и объяснит неполадку.',
    '“Outlook connection check” in the help menu finds and explains the fault.'],

  // texts inside the drawn windows
  'gm.noon': ['Полуденный отчёт', 'Noon report'],
  'gm.pos': ['Позиция', 'Position'],
  'gm.dist': ['Пройдено', 'Distance run'],
  'gm.fuel': ['Остаток топлива', 'Fuel on board'],
  'gm.eta': ['ETA', 'ETA'],
  'gm.distV': ['286 миль', '286 nm'],
  'gm.fuelV': ['24,6 т', '24.6 t'],
  'gm.etaV': ['16 мая 06:00', '16 May 06:00'],
  'gm.sing': ['Сингапур', 'Singapore'],
  'gm.file1': ['crew_list.pdf · 1,2 МБ', 'crew_list.pdf · 1.2 MB'],
  'gm.file2': ['scan_certs.pdf · 14,8 МБ', 'scan_certs.pdf · 14.8 MB'],
  'gm.file1z': ['crew_list.pdf · 0,4 МБ', 'crew_list.pdf · 0.4 MB'],
  'gm.file2z': ['scan_certs.pdf · 2,1 МБ', 'scan_certs.pdf · 2.1 MB'],
  'gm.fillAll': ['Заполнить всё', 'Fill everything'],
  'gm.checkRed': ['Заполните выделенное поле', 'Fill in the highlighted field'],
  'gm.prepare': ['Подготовить письмо', 'Prepare e-mail'],
  'gm.to': ['Кому', 'To'],
  'gm.subj': ['Тема', 'Subject'],
  'gm.noonSubj': ['Полуденный отчёт, 14 мая', 'Noon report, 14 May'],
  'gm.send': ['Отправить', 'Send'],
  'gm.drop': ['Перетащите файлы сюда', 'Drop files here'],
  'gm.tooBig': ['Письмо больше 10 МБ', 'The e-mail is over 10 MB'],
  'gm.compress': ['Сжать', 'Compress'],
  'gm.attSubj': ['Документы судна', 'Ship’s documents'],
  'gm.attReady': ['2 файла · 2,5 МБ', '2 files · 2.5 MB'],
  'gm.dl1': ['Судовая роль агенту · через 3 ч', 'Crew list to agent · in 3 h'],
  'gm.dl2': ['Предварительное уведомление · завтра', 'Pre-arrival notice · tomorrow'],
  'gm.dl3': ['Заявка на снабжение · 16 мая', 'Stores order · 16 May'],
  'gm.scan': ['Проверить почту', 'Scan mail'],
  'gm.scanFound': ['Найдено новых сроков: 2', 'New deadlines found: 2'],
  'gm.done': ['Выполнено', 'Done'],
  'gm.later': ['Через 30 мин', 'In 30 min'],
  'gm.bell': ['Уведомления: 2', 'Notifications: 2'],
  'gm.remind': ['Срок через 1 ч: судовая роль агенту', 'Due in 1 h: crew list to agent'],
  'gm.tpl1': ['Подтверждение ETA агенту', 'ETA confirmation to agent'],
  'gm.tpl2': ['Запрос лоцмана', 'Pilot request'],
  'gm.tpl3': ['Ответ офису', 'Reply to the office'],
  'gm.port': ['Порт', 'Port'],
  'gm.preview': ['Просим подтвердить ETA 16 мая 06:00…', 'Please confirm our ETA 16 May 06:00…'],
  'gm.replySubj': ['RE: ETA Сингапур', 'RE: ETA Singapore'],
  'gm.pcAdd': ['Добавить заход', 'Add port call'],
  'gm.package': ['Пакет документов', 'Documents package'],
  'gm.crewList': ['Судовая роль', 'Crew list'],
  'gm.certs': ['Сертификаты судна', 'Ship’s certificates'],
  'gm.health': ['Морская санитарная декларация', 'Maritime declaration of health'],
  'gm.pcMail': ['Письма по порту', 'E-mails for this port'],
  'gm.pcMail1': ['Причал и время подхода', 'Berth and arrival time'],
  'gm.pcMail2': ['Проверка государства порта', 'Port state inspection'],
  'gm.srcAdd': ['Добавить источник', 'Add source'],
  'gm.url': ['Адрес', 'Address'],
  'gm.signIn': ['Войдите один раз — программа запомнит вход', 'Sign in once — the program remembers it'],
  'gm.srcF1': ['Сертификаты: 24 записи', 'Certificates: 24 records'],
  'gm.srcF2': ['Экипаж: 21 человек', 'Crew: 21 people'],
  'gm.srcF3': ['Часы работы механизмов: проверьте', 'Running hours: please check'],
  'gm.srcNext': ['Следующий сбор: 06:00', 'Next collection: 06:00'],
  'gm.srcCount': ['Источники +3', 'Sources +3'],
  'gm.chipOk': ['● Outlook · master@ship.example', '● Outlook · master@ship.example'],
  'gm.chipBad': ['● Нет связи с Outlook', '● No connection to Outlook'],
  'gm.secTitle': ['Microsoft Outlook', 'Microsoft Outlook'],
  'gm.secText': ['Программа пытается получить доступ к адресам электронной почты…',
    'A program is trying to access e-mail address information…'],
  'gm.allow': ['Разрешить', 'Allow'],
  'gm.deny': ['Запретить', 'Deny'],
  'gm.runCheck': ['Проверить', 'Run check'],
  'gm.diag1': ['Outlook установлен', 'Outlook is installed'],
  'gm.diag2': ['Учётная запись найдена', 'Account found'],
  'gm.diag3': ['Доступ не разрешён', 'Access not allowed'],

  // update watch
  'upd.current': ['Установлена версия {0}', 'Installed version {0}'],
  'upd.have': ['Сейчас установлена версия {0}.', 'You have version {0}.'],
  'upd.date': ['выпуск {0}', 'released {0}'],
  'upd.size': ['Загрузка: {0}', 'Download: {0}'],
  'upd.patch': ['только изменения, полная версия — {0}', 'changes only, the full version is {0}'],
  'upd.cost': ['примерно {0} трафика', 'about {0} of traffic'],
  'upd.time': ['около {0}', 'about {0}'],
  'upd.download': ['Загрузить', 'Download'],
  'upd.later': ['Позже', 'Later'],
  'upd.hide': ['Скрыть', 'Hide'],
  'upd.install': ['Установить', 'Install'],
  'upd.loading': ['Загружено {0} из {1}', 'Downloaded {0} of {1}'],
  'upd.bannerLoad': ['Загружается версия {0}: {1}%', 'Downloading version {0}: {1}%'],
  'upd.ready': ['Версия {0} загружена и готова к установке.', 'Version {0} is downloaded and ready to install.'],
  'upd.latest': ['У вас последняя версия ({0}).', 'You have the latest version ({0}).'],
  'upd.store': ['Программу обновляет магазин приложений.', 'The app store keeps this program up to date.'],
  'upd.failed': ['Не удалось проверить обновления.', 'Couldn’t check for updates.'],
  'e.upd_unset': ['Адрес обновлений не настроен в этой программе: проверка по сети не выполняется. Обновление можно установить из файла.',
    'The update address is not set up in this program: nothing is checked online. An update can be installed from a file.'],
  'e.upd_net': ['Нет связи с сервером обновлений.', 'The update server can’t be reached.'],
  'e.upd_server': ['Сервер обновлений ответил ошибкой.', 'The update server answered with an error.'],
  'e.upd_sig': ['Подпись обновления не прошла проверку — оно не будет установлено.',
    'The update’s signature didn’t verify — it won’t be installed.'],
  'e.upd_none': ['Новых версий нет.', 'There is no newer version.'],
  'e.upd_store': ['Программу обновляет магазин приложений.', 'The app store keeps this program up to date.'],
  'e.upd_disk': ['Не хватает места на диске для обновления.', 'Not enough disk space for the update.'],
  'e.upd_file': ['Это не файл обновления Brinmar.', 'This is not a Brinmar update file.'],
  'e.upd_old': ['В файле версия {0} — она не новее установленной.',
    'The file holds version {0}, which is not newer than the installed one.'],
  'e.upd_bad': ['Файл обновления повреждён (контрольная сумма не совпала) — загрузите его снова.',
    'The update file is damaged (its checksum didn’t match) — download it again.'],
  'e.upd_notready': ['Обновление ещё не загружено.', 'The update hasn’t been downloaded yet.'],
  'e.upd_gone': ['Загруженное обновление пропало (возможно, его удалил антивирус) — загрузите его снова.',
    'The downloaded update is gone (an antivirus program may have removed it) — download it again.'],
  'e.upd_perm': ['Нет прав на запись в папку программы — обновление не установлено.',
    'The program’s folder can’t be written — the update was not installed.'],
  'e.upd_restart': ['Обновление установлено, но новая версия не запустилась: она откроется при следующем запуске.',
    'The update is installed, but the new version didn’t start: it opens at the next start.'],
  'e.upd_cancel': ['Загрузка остановлена.', 'The download was stopped.'],
});
