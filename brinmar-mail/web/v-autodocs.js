'use strict';
// Agents' forms from e-mail: the forms block on Today with its reply dialog, the pre-arrival
// package on the port-call card, the switch in the settings and the hidden recognition frame
// for scanned forms. Mails are never sent by the program: every reply is a draft that the
// officer checks and sends himself.

var AD = {d: null, timer: null, frame: null};

const AD_EFFECTS = /effects|fal[ _-]?4/i;

addI18n({
  'act.autoForm': ['Бланк агента заполнен автоматически', 'Agent form filled automatically'],
  'act.prearrival': ['Пакет документов к приходу', 'Pre-arrival package'],
  'e.no_portcall': ['Нет текущего судозахода — добавьте его в «Судозаходе».', 'No current port call — add it under Port call.'],
  'e.nothing_saved': ['Нечего приложить: бланки не заполнены.', 'Nothing to attach: the forms are not filled.'],
  'e.no_docs': ['Модуль документов не запущен.', 'The documents module is not running.'],
  'ad.k.crew': ['Судовая роль (FAL 5), PDF', 'Crew list (FAL 5), PDF'],
  'ad.k.crewx': ['Судовая роль (FAL 5), Excel', 'Crew list (FAL 5), Excel'],
  'ad.k.certs': ['Список сертификатов', 'List of certificates'],
  'ad.k.ports': ['Последние 10 портов', 'Last 10 ports of call'],
  'ad.k.particulars': ['Характеристики судна', 'Ship particulars'],
  'ad.k.stores': ['Судовые припасы (FAL 3)', 'Ship’s stores (FAL 3)'],
  'ad.k.effects': ['Личные вещи экипажа (FAL 4)', 'Crew’s effects (FAL 4)'],
  'ad.head': ['Бланки из почты', 'Forms from e-mail'],
  'ad.more': ['Ещё писем: {0}', 'More e-mails: {0}'],
  'ad.open': ['Открыть', 'Open'],
  'ad.what': ['{0} прислал {1}: {2}', '{0} sent {1}: {2}'],
  'ad.agent': ['Агент {0}', 'Agent {0}'],
  'ad.forms': [(n) => n + ' ' + ruPl(n, 'бланк', 'бланка', 'бланков'), (n) => n + ' form' + (n === 1 ? '' : 's')],
  'ad.filled': ['заполнено {0}', '{0} filled'],
  'ad.check': [(n) => n + ' ' + ruPl(n, 'поле', 'поля', 'полей') + ' проверить',
    (n) => n + ' field' + (n === 1 ? '' : 's') + ' to check'],
  'ad.noData': ['{0} без данных', '{0} without data'],
  'ad.allFilled': ['всё заполнено', 'all filled'],
  'ad.ocrWait': ['скан распознаётся на этом компьютере…', 'scan is being recognized on this computer…'],
  'ad.notForm': ['вложение, не бланк', 'attachment, not a form'],
  'ad.drafted': ['черновик ответа создан {0}', 'reply draft created {0}'],
  'ad.review': ['Проверить', 'Review'],
  'ad.reply': ['Подготовить ответ', 'Prepare reply'],
  'ad.again': ['Ещё раз', 'Again'],
  'ad.hide': ['Скрыть', 'Hide'],
  'ad.missing': ['Не хватает данных: {0}', 'Missing data: {0}'],
  'ad.missingTop': ['Заполните один раз — и это заполнится всегда. Чаще всего: {0}',
    'Fill it once — and it is filled forever. Most asked: {0}'],
  'ad.fillIn': ['Заполнить', 'Fill in'],
  'ad.dlgTitle': ['Ответ агенту — черновик «Ответить всем»', 'Reply to the agent — Reply All draft'],
  'ad.refreshed': ['Обновлено по текущим данным: ', 'Updated from current data: '],
  'ad.stale': ['Введено вручную и больше не совпадает с данными: ', 'Typed by hand and no longer matches the data: '],
  'ad.confirm': ['Я проверил — отправить как введено', 'I have checked — send as typed'],
  'ad.saved': ['Заполненные бланки сохраняются в папку судозахода и прикладываются к черновику. Ничего не отправляется: проверьте его в Outlook и нажмите «Отправить» сами.',
    'The filled forms are saved to the port call folder and attached to the draft. Nothing is sent: check it in Outlook and press Send yourself.'],
  'ad.agentForms': ['Бланки агента ({0})', 'Agent’s forms ({0})'],
  'ad.packBox': ['Приложить пакет документов к приходу', 'Attach the pre-arrival package'],
  'ad.packWhy': ['Что просят всегда, даже без бланка: судовая роль, сертификаты, последние 10 портов, характеристики судна, припасы, личные вещи экипажа (без повторов бланков агента).',
    'What is always asked, even without a form: crew list, certificates, last 10 ports, ship particulars, stores, crew effects (no duplicates of the agent’s forms).'],
  'ad.create': ['Создать черновик', 'Create the draft'],
  'ad.createAnyway': ['Всё равно создать', 'Create anyway'],
  'ad.checkFirst': ['Проверьте расхождения или исправьте бланк', 'Check the differences or correct the form'],
  'ad.done': ['Черновик «Ответить всем» создан: файлов {0}. Проверьте его и нажмите «Отправить» сами.',
    'Reply All draft created: {0} {0|file|files}. Check it and press Send yourself.'],
  'ad.notAttached': ['Не приложено (нечем заполнить): {0}', 'Not attached (nothing to fill): {0}'],
  'ad.taskMarked': ['Срок агента отмечен: ответ подготовлен.', 'The agent’s deadline is marked: reply prepared.'],
  'ad.packBtn': ['Пакет к приходу', 'Pre-arrival package'],
  'ad.packNote': ['{0} — черновик агенту', '{0} — draft to the agent'],
  'ad.packTitle': ['Пакет документов к приходу', 'Pre-arrival package'],
  'ad.dup': ['Пакет к этому заходу уже готовили {0} — второй черновик не нужен, если тот отправлен',
    'A pre-arrival package for this call was already prepared {0} — no second draft is needed if that one was sent'],
  'ad.to': ['Кому', 'To'],
  'ad.subject': ['Тема', 'Subject'],
  'ad.files': ['Файлы ({0})', 'Files ({0})'],
  'ad.closes': ['Этот черновик закрывает сроки', 'This draft closes the deadlines'],
  'ad.packDone': ['Черновик агенту с пакетом к приходу создан: файлов {0}. Проверьте его и нажмите «Отправить» сами.',
    'Draft to the agent with the pre-arrival package created: {0} {0|file|files}. Check it and press Send yourself.'],
  'ad.closed': ['Закрыто сроков: {0}.', 'Deadlines closed: {0}.'],
  'ad.setTitle': ['Бланки из почты — автоматически', 'Forms from e-mail — automatically'],
  'ad.setOn': ['Новое письмо с бланками — взять в «Документы», заполнить и показать на «Сегодня»',
    'A new e-mail with forms — take it into Documents, fill it and show it on Today'],
  'ad.win3d': ['Письма за последние 3 дня', 'E-mails from the last 3 days'],
  'ad.winSince': ['Только письма после включения', 'Only e-mails after switching on'],
  'ad.setNote': ['Старая почта не обрабатывается. Ответ агенту — только черновик; письма никогда не отправляются автоматически. Сканы распознаются на этом компьютере и никуда не уходят.',
    'Old mail is not processed. The reply to the agent is only a draft; e-mails are never sent automatically. Scans are recognized on this computer and never leave it.'],
  'ad.lastRun': ['Последняя проверка: {0}', 'Last check: {0}'],
  'ad.never': ['ещё не проверялось', 'not checked yet'],
  'ad.runNow': ['Проверить почту сейчас', 'Check mail now'],
});

