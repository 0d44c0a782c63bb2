// The "Full automation" card of the web-sources screen: learning a portal's data calls in the
// browser window, and the collections that replay them ("Collect everything", PAL crew documents).

const SRCL = {on: false, count: 0, eps: [], timer: null, card: null, busy: {}};

function srclStop() {
  clearTimeout(SRCL.timer);
  SRCL.timer = null;
}

function srclSet(st) {
  SRCL.on = !!(st && st.on);
  SRCL.count = (st && st.count) || 0;
  SRCL.eps = (st && st.endpoints) || [];
}

// Counts by kind in the order lists, detail, other; kinds without endpoints left out.
function srclKinds(eps) {
  const n = {list: 0, detail: 0, other: 0};
  for (const e of eps) n[e.kind in n ? e.kind : 'other']++;
  return [['list', 'srcl.lists'], ['detail', 'srcl.detail'], ['other', 'srcl.other']]
    .filter(([k]) => n[k] > 0).map(([k, key]) => t(key, n[k])).join(', ');
}

function srclState(card) {
  const box = card.querySelector('.srcl-state');
  if (!box) return;
  const check = card.querySelector('#srclLearn');
  if (check) check.checked = SRCL.on;
  const kids = [el('p', {class: 'muted', id: 'srclLine', text: t(SRCL.on ? 'srcl.on' : 'srcl.off')})];
  if (SRCL.on && SRCL.count > 0) {
    const kinds = srclKinds(SRCL.eps);
    kids.push(el('p', {}, el('span', {class: 'tag', id: 'srclCount', text: t('srcl.count', SRCL.count)}),
      kinds ? ' (' + kinds + ')' : null));
  } else if (SRCL.on) {
    kids.push(el('p', {class: 'muted', id: 'srclHint', text: t('srcl.hint')}));
  }
  put(box, ...kids);
}

// Polls the learning status every 1500 ms while learning is on and the card is shown.
function srclPoll(card) {
  srclStop();
  if (!SRCL.on) return;
  SRCL.timer = setTimeout(async () => {
    if (SRCL.card !== card || !document.body.contains(card)) return;
    try {
      srclSet(await api('/api/sources/learn/status'));
    } catch (e) {
      return;  // the browser window may be gone; the next drawing asks again
    }
    if (SRCL.card !== card || !document.body.contains(card)) return;
    srclState(card);
    srclPoll(card);
  }, 1500);
}

// With the browser window closed: opens the first saved link in it and says so; without a
// saved link, names the button that opens one ("Add link"). False when nothing was opened.
async function srclOpenWindow() {
  const link = ((SRC.view && SRC.view.sources) || []).find((x) => /^https?:/i.test(x.url || ''));
  if (!link) {
    toast(t('srcl.noWin'), {err: true});
    return false;
  }
  try {
    await api('/api/sources/open', {body: {url: link.url}});
  } catch (e) {
    toastErr(e);
    return false;
  }
  toast(t('srcl.opened', link.name || srcHost(link.url)));
  return true;
}

// One call of the card; the closed window is opened once and the call made again.
async function srclCall(path, body) {
  try {
    return await api(path, {body});
  } catch (e) {
    if (e.code !== 'src_notopen' || !(await srclOpenWindow())) throw e;
    return api(path, {body});
  }
}

async function srclToggle(card, on) {
  srclStop();
  try {
    srclSet(await srclCall('/api/sources/learn', {on}));
  } catch (e) {
    if (e.code !== 'src_notopen') toastErr(e);
    srclSet(null);
  }
  srclState(card);
  srclPoll(card);
}

