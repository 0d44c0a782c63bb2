// The ship page (#/ship): every value forms are filled from with its source and day, grouped as
// the page groups, the crew, ports, certificates and stores tables, the waste matrix, custom
// keys, completeness, and the export and import of the ship file. Values, names, host values
// and origins come from documents and mail: they are set as text, never as markup.
'use strict';

var SH = {data: null, sel: 'vessel', q: '', root: null, body: null, nav: null, head: null};

const SH_TABLES = ['crew', 'ports', 'certs', 'stores'];
const SH_COLS = {
  crew: [['family', 'Фамилия', 'Family name'], ['given', 'Имя', 'Given names'], ['rank', 'Должность', 'Rank'],
    ['nationality', 'Гражданство', 'Nationality'], ['dob', 'Дата рожд.', 'DOB'], ['pob', 'Место рожд.', 'POB'],
    ['docNo', 'Паспорт', 'Passport'], ['docExp', 'до', 'expires'], ['seamanBook', 'Мореходка', "Seaman's book"],
    ['sex', 'Пол', 'Sex'], ['effects', 'Личные вещи (FAL 4)', 'Effects (FAL 4)']],
  ports: [['port', 'Порт', 'Port'], ['country', 'Страна', 'Country'], ['arr', 'Приход', 'Arrival'],
    ['dep', 'Отход', 'Departure'], ['level', 'Ур. охраны', 'Sec. level'], ['facility', 'Портовое средство', 'Port facility'],
    ['locode', 'UN/LOCODE', 'UN/LOCODE']],
  certs: [['name', 'Сертификат', 'Certificate'], ['number', 'Номер', 'Number'], ['issuer', 'Кем выдан', 'Issued by'],
    ['issued', 'Выдан', 'Issued'], ['expires', 'Действует до', 'Expires']],
  stores: [['item', 'Наименование', 'Article'], ['qty', 'Количество', 'Quantity'], ['location', 'Где хранится', 'Location']],
};
const SH_CREW_EXTRAS = ['sex', 'effects'];
const SH_WASTE_CATS = ['oily_bilge', 'oily_sludge', 'oily_wash', 'sewage', 'garb_a', 'garb_b', 'garb_c', 'garb_d',
  'garb_e', 'garb_f', 'garb_g', 'garb_h', 'garb_i', 'garb_j', 'garb_k', 'egcs', 'ods'];
const SH_WASTE_MEASURES = [['deliver', 'к сдаче', 'to be delivered'], ['capacity', 'макс. ёмкость', 'max storage'],
  ['rob', 'на борту', 'on board'], ['port', 'порт остатка', 'port of rest'], ['gen', 'образуется', 'to be generated']];

function shKeys() {
  return (SH.data && Array.isArray(SH.data.keys)) ? SH.data.keys : [];
}
function shKey(key) {
  return shKeys().find((k) => k.key === key) || null;
}
function shRows(kind) {
  const r = SH.data && SH.data[kind];
  return Array.isArray(r) ? r : [];
}
function shName(k) {
  return (L === 'ru' ? k.ru || k.en : k.en || k.ru) || k.key;
}
function shGroups() {
  return (STATE && Array.isArray(STATE.groups)) ? STATE.groups : [];
}
function shGroupTitle(g) {
  return (L === 'ru' ? g.RU : g.EN) || g.ID;
}

// ---- head card ----

function shHead() {
  const c = (SH.data && SH.data.completeness) || {};
  const pct = Number(c.pct) || 0, mail = Number(c.mailPct) || 0;
  const m = (SH.data && SH.data.mail) || {};
  const seg = (cls, w) => {
    const n = el('span', {class: cls});
    n.style.width = Math.max(0, w) + '%';
    return n;
  };
  const line = m.found ? t('sh.hostStatus', m.dir || '—', relTime(m.at)) : t('sh.hostMissing', m.dir || '—');
  return el('div', {class: 'card sh-head'},
    el('div', {class: 'sh-pct', id: 'shPct', text: nf(pct, 0) + '%'}),
    el('div', {class: 'sh-meter', role: 'meter', 'aria-valuenow': String(pct), 'aria-valuemin': '0', 'aria-valuemax': '100'},
      seg('sh-m-mail', mail), seg('sh-m-own', pct - mail)),
    el('div', {class: 'muted', id: 'shHost', text: line}),
    el('div', {class: 'sh-acts'},
      el('button', {type: 'button', class: 'btn', id: 'shRefresh', onclick: shRefresh, text: t('sh.refresh')}),
      el('button', {type: 'button', class: 'btn', id: 'shAddCustom', onclick: shAddCustom, text: t('sh.addCustom')}),
      el('button', {type: 'button', class: 'btn', id: 'shExport', onclick: () => download('/api/ship/export')},
        icon('download'), t('sh.export')),
      el('button', {type: 'button', class: 'btn', id: 'shImport', onclick: shImport}, icon('upload'), t('sh.import'))));
}

