// The certificate and crew screens: the certificate list (#/certs) with its dialog, the package
// for a port and the matching of a request; the crew list (#/crew) with its head for the crew
// list form, the expiring documents, the import of a table and the list from any text. The
// certificate level marks are shared with the date check.
'use strict';

// ---- certificate level marks ----

// A coloured dot and a text in the colours of a certificate level.
function certMarkHTML(level, text) {
  return `<span class="lvl lv-${esc(level || 'nodate')}"><i></i>${esc(text)}</span>`;
}

function certDaysText(days) {
  return days < 0 ? t('ct.expiredAgo', -days) : t('ct.days', days);
}

// The mark of one certificate of the list: its day count, or why it has none.
function certMark(c) {
  let text;
  if (typeof c.days === 'number') text = certDaysText(c.days);
  else if (c.level === 'nodate') text = t('ct.noDate') + (c.expRaw ? ' (\u00ab' + c.expRaw + '\u00bb)' : '');
  else text = t('ct.perm');
  return certMarkHTML(c.level, text);
}

function certCounts(list) {
  const n = {expired: 0, d30: 0, d90: 0, nodate: 0, total: list.length};
  for (const c of list) {
    if (c.level === 'expired') n.expired++;
    else if (c.level === 'd30') n.d30++;
    else if (c.level === 'd60' || c.level === 'd90') n.d90++;
    else if (c.level === 'nodate') n.nodate++;
  }
  return n;
}

// ---- the certificates screen ----

var CT = {list: null};

function certRowHTML(c) {
  const file = c.fileName
    ? `<button type="button" class="btn sm ct-view" data-id="${esc(c.id)}">${esc(t('ct.view'))}</button>` +
      `<div class="muted small">${esc(fmtSize(c.size || 0))}</div>`
    : `<span class="muted">${esc(t('ct.noFile'))}</span>`;
  return `<tr class="ct-row" data-id="${esc(c.id)}"><td><b>${esc(c.name || '')}</b>` +
    (c.issuer ? `<div class="muted small">${esc(c.issuer)}</div>` : '') + '</td>' +
    `<td class="mono">${esc(c.number || '')}</td>` +
    `<td>${c.expires ? '<div>' + esc(fmtDateIn(c.expires)) + '</div>' : ''}${certMark(c)}</td>` +
    `<td>${file}</td></tr>`;
}

function certsDraw(root) {
  const list = CT.list || [];
  const n = certCounts(list);
  NAVCNT.cntCerts = {n: n.expired + n.d30, bad: n.expired + n.d30 > 0};
  renderNav();
  const tile = (num, key, style) => `<div class="ct-tile${num ? ' ' + style : ''}" data-tile="${key}">` +
    `<b>${num}</b><span>${esc(t('ct.s.' + key))}</span></div>`;
  const tiles = `<div class="ct-tiles${n.nodate ? ' five' : ''}">${tile(n.expired, 'expired', 'bad')}` +
    `${tile(n.d30, 'd30', 'bad')}${tile(n.d90, 'd90', 'warn')}` +
    `${n.nodate ? tile(n.nodate, 'nodate', 'warn') : ''}${tile(n.total, 'total', '')}</div>`;
  const body = list.length
    ? `<table class="ct-tbl"><thead><tr><th>${esc(t('ct.c.name'))}</th><th>${esc(t('ct.c.number'))}</th>` +
      `<th>${esc(t('ct.c.until'))}</th><th>${esc(t('ct.c.file'))}</th></tr></thead>` +
      `<tbody>${list.map(certRowHTML).join('')}</tbody></table>`
    : `<p class="muted ct-empty">${esc(t('ct.empty'))}</p>`;
  root.innerHTML = tiles + `<section class="card" id="ctCard"><div class="row ct-head">` +
    `<h3>${esc(t('ct.card'))}</h3><span class="grow"></span>` +
    `<button type="button" class="btn sm" id="ctMatch">${esc(t('ct.match'))}</button>` +
    `<button type="button" class="btn sm" id="btnCertPack">${esc(t('ct.pack'))}</button>` +
    `<button type="button" class="btn sm primary" id="btnCertAdd">${esc(t('ct.add'))}</button></div>` +
    `${body}</section>`;
  $('btnCertAdd').addEventListener('click', () => certDialog(null));
  $('btnCertPack').addEventListener('click', () => certPackDialog());
  $('ctMatch').addEventListener('click', () => certMatchDialog());
  root.querySelectorAll('.ct-row').forEach((tr) => tr.addEventListener('click', () => certEdit(tr.dataset.id)));
  root.querySelectorAll('.ct-view').forEach((b) => b.addEventListener('click', (ev) => {
    ev.stopPropagation();
    openTab('/api/certs/file?id=' + encodeURIComponent(b.dataset.id));
  }));
}

function certsRedraw() {
  const root = $('v-certs');
  if (root && ROUTE.name === 'certs') certsDraw(root);
}

// The dialog of the certificate with that id (the shell opens it for #/certs?id=).
function certEdit(id) {
  const c = (CT.list || []).find((x) => x.id === id);
  if (c) certDialog(c);
}

function certDialog(c) {
  const cur = c || {};
  const body = el('div', {class: 'ct-form'});
  body.innerHTML = fieldHTML({id: 'ctfName', label: t('ct.f.name'), value: cur.name || ''}) +
    fieldHTML({id: 'ctfNumber', label: t('ct.f.number'), value: cur.number || ''}) +
    fieldHTML({id: 'ctfIssuer', label: t('ct.f.issuer'), value: cur.issuer || ''}) +
    `<div class="rf-pair">${fieldHTML({id: 'ctfIssued', kind: 'date', label: t('ct.f.issued'), value: cur.issued || ''})}` +
    `${fieldHTML({id: 'ctfExpires', kind: 'date', label: t('ct.f.expires'), value: cur.expires || ''})}</div>` +
    `<label class="rf-chk"><input type="checkbox" id="ctfPerm"${cur.permanent && !cur.expires ? ' checked' : ''}> ` +
    `${esc(t('ct.f.perm'))}</label>` +
    `<label class="fld" for="ctfFile"><span class="fld-l">${esc(t('ct.c.file'))}</span>` +
    `<input type="file" id="ctfFile" accept=".pdf,.jpg,.jpeg,.png,.tif,.tiff">` +
    (cur.fileName ? `<span class="fld-h">${esc(cur.fileName)} · ${esc(t('ct.f.keep'))}</span>` : '') + '</label>';
  bindInputs(body);
  const save = async () => {
    if (blockInvalid(body)) return false;
    const nameIn = body.querySelector('#ctfName');
    const name = fval(nameIn);
    if (!name) {
      nameIn.classList.add('bad');
      nameIn.focus();
      return false;
    }
    const expires = fval(body.querySelector('#ctfExpires'));
    const meta = {id: cur.id || '', name, number: fval(body.querySelector('#ctfNumber')),
      issuer: fval(body.querySelector('#ctfIssuer')), issued: fval(body.querySelector('#ctfIssued')), expires,
      permanent: body.querySelector('#ctfPerm').checked && !expires};
    const form = new FormData();
    form.append('meta', JSON.stringify(meta));
    const file = body.querySelector('#ctfFile').files[0];
    if (file) form.append('file', file, file.name);
    try {
      CT.list = await api('/api/certs', {form});
    } catch (e) {
      toastErr(e);
      return false;
    }
    certsRedraw();
    return true;
  };
  const buttons = [];
  if (cur.id) {
    buttons.push({label: t('ct.del'), danger: true, fn: async () => {
      if (!(await confirmBox(t('ct.del'), t('ct.delQ', cur.name || ''), t('ct.del'), true))) return false;
      try {
        CT.list = await api('/api/certs?delete=' + encodeURIComponent(cur.id), {method: 'POST'});
      } catch (e) {
        toastErr(e);
        return false;
      }
      certsRedraw();
      return true;
    }});
  }
  buttons.push({label: t('c.cancel')}, {label: t('c.save'), primary: true, fn: save});
  modal({title: cur.id ? cur.name || t('ct.add') : t('ct.add'), body, buttons});
}

