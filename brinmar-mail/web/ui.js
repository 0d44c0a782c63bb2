// Form parts shared by the screens: date, time and number fields, labelled field markup, folded
// "Advanced" blocks, the link estimate, the recipient editor over the contact groups, the draft
// pre-check dialog and the message after a draft was made.
'use strict';

var LINK_IDS = ['vsat', 'fbb', 'vsat1', 'vsat4', 'starlink', 'custom'];
var LINK_KBPS = {vsat: 2000, fbb: 400, vsat1: 1000, vsat4: 4000, starlink: 20000};
var MONTH_RE = /^(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec|янв|фев|мар|апр|мая|май|июн|июл|авг|сен|окт|ноя|дек)/;
const MONTH_NO = {jan: 1, feb: 2, mar: 3, apr: 4, may: 5, jun: 6, jul: 7, aug: 8, sep: 9, oct: 10,
  nov: 11, dec: 12, 'янв': 1, 'фев': 2, 'мар': 3, 'апр': 4, 'мая': 5, 'май': 5, 'июн': 6,
  'июл': 7, 'авг': 8, 'сен': 9, 'окт': 10, 'ноя': 11, 'дек': 12};
const ADDR_RE = /[^\s,;<>]+@[^\s,;<>]+\.[a-z]{2,}/gi;
var LIMITS = [512, 1024, 2048, 3072, 5120, 10240, 20480, 25600];  // KiB per e-mail
var PREFIXES = ['MV', 'MT', 'MS', 'M/V', 'M/T', 'LPG/C', 'LNG/C', ''];
var CURRENCIES = ['USD', 'EUR', 'RUB', 'GBP'];
var GROUP_KINDS = ['company', 'technical', 'charterer', 'agent', 'other'];
// The zones of the settings form: every half hour and +345, +525, +765.
var TZ_OPTS = (() => {
  const out = [];
  for (let m = -720; m <= 840; m += 30) out.push(m);
  return out.concat([345, 525, 765]).sort((a, b) => a - b);
})();

// ---- dates and times ----

// Today's date in ship's time as year-month-day.
function shipToday() {
  const c = civil(nowMs(), shipTz());
  return c.y + '-' + pad2(c.mo + 1) + '-' + pad2(c.d);
}

function ymdOf(y, m, d) {
  if (!(m >= 1 && m <= 12 && d >= 1 && d <= 31)) return undefined;
  const t0 = new Date(Date.UTC(y, m - 1, d));
  if (t0.getUTCMonth() !== m - 1 || t0.getUTCDate() !== d) return undefined;
  return String(y).padStart(4, '0') + '-' + pad2(m) + '-' + pad2(d);
}

function yearIn(s) {
  if (s === undefined || s === '') return Number(shipToday().slice(0, 4));
  const y = Number(s);
  return y < 100 ? y + 2000 : y;
}

// Year-month-day of a typed date, '' for an empty text, undefined when it does not parse.
function parseDateIn(text) {
  const s = String(text === undefined || text === null ? '' : text).trim().toLowerCase();
  if (!s) return '';
  if (s === 'today' || s === 'сегодня') return shipToday();
  let m = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(s);
  if (m) return ymdOf(+m[1], +m[2], +m[3]);
  m = /^(\d{1,2})[./-](\d{1,2})(?:[./-](\d{2,4}))?$/.exec(s);
  if (m) return ymdOf(yearIn(m[3]), +m[2], +m[1]);
  m = /^(\d{1,2})\s*([a-zа-яё]{3,})\.?(?:\s+(\d{2,4}))?$/.exec(s);
  if (m) {
    const w = MONTH_RE.exec(m[2].slice(0, 3));
    return w ? ymdOf(yearIn(m[3]), MONTH_NO[w[1]], +m[1]) : undefined;
  }
  m = /^(\d{2})(\d{2})(\d{2,4})$/.exec(s);
  if (m) return ymdOf(yearIn(m[3]), +m[2], +m[1]);
  return undefined;
}

// "05 Nov 2026" for a year-month-day; any other text as it is.
function fmtDateIn(ymd) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(ymd || ''));
  if (!m) return String(ymd === undefined || ymd === null ? '' : ymd);
  return m[3] + ' ' + MONTHS[L][+m[2] - 1] + ' ' + m[1];
}

