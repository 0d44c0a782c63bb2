// The "Ship’s PMS" screen: the ship's maintenance system, the PAL4 sign-in, what PAL4 gave and
// its copy into the registers.
'use strict';

const PM_TABS = ['jobs', 'defects', 'counters', 'crew', 'certs', 'rest'];
const PM_COPY = {crew: 'crew', certs: 'certs', counters: 'counters', rest: 'rest'};
// The page's state while it is open.
const PM = {tab: 'jobs', att: true, q: '', mode: 'seafarer', base: null, roles: null, rolesFor: '',
  rolesErr: null, rolesBusy: false, data: null, status: null, systems: null};

// The code and detail of a status error "code: detail".
function pmErrText(err) {
  if (!err) return '';
  const i = err.indexOf(': ');
  const code = i > 0 ? err.slice(0, i) : err, detail = i > 0 ? err.slice(i + 2) : '';
  return has('e.' + code) ? t('e.' + code, detail) : err;
}

function pmNav(st) {
  NAVCNT.cntShipPms = {n: (st && st.overdue) || 0, bad: true};
  renderNav();
}

// Whole days from today to the date (local midnights).
function pmDays(ymd) {
  const [y, m, d] = String(ymd).slice(0, 10).split('-').map(Number);
  if (!y) return null;
  const now = new Date(nowMs());
  return Math.round((new Date(y, m - 1, d) - new Date(now.getFullYear(), now.getMonth(), now.getDate())) / 864e5);
}

function pmDue(ymd) {
  if (!ymd) return '—';
  const n = pmDays(ymd);
  if (n === null) return esc(ymd);
  const note = n < 0 ? t('pl.over') + ' · ' + t('pl.ago', -n) : n === 0 ? t('pl.today') : t('pl.in', n);
  const cls = n < 0 ? 'bad' : n <= 7 ? 'warn' : 'muted';
  return `${esc(fmtDateIn(String(ymd).slice(0, 10)))}<br><small class="${cls}">${esc(note)}</small>`;
}

function pmCopiedText(st) {
  const c = st.copied || {};
  const names = {crew: 'pl.tab.crew', certs: 'pl.tab.certs', counters: 'pl.tab.counters', rest: 'pl.restDaysShort', pos: 'pl.pos'};
  const parts = Object.keys(names).filter((k) => c[k] && (c[k].added || 0) + (c[k].updated || 0) > 0)
    .map((k) => t(names[k]) + ' +' + ((c[k].added || 0) + (c[k].updated || 0)));
  const at = st.copiedAt ? fmtDateTime(st.copiedAt) : '';
  return parts.length ? t('pl.copiedAt', at, parts.join(', ')) : t('pl.copiedSame', at);
}

function pmReadNotice(st) {
  const c = (st && st.counts) || {};
  toast(t('pl.done', c.jobs || 0, c.defects || 0, c.counters || 0, c.crew || 0, c.certs || 0), {ms: 7000});
}

async function pmPost(body) {
  const st = await api('/api/pms', {body});
  PM.status = st;
  pmNav(st);
  return st;
}

function pmSystemsCard(root) {
  const list = PM.systems || [];
  root.appendChild(el('section', {class: 'card pm-pick'},
    el('h3', {text: t('pm.pickT')}), el('p', {text: t('pm.pickD')}),
    el('div', {class: 'grid pm-systems'}, ...list.map((s) => el('button', {type: 'button', class: 'btn pm-sys',
      'data-sys': s.id, onclick: () => once(null, async () => {
        try {
          await pmPost({system: s.id});
          rerender(false);
        } catch (e) {
          toastErr(e);
        }
      })},
    el('b', {text: s.name}), el('small', {text: s.vendor}), s.direct ? el('span', {class: 'tag', text: t('pm.direct')}) : null)))));
}

function pmOtherBtn() {
  return el('button', {type: 'button', class: 'btn sm', id: 'pmChange', text: t('pm.change'), onclick: async () => {
    try {
      await pmPost({system: ''});
      rerender(false);
    } catch (e) {
      toastErr(e);
    }
  }});
}

function pmNoDirect(root, sys) {
  const name = sys ? sys.name : PM.status.system;
  root.appendChild(el('section', {class: 'card'},
    el('div', {class: 'row'}, el('h3', {text: t('pm.noDirT', name)}), pmOtherBtn()),
    el('p', {text: t('pm.noDirD', name)}),
    el('a', {class: 'btn', href: '#/sources', text: t('pm.toSources')})));
}

async function pmLoadRoles(box, base) {
  PM.rolesBusy = true;
  PM.rolesErr = null;
  PM.rolesFor = base;
  pmRolesDraw(box);
  try {
    const r = await api('/api/pms/roles?base=' + encodeURIComponent(base));
    PM.roles = Array.isArray(r.roles) ? r.roles : [];
  } catch (e) {
    PM.roles = null;
    PM.rolesErr = e;
  }
  PM.rolesBusy = false;
  pmRolesDraw(box);
}

