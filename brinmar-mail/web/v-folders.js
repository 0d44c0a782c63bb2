// The ship folders' card of the Sources view with its settings and review dialogs, and the date
// check: its screen (#/datecheck) with filters, the port margin and the Master's choices in
// conflicts, its menu entry and counter, and its card on the Today screen.
'use strict';

ICONS.datecheck = 'M4 6h16v14H4zM4 10h16M8 3v4M16 3v4M9 15.5l2 2 4-4';
NAVICON.datecheck = 'datecheck';
NAVCNTKEY.datecheck = 'cntDc';
navAdd('datecheck', {after: 'crew'});

const DC_FILTERS = ['all', 'cert', 'survey', 'crew', 'conflict', 'bad'];
// The certificate level whose mark each finding level is drawn with.
const DC_MARK = {bad: 'expired', warn: 'd90', info: 'perm', ok: 'ok'};

// The bad, warn and conflict numbers of a report's counts, 0 when missing.
function dcCount(c) {
  c = c || {};
  return {bad: Number(c.bad) || 0, warn: Number(c.warn) || 0, conflict: Number(c.conflict) || 0};
}

// The menu counter: the urgent findings marked bad, else the soon ones, else none.
function dcSetNav(counts) {
  const n = dcCount(counts);
  NAVCNT.cntDc = n.bad ? {n: n.bad, bad: true} : {n: n.warn, bad: false};
  renderNav();
}

// A finding's second line: a conflict's document kind before its number or title.
function dcSub(it) {
  const sub = String(it.sub || '');
  if (it.cat === 'conflict' && it.doc && has('dt.' + it.doc)) return (t('dt.' + it.doc) + ' ' + sub).trim();
  return sub;
}

function dcMsg(it) {
  const m = it.msg || {};
  return m[L] || m.en || '';
}

// A conflict's line and its dates joined by " ≠ "; another finding's message.
function dcShort(it) {
  if (it.cat === 'conflict' && Array.isArray(it.values) && it.values.length) {
    const vals = it.values.map((v) => fmtDateIn(v.value)).join(' \u2260 ');
    return [dcSub(it), vals].filter(Boolean).join(': ');
  }
  return dcMsg(it);
}

// The margin typed: a whole number, 0 when unreadable, within 0..90.
function dcMargin(text) {
  const n = parseInt(String(text === undefined || text === null ? '' : text).trim(), 10);
  if (!Number.isFinite(n)) return 0;
  return Math.min(90, Math.max(0, n));
}