// "HH:MM" of a typed time, '' for an empty text, undefined when it does not parse.
function parseTimeIn(text) {
  const s = String(text === undefined || text === null ? '' : text).trim().toLowerCase()
    .replace(/[.,h]/g, ':');
  if (!s) return '';
  const m = /^(\d{1,2}):?(\d{2})$/.exec(s) || /^(\d{1,2})()$/.exec(s);
  if (!m) return undefined;
  const h = +m[1], mi = m[2] === '' ? 0 : +m[2];
  return h < 24 && mi < 60 ? pad2(h) + ':' + pad2(mi) : undefined;
}

function addDays(ymd, n) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(ymd || ''));
  if (!m) return ymd;
  const d = new Date(Date.UTC(+m[1], +m[2] - 1, +m[3] + n));
  return d.getUTCFullYear() + '-' + pad2(d.getUTCMonth() + 1) + '-' + pad2(d.getUTCDate());
}

// The date after an arrow key: a day from the typed date, or from today when it does not parse.
function dateStep(text, n) {
  const v = parseDateIn(text);
  return addDays(v ? v : shipToday(), n);
}

// The time after an arrow key: `min` minutes from the typed time or 12:00, round midnight.
function timeStep(text, min) {
  const v = parseTimeIn(text) || '12:00';
  const t0 = (((+v.slice(0, 2) * 60 + +v.slice(3) + min) % 1440) + 1440) % 1440;
  return pad2(Math.floor(t0 / 60)) + ':' + pad2(t0 % 60);
}

// A number read with a decimal comma, other characters ignored; NaN when none.
function numIn(text) {
  const s = String(text === undefined || text === null ? '' : text).replace(',', '.')
    .replace(/[^\d.\-]/g, '');
  return s === '' ? NaN : parseFloat(s);
}

function numStep(text, step, dir) {
  const v = numIn(text);
  const st = Number(step) > 0 ? Number(step) : 1;
  return String(Math.round(((Number.isFinite(v) ? v : 0) + dir * st) * 1000) / 1000);
}

function fval(f) {
  if (!f) return '';
  if (f.dataset && f.dataset.kind === 'date') {
    if (f.dataset.ymd !== undefined && fmtDateIn(f.dataset.ymd) === f.value.trim()) return f.dataset.ymd;
    const v = parseDateIn(f.value);
    return v === undefined ? '' : v;
  }
  return String(f.value === undefined ? '' : f.value).trim();
}

function setFval(f, v) {
  if (!f) return;
  if (f.dataset && f.dataset.kind === 'date') {
    f.dataset.ymd = v || '';
    f.value = fmtDateIn(v || '');
  } else f.value = v === undefined || v === null ? '' : String(v);
}

function raise(f) {
  f.classList.remove('bad');
  f.dispatchEvent(new Event('input', {bubbles: true}));
}

// Attaches the field behaviours to every field under root marked with data-kind.
function bindInputs(root, onChange) {
  const changed = (f) => onChange && onChange(f);
  root.querySelectorAll('[data-kind]').forEach((f) => {
    if (f.dataset.bound) return;
    f.dataset.bound = '1';
    const kind = f.dataset.kind;
    if (kind === 'date') {
      if (/^\d{4}-\d{2}-\d{2}$/.test(f.value)) setFval(f, f.value);
      f.addEventListener('blur', () => {
        const v = parseDateIn(f.value);
        if (v === undefined) {
          f.classList.add('bad');
          f.dataset.ymd = '';
        } else {
          f.classList.remove('bad');
          setFval(f, v);
        }
        changed(f);
      });
    } else if (kind === 'time') {
      f.addEventListener('blur', () => {
        const v = parseTimeIn(f.value);
        if (v === undefined) f.classList.add('bad');
        else {
          f.classList.remove('bad');
          f.value = v;
        }
        changed(f);
      });
    } else if (kind === 'number') {
      f.addEventListener('input', () => {
        if (f.value.indexOf(',') >= 0) f.value = f.value.replace(/,/g, '.');
      });
    }
    if (kind === 'date' || kind === 'time') f.addEventListener('input', () => f.classList.remove('bad'));
    f.addEventListener('keydown', (ev) => {
      if (ev.key !== 'ArrowUp' && ev.key !== 'ArrowDown') return;
      const dir = ev.key === 'ArrowUp' ? 1 : -1;
      if (kind === 'date') setFval(f, dateStep(f.value, dir));
      else if (kind === 'time') f.value = timeStep(f.value, dir * (ev.shiftKey ? 1 : 10));
      else if (kind === 'number') f.value = numStep(f.value || f.placeholder, f.getAttribute('step'), dir);
      else return;
      ev.preventDefault();
      raise(f);
      changed(f);
    });
  });
  root.querySelectorAll('[data-reset]').forEach((b) => {
    if (b.dataset.bound) return;
    b.dataset.bound = '1';
    b.addEventListener('click', () => {
      const f = root.querySelector('#' + CSS.escape(b.dataset.reset));
      if (!f) return;
      f.value = '';
      if (f.dataset.kind === 'date') f.dataset.ymd = '';
      raise(f);
      f.focus();
    });
  });
}