function pmRolesDraw(box) {
  if (!box) return;
  const base = PM.base || '';
  box.textContent = '';
  if (!base.trim()) return box.appendChild(el('p', {class: 'muted', text: t('pl.rolesNeedBase')}));
  if (PM.rolesBusy) return box.appendChild(el('p', {class: 'muted', text: t('pl.rolesBusy')}));
  if (PM.rolesErr) {
    return box.appendChild(el('p', {class: 'bad'}, t('pl.rolesNone') + ': ' + errText(PM.rolesErr) + ' ',
      el('a', {href: '#', text: t('pl.rolesRetry'), onclick: (ev) => {
        ev.preventDefault();
        pmLoadRoles(box, base.trim());
      }})));
  }
  if (PM.roles && !PM.roles.length) return box.appendChild(el('p', {class: 'muted', text: t('pl.rolesEmpty')}));
  const cfg = PM.status || {};
  box.appendChild(el('label', {class: 'field'}, el('span', {text: t('pl.role')}),
    el('select', {id: 'pmRole'}, ...(PM.roles || []).map(([v, label]) =>
      el('option', {value: v, text: label, selected: cfg.mode === 'role' && cfg.user === v})))));
}

function pmLoginCard(root, st) {
  const card = el('section', {class: 'card pm-conn'});
  if (PM.base === null) PM.base = st.base || '';
  const err = st.err ? el('p', {class: 'bad', role: 'alert', text: pmErrText(st.err)}) : null;
  const modeBtn = (m) => el('button', {type: 'button', class: 'seg' + (PM.mode === m ? ' on' : ''), 'data-mode': m,
    text: t('pl.mode.' + m), onclick: () => {
      PM.mode = m;
      rerender(false);
    }});
  const base = el('input', {id: 'pmBase', type: 'url', value: PM.base, placeholder: 'http://pal-server'});
  const rolesBox = el('div', {id: 'pmRoles'});
  const userIn = el('input', {id: 'pmUser', type: 'text', autocomplete: 'username',
    value: st.mode === 'seafarer' || !st.mode ? st.user || '' : ''});
  const pass = el('input', {id: 'pmPass', type: 'password', autocomplete: 'current-password'});
  base.addEventListener('change', () => {
    PM.base = base.value;
    if (PM.mode === 'role') pmLoadRoles(rolesBox, base.value.trim());
  });
  base.addEventListener('input', () => {
    PM.base = base.value;
  });
  const go = el('button', {type: 'button', class: 'btn primary', id: 'pmLogin', text: t('pl.login')});
  go.onclick = async () => {
    const user = PM.mode === 'role' ? ($('pmRole') || {}).value || '' : userIn.value.trim();
    const body = {login: {base: base.value.trim(), mode: PM.mode, user, pass: pass.value}};
    pass.value = '';
    go.disabled = true;
    go.textContent = t('pl.busy');
    try {
      const s = await pmPost(body);
      pmReadNotice(s);
      rerender(false);
    } catch (e) {
      toastErr(e);
      go.disabled = false;
      go.textContent = t('pl.login');
    }
  };
  card.append(el('div', {class: 'row'}, el('h3', {text: t('pl.connT')}), pmOtherBtn()),
    el('p', {text: t('pl.connD')}), err || '',
    el('div', {class: 'segs'}, modeBtn('seafarer'), modeBtn('role')),
    el('label', {class: 'field'}, el('span', {text: t('pl.base')}), base, el('small', {class: 'muted', text: t('pl.baseHint')})),
    PM.mode === 'role' ? rolesBox : el('label', {class: 'field'}, el('span', {text: t('pl.user')}), userIn),
    el('label', {class: 'field'}, el('span', {text: t('pl.pass')}), pass), go);
  root.appendChild(card);
  if (PM.mode === 'role') {
    if (!PM.rolesBusy && (PM.roles === null || PM.rolesFor !== PM.base.trim()) && PM.base.trim() && !PM.rolesErr)
      pmLoadRoles(rolesBox, PM.base.trim());
    else pmRolesDraw(rolesBox);
  }
}

