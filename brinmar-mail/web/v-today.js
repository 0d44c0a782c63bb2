// The Today screen (greeting, counters, the action cards "What to do now", the reference cards)
// and the ship set-up wizard.
'use strict';

var TD = {data: null, timer: null, sig: {}, showAll: false, det: null, auto: null, nav: null,
  pms: null, ad: null, gen: null, cards: []};

const LEVEL_W = {bad: 300, warn: 200, info: 100};
const HOUR = 3600000;

// ---- action cards ----

function tdToday(d) {
  const c = civil(toMs(d && d.now) || nowMs(), shipTz());
  return c.y + '-' + pad2(c.mo + 1) + '-' + pad2(c.d);
}

// Hours to a form card's due time → its boost.
function formBoost(hours) {
  if (hours === null) return 60;
  if (hours <= 0) return 210;
  if (hours < 24) return 200;
  if (hours < 48) return 170;
  if (hours < 96) return 140;
  return 80;
}

// The port-local text of an instant: "12 Mar 18:00 LT", or ship's time with its zone label.
function portLT(v, tz) {
  if (tz === null || tz === undefined || tz === '' || !Number.isFinite(Number(tz))) {
    return fmtDateTime(v) + ' ' + zoneLabel(shipTz());
  }
  return fmtDateTime(v, Number(tz)) + ' LT';
}

// Notices of an "etajump" reminder: "hours|time|status" items, comma-separated.
function jumpNotices(text, tz) {
  return String(text || '').split(',').filter(Boolean).map((it) => {
    const [h, at, st] = it.split('|');
    const what = st === 'due' ? t('td.dueNow') : st === 'planned' ? portLT(at, tz) : t('td.slot.' + st);
    return h + ' h: ' + what;
  });
}

function remCard(r, kind, boost, roles, extra) {
  return Object.assign({key: r.id, kind, level: r.level || 'warn', icon: REMICON[r.kind] || 'bell',
    title: remText(r), reason: '', btn: t('rem.open'), href: r.action || '#/today', boost, roles,
    dismiss: () => remAct(r.id, 'dismiss')}, extra || {});
}