// True when a date or time field holds text that does not parse; such fields are marked, the
// first is focused and the message shown.
function blockInvalid(root) {
  const bad = [];
  root.querySelectorAll('[data-kind="date"], [data-kind="time"]').forEach((f) => {
    const v = f.dataset.kind === 'date' ? parseDateIn(f.value) : parseTimeIn(f.value);
    if (v === undefined) {
      f.classList.add('bad');
      bad.push(f);
    }
  });
  if (!bad.length) return false;
  bad[0].focus();
  toast(t('ui.badFields'), {err: true});
  return true;
}

// The markup of one labelled field. o: {id, kind, label, value, unit, hint, ph, step, auto,
// opts: [[value, label]], rows, max, cls}.
function fieldHTML(o) {
  const kind = o.kind || 'text';
  const id = esc(o.id || '');
  const ph = o.ph !== undefined ? o.ph
    : kind === 'date' ? '05 ' + MONTHS[L][10] + ' 2026' : kind === 'time' ? '12:00' : '';
  const common = `id="${id}" name="${id}" class="inp${o.cls ? ' ' + esc(o.cls) : ''}"` +
    (ph ? ` placeholder="${esc(ph)}"` : '') + (o.max ? ` maxlength="${esc(o.max)}"` : '');
  const val = o.value === undefined || o.value === null ? '' : o.value;
  let input;
  if (kind === 'select') {
    input = `<select ${common}>` + (o.opts || []).map(([v, l]) =>
      `<option value="${esc(v)}"${String(v) === String(val) ? ' selected' : ''}>${esc(l)}</option>`).join('') +
      '</select>';
  } else if (kind === 'textarea') {
    input = `<textarea ${common} rows="${esc(o.rows || 3)}">${esc(val)}</textarea>`;
  } else {
    const shown = kind === 'date' ? fmtDateIn(val) : val;
    input = `<input ${common} type="text" data-kind="${esc(kind)}" value="${esc(shown)}"` +
      (kind === 'date' ? ` data-ymd="${esc(val)}"` : '') +
      (kind === 'number' ? ` inputmode="decimal" step="${esc(o.step || 1)}"` : '') +
      (kind === 'time' ? ' inputmode="numeric"' : '') + '>';
  }
  const unit = o.unit ? `<span class="unit">${esc(o.unit)}</span>` : '';
  const auto = o.auto ? `<span class="tag auto">${esc(t('ui.auto'))}</span>` +
    `<button type="button" class="btn sm ghost" data-reset="${id}">${esc(t('ui.reset'))}</button>` : '';
  return `<label class="fld" for="${id}"><span class="fld-l">${esc(o.label || '')}${auto}</span>` +
    `<span class="fld-in">${input}${unit}</span>` +
    (o.hint ? `<span class="fld-h">${esc(o.hint)}</span>` : '') +
    `<span class="fld-err" data-err="${id}"></span></label>`;
}