function pmLinkedCard(root, st) {
  const who = (st.user || '') + (st.vessel ? ' · ' + st.vessel : '');
  const box = (id, label, on, fn) => el('label', {class: 'check'},
    el('input', {type: 'checkbox', id, checked: on, onchange: (ev) => fn(ev.target.checked)}), ' ' + label);
  const card = el('section', {class: 'card pm-conn'},
    el('div', {class: 'row'}, el('span', {class: 'tag good', text: t('pl.linked', who)}),
      el('button', {type: 'button', class: 'btn primary', id: 'pmSync', text: t('pl.sync'), onclick: (ev) => once(ev.target, async () => {
        try {
          pmReadNotice(await pmPost({sync: true}));
          rerender(false);
        } catch (e) {
          toastErr(e);
        }
      })}),
      el('button', {type: 'button', class: 'btn', id: 'pmLogout', text: t('pl.logout'), onclick: async () => {
        if (!(await confirmBox(t('pl.logout'), t('pl.logoutQ'), t('pl.logout'), true))) return;
        try {
          await pmPost({logout: true});
          rerender(false);
        } catch (e) {
          toastErr(e);
        }
      }})),
    el('p', {class: 'muted', text: (st.at && !String(st.at).startsWith('0001') ? t('pl.at', fmtDateTime(st.at)) : t('pl.never')) +
      (st.base ? ' · ' + st.base : '')}),
    box('pmAuto', t('pl.auto'), !!st.auto, async (on) => {
      try {
        await pmPost({auto: on});
      } catch (e) {
        toastErr(e);
      }
    }),
    box('pmCopyAuto', t('pl.copyAuto'), st.copy !== false, async (on) => {
      try {
        const s = await pmPost({copy: on});
        if (on) toast(s.copiedAt ? pmCopiedText(s) : t('pl.copiedNone'), {ms: 7000});
        rerender(false);
      } catch (e) {
        toastErr(e);
      }
    }),
    st.copy !== false && st.copiedAt ? el('p', {class: 'muted', id: 'pmCopied', text: pmCopiedText(st)}) : '',
    st.err ? el('p', {class: 'bad', role: 'alert', text: pmErrText(st.err)}) : '');
  root.appendChild(card);
}

function pmRows(tab, d) {
  const lists = {jobs: d.jobs, defects: d.defects, counters: d.counters, crew: d.crew, certs: d.certs};
  if (tab === 'rest') return Object.keys(d.rest || {}).map((name) => ({name, days: d.rest[name]}));
  let rows = (lists[tab] || []).slice();
  if (tab === 'jobs' && PM.att) rows = rows.filter((j) => j.state === 'OVER_DUE' || (j.due && pmDays(j.due) <= 7));
  if (tab === 'certs') {
    if (PM.att) rows = rows.filter((c) => c.expires && pmDays(c.expires) <= 30);
    rows.sort((a, b) => (a.expires || '9999') < (b.expires || '9999') ? -1 : 1);
  }
  const q = PM.q.trim().toLowerCase();
  return q ? rows.filter((r) => JSON.stringify(r).toLowerCase().includes(q)) : rows;
}

function pmTableHTML(tab, rows) {
  if (!rows.length) return `<p class="muted">${esc(t('pl.empty'))}</p>`;
  const th = (keys) => '<thead><tr>' + keys.map((k) => `<th>${esc(t('pl.c.' + k))}</th>`).join('') + '</tr></thead>';
  const small = (s) => (s ? `<br><small class="muted">${esc(s)}</small>` : '');
  let head = '', body = '';
  if (tab === 'jobs') {
    head = th(['job', 'equip', 'due', 'last', 'freq', 'st']);
    body = rows.map((j) => `<tr><td>${esc(j.title)}${small(j.no)}</td><td>${esc(j.equip)}${small(j.code)}</td>` +
      `<td>${pmDue(j.due)}</td><td>${esc(j.last ? fmtDateIn(j.last) : '—')}</td><td>${esc(j.freq)}</td>` +
      `<td>${esc(j.status)}${j.priority && j.priority !== 'Normal' ? small(j.priority) : ''}</td></tr>`).join('');
  } else if (tab === 'defects') {
    head = th(['defect', 'equip', 'issued', 'due', 'prio', 'st']);
    body = rows.map((x) => `<tr><td>${esc(x.title)}${small(x.no)}${small(x.desc)}</td>` +
      `<td>${esc(x.equip)}${small([x.code, x.section].filter((v) => v).join(' · '))}</td>` +
      `<td>${esc(x.issued ? fmtDateIn(x.issued) : '—')}</td><td>${pmDue(x.due)}</td><td>${esc(x.priority)}</td>` +
      `<td>${esc(x.status)}${small(x.rank)}</td></tr>`).join('');
  } else if (tab === 'counters') {
    head = th(['equip', 'hours', 'date']);
    body = rows.map((c) => `<tr><td>${esc(c.equip)}</td><td class="num">${nf(c.hours || 0, 0)}</td>` +
      `<td>${esc(c.date ? fmtDateIn(c.date) : '—')}</td></tr>`).join('');
  } else if (tab === 'crew') {
    head = th(['name', 'rank', 'nat', 'on', 'relief']);
    body = rows.map((c) => `<tr><td><b>${esc(c.family)}</b> ${esc(c.given)}</td><td>${esc(c.rank)}</td><td>${esc(c.nat)}</td>` +
      `<td>${esc(c.signOn ? fmtDateIn(c.signOn) : '—')}</td><td>${pmDue(c.relief)}</td></tr>`).join('');
  } else if (tab === 'certs') {
    head = th(['cert', 'issued', 'exp']);
    body = rows.map((c) => `<tr><td>${esc(c.name)}${small([c.type, c.term].filter((v) => v).join(' · '))}</td>` +
      `<td>${esc(c.issued ? fmtDateIn(c.issued) : '—')}</td><td>${pmDue(c.expires)}</td></tr>`).join('');
  } else {
    head = th(['name', 'restDays', 'restLast', 'restLow']);
    body = rows.map((r) => {
      const days = Object.keys(r.days || {}).sort();
      const low = days.filter((d) => (String(r.days[d]).match(/0/g) || []).length < 20).length;
      return `<tr><td>${esc(r.name)}</td><td class="num">${days.length}</td><td>${esc(days.length ? fmtDateIn(days[days.length - 1]) : '—')}</td>` +
        `<td>${esc(low ? t('pl.restLowN', low) : t('pl.restOk'))}</td></tr>`;
    }).join('');
  }
  return `<table class="tbl pm-tbl">${head}<tbody>${body}</tbody></table>`;
}