// Puts the certificates into the attachments and opens them for the port.
async function certPackBuild(ids, port) {
  try {
    await api('/api/att/certs', {body: {ids, clear: true}});
  } catch (e) {
    toastErr(e);
    return false;
  }
  go('#/attach?kind=certs&port=' + encodeURIComponent(port || ''));
  return true;
}

function certPackDialog() {
  const withFile = (CT.list || []).filter((c) => c.fileName);
  const body = el('div', {class: 'ct-pack'});
  body.innerHTML = fieldHTML({id: 'ctpPort', label: t('ct.p.port'), value: attCurPort()}) +
    `<div class="fld-l">${esc(t('ct.p.which'))}</div>` +
    withFile.map((c) => `<label class="rf-chk ct-pk"><input type="checkbox" value="${esc(c.id)}"` +
      `${c.level === 'expired' ? '' : ' checked'}> <span>${esc(c.name || '')}</span> ${certMark(c)}` +
      ` <span class="muted small">${esc(fmtSize(c.size || 0))}</span></label>`).join('');
  modal({title: t('ct.p.t'), body, buttons: [{label: t('c.cancel')}, {label: t('ct.p.build'), primary: true,
    fn: () => certPackBuild(Array.from(body.querySelectorAll('.ct-pk input:checked'), (i) => i.value),
      fval(body.querySelector('#ctpPort')))}]});
}

const CT_MATCH_ST = {ok: ['ct.m.ok', 'ok'], nofile: ['ct.m.nofile', 'soon'], expired: ['ct.m.expired', 'urgent'],
  missing: ['ct.m.missing', 'urgent']};

async function certMatchDialog() {
  const body = el('div', {class: 'ct-match'});
  body.innerHTML = `<p>${esc(t('ct.m.lead'))}</p>` +
    `<label class="fld" for="ctmMail"><span class="fld-l">${esc(t('ct.m.mail'))}</span>` +
    `<select id="ctmMail" class="inp"><option value="">—</option></select></label>` +
    fieldHTML({id: 'ctmText', kind: 'textarea', rows: 4, label: t('ct.m.text')}) +
    `<div class="ct-m-rows"></div><div class="ct-m-note muted"></div>` +
    `<div class="row">${aiBtnHTML('ctmAi', t('ct.m.ai'), 'sm')}</div>`;
  let rows = [];
  const buildBtn = {label: t('ct.m.build', 0), primary: true, fn: () => certPackBuild(
    rows.filter((r) => r.status === 'ok' && r.certId).map((r) => r.certId), attCurPort())};
  const h = modal({title: t('ct.m.t'), body, wide: true, buttons: [{label: t('c.cancel')}, buildBtn]});
  const build = h.el.querySelector('.modal-foot [data-primary]');
  const show = (list, note) => {
    rows = Array.isArray(list) ? list : [];
    const names = {};
    for (const c of CT.list || []) names[c.id] = c.name;
    const box = body.querySelector('.ct-m-rows');
    box.innerHTML = rows.length
      ? `<table class="ct-tbl"><thead><tr><th>${esc(t('ct.m.asked'))}</th><th>${esc(t('ct.m.onFile'))}</th><th></th>` +
        `</tr></thead><tbody>${rows.map((r) => {
          const st = CT_MATCH_ST[r.status] || CT_MATCH_ST.missing;
          return `<tr><td>${esc(r.asked || '')}</td><td>${esc((r.certId && names[r.certId]) || '—')}</td>` +
            `<td><span class="tag ${st[1]}">${esc(t(st[0]))}</span></td></tr>`;
        }).join('')}</tbody></table>`
      : `<p class="muted">${esc(t('ct.m.none'))}</p>`;
    body.querySelector('.ct-m-note').textContent = note || '';
    const n = rows.filter((r) => r.status === 'ok' && r.certId).length;
    build.textContent = t('ct.m.build', n);
    build.disabled = n === 0;
  };
  build.disabled = true;
  const input = () => ({id: body.querySelector('#ctmMail').value, text: body.querySelector('#ctmText').value});
  let seq = 0;
  const match = async () => {
    const my = ++seq;
    const inp = input();
    if (!inp.id && !inp.text.trim()) return show([], '');
    try {
      const r = await api('/api/certs/match', {body: inp});
      if (my === seq) show((r && r.requested) || [], '');
    } catch (e) {
      toastErr(e);
    }
  };
  body.querySelector('#ctmMail').addEventListener('change', match);
  body.querySelector('#ctmText').addEventListener('input', debounce(match, 400));
  body.querySelector('#ctmAi').addEventListener('click', async (ev) => {
    const r = await aiRun('cert_match', input(), ev.currentTarget);
    if (r) show(aiData(r).requested, aiData(r).note);
  });
  try {
    const items = ((await api('/api/inbox/list')) || {}).items || [];
    const sel = body.querySelector('#ctmMail');
    for (const m of items) sel.appendChild(el('option', {value: m.id, text: (m.subject || '') + ' — ' + (m.senderName || m.senderAddr || '')}));
  } catch (e) {
    /* the text field still works */
  }
}

VIEWS.certs = {
  title: () => t('nav.certs'),
  sub: () => t('ct.sub'),
  async render(root, r, stale) {
    let list;
    try {
      list = await api('/api/certs');
    } catch (e) {
      if (stale()) return;
      put(root, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
      return;
    }
    if (stale()) return;
    CT.list = Array.isArray(list) ? list : [];
    certsDraw(root);
    if (r && r.q && r.q.get('pack')) certPackDialog();
  },
  relang() {
    certsRedraw();
  },
};

// ---- the crew screen ----

const CREW_COLS = [['family', 1.25, ''], ['given', 1.25, ''], ['rank', 1.45, ''], ['nationality', 1.05, ''],
  ['dob', 1.08, 'date'], ['pob', 1.05, ''], ['docNo', 1.2, 'mono'], ['docExp', 1.08, 'date'],
  ['seamanBook', 1.2, 'mono'], ['sbExp', 1.08, 'date'], ['coc', 1.5, ''], ['cocExp', 1.08, 'date']];
// The cell each kind of crew document warning marks.
const CREW_WARN_KEY = {passport: 'docExp', seamanBook: 'sbExp', coc: 'cocExp'};

var CR = {crew: null, warnings: [], head: null, dirty: false};

// A stored ISO date as DD.MM.YYYY; any other text as it is.
function crewDateShow(v) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(v || ''));
  return m ? m[3] + '.' + m[2] + '.' + m[1] : String(v === undefined || v === null ? '' : v);
}

// A date cell's text as stored: the date it reads as, else the trimmed text.
function crewDateIn(text) {
  const s = String(text || '').trim();
  const v = parseDateIn(s);
  return v ? v : s;
}

function crewColTitle(k) {
  return t('cr.c.' + k);
}

function crewDirty(on) {
  CR.dirty = on;
  const m = $('crUnsaved');
  if (m) m.hidden = !on;
}

// The table as typed, over the records it was drawn from (their other fields kept).
function crewCollect(root) {
  const rows = root.querySelectorAll('#crTbl tbody tr');
  if (!rows.length && !root.querySelector('#crTbl')) return CR.crew || [];
  return Array.from(rows, (tr, i) => {
    const m = Object.assign({}, (CR.crew || [])[i] || {});
    for (const [k, , kind] of CREW_COLS) {
      const f = tr.querySelector('[data-k="' + k + '"]');
      if (!f) continue;
      m[k] = kind === 'date' ? crewDateIn(f.value) : f.value.trim();
    }
    return m;
  });
}

// The head as shown on the screen, else as the crew view proposed it.
function crewHeadRead(root) {
  const h = Object.assign({arrival: true, port: '', date: '', lastPort: '', voyage: ''}, CR.head || {});
  if (!root.querySelector('#crPort')) return h;
  h.arrival = !!root.querySelector('.cr-dir[data-v="arr"].on');
  h.port = fval(root.querySelector('#crPort'));
  h.date = fval(root.querySelector('#crDate'));
  h.lastPort = fval(root.querySelector('#crLast'));
  h.voyage = fval(root.querySelector('#crVoy'));
  return h;
}