// A folded block titled "Advanced" (or label); body is markup.
function advHTML(id, body, open, label) {
  return `<details class="adv" id="${esc(id)}"${open ? ' open' : ''}>` +
    `<summary title="${esc(t('ui.advTip'))}">${esc(label || t('ui.adv'))}</summary>` +
    `<div class="adv-b">${body}</div></details>`;
}

// Runs action unless the button is busy; busy until it ends.
async function once(btn, action) {
  if (btn && btn.dataset.busy) return;
  if (btn) {
    btn.dataset.busy = '1';
    btn.disabled = true;
  }
  try {
    return await action();
  } finally {
    if (btn) {
      delete btn.dataset.busy;
      btn.disabled = false;
    }
  }
}

// Select options of zones: the list and the stored zone when it is off the list, each with the
// time there now.
function zoneOptions(list, cur) {
  const zones = list.slice();
  const c = Number(cur);
  if (Number.isInteger(c) && c >= -720 && c <= 840 && zones.indexOf(c) < 0) zones.push(c);
  return zones.sort((a, b) => a - b).map((m) => [String(m), zoneLabel(m) + ' — ' + fmtTime(nowMs(), m)]);
}

// The IMO number's check: '' for none, 'ok', 'len' (not 7 digits) or 'digit'.
function imoCheck(text) {
  const d = String(text || '').replace(/\D/g, '');
  if (!d) return '';
  if (d.length !== 7) return 'len';
  let sum = 0;
  for (let i = 0; i < 6; i++) sum += Number(d[i]) * (7 - i);
  return sum % 10 === Number(d[6]) ? 'ok' : 'digit';
}

// Markup of the contact-group cards (kind, port or name, addresses, delete).
function groupCardsHTML(groups) {
  return (groups || []).map((g, i) => {
    const kinds = GROUP_KINDS.map((k) => [k, t('cg.' + k)]);
    const named = g.kind === 'agent'
      ? fieldHTML({id: 'gp-port-' + i, label: t('gc.port'), value: g.port || ''})
      : fieldHTML({id: 'gp-name-' + i, label: t('gc.name'), value: g.name || ''});
    return `<div class="grp-card" data-gi="${i}" data-gid="${esc(g.id || '')}">` +
      fieldHTML({id: 'gp-kind-' + i, kind: 'select', label: t('gc.kind'), value: g.kind || 'other', opts: kinds}) +
      named + fieldHTML({id: 'gp-addrs-' + i, label: t('gc.addrs') + (g.n ? ' · ' + t('gc.found', g.n) : ''),
      value: (g.emails || []).join(', ')}) +
      `<button type="button" class="btn sm ghost" data-gdel="${i}">${esc(t('gc.del'))}</button></div>`;
  }).join('');
}

// Addresses of a group's field: runs of characters other than blanks, commas, semicolons and
// angle brackets around an "@".
function groupAddrs(text) {
  return String(text || '').match(/[^\s,;<>]+@[^\s,;<>]+/g) || [];
}

// The groups of the cards under root, over the groups they were drawn from.
function collectGroups(root, groups) {
  return Array.from(root.querySelectorAll('.grp-card')).map((c) => {
    const i = Number(c.dataset.gi);
    const g = Object.assign({}, (groups || [])[i] || {});
    const v = (id) => {
      const f = c.querySelector('#' + id + '-' + i);
      return f ? f.value.trim() : undefined;
    };
    g.kind = v('gp-kind') || 'other';
    if (v('gp-port') !== undefined) g.port = v('gp-port');
    if (v('gp-name') !== undefined) g.name = v('gp-name');
    g.emails = groupAddrs(v('gp-addrs'));
    delete g.n;
    return g;
  });
}

// Deletion, kind change and "Add group" on the group cards in `box`; `holder.groups` is the list
// drawn, kept up to date.
function groupCardsBind(box, addBtn, holder) {
  const take = () => (holder.groups = collectGroups(box, holder.groups));
  const redraw = () => {
    box.innerHTML = groupCardsHTML(holder.groups);
    bind();
  };
  const bind = () => {
    box.querySelectorAll('[data-gdel]').forEach((b) => b.addEventListener('click', () => {
      take().splice(Number(b.dataset.gdel), 1);
      redraw();
    }));
    box.querySelectorAll('select[id^="gp-kind-"]').forEach((sel) => sel.addEventListener('change', () => {
      take();
      redraw();
    }));
  };
  bind();
  addBtn.addEventListener('click', () => {
    holder.groups = take().concat([{kind: 'agent', port: '', emails: []}]);
    redraw();
    const last = box.querySelector('.grp-card:last-child input');
    if (last) last.focus();
  });
}