// The text cut to `n` characters with "…" once it is longer than n + 2.
function adCut(s, n) {
  s = String(s || '');
  return s.length > n + 2 ? s.slice(0, n) + '…' : s;
}

function adCards() {
  const a = AD.d && AD.d.auto;
  return a && Array.isArray(a.cards) ? a.cards : [];
}

// The kinds the card's own forms cover; "crew" covers both crew files.
function adCovered(card) {
  const out = new Set();
  for (const d of card.docList || []) {
    for (const k of String(d.kinds || '').split(',')) if (k.trim()) out.add(k.trim());
    if (AD_EFFECTS.test(d.name || '')) out.add('effects');
  }
  if (out.has('crew')) out.add('crewx');
  return out;
}

function adOffered(card) {
  const cov = adCovered(card);
  return ((AD.d && AD.d.pack) || []).filter((f) => !cov.has(f.kind));
}

// ---- loading ----

async function adLoad() {
  if (!docsOn()) return null;
  let d;
  try {
    d = await api('/api/autodocs');
  } catch (e) {
    return null;  // the block simply stays as it was
  }
  if (!d || !d.docs) return null;
  AD.d = d;
  if (ROUTE.name === 'today') {
    adBlockDraw();
    if (typeof drawCards === 'function' && typeof TD === 'object' && $('tdActions')) {
      TD.ad = d;
      drawCards(false);
    }
  }
  adPortCard();
  if (Number(d.ocr) > 0) adOcrStart();
  return d;
}