function crewWarnHTML(w) {
  const who = w.name || '';
  const doc = DOCKIND[w.doc] ? t(DOCKIND[w.doc]) : w.doc || '';
  const when = w.level === 'warn' ? t('cr.w.6m') : fmtRel(w.date + 'T12:00:00Z');
  return `<li class="cr-w" data-warn-id="${esc(w.id || '')}"><span class="cr-w-d ${w.level === 'bad' ? 'bad' : 'warn'}">` +
    `${esc(fmtDateIn(w.date))}</span> <b>${esc(who)}</b> ${esc(doc)} · ${esc(when)}</li>`;
}

function crewRowHTML(m, i, marks) {
  const cells = CREW_COLS.map(([k, , kind]) => {
    const mark = marks[(m.id || '') + '/' + k];
    const v = kind === 'date' ? crewDateShow(m[k]) : m[k] || '';
    return `<td><input class="inp cr-c${kind ? ' mono' : ''}${mark ? ' w-' + mark : ''}" data-k="${k}"` +
      `${kind === 'date' ? ' data-date="1"' : ''} aria-label="${esc(crewColTitle(k))}" value="${esc(v)}"></td>`;
  }).join('');
  return `<tr data-crew-id="${esc(m.id || '')}" tabindex="-1"><td class="muted">${i + 1}</td>${cells}` +
    `<td><button type="button" class="btn sm ghost cr-del" aria-label="${esc(t('cr.del'))}">\u00d7</button></td></tr>`;
}

// The left offsets of the number and name columns, which stay in view while the table scrolls,
// and the shade at the right edge while columns lie beyond it; set again whenever the table's
// size changes (a table drawn on a hidden tab has none yet).
function crewFreeze(tbl) {
  const wrap = tbl.parentNode;
  const more = () => wrap.classList.toggle('more', wrap.scrollLeft + wrap.clientWidth < wrap.scrollWidth - 1);
  const set = () => {
    const ths = tbl.tHead.rows[0].cells;
    for (let c = 0, x = 0; c < 3; x += ths[c++].offsetWidth) tbl.style.setProperty('--cr-l' + c, x + 'px');
    more();
  };
  set();
  new ResizeObserver(set).observe(tbl);
  wrap.addEventListener('scroll', more, {passive: true});
}

function crewDraw(root) {
  const crew = CR.crew || [];
  const h = crewHeadRead(root);
  const marks = {};
  for (const w of CR.warnings || []) {
    const k = CREW_WARN_KEY[w.doc];
    if (k) marks[(w.id || '') + '/' + k] = w.level === 'bad' ? 'bad' : marks[(w.id || '') + '/' + k] || 'warn';
  }
  const n = crew.length;
  const head = `<section class="card" id="crewFal" data-tab="fal"><h3>${esc(t('cr.h.t'))}</h3>` +
    `<div class="row"><span class="rf-seg"><button type="button" class="btn sm seg-b cr-dir${h.arrival ? ' on' : ''}"` +
    ` data-v="arr" aria-pressed="${h.arrival}">${esc(t('cr.h.arr'))}</button><button type="button"` +
    ` class="btn sm seg-b cr-dir${h.arrival ? '' : ' on'}" data-v="dep" aria-pressed="${!h.arrival}">${esc(t('cr.h.dep'))}` +
    `</button></span></div><div class="cr-head">` +
    fieldHTML({id: 'crPort', label: t('cr.h.port'), value: h.port}) +
    fieldHTML({id: 'crDate', kind: 'date', label: t('cr.h.date'), value: h.date}) +
    fieldHTML({id: 'crLast', label: t('cr.h.last'), value: h.lastPort}) +
    fieldHTML({id: 'crVoy', label: t('cr.h.voy'), value: h.voyage}) + '</div>' +
    `<div class="row"><button type="button" class="btn primary" id="btnCrewAttach">${esc(t('cr.h.send'))}</button>` +
    `<button type="button" class="btn" id="crPdf">${esc(t('cr.h.pdf'))}</button>` +
    `<button type="button" class="btn" id="crXlsx">${esc(t('cr.h.xlsx'))}</button></div></section>`;
  const warns = (CR.warnings || []).length
    ? `<section class="card" id="crewDocs" data-tab="docs"><h3>${esc(t('cr.w.t'))}</h3>` +
      `<ul class="cr-ws">${CR.warnings.map(crewWarnHTML).join('')}</ul></section>` : '';
  const table = n
    ? `<div class="cr-wrap"><table class="cr-tbl" id="crTbl"><thead><tr><th>#</th>` +
      CREW_COLS.map(([k]) => `<th class="cw-${k}">${esc(crewColTitle(k))}</th>`).join('') +
      `<th></th></tr></thead><tbody>${crew.map((m, i) => crewRowHTML(m, i, marks)).join('')}</tbody></table></div>`
    : `<p class="muted cr-empty">${esc(t('cr.empty'))}</p>`;
  const list = `<section class="card" id="crewList" data-tab="list"><div class="row cr-top">` +
    `<h3>${esc(t('cr.t'))}</h3><span class="muted" id="crCount">${esc(t(n === 1 ? 'cr.one' : 'cr.many', n))}</span>` +
    `<span class="tag soon" id="crUnsaved"${CR.dirty ? '' : ' hidden'}>${esc(t('cr.unsaved'))}</span>` +
    `<span class="grow"></span>` +
    `<button type="button" class="btn sm" id="crTpl">${esc(t('cr.tpl'))}</button>` +
    `<button type="button" class="btn sm" id="crImp">${esc(t('cr.imp'))}</button>` +
    `<input type="file" id="crImpFile" accept=".xlsx,.csv,.txt" hidden>` +
    aiBtnHTML('crAi', t('cr.ai'), 'sm') +
    `<button type="button" class="btn sm" id="crAdd">${esc(t('cr.add'))}</button>` +
    `<button type="button" class="btn sm primary" id="btnCrewSave">${esc(t('c.save'))}</button></div>${table}</section>`;
  root.innerHTML = head + warns + list;
  bindInputs(root);
  root.querySelectorAll('.cr-dir').forEach((b) => b.addEventListener('click', () => {
    root.querySelectorAll('.cr-dir').forEach((x) => {
      x.classList.toggle('on', x === b);
      x.setAttribute('aria-pressed', String(x === b));
    });
  }));
  const tbl = root.querySelector('#crTbl');
  if (tbl) {
    crewFreeze(tbl);
    tbl.addEventListener('input', () => crewDirty(true));
    tbl.addEventListener('focusout', (ev) => {
      const f = ev.target;
      if (!f.dataset || !f.dataset.date) return;
      const v = parseDateIn(f.value);
      if (v) f.value = crewDateShow(v);
    });
    tbl.querySelectorAll('tr[data-crew-id]').forEach((tr) => tr.addEventListener('focus', () => {
      const first = tr.querySelector('.cr-c');
      if (first) first.focus();
    }));
    tbl.querySelectorAll('.cr-del').forEach((b) => b.addEventListener('click', () => {
      const i = Array.from(tbl.querySelectorAll('tbody tr')).indexOf(b.closest('tr'));
      CR.crew = crewCollect(root);
      CR.crew.splice(i, 1);
      crewDirty(true);
      crewDraw(root);
    }));
  }
  $('crAdd').addEventListener('click', () => {
    CR.crew = crewCollect(root).concat([{id: '', docType: 'Passport'}]);
    crewDirty(true);
    crewDraw(root);
    const last = root.querySelector('#crTbl tbody tr:last-child .cr-c');
    if (last) last.focus();
  });
  $('btnCrewSave').addEventListener('click', (ev) => once(ev.currentTarget, () => crewSave(root)));
  $('crTpl').addEventListener('click', () => download('/api/crew/template.xlsx'));
  $('crImp').addEventListener('click', () => $('crImpFile').click());
  $('crImpFile').addEventListener('change', (ev) => {
    const f = ev.target.files[0];
    ev.target.value = '';
    if (f) crewImport(root, f);
  });
  $('crAi').addEventListener('click', () => crewTextDialog(root));
  $('crPdf').addEventListener('click', (ev) => once(ev.currentTarget, () => crewDoc(root, 'pdf')));
  $('crXlsx').addEventListener('click', (ev) => once(ev.currentTarget, () => crewDoc(root, 'xlsx')));
  $('btnCrewAttach').addEventListener('click', (ev) => once(ev.currentTarget, () => crewSend(root)));
}