// Splits at blanks, commas and semicolons, dropping empty parts.
function splitList(text) {
  return String(text || '').split(/[\s,;]+/).filter(Boolean);
}

// ---- link estimate ----

function linkName(id) {
  return t('link.' + (LINK_IDS.indexOf(id) >= 0 ? id : 'custom'));
}

function hasTariff() {
  return Number(P().tariffPerMB) > 0;
}

function estLine(seconds, cost) {
  const p = P();
  const kbps = Number(p.linkKbps) > 0 ? Number(p.linkKbps) : 2000;
  const over = linkName(p.link) + ' ' + fmtNum(kbps / 1000, 1, true) + ' Mbps';
  if (hasTariff()) return t('ui.estCost', fmtSecs(seconds), over, fmtMoney(cost, p.currency));
  return t('ui.est', fmtSecs(seconds), over);
}

// ---- recipients ----

function groupLabel(g) {
  if (!g) return '';
  if (g.kind === 'agent') return g.port ? t('cg.agentAt', g.port) : t('cg.agent');
  if (g.kind === 'company' || g.kind === 'technical' || g.kind === 'charterer') return t('cg.' + g.kind);
  return g.name || t('cg.other');
}

function groupById(id) {
  return (P().groups || []).find((g) => g && g.id === id) || null;
}

const lc = (s) => String(s || '').trim().toLowerCase();

// The agent group of another port than `port` that an item is or belongs to; null when none.
function otherAgent(item, port) {
  const here = lc(port);
  if (!here) return null;
  const other = (g) => g && g.kind === 'agent' && g.port && lc(g.port) !== here &&
    here.indexOf(lc(g.port)) < 0;
  const g = groupById(item);
  if (g) return other(g) ? g : null;
  return (P().groups || []).find((x) => other(x) &&
    (x.emails || []).some((a) => lc(a) === lc(item))) || null;
}

function addrsIn(text) {
  return String(text || '').match(ADDR_RE) || [];
}