VIEWS.datecheck = {
  d: null,
  filter: 'all',
  title: () => t('dc.t'),
  sub: () => t('dc.sub'),
  async render(root, r, stale) {
    let d;
    try {
      d = await api('/api/datecheck');
    } catch (e) {
      if (stale()) return;
      put(root, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
      return;
    }
    if (stale()) return;
    this.d = d || {};
    const f = r && r.q ? r.q.get('f') : null;
    if (f && DC_FILTERS.indexOf(f) >= 0) this.filter = f;
    this.draw(root);
  },
  relang() {
    const root = $('v-datecheck');
    if (root && this.d) this.draw(root);
  },
  async reload() {
    try {
      const d = await api('/api/datecheck');
      this.d = d || {};
      const root = $('v-datecheck');
      if (root) this.draw(root);
    } catch (e) {
      toastErr(e);
    }
  },
  // Draws the report held, with the filter chosen.
  draw(root) {
    const d = this.d || {};
    const items = Array.isArray(d.items) ? d.items : [];
    const c = d.counts || {};
    dcSetNav(c);
    const num = (k) => Number(c[k]) || 0;
    const tile = (k, style, filter) => `<button type="button" class="dc-tile${num(k) ? ' ' + style : ''}"` +
      ` data-f="${filter}" data-tile="${k}"><b>${num(k)}</b><span>${esc(t('dc.s.' + k))}</span></button>`;
    const tiles = `<div class="dc-tiles">${tile('bad', 'bad', 'all')}${tile('warn', 'warn', 'all')}` +
      `${tile('conflict', 'bad', 'conflict')}${tile('survey', 'warn', 'survey')}</div>`;
    let port;
    if (d.port && d.eta) {
      port = `<div class="dc-port row"><span>${esc(t('dc.port', d.port, fmtDateTime(d.eta, Number(d.portTz) || 0)))}</span>` +
        `<label>${esc(t('dc.margin'))} <input id="dcMargin" class="dc-margin" data-kind="number" inputmode="numeric"` +
        ` value="${esc(String(d.portDays === undefined ? 7 : d.portDays))}"> ${esc(t('dc.days'))}</label></div>`;
    } else {
      port = `<div class="dc-port row"><span class="muted">${esc(t('dc.noPort'))}</span>` +
        ` <a href="#/portcall">${esc(t('dc.portSet'))}</a></div>`;
    }
    const shown = (f) => (f === 'all' ? items : items.filter((it) => it.cat === f));
    const filters = DC_FILTERS.map((f) => {
      // A resolved conflict is shown but not counted, as the tiles count.
      const n = shown(f).filter((it) => it.level !== 'ok').length;
      const on = this.filter === f;
      return `<button type="button" class="btn sm dc-f${on ? ' on' : ''}" data-f="${f}" aria-pressed="${on}">` +
        `${esc(t('dc.f.' + f))}${n ? ' <span class="muted">' + n + '</span>' : ''}</button>`;
    }).join('');
    const rows = shown(this.filter);
    const table = rows.length
      ? `<table class="tbl dc-tbl"><thead><tr><th></th><th>${esc(t('dc.c.what'))}</th>` +
        `<th>${esc(t('dc.c.why'))}</th><th>${esc(t('dc.c.date'))}</th></tr></thead>` +
        `<tbody>${rows.map((it) => this.rowHTML(it)).join('')}</tbody></table>`
      : `<p class="dc-ok">${esc(t('dc.ok'))}</p>`;
    const card = `<section class="card" id="dcCard"><div class="row dc-head"><h3>${icon('datecheck').outerHTML} ${esc(t('dc.t'))}</h3>` +
      `<span class="grow"></span><button type="button" class="btn sm" id="dcScan">${esc(t('dc.scan'))}</button>` +
      `<button type="button" class="btn sm" id="dcPdf">${esc(t('dc.pdf'))}</button>` +
      `<button type="button" class="btn sm" id="dcXlsx">${esc(t('dc.xlsx'))}</button></div>` +
      `${port}<div class="row dc-filters">${filters}</div>${table}</section>`;
    const src = `<p class="muted dc-src">${esc(t('dc.src', d.certs || 0, d.crew || 0, d.files || 0))}</p>` +
      (Number(d.folders) ? '' : `<div class="hint dc-hint"><span>${esc(t('dc.noFolder'))}</span> ` +
        `<a class="btn sm" href="#/sources">${esc(t('dc.goFolder'))}</a></div>`);
    root.innerHTML = tiles + card + src;
    root.querySelectorAll('[data-f]').forEach((b) => b.addEventListener('click', () => {
      this.filter = b.dataset.f;
      this.draw(root);
    }));
    $('dcPdf').addEventListener('click', () => openTab('/api/datecheck/export.pdf'));
    $('dcXlsx').addEventListener('click', () => download('/api/datecheck/export.xlsx'));
    $('dcScan').addEventListener('click', (ev) => once(ev.currentTarget, () => this.scan()));
    const margin = $('dcMargin');
    if (margin) {
      bindInputs(root);
      margin.addEventListener('change', async () => {
        const v = dcMargin(margin.value);
        margin.value = String(v);
        try {
          this.d = await api('/api/datecheck/conf', {body: {portDays: v}});
          this.draw(root);
        } catch (e) {
          toastErr(e);
        }
      });
    }
    root.querySelectorAll('.dc-right').forEach((b) => b.addEventListener('click', () => once(b, () => this.resolve(b))));
    root.querySelectorAll('.dc-change').forEach((a) => a.addEventListener('click', (ev) => {
      ev.preventDefault();
      const row = a.closest('tr');
      row.querySelectorAll('.dc-right').forEach((b) => {
        b.hidden = false;
      });
      a.hidden = true;
    }));
  },
  async resolve(b) {
    try {
      this.d = await api('/api/datecheck/resolve', {body: {key: b.dataset.key, value: b.dataset.value}});
      toast(t('dc.resolved'));
      const root = $('v-datecheck');
      if (root) this.draw(root);
    } catch (e) {
      if (e && e.code === 'dc_gone') toast(t('e.dc_gone'), {err: true});
      else if (e && e.code === 'bad_request' && e.detail === 'ambiguous') toast(t('dc.ambig'), {err: true});
      else toastErr(e);
    }
  },
  async scan() {
    let v;
    try {
      v = await api('/api/folders/scan', {body: {wait: true}});
    } catch (e) {
      if (e && e.code === 'folder_gone') go('#/sources');
      else toastErr(e);
      return;
    }
    if (typeof FD !== 'undefined' && FD) FD.d = v;
    await this.reload();
    const pend = fdCount(v, 'pending');
    if (pend) {
      toast(t('fd.pend.h', pend), {action: typeof FD !== 'undefined' && FD && FD.review
        ? {label: t('fd.pend.btn'), fn: () => FD.review()} : undefined});
    }
  },
  // One finding as a table row.
  rowHTML(it) {
    const lv = it.level || 'info';
    const sub = dcSub(it);
    const what = `<b>${esc(it.title || '')}</b>${sub ? '<div class="muted">' + esc(sub) + '</div>' : ''}`;
    let why = `<div>${esc(dcMsg(it))}</div>`;
    if (Array.isArray(it.values)) {
      const resolved = it.resolved || '';
      why += it.values.map((v) => {
        const mark = v.value === resolved
          ? `<span class="tag ok dc-chosen">${esc(t('dc.chosen'))}</span>`
          : `<button type="button" class="btn sm dc-right" data-key="${esc(it.key || '')}"` +
            ` data-value="${esc(v.value)}"${resolved ? ' hidden' : ''}>${esc(t('dc.right'))}</button>`;
        return `<div class="dc-val"><span>${esc(fmtDateIn(v.value))}</span> <span class="muted">` +
          `${esc((v.sources || []).join(', '))}</span> ${mark}</div>`;
      }).join('');
      if (resolved) why += `<a href="#" class="dc-change">${esc(t('dc.change'))}</a>`;
    }
    const date = it.date ? `<div>${esc(fmtDateIn(it.date))}</div>` : '';
    const days = typeof it.days === 'number' ? `<div class="muted">${esc(certDaysText(it.days))}</div>` : '';
    return `<tr class="dc-row lv-${esc(lv)}${lv === 'ok' ? ' dc-done' : ''}" data-id="${esc(it.id || '')}">` +
      `<td>${certMarkHTML(DC_MARK[lv] || 'perm', t('dc.lv.' + (DC_MARK[lv] ? lv : 'info')))}` +
      `<div class="muted">${esc(t('dc.k.' + (it.cat || 'bad')))}</div></td>` +
      `<td>${it.href ? '<a href="' + esc(it.href) + '">' + what + '</a>' : what}</td>` +
      `<td>${why}</td><td>${date}${days}</td></tr>`;
  },
};

// ---- the Today card ----

// The card's content from a brief report.
function dcTodayFill(box, b) {
  const items = Array.isArray(b.items) ? b.items : [];
  dcSetNav(b.counts);
  const body = box.querySelector('.dc-td-b');
  if (!items.length) {
    body.innerHTML = `<p class="muted">${esc(t('dc.today.none'))}</p>`;
    return;
  }
  const n = dcCount(b.counts);
  const li = items.slice(0, 5).map((it) => {
    const left = it.date ? fmtDateIn(it.date) : t('dc.k.' + (it.cat || 'bad'));
    const days = typeof it.days === 'number' ? `<div class="muted">${esc(certDaysText(it.days))}</div>` : '';
    const href = it.cat === 'conflict' ? '#/datecheck?f=conflict' : '#/datecheck';
    return `<li><a class="dc-td-i" href="${href}"><span class="dc-td-d ${it.level === 'bad' ? 'bad' : 'warn'}">` +
      `${esc(left)}${days}</span><span><b>${esc(it.title || '')}</b> <span class="muted">${esc(dcShort(it))}</span>` +
      `</span></a></li>`;
  }).join('');
  body.innerHTML = `<p>${esc(t('dc.cnt', n.bad, n.warn, n.conflict))}</p><ul class="dc-td-l">${li}</ul>`;
}

// Puts the card right after the port-call card, filled from the last brief report.
function dcTodayCard(root) {
  const port = root.querySelector('#tdPort');
  if (!port) return null;
  let box = root.querySelector('#tdDc');
  if (!box) box = el('section', {id: 'tdDc', class: 'card', 'data-tab': port.dataset.tab || 'voyage'});
  if (box.dataset.lang !== L) {
    box.dataset.lang = L;
    box.innerHTML = `<div class="row"><h3>${esc(t('dc.today'))}</h3><span class="grow"></span>` +
      `<a href="#/datecheck">${esc(t('dc.open'))}</a></div>` +
      `<div class="dc-td-b"><div class="spinner sm"></div></div>`;
    if (VIEWS.today.dcBrief) dcTodayFill(box, VIEWS.today.dcBrief);
  }
  if (port.nextElementSibling !== box) port.after(box);
  return box;
}

async function dcTodayLoad(root, stale) {
  if (!dcTodayCard(root)) return;
  let b;
  try {
    b = await api('/api/datecheck?brief=1');
  } catch (e) {
    const box = root.querySelector('#tdDc');
    if (box) box.remove();
    return;
  }
  if (stale()) return;
  VIEWS.today.dcBrief = b || {};
  const box = dcTodayCard(root);
  if (box) dcTodayFill(box, VIEWS.today.dcBrief);
}

// The Today screen draws its blocks in todayDraw; the card follows each drawing.
const dcTodayDraw = todayDraw;
todayDraw = function (root) {
  dcTodayDraw(root);
  dcTodayCard(root);
};
const dcTodayRender = VIEWS.today.render;
VIEWS.today.render = async function (root, r, stale) {
  await dcTodayRender.call(this, root, r, stale);
  if (!stale()) await dcTodayLoad(root, stale);
};

addI18n({
  'dc.t': ['Проверка дат', 'Date check'],
  'dc.sub': ['Сроки сертификатов и документов экипажа, окна освидетельствований и расхождения источников',
    'Certificate and crew document expiries, survey windows and conflicts between sources'],
  'dc.s.bad': ['требуют действий', 'need action'],
  'dc.s.warn': ['скоро', 'soon'],
  'dc.s.conflict': ['расхождения', 'conflicts'],
  'dc.s.survey': ['окна освидетельствований', 'survey windows'],
  'dc.port': ['Следующий порт: {0} · ETA {1} LT', 'Next port: {0} · ETA {1} LT'],
  'dc.noPort': ['Судозаход не задан — «до прихода» не проверяется.', 'No port call set — “before arrival” is not checked.'],
  'dc.portSet': ['Задать судозаход', 'Set a port call'],
  'dc.margin': ['запас после прихода', 'margin after arrival'],
  'dc.days': ['дн.', 'days'],
  'dc.pdf': ['PDF (на английском)', 'PDF'],
  'dc.xlsx': ['Excel (на английском)', 'Excel'],
  'dc.scan': ['Проверить папки', 'Check folders'],
  'dc.f.all': ['Все', 'All'],
  'dc.f.cert': ['Сертификаты', 'Certificates'],
  'dc.f.survey': ['Освидетельствования', 'Surveys'],
  'dc.f.crew': ['Экипаж', 'Crew'],
  'dc.f.conflict': ['Расхождения', 'Conflicts'],
  'dc.f.bad': ['Ошибки дат', 'Date errors'],
  'dc.c.what': ['Что', 'What'],
  'dc.c.why': ['Почему', 'Why'],
  'dc.c.date': ['Дата', 'Date'],
  'dc.ok': ['Всё в порядке — нет сроков и расхождений, требующих внимания.',
    'All good — no expiries or conflicts that need attention.'],
  'dc.right': ['Это верно', 'This is right'],
  'dc.chosen': ['выбрано', 'chosen'],
  'dc.change': ['изменить', 'change'],
  'dc.resolved': ['Выбор сохранён и записан в данные программы', 'Choice saved and written to the program data'],
  'dc.ambig': ['В списке экипажа несколько человек с этим именем — исправьте запись в списке экипажа.',
    'The crew list holds more than one person of this name — correct the record in the crew list.'],
  'dc.src': ['Источники: сертификатов {0}, членов экипажа {1}, файлов в судовых папках {2}.',
    'Sources: {0} {0|certificate|certificates}, {1} crew {1|member|members}, {2} {2|file|files} in ship folders.'],
  'dc.noFolder': ['Подключите судовую папку для полной проверки: годовщины, отметки об освидетельствованиях, медицинские, расхождения между файлами.',
    'Connect a ship folder for a fuller check: anniversaries, survey endorsements, medicals, conflicts between files.'],
  'dc.goFolder': ['Подключить папку', 'Connect a folder'],
  'dc.lv.bad': ['срочно', 'urgent'],
  'dc.lv.warn': ['скоро', 'soon'],
  'dc.lv.info': ['заметка', 'note'],
  'dc.lv.ok': ['решено', 'resolved'],
  'dc.k.conflict': ['Расхождение', 'Conflict'],
  'dc.k.bad': ['Ошибка даты', 'Date error'],
  'dc.k.cert': ['Сертификат', 'Certificate'],
  'dc.k.crew': ['Экипаж', 'Crew'],
  'dc.k.survey': ['Освидетельствование', 'Survey'],
  'dc.today': ['Проверка дат', 'Date check'],
  'dc.today.none': ['Даты и источники в порядке.', 'Dates and sources are in order.'],
  'dc.cnt': ['срочно {0} · скоро {1} · расхождений {2}', 'urgent {0} · soon {1} · conflicts {2}'],
  'dc.open': ['Открыть', 'Open'],
  'dt.passport': ['Паспорт', 'Passport'],
  'dt.seamanBook': ['Мореходная книжка', 'Seaman’s book'],
  'dt.coc': ['Диплом (CoC)', 'CoC'],
  'dt.medical': ['Медицинское свидетельство', 'Medical certificate'],
  'dt.visa': ['Виза', 'Visa'],
  'dt.other': ['Другой документ', 'Other document'],
  'dt.dob': ['Дата рождения', 'Date of birth'],
  'fd.pend.h': ['Готово к приёму: {0}', 'Ready to accept: {0}'],
  'fd.pend.btn': ['Просмотреть и принять', 'Review and accept'],
});

// ---- the ship-folder card of the Sources view and its dialogs ----

ICONS.folder = 'M3 6h6l2 2h10v11H3z';
const FD_STATUS_STYLE = {pending: 'accent', needs: 'warn', info: '', done: 'ok', skip: '', error: 'bad', filling: 'accent'};
const FD_CHIPS = [['pending', 'accent'], ['needs', 'warn'], ['form', ''], ['done', 'ok'], ['error', 'bad']];
const FD_DOCS = ['medical', 'passport', 'seamanBook', 'coc', 'visa', 'other'];
const FD_SHOWN = ['jpg', 'jpeg', 'png', 'webp', 'bmp'];

// A note code's text, else the code itself.
function fdNote(code) {
  if (!code) return '';
  return has('fn.' + code) ? t('fn.' + code) : String(code);
}

// The one-line summary of a file.
function fdTitle(f) {
  if (f.kind === 'crew') return t('ft.crew', f.nCrew || 0);
  if (f.kind === 'certs') return t('ft.certs', f.nCerts || 0);
  if (f.kind === 'crewdocs') return t('ft.docs', f.nDocs || 0);
  if (f.tableRows) return t('ft.rows', f.tableRows);
  if (f.cert) {
    const c = f.cert;
    const until = c.expires ? t('ft.until', fmtDateIn(c.expires)) : c.permanent ? t('ft.perm') : '';
    return [c.name, c.number, until].filter(Boolean).join(' · ');
  }
  if (f.doc) {
    const d = f.doc;
    return [d.person, t('dt.' + (d.doc || 'other')), d.expiry ? t('ft.until', fmtDateIn(d.expiry)) : '']
      .filter(Boolean).join(' · ');
  }
  if (f.fill) return t('ft.fill', f.fill.green || 0, f.fill.total || 0);
  if (Array.isArray(f.asked) && f.asked.length) {
    const named = f.asked.filter((a) => a && a.kind)
      .map((a) => (has('ck.' + a.kind) ? t('ck.' + a.kind) : a.name || a.kind));
    return t('ft.asked', named.join(', '));
  }
  if (f.facts && Object.keys(f.facts).length) {
    return Object.entries(f.facts).map(([k, v]) => k.toUpperCase() + ' ' + v).join(' · ');
  }
  return '';
}

function fdBadge(f) {
  const style = FD_STATUS_STYLE[f.status] || '';
  return el('span', {class: 'fd-b' + (style ? ' ' + style : ''), text: has('fs.' + f.status) ? t('fs.' + f.status) : f.status || ''});
}

function fdKind(f) {
  return el('span', {class: 'fd-b' + (f.personal ? ' warn' : ''), text: has('fk.' + f.kind) ? t('fk.' + f.kind) : f.kind || ''});
}

function fdFolderName(f) {
  if (f.name) return f.name;
  const parts = String(f.path || '').split(/[\\/]/).filter(Boolean);
  return parts.length ? parts[parts.length - 1] : f.path || '';
}

function fdRunning(d) {
  return !!(d && d.run && d.run.running);
}

// The card's overview: its lists and the counts of all files, small however many there are.
const FD_CARD = '/api/folders?files=card';

// The number of files, all or pending, of an overview whole or the card's.
function fdCount(d, status) {
  if (!d) return 0;
  if (!status) return d.total !== undefined ? d.total : (d.files || []).length;
  return d.pending !== undefined ? d.pending : (d.files || []).filter((f) => f && f.status === status).length;
}

const FD = {
  d: null,
  timer: null,

  async load() {
    try {
      this.d = await api(FD_CARD);
    } catch (e) {
      toastErr(e);
    }
    this.draw();
    this.watch();
  },

  // The card, or none when the Sources view is not shown.
  box() {
    return document.getElementById('fdCard');
  },

  draw() {
    const box = this.box();
    if (!box) return;
    put(box, this.cardHTML());
  },

  privHTML() {
    return el('div', {class: 'fd-priv hint'}, el('b', {text: t('fd.priv.h')}), ' ', el('span', {text: t('fd.priv')}));
  },

  cardHTML() {
    const d = this.d;
    const frag = [];
    const head = el('div', {class: 'row fd-head'}, el('h3', {}, icon('folder'), ' ', t('fd.h')), el('span', {class: 'grow'}));
    if (d && d.folders && d.folders.length) {
      head.appendChild(el('button', {type: 'button', class: 'btn sm', id: 'fdAdd', text: t('fd.add'), onclick: () => this.edit(null)}));
    }
    frag.push(head, el('p', {class: 'muted', text: t('fd.d')}));
    if (!d) {
      frag.push(el('div', {class: 'spinner sm'}));
      return frag;
    }
    const running = fdRunning(d);
    const folders = d.folders || [];
    const files = d.files || [];
    if (!folders.length) {
      frag.push(el('div', {class: 'fd-empty'}, el('p', {text: t('fd.empty')}),
        el('button', {type: 'button', class: 'btn primary', id: 'fdAddFirst', text: t('fd.add'), onclick: () => this.edit(null)}),
        el('p', {class: 'muted', text: t('fd.what')})));
      frag.push(this.privHTML());
      return frag;
    }
    for (const f of folders) frag.push(this.rowHTML(f, running));
    const pend = fdCount(d, 'pending');
    if (pend) {
      frag.push(el('div', {class: 'fd-pend hint ok'}, el('b', {text: t('fd.pend.h', pend)}), ' ',
        el('span', {text: t('fd.pend.d')}), ' ',
        el('button', {type: 'button', class: 'btn primary sm', id: 'fdReview', text: t('fd.pend.btn'),
          onclick: (ev) => once(ev.currentTarget, () => this.review())})));
    }
    if (d.docs) frag.push(this.shipHTML(running));
    const needs = files.filter((f) => f.status === 'needs').slice(0, 8);
    if (needs.length) {
      const list = el('ul', {class: 'fd-needs'});
      for (const f of needs) {
        const what = f.kind === 'scan' ? fdNote(f.note) : [t('fk.' + f.kind), fdNote(f.note)].filter(Boolean).join(' · ');
        list.appendChild(el('li', {'data-key': f.key}, el('b', {text: f.name}), ' ', el('span', {class: 'muted', text: what}), ' ',
          el('button', {type: 'button', class: 'btn sm fd-enter', text: t('fd.enter'), onclick: () => this.manual(f.key)}),
          el('button', {type: 'button', class: 'btn sm ghost fd-skip', text: t('fd.skipFile'),
            onclick: (ev) => once(ev.currentTarget, () => this.skip(f.key))})));
      }
      frag.push(el('div', {class: 'fd-sec'}, el('h4', {text: t('fd.needs.h')}), list));
    }
    const forms = files.filter((f) => f.kind === 'form' && f.status === 'done' && f.filled)
      .concat(files.filter((f) => f.kind === 'form' && f.status === 'error')).slice(0, 6);
    if (forms.length) {
      const list = el('ul', {class: 'fd-forms'});
      for (const f of forms) {
        const txt = f.status === 'done'
          ? f.filled + (f.fill ? ' · ' + t('ft.fill', f.fill.green || 0, f.fill.total || 0) : '') : fdNote(f.note);
        list.appendChild(el('li', {}, el('b', {text: f.name}), ' ', el('span', {class: f.status === 'error' ? 'bad' : 'muted', text: txt})));
      }
      const first = forms.find((f) => f.status === 'done');
      frag.push(el('div', {class: 'fd-sec'}, el('h4', {text: t('fd.filled.h')}), list,
        first ? el('button', {type: 'button', class: 'btn sm', id: 'fdFilledOpen', text: t('fd.filled.open', d.filledDir || ''),
          onclick: () => this.openFolder(first.folder, true)}) : null));
    }
    frag.push(el('p', {}, el('a', {href: '#', id: 'fdFiles', text: t('fd.files', fdCount(d)), onclick: (ev) => {
      ev.preventDefault();
      this.filesModal();
    }})));
    frag.push(this.privHTML());
    return frag;
  },

  rowHTML(f, running) {
    const d = this.d;
    const mine = running && d.run.folder === f.id;
    let status;
    if (mine) {
      const r = d.run;
      status = el('div', {class: 'fd-st'}, el('span', {class: 'spinner sm'}), ' ',
        el('span', {class: 'fd-prog', text: t('fd.running', r.done || 0, r.total ? r.total : '…')}), ' ',
        r.cur ? el('span', {class: 'muted fd-cur', text: r.cur}) : null);
    } else if (f.err) {
      status = el('div', {class: 'fd-st bad', text: has('fd.err.' + f.err) ? t('fd.err.' + f.err) : f.err});
    } else if (f.scanned && !String(f.scanned).startsWith('0')) {
      status = el('div', {class: 'fd-st muted', text: t('fd.checked', fmtRel(f.scanned), f.files || 0)});
    } else {
      status = el('div', {class: 'fd-st muted', text: t('fd.never')});
    }
    const chips = el('div', {class: 'row fd-chips'});
    const c = f.counts || {};
    for (const [k, style] of FD_CHIPS) {
      if (c[k]) chips.appendChild(el('span', {class: 'fd-b' + (style ? ' ' + style : ''), 'data-chip': k, text: t('fd.c.' + k, c[k])}));
    }
    const opts = (f.subdirs ? t('fd.sub.on') : t('fd.sub.off')) + ' · ' +
      (f.everyMin ? t('fd.every', f.everyMin) : t('fd.manual'));
    return el('div', {class: 'fd-row', 'data-id': f.id},
      el('div', {class: 'row'}, el('b', {class: 'fd-name', text: fdFolderName(f)}),
        f.autoApply ? el('span', {class: 'fd-b ok', text: t('fd.auto')}) : null),
      el('div', {class: 'fd-path', title: f.path || '', text: f.path || ''}),
      el('div', {class: 'muted', text: opts}),
      status,
      f.partial ? el('div', {class: 'warn', text: t('fd.partial')}) : null,
      chips,
      el('div', {class: 'row fd-acts'},
        el('button', {type: 'button', class: 'btn sm fd-scan', text: t('fd.scan'), disabled: running,
          onclick: (ev) => once(ev.currentTarget, () => this.scan(f.id))}),
        el('button', {type: 'button', class: 'btn sm fd-edit', text: t('fd.edit'), onclick: () => this.edit(f)}),
        el('button', {type: 'button', class: 'btn sm ghost fd-open', text: t('fd.open'),
          onclick: () => this.openFolder(f.id, false)})));
  },

  shipHTML(running) {
    const d = this.d;
    const s = d.shipfill;
    const open = !!d.shipfillOpen;
    let text = t('fd.ship.d');
    if (s && open) {
      text = t('fd.ship.found', s.found || 0, s.new || 0, s.differs || 0) + (s.scans ? ' ' + t('fd.ship.scans', s.scans) : '');
    }
    const review = () => go('#/docs/ship?review=folder');
    return el('div', {class: 'fd-ship hint' + (open ? ' ok' : '')}, el('b', {text: t('fd.ship.h')}), ' ', el('span', {text}),
      el('div', {class: 'row'},
        open ? el('button', {type: 'button', class: 'btn sm', text: t('fd.ship.rev'), onclick: review}) : null,
        el('button', {type: 'button', class: 'btn sm', id: 'fdShip', text: t('fd.ship.btn'), disabled: running,
          onclick: (ev) => once(ev.currentTarget, async () => {
            try {
              const r = await api('/api/folders/shipfill', {body: {}});
              toast(t('fd.ship.done', r.files || 0, r.found || 0, r.new || 0), {ms: 7000});
              review();
            } catch (e) {
              toastErr(e);
            }
          })})));
  },

  // Polls the overview every second while a scan runs.
  watch() {
    clearTimeout(this.timer);
    this.timer = null;
    if (!fdRunning(this.d)) return;
    this.timer = setTimeout(() => this.refresh(), 1000);
  },

  async refresh() {
    this.timer = null;
    if (!this.box()) return;
    const was = fdRunning(this.d);
    try {
      this.d = await api(FD_CARD);
    } catch (e) {
      toastErr(e);
      return;
    }
    if (!this.box()) return;
    this.draw();
    if (was && !fdRunning(this.d)) this.afterScan();
    this.watch();
  },

  afterScan() {
    const n = fdCount(this.d, 'pending');
    if (n && ROUTE.name === 'sources') {
      toast(t('fd.pend.h', n), {action: {label: t('fd.pend.btn'), fn: () => this.review()}});
    }
  },

  async scan(id) {
    try {
      await api('/api/folders/scan', {body: {id}});
    } catch (e) {
      toastErr(e);
      return;
    }
    toast(t('fd.started'));
    await this.load();
  },

  async skip(key) {
    try {
      await api('/api/folders/ignore', {body: {key}});
    } catch (e) {
      toastErr(e);
      return;
    }
    await this.load();
  },

  async openFolder(id, filled) {
    try {
      await api('/api/folders/open', {body: {id, filled}});
    } catch (e) {
      toastErr(e);
    }
  },

  // The folder's settings dialog; f is none for a new folder.
  edit(f) {
    const d = this.d || {};
    const ai = d.ai || {};
    const start = f ? Object.assign({}, f) : {path: '', name: '', subdirs: true, onStart: true, everyMin: 30,
      autoApply: false, forms: true, useAI: !!ai.ready, aiPersonal: false};
    delete start.counts;
    const aiOff = !ai.ready, pOff = !ai.ready || !!ai.blocked;
    const chk = (id, label, on, disabled, note) => el('label', {class: 'chk'},
      el('input', {type: 'checkbox', id, checked: on && !disabled, disabled}), ' ', label,
      note ? el('div', {class: 'muted fe-note', text: note}) : null);
    const path = el('input', {type: 'text', id: 'fePath', class: 'inp mono', value: start.path || '', placeholder: t('fe.path.ph')});
    const pick = d.dialog ? el('button', {type: 'button', class: 'btn sm', id: 'fePick', text: t('fe.pick'),
      onclick: (ev) => once(ev.currentTarget, async () => {
        try {
          const r = await api('/api/folders/pick', {body: {}});
          if (r && r.path) path.value = r.path;
        } catch (e) {
          // The shell's text of this code speaks of file dialogs.
          if (e && e.code === 'dlg_fail') toast(t('fe.dlg_fail'), {err: true});
          else toastErr(e);
        }
      })}) : null;
    const every = el('input', {type: 'text', id: 'feEvery', class: 'inp fe-every', inputmode: 'numeric', value: String(start.everyMin || 0)});
    const body = el('div', {class: 'fe'},
      el('label', {class: 'fld', for: 'fePath'}, el('span', {class: 'fld-l', text: t('fe.path')}),
        el('span', {class: 'fld-in row'}, path, pick), el('span', {class: 'fld-h', text: t('fe.path.hint')})),
      el('label', {class: 'fld', for: 'feName'}, el('span', {class: 'fld-l', text: t('fe.name')}),
        el('input', {type: 'text', id: 'feName', class: 'inp', value: start.name || '', placeholder: t('fe.name.ph')})),
      chk('feSubdirs', t('fe.subdirs'), start.subdirs, false),
      chk('feOnStart', t('fe.onStart'), start.onStart, false),
      el('label', {class: 'row fe-row'}, el('span', {text: t('fe.every')}), every, el('span', {class: 'muted', text: t('fe.min')})),
      chk('feAuto', t('fe.auto'), start.autoApply, false, t('fe.auto.d')),
      chk('feForms', t('fe.forms', d.filledDir || ''), start.forms, false),
      chk('feAI', t('fe.ai'), start.useAI, aiOff, aiOff ? t('fe.ai.off') : ''),
      chk('feAIP', t('fe.aiP'), start.aiPersonal, pOff, pOff ? t('fe.aiP.blocked') : ''));
    const buttons = [{label: t('c.cancel')}];
    if (f) {
      buttons.unshift({label: t('fe.del'), danger: true, keep: true, fn: async (h) => {
        const ok = await confirmBox(t('fe.h'), t('fe.delQ', f.name || f.path), t('fe.del'), true);
        if (!ok) return;
        try {
          this.d = await api('/api/folders', {body: {delete: f.id}});
          h.close();
          this.draw();
        } catch (e) {
          toastErr(e);
        }
      }});
    }
    buttons.push({label: t('c.save'), primary: true, fn: async (h) => {
      const typed = path.value.trim();
      if (!typed) {
        path.classList.add('bad');
        toast(t('fe.bad'), {err: true});
        return false;
      }
      const n = parseInt(every.value.trim(), 10);
      const folder = Object.assign({}, start, {
        path: typed, name: body.querySelector('#feName').value.trim(),
        subdirs: body.querySelector('#feSubdirs').checked, onStart: body.querySelector('#feOnStart').checked,
        everyMin: Number.isFinite(n) ? Math.min(1440, Math.max(0, n)) : 0,
        autoApply: body.querySelector('#feAuto').checked, forms: body.querySelector('#feForms').checked,
        useAI: body.querySelector('#feAI').checked, aiPersonal: body.querySelector('#feAIP').checked});
      let v;
      try {
        v = await api('/api/folders', {body: {folder}});
      } catch (e) {
        path.classList.add('bad');
        toastErr(e);
        return false;
      }
      this.d = v;
      h.close();
      this.draw();
      toast(t('fe.saved'));
      const bare = (s) => String(s || '').replace(/[\\/]+$/, '').toLowerCase();
      const list = v.folders || [];
      const saved = list.find((x) => bare(x.path) === bare(typed)) || list.find((x) => f && x.id === f.id) || list[list.length - 1];
      if (saved) await this.scan(saved.id);
      return false;
    }});
    modal({title: t('fe.h'), body, wide: true, buttons});
  },

  // "What will change": the preview of every pending file, accepted with the chosen values.
  review() {
    const body = el('div', {class: 'fp'}, el('div', {class: 'spinner sm'}), ' ', t('fp.wait'));
    let accept = null;
    const h = modal({title: t('fp.h'), body, wide: true, buttons: [{label: t('c.cancel')},
      {label: t('fp.accept'), primary: true, keep: true, fn: () => accept && accept()}]});
    h.el.querySelector('.modal').classList.add('xwide');
    const btn = h.el.querySelector('.modal-foot [data-primary]');
    btn.disabled = true;
    (async () => {
      let p;
      try {
        p = await api('/api/folders/preview', {body: {}});
      } catch (e) {
        put(body, el('div', {class: 'hint bad', text: errText(e)}));
        return;
      }
      put(body, this.previewHTML(p));
      btn.disabled = !(p.files || []).length;
      accept = () => once(btn, () => this.apply(h, body));
    })();
    return h;
  },

  previewHTML(p) {
    const out = [];
    const names = (list) => {
      const l = (list || []).slice(0, 14).join(', ');
      return (list || []).length > 14 ? l + '…' : l;
    };
    const diffBox = (diff, key) => {
      if (!diff) return;
      const good = (diff.added || 0) + (diff.changed || 0) > 0;
      out.push(el('div', {class: 'hint fp-box ' + (good ? 'ok' : 'info'), 'data-box': key},
        el('div', {text: t(key, diff.added || 0, diff.changed || 0, diff.same || 0)}),
        (diff.addedList || []).length ? el('div', {class: 'muted', text: t('src.d.addedL') + ': ' + names(diff.addedList)}) : null,
        (diff.changedList || []).length ? el('div', {class: 'muted', text: t('src.d.changedL') + ': ' + names(diff.changedList)}) : null));
    };
    diffBox(p.crew, 'src.d.crew');
    diffBox(p.certs, 'src.d.certs');
    if ((p.docs || []).length) {
      out.push(el('div', {class: 'hint fp-box ok', 'data-box': 'docs'}, el('div', {text: t('fp.docs', p.docs.length)}),
        el('ul', {}, p.docs.slice(0, 10).map((x) => el('li', {text: x.person + ' — ' + t('dt.' + (x.doc || 'other')) + ': ' +
          (x.from ? fmtDateIn(x.from) + ' → ' : '') + fmtDateIn(x.to)})))));
    }
    for (const tb of p.tables || []) {
      const d = tb.diff || {};
      const what = tb.err ? fdNote(tb.err)
        : (has('src.k.' + tb.kind) ? t('src.k.' + tb.kind) : tb.kind) + ' — ' + t('src.d.table', d.added || 0, d.changed || 0, d.same || 0, d.missing || 0);
      out.push(el('div', {class: 'hint fp-box ' + (tb.err ? 'warn' : 'info'), 'data-box': 'table', text: t('fp.tbl', tb.name, what)}));
    }
    if ((p.forms || []).length) {
      out.push(el('div', {class: 'hint fp-box info', 'data-box': 'forms', text: t('fp.forms', p.forms.join(', '), (this.d && this.d.filledDir) || '')}));
    }
    if (!out.length) out.push(el('p', {class: 'muted fp-none', text: t('fp.none')}));
    if ((p.conflicts || []).length) {
      const box = el('div', {class: 'hint bad fp-conf'}, el('b', {text: t('fp.conf.h')}), el('div', {class: 'muted', text: t('fp.conf.d')}));
      p.conflicts.forEach((c, i) => {
        const g = el('div', {class: 'fp-c', 'data-key': c.key}, el('div', {}, el('b', {text: c.title || ''}), ' ',
          el('span', {class: 'muted', text: dcSub(c)})), el('div', {text: dcMsg(c)}));
        for (const v of c.values || []) {
          g.appendChild(el('label', {class: 'chk'}, el('input', {type: 'radio', name: 'fpc' + i, value: v.value, 'data-key': c.key}), ' ',
            [fmtDateIn(v.value)].concat(v.sources || []).join(', ')));
        }
        box.appendChild(g);
      });
      out.push(box);
    }
    if ((p.bad || []).length) {
      out.push(el('div', {class: 'hint bad fp-bad'}, el('b', {text: t('fp.bad.h')}),
        el('ul', {}, p.bad.map((b) => el('li', {text: (b.title || '') + ': ' + dcMsg(b)})))));
    }
    const files = p.files || [];
    out.push(el('h4', {text: t('fp.files')}));
    if (files.length) {
      const tbody = el('tbody');
      for (const f of files) {
        tbody.appendChild(el('tr', {'data-key': f.key},
          el('td', {}, el('input', {type: 'checkbox', class: 'fp-pick', checked: true, value: f.key})),
          el('td', {}, el('b', {text: f.name}), el('div', {class: 'muted', text: f.rel})),
          el('td', {}, fdKind(f), f.personal ? el('span', {class: 'fd-b warn', text: t('fv.personal')}) : null),
          el('td', {}, el('span', {text: fdTitle(f)}), ' ', f.via ? el('span', {class: 'fd-b' + (f.via === 'ai' ? ' accent' : ''), text: t('fv.' + f.via)}) : null)));
      }
      out.push(el('table', {class: 'tbl fp-files'}, tbody));
    }
    if (p.needs) out.push(el('p', {class: 'muted', text: t('fp.needs', p.needs)}));
    return out;
  },

  async apply(h, body) {
    const keys = Array.from(body.querySelectorAll('.fp-pick:checked'), (b) => b.value);
    if (!keys.length) {
      h.close();
      return;
    }
    const resolved = {};
    body.querySelectorAll('.fp-conf input[type=radio]:checked').forEach((r) => { resolved[r.dataset.key] = r.value; });
    let p;
    try {
      p = await api('/api/folders/apply', {body: {keys, resolved}});
    } catch (e) {
      toastErr(e);
      return;
    }
    h.close();
    const sum = [p.crew ? t('src.d.crew', p.crew.added || 0, p.crew.changed || 0, p.crew.same || 0) : '',
      p.certs ? t('src.d.certs', p.certs.added || 0, p.certs.changed || 0, p.certs.same || 0) : ''].filter(Boolean).join(' ');
    toast(t('fp.done', sum), {ms: 7000});
    await this.load();
    const form = (p.files || []).find((f) => f.kind === 'form' && (f.status === 'done' || f.status === 'error'));
    if (form && form.status === 'done') {
      toast(t('fp.formDone', form.name, (this.d && this.d.filledDir) || ''), {ms: 7000,
        action: {label: t('fd.open'), fn: () => this.openFolder(form.folder, true)}});
    } else if (form) {
      toast(t('fp.formErr', fdNote(form.note)), {err: true});
    }
    if (ROUTE.name === 'datecheck' && VIEWS.datecheck.reload) await VIEWS.datecheck.reload();
  },

  // Hand entry from a scan: the file beside a certificate or seafarer's-document form.
  async manual(key) {
    let r;
    try {
      r = await api('/api/folders/entry?key=' + encodeURIComponent(key));
    } catch (e) {
      toastErr(e);
      return;
    }
    const f = r.entry || {};
    const crew = r.crew || [];
    const lname = String(f.name || '').toLowerCase();
    const guess = /medic|медиц/.test(lname) ? 'medical' : /passport|паспорт/.test(lname) ? 'passport'
      : /seaman|book|книжк/.test(lname) ? 'seamanBook' : /coc|competen|диплом/.test(lname) ? 'coc'
        : /visa|виза/.test(lname) ? 'visa' : '';
    let asDoc = f.kind === 'crewdoc' || !!guess || !!f.personal;
    let who = (f.doc && f.doc.crewId) || '';
    if (!who) {
      const m = crew.find((c) => {
        const w = String(c.name || '').trim().split(/\s+/).pop().toLowerCase();
        return w && lname.indexOf(w) >= 0;
      });
      if (m) who = m.id;
    }
    const ext = String(f.name || '').split('.').pop().toLowerCase();
    const src = '/api/folders/file?key=' + encodeURIComponent(key);
    let view;
    // A picture or frame gets its one-use address once drawn; the link asks for one when clicked.
    const shown = (node) => {
      withTicket(src).then((u) => { node.src = u; }, toastErr);
      return node;
    };
    if (FD_SHOWN.indexOf(ext) >= 0) view = shown(el('img', {class: 'fm-img', alt: f.name || ''}));
    else if (ext === 'pdf') view = shown(el('iframe', {class: 'fm-frame', title: f.name || ''}));
    else view = el('div', {class: 'hint'}, t('fm.noPreview'), ' ', el('a', {href: '#', text: t('fm.openFile'), onclick: (ev) => {
      ev.preventDefault();
      openTab(src);
    }}));
    const c = (f.cert || {});
    const d = (f.doc || {});
    const docType = d.doc || guess || 'medical';
    const form = el('div', {class: 'fm-form'});
    form.innerHTML =
      `<div class="row fm-switch"><button type="button" class="btn sm" data-t="cert">${esc(t('fm.cert'))}</button>` +
      `<button type="button" class="btn sm" data-t="doc">${esc(t('fm.doc'))}</button></div>` +
      `<div class="fm-cert">${fieldHTML({id: 'fmName', label: t('fm.name'), value: c.name || ''})}` +
      `${fieldHTML({id: 'fmNumber', label: t('fm.number'), value: c.number || ''})}` +
      `${fieldHTML({id: 'fmIssuer', label: t('fm.issuer'), value: c.issuer || ''})}` +
      `${fieldHTML({id: 'fmIssued', kind: 'date', label: t('fm.issued'), value: c.issued || ''})}` +
      `${fieldHTML({id: 'fmExpires', kind: 'date', label: t('fm.expires'), value: c.expires || ''})}` +
      `${fieldHTML({id: 'fmAnniv', kind: 'date', label: t('fm.anniv'), value: ''})}` +
      `<label class="chk"><input type="checkbox" id="fmPerm"${c.permanent ? ' checked' : ''}> ${esc(t('fm.perm'))}</label></div>` +
      `<div class="fm-doc">${fieldHTML({id: 'fmPerson', kind: 'select', label: t('fm.person'), value: who,
        opts: [['', t('fm.person.other')]].concat(crew.map((m) => [m.id, m.name + (m.rank ? ' — ' + m.rank : '')]))})}` +
      `<div class="fm-pname">${fieldHTML({id: 'fmPName', label: t('fm.personName'), value: d.person || ''})}</div>` +
      `${fieldHTML({id: 'fmDocType', kind: 'select', label: t('fm.docType'), value: docType,
        opts: FD_DOCS.map((x) => [x, t('dt.' + x)])})}` +
      `${fieldHTML({id: 'fmDNumber', label: t('fm.number'), value: d.number || ''})}` +
      `${fieldHTML({id: 'fmDIssued', kind: 'date', label: t('fm.issued'), value: d.issued || ''})}` +
      `${fieldHTML({id: 'fmDExpiry', kind: 'date', label: t('fm.expires'), value: d.expiry || ''})}` +
      `<p class="muted">${esc(t('fm.local'))}</p></div>`;
    bindInputs(form);
    const show = () => {
      form.querySelector('.fm-cert').hidden = asDoc;
      form.querySelector('.fm-doc').hidden = !asDoc;
      form.querySelectorAll('.fm-switch [data-t]').forEach((b) => {
        const on = (b.dataset.t === 'doc') === asDoc;
        b.classList.toggle('on', on);
        b.setAttribute('aria-pressed', String(on));
      });
      form.querySelector('.fm-pname').hidden = !!form.querySelector('#fmPerson').value;
    };
    form.querySelectorAll('.fm-switch [data-t]').forEach((b) => b.addEventListener('click', () => {
      asDoc = b.dataset.t === 'doc';
      show();
    }));
    form.querySelector('#fmPerson').addEventListener('change', show);
    show();
    const body = el('div', {class: 'fm'}, el('div', {class: 'fm-view'}, view), form);
    const h = modal({title: t('fm.h', f.name || ''), body, wide: true, buttons: [
      {label: t('fd.skipFile'), fn: async () => {
        await this.skip(key);
      }},
      {label: t('c.cancel')},
      {label: t('c.save'), primary: true, fn: async () => {
        if (blockInvalid(asDoc ? form.querySelector('.fm-doc') : form.querySelector('.fm-cert'))) return false;
        const v = (id) => fval(form.querySelector('#' + id));
        let req;
        if (!asDoc) {
          if (!v('fmName')) {
            form.querySelector('#fmName').classList.add('bad');
            toast(t('e.folder_manual'), {err: true});
            return false;
          }
          req = {key, type: 'cert', cert: {name: v('fmName'), number: v('fmNumber'), issuer: v('fmIssuer'),
            issued: v('fmIssued'), expires: v('fmExpires'), anniv: v('fmAnniv'), permanent: form.querySelector('#fmPerm').checked}};
        } else {
          const id = v('fmPerson');
          const m = crew.find((x) => x.id === id);
          const person = m ? m.name : v('fmPName');
          if (!person) {
            form.querySelector('#fmPName').classList.add('bad');
            toast(t('e.folder_manual'), {err: true});
            return false;
          }
          const doc = v('fmDocType');
          req = {key, type: 'crewdoc', doc: {person, crewId: m ? m.id : '', doc, title: t('dt.' + doc),
            number: v('fmDNumber'), issued: v('fmDIssued'), expiry: v('fmDExpiry')}};
        }
        try {
          await api('/api/folders/manual', {body: req});
        } catch (e) {
          toastErr(e);
          return false;
        }
        toast(t('fm.saved'));
        await this.load();
      }}]});
    h.el.querySelector('.modal').classList.add('xwide');
    return h;
  },

  // Every file of every folder.
  async filesModal() {
    let all;
    try {
      all = await api('/api/folders');
    } catch (e) {
      return toastErr(e);
    }
    const files = (all.files || []).slice().sort((a, b) => String(a.rel).localeCompare(String(b.rel)));
    const list = el('ul', {class: 'fd-all'});
    for (const f of files) {
      list.appendChild(el('li', {'data-key': f.key},
        el('div', {}, el('b', {text: f.name}), ' ', el('span', {class: 'muted', text: f.rel + ' · ' + fmtSize(f.size || 0)})),
        el('div', {class: 'row'}, fdKind(f), fdBadge(f), el('span', {text: [fdTitle(f), fdNote(f.note)].filter(Boolean).join(' · ')})),
        (f.aiNote || []).length ? el('ul', {class: 'muted'}, f.aiNote.slice(0, 5).map((n) => el('li', {text: n}))) : null));
    }
    modal({title: t('fd.files.h'), body: list, wide: true, buttons: [{label: t('c.close')}]});
  },
};

// The card goes first in the Sources view's left column each time that view draws.
const fdSourcesRender = VIEWS.sources.render;
VIEWS.sources.render = async function (root, r, stale) {
  await fdSourcesRender.call(this, root, r, stale);
  if (stale && stale()) return;
  const col = root.querySelector('.src-cols .stack');
  if (!col) return;
  const box = el('section', {id: 'fdCard', class: 'card fd-card', 'data-tab': 'folder'});
  col.prepend(box);
  FD.draw();
  await FD.load();
};
const fdSourcesLeave = VIEWS.sources.leave;
VIEWS.sources.leave = function (r) {
  clearTimeout(FD.timer);
  FD.timer = null;
  if (fdSourcesLeave) fdSourcesLeave.call(this, r);
};

addI18n({
  'fd.h': ['Судовая папка', 'Ship folder'],
  'fd.d': ['Локальный диск, сетевая папка или папка Google Drive, OneDrive, Яндекс Диска на этом компьютере. Таблицы, сертификаты и бланки программа читает сама и показывает, что изменится, до любых изменений.',
    'A local disk, a network share, or the local folder of Google Drive, OneDrive or Yandex Disk. The program reads tables, certificates and forms itself and shows what will change before anything changes.'],
  'fd.add': ['Подключить папку', 'Connect a folder'],
  'fd.scan': ['Проверить сейчас', 'Check now'],
  'fd.edit': ['Настройки', 'Settings'],
  'fd.open': ['Открыть', 'Open'],
  'fd.empty': ['Папка ещё не подключена. Подойдёт любая, где лежат список экипажа в Excel, перечень сертификатов, PDF сертификатов и бланки агентов.',
    'No folder connected yet. Any folder will do where the crew list in Excel, the certificate list, certificate PDFs and agents’ forms are kept.'],
  'fd.what': ['Читаю: Excel/CSV (экипаж, сертификаты, документы), PDF и Word (сертификаты, инструкции агентов, бланки). Сканы — вводите вручную рядом с картинкой.',
    'I read Excel/CSV (crew, certificates, documents), PDF and Word (certificates, agents’ instructions, forms). Scans — you type them in beside the picture.'],
  'fd.sub.on': ['с подпапками', 'with subfolders'],
  'fd.sub.off': ['без подпапок', 'no subfolders'],
  'fd.every': ['каждые {0} мин', 'every {0} min'],
  'fd.manual': ['только вручную', 'manual only'],
  'fd.auto': ['применяется сама', 'applies itself'],
  'fd.never': ['ещё не проверялась', 'not checked yet'],
  'fd.checked': ['Проверено {0} · файлов: {1}', 'Checked {0} · files: {1}'],
  'fd.partial': ['больше 5000 файлов — прочитана часть, выберите папку поуже', 'more than 5000 files — only part read, choose a narrower folder'],
  'fd.c.pending': ['к приёму {0}', 'to accept {0}'],
  'fd.c.needs': ['ввести вручную {0}', 'needs reading {0}'],
  'fd.c.form': ['бланков {0}', 'forms {0}'],
  'fd.c.done': ['принято {0}', 'accepted {0}'],
  'fd.c.error': ['ошибок {0}', 'errors {0}'],
  'fd.c.skip': ['пропущено {0}', 'skipped {0}'],
  'fd.c.info': ['для сведения {0}', 'for information {0}'],
  'fd.running': ['Читаю папку… {0} из {1}', 'Reading the folder… {0} of {1}'],
  'fd.started': ['Читаю папку — это недолго', 'Reading the folder — it will not take long'],
  'fd.pend.d': ['Ничего не изменится, пока вы не нажмёте «Принять».', 'Nothing changes until you press “Accept”.'],
  'fd.needs.h': ['Нужно ввести вручную', 'Needs reading by hand'],
  'fd.enter': ['Ввести', 'Enter'],
  'fd.skipFile': ['Пропустить', 'Skip'],
  'fd.filled.h': ['Заполненные бланки', 'Filled forms'],
  'fd.filled.open': ['Открыть папку «{0}»', 'Open the “{0}” folder'],
  'fd.files': ['Все файлы ({0})', 'All files ({0})'],
  'fd.files.h': ['Файлы папок', 'Folder files'],
  'fd.priv.h': ['Что уходит в интернет', 'What goes to the internet'],
  'fd.priv': ['В ИИ может уйти только текст судовых сертификатов и инструкций агентов, и только когда ИИ включён. Паспорта, списки экипажа, медицинские и сканы в бесплатный ИИ не уходят никогда; файлы «только в облаке» не скачиваются.',
    'Only the text of ship certificates and agent instructions may go to the AI, and only when it is on. Passports, crew lists, medical certificates and scans never go to the free AI; online-only files are not downloaded.'],
  'fd.err.folder_gone': ['Папка недоступна (сетевой диск отключён или папку переименовали)', 'Folder not available (network drive disconnected or folder renamed)'],
  'fd.err.folder_read': ['Не удалось прочитать папку', 'Could not read the folder'],
  'fd.ship.h': ['Карточка судна из папки', 'Vessel card from the folder'],
  'fd.ship.d': ['Документы берут данные судна (IMO, позывной, тоннаж…) из файлов папки — проверьте и примите их на карточке судна.',
    'Documents takes the ship’s data (IMO, call sign, tonnage…) from the folder’s files — check and accept it on the vessel card.'],
  'fd.ship.found': ['Найдено полей: {0} — новых {1}, отличающихся {2}.', 'Fields found: {0} — {1} new, {2} different.'],
  'fd.ship.scans': ['Сканов к распознаванию: {0}.', 'Scans to recognize: {0}.'],
  'fd.ship.btn': ['Заполнить карточку судна из папки', 'Fill vessel card from folder'],
  'fd.ship.rev': ['Просмотреть', 'Review'],
  'fd.ship.done': ['Судовая папка: файлов {0}, полей {1} (новых {2}). Проверьте их на карточке судна.',
    'Ship folder: {0} {0|file|files}, {1} {1|field|fields} ({2} new). Review them on the vessel card.'],
  'fe.h': ['Судовая папка', 'Ship folder'],
  'fe.path': ['Путь к папке', 'Folder path'],
  'fe.path.ph': ['D:\\Ship\\Documents или \\\\server\\ship', 'D:\\Ship\\Documents or \\\\server\\ship'],
  'fe.path.hint': ['Вставьте путь из адресной строки Проводника (Ctrl+V). Google Drive, OneDrive, Яндекс Диск — их папка на этом компьютере.',
    'Paste the path from the Explorer address bar (Ctrl+V). Google Drive, OneDrive, Yandex Disk — their folder on this computer.'],
  'fe.pick': ['Обзор…', 'Browse…'],
  'fe.name': ['Название (необязательно)', 'Name (optional)'],
  'fe.name.ph': ['например, Судовые документы', 'for example, Ship documents'],
  'fe.subdirs': ['С подпапками', 'Include subfolders'],
  'fe.onStart': ['Проверять при запуске программы', 'Check when the program starts'],
  'fe.every': ['Проверять каждые', 'Check every'],
  'fe.min': ['мин (0 — только вручную)', 'min (0 — manual only)'],
  'fe.auto': ['Применять автоматически, когда нет расхождений', 'Apply automatically when nothing conflicts'],
  'fe.auto.d': ['Выключено — каждый раз показываю, что изменится, и жду «Принять».', 'Off — every time I show what will change and wait for “Accept”.'],
  'fe.forms': ['Бланки агентов — заполнять в Документах (копия в «{0}»)', 'Agents’ forms — fill in Documents (copy into “{0}”)'],
  'fe.ai': ['ИИ для судовых сертификатов и инструкций агентов (только текст)', 'AI for ship certificates and agent instructions (text only)'],
  'fe.ai.off': ['ИИ выключен — включите его в Настройках. Без ИИ всё читается по подписям.', 'AI is off — turn it on in Settings. Without AI everything is read from the labels.'],
  'fe.aiP': ['ИИ и для документов моряков (только свой ключ или платный тариф)', 'AI for seafarers’ documents too (own key or paid tier only)'],
  'fe.aiP.blocked': ['Документы моряков не отправляются в бесплатный ИИ.', 'Seafarers’ documents are not sent to the free AI.'],
  'fe.saved': ['Папка подключена — читаю файлы', 'Folder connected — reading the files'],
  'fe.delQ': ['Отключить папку «{0}»? Её файлы останутся, принятые данные тоже.', 'Disconnect the folder “{0}”? Its files stay, and so does the accepted data.'],
  'fe.del': ['Отключить', 'Disconnect'],
  'fe.bad': ['Укажите путь к папке', 'Enter the folder path'],
  'fk.crew': ['Список экипажа', 'Crew list'],
  'fk.certs': ['Перечень сертификатов', 'Certificate list'],
  'fk.crewdocs': ['Документы экипажа', 'Crew documents'],
  'fk.pms': ['Работы ППО', 'PMS jobs'],
  'fk.reqs': ['Заявки', 'Requisitions'],
  'fk.defects': ['Дефекты', 'Defects'],
  'fk.cert': ['Судовой сертификат', 'Ship certificate'],
  'fk.crewdoc': ['Документ моряка', 'Seafarer’s document'],
  'fk.crewlist': ['Список экипажа (PDF)', 'Crew list (PDF)'],
  'fk.particulars': ['Характеристики судна', 'Ship particulars'],
  'fk.instructions': ['Инструкции агента', 'Agent instructions'],
  'fk.form': ['Бланк агента', 'Agent’s form'],
  'fk.scan': ['Скан', 'Scan'],
  'fk.unknown': ['Не распознан', 'Not recognised'],
  'fk.cloud': ['Только в облаке', 'Online only'],
  'fk.big': ['Слишком большой', 'Too big'],
  'fk.legacy': ['Старый формат', 'Old format'],
  'fk.other': ['Таблица', 'Table'],
  'fs.pending': ['к приёму', 'to accept'],
  'fs.needs': ['ввести вручную', 'needs reading'],
  'fs.info': ['для сведения', 'for information'],
  'fs.done': ['принят', 'accepted'],
  'fs.skip': ['пропущен', 'skipped'],
  'fs.error': ['ошибка', 'error'],
  'fs.filling': ['заполняется', 'filling'],
  'fv.table': ['таблица', 'table'],
  'fv.text': ['из текста', 'from text'],
  'fv.ai': ['ИИ', 'AI'],
  'fv.manual': ['вручную', 'by hand'],
  'fv.personal': ['личные данные', 'personal data'],
  'fn.scan': ['Скан без текста — введите данные, картинка показана рядом', 'A scan with no text — enter the data, the image is shown beside'],
  'fn.empty': ['В PDF нет текста', 'The PDF has no text'],
  'fn.no_expiry': ['Срок не найден — введите его вручную', 'No expiry date found — enter it by hand'],
  'fn.ai_private': ['Личные данные — в ИИ не отправлялись; проверьте и введите вручную', 'Personal data — not sent to the AI; check and enter by hand'],
  'fn.crewlist_pdf': ['Список экипажа в PDF надёжно не прочитать — положите в папку выгрузку Excel/CSV', 'A crew list in PDF cannot be read reliably — put an Excel/CSV export in the folder'],
  'fn.cloud_only': ['Файл только в облаке — по спутнику не скачиваю. Отметьте «Всегда хранить на этом устройстве».', 'Online-only file — not downloaded over the satellite. Mark it “Always keep on this device”.'],
  'fn.too_big': ['Больше 50 МБ — пропущен', 'Larger than 50 MB — skipped'],
  'fn.legacy': ['Старый формат — сохраните как .docx/.xlsx', 'Old format — save as .docx/.xlsx'],
  'fn.table_unknown': ['Таблица не распознана', 'Table not recognised'],
  'fn.table_bad': ['Таблицу не прочитать', 'The table cannot be read'],
  'fn.pdf_bad': ['PDF повреждён или защищён', 'The PDF is damaged or protected'],
  'fn.docx_bad': ['Файл Word не прочитать', 'The Word file cannot be read'],
  'fn.read_fail': ['Файл не открылся (занят другой программой?)', 'The file did not open (in use by another program?)'],
  'fn.ignored': ['Пропущен по вашему выбору', 'Skipped by your choice'],
  'fn.crew_empty': ['Пустой список экипажа', 'Empty crew list'],
  'fn.certs_empty': ['Пустой перечень', 'Empty list'],
  'fn.dates_ambiguous': ['Даты вида 03/04/2026 читаются как день/месяц', 'Dates like 03/04/2026 are read as day/month'],
  'fn.dates_mixed': ['В датах смешаны оба порядка — проверьте', 'The dates mix both orders — please check'],
  'fn.docs_off': ['Модуль «Документы» недоступен', 'The Documents module is not available'],
  'fn.docs_cant': ['Документы не могут заполнить этот бланк (скан или неподдерживаемый формат)', 'Documents cannot fill this form (a scan or an unsupported format)'],
  'fn.docs_noform': ['Документы не нашли полей бланка в файле', 'Documents found no form fields in the file'],
  'fn.docs_no_forms': ['Документы не нашли полей бланка в файле', 'Documents found no form fields in the file'],
  'fn.docs_fail': ['Не удалось заполнить бланк', 'Could not fill the form'],
  'fn.write_fail': ['Не удалось записать копию в папку', 'Could not write the copy into the folder'],
  'fn.folder_changed': ['Файл изменился — проверьте папку ещё раз', 'The file changed — check the folder again'],
  'e.folder_bad': ['Папка не найдена: {0}', 'Folder not found: {0}'],
  'e.folder_own': ['Это собственная папка данных Brinmar — выберите папку судовых документов.', 'This is Brinmar’s own data folder — choose the ship’s documents folder.'],
  'e.folder_dup': ['Эта папка уже подключена.', 'This folder is already connected.'],
  'e.folder_gone': ['Папка недоступна.', 'The folder is not available.'],
  'e.folder_many': ['Слишком много папок — отключите ненужные.', 'Too many folders — disconnect the ones you do not need.'],
  'e.folder_read': ['Не удалось прочитать папку.', 'Could not read the folder.'],
  'fe.dlg_fail': ['Окно выбора папки не открылось — вставьте путь.', 'The folder dialog did not open — paste the path instead.'],
  'e.dlg_none': ['Окно выбора папки есть только в Windows — вставьте путь.', 'The folder dialog is Windows-only — paste the path.'],
  'e.folder_manual': ['Укажите название сертификата или выберите моряка.', 'Enter the certificate title or choose the seafarer.'],
  'ft.crew': ['{0} чел.', '{0} people'],
  'ft.certs': ['сертификатов: {0}', '{0} {0|certificate|certificates}'],
  'ft.docs': ['документов: {0}', '{0} {0|document|documents}'],
  'ft.rows': ['строк: {0}', '{0} {0|row|rows}'],
  'ft.until': ['до {0}', 'until {0}'],
  'ft.perm': ['бессрочный', 'permanent'],
  'ft.fill': ['заполнено {0} из {1}', 'filled {0} of {1}'],
  'ft.asked': ['агент просит: {0}', 'the agent asks for: {0}'],
  'ck.registry': ['свидетельство о регистрации', 'Certificate of Registry'],
  'ck.smc': ['СУБ (SMC)', 'SMC'],
  'ck.doc': ['ДСК (DOC)', 'DOC'],
  'ck.issc': ['МСОС (ISSC)', 'ISSC'],
  'ck.sc': ['свидетельство о безопасности конструкции', 'Safety Construction'],
  'ck.se': ['свидетельство о безопасности по оборудованию', 'Safety Equipment'],
  'ck.sr': ['свидетельство о безопасности по радиооборудованию', 'Safety Radio'],
  'ck.ll': ['свидетельство о грузовой марке', 'Load Line'],
  'ck.iopp': ['IOPP (предотвращение загрязнения нефтью)', 'IOPP'],
  'ck.iapp': ['IAPP (предотвращение загрязнения атмосферы)', 'IAPP'],
  'ck.ispp': ['ISPP (предотвращение загрязнения сточными водами)', 'ISPP'],
  'ck.mlc': ['свидетельство о соответствии трудовым нормам (MLC)', 'MLC'],
  'ck.tonnage': ['мерительное свидетельство', 'Tonnage'],
  'ck.sanitation': ['свидетельство о санитарном контроле судна', 'Ship Sanitation'],
  'ck.manning': ['свидетельство о минимальном составе экипажа', 'Safe Manning'],
  'ck.pandi': ['свидетельство P&I клуба', 'P&I Certificate of Entry'],
  'ck.clc': ['свидетельство CLC (гражданская ответственность)', 'CLC'],
  'ck.class': ['классификационное свидетельство', 'Class certificate'],
  'ck.afs': ['свидетельство о противообрастающей системе', 'Anti-fouling'],
  'ck.bwm': ['свидетельство об управлении балластными водами', 'BWM'],
  'fp.h': ['Что изменится', 'What will change'],
  'fp.wait': ['Сравниваю с данными программы…', 'Comparing with the program data…'],
  'fp.forms': ['Бланки агентов: {0} — заполню в Документах, копия ляжет в «{1}» рядом с оригиналом (оригинал не меняется).',
    'Agents’ forms: {0} — I fill them in Documents, the copy goes into “{1}” next to the original (the original is not changed).'],
  'fp.docs': ['Сроки документов в списке экипажа: {0}', 'Document expiries in the crew list: {0}'],
  'fp.none': ['Изменений нет', 'No changes'],
  'fp.conf.h': ['Расхождения между файлами — выберите верное', 'Conflicts between files — choose the right one'],
  'fp.conf.d': ['Без выбора беру значение из более нового файла. Выбор запоминаю, пока в файлах не появится новое значение.',
    'Without a choice I take the value from the newer file. I remember the choice until a new value appears in the files.'],
  'fp.bad.h': ['Ошибки дат в файлах — эти строки не применяются', 'Date errors in the files — these rows are not applied'],
  'fp.files': ['Файлы', 'Files'],
  'fp.accept': ['Принять выбранное', 'Accept selected'],
  'fp.needs': ['Ещё файлов ждут ручного ввода (сканы): {0}.', '{0} more files wait for manual entry (scans).'],
  'fp.done': ['Принято. {0}', 'Accepted. {0}'],
  'fp.formDone': ['Бланк заполнен: {0} — копия в «{1}»', 'Form filled: {0} — copy in “{1}”'],
  'fp.formErr': ['Бланк не заполнен: {0}', 'Form not filled: {0}'],
  'fp.tbl': ['{0}: {1}', '{0}: {1}'],
  'fm.h': ['Ввод со скана: {0}', 'Enter from the scan: {0}'],
  'fm.type': ['Что это', 'What it is'],
  'fm.cert': ['Судовой сертификат', 'Ship certificate'],
  'fm.doc': ['Документ моряка', 'Seafarer’s document'],
  'fm.name': ['Название сертификата', 'Certificate title'],
  'fm.number': ['Номер', 'Number'],
  'fm.issuer': ['Кем выдан', 'Issued by'],
  'fm.issued': ['Дата выдачи', 'Issue date'],
  'fm.expires': ['Действителен до', 'Valid until'],
  'fm.anniv': ['Дата годовщины (если указана)', 'Anniversary date (if stated)'],
  'fm.perm': ['Бессрочный', 'Permanent'],
  'fm.person': ['Моряк', 'Seafarer'],
  'fm.person.other': ['— нет в списке экипажа —', '— not in the crew list —'],
  'fm.personName': ['Имя (как в документе)', 'Name (as in the document)'],
  'fm.docType': ['Документ', 'Document'],
  'fm.title': ['Название документа', 'Document title'],
  'fm.noPreview': ['Браузер не показывает этот формат — откройте файл', 'The browser cannot show this format — open the file'],
  'fm.openFile': ['Открыть файл', 'Open the file'],
  'fm.saved': ['Сохранено — примите вместе с остальными файлами', 'Saved — apply it together with the other files'],
  'fm.local': ['Скан остаётся на этом компьютере — в ИИ он не отправляется.', 'The scan stays on this computer — it is not sent to the AI.'],
});