// Saves the table (or `list` in its place); false when the save failed.
async function crewSave(root, list) {
  const crew = list || crewCollect(root);
  CR.head = crewHeadRead(root);
  let v;
  try {
    v = await api('/api/crew', {body: crew});
  } catch (e) {
    toastErr(e);
    return false;
  }
  CR.crew = (v && v.crew) || [];
  CR.warnings = (v && v.warnings) || [];
  crewDirty(false);
  toast(t('cr.saved'));
  if ($('v-crew') === root) crewDraw(root);
  return true;
}

// The head's query for the crew list form.
function crewListQuery(h) {
  return new URLSearchParams({arrival: h.arrival ? '1' : '0', port: h.port, date: h.date, last: h.lastPort,
    voy: h.voyage}).toString();
}

async function crewDoc(root, format) {
  const fal = root.querySelector('#crewFal');
  if (fal && blockInvalid(fal)) return;
  const h = crewHeadRead(root);
  const q = crewListQuery(h);
  if (CR.dirty && !(await crewSave(root))) return;
  if (format === 'xlsx') download('/api/crew/list?' + q + '&format=xlsx');
  else openTab('/api/crew/list?' + q);
}

async function crewSend(root) {
  const fal = root.querySelector('#crewFal');
  if (fal && blockInvalid(fal)) return;
  const h = crewHeadRead(root);
  if (CR.dirty && !(await crewSave(root))) return;
  try {
    await api('/api/att/crew', {body: Object.assign({}, h, {clear: true})});
  } catch (e) {
    toastErr(e);
    return;
  }
  go('#/attach?kind=crew&port=' + encodeURIComponent(h.port || ''));
}

// Rows taken into the table: added after it or in its place, then saved at once.
function crewTake(root, rows, replace) {
  const base = replace ? [] : crewCollect(root);
  return crewSave(root, base.concat(rows));
}

async function crewImport(root, file) {
  const form = new FormData();
  form.append('file', file, file.name);
  let v;
  try {
    v = await api('/api/crew/import', {form});
  } catch (e) {
    toastErr(e);
    return;
  }
  const rows = (v && v.crew) || [];
  const cols = ((v && v.cols) || []).map(crewColTitle).join(', ');
  modal({title: t('cr.imp'), body: t('cr.i.read', rows.length, cols), buttons: [
    {label: t('cr.i.add'), primary: true, fn: () => crewTake(root, rows, false)},
    {label: t('cr.i.replace'), fn: () => crewTake(root, rows, true)}]});
}

function crewTextDialog(root) {
  const body = el('div', {class: 'cr-text'});
  body.innerHTML = `<p>${esc(t('cr.x.lead'))}</p>` + fieldHTML({id: 'crxText', kind: 'textarea', rows: 10, label: ''}) +
    `<div class="row">${aiBtnHTML('crxParse', t('cr.x.parse'), 'sm')}</div><div class="cr-x-out"></div>`;
  let rows = [];
  const h = modal({title: t('cr.x.t'), body, wide: true, buttons: [{label: t('c.cancel')},
    {label: t('cr.i.add'), primary: true, fn: () => (rows.length ? crewTake(root, rows, false) : false)},
    {label: t('cr.i.replace'), fn: () => (rows.length ? crewTake(root, rows, true) : false)}]});
  const takeBtns = Array.from(h.el.querySelectorAll('.modal-foot .btn')).slice(1);
  takeBtns.forEach((b) => (b.disabled = true));
  body.querySelector('#crxParse').addEventListener('click', async (ev) => {
    const r = await aiRun('crew_parse', {text: body.querySelector('#crxText').value}, ev.currentTarget);
    if (!r) return;
    const d = aiData(r);
    rows = (Array.isArray(d.crew) ? d.crew : []).map((m) => Object.assign({docType: 'Passport'}, m, {id: ''}));
    const keys = ['family', 'given', 'rank', 'nationality', 'dob', 'docNo', 'docExp'];
    const show = (m, k) => (k === 'dob' || k === 'docExp' ? crewDateShow(m[k]) : m[k] || '');
    body.querySelector('.cr-x-out').innerHTML = `<p><b>${esc(t('cr.x.found', rows.length))}</b></p>` +
      (rows.length ? `<table class="ct-tbl"><thead><tr>${keys.map((k) => `<th>${esc(crewColTitle(k))}</th>`).join('')}` +
        `</tr></thead><tbody>${rows.map((m) => `<tr>${keys.map((k) => `<td>${esc(show(m, k))}</td>`).join('')}</tr>`).join('')}` +
        '</tbody></table>' : '') +
      (Array.isArray(d.notes) ? d.notes.map((n) => `<p class="muted">${esc(n)}</p>`).join('') : '') + aiMetaHTML(r);
    takeBtns.forEach((b) => (b.disabled = !rows.length));
  });
}