// The action cards of a Today reply, sorted by score. env: {role, dismissed, pms, nav, ustat,
// upd, ad (automatic documents), now (ms)}.
function todayCards(d, env) {
  const e = env || {};
  const now = e.now || toMs(d.now) || nowMs();
  const today = tdToday(d);
  const dismissed = e.dismissed || {};
  const rems = Array.isArray(d.reminders) ? d.reminders : [];
  const tasks = Array.isArray(d.tasks) ? d.tasks : [];
  const call = d.portCall || null;
  const atSea = !(call && call.status === 'arrived');
  const out = [];
  const add = (c) => {
    if (!dismissed[c.key]) out.push(c);
  };
  const remIds = (kind) => rems.filter((r) => r.kind === kind).map((r) => r.id);

  for (const r of rems) {
    if (r.kind === 'noon') {
      add(remCard(r, 'noon', 170, ['master', '2o'], {btn: t('pa.fillAll'), href: '#/reports/noon?do=btnFillAll',
        reason: t('td.noonWhy')}));
    }
  }
  for (const r of rems) if (r.kind === 'eta') add(remCard(r, 'eta', 50, ['master', '2o'], {btn: t('rem.prepare')}));
  for (const r of rems) {
    if (r.kind !== 'etajump') continue;
    const a = r.args || [];
    const tz = a[4] !== undefined && a[4] !== '' ? Number(a[4]) : null;
    add(remCard(r, 'etajump', 120, ['master', '2o'], {title: t('td.jumpT', a[0] || '', a[3] || ''),
      reason: t('td.jumpWhy', portLT(a[1], tz), portLT(a[2], tz)), notices: jumpNotices(a[5], tz),
      btn: t('td.jumpBtn')}));
  }
  for (const r of rems) {
    if (r.kind !== 'deadline' && r.kind !== 'overdue') continue;
    const key = /[?&]task=([^&]*)$/.exec(r.action || '');
    const task = key ? tasks.find((x) => x.key === decodeURIComponent(key[1])) : null;
    const due = toMs(r.due);
    const hours = due === null ? 0 : Math.abs(due - now) / HOUR;
    const reason = (due !== null ? t('td.due', fmtDateTime(r.due)) : '') +
      (task && (task.fromName || task.from) ? ' · ' + (task.fromName || task.from) : '');
    add(remCard(r, r.kind, Math.max(0, 60 - hours), ['master', 'co', '2o'], {reason}));
  }
  const cs = d.certs || {};
  const ex = Number(cs.expired) || 0, d30 = Number(cs.d30) || 0, d90 = Number(cs.d90) || 0;
  if (ex || d30 || d90) {
    add({key: 'certs:' + ex + ':' + d30 + ':' + d90, kind: 'certs', level: ex || d30 ? 'bad' : 'warn',
      icon: 'cert', title: t('td.certsT'), reason: t('td.certsWhy', ex, d30, d90), btn: t('td.open'),
      href: '#/certs', boost: ex ? 20 : 0, roles: ['master', 'co', '3o'],
      dismiss: () => remIds('cert').length && remAct(remIds('cert'), 'dismiss')});
  }
  if (Number(d.crewWarn) > 0) {
    add({key: 'crew:' + d.crewWarn, kind: 'crew', level: 'warn', icon: 'crew', title: t('td.crewT', d.crewWarn),
      reason: t('td.crewWhy'), btn: t('td.open'), href: '#/crew?tab=docs', boost: 0, roles: ['master', 'co'],
      dismiss: () => remIds('crew').length && remAct(remIds('crew'), 'dismiss')});
  }
  const pm = e.pms;
  if (pm && pm.linked && (pm.overdue || pm.dueSoon || pm.openDefects)) {
    add({key: 'pms:' + (pm.overdue || 0) + ':' + (pm.dueSoon || 0) + ':' + (pm.openDefects || 0) + ':' + today,
      kind: 'pal', level: pm.overdue ? 'bad' : 'warn', icon: 'tools', title: t('ta.pms.t', pm.overdue || 0, pm.dueSoon || 0),
      reason: [pm.openDefects ? t('ta.pms.def', pm.openDefects) : '', pm.at ? t('ta.pms.at', fmtDateTime(pm.at)) : '']
        .filter((x) => x).join(' · '), btn: t('td.open'),
      href: '#/pms/jobs', boost: pm.overdue ? 10 : 0, roles: ['master', 'co', 'ce']});
  }
  add({key: 'hello:v1', kind: 'hello', level: 'info', icon: 'crew', title: t('td.helloT'),
    reason: t('td.helloWhy'), btn: t('td.helloBtn'), href: '#/hello', boost: 105, roles: []});
  const ad = e.ad || {};
  let formsSeen = 0;
  for (const c of (ad.auto && Array.isArray(ad.auto.cards) ? ad.auto.cards : [])) {
    if (!c || c.status === 'drafted') continue;
    const task = tasks.find((x) => x.mail === c.mailId || x.id === c.mailId);
    let due = task && toMs(task.due);
    if (!due && call && atSea && toMs(call.eta) &&
        ((c.port && lc(c.port) === lc(call.port)) || (!c.port && c.agent))) due = toMs(call.eta);
    const hours = due ? (due - now) / HOUR : null;
    add({key: 'ad:' + c.mailId, kind: 'forms', level: hours !== null && hours < 96 ? 'warn' : 'info',
      icon: 'doc', title: t('td.formsT', c.fromName || c.from || c.agent || ''),
      reason: c.subject || '', btn: t('td.formsBtn'),
      // The reply of that very mail; the documents' own page names no mail.
      run: typeof adReplyDialog === 'function' ? () => adReplyDialog(c) : null, href: '#/docs/home',
      boost: formBoost(hours) - 60 * formsSeen++, roles: ['master', 'co', '2o'],
      dismiss: () => api('/api/autodocs/dismiss', {body: {mail: c.mailId}}).catch(() => {})});
  }
  if (ad.missing && Number(ad.missing.ask) > 0) {
    add({key: 'adm:' + ad.missing.ask + ':' + today, kind: 'missing', level: 'info', icon: 'doc',
      title: t('td.missT', ad.missing.ask), reason: '', btn: t('td.open'), href: '#/docs/missing', boost: 0,
      roles: ['master', 'co']});
  }
  if (e.nav && e.nav.fuelToday === false && atSea) {
    add({key: 'fuel:' + today, kind: 'fuel', level: 'warn', icon: 'engine', title: t('td.fuelT'),
      reason: '', btn: t('td.open'), href: '#/fuel/cons', boost: 10, roles: ['ce', 'master']});
  }
  const us = e.ustat;
  if (us && atSea) {
    const p = us.pos;
    const has = p && Number.isFinite(p.lat) && Number.isFinite(p.lon);
    if (!has || p.ageMin > 360) {
      const fix = has ? (String(p.src).toLowerCase() === 'dr' ? 'dr' : String(p.t || p.at || p.ageMin)) : '';
      add({key: has ? 'pos:' + fix : 'pos:none:' + today, kind: 'pos',
        level: has && p.ageMin > 1440 ? 'bad' : 'warn', icon: 'ship', title: t(has ? 'td.posOldT' : 'td.posNoneT'),
        reason: has ? t('td.posAge', fmtDur(p.ageMin)) : '', btn: t('td.open'), href: '#/passage', boost: 0,
        roles: ['master', '2o']});
    }
  }
  if (us && us.tzSuggest && Number.isFinite(Number(us.tzSuggest.tz)) && Number(us.tzSuggest.tz) !== shipTz()) {
    const z = Number(us.tzSuggest.tz), why = us.tzSuggest.why || 'pos';
    add({key: 'tz:' + z + ':' + why, kind: 'tz', level: 'warn', icon: 'clock', title: t('td.tzT', zoneLabel(z)),
      reason: t('td.tzWhy.' + (why === 'report' ? 'report' : 'pos')), btn: t('td.tzBtn', zoneLabel(z)), boost: 80,
      roles: ['master', 'co', '2o'], run: async () => {
        await api('/api/profile/tz', {body: {tz: z}});
        if (STATE) STATE.profile = Object.assign({}, STATE.profile, {tz: z});
        renderFrame();
        toast(t('time.saved', zoneLabel(z)));
        drawCards(true);
      }});
  }
  if (e.upd) {
    add({key: 'upd:' + e.upd, kind: 'update', level: 'info', icon: 'settings', title: t('r.update', e.upd),
      reason: '', btn: t('sh.updateBtn'), boost: 0, roles: [],
      run: () => (typeof updOpen === 'function' ? updOpen() : go('#/settings?update=1'))});
  }
  const dg = d.digest || {};
  if (Number(dg.soon) > 0) {
    const next = tasks.filter((x) => toMs(x.due) !== null && toMs(x.due) >= now)
      .sort((a, b) => toMs(a.due) - toMs(b.due))[0];
    add({key: 'soon:' + today + ':' + dg.soon, kind: 'soon', level: 'info', icon: 'deadlines',
      title: t('td.soonT', dg.soon), reason: next ? t('td.soonNext', next.subject || '', fmtDateTime(next.due)) : '',
      btn: t('td.open'), href: '#/deadlines?filter=soon', boost: 0, roles: ['master', 'co', '2o']});
  }
  const sf = d.safety;
  if (sf && sf.restOn) {
    if (Number(sf.restNC) > 0) {
      add({key: 'rest:' + sf.restNC + ':' + (sf.restNCDate || ''), kind: 'rest', level: 'bad', icon: 'crew',
        title: t('td.restNcT', sf.restNC), reason: sf.restNCDate ? fmtDate(sf.restNCDate) : '', btn: t('td.open'),
        href: '#/rest' + (sf.restNCDate ? '?date=' + sf.restNCDate : ''), boost: 0, roles: ['master', 'co', '3o', 'ce']});
    }
    if (Array.isArray(sf.restMissing) && sf.restMissing.length) {
      add({key: 'restm:' + sf.yesterday, kind: 'restm', level: 'warn', icon: 'crew',
        title: t('td.restMissT', sf.restMissing.length), reason: sf.restMissing.slice(0, 3).join(', '),
        btn: t('td.open'), href: '#/rest?date=' + (sf.yesterday || ''), boost: 0, roles: ['master', 'co', '3o', 'ce']});
    }
  }
  if (sf && Number(sf.lsaOverdue) > 0) {
    add({key: 'lsa:' + sf.lsaOverdue, kind: 'lsa', level: 'bad', icon: 'safety', title: t('td.lsaT', sf.lsaOverdue),
      reason: '', btn: t('td.open'), href: '#/lsa?filter=due', boost: 0, roles: ['3o', 'co']});
  } else if (sf && Number(sf.lsaDue) > 0) {
    add({key: 'lsad:' + sf.lsaDue + ':' + today, kind: 'lsa', level: 'info', icon: 'safety',
      title: t('td.lsaDueT', sf.lsaDue), reason: '', btn: t('td.open'), href: '#/lsa?filter=due', boost: 0,
      roles: ['3o', 'co']});
  }
  if (sf && Array.isArray(sf.drillOver) && sf.drillOver.length) {
    add({key: 'drill:' + sf.drillOver.join(','), kind: 'drill', level: 'bad', icon: 'safety',
      title: t('td.drillT'), reason: sf.drillOver.map((k) => (typeof drillTypeName === 'function' ? drillTypeName(k) : k))
        .join(', '), btn: t('td.open'), href: '#/drills', boost: 0, roles: ['3o', 'co', 'master']});
  }
  const en = d.eng;
  if (en && (Number(en.overdue) > 0 || Number(en.due) > 0)) {
    add({key: 'pms:' + (en.overdue || 0) + ':' + (en.due || 0) + ':' + today, kind: 'eng',
      level: en.overdue ? 'bad' : 'warn', icon: 'engine', title: t('td.engT', en.overdue || 0, en.due || 0),
      reason: (Array.isArray(en.jobs) ? en.jobs : []).slice(0, 2).map((j) => j.title + (j.machName ? ' · ' + j.machName : '')).join('; '),
      btn: t('td.open'), href: '#/hours/jobs', boost: 0, roles: ['ce']});
  }
  if (en && Number(en.orbWeek) >= 7) {
    add({key: 'orb:' + en.orbWeek, kind: 'orb', level: 'warn', icon: 'engine', title: t('td.orbT', en.orbWeek),
      reason: '', btn: t('td.open'), href: '#/orb?op=c11', boost: 0, roles: ['ce']});
  }
  const src = Array.isArray(d.srcDue) ? d.srcDue : [];
  if (src.length) {
    add({key: 'src:' + src.length + ':' + today, kind: 'src', level: src.some((x) => Number(x.days) < 0) ? 'bad' : 'warn',
      icon: 'tools', title: t('td.srcT', src.length), reason: src.slice(0, 2).map((x) => x.title).join('; '),
      btn: t('td.open'), href: '#/sources', boost: 0, roles: ['co', 'master']});
  }
  if (d.setupDone && !e.role) {
    add({key: 'role', kind: 'role', level: 'info', icon: 'crew', title: t('td.roleT'), reason: t('td.roleWhy'),
      btn: t('td.roleBtn'), boost: 400, roles: [],
      // After the click has passed: the page closes open menus on any click outside them.
      run: () => typeof roleMenuOpen === 'function' && setTimeout(roleMenuOpen, 0)});
  }
  const role = e.role || 'all';
  for (const c of out) {
    c.mine = role === 'all' || !c.roles || !c.roles.length || c.roles.indexOf(role) >= 0;
    c.score = (LEVEL_W[c.level] || 100) + c.boost + (c.mine ? 100 : -150);
  }
  return out.sort((a, b) => b.score - a.score);
}

