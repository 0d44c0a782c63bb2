// The date check: its screen (#/datecheck) with filters, the port margin and the Master's
// choices in conflicts, its menu entry and counter, and its card on the Today screen.
'use strict';

ICONS.datecheck = 'M4 6h16v14H4zM4 10h16M8 3v4M16 3v4M9 15.5l2 2 4-4';
NAVICON.datecheck = 'datecheck';
NAVCNTKEY.datecheck = 'cntDc';
navAdd('datecheck', {after: 'crew'});

const DC_FILTERS = ['all', 'cert', 'survey', 'crew', 'conflict', 'bad'];
// The certificate list's level pill each finding level is drawn as.
const DC_PILL = {bad: 'expired', warn: 'd90', info: 'perm', ok: 'ok'};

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

function dcDaysText(days) {
  return days < 0 ? t('ct.expiredAgo', -days) : t('ct.days', days);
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
      const n = shown(f).length;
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
    $('dcPdf').addEventListener('click', () => window.open(withToken('/api/datecheck/export.pdf'), '_blank'));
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
    const pend = ((v && v.files) || []).filter((f) => f && f.status === 'pending').length;
    if (pend) {
      toast(t('fd.pend.h', pend), {action: typeof FD !== 'undefined' && FD && FD.review
        ? {label: t('fd.pend.btn'), fn: () => FD.review()} : undefined});
    }
  },
  // One finding as a table row.
  rowHTML(it) {
    const lv = it.level || 'info';
    const pill = DC_PILL[lv] || 'perm';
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
    const days = typeof it.days === 'number' ? `<div class="muted">${esc(dcDaysText(it.days))}</div>` : '';
    return `<tr class="dc-row lv-${esc(lv)}${lv === 'ok' ? ' dc-done' : ''}" data-id="${esc(it.id || '')}">` +
      `<td><span class="pill ${pill}">${esc(t('dc.lv.' + (DC_PILL[lv] ? lv : 'info')))}</span>` +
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
    const days = typeof it.days === 'number' ? `<div class="muted">${esc(dcDaysText(it.days))}</div>` : '';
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
    'Sources: {0} certificates, {1} crew members, {2} files in ship folders.'],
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
  'ct.expiredAgo': ['просрочен {0} дн. назад', 'expired {0} days ago'],
  'ct.days': ['{0} дн.', '{0} days'],
  'fd.pend.h': ['Готово к приёму: {0}', 'Ready to accept: {0}'],
  'fd.pend.btn': ['Просмотреть и принять', 'Review and accept'],
});