VIEWS.crew = {
  title: () => t('nav.crew'),
  sub: () => t('cr.sub'),
  isDirty() {
    return !!CR.dirty;
  },
  async render(root, r, stale) {
    let v;
    try {
      v = await api('/api/crew');
    } catch (e) {
      if (stale()) return;
      put(root, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
      return;
    }
    if (stale()) return;
    CR.crew = (v && v.crew) || [];
    CR.warnings = (v && v.warnings) || [];
    CR.head = (v && v.head) || null;
    CR.dirty = false;
    crewDraw(root);
  },
  // A new language redraws the screen with what was typed.
  relang() {
    const root = $('v-crew');
    if (!root || !root.querySelector('#crewList')) return;
    CR.crew = crewCollect(root);
    CR.head = crewHeadRead(root);
    crewDraw(root);
  },
};

addI18n({
  'ct.sub': ['Сертификаты судна, их сроки и сканы', 'The ship’s certificates, their expiry dates and scans'],
  'ct.s.expired': ['просрочено', 'expired'],
  'ct.s.d30': ['≤ 30 дней', '≤ 30 days'],
  'ct.s.d90': ['≤ 90 дней', '≤ 90 days'],
  'ct.s.nodate': ['без даты', 'no date'],
  'ct.s.total': ['всего', 'total'],
  'ct.card': ['Сертификаты', 'Certificates'],
  'ct.match': ['Что просит агент', 'What the agent asks for'],
  'ct.pack': ['Пакет для порта', 'Package for a port'],
  'ct.add': ['Добавить сертификат', 'Add certificate'],
  'ct.empty': ['Добавьте сертификаты судна — я напомню до истечения срока.',
    'Add the ship’s certificates — I will remind you before they expire.'],
  'ct.c.name': ['Название', 'Name'],
  'ct.c.number': ['Номер', 'Number'],
  'ct.c.until': ['Действует до', 'Valid until'],
  'ct.c.file': ['Файл (PDF или скан)', 'File (PDF or scan)'],
  'ct.view': ['Открыть', 'View'],
  'ct.noFile': ['нет файла', 'no file'],
  'ct.noDate': ['нет даты — проверьте', 'no date — check'],
  'ct.perm': ['бессрочный', 'permanent'],
  'ct.expiredAgo': ['просрочен {0} дн. назад', 'expired {0} {0|day|days} ago'],
  'ct.days': ['{0} дн.', '{0} {0|day|days}'],
  'ct.f.name': ['Название', 'Name'],
  'ct.f.number': ['Номер', 'Number'],
  'ct.f.issuer': ['Кем выдан', 'Issued by'],
  'ct.f.issued': ['Выдан', 'Issued'],
  'ct.f.expires': ['Действует до', 'Valid until'],
  'ct.f.perm': ['Бессрочный (так указано в сертификате)', 'Permanent (as stated on the certificate)'],
  'ct.f.keep': ['Оставьте пустым, чтобы сохранить текущий файл', 'Leave empty to keep the current file'],
  'ct.del': ['Удалить', 'Delete'],
  'ct.delQ': ['Удалить сертификат «{0}»?', 'Delete certificate “{0}”?'],
  'ct.p.t': ['Пакет сертификатов для порта', 'Certificates package for a port'],
  'ct.p.port': ['Порт', 'Port'],
  'ct.p.which': ['Какие сертификаты отправить', 'Which certificates to send'],
  'ct.p.build': ['Собрать пакет', 'Build package'],
  'ct.m.t': ['Какие сертификаты запрошены', 'Which certificates are requested'],
  'ct.m.lead': ['Выберите письмо или вставьте текст — я сопоставлю его с сертификатами судна. Работает без интернета; ИИ уточнит необычные формулировки.',
    'Pick an e-mail or paste the text — I will match it to the ship’s certificates. Works offline; AI refines unusual wording.'],
  'ct.m.mail': ['Письмо', 'E-mail'],
  'ct.m.text': ['…или текст', '…or text'],
  'ct.m.asked': ['Запрошено', 'Requested'],
  'ct.m.onFile': ['В базе', 'On file'],
  'ct.m.ok': ['есть', 'on file'],
  'ct.m.nofile': ['нет скана', 'no scan'],
  'ct.m.expired': ['просрочен', 'expired'],
  'ct.m.missing': ['нет в базе', 'not on file'],
  'ct.m.none': ['В тексте не нашёл названий сертификатов.', 'No certificate names found in the text.'],
  'ct.m.ai': ['Уточнить (ИИ)', 'Refine (AI)'],
  'ct.m.build': ['Собрать пакет из найденных ({0})', 'Build the package from those found ({0})'],
  'cr.sub': ['Судовая роль для FAL 5 и сроки документов экипажа', 'The crew list for FAL 5 and the crew’s document expiries'],
  'cr.h.t': ['Для какого судозахода', 'For which port call'],
  'cr.h.arr': ['Приход', 'Arrival'],
  'cr.h.dep': ['Отход', 'Departure'],
  'cr.h.port': ['Порт', 'Port'],
  'cr.h.date': ['Дата', 'Date'],
  'cr.h.last': ['Предыдущий порт', 'Last port'],
  'cr.h.voy': ['Номер рейса', 'Voyage No.'],
  'cr.h.send': ['Отправить агенту', 'Send to agent'],
  'cr.h.pdf': ['Открыть PDF', 'Open PDF'],
  'cr.h.xlsx': ['Скачать Excel', 'Download Excel'],
  'cr.w.t': ['Документы, истекающие до конца рейса', 'Documents expiring before the voyage ends'],
  'cr.w.6m': ['меньше 6 месяцев', 'less than 6 months'],
  'cr.t': ['Судовая роль', 'Crew list'],
  'cr.one': ['{0} человек', '{0} person'],
  'cr.many': ['{0} чел.', '{0} persons'],
  'cr.unsaved': ['Есть несохранённые изменения', 'Unsaved changes'],
  'cr.tpl': ['Шаблон таблицы', 'Table template'],
  'cr.imp': ['Импорт Excel/CSV', 'Import Excel/CSV'],
  'cr.ai': ['Из любого текста (ИИ)', 'From any text (AI)'],
  'cr.add': ['Добавить строку', 'Add row'],
  'cr.del': ['Удалить строку', 'Delete row'],
  'cr.empty': ['Список пуст. Импортируйте таблицу Excel/CSV или добавьте строки вручную.',
    'The list is empty. Import an Excel/CSV table or add rows by hand.'],
  'cr.saved': ['Судовая роль сохранена', 'Crew list saved'],
  'cr.i.read': ['Прочитано строк: {0}. Столбцы: {1}', 'Rows read: {0}. Columns: {1}'],
  'cr.i.add': ['Добавить в список', 'Add to the list'],
  'cr.i.replace': ['Заменить список', 'Replace the list'],
  'cr.x.t': ['Судовая роль из текста', 'Crew list from text'],
  'cr.x.lead': ['Вставьте список экипажа в любом виде: из письма агента, старой таблицы, PDF, даже по-русски — ИИ разложит его по столбцам FAL 5. Проверьте перед добавлением.',
    'Paste a crew list in any form: from an agent’s e-mail, an old table, a PDF, even in Russian — AI puts it into FAL 5 columns. Check before adding.'],
  'cr.x.parse': ['Разобрать', 'Parse'],
  'cr.x.found': ['Найдено человек: {0}', 'People found: {0}'],
  'cr.c.family': ['Фамилия', 'Family name'],
  'cr.c.given': ['Имя', 'Given names'],
  'cr.c.rank': ['Должность', 'Rank'],
  'cr.c.nationality': ['Гражданство', 'Nationality'],
  'cr.c.dob': ['Дата рождения', 'Date of birth'],
  'cr.c.pob': ['Место рождения', 'Place of birth'],
  'cr.c.docType': ['Вид документа', 'Document type'],
  'cr.c.docNo': ['№ паспорта', 'Passport No.'],
  'cr.c.docState': ['Государство выдачи', 'Issuing state'],
  'cr.c.docExp': ['Паспорт до', 'Passport exp.'],
  'cr.c.seamanBook': ['Паспорт моряка', "Seaman's book"],
  'cr.c.sbExp': ['Паспорт моряка до', 'Book exp.'],
  'cr.c.coc': ['Диплом', 'CoC'],
  'cr.c.cocExp': ['Диплом до', 'CoC exp.'],
});

// ---- local times of a zone ----

// A UTC time in a zone given in minutes east of UTC as {date: "YYYY-MM-DD", time: "HH:MM"};
// empty texts for no time.
function dtLocalParts(v, tz) {
  const ms = toMs(v);
  if (ms === null || v === undefined || v === null || v === '') return {date: '', time: ''};
  const c = civil(ms, Number(tz) || 0);
  return {date: c.y + '-' + pad2(c.mo + 1) + '-' + pad2(c.d), time: pad2(c.h) + ':' + pad2(c.mi)};
}

// A local date and time (12:00 when empty) in a zone as a UTC time text; undefined when the
// date is empty or either does not read.
function dtFromParts(date, time, tz) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(date || ''));
  if (!m || ymdOf(+m[1], +m[2], +m[3]) === undefined) return undefined;
  const hm = /^(\d{1,2}):(\d{2})$/.exec(String(time || '').trim() || '12:00');
  if (!hm || +hm[1] > 23 || +hm[2] > 59) return undefined;
  const ms = Date.UTC(+m[1], +m[2] - 1, +m[3], +hm[1], +hm[2]) - (Number(tz) || 0) * 60000;
  return new Date(ms).toISOString().replace(/\.\d{3}Z$/, 'Z');
}

// ---- the port call screen ----

var PC = {list: null, certs: [], hooks: []};
const PC_TIMES = [['eta', 'vp.eta'], ['etb', 'vp.etb'], ['etd', 'vp.etd'], ['ata', 'vp.ata']];
const PC_OUT = ['plan', 'current', 'tasks', 'mails'];

function pcStatusText(s) {
  return t(s === 'arrived' ? 'vp.st.arrived' : s === 'departed' ? 'vp.st.departed' : 'vp.st.planned');
}

function pcBadge(c) {
  return `<span class="tag ${c.status === 'arrived' ? 'ok' : 'acc'} pc-st">${esc(pcStatusText(c.status))}</span>`;
}

// The call as it is stored: without the members the list adds.
function pcStored(c) {
  const out = JSON.parse(JSON.stringify(c));
  for (const k of PC_OUT) delete out[k];
  return out;
}

function pcAgentGroup(c) {
  const groups = P().groups || [];
  return groups.find((g) => c.agent && g.id === c.agent) ||
    groups.find((g) => g.kind === 'agent' && String(g.port || '').toLowerCase() === String(c.port || '').toLowerCase() &&
      String(c.port || '') !== '') || null;
}

function pcLT(v, tz) {
  return fmtDateTime(v, tz) + ' LT';
}