function pmDataSection(root, d, st) {
  const tiles = [['s.over', st.overdue, 'jobs', 'bad'], ['s.soon', st.dueSoon, 'jobs', ''], ['s.def', st.openDefects, 'defects', ''],
    ['s.cert', st.certsSoon, 'certs', 'warn']];
  root.appendChild(el('div', {class: 'grid pm-tiles'}, ...tiles.map(([k, n, tab, lvl]) =>
    el('a', {class: 'card tile' + (n && lvl ? ' ' + lvl : ''), href: '#/pms/' + tab, onclick: () => {
      PM.att = true;
    }}, el('b', {text: String(n || 0)}), el('span', {text: t('pl.' + k)})))));
  const counts = st.counts || {};
  const failed = Object.keys(st.errs || {}).filter((k) => PM_TABS.includes(k));
  const sec = el('section', {class: 'card'});
  sec.appendChild(el('nav', {class: 'tabbar pm-tabs'}, ...PM_TABS.map((k) => el('a', {class: 'tab' + (PM.tab === k ? ' on' : ''),
    href: '#/pms/' + k, text: t('pl.tab.' + k) + ' (' + (counts[k] || 0) + ')'}))));
  if (failed.length) sec.appendChild(el('p', {class: 'warn', text: t('pl.errPart', failed.map((k) => t('pl.tab.' + k)).join(', '))}));
  const find = el('input', {type: 'search', id: 'pmFind', placeholder: t('pl.find'), value: PM.q});
  const tableBox = el('div', {id: 'pmTable'});
  const redraw = () => {
    tableBox.innerHTML = pmTableHTML(PM.tab, pmRows(PM.tab, d));
  };
  find.addEventListener('input', debounce(() => {
    PM.q = find.value;
    redraw();
  }, 150));
  const tools = el('div', {class: 'row'}, find);
  if (PM.tab === 'jobs' || PM.tab === 'certs') {
    tools.appendChild(el('label', {class: 'check'}, el('input', {type: 'checkbox', id: 'pmAtt', checked: PM.att,
      onchange: (ev) => {
        PM.att = ev.target.checked;
        redraw();
      }}), ' ' + t('pl.f.att')));
  }
  sec.appendChild(tools);
  const kind = PM_COPY[PM.tab];
  if (kind) {
    const drop = kind === 'crew' ? el('input', {type: 'checkbox', id: 'pmDrop'}) : null;
    sec.appendChild(el('div', {class: 'pm-copy'}, el('p', {class: 'muted', text: t('pl.copyD.' + kind)}),
      drop ? el('label', {class: 'check'}, drop, ' ' + t('pl.copy.drop')) : '',
      el('button', {type: 'button', class: 'btn', id: 'pmCopy', text: t('pl.copy.' + kind), onclick: (ev) => once(ev.target, async () => {
        try {
          const r = await api('/api/pms/apply', {body: {kind, drop: !!(drop && drop.checked)}});
          let msg = t('pl.copied', r.added || 0, r.updated || 0, r.same || 0);
          if (r.removed) msg += ', ' + t('pl.removed', r.removed);
          const sk = r.skipped || [];
          if (sk.length) msg += '. ' + t('pl.skipped', sk.length, sk.slice(0, 3).join('; '));
          toast(msg, {ms: 7000});
        } catch (e) {
          toastErr(e);
        }
      })})));
  }
  sec.appendChild(tableBox);
  redraw();
  root.appendChild(sec);
}

// ---- the noon-log fill of the voyage card ----

const PF_LABELS = ['DOG_dCnt', 'DTW_dCnt', 'Latitude_Degree', 'Latitude_Minutes', 'Latitude_Direction', 'Longitude_Degree',
  'Longitude_Minutes', 'Longitude_Direction', 'Slng_dCnt', 'SOG', 'HEAD', 'Uwit', 'psiwit', 'Hwv', 'Twv', 'psiwvt', 'Hsl',
  'Tsl', 'psislt', 'Tsw', 'Tair', 'pair'];
function pfKey(k) {
  const id = String(k).replace(/[^A-Za-z_]/g, '_');
  return PF_LABELS.includes(id) ? t('pf.k.' + id) : k;
}