// ---- navigation ----

function shNav() {
  const keys = shKeys();
  const hasCustom = keys.some((k) => k.group === 'custom');
  const btn = (sel, label, count) => el('button', {type: 'button', class: 'sh-nav-i' + (SH.sel === sel && !SH.q ? ' on' : ''),
    dataset: {sel}, onclick: () => shSelect(sel)}, el('span', {text: label}), el('span', {class: 'n', text: count}));
  const groups = shGroups().filter((g) => g.ID !== 'crew' && g.ID !== 'certs' && (g.ID !== 'custom' || hasCustom));
  return el('nav', {class: 'sh-nav card', 'aria-label': t('sh.title')},
    groups.map((g) => {
      const own = keys.filter((k) => k.group === g.ID && !k.derived);
      return btn(g.ID, shGroupTitle(g), nf(own.filter((k) => k.v).length, 0) + '/' + nf(own.length, 0));
    }),
    el('h3', {text: t('sh.tables')}),
    SH_TABLES.map((kind) => btn('t:' + kind, t('sh.tab.' + kind), nf(shRows(kind).length, 0))),
    btn('t:waste', t('sh.tab.waste'), ''));
}

function shSelect(sel) {
  SH.sel = sel;
  SH.q = '';
  const s = SH.root && SH.root.querySelector('#shSearch');
  if (s) s.value = '';
  shDrawBody();
  if (!SH.nav) return;
  const nav = shNav();
  SH.nav.replaceWith(nav);
  SH.nav = nav;
}

// ---- key rows ----

// One key row; the particulars panel wraps this function by name.
function keyRowHTML(k) {
  const other = L === 'ru' ? k.en : k.ru;
  const row = el('div', {class: 'sh-row', dataset: {key: k.key}});
  const date = k.type === 'date';
  const input = el('input', {class: 'inp sh-v', type: 'text', 'aria-label': shName(k),
    readonly: !!k.derived, placeholder: k.derived ? t('sh.derived') : null});
  input.value = date && k.v ? fmtIsoDate(k.v) : k.v || '';
  if (!k.derived) input.addEventListener('change', () => shSet(k.key, input.value));
  put(row,
    el('div', {class: 'sh-name'}, el('div', {text: shName(k)}),
      el('div', {class: 'lr-sub', text: other && other !== shName(k) ? other : k.key})),
    input,
    k.v ? srcBadge(k.src) : null,
    k.v && k.at && !String(k.at).startsWith('0001') ? el('span', {class: 'muted sh-day', text: fmtDay(k.at)}) : null,
    k.mailV ? el('button', {type: 'button', class: 'btn sm ghost sh-restore', title: t('sh.restoreTip', k.mailV),
      text: t('sh.restore'), onclick: () => shSet(k.key, '')}) : null,
    k.custom ? el('button', {type: 'button', class: 'btn sm ghost danger sh-del', text: t('sh.delCustom'),
      onclick: () => shDelCustom(k.key)}) : null);
  return row;
}

function shKeyList(keys, headings) {
  let group = null;
  const out = [];
  for (const k of keys) {
    if (headings && k.group !== group) {
      group = k.group;
      const g = shGroups().find((x) => x.ID === group);
      out.push(el('h3', {class: 'sh-gh', text: g ? shGroupTitle(g) : group}));
    }
    out.push(keyRowHTML(k));
  }
  return out;
}