function pcCurHTML(c) {
  const tz = Number(c.tz) || 0;
  const times = PC_TIMES.filter(([k]) => c[k]).map(([k, label]) => `<tr><th>${esc(t(label))}</th>` +
    `<td>${esc(pcLT(c[k], tz))} <span class="muted">${esc(t('vp.ship', fmtDateTime(c[k], shipTz())))}</span></td></tr>`).join('');
  const g = pcAgentGroup(c);
  const agent = g ? `${esc(g.name || g.port || '')} <span class="muted">${esc((g.emails || []).join(', '))}</span>`
    : `<span class="muted">${esc(t('vp.noAgent'))}</span>`;
  return `<section class="card pc-cur" id="portCard"><div class="row"><h3>${esc(c.port || '—')}</h3>${pcBadge(c)}` +
    `<span class="grow"></span><button type="button" class="btn sm" id="pcEdit">${esc(t('vp.edit'))}</button></div>` +
    `<table class="pc-times">${times}` +
    `<tr><th>${esc(t('vp.portTime'))}</th><td>${esc(zoneLabel(tz))} · ${esc(fmtTime(nowMs(), tz) + ' LT')}</td></tr>` +
    `<tr><th>${esc(t('vp.agent'))}</th><td>${agent}</td></tr>` +
    (c.notes ? `<tr><th>${esc(t('vp.notes'))}</th><td class="pc-notes">${esc(c.notes)}</td></tr>` : '') + '</table>' +
    (tz !== shipTz() ? `<div class="box info pc-lt">${esc(t('vp.ltBox', zoneLabel(tz), zoneLabel(shipTz())))}</div>` : '') +
    '</section>';
}

function pcSlotHTML(c, s) {
  const tz = Number(c.tz) || 0;
  let line = '';
  if (s.status === 'sent') line = t('vp.sent', s.sentAt ? fmtDateTime(s.sentAt, shipTz()) : '');
  else if (s.status === 'due') line = t('vp.due');
  else if (s.status === 'missed') line = t('vp.missed');
  else line = pcLT(s.at, tz);
  const href = '#/reports/eta?hours=' + encodeURIComponent(s.hours) + '&port=' + encodeURIComponent(c.port || '');
  return `<div class="pc-slot s-${esc(s.status)}"><b>${esc(s.hours)} h</b><div class="muted">${esc(line)}</div>` +
    (s.status !== 'sent' ? `<a class="btn sm${s.status === 'due' ? ' primary' : ''}" href="${esc(href)}">${esc(t('vp.prepare'))}</a>` : '') +
    '</div>';
}

function pcNoticesHTML(c) {
  const plan = c.plan || [];
  return `<section class="card pc-notices"><h3>${esc(t('vp.notices'))}</h3>` +
    (plan.length ? `<div class="pc-slots">${plan.map((s) => pcSlotHTML(c, s)).join('')}</div>`
      : `<p class="muted">${esc(t('vp.noNotices'))}</p>`) + '</section>';
}

function pcPackHTML(c) {
  const ids = new Set(c.certIds || []);
  return `<section class="card pc-pack" data-tab="docs"><h3>${esc(t('vp.pack'))}</h3><p class="muted">${esc(t('vp.packD'))}</p>` +
    `<div class="pc-certs">${PC.certs.map((x) => `<label class="rf-chk"><input type="checkbox" class="pc-cert" value="${esc(x.id)}"` +
      `${ids.has(x.id) ? ' checked' : ''}> <span>${esc(x.name || '')}</span> ${certMark(x)}</label>`).join('')}</div>` +
    `<label class="rf-chk"><input type="checkbox" id="pcCrew"${c.crewList ? ' checked' : ''}> ${esc(t('vp.crew'))}</label>` +
    `<div class="row"><button type="button" class="btn primary" id="btnPcPack">${esc(t('vp.build'))}</button></div></section>`;
}

function pcReqKey(c) {
  return 'bqx-portreq-' + c.id;
}

// The stored answer of "What the port requires"; null when none or unreadable.
function pcReqRead(c) {
  try {
    const v = JSON.parse(lsGet(pcReqKey(c)) || 'null');
    return v && typeof v === 'object' && v.data && typeof v.data === 'object' ? v : null;
  } catch (e) {
    return null;
  }
}

function pcReqBox(c) {
  const v = pcReqRead(c);
  if (!v) return null;
  const items = Array.isArray(v.data.items) ? v.data.items : [];
  const done = v.done && typeof v.done === 'object' ? v.done : {};
  const list = (title, xs) => Array.isArray(xs) && xs.length
    ? el('div', {}, el('h4', {text: title}), el('ul', {}, ...xs.map((x) => el('li', {text: String(x)})))) : null;
  return el('div', {class: 'pc-req'},
    el('div', {class: 'row'}, el('b', {text: t('vp.reqT')}), el('span', {class: 'muted', text: t('vp.reqAt', fmtDateTime(v.at))})),
    ...items.map((it, i) => {
      const ticked = Object.hasOwn(done, i) ? !!done[i] : !!it.done;
      const ref = v.refs && it.ref !== undefined ? v.refs[it.ref] : null;
      const box = el('input', {type: 'checkbox', checked: ticked, onchange: (ev) => {
        const cur = pcReqRead(c);
        if (!cur) return;
        cur.done = Object.assign({}, cur.done, {[i]: ev.target.checked});
        lsSet(pcReqKey(c), JSON.stringify(cur));
        badge.className = 'tag' + (ev.target.checked ? '' : ' warn');
      }});
      const badge = el('span', {class: 'tag' + (ticked ? '' : ' warn'), text: it.due || ''});
      return el('label', {class: 'rf-chk pc-req-i'}, box, ' ', el('b', {text: it.what || ''}), ' ',
        it.due ? badge : null, ' ', el('span', {class: 'small muted', text: it.from || ''}),
        ref && ref.id ? el('button', {type: 'button', class: 'btn sm ghost', text: t('vp.mail'),
          onclick: (ev) => {
            ev.preventDefault();
            go('#/translate?id=' + encodeURIComponent(ref.id));
          }}) : null);
    }),
    list(t('vp.restr'), v.data.restrictions), list(t('vp.contacts'), v.data.contacts),
    el('div', {class: 'ai-meta'}));
}

function pcMailsHTML(c) {
  const tasks = c.tasks || [];
  const taskIds = new Set(tasks.map((x) => x.itemId));
  const mails = (c.mails || []).filter((m) => !taskIds.has(m.id)).slice(0, 12);
  const body = !tasks.length && !mails.length ? `<p class="muted">${esc(t('vp.noMail'))}</p>`
    : `<ul class="pc-mails">${tasks.map((x) => `<li data-task="${esc(x.key)}"><a href="#/deadlines?task=${esc(encodeURIComponent(x.key))}">` +
        `<span class="pc-when"></span> <b>${esc(x.subject || '')}</b> «${esc(x.phrase || '')}»` +
        (x.portLT ? ` · <span class="muted">${esc(t('vp.ltConv'))}</span>` : '') + '</a></li>').join('')}` +
      `${mails.map((m) => `<li class="pc-mail"><span class="muted">${esc(fmtDateTime(m.received, shipTz()))}</span> ` +
        `<b>${esc(m.subject || '')}</b> ${esc(m.senderName || m.senderAddr || '')} · ` +
        `<span class="muted">${esc(m.body || '')}</span></li>`).join('')}</ul>`;
  return `<section class="card pc-mailcard" data-tab="mail"><div class="row"><h3>${esc(t('vp.mails'))}</h3>` +
    `<span class="grow"></span>${aiBtnHTML('pcReq', t('vp.reqBtn'), 'sm')}</div><div id="pcReqBox"></div>${body}</section>`;
}

function pcOthersHTML(others, withAdd) {
  if (!others.length) return '';
  return `<section class="card pc-others" data-tab="others"><div class="row"><h3>${esc(t('vp.others'))}</h3>` +
    `<span class="grow"></span>${withAdd ? `<button type="button" class="btn sm" id="btnPcAdd">${esc(t('vp.add'))}</button>` : ''}` +
    `</div><table class="tbl pc-list"><tbody>${others.map((c) => {
      const tz = Number(c.tz) || 0;
      const when = c.atd ? 'ATD ' + fmtDateTime(c.atd, tz) : c.eta ? 'ETA ' + fmtDateTime(c.eta, tz) : '';
      return `<tr class="click" data-id="${esc(c.id)}"><td><b>${esc(c.port || '—')}</b></td><td>${pcBadge(c)}</td>` +
        `<td>${esc(when)}</td><td class="muted">${esc(zoneLabel(tz))}</td></tr>`;
    }).join('')}</tbody></table></section>`;
}