// Loads now and four more times 7 s apart while Today stays open: the module may still be
// filling the forms of a fresh scan.
function adTodayLoads(stale) {
  clearTimeout(AD.timer);
  let left = 4;
  const step = async () => {
    if (stale() || ROUTE.name !== 'today') return;
    await adLoad();
    if (left-- > 0 && !stale() && ROUTE.name === 'today') AD.timer = setTimeout(step, 7000);
  };
  step();
}

// ---- the forms block ----

function adWhat(c) {
  const who = c.fromName || c.from || '';
  const sender = c.agent ? t('ad.agent', who) : who;
  const parts = [t('ad.filled', c.filled || 0)];
  if (c.check > 0) parts.push(t('ad.check', c.check));
  if (c.noData > 0) parts.push(t('ad.noData', c.noData));
  if (!(c.check > 0) && !(c.noData > 0) && c.filled === c.forms) parts.push(t('ad.allFilled'));
  return t('ad.what', sender, t('ad.forms', c.forms || 0), parts.join(', '));
}

function adDot(d) {
  if (d.ocr === 'wait') return el('span', {class: 'spinner sm', 'aria-hidden': 'true'});
  const n = d.counts || {};
  return el('span', {class: 'dot ' + (n.red > 0 ? 'bad' : n.yellow > 0 ? 'warn' : 'ok')});
}

function adCard(c) {
  const drafted = c.status === 'drafted';
  const chips = el('div', {class: 'ad-chips row'},
    (c.docList || []).map((d) => el('a', {class: 'chip', href: '#/docs/doc/' + encodeURIComponent(d.id),
      title: d.name}, adDot(d), adCut(d.name, 32))),
    (c.notForms || []).map((d) => el('span', {class: 'chip dashed', title: d.name},
      adCut(d.name, 24) + ' — ' + t('ad.notForm'))));
  return el('div', {class: 'ad-card', dataset: {mail: c.mailId}},
    el('div', {class: 'ad-what', text: adWhat(c)}),
    el('div', {class: 'muted', text: [c.subject || '', fmtRel(c.received)].filter((x) => x).join(' · ')}),
    c.ocrWait > 0 ? el('div', {class: 'muted', text: t('ad.ocrWait')}) : null,
    chips,
    el('div', {class: 'row ad-acts'},
      drafted ? el('span', {class: 'badge ok', text: t('ad.drafted', fmtRel(c.draftAt))}) : null,
      c.first ? el('a', {class: 'btn sm', href: '#/docs/doc/' + encodeURIComponent(c.first)},
        t('ad.review') + ((c.check || 0) + (c.noData || 0) > 0 ? ' (' + ((c.check || 0) + (c.noData || 0)) + ')' : '')) : null,
      el('button', {type: 'button', class: 'btn sm primary', dataset: {adReply: c.mailId},
        text: drafted ? t('ad.again') : t('ad.reply'), onclick: () => adReplyDialog(c)}),
      el('button', {type: 'button', class: 'btn sm ghost', title: t('ad.hide'), 'aria-label': t('ad.hide'),
        dataset: {adHide: c.mailId}, text: '×', onclick: async () => {
          await api('/api/autodocs/dismiss', {body: {mail: c.mailId}}).catch(() => {});
          adLoad();
        }})));
}