// A recipient editor on `root`: rows To and CC of group ids and addresses.
function RcpEditor(root, init, opts) {
  const o = opts || {};
  const ed = {to: ((init && init.to) || []).slice(), cc: ((init && init.cc) || []).slice()};
  const port = () => (o.port ? o.port() : '');
  const changed = () => {
    ed.render();
    if (o.onChange) o.onChange(ed.get());
  };
  const expand = (items) => items.flatMap((it) => {
    const g = groupById(it);
    return g ? g.emails || [] : [it];
  });
  ed.get = () => {
    const seen = new Set();
    const uniq = (list) => list.filter((a) => {
      const k = lc(a);
      if (!k || seen.has(k)) return false;
      seen.add(k);
      return true;
    });
    const to = uniq(expand(ed.to));
    return {to, cc: uniq(expand(ed.cc)), toItems: ed.to.slice(), ccItems: ed.cc.slice()};
  };
  ed.set = (v) => {
    ed.to = ((v && v.to) || []).slice();
    ed.cc = ((v && v.cc) || []).slice();
    ed.render();
  };
  ed.removeAddr = (addr) => {
    const want = lc(addr);
    const fix = (list) => list.flatMap((it) => {
      const g = groupById(it);
      if (g) {
        const addrs = g.emails || [];
        return addrs.some((a) => lc(a) === want) ? addrs.filter((a) => lc(a) !== want) : [it];
      }
      return lc(it) === want ? [] : [it];
    });
    ed.to = fix(ed.to);
    ed.cc = fix(ed.cc);
    changed();
  };
  const chip = (row, it, i) => {
    const g = groupById(it);
    const warn = otherAgent(it, port());
    return el('span', {class: 'chip-r' + (g ? ' grp' : '') + (warn ? ' warn' : ''),
      title: warn ? t('rcp.otherPort', warn.port) : null, dataset: {item: it}},
      g ? el('b', {text: groupLabel(g)}) : null,
      el('span', {text: g ? (g.emails || []).join(', ') : it}),
      el('button', {type: 'button', class: 'chip-x', 'aria-label': t('c.close'), onclick: () => {
        ed[row].splice(i, 1);
        changed();
      }}, icon('close')));
  };
  // The add menu of a row; `focus` false leaves the focus where it is. Answers its input.
  const addMenu = (row, btn, focus = true) => {
    const open = root.querySelector('.rcp-menu');
    if (open) open.rcpClose();
    const used = new Set(ed.to.concat(ed.cc));
    const groups = (P().groups || []).filter((g) => g && !used.has(g.id) && (g.emails || []).length);
    const inp = el('input', {type: 'text', class: 'inp', placeholder: 'name@example.com',
      'aria-label': t('rcp.emails')});
    const menu = el('div', {class: 'menu rcp-menu', role: 'menu'});
    const close = () => {
      menu.remove();
      document.removeEventListener('mousedown', outside, true);
    };
    menu.rcpClose = close;
    const outside = (ev) => {
      if (!menu.contains(ev.target) && ev.target !== btn) close();
    };
    const addText = () => {
      const found = addrsIn(inp.value);
      if (!found.length) {
        inp.classList.add('bad');
        return;
      }
      for (const a of found) if (!ed[row].some((x) => lc(x) === lc(a))) ed[row].push(a);
      close();
      changed();
    };
    inp.addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter') {
        ev.preventDefault();
        addText();
      } else if (ev.key === 'Escape') {
        ev.stopPropagation();
        close();
      }
    });
    inp.addEventListener('input', () => inp.classList.remove('bad'));
    put(menu, ...(groups.length ? groups.map((g) => el('button', {type: 'button', role: 'menuitem',
      text: groupLabel(g), onclick: () => {
        ed[row].push(g.id);
        close();
        changed();
      }})) : [el('div', {class: 'muted', text: t('rcp.noGroups')})]),
    el('div', {class: 'row'}, inp, el('button', {type: 'button', class: 'btn sm', text: t('c.ok'),
      onclick: addText})));
    menu.addEventListener('keydown', (ev) => {
      if (ev.key === 'Escape') {
        ev.stopPropagation();
        close();
      }
    });
    btn.after(menu);
    document.addEventListener('mousedown', outside, true);
    if (focus) inp.focus();
    return inp;
  };
  // A redraw keeps an open add menu with what is typed in it, and its focus.
  ed.render = () => {
    const open = root.querySelector('.rcp-menu');
    const kept = open && {row: open.closest('.rcp-row').dataset.row, inp: open.querySelector('input')};
    if (kept) {
      kept.text = kept.inp.value;
      kept.focus = document.activeElement === kept.inp;
      open.rcpClose();
    }
    put(root, ...['to', 'cc'].map((row) => {
      const add = el('button', {type: 'button', class: 'btn sm ghost rcp-add', text: t('rcp.add')});
      add.addEventListener('click', () => addMenu(row, add));
      return el('div', {class: 'rcp-row', dataset: {row}},
        el('span', {class: 'rcp-l', text: t(row === 'to' ? 'rcp.to' : 'rcp.cc')}),
        el('span', {class: 'rcp-chips'}, ...ed[row].map((it, i) => chip(row, it, i))), add);
    }));
    if (kept) {
      const add = root.querySelector(`.rcp-row[data-row="${kept.row}"] .rcp-add`);
      addMenu(kept.row, add, kept.focus).value = kept.text;
    }
  };
  ed.render();
  return ed;
}

// ---- pre-check and draft result ----

function pcText(is) {
  const a = (is.args || []).slice();
  if (is.code === 'pc.prevAgent' && !a[2]) a[2] = '—';
  return [t(is.code, ...a), t(is.code + '.x')];
}

// The subject text a "subject:" fix adds, as shown.
function vesselShown() {
  const p = P();
  const v = String(p.vessel || '');
  return p.prefix ? p.prefix + ' ' + v.toUpperCase() : v;
}