// The cards shown at once (the first six that concern the user) and those behind "Show more".
function cardSplit(cards) {
  const shown = cards.filter((c) => c.mine).slice(0, 6);
  return {shown, more: cards.filter((c) => shown.indexOf(c) < 0)};
}

// Summary warnings for the notification centre: cards that are not reminders.
function todayWarnings() {
  return (TD.cards || []).filter((c) => (c.level === 'bad' || c.level === 'warn') &&
    !(TD.data && (TD.data.reminders || []).some((r) => r.id === c.key)))
    .map((c) => ({key: c.key, level: c.level, text: c.title, href: c.href || '#/today', dismiss: c.dismiss}));
}

function curPortName() {
  const c = TD.data && TD.data.portCall;
  return (c && c.port) || '';
}

// ---- greeting and header ----

function greetKey(hour) {
  if (hour >= 5 && hour < 12) return 'td.morning';
  if (hour >= 12 && hour < 18) return 'td.afternoon';
  if (hour >= 18 && hour < 23) return 'td.evening';
  return 'td.night';
}

function greeting(d) {
  const h = civil(toMs(d && d.now) || nowMs(), shipTz()).h;
  const last = String(P().master || '').trim().split(/\s+/).filter(Boolean).pop();
  return t(greetKey(h)) + (last ? t('td.captain', last) : '');
}

function whereLine(d) {
  const p = P();
  const v = String(p.vessel || '').trim();
  const ship = v ? (p.prefix ? p.prefix + ' ' : '') + v.toUpperCase() : '';
  const c = d.portCall;
  let where = '';
  if (c && c.status === 'arrived') where = t('td.inPort', c.port);
  else if (c && c.port) {
    where = t('td.atSea', c.port) + (toMs(c.eta) ? ' · ETA ' + portLT(c.eta, c.tz) : '');
  }
  return [ship, where].filter(Boolean).join(' · ');
}

function scanLine(d) {
  const s = d.scan || {};
  if (s.scanning) return t('td.reading');
  if (s.err) return errText(s.err);
  return t('td.scanned', (d.digest && d.digest.scanned) || 0, s.at ? fmtRel(s.at) : '—');
}

const COUNTERS = [['needReply', 'td.cNeedReply', '#/deadlines'], ['soon', 'td.cSoon', '#/deadlines?filter=soon'],
  ['overdue', 'td.cOverdue', '#/deadlines?filter=overdue'], ['newToday', 'td.cNew', '#/deadlines']];

function headBlock(d) {
  const dg = d.digest || {};
  return el('div', {class: 'td-head', 'data-tab-after': ''},
    el('h2', {class: 'td-greet', text: greeting(d)}),
    el('div', {class: 'td-where', text: whereLine(d)}),
    el('div', {class: 'td-scan muted', text: scanLine(d)}),
    el('div', {class: 'td-cnts'}, ...COUNTERS.map(([k, label, href]) => {
      const n = Number(dg[k]) || 0;
      return el('a', {href, class: 'td-cnt' + (n > 0 ? ' on ' + k : ''), dataset: {cnt: k}},
        el('b', {text: String(n)}), el('span', {text: t(label)}));
    })));
}

// ---- the card list ----

function cardNode(c, primary) {
  const btn = el('button', {type: 'button', class: 'btn sm' + (primary ? ' primary' : ''), text: c.btn,
    dataset: {cardBtn: c.key}});
  btn.addEventListener('click', () => once(btn, async () => {
    try {
      if (c.run) await c.run();
      else if (c.href) go(c.href);
    } catch (e) {
      toastErr(e);
    }
  }));
  const x = el('button', {type: 'button', class: 'btn sm ghost td-x', 'aria-label': t('td.dismiss'),
    title: t('td.dismiss'), text: '×', onclick: () => cardDismiss(c)});
  return el('div', {class: 'td-card ' + c.level, dataset: {key: c.key, kind: c.kind}},
    el('span', {class: 'td-ico'}, icon(c.icon)),
    el('div', {class: 'td-body'}, el('b', {class: 'td-t', text: c.title}),
      c.reason ? el('div', {class: 'td-r muted', text: c.reason}) : null,
      c.notices && c.notices.length ? el('ul', {class: 'td-notices'}, ...c.notices.map((n) => el('li', {text: n}))) : null),
    btn, x);
}

async function cardDismiss(c) {
  const node = document.querySelector('.td-card[data-key="' + CSS.escape(c.key) + '"]');
  let next = '';
  if (node) {
    let n = node.nextElementSibling;
    while (n && !n.classList.contains('td-card')) n = n.nextElementSibling;
    next = n ? n.dataset.key : '';
    node.remove();
  }
  TD.cards = TD.cards.filter((x) => x.key !== c.key);
  const focusNext = () => {
    const b = next && document.querySelector('.td-card[data-key="' + CSS.escape(next) + '"] [data-card-btn]');
    if (b) b.focus();
  };
  focusNext();
  try {
    if (c.dismiss) await c.dismiss();
  } catch (e) {
    toastErr(e);
  }
  await uiSave({dismiss: c.key});
  renderBell();
  drawCards(true);
  focusNext();
}

function cardsBlock(cards) {
  const {shown, more} = cardSplit(cards);
  const list = el('div', {class: 'td-list'});
  if (!cards.length) list.appendChild(el('p', {class: 'td-empty', text: t('td.nothing')}));
  shown.forEach((c, i) => list.appendChild(cardNode(c, i === 0)));
  if (more.length) {
    if (TD.showAll) more.forEach((c) => list.appendChild(cardNode(c, false)));
    list.appendChild(el('button', {type: 'button', class: 'btn sm ghost td-more',
      text: TD.showAll ? t('td.less') : t('td.more', more.length), onclick: () => {
        TD.showAll = !TD.showAll;
        drawCards(true);
      }}));
  }
  return el('section', {id: 'tdActions', class: 'card', 'data-tab': 'now'},
    el('h3', {}, t('td.whatNow'), ' ', el('span', {class: 'cnt', text: t('td.toDo', cards.length)})), list);
}

function cardsEnv() {
  return {role: PREFS.role || '', dismissed: PREFS.dismissed || {}, pms: TD.pms, nav: TD.nav, ustat: UISTAT,
    upd: typeof updOffer === 'function' ? updOffer() : '', ad: TD.ad};
}

// Draws the card list again; unchanged content is left in place.
function drawCards(force) {
  const root = $('v-today');
  if (!root || !TD.data) return;
  TD.cards = todayCards(TD.data, cardsEnv());
  const sig = JSON.stringify(TD.cards.map((c) => [c.key, c.title, c.reason, c.btn, c.score, c.notices])) +
    TD.showAll + L;
  const old = $('tdActions');
  if (old && !force && TD.sig.cards === sig) return;
  TD.sig.cards = sig;
  const fresh = cardsBlock(TD.cards);
  if (old) {
    if (old.hidden) fresh.hidden = true;
    old.replaceWith(fresh);
  }
  return fresh;
}

// ---- reference cards ----

function taskWhen(x) {
  const ms = toMs(x.due);
  if (ms !== null) {
    const left = ms - nowMs();
    return el('span', {class: 'td-when' + (left < 0 ? ' bad' : left < 24 * HOUR ? ' warn' : ''),
      text: fmtDateTime(x.due) + ' · ' + fmtRel(x.due)});
  }
  const lab = {asap: 'td.asap', urgent: 'td.urgent', reply: 'td.replyNeeded', priority: 'td.prioSender',
    importance: 'td.highImp'}[x.kind];
  return el('span', {class: 'td-when', text: lab ? t(lab) : x.event || x.kind || ''});
}

function deadlinesBlock(d) {
  const tasks = Array.isArray(d.tasks) ? d.tasks : [];
  return el('section', {id: 'tdDeadlines', class: 'card', 'data-tab': 'mail'}, el('h3', {text: t('td.nextDl')}),
    tasks.length ? el('div', {class: 'td-tasks'}, ...tasks.map((x) => el('a', {class: 'td-task',
      href: '#/deadlines?task=' + encodeURIComponent(x.key || '')}, taskWhen(x),
    el('b', {text: x.subject || ''}), el('span', {class: 'muted', text: [x.fromName || x.from, x.phrase].filter(Boolean).join(' · ')}))))
      : el('p', {class: 'muted', text: t('td.nothing')}));
}