function pfResult(box, r) {
  box.textContent = '';
  if (r.need) return box.appendChild(el('p', {class: 'note', text: t(r.need === 'type' ? 'pf.needType' : 'pf.needLogin')}));
  const v = r.values || {};
  box.append(el('span', {class: 'tag good', text: t('pf.filled', (r.filled || []).length, r.logType || '', r.when || '')}),
    el('ul', {}, v.pos ? el('li', {}, el('b', {text: t('pf.pos') + ': '}), v.pos) : '',
      v.dist ? el('li', {}, el('b', {text: t('pf.dist') + ': '}), v.dist) : '',
      v.wx ? el('li', {}, el('b', {text: t('pf.wx') + ': '}), v.wx) : ''),
    ...(r.notes || []).map((n) => el('p', {class: 'muted', text: t('pf.n.' + n)})),
    (r.filled || []).length ? el('p', {text: t('pf.entered', r.filled.map(pfKey).join(', '))}) : '',
    (r.kept || []).length ? el('p', {class: 'muted', text: t('pf.kept', r.kept.map(pfKey).join(', '))}) : '',
    el('p', {}, el('b', {text: t('pf.check')})));
}

function pfVoyageCard(root, st) {
  const v = st.voyage;
  if (!v || !(v.port || v.logNo)) return;
  const box = el('div', {id: 'pfResult'});
  const step = (name) => async (ev) => {
    const b = ev.target;
    b.disabled = true;
    try {
      pfResult(box, await api('/api/pms/fill', {body: {step: name}}));
    } catch (e) {
      toastErr(e);
    }
    b.disabled = false;
  };
  const when = (x) => (x ? fmtDateTime(x) : '');
  const next = v.port ? t('pl.next') + ': ' + v.port + (v.eta ? ' · ETA ' + when(v.eta) : '') + (v.etb ? ' · ETB ' + when(v.etb) : '') : '';
  const last = v.logNo || v.logType ? t('pl.lastLog', v.logType || '', v.logNo || '') +
    (v.logUtc && !String(v.logUtc).startsWith('0001') ? ' ' + String(v.logUtc).slice(0, 16).replace('T', ' ') + ' UTC' : '') +
    (v.lat !== undefined && v.lat !== null && v.lon !== undefined && v.lon !== null ? ' · ' + fmtPos(v.lat, v.lon) : '') +
    (v.dist !== undefined && v.dist !== null ? ' · ' + t('pl.distSpeed', nf(v.dist, 1), v.speed !== undefined && v.speed !== null ? nf(v.speed, 1) : '—') : '') : '';
  const rob = (v.fuel || []).map((f) => f.grade + ' ' + nf(f.rob || 0, 1) + ' t' + (f.cons ? ' (' + t('pl.cons', nf(f.cons, 1)) + ')' : '')).join(', ');
  root.appendChild(el('section', {class: 'card pf-card', id: 'pfCard'},
    el('div', {class: 'row'}, el('h3', {text: t('pl.voyT')}), v.leg ? el('span', {class: 'tag', text: v.leg}) : ''),
    el('p', {class: 'muted', text: t('pf.explain')}),
    el('div', {class: 'row'}, el('button', {type: 'button', class: 'btn', id: 'pfOpen', text: t('pf.open'), onclick: step('open')}),
      el('button', {type: 'button', class: 'btn primary', id: 'pfFill', text: t('pf.fill'), onclick: step('fill')})),
    box, next ? el('p', {text: next}) : '', last ? el('p', {text: last}) : '', rob ? el('p', {text: 'ROB: ' + rob}) : ''));
}