function adBlock() {
  const cards = adCards();
  const miss = (AD.d && AD.d.missing) || {};
  if (!cards.length && !(miss.ask > 0)) return null;
  return el('section', {id: 'autoDocs', class: 'card'},
    el('div', {class: 'row ad-head'}, el('h3', {text: t('ad.head')}),
      cards.length > 4 ? el('span', {class: 'muted', text: t('ad.more', cards.length - 4)}) : null,
      el('a', {href: '#/docs/home', text: t('ad.open')})),
    cards.slice(0, 4).map(adCard),
    miss.ask > 0 ? el('div', {class: 'ad-miss row'},
      el('strong', {text: t('ad.missing', miss.ask)}),
      el('span', {class: 'muted', text: t('ad.missingTop', (miss.top || []).join(', '))}),
      el('a', {class: 'btn sm', href: '#/docs/missing', text: t('ad.fillIn')})) : null);
}

// The block on Today, unless Today shows the cards in its own action panel.
function adBlockDraw() {
  const root = $('v-today');
  const old = $('autoDocs');
  if (!docsOn() || ROUTE.name !== 'today' || $('tdActions') || !root) {
    if (old) old.remove();
    return;
  }
  const fresh = adBlock();
  if (old && fresh) old.replaceWith(fresh);
  else if (old) old.remove();
  else if (fresh) root.prepend(fresh);
}

// ---- the reply dialog ----

function adChangeList(list) {
  return el('ul', {class: 'ad-changes'}, list.map((c) => el('li', {},
    el('strong', {text: c.label || c.field || ''}), ' · ' + (c.doc || '') + ': ',
    el('s', {text: c.old || ''}), ' → ', el('span', {text: c.new || ''}),
    c.from ? el('span', {class: 'muted', text: ' (' + c.from + ')'}) : null)));
}

async function adReplyDialog(card, fresh) {
  let chk = fresh || null;
  if (!chk) {
    try {
      chk = await api('/api/autodocs/check', {body: {mail: card.mailId}});
    } catch (e) {
      chk = null;  // no freshness notes
    }
  }
  const refreshed = (chk && chk.refreshed) || [], stale = (chk && chk.stale) || [];
  const offered = adOffered(card);
  const confirmBox = el('input', {type: 'checkbox', id: 'adConfirm'});
  const packBox = el('input', {type: 'checkbox', id: 'adPack', checked: true});
  const body = el('div', {class: 'ad-dlg'},
    refreshed.length ? [el('p', {text: t('ad.refreshed') + refreshed.length}), adChangeList(refreshed)] : null,
    stale.length ? [el('p', {class: 'warn', text: t('ad.stale') + stale.length}), adChangeList(stale),
      el('label', {class: 'row'}, confirmBox, t('ad.confirm'))] : null,
    el('p', {class: 'muted', text: t('ad.saved')}),
    el('p', {text: t('ad.agentForms', (card.docList || []).length)}),
    el('ul', {}, (card.docList || []).map((d) => el('li', {text: d.name}))),
    offered.length ? [el('label', {class: 'row'}, packBox, t('ad.packBox')),
      el('p', {class: 'muted', text: t('ad.packWhy')}),
      el('ul', {class: 'ad-pack'}, offered.map((f) => el('li', {text: '+ ' + t('ad.k.' + f.kind)})))] : null);
  modal({title: t('ad.dlgTitle'), wide: true, body, buttons: [
    {label: t('c.cancel')},
    {label: t('ad.create'), primary: true, fn: async (h) => {
      if (stale.length && !confirmBox.checked) {
        confirmBox.focus();
        toast(t('ad.checkFirst'), {err: true});
        return false;
      }
      let r;
      try {
        r = await api('/api/autodocs/reply', {body: {mail: card.mailId, pack: offered.length > 0 && packBox.checked,
          confirm: confirmBox.checked}});
      } catch (e) {
        toastErr(e);
        return false;
      }
      if (r.blocked) {
        h.close();
        adReplyDialog(card, {refreshed: [], stale: r.stale || []});
        return false;
      }
      const rep = r.reply || {};
      let msg = t('ad.done', (rep.files || []).length);
      if ((rep.missing || []).length) msg += ' ' + t('ad.notAttached', rep.missing.join(', '));
      if (r.task) msg += ' ' + t('ad.taskMarked');
      toast(msg, {ms: 9000});
      adLoad();
      return true;
    }},
  ]});
}