// Whether the AI state kept by the page lets AI buttons run (the demo ship's included).
function tdAIOn() {
  const s = (STATE && STATE.ai) || {};
  return !!(s.ready || (s.enabled && (s.hasKey || s.demo)));
}

function briefBlock() {
  const on = tdAIOn();
  const box = el('section', {id: 'tdBrief', class: 'card', 'data-tab': 'now'}, el('h3', {text: t('td.plan')}));
  if (!on) {
    box.appendChild(el('p', {class: 'muted', text: t('td.planOff')}));
    box.appendChild(el('a', {class: 'btn sm', href: '#/settings?ai=1', text: t('td.planSettings')}));
    return box;
  }
  let saved = null;
  try {
    saved = JSON.parse(lsGet('bqx-aibrief-' + L) || 'null');
  } catch (e) {
    saved = null;
  }
  const plan = saved && saved.plan;
  if (plan) {
    box.appendChild(el('p', {}, el('b', {text: plan.headline || ''}), ' ',
      el('span', {class: 'muted', text: saved.at ? fmtRel(saved.at) : ''})));
    const refs = saved.refs || {};
    const hrefOf = (it) => {
      const r = refs[it.ref];
      if (r && r.task) return '#/deadlines?task=' + encodeURIComponent(r.task);
      if (r && r.id) return '#/translate?id=' + encodeURIComponent(r.id);
      return null;
    };
    box.appendChild(el('ol', {}, ...(plan.items || []).map((it) => el('li', {},
      hrefOf(it) ? el('a', {href: hrefOf(it), text: it.title || ''}) : el('b', {text: it.title || ''}),
      it.due ? el('span', {class: 'badge', text: it.due}) : null,
      el('div', {class: 'muted', text: [it.detail, it.from].filter(Boolean).join(' · ')}),
      it.action ? el('div', {text: it.action}) : null))));
    if ((plan.fyi || []).length) {
      box.appendChild(el('p', {class: 'muted', text: t('td.fyi')}));
      box.appendChild(el('ul', {}, ...plan.fyi.map((f) => el('li', {text: f}))));
    }
    if (saved.res) {
      const meta = el('div');
      meta.innerHTML = aiMetaHTML(saved.res);
      box.appendChild(meta);
    }
  }
  const btn = el('button', {type: 'button', class: 'btn sm', text: t(plan ? 'td.planAgain' : 'td.planMake')});
  btn.addEventListener('click', () => once(btn, async () => {
    const r = await aiRun('brief', {lang: L}, btn);
    if (!r) return;
    lsSet('bqx-aibrief-' + L, JSON.stringify({plan: aiData(r), refs: (r.extra && r.extra.refs) || {}, res: r.res,
      at: new Date(nowMs()).toISOString()}));
    box.replaceWith(briefBlock());
  }));
  box.appendChild(btn);
  return box;
}

const HANDED = {draft: 'td.viaDraft', eml: 'td.viaEml', copied: 'td.viaCopy', file: 'td.viaEml'};

function reportsBlock(d) {
  const reps = (Array.isArray(d.reports) ? d.reports : []).slice(0, 3);
  return el('section', {id: 'tdReports', class: 'card', 'data-tab': 'voyage'}, el('h3', {text: t('td.reports')}),
    reps.length ? el('div', {class: 'td-reps'}, ...reps.map((r) => el('div', {class: 'td-rep'},
      el('span', {class: 'muted', text: fmtDateTime(r.when || r.created)}),
      el('b', {text: r.subject || t('rep.' + r.type)}),
      el('span', {class: 'badge', text: has('rep.' + r.type) ? t('rep.' + r.type) : r.type || ''}),
      el('span', {class: 'muted', text: HANDED[r.status] ? t(HANDED[r.status]) : r.status || ''}))))
      : el('p', {class: 'muted', text: t('td.noReports')}),
    el('a', {href: '#/reports/history', text: t('td.history')}));
}

function portBlock(d) {
  const c = d.portCall;
  const box = el('section', {id: 'tdPort', class: 'card', 'data-tab': 'voyage'}, el('h3', {text: t('td.portCall')}));
  if (!c) {
    box.appendChild(el('p', {class: 'muted', text: t('td.noCall')}));
    return box;
  }
  const hasTz = Number.isFinite(Number(c.tz)) && c.tz !== null;
  box.appendChild(el('p', {}, el('b', {text: c.port}),
    toMs(c.eta) ? ' · ETA ' + fmtDateTime(c.eta, hasTz ? c.tz : undefined) + ' ' +
      (hasTz ? zoneLabel(c.tz) : zoneLabel(shipTz())) + ' · ' + fmtRel(c.eta) + ' · ' + t('td.shipTime', fmtDateTime(c.eta)) : ''));
  const plan = Array.isArray(d.plan) ? d.plan : [];
  if (plan.length) {
    box.appendChild(el('div', {class: 'td-slots'}, ...plan.map((s) => el('span', {class: 'td-slot ' + s.status},
      el('b', {text: s.hours + ' h'}), ' ', s.status === 'planned' ? portLT(s.at, hasTz ? c.tz : null)
        : t('td.slot.' + s.status)))));
  }
  return box;
}

// The name of a counted action: a report by its type, the others by their own texts.
function actName(k) {
  const rep = /^report\.(.+)$/.exec(k);
  if (rep) return has('rep.' + rep[1]) ? t('rep.' + rep[1]) : t('act.report');
  return has('act.' + k) ? t('act.' + k) : k;
}

function savingsBlock(d) {
  const s = d.savings || {};
  const box = el('section', {id: 'tdSaved', class: 'card', 'data-tab': 'now'}, el('h3', {text: t('td.saved')}));
  if (!Number(s.count)) {
    box.appendChild(el('p', {class: 'muted', text: t('td.savedNone')}));
    return box;
  }
  box.appendChild(el('p', {}, el('b', {text: fmtDur(s.minutes)}), ' · ', fmtSize(s.bytes),
    Number(P().tariffPerMB) > 0 ? ' · ' + fmtMoney(s.money, s.cur || P().currency) : '', ' · ',
    t('td.actions', s.count)));
  box.appendChild(el('button', {type: 'button', class: 'btn sm ghost', text: t('td.how'), onclick: () => {
    const rows = Object.entries(s.rates || {}).sort((a, b) => b[1] - a[1]);
    modal({title: t('td.how'), body: el('div', {},
      el('table', {class: 'tbl'}, ...rows.map(([k, m]) => el('tr', {}, el('td', {text: actName(k)}),
        el('td', {text: fmtDur(m)})))),
      el('p', {class: 'muted', text: t('td.howNote')})), buttons: [{label: t('c.close'), primary: true}]});
  }}));
  return box;
}

// ---- set-up prompt ----