// Sets a value; the answer goes into the row, which is drawn again with the navigation counts
// and the percentage. Restoring the host's value (v "") reloads the page data.
async function shSet(key, v) {
  let r;
  try {
    r = await api('/api/ship/set', {body: {key, v}});
  } catch (e) {
    return toastErr(e);
  }
  const k = shKey(key);
  if (!v || !k || !r || !SH.root) return reloadShip().catch(toastErr);
  Object.assign(k, {v: r.v || '', src: r.src || '', at: r.at || ''});
  if (r.completeness && SH.data) SH.data.completeness = r.completeness;
  const old = SH.root.querySelector('.sh-row[data-key="' + CSS.escape(key) + '"]');
  if (old) old.replaceWith(keyRowHTML(k));
  const head = shHead(), nav = shNav();
  SH.head.replaceWith(head);
  SH.nav.replaceWith(nav);
  SH.head = head;
  SH.nav = nav;
}

// ---- tables ----

// A grid row with n equal columns and, when `tail`, a narrow last one.
function shGridRow(node, n, tail) {
  node.style.gridTemplateColumns = 'repeat(' + n + ', minmax(0, 1fr))' + (tail ? ' 40px' : '');
  return node;
}

function shTable(kind) {
  const rows = shRows(kind).map((r) => Object.assign({}, r));
  const src = kind === 'crew' ? SH.data.crewSrc : kind === 'certs' ? SH.data.certsSrc : kind === 'ports' ? SH.data.portsSrc : '';
  const host = (kind === 'crew' || kind === 'certs') && src === 'mail';
  const mail = (SH.data && SH.data.mail) || {};
  const editable = (col) => !host || (kind === 'crew' && SH_CREW_EXTRAS.includes(col));
  const cols = SH_COLS[kind];
  const grid = el('div', {class: 'lg sh-grid', role: 'table', dataset: {kind}});
  const save = (opts) => shSaveTable(kind, grid, rows, Object.assign({extras: host && kind === 'crew'}, opts || {}));
  const rowNode = (r, i) => shGridRow(el('div', {class: 'lg-row', role: 'row', dataset: {i: String(i)}},
    cols.map(([c]) => {
      const inp = el('input', {class: 'inp', type: 'text', dataset: {col: c}, readonly: !editable(c), 'aria-label': c});
      inp.value = r[c] || '';
      if (editable(c)) inp.addEventListener('change', () => save());
      return el('div', {role: 'cell'}, inp);
    }),
    host ? el('div', {role: 'cell'}) : el('div', {role: 'cell'}, el('button', {type: 'button', class: 'btn sm ghost sh-x',
      'aria-label': t('c.delete'), text: '×', onclick: (ev) => {
        ev.target.closest('.lg-row').remove();
        save();
      }}))), cols.length, true);
  put(grid,
    shGridRow(el('div', {class: 'lg-row lg-head', role: 'row'},
      cols.map(([, ru, en]) => el('div', {role: 'columnheader', text: L === 'ru' ? ru : en})),
      el('div', {role: 'columnheader'})), cols.length, true),
    rows.map(rowNode));
  return el('div', {class: 'card sh-table'},
    el('div', {class: 'sh-tab-head'}, el('h2', {text: t('sh.tab.' + kind)}), kind !== 'stores' && src ? srcBadge(src) : null),
    host && kind === 'crew' ? el('p', {class: 'note', text: t('sh.hostCrew')}) : null,
    grid,
    el('div', {class: 'sh-acts'},
      !host ? el('button', {type: 'button', class: 'btn sm', id: 'shAddRow', text: t('sh.addRow'), onclick: () => {
        rows.push({});
        grid.appendChild(rowNode({}, rows.length - 1));
      }}) : null,
      host ? el('button', {type: 'button', class: 'btn sm', id: 'shEditHere', text: t('sh.editHere'),
        onclick: () => save({extras: false})}) : null,
      kind === 'crew' && !host && Number(mail.crew) > 0 ? el('button', {type: 'button', class: 'btn sm', id: 'shBackHost',
        text: t('sh.backHost'), onclick: () => shPostTable({kind, rows: [], reset: true})}) : null));
}