// The question before a generic run: the calls it replays and the most requests it sends.
function srclAsk(r) {
  const eps = r.endpoints || [];
  const list = el('ul', {class: 'srcl-eps'}, ...eps.slice(0, 20).map((e) => el('li', {}, el('code', {text: e}))));
  if (eps.length > 20) list.appendChild(el('li', {text: '…'}));
  const body = el('div', {class: 'stack'},
    el('p', {text: t('srcl.ask', eps.length, r.origin || '', r.requests || 0)}), list,
    r.skipped ? el('p', {class: 'muted', text: t('srcl.askSkip', r.skipped)}) : null);
  return new Promise((resolve) => modal({title: t('srcl.all'), body, onClose: (v) => resolve(v === true),
    buttons: [{label: t('c.cancel'), value: false}, {label: t('srcl.askGo'), primary: true, value: true}]}));
}

// Follows the running job in a dialog; resolves to its last status (null without one) and
// whether the user pressed "Stop".
function srclFollow(mode) {
  return new Promise((resolve) => {
    let stopped = false, last = null, timer = null, over = false;
    const line = el('p', {id: 'srclProg', text: mode === 'pal' ? t('srcl.prog', 0, 0) : t('srcl.progG')});
    const fill = el('div');
    fill.style.width = '0%';
    const bar = el('div', {class: 'ask-bar', role: 'progressbar', 'aria-valuemin': '0', 'aria-valuemax': '100'}, fill);
    const h = modal({title: t(mode === 'pal' ? 'srcl.pal' : 'srcl.all'),
      body: el('div', {class: 'stack'}, el('div', {class: 'spinner', 'aria-hidden': 'true'}), bar, line),
      buttons: [{label: t('srcl.stop'), keep: true, fn: () => {
        stopped = true;
        api('/api/sources/collect/cancel', {body: {}}).catch(() => {});
      }}],
      onClose: () => end()});
    function end(res) {
      if (over) return;
      over = true;
      clearTimeout(timer);
      h.close();
      resolve({res: res === undefined ? last : res, stopped});
    }
    const tick = async () => {
      if (over) return;
      let s;
      try {
        s = await api('/api/sources/collect/status');
      } catch (e) {
        return end(null);
      }
      if (over) return;
      if (!s || s.none) return end(null);
      last = s;
      const total = Number(s.total) || 0, done = Number(s.done) || 0;
      const pct = total ? Math.min(100, Math.round(done * 100 / total)) : 0;
      fill.style.width = pct + '%';
      bar.setAttribute('aria-valuenow', String(pct));
      if (mode === 'pal') line.textContent = t('srcl.prog', done, total);
      if (s.finished || (s.cancelled && !s.running)) return end(s);
      timer = setTimeout(tick, 700);
    };
    timer = setTimeout(tick, 700);
  });
}

function srclNames(title, list, n) {
  if (!n) return null;
  const names = (list || []).slice(0, 12);
  return el('div', {}, el('h4', {text: title}),
    el('p', {text: names.join(', ') + (n > names.length ? ', …' : '')}));
}

async function srclPalPreview() {
  let p;
  try {
    p = await api('/api/sources/collect/preview', {body: {}});
  } catch (e) {
    return toastErr(e);
  }
  const d = p.crewDiff || {};
  const body = el('div', {class: 'stack'},
    el('p', {text: t('srcl.pv', p.crewCount || 0)}),
    el('p', {text: t('src.d.crew', d.added || 0, d.changed || 0, d.same || 0)}),
    p.docsTotal ? el('p', {text: t('srcl.rows', p.docsTotal)}) : null,
    srclNames(t('srcl.new'), d.addedList, d.added), srclNames(t('srcl.chg'), d.changedList, d.changed));
  modal({title: t('srcl.pal'), wide: true, body, buttons: [
    {label: t('c.cancel')},
    {label: t('srcl.add'), primary: true, fn: async () => {
      try {
        const a = await api('/api/sources/collect/accept', {body: {}});
        const c = a.crewDiff || {}, docs = a.docsDiff || {};
        toast(t('srcl.added', c.added || 0, c.changed || 0, docs.rows || docs.added || 0), {ms: 7000});
        await loadState();
        await srcLoad();
        srcRedraw();
      } catch (e) {
        toastErr(e);
        return false;
      }
    }},
  ]});
}