function setupBlock(d) {
  const det = TD.det || {};
  const facts = [];
  if (det.vessel) facts.push([t('wz.vessel'), [det.prefix, det.vessel].filter(Boolean).join(' ')]);
  if (det.imo) facts.push(['IMO', det.imo]);
  if (det.callSign) facts.push([t('wz.callSign'), det.callSign]);
  if (det.master) facts.push([t('wz.master'), det.master]);
  if (Array.isArray(det.groups) && det.groups.length) facts.push([t('wz.groups'), String(det.groups.length)]);
  const withShip = !!det.vessel && !!P().vessel;
  if (withShip) facts.push([t('time.title'), zoneLabel(shipTz())]);
  const box = el('section', {id: 'tdSetup', class: 'card td-setup', 'data-tab-after': ''},
    el('h3', {text: t('td.setupT')}),
    facts.length && TD.auto ? el('dl', {class: 'td-facts'}, ...facts.flatMap(([k, v]) => [el('dt', {text: k}), el('dd', {text: v})])) : null,
    el('div', {class: 'row'}, el('a', {class: 'btn primary', href: '#/setup/1', text: t('td.setupBtn')})));
  if (withShip && TD.auto) {
    const ok = el('button', {type: 'button', class: 'btn', text: t('td.allCorrect')});
    ok.addEventListener('click', () => once(ok, async () => {
      try {
        const v = await api('/api/autoset/confirm', {body: {}});
        if (v && v.profile) STATE.profile = v.profile;
        if (v && v.ui) PREFS = v.ui;
        shellNav();
        renderFrame();
        toast(t('td.roleChosen', t('role.' + roleOf(PREFS))));
        await rerender(false);
        if (typeof tourStart === 'function') tourStart('today', 1);
      } catch (e) {
        toastErr(e);
      }
    }));
    box.querySelector('.row').appendChild(ok);
  }
  return box;
}

// ---- the screen ----

function todayStop() {
  clearTimeout(TD.timer);
  TD.timer = null;
}

// Replaces the block with this id when its content changed.
function swapBlock(root, id, sig, make) {
  const old = root.querySelector('#' + id);
  if (old && TD.sig[id] === sig) return;
  TD.sig[id] = sig;
  const fresh = make();
  if (old) {
    if (old.hidden) fresh.hidden = true;
    old.replaceWith(fresh);
  } else root.appendChild(fresh);
}

function todayDraw(root) {
  const d = TD.data;
  const js = (v) => JSON.stringify(v === undefined ? null : v) + L;
  const head = root.querySelector('.td-head');
  const headSig = js([d.digest, d.scan, d.portCall, P().master, P().vessel, P().prefix, P().tz,
    civil(nowMs(), shipTz()).h]);
  if (!head || TD.sig.head !== headSig) {
    TD.sig.head = headSig;
    const fresh = headBlock(d);
    if (head) head.replaceWith(fresh);
    else root.prepend(fresh);
  }
  if (!d.setupDone) swapBlock(root, 'tdSetup', js([TD.det, TD.auto && 1, P().vessel]), () => setupBlock(d));
  else {
    const s = root.querySelector('#tdSetup');
    if (s) s.remove();
  }
  if (!$('tdActions')) {
    TD.cards = todayCards(d, cardsEnv());
    root.appendChild(cardsBlock(TD.cards));
    TD.sig.cards = '';
    drawCards(false);
  } else drawCards(false);
  swapBlock(root, 'tdBrief', js([tdAIOn(), lsGet('bqx-aibrief-' + L)]), briefBlock);
  swapBlock(root, 'tdDeadlines', js(d.tasks), () => deadlinesBlock(d));
  swapBlock(root, 'tdReports', js((d.reports || []).slice(0, 3)), () => reportsBlock(d));
  swapBlock(root, 'tdPort', js([d.portCall, d.plan]), () => portBlock(d));
  swapBlock(root, 'tdSaved', js(d.savings), () => savingsBlock(d));
}