// The shown cells laid over the rows as received (hidden members survive); empty rows dropped.
async function shSaveTable(kind, grid, rows, opts) {
  const out = [];
  for (const rn of grid.querySelectorAll('.lg-row[data-i]')) {
    const r = Object.assign({}, rows[Number(rn.dataset.i)] || {});
    let any = false;
    for (const inp of rn.querySelectorAll('input[data-col]')) {
      r[inp.dataset.col] = inp.value.trim();
      any = any || !!r[inp.dataset.col];
    }
    if (any) out.push(r);
  }
  const body = {kind, rows: out};
  if (opts.extras) body.extras = true;
  await shPostTable(body);
}

async function shPostTable(body) {
  try {
    await api('/api/ship/table', {body});
    toast(t('sh.saved'));
    await Promise.all([reloadShip(), loadState().catch(() => null)]);
    renderChrome();
  } catch (e) {
    toastErr(e);
  }
}

function shWaste() {
  const head = shGridRow(el('div', {class: 'lg-row lg-head', role: 'row'}, el('div', {role: 'columnheader'}),
    SH_WASTE_MEASURES.map(([m, ru, en]) => el('div', {role: 'columnheader', text: (L === 'ru' ? ru : en) + (m === 'port' ? '' : ', m³')}))), 6);
  const rows = SH_WASTE_CATS.map((cat) => {
    const d = shKey('waste.' + cat + '.deliver');
    const title = d ? shName(d).split(' — ')[0] : cat;
    return shGridRow(el('div', {class: 'lg-row', role: 'row', dataset: {cat}}, el('div', {role: 'cell', text: title}),
      SH_WASTE_MEASURES.map(([m]) => {
        const key = 'waste.' + cat + '.' + m, k = shKey(key);
        const inp = el('input', {class: 'inp', type: 'text', dataset: {key}, 'aria-label': key, readonly: !!(k && k.derived)});
        inp.value = (k && k.v) || '';
        if (!(k && k.derived)) inp.addEventListener('change', () => shSet(key, inp.value));
        return el('div', {role: 'cell'}, inp);
      })), 6);
  });
  const measures = SH_WASTE_MEASURES.map(([m]) => '.' + m);
  const others = shKeys().filter((k) => k.group === 'waste' && !measures.some((m) => k.key.endsWith(m)));
  return el('div', {class: 'card'}, el('h2', {text: t('sh.tab.waste')}),
    el('div', {class: 'lg sh-waste', role: 'table'}, head, rows), shKeyList(others, false));
}

// ---- body ----

function shDrawBody() {
  if (!SH.body) return;
  const q = SH.q.trim().toLowerCase();
  if (q) {
    const hits = shKeys().filter((k) => [k.ru, k.en, k.key, k.v].join(' ').toLowerCase().includes(q));
    put(SH.body, hits.length ? shKeyList(hits, true) : el('div', {class: 'empty', text: t('sh.none')}));
    return;
  }
  if (SH.sel === 't:waste') return put(SH.body, shWaste());
  if (SH.sel.startsWith('t:')) return put(SH.body, shTable(SH.sel.slice(2)));
  put(SH.body, el('div', {class: 'card'}, shKeyList(shKeys().filter((k) => k.group === SH.sel), false)));
}

function shDraw() {
  const root = SH.root;
  if (!root) return;
  const search = el('input', {class: 'inp', type: 'search', id: 'shSearch', placeholder: t('sh.search'),
    'aria-label': t('sh.search')});
  search.value = SH.q;
  search.addEventListener('input', debounce(() => {
    SH.q = search.value;
    shDrawBody();
  }, 150));
  SH.head = shHead();
  SH.nav = shNav();
  SH.body = el('div', {class: 'sh-body'});
  put(root, SH.head, el('div', {class: 'sh-main'}, SH.nav, el('div', {class: 'sh-col'}, search, SH.body)));
  shDrawBody();
}

// Reloads the page data and redraws; the particulars panel wraps this function by name.
async function reloadShip() {
  const d = await api('/api/ship');
  SH.data = d || {};
  if (ROUTE.name === 'ship') shDraw();
}

// ---- actions ----

async function shRefresh() {
  try {
    await api('/api/mail/import', {body: {}});
    toast(t('sh.refreshed'));
    await reloadShip();
  } catch (e) {
    toastErr(e);
  }
}