function pcDraw(root) {
  const list = PC.list || [];
  const cur = list.find((c) => c.current) || null;
  const others = list.filter((c) => c !== cur);
  let html;
  if (!cur) {
    html = `<section class="card pc-empty" data-tab="overview"><p>${esc(t(list.length ? 'vp.noCur' : 'vp.none'))}</p>` +
      `<button type="button" class="btn primary" id="btnPcAdd">${esc(t('vp.add'))}</button></section>` +
      pcOthersHTML(others, false);
  } else {
    html = `<div class="pc-hero" data-tab="overview">${pcCurHTML(cur)}${pcNoticesHTML(cur)}</div>` +
      `<div class="pc-cols">${pcPackHTML(cur)}${pcMailsHTML(cur)}</div>` +
      (others.length ? pcOthersHTML(others, true)
        : `<div class="row" data-tab="others"><button type="button" class="btn" id="btnPcAdd">${esc(t('vp.add'))}</button></div>`);
  }
  root.innerHTML = html;
  if (cur) {
    root.querySelectorAll('.pc-mails [data-task]').forEach((li) => {
      const x = (cur.tasks || []).find((k) => k.key === li.dataset.task);
      const w = li.querySelector('.pc-when');
      if (x && w && typeof taskWhen === 'function') w.replaceWith(taskWhen(x));
    });
    pcReqDraw(cur);
    onClick('pcEdit', () => pcDialog(cur));
    onClick('btnPcPack', (ev) => once(ev.currentTarget, () => pcPackBuild(root, cur)));
    onClick('pcReq', async (ev) => {
      const r = await aiRun('port_req', {}, ev.currentTarget);
      if (!r) return;
      lsSet(pcReqKey(cur), JSON.stringify({at: nowMs(), data: aiData(r), refs: (r.extra && r.extra.refs) || {},
        res: r.res || null, done: {}}));
      pcReqDraw(cur);
    });
  }
  onClick('btnPcAdd', () => pcDialog(null));
  root.querySelectorAll('.pc-list tr[data-id]').forEach((tr) => tr.addEventListener('click', () =>
    pcDialog(list.find((c) => c.id === tr.dataset.id))));
  for (const fn of PC.hooks) safeCall(() => fn(root, cur));
  if (typeof tabsApply === 'function') tabsApply(ROUTE);
}

function pcReqDraw(c) {
  const box = $('pcReqBox');
  if (!box) return;
  const v = pcReqRead(c);
  const node = pcReqBox(c);
  put(box, node);
  if (node && v && v.res) {
    const meta = node.querySelector('.ai-meta');
    meta.innerHTML = aiMetaHTML(v.res);
  }
}

// Stores the ticks on the call, then fills the attachments and opens them for the port.
async function pcPackBuild(root, cur) {
  const ids = Array.from(root.querySelectorAll('.pc-cert:checked'), (i) => i.value);
  const crew = !!($('pcCrew') && $('pcCrew').checked);
  const port = Object.assign(pcStored(cur), {certIds: ids, crewList: crew});
  try {
    await api('/api/ports', {body: {port}});
    await api('/api/att/certs', {body: {ids, clear: true}});
    if (crew) {
      const date = cur.eta ? dtLocalParts(cur.eta, cur.tz).date : '';
      await api('/api/att/crew', {body: {arrival: true, port: cur.port || '', date, clear: false}});
    }
  } catch (e) {
    toastErr(e);
    return;
  }
  go('#/attach?kind=certs&port=' + encodeURIComponent(cur.port || ''));
}

function pcZoneOpts(cur) {
  const zones = TZ_OPTS.slice();
  if (Number.isInteger(cur) && zones.indexOf(cur) < 0) zones.push(cur);
  return zones.sort((a, b) => a - b).map((m) => [String(m), zoneLabel(m)]);
}

function pcDialog(c) {
  const cur = c ? pcStored(c) : {port: '', tz: shipTz(), status: 'planned'};
  const tz = Number(cur.tz) || 0;
  const agents = (P().groups || []).filter((g) => g.kind === 'agent');
  const dt = (k, label) => {
    const p = dtLocalParts(cur[k], tz);
    return `<div class="rf-pair">${fieldHTML({id: 'pcd-' + k + 'D', kind: 'date', label: t(label), value: p.date})}` +
      `${fieldHTML({id: 'pcd-' + k + 'T', kind: 'time', label: t('vp.time'), value: p.time})}</div>`;
  };
  const body = el('div', {class: 'pc-dlg'});
  body.innerHTML = fieldHTML({id: 'pcdPort', label: t('vp.port'), value: cur.port || ''}) +
    fieldHTML({id: 'pcdTz', kind: 'select', label: t('vp.portTime'), value: String(tz), opts: pcZoneOpts(tz)}) +
    fieldHTML({id: 'pcdStatus', kind: 'select', label: t('vp.status'), value: cur.status || 'planned',
      opts: ['planned', 'arrived', 'departed'].map((s) => [s, pcStatusText(s)])}) +
    dt('eta', 'vp.etaLT') + dt('etb', 'vp.etb') + dt('etd', 'vp.etd') +
    fieldHTML({id: 'pcdAgent', kind: 'select', label: t('vp.agent'), value: cur.agent || '',
      opts: [['', '—']].concat(agents.map((g) => [g.id, (g.name || g.port || '') + ' — ' + (g.emails || []).join(', ')]))}) +
    fieldHTML({id: 'pcdNotes', kind: 'textarea', label: t('vp.notes'), value: cur.notes || '', rows: 2});
  bindInputs(body);
  const save = async () => {
    if (blockInvalid(body)) return false;
    const port = fval(body.querySelector('#pcdPort'));
    if (!port) {
      const f = body.querySelector('#pcdPort');
      f.classList.add('bad');
      f.focus();
      return false;
    }
    const z = parseInt(fval(body.querySelector('#pcdTz')), 10) || 0;
    const out = Object.assign({}, cur, {port, tz: z, status: fval(body.querySelector('#pcdStatus')),
      agent: fval(body.querySelector('#pcdAgent')), notes: fval(body.querySelector('#pcdNotes'))});
    for (const k of ['eta', 'etb', 'etd']) {
      const v = dtFromParts(fval(body.querySelector('#pcd-' + k + 'D')), fval(body.querySelector('#pcd-' + k + 'T')), z);
      if (v) out[k] = v;
      else delete out[k];
    }
    try {
      await api('/api/ports', {body: {port: out}});
    } catch (e) {
      toastErr(e);
      return false;
    }
    rerender(false);
  };
  const buttons = [];
  if (cur.id) {
    buttons.push({label: t('vp.del'), danger: true, fn: async () => {
      if (!(await confirmBox(t('vp.del'), t('vp.delQ', cur.port || ''), t('vp.del'), true))) return false;
      try {
        await api('/api/ports', {body: {delete: cur.id}});
      } catch (e) {
        toastErr(e);
        return false;
      }
      rerender(false);
    }});
  }
  buttons.push({label: t('c.cancel')}, {label: t('c.save'), primary: true, fn: save});
  modal({title: cur.id ? cur.port || t('vp.add') : t('vp.add'), body, wide: true, buttons});
}