// ---- the pre-arrival package on the port-call card ----

function adPortCard() {
  const box = $('portCard');
  const d = AD.d;
  if (!box || !d || !d.agent || !Array.isArray(d.pack) || !d.pack.length || $('adPackBtn')) return;
  box.appendChild(el('div', {class: 'row ad-packrow'},
    el('button', {type: 'button', class: 'btn sm', id: 'adPackBtn', title: d.pack.map((f) => f.name).join('\n'),
      text: t('ad.packBtn'), onclick: adPackDialog}),
    el('span', {class: 'muted', text: t('ad.packNote', d.pack.length)})));
}

async function adPackDialog() {
  let p;
  try {
    p = await api('/api/prearrival', {body: {preview: true}});
  } catch (e) {
    toastErr(e);
    return;
  }
  const tasks = (p.tasks || []).map((tk) => ({tk, box: el('input', {type: 'checkbox', checked: true})}));
  const body = el('div', {class: 'ad-dlg'},
    p.dupAt ? el('p', {class: 'warn', id: 'adDup', text: t('ad.dup', fmtDateTime(p.dupAt))}) : null,
    el('p', {}, el('strong', {text: t('ad.to') + ': '}), (p.to || []).join(', ') || '—'),
    el('p', {}, el('strong', {text: t('ad.subject') + ': '}), p.subject || ''),
    el('p', {text: t('ad.files', (p.pack || []).length)}),
    el('ul', {}, (p.pack || []).map((f) => el('li', {text: f.name}))),
    tasks.length ? [el('p', {text: t('ad.closes')}),
      tasks.map(({tk, box}) => el('label', {class: 'row'}, box,
        (tk.subject || '') + (tk.due ? ' · ' + fmtRel(tk.due) : '')))] : null,
    el('p', {class: 'muted', text: t('ad.saved')}));
  modal({title: t('ad.packTitle'), wide: true, body, buttons: [
    {label: t('c.cancel')},
    {label: p.dupAt ? t('ad.createAnyway') : t('ad.create'), primary: !p.dupAt, fn: async () => {
      let r;
      try {
        r = await api('/api/prearrival', {body: {tasks: tasks.filter((x) => x.box.checked).map((x) => x.tk.key)}});
      } catch (e) {
        toastErr(e);
        return false;
      }
      let msg = t('ad.packDone', (r.pack || []).length);
      if ((r.closed || []).length) msg += ' ' + t('ad.closed', r.closed.length);
      toast(msg, {ms: 9000});
      if (ROUTE.name === 'today') rerender(false);
      return true;
    }},
  ]});
}

// ---- the recognition frame ----