// Resolves true to create the draft, false to stop.
async function precheck(input, fixes) {
  const fx = fixes || {};
  let r;
  try {
    r = await api('/api/precheck', {body: input});
  } catch (e) {
    toastErr(e);
    return false;
  }
  const issues = ((r && r.issues) || []).filter((x) => x && x.level !== 'info');
  if (!issues.length) return true;
  return new Promise((resolve) => {
    let h = null;
    const line = (is) => {
      const [text, why] = pcText(is);
      const cell = el('span', {class: 'pc-fix'});
      const done = () => put(cell, el('span', {class: 'ok', text: '✓ ' + t('pc.fixed')}));
      const fix = String(is.fix || '');
      let label = '', fn = null;
      if (fix.startsWith('remove:') && fx.remove) {
        label = t('pc.remove');
        fn = () => fx.remove(fix.slice(7));
      } else if (fix.startsWith('subject:') && fx.subject) {
        label = t('pc.addSubj', vesselShown());
        fn = () => fx.subject(fix.slice(8));
      } else if (fix === 'attach') {
        label = t('pc.openAttach');
        fn = () => {
          h.close(false);
          go('#/attach');
        };
      }
      if (fn) {
        cell.appendChild(el('button', {type: 'button', class: 'btn sm', text: label, onclick: () => {
          fn();
          if (fix !== 'attach') done();
        }}));
      }
      return el('div', {class: 'pc-i ' + (is.level === 'bad' ? 'bad' : 'warn')},
        el('span', {class: 'pc-ico', text: is.level === 'bad' ? '✕' : '⚠'}),
        el('div', {}, el('b', {text}), el('div', {class: 'muted', text: why})), cell);
    };
    h = modal({
      title: t('pc.title'),
      body: el('div', {class: 'pc'}, el('p', {text: t('pc.lead')}), ...issues.map(line),
        el('p', {class: 'muted pc-est', text: estLine(r.seconds, r.cost)})),
      onClose: (v) => resolve(v === true),
      buttons: [{label: t('c.cancel'), value: false},
        {label: t('pc.anyway'), primary: true, value: true}],
    });
  });
}

function draftToast(res, n) {
  const r = res || {};
  if (r.mode === 'file') {
    const msg = r.note === 'noopen' ? t('dr.fileSaved', r.path || '') : t('dr.fileOpened');
    toast(msg, {action: {label: t('dr.folder'), fn: () =>
      api('/api/openfolder', {body: {which: 'drafts'}}).catch(toastErr)}});
    return;
  }
  if (n > 1) toast(t('dr.many', n));
  else if (r.note === 'account_missing') toast(t('dr.noAccount'));
  else toast(t('dr.outlook'));
}