function shAddCustom() {
  const inp = el('input', {class: 'inp', type: 'text', id: 'shCustomLabel', autofocus: true});
  modal({
    title: t('sh.addCustom'),
    body: el('div', {}, el('p', {text: t('sh.customQ')}), inp),
    buttons: [{label: t('c.cancel')}, {label: t('c.ok'), primary: true, fn: async () => {
      const label = inp.value.trim();
      if (!label) return;
      try {
        await api('/api/ship/custom', {body: {label}});
        SH.sel = 'custom';
        SH.q = '';
        await reloadShip();
      } catch (e) {
        toastErr(e);
      }
    }}],
  });
}

async function shDelCustom(key) {
  if (!(await confirmBox(t('sh.delCustom'), key, t('sh.delCustom'), true))) return;
  try {
    await api('/api/ship/custom', {body: {delete: key}});
    await reloadShip();
  } catch (e) {
    toastErr(e);
  }
}

async function shImport() {
  const text = await pickJSON();
  if (text === null) return;
  try {
    await api('/api/ship/import', {body: text});
    toast(t('sh.imported'));
    await reloadShip();
  } catch (e) {
    toastErr(e);
  }
}

VIEWS.ship = {
  title: () => t('sh.title'),
  sub: () => t('sh.sub'),
  async render(root, r, stale) {
    const d = await api('/api/ship');
    if (stale()) return;
    SH.data = d || {};
    SH.root = root;
    const g = r.q.get('g'), tab = r.q.get('tab'), q = r.q.get('q');
    if (g) SH.sel = g;
    if (tab && tab.startsWith('t:')) SH.sel = tab;
    SH.q = q || '';
    shDraw();
  },
  relang() {
    shDraw();
  },
  leave() {
    SH.root = null;
  },
};

addI18n({
  'sh.title': ['Карточка судна', 'Ship file'],
  'sh.sub': ['Всё, чем заполняются бланки', 'Everything the forms are filled from'],
  'sh.refresh': ['Обновить из Brinmar Mail', 'Refresh from Brinmar Mail'],
  'sh.export': ['Экспорт JSON', 'Export JSON'],
  'sh.import': ['Импорт JSON', 'Import JSON'],
  'sh.addCustom': ['＋ Своё поле', '＋ Custom field'],
  'sh.search': ['Найти поле: GT, IMO, CSO, P&I…', 'Find a field: GT, IMO, CSO, P&I…'],
  'sh.tables': ['Таблицы', 'Tables'],
  'sh.tab.crew': ['Экипаж', 'Crew'],
  'sh.tab.ports': ['Последние 10 портов', 'Last 10 ports'],
  'sh.tab.certs': ['Сертификаты', 'Certificates'],
  'sh.tab.stores': ['Судовые припасы', "Ship's stores"],
  'sh.tab.waste': ['Отходы по категориям', 'Waste by category'],
  'sh.hostCrew': ['из Brinmar Mail — изменяется там; здесь можно дописать пол и личные вещи',
    'from Brinmar Mail — edit it there; sex and effects can be added here'],
  'sh.editHere': ['Редактировать здесь', 'Edit here'],
  'sh.backHost': ['Снова брать из Brinmar Mail', 'Use Brinmar Mail again'],
  'sh.addRow': ['＋ Строка', '＋ Row'],
  'sh.saved': ['Сохранено в карточке', 'Saved to the ship file'],
  'sh.restore': ['↺ как в Brinmar Mail', '↺ as in Brinmar Mail'],
  'sh.restoreTip': ['в Brinmar Mail: {0}', 'in Brinmar Mail: {0}'],
  'sh.refreshed': ['Импорт из Brinmar Mail выполнен', 'Imported from Brinmar Mail'],
  'sh.imported': ['Карточка загружена из файла', 'Ship file loaded from the file'],
  'sh.customQ': ['Название нового поля (как в бланках, например «Last garbage discharge port»)',
    'Name of the new field (as on forms, e.g. “Last garbage discharge port”)'],
  'sh.hostMissing': ['Brinmar Mail не найден: {0}', 'Brinmar Mail not found: {0}'],
  'sh.hostStatus': ['Brinmar Mail: {0} · обновлено {1}', 'Brinmar Mail: {0} · updated {1}'],
  'sh.derived': ['вычисляется', 'calculated'],
  'sh.none': ['ничего не найдено', 'nothing found'],
  'sh.delCustom': ['Удалить поле', 'Delete field'],
});