function adOcrStart() {
  if (!docsOn() || AD.frame) return;
  AD.frame = el('iframe', {id: 'adOcr', hidden: true, title: 'ocr', 'aria-hidden': 'true',
    src: 'docs/ocr/ocr.html#t=' + encodeURIComponent(BQX.token || '')});
  document.body.appendChild(AD.frame);
}

function adOcrMessage(ev) {
  if (!AD.frame || ev.origin !== window.location.origin || ev.source !== AD.frame.contentWindow) return;
  const m = ev.data;
  if (!m || typeof m !== 'object') return;
  if (m.type === 'bkx-ocr-done') {
    if (ROUTE.name === 'today') adLoad();
  } else if (m.type === 'bkx-ocr-idle') {
    AD.frame.remove();
    AD.frame = null;
    if (ROUTE.name === 'today') adLoad();
  }
}

// ---- the settings block ----

function adSettings(info) {
  const box = $('set-docs');
  if (!box || !docsOn()) return;
  const a = info || (AD.d && AD.d.auto) || {};
  const last = toMs(a.lastRun);
  const on = !!a.on;
  const blk = el('div', {id: 'adSet'},
    el('h4', {text: t('ad.setTitle')}),
    el('label', {class: 'row'}, el('input', {type: 'checkbox', id: 'adOn', checked: on, onchange: adSetSave}), t('ad.setOn')),
    el('select', {id: 'adWin', disabled: !on, onchange: adSetSave},
      el('option', {value: '3d', selected: a.window !== 'since', text: t('ad.win3d')}),
      el('option', {value: 'since', selected: a.window === 'since', text: t('ad.winSince')})),
    el('p', {class: 'muted', text: t('ad.setNote')}),
    el('p', {class: 'muted', text: t('ad.lastRun', last !== null && last > 86400000 ? fmtDateTime(a.lastRun) : t('ad.never'))}),
    el('button', {type: 'button', class: 'btn sm', id: 'adRun', disabled: !on, text: t('ad.runNow'), onclick: async () => {
      try {
        await api('/api/autodocs/run', {body: {}});
      } catch (e) {
        toastErr(e);
      }
      await adLoad();
      adSettings();
    }}));
  const old = $('adSet');
  if (old) old.replaceWith(blk);
  else box.appendChild(blk);
}

async function adSetSave() {
  try {
    await api('/api/autodocs/settings', {body: {on: $('adOn').checked, window: $('adWin').value}});
  } catch (e) {
    toastErr(e);
  }
  await adLoad();
  adSettings();
}

// ---- wiring into the screens ----

navAdd('d:missing', {after: 'd:ship'});

const adTodayRender = VIEWS.today.render;
VIEWS.today.render = async function (root, r, stale) {
  await adTodayRender.call(this, root, r, stale);
  if (!stale() && docsOn()) adTodayLoads(stale);
};
const adTodayDraw = todayDraw;
todayDraw = function (root) {
  adTodayDraw(root);
  if (AD.d) adBlockDraw();
};

if (VIEWS.portcall) {
  const adPortRender = VIEWS.portcall.render;
  VIEWS.portcall.render = async function (root, r, stale) {
    await adPortRender.call(this, root, r, stale);
    if (stale() || !docsOn()) return;
    if (AD.d) adPortCard();
    else adLoad();
  };
}

// The settings screen draws its cards again in setDraw: the block follows each drawing.
const adSetDraw = setDraw;
setDraw = function (root) {
  adSetDraw(root);
  if (!docsOn()) return;
  if (AD.d) adSettings();
  else adLoad().then(() => adSettings());
};

window.addEventListener('message', adOcrMessage);
setTimeout(async () => {
  if (!docsOn() || AD.frame) return;
  try {
    const q = await apiFetch('docs/api/ocr/queue', {}, {'X-BKX': BQX.token || ''}, null);
    if (Array.isArray(q) && q.length > 0) adOcrStart();
  } catch (e) {
    // no queue: nothing to recognise
  }
}, 4000);