// Loads the Today reply and draws; again after 2.5 s while the mail is read.
async function todayLoad(root, stale) {
  let d;
  try {
    d = await api('/api/today?scan=1');
  } catch (e) {
    if (stale()) return;
    put(root, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
    return;
  }
  if (stale()) return;
  TD.data = d || {};
  STATE.curPort = curPortName();
  if (d.status) {
    STATUS = d.status;
    renderChip();
  }
  const dg = d.digest || {};
  NAVCNT.cntDl = dg.overdue ? {n: dg.overdue, bad: true} : {n: dg.needAction || 0, bad: false};
  NAVCNT.cntSrc = {n: (d.srcDue || []).length, bad: (d.srcDue || []).some((x) => Number(x.days) < 0)};
  if (typeof engNavCnt === 'function') engNavCnt(d.eng);
  const cs = d.certs || {};
  const certsDue = (cs.expired || 0) + (cs.d30 || 0);
  NAVCNT.cntCerts = {n: certsDue, bad: certsDue > 0};  // the certificates screen's rule
  if (typeof safetyTodayHTML === 'function') safetyTodayHTML(d);
  renderNav();
  if (d.profileGen !== undefined && TD.gen !== null && d.profileGen !== TD.gen) {
    try {
      STATE.profile = await api('/api/profile');
      renderFrame();
    } catch (e) {
      /* the old profile stays */
    }
  }
  TD.gen = d.profileGen;
  if (!d.setupDone && !TD.det) {
    TD.det = await api('/api/detect').catch(() => null);
    TD.auto = await api('/api/autoset').catch(() => null);
  }
  if (stale()) return;
  REMS = Array.isArray(d.reminders) ? d.reminders : REMS;
  todayDraw(root);
  remRedraw();
  announce(REMS.filter((r) => r.new));
  todayStop();
  if (d.scan && d.scan.scanning) {
    TD.timer = setTimeout(() => {
      if (ROUTE.name === 'today' && !stale()) todayLoad(root, stale);
    }, 2500);
  }
}

// Fetches the side data without waiting; each redraws the cards when it arrives.
function todaySide(stale) {
  const got = (k) => (v) => {
    if (stale()) return;
    TD[k] = v;
    drawCards(false);
  };
  api('/api/nav/overview').then(got('nav')).catch(() => {});
  api('/api/pms').then((v) => {
    if (typeof pmNav === 'function') pmNav(v);  // the menu's count of overdue jobs
    got('pms')(v);
  }).catch(() => {});
  api('/api/autodocs').then(got('ad')).catch(() => {});
  api('/api/docs').then((v) => {
    if (stale() || !v) return;
    const n = Number(v.pending !== undefined ? v.pending : v.count) || 0;
    NAVCNT.cntDocs = {n, bad: false};
    renderNav();
  }).catch(() => {});
  if (typeof sbFetch === 'function') sbFetch().then(() => !stale() && drawCards(false));
}

VIEWS.today = {
  title: () => t('nav.today'),
  sub: () => fmtDate(nowMs()),
  async render(root, r, stale) {
    todayStop();
    TD.sig = {};
    TD.showAll = false;
    root.appendChild(el('div', {class: 'td-loading muted', text: t('td.reading')}));
    await todayLoad(root, stale);
    const ld = root.querySelector('.td-loading');
    if (ld) ld.remove();
    todaySide(stale);
  },
  relang() {
    const root = $('v-today');
    if (!root || !TD.data) return;
    todayDraw(root);
    if (typeof tabsApply === 'function') tabsApply(ROUTE);
  },
  leave() {
    todayStop();
  },
};

// ---- set-up wizard ----

var WZ = {prof: null, det: null, role: '', proposed: ''};
const WZ_ROLES = ['master', 'co', '2o', '3o', 'ce', 'all'];
const WZ_LAST = 6;

// Fills the empty members of a profile not yet set up from the mail's detection.
function wizardFill(p, det) {
  if (p.setupDone || !det) return p;
  if (!p.vessel && det.vessel) {
    p.vessel = det.vessel;
    p.prefix = det.prefix || p.prefix || 'MV';
  }
  for (const k of ['imo', 'callSign', 'master', 'signature', 'company']) if (!p[k] && det[k]) p[k] = det[k];
  const groups = Array.isArray(det.groups) ? det.groups : [];
  if (!(p.groups || []).length && groups.length) p.groups = JSON.parse(JSON.stringify(groups));
  if (!(p.prioritySenders || []).length) {
    const doms = [];
    for (const g of groups) {
      if (g.kind !== 'company' && g.kind !== 'charterer') continue;
      for (const a of g.emails || []) {
        const d = String(a).split('@')[1];
        if (d && doms.indexOf(d.toLowerCase()) < 0) doms.push(d.toLowerCase());
      }
    }
    if (doms.length) p.prioritySenders = doms;
  }
  if (!p.account && det.self) p.account = det.self;
  return p;
}

function wizardStep(r) {
  const n = parseInt(r.sub, 10);
  return Number.isFinite(n) ? Math.min(WZ_LAST, Math.max(1, n)) : 1;
}

function imoMsg(text) {
  const c = imoCheck(text);
  return c === 'ok' ? t('wz.imoOk') : c === 'len' ? t('wz.imoLen') : c === 'digit' ? t('wz.imoDigit') : '';
}

function sigPreview(p, sig) {
  const v = String(p.vessel || '').trim().toUpperCase();
  const tail = sig.trim() ? sig.trim() : 'Capt. ' + (String(p.master || '').trim() || '…') + '\nMaster, ' +
    [p.prefix, v].filter(Boolean).join(' ');
  return 'Kindly acknowledge receipt.\n\nBest regards,\n' + tail;
}

function wizardHTML(step, p) {
  const det = WZ.det || {};
  const found = (n) => (Number(n) > 0 ? ' · ' + t('wz.found', n) : '');
  const F = (o) => fieldHTML(Object.assign({value: p[o.key]}, o));
  const chk = (key, label) => `<label class="chk"><input type="checkbox" id="w-${key}"${p[key] ? ' checked' : ''}> ${esc(label)}</label>`;
  if (step === 1) {
    return F({id: 'w-prefix', key: 'prefix', kind: 'select', label: t('wz.prefix'), opts: PREFIXES.map((x) => [x, x || '—'])}) +
      F({id: 'w-vessel', key: 'vessel', label: t('wz.vessel') + found(det.vesselN), max: 60}) +
      F({id: 'w-imo', key: 'imo', label: 'IMO' + found(det.imoN), max: 7}) +
      `<p class="fld-h" id="wzImoMsg">${esc(imoMsg(p.imo))}</p>` +
      F({id: 'w-callSign', key: 'callSign', label: t('wz.callSign') + found(det.callN)}) +
      F({id: 'w-flag', key: 'flag', label: t('wz.flag')}) + F({id: 'w-company', key: 'company', label: t('wz.company')});
  }
  if (step === 2) {
    return fieldHTML({id: 'w-role', kind: 'select', label: t('wz.role'), value: WZ.role,
      opts: WZ_ROLES.map((r) => [r, t('role.' + r)])}) +
      F({id: 'w-master', key: 'master', label: t('wz.master') + found(det.masterN)}) +
      F({id: 'w-signature', key: 'signature', kind: 'textarea', rows: 5, label: t('wz.signature') + found(det.sigN),
        hint: t('st.sigHint')}) + `<pre class="card" id="wzPreview">${esc(sigPreview(p, p.signature || ''))}</pre>`;
  }
  if (step === 3) {
    return fieldHTML({id: 'w-tz', kind: 'select', label: t('time.zone'), value: String(p.tz || 0),
      opts: zoneOptions(tzChoices(), p.tz)}) +
      chk('noonRemind', t('wz.noon')) + F({id: 'w-noonRemindAt', key: 'noonRemindAt', kind: 'time', label: t('wz.noonAt'),
        value: p.noonRemindAt || '11:30'}) +
      chk('briefOn', t('wz.brief')) + F({id: 'w-briefAt', key: 'briefAt', kind: 'time', label: t('wz.briefAt'),
        value: p.briefAt || '07:30'});
  }
  if (step === 4) {
    return `<div id="wzGroups">${groupCardsHTML(p.groups)}</div>` +
      `<button type="button" class="btn sm" id="wzAddGroup">${esc(t('gc.add'))}</button>` +
      fieldHTML({id: 'w-prio', label: t('wz.prio'), value: (p.prioritySenders || []).join(', ')});
  }
  if (step === 5) {
    return '<div class="wz-links">' + LINK_IDS.map((id) => `<button type="button" class="btn wz-link${p.link === id ? ' on' : ''}" data-link="${id}">` +
      `<b>${esc(linkName(id))}</b><br><span class="muted">${esc(LINK_KBPS[id] ? fmtNum(LINK_KBPS[id] / 1000, 1, true) + ' Mbit/s' : t('wz.own'))}</span></button>`).join('') +
      '</div>' + F({id: 'w-linkKbps', key: 'linkKbps', kind: 'number', step: 50, label: t('st.kbps'), unit: 'kbit/s'}) +
      F({id: 'w-limitKB', key: 'limitKB', kind: 'select', label: t('wz.limit'), value: String(p.limitKB),
        opts: LIMITS.map((k) => [String(k), fmtSize(k * 1024)])}) +
      F({id: 'w-tariffPerMB', key: 'tariffPerMB', kind: 'number', step: 0.5, label: t('st.tariff')}) +
      F({id: 'w-currency', key: 'currency', kind: 'select', label: t('wz.currency'), opts: CURRENCIES.map((x) => [x, x])});
  }
  const st = STATUS || (STATE && STATE.status) || {};
  const accs = Array.isArray(st.accounts) ? st.accounts : [];
  return F({id: 'w-outlookMode', key: 'outlookMode', kind: 'select', label: t('wz.mode'),
    opts: [['auto', t('wz.modeAuto')], ['outlook', t('wz.modeOutlook')], ['file', t('wz.modeFile')]]}) +
    (accs.length ? F({id: 'w-account', key: 'account', kind: 'select', label: t('wz.account'),
      opts: [['', t('st.outlookDefault')]].concat(accs.map((a) => [a.smtp || a.name, (a.smtp || a.name) + (a.type ? ' (' + a.type + ')' : '')]))}) : '') +
    `<p class="muted">${esc(t('wz.never'))} <a href="#/diag">${esc(t('nav.diag'))}</a></p>`;
}

// The step's fields into the working copy.
function wizardCollect(root, step) {
  const p = WZ.prof;
  const f = (id) => root.querySelector('#w-' + id);
  const txt = (k) => {
    if (f(k)) p[k] = fval(f(k));
  };
  if (step === 1) {
    ['prefix', 'vessel', 'callSign', 'flag', 'company'].forEach(txt);
    p.imo = fval(f('imo')).replace(/\D/g, '');
  } else if (step === 2) {
    WZ.role = f('role').value;
    ['master', 'signature'].forEach(txt);
  } else if (step === 3) {
    p.tz = parseInt(f('tz').value, 10) || 0;
    p.noonRemind = f('noonRemind').checked;
    p.briefOn = f('briefOn').checked;
    ['noonRemindAt', 'briefAt'].forEach(txt);
  } else if (step === 4) {
    p.groups = collectGroups(root.querySelector('#wzGroups'), p.groups);
    p.prioritySenders = splitList(fval(f('prio')));
  } else if (step === 5) {
    const sp = parseInt(fval(f('linkKbps')), 10);
    p.linkKbps = Number.isFinite(sp) ? sp : 2000;
    p.limitKB = parseInt(f('limitKB').value, 10) || 2048;
    const tf = Number(fval(f('tariffPerMB')).replace(',', '.'));
    p.tariffPerMB = Number.isFinite(tf) ? tf : 0;
    p.currency = f('currency').value;
  } else if (step === 6) {
    ['outlookMode', 'account'].forEach(txt);
  }
}

function wizardDraw(root, step) {
  const p = WZ.prof;
  const body = el('div', {class: 'card wz-body'});
  body.innerHTML = wizardHTML(step, p);
  const nav = el('div', {class: 'row wz-nav'});
  const back = step > 1 ? el('button', {type: 'button', class: 'btn', id: 'wzBack', text: t('wz.back')}) : null;
  const skip = step === 4 || step === 5 ? el('button', {type: 'button', class: 'btn ghost', id: 'wzSkip', text: t('wz.skip')}) : null;
  const next = el('button', {type: 'button', class: 'btn primary', id: 'wzNext', text: t(step === WZ_LAST ? 'wz.finish' : 'wz.next')});
  put(nav, back, skip, next);
  put(root, el('div', {class: 'wz-steps'}, ...[1, 2, 3, 4, 5, 6].map((n) => el('span', {class: n === step ? 'on' : '',
    text: n + '. ' + t('wz.s' + n)}))), body, nav);
  bindInputs(body);
  const imo = body.querySelector('#w-imo');
  if (imo) imo.addEventListener('input', () => (body.querySelector('#wzImoMsg').textContent = imoMsg(imo.value)));
  const sig = body.querySelector('#w-signature'), master = body.querySelector('#w-master');
  const prev = () => (body.querySelector('#wzPreview').textContent =
    sigPreview(Object.assign({}, p, {master: master.value}), sig.value));
  if (sig) [sig, master].forEach((n) => n.addEventListener('input', prev));
  body.querySelectorAll('[data-link]').forEach((b) => b.addEventListener('click', () => {
    p.link = b.dataset.link;
    body.querySelectorAll('[data-link]').forEach((x) => x.classList.toggle('on', x === b));
    if (LINK_KBPS[p.link]) body.querySelector('#w-linkKbps').value = String(LINK_KBPS[p.link]);
  }));
  if (body.querySelector('#wzGroups')) groupCardsBind(body.querySelector('#wzGroups'), body.querySelector('#wzAddGroup'), p);
  if (back) back.addEventListener('click', () => {
    wizardCollect(root, step);
    go('#/setup/' + (step - 1));
  });
  if (skip) skip.addEventListener('click', () => go('#/setup/' + (step + 1)));
  next.addEventListener('click', () => once(next, () => wizardNext(root, step)));
}

async function wizardNext(root, step) {
  wizardCollect(root, step);
  const p = WZ.prof;
  if (step === 1) {
    const v = root.querySelector('#w-vessel'), imo = root.querySelector('#w-imo');
    if (!p.vessel) {
      v.classList.add('bad');
      v.focus();
      toast(t('st.needVessel'), {err: true});
      return;
    }
    const c = imoCheck(p.imo);
    if (c === 'len' || c === 'digit') {
      imo.classList.add('bad');
      imo.focus();
      root.querySelector('#wzImoMsg').textContent = imoMsg(p.imo);
      toast(imoMsg(p.imo), {err: true});
      return;
    }
  }
  if (blockInvalid(root)) return;
  if (step === 2 && typeof uiSave === 'function') {
    await uiSave({role: WZ.role});
    shellNav();
  }
  const body = Object.assign({}, p, step === WZ_LAST ? {setupDone: true} : {});
  let saved;
  try {
    saved = await api('/api/profile', {body});
  } catch (e) {
    toastErr(e);
    return;
  }
  WZ.prof = JSON.parse(JSON.stringify(saved || body));
  STATE.profile = JSON.parse(JSON.stringify(WZ.prof));
  renderFrame();
  if (step < WZ_LAST) {
    go('#/setup/' + (step + 1));
    return;
  }
  WZ.prof = null;
  WZ.det = null;
  toast(t('wz.allSet'));
  go('#/today');
  if (typeof tourStart === 'function') setTimeout(() => tourStart('today', 1), 300);
}

VIEWS.setup = {
  title: () => t('sh.miSetup'),
  sub: (r) => t('wz.stepOf', wizardStep(r), WZ_LAST),
  async render(root, r, stale) {
    const step = wizardStep(r);
    if (!WZ.prof) {
      const [auto, det] = await Promise.all([api('/api/autoset?scan=1').catch(() => null),
        api('/api/detect').catch(() => null)]);
      if (stale()) return;
      WZ.det = det;
      WZ.proposed = (auto && auto.health && auto.health.role) || '';
      const base = (auto && auto.profile) || (await api('/api/profile').catch(() => null)) || P();
      if (stale()) return;
      WZ.prof = wizardFill(JSON.parse(JSON.stringify(base)), det);
      const pr = typeof PREFS !== 'undefined' ? PREFS.role : '';
      WZ.role = pr || WZ.proposed || 'master';
    }
    wizardDraw(root, step);
  },
  relang(r) {
    const root = $('v-setup');
    if (!root || !WZ.prof) return;
    const step = wizardStep(r);
    wizardCollect(root, step);
    wizardDraw(root, step);
  },
};

addI18n({
  'td.morning': ['Доброе утро', 'Good morning'],
  'td.afternoon': ['Добрый день', 'Good afternoon'],
  'td.evening': ['Добрый вечер', 'Good evening'],
  'td.night': ['Доброй ночи', 'Good night'],
  'td.captain': [', капитан {0}', ', Captain {0}'],
  'td.inPort': ['в порту: {0}', 'in port: {0}'],
  'td.atSea': ['в море, следуем в {0}', 'at sea, bound for {0}'],
  'td.reading': ['Читаю почту…', 'Reading your mail…'],
  'td.scanned': ['Прочитано писем: {0} · {1}', 'E-mails read: {0} · {1}'],
  'td.cNeedReply': ['ждут ответа', 'need a reply'],
  'td.cSoon': ['срок в течение 24 ч', 'due within 24 h'],
  'td.cOverdue': ['просрочено', 'overdue'],
  'td.cNew': ['новых писем сегодня', 'new e-mails today'],
  'td.whatNow': ['Что сделать сейчас', 'What to do now'],
  'td.toDo': ['{0} к выполнению', '{0} to do'],
  'td.nothing': ['Ничего срочного. Хорошей вахты!', 'Nothing urgent. Have a good watch!'],
  'td.more': ['Показать ещё {0}', 'Show {0} more'],
  'td.less': ['Свернуть', 'Show less'],
  'td.dismiss': ['Убрать', 'Dismiss'],
  'td.open': ['Открыть', 'Open'],
  'td.due': ['срок {0}', 'due {0}'],
  'td.dueNow': ['пора отправить', 'due now'],
  'td.slot.sent': ['отправлено', 'sent'],
  'td.slot.due': ['пора отправить', 'due now'],
  'td.slot.missed': ['пропущено', 'missed'],
  'td.slot.planned': ['запланировано', 'planned'],
  'td.noonWhy': ['Позиция, расход и погода заполняются из данных судна.', 'Position, consumption and weather are filled in from the ship’s data.'],
  'td.jumpT': ['ETA {0} изменилось на {1} ч', 'ETA for {0} moved by {1} h'],
  'td.jumpWhy': ['Было {0}, стало {1}', 'Was {0}, now {1}'],
  'td.jumpBtn': ['Новое ETA агенту', 'Revised ETA to agent'],
  'td.certsT': ['Сертификаты требуют внимания', 'Certificates need attention'],
  'td.certsWhy': ['Просрочено: {0} · до 30 дней: {1} · до 90 дней: {2}', 'Expired: {0} · within 30 days: {1} · within 90 days: {2}'],
  'td.crewT': ['Документы экипажа истекают: {0}', 'Crew documents expiring: {0}'],
  'td.crewWhy': ['Паспорта, паспорта моряка и дипломы', 'Passports, seaman’s books and CoCs'],
  'ta.pms.t': ['PMS: просрочено работ {0}, в ближайшие 7 дней {1}', 'PMS: {0} {0|job|jobs} overdue, {1} due within 7 days'],
  'ta.pms.def': ['открытых дефектов: {0}', '{0} open defects'],
  'ta.pms.at': ['PAL прочитан {0}', 'PAL read {0}'],
  'td.helloT': ['Давайте познакомимся', 'Let’s get acquainted'],
  'td.helloWhy': ['Пара слов о вас и судне помогут сделать программу удобнее.', 'A few words about you and the ship help us make the program better.'],
  'td.helloBtn': ['Рассказать', 'Tell us'],
  'td.formsT': ['Формы от {0}', 'Forms from {0}'],
  'td.formsBtn': ['Подготовить ответ', 'Prepare the reply'],
  'td.missT': ['Для форм не хватает данных: {0}', 'Form data missing: {0}'],
  'td.fuelT': ['Нет записи о расходе топлива за сегодня', 'No fuel entry for today'],
  'td.posNoneT': ['Нет позиции судна', 'No ship position'],
  'td.posOldT': ['Позиция устарела', 'The position is old'],
  'td.posAge': ['Последняя позиция {0} назад', 'Last position {0} ago'],
  'td.tzT': ['Судовое время: {0}?', 'Ship’s time: {0}?'],
  'td.tzWhy.report': ['Так указано в последнем отчёте.', 'The last report says so.'],
  'td.tzWhy.pos': ['По долготе позиции судна.', 'By the longitude of the ship’s position.'],
  'td.tzBtn': ['Перевести на {0}', 'Set {0}'],
  'td.soonT': ['Сроки в ближайшие 24 ч: {0}', 'Due within 24 h: {0}'],
  'td.soonNext': ['Ближайший: {0} — {1}', 'Next: {0} — {1}'],
  'td.restNcT': ['Нарушения режима отдыха: {0}', 'Rest non-conformities: {0}'],
  'td.restMissT': ['Нет записей отдыха за вчера: {0}', 'Rest records missing for yesterday: {0}'],
  'td.lsaT': ['Просрочены проверки LSA/FFE: {0}', 'LSA / FFE checks overdue: {0}'],
  'td.lsaDueT': ['Проверки LSA/FFE в течение 30 дней: {0}', 'LSA / FFE checks due within 30 days: {0}'],
  'td.drillT': ['Просрочены учения', 'Drills overdue'],
  'td.engT': ['Работы ППР: просрочено {0}, скоро {1}', 'Maintenance jobs: {0} overdue, {1} due'],
  'td.orbT': ['Запись C 11 в журнал нефтяных операций — {0} дн. назад', 'Oil Record Book C 11 entry {0} {0|day|days} ago'],
  'td.srcT': ['Сроки в системе судна: {0}', 'Due in the ship system: {0}'],
  'td.roleT': ['Выберите свою должность', 'Choose your position'],
  'td.roleWhy': ['Меню и дела дня подстроятся под вашу работу.', 'The menu and the day’s cards follow your job.'],
  'td.roleBtn': ['Выбрать', 'Choose'],
  'td.roleChosen': ['Меню настроено: {0}', 'Menu set for: {0}'],
  'td.nextDl': ['Ближайшие сроки', 'Next deadlines'],
  'td.asap': ['Как можно скорее', 'ASAP'],
  'td.urgent': ['СРОЧНО', 'URGENT'],
  'td.replyNeeded': ['Нужен ответ', 'Reply needed'],
  'td.prioSender': ['Важный отправитель', 'Priority sender'],
  'td.highImp': ['Высокая важность', 'High importance'],
  'td.plan': ['План на день (ИИ)', 'AI plan for the day'],
  'td.planOff': ['ИИ-помощник выключен.', 'The AI helper is off.'],
  'td.planSettings': ['Настроить ИИ', 'AI settings'],
  'td.planMake': ['Составить план', 'Make the plan'],
  'td.planAgain': ['Обновить план', 'Refresh the plan'],
  'td.fyi': ['Для информации', 'For information'],
  'td.reports': ['Последние отчёты', 'Recent reports'],
  'td.noReports': ['Отправленные отчёты появятся здесь.', 'Sent reports will appear here.'],
  'td.history': ['История отчётов', 'Report history'],
  'td.viaDraft': ['черновик Outlook', 'Outlook draft'],
  'td.viaEml': ['файл .eml', '.eml file'],
  'td.viaCopy': ['скопирован', 'copied'],
  'td.portCall': ['Судозаход', 'Port call'],
  'td.noCall': ['Судозаход создаётся отчётом об отходе или полуденным отчётом с портом назначения.',
    'A port call is created by a departure report or a noon report with a destination.'],
  'td.shipTime': ['по судовому {0}', 'ship’s time {0}'],
  'td.saved': ['Сэкономлено за неделю', 'Saved this week'],
  'td.savedNone': ['Первый отчёт сэкономит около 15 минут.', 'The first report saves about 15 minutes.'],
  'td.actions': ['действий: {0}', '{0} actions'],
  'td.how': ['Как это считается?', 'How is this counted?'],
  'act.reply': ['Ответ на письмо', 'Reply to an e-mail'],
  'act.attachMail': ['Письмо с подготовленными вложениями', 'E-mail with prepared attachments'],
  'act.certPack': ['Пакет сертификатов', 'Certificates package'],
  'act.crewList': ['Судовая роль', 'Crew list'],
  'act.handover': ['Передача дел', 'Handover'],
  'act.report': ['Отчёт', 'Report'],
  'td.howNote': ['Трафик — разница между письмом с исходными вложениями и подготовленным письмом; деньги — по тарифу за 1 МБ из настроек.',
    'Traffic is the difference between the e-mail with its original attachments and the prepared one; money is counted at the tariff per MB of the settings.'],
  'td.setupT': ['Подтвердите данные судна — это займёт минуту', 'Confirm your ship’s details — it takes a minute'],
  'td.setupBtn': ['Открыть мастер настройки', 'Open the set-up wizard'],
  'td.allCorrect': ['Всё верно — начать', 'All correct — start'],
  'wz.stepOf': ['Шаг {0} из {1}', 'Step {0} of {1}'],
  'wz.s1': ['Судно', 'The ship'],
  'wz.s2': ['Капитан', 'Master'],
  'wz.s3': ['Время', 'Time'],
  'wz.s4': ['Контакты', 'Contacts'],
  'wz.s5': ['Канал', 'Link'],
  'wz.s6': ['Почта', 'Mail program'],
  'wz.prefix': ['Префикс', 'Prefix'],
  'wz.vessel': ['Название судна', 'Vessel name'],
  'wz.imo': ['Номер IMO', 'IMO number'],
  'wz.callSign': ['Позывной', 'Call sign'],
  'wz.flag': ['Флаг', 'Flag'],
  'wz.company': ['Компания', 'Company'],
  'wz.master': ['Капитан', 'Master'],
  'wz.signature': ['Подпись', 'Signature'],
  'wz.groups': ['Групп контактов', 'Contact groups'],
  'wz.role': ['Ваша должность', 'Your position on board'],
  'wz.found': ['найдено в письмах: {0}', 'found in e-mails: {0}'],
  'wz.imoOk': ['Номер IMO верный', 'IMO number is valid'],
  'wz.imoDigit': ['Контрольная цифра IMO не сходится — проверьте номер', 'IMO check digit does not match — check the number'],
  'wz.imoLen': ['В номере IMO 7 цифр', 'IMO is 7 digits'],
  'wz.noon': ['Напоминать о полуденном отчёте', 'Remind me of the noon report'],
  'wz.noonAt': ['Время напоминания', 'Reminder time'],
  'wz.brief': ['Утренняя сводка', 'Morning brief'],
  'wz.briefAt': ['Время сводки', 'Brief time'],
  'wz.prio': ['Важные отправители (домены или адреса)', 'Priority senders (domains or addresses)'],
  'wz.own': ['укажите свою', 'enter your own'],
  'wz.limit': ['Лимит размера письма', 'Size limit per e-mail'],
  'wz.currency': ['Валюта', 'Currency'],
  'wz.mode': ['Почтовая программа', 'Mail program'],
  'wz.modeAuto': ['Автоматически: классический Outlook, если есть, иначе файлы .eml', 'Automatic: classic Outlook when available, else .eml files'],
  'wz.modeOutlook': ['Классический Outlook', 'Classic Outlook'],
  'wz.modeFile': ['Файлы .eml (новый Outlook и другие программы)', '.eml files (the new Outlook and other mail programs)'],
  'wz.account': ['Учётная запись для отправки', 'Sending account'],
  'wz.never': ['Программа никогда ничего не отправляет сама: черновики вы проверяете и отправляете сами.',
    'The program never sends anything by itself: you check and send every draft.'],
  'wz.back': ['Назад', 'Back'],
  'wz.skip': ['Пропустить', 'Skip'],
  'wz.next': ['Далее', 'Next'],
  'wz.finish': ['Готово', 'Finish'],
  'wz.allSet': ['Всё готово!', 'All set!'],
});