addI18n({
  'ui.badFields': ['Проверьте выделенные поля: дата или время указаны неверно и не могут быть сохранены.',
    'Check the highlighted fields: the date or time is invalid and cannot be saved.'],
  'ui.adv': ['Дополнительно', 'Advanced'],
  'ui.advTip': ['Редко нужные настройки — стандартные значения подходят почти всем',
    'Rarely needed settings — the standard values suit almost everyone'],
  'ui.auto': ['авто', 'auto'],
  'ui.reset': ['Сбросить', 'Reset'],
  'ui.est': ['≈ {0} по каналу {1}', '≈ {0} over {1}'],
  'ui.estCost': ['≈ {0} по каналу {1} · ≈ {2}', '≈ {0} over {1} · ≈ {2}'],
  'link.vsat': ['VSAT / Starlink', 'VSAT / Starlink'],
  'link.fbb': ['FleetBroadband / Iridium Certus', 'FleetBroadband / Iridium Certus'],
  'link.vsat1': ['VSAT, медленный', 'VSAT, slow'],
  'link.vsat4': ['VSAT, быстрый', 'VSAT, fast'],
  'link.starlink': ['Starlink', 'Starlink'],
  'link.custom': ['Своя скорость', 'Custom speed'],
  'cg.company': ['Компания', 'Company'],
  'cg.technical': ['Техотдел', 'Technical'],
  'cg.charterer': ['Фрахтователь', 'Charterer'],
  'cg.agent': ['Агент', 'Agent'],
  'cg.agentAt': ['Агент · {0}', 'Agent · {0}'],
  'cg.other': ['Другие', 'Other'],
  'gc.kind': ['Тип', 'Kind'],
  'gc.port': ['Порт', 'Port'],
  'gc.name': ['Название', 'Name'],
  'gc.addrs': ['Адреса (через запятую)', 'Addresses (comma-separated)'],
  'gc.found': ['найдено в {0} письмах', 'found in {0} e-mails'],
  'gc.del': ['Удалить', 'Delete'],
  'gc.add': ['Добавить группу', 'Add group'],
  'rcp.to': ['Кому', 'To'],
  'rcp.cc': ['Копия', 'CC'],
  'rcp.add': ['+ Добавить', '+ Add'],
  'rcp.emails': ['Адреса', 'Addresses'],
  'rcp.noGroups': ['Нет групп — добавьте в «Настройках»', 'No groups yet — add them in Settings'],
  'rcp.otherPort': ['Агент другого порта ({0})', 'Agent of another port ({0})'],
  'pc.title': ['Проверка перед созданием черновика', 'Check before creating the draft'],
  'pc.lead': ['Нашёл, что стоит проверить:', 'A few things worth checking:'],
  'pc.remove': ['Убрать адрес', 'Remove address'],
  'pc.addSubj': ['Добавить «{0}»', 'Add “{0}”'],
  'pc.openAttach': ['Открыть «Вложения»', 'Open Attachments'],
  'pc.fixed': ['Исправлено', 'Fixed'],
  'pc.anyway': ['Всё равно создать черновик', 'Create the draft anyway'],
  'pc.attachWords': ['В тексте есть «{0}», но файлов нет', 'The text says “{0}”, but there are no files'],
  'pc.attachWords.x': ['Возможно, вы забыли приложить файл.', 'Did you forget to attach a file?'],
  'pc.prevAgent': ['{0} — агент порта {1}, а сейчас заход в {2}',
    '{0} is the agent at {1}, but the current port call is {2}'],
  'pc.prevAgent.x': ['Письмо может уйти не тому агенту.', 'The e-mail may go to the wrong agent.'],
  'pc.cyr': ['В отчёте есть русский текст: «{0}»', 'The report contains Russian text: “{0}”'],
  'pc.cyr.x': ['Отчёт читают фрахтователь и агент — переведите примечания кнопкой «→ англ.» под полем.',
    'Charterers and agents read the report — translate the remarks with the “→ English” button under the field.'],
  'pc.noVessel': ['В теме нет названия судна', 'Vessel name missing in the subject'],
  'pc.noVessel.x': ['В офисе письма ищут по названию судна.', 'Offices search mail by vessel name.'],
  'pc.overLimit': ['Письмо {0} — больше лимита {1}', 'The e-mail is {0} — over the {1} limit'],
  'pc.overLimit.x': ['Сожмите или разделите вложения, иначе письмо может не уйти.',
    'Compress or split the attachments, or it may not go through.'],
  'pc.noTo': ['Не указан получатель', 'No recipient'],
  'pc.noTo.x': ['Можно добавить его в Outlook перед отправкой.', 'You can add one in Outlook before sending.'],
  'pc.token': ['В тексте осталась метка {0}', 'A placeholder {0} is left in the text'],
  'pc.token.x': ['Замените её на нужное значение.', 'Replace it with the real value.'],
  'dr.fileOpened': ['Черновик сохранён и открыт в почтовой программе', 'Draft saved and opened in your mail app'],
  'dr.fileSaved': ['Черновик сохранён: {0}', 'Draft saved: {0}'],
  'dr.folder': ['Папка', 'Folder'],
  'dr.many': ['Черновиков в Outlook: {0} — проверьте и отправьте каждый',
    'Drafts created in Outlook: {0} — check and send each one'],
  'dr.noAccount': ['Учётная запись для отправки не найдена — Outlook возьмёт основную',
    'Sending account not found — Outlook will use the default one'],
  'dr.outlook': ['Черновик открыт в Outlook — проверьте и нажмите «Отправить»',
    'Draft opened in Outlook — check it and press Send'],
});