VIEWS.portcall = {
  title: () => t('nav.portcall'),
  sub: () => t('vp.sub'),
  async render(root, r, stale) {
    let list, certs;
    try {
      [list, certs] = await Promise.all([api('/api/ports'), api('/api/certs')]);
    } catch (e) {
      if (stale()) return;
      put(root, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
      return;
    }
    if (stale()) return;
    PC.list = Array.isArray(list) ? list : [];
    PC.certs = Array.isArray(certs) ? certs : [];
    pcDraw(root);
  },
  relang() {
    const root = $('v-portcall');
    if (root && PC.list) pcDraw(root);
  },
};

// ---- the handover screen ----

const HV_TICKS = [['c1', 'hv.c1', '#/crew'], ['c2', 'hv.c2', '#/certs'], ['c3', 'hv.c3', '#/deadlines'],
  ['c4', 'hv.c4', '#/portcall'], ['c5', 'hv.c5', ''], ['c6', 'hv.c6', '']];

function hvTicks() {
  try {
    const v = JSON.parse(lsGet('bqx-ho-ticks') || '{}');
    return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
  } catch (e) {
    return {};
  }
}

function hvDraw(root) {
  const ticks = hvTicks();
  root.innerHTML = `<section class="card"><h3>${esc(t('hv.pack'))}</h3><p class="muted">${esc(t('hv.packD'))}</p>` +
    `<div class="row"><button type="button" class="btn primary" id="hvOpen">${esc(t('hv.open'))}</button>` +
    `<button type="button" class="btn" id="hvSave">${esc(t('hv.save'))}</button></div></section>` +
    `<section class="card"><h3>${esc(t('hv.note'))}</h3><p class="muted">${esc(t('hv.noteD'))}</p>` +
    `<div class="row">${aiBtnHTML('hvNotes', t('hv.notes'), 'sm')}</div></section>` +
    `<section class="card hv-ticks"><h3>${esc(t('hv.before'))}</h3><p class="muted">${esc(t('hv.kept'))}</p>` +
    HV_TICKS.map(([k, label, href]) => `<div class="row"><label class="rf-chk"><input type="checkbox" data-tick="${k}"` +
      `${ticks[k] ? ' checked' : ''}> ${esc(t(label))}</label>` +
      (href ? ` <a class="btn sm ghost" href="${href}">${esc(t('hv.openLink'))}</a>` : '') + '</div>').join('') +
    `<div class="row"><button type="button" class="btn sm ghost" id="hvClear">${esc(t('hv.clear'))}</button></div></section>`;
  onClick('hvOpen', () => openTab('/api/handover?lang=' + L));
  onClick('hvSave', (ev) => once(ev.currentTarget, async () => {
    try {
      const r = await api('/api/handover?save=1&lang=' + L);
      toast(t('hv.saved', (r && r.path) || ''), {action: {label: t('hv.folder'),
        fn: () => api('/api/openfolder', {body: {which: 'out'}}).catch(toastErr)}});
    } catch (e) {
      toastErr(e);
    }
  }));
  onClick('hvNotes', () => handoverNotes());
  root.querySelectorAll('[data-tick]').forEach((b) => b.addEventListener('change', () => {
    const cur = hvTicks();
    cur[b.dataset.tick] = b.checked;
    lsSet('bqx-ho-ticks', JSON.stringify(cur));
  }));
  onClick('hvClear', () => {
    lsSet('bqx-ho-ticks', null);
    hvDraw(root);
  });
}

VIEWS.handover = {
  title: () => t('nav.handover'),
  sub: () => t('hv.sub'),
  render(root) {
    hvDraw(root);
  },
  relang() {
    const root = $('v-handover');
    if (root) hvDraw(root);
  },
};

addI18n({
  'vp.sub': ['ETA, агент, извещения, документы и письма по порту', 'ETA, agent, notices, documents and e-mails for the port'],
  'vp.none': ['Судозаходов пока нет. Добавьте — или он появится после отчёта об отходе.',
    'No port calls yet. Add one — or it appears after a departure report.'],
  'vp.noCur': ['Текущего судозахода нет. Добавьте его — или он появится после отчёта об отходе.',
    'No current port call. Add one — or it appears after a departure report.'],
  'vp.add': ['Добавить судозаход', 'Add port call'],
  'vp.edit': ['Изменить', 'Edit'],
  'vp.st.planned': ['планируется', 'planned'],
  'vp.st.arrived': ['в порту', 'in port'],
  'vp.st.departed': ['ушли', 'departed'],
  'vp.eta': ['ETA', 'ETA'],
  'vp.etaLT': ['ETA (местное)', 'ETA (LT)'],
  'vp.etb': ['ETB (швартовка)', 'ETB (berthing)'],
  'vp.etd': ['ETD (отход)', 'ETD (departure)'],
  'vp.ata': ['ATA', 'ATA'],
  'vp.time': ['время', 'time'],
  'vp.ship': ['судовое {0}', 'ship {0}'],
  'vp.portTime': ['Время порта', 'Port time'],
  'vp.agent': ['Агент', 'Agent'],
  'vp.noAgent': ['Агента нет — добавьте группу «Агент» с этим портом в Настройках',
    'No agent — add an “Agent” group with this port in Settings'],
  'vp.notes': ['Заметки', 'Notes'],
  'vp.ltBox': ['Сроки в письмах агента с пометкой «LT» переводятся из времени порта ({0}) в судовое ({1}).',
    'Deadlines in the agent’s e-mails marked “LT” are converted from port time ({0}) to ship time ({1}).'],
  'vp.notices': ['Извещения ETA', 'ETA notices'],
  'vp.noNotices': ['Нет ETA — нет и плана извещений.', 'No ETA — no notice plan.'],
  'vp.sent': ['отправлено {0}', 'sent {0}'],
  'vp.due': ['пора отправлять', 'due now'],
  'vp.missed': ['пропущено', 'missed'],
  'vp.prepare': ['Подготовить', 'Prepare'],
  'vp.pack': ['Пакет документов для порта', 'Documents package for the port'],
  'vp.packD': ['Выбранные сертификаты и судовая роль — сжаты и разбиты по лимиту письма, адресованы агенту.',
    'Selected certificates and the crew list — compressed and split to the e-mail limit, addressed to the agent.'],
  'vp.crew': ['Судовая роль (FAL 5, PDF + Excel)', 'Crew list (FAL 5, PDF + Excel)'],
  'vp.build': ['Собрать пакет', 'Build package'],
  'vp.mails': ['Письма и сроки по этому порту', 'E-mails and deadlines for this port'],
  'vp.noMail': ['Писем по этому порту пока нет', 'No e-mails about this port yet'],
  'vp.ltConv': ['время порта → судовое', 'port LT → ship time'],
  'vp.reqBtn': ['Что требует порт (ИИ)', 'What the port requires (AI)'],
  'vp.reqT': ['Что требует порт — по письмам', 'What the port requires — from the e-mails'],
  'vp.reqAt': ['список составлен {0}', 'list made {0}'],
  'vp.mail': ['Письмо', 'E-mail'],
  'vp.restr': ['Ограничения и особенности', 'Restrictions and specifics'],
  'vp.contacts': ['Контакты', 'Contacts'],
  'vp.others': ['Другие судозаходы', 'Other port calls'],
  'vp.port': ['Порт', 'Port'],
  'vp.status': ['Статус', 'Status'],
  'vp.del': ['Удалить', 'Delete'],
  'vp.delQ': ['Удалить судозаход «{0}»?', 'Delete port call “{0}”?'],
  'hv.sub': ['Всё для сменщика — один файл и записка', 'Everything for your relief — one file and a note'],
  'hv.pack': ['Пакет передачи дел', 'Handover pack'],
  'hv.packD': ['Один файл для сменщика: открытые сроки, судозаход, сертификаты и их сроки, судовая роль, последние отчёты и контакты. Собран из того, что уже есть в Brinmar.',
    'One file for your relief: open deadlines, port call, certificates and their expiry, crew list, latest reports and contacts. Built from what Brinmar already has.'],
  'hv.open': ['Открыть пакет', 'Open the pack'],
  'hv.save': ['Сохранить в папку', 'Save to folder'],
  'hv.saved': ['Сохранено: {0}', 'Saved: {0}'],
  'hv.folder': ['Папка', 'Folder'],
  'hv.note': ['Записка сменщику', 'Note for your relief'],
  'hv.noteD': ['ИИ напишет записку по открытым делам, судозаходу и срокам — проверьте и отправьте.',
    'AI writes a note from the open matters, the port call and the deadlines — check it and send it.'],
  'hv.notes': ['Записка сменщику (ИИ)', 'Handover notes (AI)'],
  'hv.before': ['Перед передачей дел', 'Before you hand over'],
  'hv.kept': ['Отметки хранятся на этом компьютере.', 'Ticks are kept on this computer.'],
  'hv.c1': ['Судовая роль совпадает с системой компании', 'Crew list matches the company system'],
  'hv.c2': ['Сроки сертификатов проверены, истекающие сообщены в офис', 'Certificate expiry checked, expiring ones reported to the office'],
  'hv.c3': ['Открытые сроки закрыты или переданы сменщику', 'Open deadlines closed or handed to the relief'],
  'hv.c4': ['План судозахода и документы агента в порядке', 'Port call plan and agent documents in order'],
  'hv.c5': ['Пакет передачи сохранён и отправлен', 'Handover pack saved and sent'],
  'hv.c6': ['Записка сменщику написана и отправлена', 'Note for the relief written and sent'],
  'hv.openLink': ['Открыть', 'Open'],
  'hv.clear': ['Снять отметки', 'Clear ticks'],
});