VIEWS.pms = {
  title: () => t('pl.t'),
  sub: () => t('pl.sub'),
  async render(root, r, stale) {
    PM.tab = PM_TABS.includes(r.sub) ? r.sub : PM.tab;
    let d;
    try {
      d = await api('/api/pms/data');
    } catch (e) {
      if (!stale()) put(root, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
      return;
    }
    if (stale()) return;
    const st = d.status || {};
    PM.status = st;
    PM.data = d.data || {};
    pmNav(st);
    PM.systems = Array.isArray(st.systems) ? st.systems : [];
    root.textContent = '';
    if (!st.system) return pmSystemsCard(root);
    const sys = PM.systems.find((s) => s.id === st.system);
    if (!sys || !sys.direct) return pmNoDirect(root, sys);
    if (st.linked) pmLinkedCard(root, st);
    else pmLoginCard(root, st);
    if (st.at && !String(st.at).startsWith('0001')) {
      if (typeof pfVoyageCard === 'function') pfVoyageCard(root, st);
      pmDataSection(root, PM.data, st);
    }
  },
  leave(r) {
    if (r && r.name === 'pms') return;  // a redraw of this screen keeps what was typed
    PM.base = null;
    PM.roles = null;
    PM.rolesErr = null;
  },
};

addI18n({
  'pm.pickT': ['Какая система ППО на судне?', 'Which PMS does your ship use?'],
  'pm.pickD': ['Выберите систему планово-предупредительного обслуживания судна. Пока вы её не выбрали и не вошли своим логином, Brinmar ни к чему не подключается.',
    'Choose the planned-maintenance system your ship uses. Until you choose it and sign in with your own login, Brinmar connects to nothing.'],
  'pm.direct': ['прямое подключение', 'direct connection'],
  'pm.change': ['Другая система', 'Another system'],
  'pm.noDirT': ['{0}: прямого подключения пока нет', '{0}: no direct connection yet'],
  'pm.noDirD': ['Данные из {0} уже можно взять через «Источники данных»: откройте систему во встроенном браузере Brinmar и покажите ему нужный список (Brinmar научится его читать), или загрузите выгрузку Excel / CSV. Если нужно прямое подключение, напишите нам через «Поддержку» — добавим.',
    'Data from {0} can be taken already through “Data sources”: open the system in Brinmar’s built-in browser and show it the list you need (Brinmar learns how to read it), or load an Excel / CSV export. If you need a direct connection, write to us through “Support” and we will add it.'],
  'pm.toSources': ['Открыть «Источники данных»', 'Open “Data sources”'],
  'pl.t': ['ППО судна (PMS)', 'Ship’s PMS'],
  'pl.sub': ['Работы ППО, дефекты, наработка, экипаж и сертификаты из системы судна — без перепечатки',
    'PMS jobs, defects, running hours, crew and certificates from the ship’s system — no retyping'],
  'pl.connT': ['Подключение к PAL 4 (MariApps)', 'Connect to PAL 4 (MariApps)'],
  'pl.connD': ['Войдите тем же пользователем и паролем, что на странице входа PAL. Пароль не сохраняется: Brinmar хранит только ключ сеанса, защищённый вашей учётной записью Windows. Brinmar только читает PAL — записи вы по-прежнему делаете в самом PAL.',
    'Sign in with the same user and password as on the PAL login page. The password is not stored: Brinmar keeps only a session key, protected with your Windows account. Brinmar only reads PAL — you still make entries in PAL itself.'],
  'pl.base': ['Адрес PAL на судне (как в браузере)', 'PAL address on board (as in the browser)'],
  'pl.baseHint': ['например http://pal-server', 'for example http://pal-server'],
  'pl.mode.seafarer': ['Моряк (свой логин)', 'Seafarer (own login)'],
  'pl.mode.role': ['По должности (роль)', 'Role based (by rank)'],
  'pl.user': ['Пользователь (как в PAL)', 'User name (as in PAL)'],
  'pl.role': ['Должность', 'Rank'],
  'pl.rolesBusy': ['Загружаю список из PAL…', 'Loading the list from PAL…'],
  'pl.rolesNeedBase': ['Сначала впишите адрес PAL', 'Enter the PAL address first'],
  'pl.rolesNone': ['Список не загрузился', 'The list did not load'],
  'pl.rolesRetry': ['Повторить', 'Retry'],
  'pl.rolesEmpty': ['PAL не показал должностей на странице входа.', 'PAL showed no ranks on its login page.'],
  'pl.pass': ['Пароль PAL', 'PAL password'],
  'pl.login': ['Войти и прочитать PAL', 'Sign in and read PAL'],
  'pl.busy': ['Читаю PAL…', 'Reading PAL…'],
  'pl.linked': ['Подключено: {0}', 'Connected: {0}'],
  'pl.at': ['Прочитано {0}', 'Read {0}'],
  'pl.never': ['Ещё не прочитано', 'Not read yet'],
  'pl.sync': ['Прочитать сейчас', 'Read now'],
  'pl.logout': ['Отключить', 'Disconnect'],
  'pl.logoutQ': ['Отключить Brinmar от PAL? Прочитанное останется; чтобы читать снова, войдите ещё раз.',
    'Disconnect Brinmar from PAL? What was read stays; to read again you will sign in again.'],
  'pl.auto': ['Читать автоматически каждые 6 часов', 'Read automatically every 6 hours'],
  'pl.copyAuto': ['Сразу копировать в Brinmar: экипаж, сертификаты, наработку, часы отдыха, позицию судна',
    'Copy into Brinmar right away: crew, certificates, running hours, hours of rest, ship’s position'],
  'pl.copiedAt': ['Скопировано в Brinmar {0}: {1}', 'Copied into Brinmar {0}: {1}'],
  'pl.copiedSame': ['Проверено {0}: Brinmar уже совпадает с PAL', 'Checked {0}: Brinmar already matches PAL'],
  'pl.copiedNone': ['Brinmar уже совпадает с PAL', 'Brinmar already matches PAL'],
  'pl.restDaysShort': ['дни отдыха', 'rest days'],
  'pl.pos': ['позиция', 'position'],
  'pl.restLowN': ['меньше 10 ч: {0} дн.', 'under 10 h: {0} d'],
  'pl.restOk': ['норма', 'OK'],
  'pl.done': ['PAL прочитан: работ {0}, дефектов {1}, счётчиков {2}, экипаж {3}, сертификатов {4}',
    'PAL read: {0} {0|job|jobs}, {1} {1|defect|defects}, {2} {2|counter|counters}, {3} crew, {4} {4|certificate|certificates}'],
  'pl.s.over': ['работ просрочено', 'jobs overdue'],
  'pl.s.soon': ['работ в ближайшие 7 дней', 'jobs due within 7 days'],
  'pl.s.def': ['открытых дефектов', 'open defects'],
  'pl.s.cert': ['сертификатов истекает за 30 дней', 'certificates expiring within 30 days'],
  'pl.tab.jobs': ['Работы ППО', 'PMS jobs'],
  'pl.tab.defects': ['Дефекты', 'Defects'],
  'pl.tab.counters': ['Наработка', 'Running hours'],
  'pl.tab.crew': ['Экипаж', 'Crew'],
  'pl.tab.certs': ['Сертификаты', 'Certificates'],
  'pl.tab.rest': ['Часы отдыха', 'Hours of rest'],
  'pl.tab.voyage': ['Рейс', 'Voyage'],
  'pl.c.job': ['Работа', 'Job'],
  'pl.c.equip': ['Механизм', 'Equipment'],
  'pl.c.due': ['Срок', 'Due'],
  'pl.c.last': ['Выполнено', 'Last done'],
  'pl.c.freq': ['Периодичность', 'Interval'],
  'pl.c.st': ['Статус', 'Status'],
  'pl.c.defect': ['Дефект', 'Defect'],
  'pl.c.issued': ['Выдан / открыт', 'Raised'],
  'pl.c.prio': ['Приоритет', 'Priority'],
  'pl.c.hours': ['Часы', 'Hours'],
  'pl.c.date': ['На дату', 'As of'],
  'pl.c.name': ['Имя', 'Name'],
  'pl.c.rank': ['Должность', 'Rank'],
  'pl.c.nat': ['Гражданство', 'Nationality'],
  'pl.c.on': ['На борту с', 'On board since'],
  'pl.c.relief': ['Замена', 'Relief'],
  'pl.c.cert': ['Сертификат', 'Certificate'],
  'pl.c.restDays': ['Дней в PAL', 'Days in PAL'],
  'pl.c.restLast': ['Последний день', 'Last day'],
  'pl.c.restLow': ['Отдых', 'Rest'],
  'pl.c.exp': ['Действует до', 'Valid until'],
  'pl.f.att': ['Только просроченные и скорые', 'Only overdue and due soon'],
  'pl.find': ['Поиск', 'Search'],
  'pl.over': ['просрочено', 'overdue'],
  'pl.today': ['сегодня', 'today'],
  'pl.in': ['через {0} дн.', 'in {0} {0|day|days}'],
  'pl.ago': ['{0} дн. назад', '{0} {0|day|days} ago'],
  'pl.copy.crew': ['Копировать в «Экипаж»', 'Copy to “Crew”'],
  'pl.copy.certs': ['Копировать в «Сертификаты»', 'Copy to “Certificates”'],
  'pl.copy.counters': ['Копировать в «Наработку»', 'Copy to “Running hours”'],
  'pl.copy.rest': ['Копировать в «Часы отдыха»', 'Copy to “Hours of rest”'],
  'pl.copy.drop': ['Удалить из «Экипажа» тех, кого PAL больше не показывает', 'Remove from “Crew” those PAL no longer lists'],
  'pl.copied': ['Скопировано: новых {0}, обновлено {1}, без изменений {2}', 'Copied: {0} new, {1} updated, {2} unchanged'],
  'pl.removed': ['удалено {0}', '{0} removed'],
  'pl.skipped': ['пропущено {0}: {1}', '{0} skipped: {1}'],
  'pl.copyD.crew': ['Имя, должность, гражданство, дата рождения, паспорт и мореходная книжка попадают в список экипажа Brinmar (FAL 5). Сопоставление по фамилии и имени.',
    'Name, rank, nationality, date of birth, passport and seaman’s book go to Brinmar’s crew list (FAL 5). Matched by family and given name.'],
  'pl.copyD.certs': ['Даты выдачи и окончания попадают в реестр сертификатов Brinmar (по названию). Номера и файлы, уже внесённые в Brinmar, остаются.',
    'Issue and expiry dates go to Brinmar’s certificate register (by name). Numbers and files already in Brinmar stay.'],
  'pl.copyD.counters': ['Показания счётчиков попадают в наработку Brinmar (по названию механизма; новые механизмы добавляются). Показание меньше уже записанного пропускается.',
    'Counter readings go to Brinmar’s running hours (by machine name; new machines are added). A reading lower than one already recorded is skipped.'],
  'pl.copyD.rest': ['Часы отдыха из Sea Roster попадают в «Часы отдыха» Brinmar по имени. День, который вы сами изменили в Brinmar, не перезаписывается.',
    'Hours of rest from Sea Roster go to Brinmar’s Hours of rest by name. A day you changed in Brinmar yourself is never overwritten.'],
  'pl.voyT': ['Рейс в PAL', 'Voyage in PAL'],
  'pl.next': ['Следующий порт', 'Next port'],
  'pl.lastLog': ['Последний отчёт {0} {1}', 'Last log {0} {1}'],
  'pl.distSpeed': ['{0} миль, {1} уз', '{0} NM, {1} kn'],
  'pl.cons': ['расход {0}', 'cons. {0}'],
  'pf.open': ['Открыть отчёт в PAL', 'Open the log in PAL'],
  'pf.fill': ['Заполнить отчёт в PAL', 'Fill the log in PAL'],
  'pf.explain': ['Откройте Daily Log в окне PAL, которое откроет Brinmar, выберите тип отчёта (NOON) и время как обычно и нажмите «Заполнить». Brinmar впишет позицию, пройденное расстояние, скорость, курс, ходовые часы и погоду — только в пустые поля. Сохраняете вы сами кнопкой Save в PAL: Brinmar ничего в PAL не сохраняет.',
    'Open the Daily Log in the PAL window Brinmar opens, choose the log type (NOON) and time as usual and press “Fill”. Brinmar enters the position, distance, speed, course, steaming hours and weather — only into empty fields. You save it yourself with PAL’s Save button: Brinmar saves nothing in PAL.'],
  'pf.needType': ['Окно PAL открыто. Войдите в PAL, если попросит, откройте Daily Log, выберите тип отчёта (NOON) и время, затем снова нажмите «Заполнить».',
    'The PAL window is open. Sign in to PAL if asked, open the Daily Log, choose the log type (NOON) and time, then press “Fill” again.'],
  'pf.needLogin': ['Войдите в PAL в открывшемся окне и откройте Daily Log, затем снова нажмите «Заполнить».',
    'Sign in to PAL in the window that opened and open the Daily Log, then press “Fill” again.'],
  'pf.filled': ['Заполнено полей: {0} — {1} на {2}', 'Fields filled: {0} — {1} at {2}'],
  'pf.pos': ['Позиция', 'Position'],
  'pf.dist': ['Переход с последнего отчёта', 'Run since the last log'],
  'pf.wx': ['Погода (прогноз)', 'Weather (forecast)'],
  'pf.n.pos_none': ['Позиция судна на это время неизвестна (нет GPS/AIS/телефона и плана перехода) — впишите позицию и расстояние сами.',
    'The ship’s position at that time is unknown (no GPS/AIS/phone and no passage plan) — enter the position and distance yourself.'],
  'pf.n.wx_forecast': ['Погода — прогноз на это место и время; поправьте по наблюдению.', 'Weather is the forecast for the place and time; correct it from observation.'],
  'pf.n.wx_none': ['Нет прогноза для этого места — впишите погоду сами (или загрузите погоду по маршруту в «Навигатор и погода»).',
    'No forecast for this place — enter the weather yourself (or download the route weather in “Navigator & weather”).'],
  'pf.entered': ['Вписано: {0}', 'Entered: {0}'],
  'pf.kept': ['Уже заполнены — оставлены как были: {0}', 'Already filled — left as they were: {0}'],
  'pf.check': ['Проверьте отчёт в PAL и нажмите Save в PAL.', 'Check the log in PAL and press Save in PAL.'],
  'pf.k.DOG_dCnt': ['пройдено над грунтом', 'distance over ground'],
  'pf.k.DTW_dCnt': ['пройдено по воде', 'distance through water'],
  'pf.k.Latitude_Degree': ['широта, °', 'latitude, °'],
  'pf.k.Latitude_Minutes': ['широта, ′', 'latitude, ′'],
  'pf.k.Latitude_Direction': ['N/S', 'N/S'],
  'pf.k.Longitude_Degree': ['долгота, °', 'longitude, °'],
  'pf.k.Longitude_Minutes': ['долгота, ′', 'longitude, ′'],
  'pf.k.Longitude_Direction': ['E/W', 'E/W'],
  'pf.k.Slng_dCnt': ['ходовые часы', 'steaming hours'],
  'pf.k.SOG': ['скорость', 'speed'],
  'pf.k.HEAD': ['курс', 'course'],
  'pf.k.Uwit': ['ветер, уз', 'wind, kn'],
  'pf.k.psiwit': ['направление ветра', 'wind direction'],
  'pf.k.Hwv': ['волна, м', 'wave, m'],
  'pf.k.Twv': ['период волны', 'wave period'],
  'pf.k.psiwvt': ['направление волны', 'wave direction'],
  'pf.k.Hsl': ['зыбь, м', 'swell, m'],
  'pf.k.Tsl': ['период зыби', 'swell period'],
  'pf.k.psislt': ['направление зыби', 'swell direction'],
  'pf.k.Tsw': ['темп. воды', 'sea temp.'],
  'pf.k.Tair': ['темп. воздуха', 'air temp.'],
  'pf.k.pair': ['давление', 'pressure'],
  'pl.empty': ['Здесь ничего нет', 'Nothing here'],
  'pl.errPart': ['Не удалось прочитать: {0}', 'Could not read: {0}'],
});