async function srclCollect(mode) {
  if (SRCL.busy[mode]) return;
  SRCL.busy[mode] = true;
  try {
    let r;
    try {
      r = await srclCall('/api/sources/collect', {mode});
      if (r.ask) {
        if (!(await srclAsk(r))) return;
        r = await srclCall('/api/sources/collect', {mode, confirm: true});
      }
    } catch (e) {
      return e.code === 'src_notopen' ? undefined : toastErr(e);
    }
    const {res, stopped} = await srclFollow(mode);
    if ((res && res.cancelled && !res.done) || (stopped && (!res || !res.done))) {
      return toast(t('srcl.stopped'));
    }
    if (mode === 'generic') {
      toast(t('srcl.done', (res && res.done) || 0));
      await loadState();
      await srcLoad();
      srcRedraw();
      return;
    }
    await srclPalPreview();
  } finally {
    SRCL.busy[mode] = false;
  }
}

function srclCard(v) {
  const off = !v.browser;
  const check = el('input', {type: 'checkbox', id: 'srclLearn', disabled: off,
    onchange: () => srclToggle(card, check.checked)});
  const card = el('section', {class: 'card src-learn', id: 'srcLearn'},
    el('h3', {text: t('srcl.t')}),
    el('p', {class: 'muted', text: t('srcl.d')}),
    el('label', {class: 'check'}, check, ' ', t('srcl.learn')),
    el('div', {class: 'srcl-state'}),
    el('div', {class: 'row'}, el('button', {type: 'button', class: 'btn', id: 'srclAll', disabled: off,
      text: t('srcl.all'), onclick: () => srclCollect('generic')})),
    el('p', {class: 'muted', text: t('srcl.allD')}));
  if (v.system === 'pal') {
    card.append(el('h4', {text: t('srcl.pal')}), el('p', {class: 'muted', text: t('srcl.palD')}),
      el('div', {class: 'row'}, el('button', {type: 'button', class: 'btn', id: 'srclPal', disabled: off,
        text: t('srcl.pal'), onclick: () => srclCollect('pal')})));
  }
  srclStop();
  SRCL.card = card;
  srclState(card);
  api('/api/sources/learn/status').then((st) => {
    if (SRCL.card !== card) return;
    srclSet(st);
    srclState(card);
    srclPoll(card);
  }, () => {});
  return card;
}

Object.assign(VIEWS.sources, {learnCard: srclCard, learnStop: srclStop});

addI18n({
  'srcl.t': ['Полная автоматизация', 'Full automation'],
  'srcl.d': ['Brinmar может выучить запросы вашей системы в окне браузера и повторить их — забрать каждый пункт и подпункт, а не только таблицы. Ничего не покидает этот компьютер; пароли, cookies и токены никогда не сохраняются.',
    'Brinmar can learn your system’s calls in the browser window and replay them — pulling every point and sub-item, not just tables. Nothing leaves this computer; passwords, cookies and tokens are never stored.'],
  'srcl.learn': ['Изучить эту систему', 'Learn this system'],
  'srcl.on': ['Изучение: откройте нужные разделы в окне браузера — я записываю форму запросов (не данные).',
    'Learning: open the sections you need in the browser window — I record the shape of the calls (not the data).'],
  'srcl.noWin': ['Окно браузера не открыто. Нажмите «Добавить ссылку» и откройте адрес вашей системы.',
    'The browser window is not open. Press “Add link” and open your system’s address.'],
  'srcl.opened': ['Открываю {0} в окне браузера.', 'Opening {0} in the browser window.'],
  'srcl.off': ['Изучение выключено.', 'Learning is off.'],
  'srcl.count': ['Найдено запросов данных: {0}', 'Data calls discovered: {0}'],
  'srcl.lists': ['списков: {0}', '{0} lists'],
  'srcl.detail': ['записей: {0}', '{0} detail'],
  'srcl.other': ['других: {0}', '{0} other'],
  'srcl.hint': ['Пройдите по разделам и записям системы — чем больше откроете, тем больше Brinmar сможет собрать.',
    'Click through sections and records in the system — the more you open, the more Brinmar can collect.'],
  'srcl.all': ['Собрать всё', 'Collect everything'],
  'srcl.allD': ['Повторить выученные запросы со всеми страницами и по каждой записи; результат попадает в таблицы «Другое».',
    'Replay the learned calls with all pages and per record; the result goes into “Other” tables.'],
  'srcl.pal': ['Документы экипажа из PAL', 'Crew documents from PAL'],
  'srcl.palD': ['Откройте список экипажа PAL в окне браузера — одним нажатием номера паспорта, мореходной книжки и диплома (CoC) попадут в список экипажа, а остальное (курсы, медкомиссии, визы, ГМССБ) сохранится как «документы экипажа» со сроками действия.',
    'Open the PAL crew list in the browser window — one click adds passport, seaman’s book and CoC numbers to the crew list, and keeps the rest (courses, medicals, visas, GMDSS) as “crew documents” with expiry dates.'],
  'srcl.prog': ['Сбор… {0} из {1}', 'Collecting… {0} of {1}'],
  'srcl.progG': ['Собираю данные из системы…', 'Collecting data from the system…'],
  'srcl.stop': ['Остановить', 'Stop'],
  'srcl.stopped': ['Остановлено. Собранное сохранено — можно продолжить позже.',
    'Stopped. What was collected is kept — you can resume later.'],
  'srcl.done': ['Готово. Собрано: {0}', 'Done. Collected: {0}'],
  'srcl.ask': ['Brinmar повторит эти запросы ({0}) к {1} в окне браузера, со входом самой страницы: не больше {2} запросов, три в секунду.',
    'Brinmar will replay these {0} calls to {1} in the browser window, with the page’s own sign-in: at most {2} requests, three a second.'],
  'srcl.askSkip': ['Не повторяются: {0} (другие сайты или действия — удаление, утверждение и т. п.).',
    'Left out: {0} (other sites, or actions such as delete or approve).'],
  'srcl.askGo': ['Собрать', 'Collect'],
  'srcl.pv': ['Документы собраны для моряков: {0}.', 'Documents collected for {0} seafarers.'],
  'srcl.rows': ['Строк «Документы экипажа»: {0}', '“Crew documents” rows: {0}'],
  'srcl.new': ['Новые', 'New'],
  'srcl.chg': ['Изменятся', 'Will change'],
  'srcl.add': ['Добавить в список экипажа', 'Add to the crew list'],
  'srcl.added': ['Список экипажа: добавлено {0}, изменено {1}. Документы экипажа: строк {2}.',
    'Crew list: {0} added, {1} changed. Crew documents: {2} {2|row|rows}.'],
  'e.src_pal_noids': ['На открытой странице не найдено моряков. Откройте в окне браузера список экипажа PAL (со списком людей) и попробуйте снова.',
    'No seafarers found on the open page. Open the PAL crew list (with the people list) in the browser window and try again.'],
  'e.src_pal_noheaders': ['Не удалось прочитать служебные данные PAL. Откройте список экипажа заново (чтобы страница сделала запрос) и попробуйте снова.',
    'Could not read PAL’s service data. Reopen the crew list (so the page makes a request) and try again.'],
  'e.src_learn_off': ['Сначала включите «Изучить эту систему» и пройдите по разделам.',
    'Turn on “Learn this system” first and click through the sections.'],
  'e.src_learn_empty': ['Собирать пока нечего — откройте разделы системы, пока изучение включено.',
    'Nothing to collect yet — open sections in the system while learning is on.'],
  'e.src_collect_busy': ['Сбор уже идёт.', 'A collection is already running.'],
  'e.src_collect_none': ['Нет собранных данных.', 'No collected data.'],
});
