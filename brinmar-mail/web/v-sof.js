// The statement of facts screen (#/sof): the events of one port call in local time and UTC,
// the "now" buttons, the suggestions found by the server, the header and the PDF and Word
// exports; and the block on the port call screen that links the call to its statement, its
// reports and the passage plan.
'use strict';

var SF = {pcs: [], view: null, dirty: false};
const SOF_QUICK = ['eosp', 'anch_dropped', 'nor_tendered', 'pob', 'all_fast', 'arms_conn', 'comm_load', 'comm_disch',
  'compl_load', 'compl_disch', 'docs_ob', 'pilot_away', 'cosp'];
const SOF_LOAD = ['comm_load', 'compl_load'], SOF_DISCH = ['comm_disch', 'compl_disch'];
const SOF_GROUPS = ['arr', 'cargo', 'dep', 'other'];
const SOF_OPS = ['load', 'discharge', 'both', 'other'];
const SOF_HEAD = [['port', 'sofPort'], ['berth', 'sofBerth'], ['cargo', 'sofCargo'], ['qty', 'sofQty'],
  ['voy', 'sofVoy'], ['agent', 'sofAgent'], ['charterer', 'sofChr'], ['remarks', 'sofRem']];

function sofCodeText(code) {
  if (has('sofe.' + code)) return t('sofe.' + code);
  const c = ((SF.view && SF.view.catalog) || []).find((x) => x.code === code);
  return c ? c.en : String(code || '');
}

// The name of an event: its own wording for "other", else the kind's text and the wording.
function sofEventName(e) {
  if (e.code === 'other' && e.label) return e.label;
  return sofCodeText(e.code) + (e.label ? ' — ' + e.label : '');
}

function sofWhy(w) {
  return has('sofw.' + w) ? t('sofw.' + w) : String(w || '');
}

function sofTz() {
  const s = SF.view && SF.view.sof;
  return s ? Number(s.tz) || 0 : shipTz();
}

// The time now, rounded down to the whole minute, as a UTC time text.
function sofNowText() {
  const ms = Math.floor(nowMs() / 60000) * 60000;
  return new Date(ms).toISOString().replace(/\.\d{3}Z$/, 'Z');
}

function sofKindOpts(cur) {
  const cat = (SF.view && SF.view.catalog) || [];
  return SOF_GROUPS.map((g) => `<optgroup label="${esc(t('sofg.' + g))}">` + cat.filter((c) => c.grp === g).map((c) =>
    `<option value="${esc(c.code)}"${c.code === cur ? ' selected' : ''}>${esc(sofCodeText(c.code))}</option>`).join('') +
    '</optgroup>').join('');
}

function sofEventsHTML(s) {
  const tz = Number(s.tz) || 0;
  const evs = s.events || [];
  const body = !evs.length ? `<p class="muted">${esc(t('sof.noEv'))}</p>`
    : `<table class="tbl sof-ev"><thead><tr><th>${esc(t('sof.c.date'))}</th><th>LT</th><th>UTC</th><th>${esc(t('sof.c.ev'))}</th>` +
      `<th>${esc(t('sof.c.rem'))}</th><th></th></tr></thead><tbody>` + evs.map((e, i) =>
      `<tr><td>${esc(fmtDate(e.when, tz))}</td><td>${esc(fmtTime(e.when, tz))}</td><td>${esc(fmtTime(e.when, 0))}</td>` +
      `<td>${esc(sofEventName(e))} ${stagHTML(e.src || 'manual')}</td><td>${esc(e.note || '')}</td>` +
      `<td><button type="button" class="btn sm ghost" data-edit="${i}">${esc(t('sof.edit'))}</button></td></tr>`).join('') + '</tbody></table>';
  return `<section class="card" data-tab="events"><div class="row"><h3>${esc(t('sof.events'))}</h3>` +
    `<span class="muted">${esc(zoneLabel(tz))} · ${esc(fmtTime(nowMs(), tz))} LT</span></div>${body}</section>`;
}

function sofQuickHTML(s) {
  const have = new Set((s.events || []).map((e) => e.code));
  const codes = SOF_QUICK.filter((c) => !(s.op === 'load' && SOF_DISCH.indexOf(c) >= 0) &&
    !(s.op === 'discharge' && SOF_LOAD.indexOf(c) >= 0));
  return `<section class="card" data-tab="events"><h3>${esc(t('sof.quick'))}</h3><div class="sof-quick">` +
    codes.map((c) => `<button type="button" class="btn sm${have.has(c) ? ' ghost done' : ' primary'}" data-quick="${esc(c)}">` +
      `${esc(sofCodeText(c))}</button>`).join('') + '</div></section>';
}

function sofAddHTML(s) {
  const p = dtLocalParts(nowMs(), s.tz);
  return `<section class="card sof-add" data-tab="events"><h3>${esc(t('sof.add'))}</h3><div class="grid">` +
    `<label class="fld" for="sofAddKind"><span class="fld-l">${esc(t('sof.kind'))}</span>` +
    `<select id="sofAddKind" class="inp">${sofKindOpts('eosp')}</select></label>` +
    fieldHTML({id: 'sofAddDate', kind: 'date', label: t('sof.c.date'), value: p.date}) +
    fieldHTML({id: 'sofAddTime', kind: 'time', label: 'LT', value: p.time}) +
    `<div id="sofAddLabelBox" hidden>${fieldHTML({id: 'sofAddLabel', label: t('sof.own')})}</div>` +
    fieldHTML({id: 'sofAddNote', label: t('sof.c.rem')}) + '</div>' +
    `<div class="row"><button type="button" class="btn sm" id="sofAddNow">${esc(t('sof.now'))}</button>` +
    `<button type="button" class="btn primary" id="sofAddGo">${esc(t('sof.addBtn'))}</button></div></section>`;
}

function sofSuggestHTML(v) {
  const list = v.suggest || [];
  const tz = sofTz();
  const rows = list.map((x, i) => {
    const alts = Array.isArray(x.alt) && x.alt.length ? [x.code].concat(x.alt.filter((a) => a !== x.code)) : null;
    const kind = alts ? `<select class="inp sm" data-alt="${i}" aria-label="${esc(t('sof.kind'))}">${alts.map((a) =>
      `<option value="${esc(a)}">${esc(sofCodeText(a))}</option>`).join('')}</select>` : esc(sofEventName(x));
    return `<tr><td>${esc(fmtDate(x.when, tz))} ${esc(fmtTime(x.when, tz))}</td><td>${kind}</td>` +
      `<td>${stagHTML(x.src || '')} <span class="muted small">${esc(sofWhy(x.why))}</span></td>` +
      `<td><button type="button" class="btn sm primary" data-acc="${i}">${esc(t('sof.accept'))}</button>` +
      `<button type="button" class="btn sm ghost" data-dis="${i}">${esc(t('sof.dismiss'))}</button></td></tr>`;
  }).join('');
  return `<section class="card sof-sug" data-tab="events"><div class="row"><h3>${esc(t('sof.sug'))} ${list.length}</h3>` +
    `<span class="grow"></span>${list.length >= 2 ? `<button type="button" class="btn sm" id="sofAccAll">${esc(t('sof.accAll'))}</button>` : ''}</div>` +
    (list.length ? `<p class="muted small">${esc(t('sof.sugD'))}</p><table class="tbl"><tbody>${rows}</tbody></table>`
      : `<p class="muted">${esc(t('sof.noSug'))}</p>`) + '</section>';
}

function sofHeadHTML(s) {
  const f = (id, label, v, o) => fieldHTML(Object.assign({id, label: t(label), value: v || ''}, o || {}));
  const unit = s.unit || 'MT';
  return `<section class="card sof-head" data-tab="head"><h3>${esc(t('sof.head'))}</h3><div class="grid">` +
    f('sofPort', 'sof.h.port', s.port) + f('sofBerth', 'sof.h.berth', s.berth) +
    f('sofOp', 'sof.h.op', s.op, {kind: 'select', opts: SOF_OPS.map((o) => [o, t('sof.op.' + o)])}) +
    f('sofCargo', 'sof.h.cargo', s.cargo) + f('sofQty', 'sof.h.qty', s.qty) +
    f('sofUnit', 'sof.h.unit', unit, {kind: 'select', opts: [['MT', 'MT'], ['m3', 'm³']]}) +
    f('sofVoy', 'sof.h.voy', s.voy) +
    f('sofTz', 'vp.portTime', String(Number(s.tz) || 0), {kind: 'select', opts: pcZoneOpts(Number(s.tz) || 0)}) +
    f('sofAgent', 'sof.h.agent', s.agent) + f('sofChr', 'sof.h.chr', s.charterer) +
    f('sofRem', 'sof.h.rem', s.remarks, {kind: 'textarea', rows: 3}) + '</div>' +
    `<div class="row"><button type="button" class="btn primary" id="btnSofSave">${esc(t('c.save'))}</button>` +
    `<button type="button" class="btn danger" id="sofDel">${esc(t('sof.del'))}</button></div></section>`;
}

function sofSummaryHTML(v) {
  const sum = v.summary || [];
  if (!sum.length) return '';
  return `<section class="card" data-tab="sum"><h3>${esc(t('sof.sum'))}</h3><table class="nv-kv">` +
    sum.map(([k, val]) => `<tr><th>${esc(k)}</th><td>${esc(val)}</td></tr>`).join('') + '</table></section>';
}

// The statement with the header as typed.
function sofRead(root) {
  const s = JSON.parse(JSON.stringify(SF.view.sof));
  if (!root.querySelector('#sofPort')) return s;
  for (const [k, id] of SOF_HEAD) s[k] = fval(root.querySelector('#' + id));
  s.op = fval(root.querySelector('#sofOp')) || s.op;
  s.unit = fval(root.querySelector('#sofUnit')) || 'MT';
  s.tz = parseInt(fval(root.querySelector('#sofTz')), 10) || 0;
  return s;
}

async function sofSave(root, s) {
  const v = await api('/api/sof', {body: {sof: s || sofRead(root)}});
  SF.view = v;
  SF.dirty = false;
  return v;
}

async function sofAddEvents(root, evs) {
  const s = sofRead(root);
  s.events = (s.events || []).concat(evs);
  await sofSave(root, s);
  const e = evs[evs.length - 1];
  toast(t('sof.added', sofEventName(e), fmtTime(e.when, s.tz)));
  sofDraw(root);
}

// A suggestion as an event: its chosen kind, without what only suggestions carry.
function sofFromSuggest(x, code) {
  const e = Object.assign({}, x, {code: code || x.code});
  delete e.alt;
  delete e.key;
  delete e.why;
  return e;
}

function sofBarHTML(v) {
  const pcs = SF.pcs || [];
  const cur = v.portCall && v.portCall.id;
  const choice = pcs.length
    ? `<select class="inp" id="sofPc" aria-label="${esc(t('nav.portcall'))}">${pcs.map((p) => `<option value="${esc(p.id)}"` +
      `${p.id === cur ? ' selected' : ''}>${esc((p.port || '—') + ' — ' + pcStatusText(p.status))}</option>`).join('')}</select>`
    : `<span class="muted">${esc(t('sof.noPc'))}</span>`;
  return `<div class="card sof-bar" data-tab-after><b>${esc(t('nav.portcall'))}</b>${choice}<span class="grow"></span>` +
    (v.sof ? `<button type="button" class="btn" id="sofPdf">${esc(t('sof.pdf'))}</button>` +
      `<button type="button" class="btn" id="sofDocx">${esc(t('sof.docx'))}</button>` : '') + '</div>';
}

function sofDraw(root) {
  const v = SF.view || {};
  const s = v.sof;
  let html = sofBarHTML(v);
  if (!s) {
    html += `<section class="card"><p>${esc(t((SF.pcs || []).length ? 'sof.none' : 'sof.noPc'))}</p>` +
      (v.portCall ? `<button type="button" class="btn primary" id="btnSofCreate">${esc(t('sof.start'))}</button>` : '') + '</section>';
    root.innerHTML = html;
    onClick('btnSofCreate', (ev) => navBusy(ev.currentTarget, async () => {
      SF.view = await api('/api/sof', {body: {create: v.portCall.id}});
      sofDraw(root);
    }));
  } else {
    root.innerHTML = html + sofEventsHTML(s) + sofQuickHTML(s) + sofAddHTML(s) + sofSuggestHTML(v) + sofHeadHTML(s) + sofSummaryHTML(v);
    sofBind(root, s);
  }
  const pc = root.querySelector('#sofPc');
  if (pc) pc.addEventListener('change', () => go('#/sof?pc=' + encodeURIComponent(pc.value)));
  if (typeof tabsApply === 'function') tabsApply(ROUTE);
}

function sofBind(root, s) {
  bindInputs(root);
  const head = root.querySelector('.sof-head');
  head.addEventListener('input', () => (SF.dirty = true));
  head.addEventListener('change', () => (SF.dirty = true));
  const pending = async () => {
    if (SF.dirty) await sofSave(root);
  };
  onClick('sofPdf', (ev) => navBusy(ev.currentTarget, async () => {
    await pending();
    openTab('/api/sof/export?id=' + encodeURIComponent(s.id));
  }));
  onClick('sofDocx', (ev) => navBusy(ev.currentTarget, async () => {
    await pending();
    download('/api/sof/export?format=docx&id=' + encodeURIComponent(s.id));
  }));
  root.querySelectorAll('[data-quick]').forEach((b) => b.addEventListener('click', () => navBusy(b, () =>
    sofAddEvents(root, [{code: b.dataset.quick, when: sofNowText(), src: 'now'}]))));
  const kind = root.querySelector('#sofAddKind');
  kind.addEventListener('change', () => ($('sofAddLabelBox').hidden = kind.value !== 'other'));
  onClick('sofAddNow', () => {
    const p = dtLocalParts(nowMs(), sofTz());
    setFval($('sofAddDate'), p.date);
    $('sofAddTime').value = p.time;
  });
  onClick('sofAddGo', (ev) => navBusy(ev.currentTarget, async () => {
    const box = root.querySelector('.sof-add');
    if (blockInvalid(box)) return;
    const dateF = $('sofAddDate');
    const when = dtFromParts(fval(dateF), fval($('sofAddTime')), sofTz());
    if (!when) {
      dateF.classList.add('bad');
      dateF.focus();
      return;
    }
    const e = {code: kind.value, when, src: 'manual', note: fval($('sofAddNote'))};
    if (kind.value === 'other') e.label = fval($('sofAddLabel'));
    await sofAddEvents(root, [e]);
  }));
  const sug = SF.view.suggest || [];
  const chosen = (i) => {
    const sel = root.querySelector(`[data-alt="${i}"]`);
    return sel ? sel.value : sug[i].code;
  };
  root.querySelectorAll('[data-acc]').forEach((b) => b.addEventListener('click', () => navBusy(b, () =>
    sofAddEvents(root, [sofFromSuggest(sug[+b.dataset.acc], chosen(+b.dataset.acc))]))));
  onClick('sofAccAll', (ev) => navBusy(ev.currentTarget, () =>
    sofAddEvents(root, sug.map((x, i) => sofFromSuggest(x, chosen(i))))));
  root.querySelectorAll('[data-dis]').forEach((b) => b.addEventListener('click', () => navBusy(b, async () => {
    await pending();
    SF.view = await api('/api/sof/dismiss', {body: {id: s.id, key: sug[+b.dataset.dis].key}});
    sofDraw(root);
  })));
  onClick('btnSofSave', (ev) => navBusy(ev.currentTarget, async () => {
    if (blockInvalid(head)) return;
    await sofSave(root);
    toast(t('sof.saved'));
    sofDraw(root);
  }));
  onClick('sofDel', (ev) => navBusy(ev.currentTarget, async () => {
    if (!(await confirmBox(t('sof.del'), t('sof.delQ', s.port || ''), t('sof.del'), true))) return;
    await api('/api/sof', {body: {delete: s.id}});
    SF.dirty = false;
    rerender(false);
  }));
  root.querySelectorAll('[data-edit]').forEach((b) => b.addEventListener('click', () => sofEditDialog(root, +b.dataset.edit)));
}

function sofEditDialog(root, i) {
  const cur = sofRead(root);
  const e = cur.events[i];
  const tz = Number(cur.tz) || 0;
  const p = dtLocalParts(e.when, tz);
  const body = el('div', {class: 'sof-edit'});
  body.innerHTML = `<label class="fld" for="sedKind"><span class="fld-l">${esc(t('sof.kind'))}</span>` +
    `<select id="sedKind" class="inp">${sofKindOpts(e.code)}</select></label>` +
    fieldHTML({id: 'sedDate', kind: 'date', label: t('sof.c.date'), value: p.date}) +
    fieldHTML({id: 'sedTime', kind: 'time', label: 'LT', value: p.time}) +
    fieldHTML({id: 'sedLabel', label: t('sof.own'), value: e.label || ''}) +
    fieldHTML({id: 'sedNote', label: t('sof.c.rem'), value: e.note || ''});
  bindInputs(body);
  const val = (id) => fval(body.querySelector('#' + id));
  modal({title: t('sof.editT'), body, buttons: [
    {label: t('sof.delEv'), danger: true, fn: async () => {
      if (!(await confirmBox(t('sof.delEv'), t('sof.delEvQ', sofEventName(e)), t('sof.delEv'), true))) return false;
      cur.events.splice(i, 1);
      try {
        await sofSave(root, cur);
      } catch (x) {
        toastErr(x);
        return false;
      }
      sofDraw(root);
    }},
    {label: t('c.cancel')},
    {label: t('c.save'), primary: true, fn: async () => {
      if (blockInvalid(body)) return false;
      const when = dtFromParts(val('sedDate'), val('sedTime'), tz);
      if (!when) return false;
      Object.assign(e, {code: val('sedKind'), when, label: val('sedLabel'), note: val('sedNote')});
      if (e.src === 'now') e.src = 'manual';
      try {
        await sofSave(root, cur);
      } catch (x) {
        toastErr(x);
        return false;
      }
      sofDraw(root);
    }},
  ]});
}

VIEWS.sof = {
  title: () => t('nav.sof'),
  sub: () => t('sof.sub'),
  isDirty() {
    return !!SF.dirty;
  },
  async render(root, r, stale) {
    SF.dirty = false;
    let pcs, v;
    try {
      pcs = await api('/api/ports');
      const q = r.q.get('id') ? 'id=' + encodeURIComponent(r.q.get('id'))
        : r.q.get('pc') ? 'pc=' + encodeURIComponent(r.q.get('pc')) : '';
      v = await api('/api/sof' + (q ? '?' + q : ''));
    } catch (e) {
      if (!stale()) put(root, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
      return;
    }
    if (stale()) return;
    SF.pcs = Array.isArray(pcs) ? pcs : [];
    SF.view = v || {};
    sofDraw(root);
  },
  relang() {
    const root = $('v-sof');
    if (!root || !SF.view) return;
    if (SF.view.sof && root.querySelector('#sofPort')) {
      const dirty = SF.dirty;
      SF.view.sof = sofRead(root);
      sofDraw(root);
      SF.dirty = dirty;
    } else sofDraw(root);
  },
};

// ---- the block on the port call screen ----

const SOF_RKIND = {noon: 'rk.noon', arrival: 'rk.arrival', departure: 'rk.departure', nor: 'rk.nor', eta: 'rk.eta',
  bunker: 'rk.bunker', anchor: 'rk.anchor'};

function sofLinksHTML(cur, v, rv) {
  const s = v.sof;
  const left = `<div><h4>${esc(t('nav.sof'))}</h4>` +
    (s ? `<span class="badge">${esc(t('sof.evN', (s.events || []).length))}</span>` +
      ((v.suggest || []).length ? ` <span class="badge warn">${esc(t('sof.sug'))}: ${(v.suggest || []).length}</span>` : '')
      : `<p class="muted">${esc(t('sof.none'))}</p>`) +
    `<div class="row"><a class="btn sm" href="#/sof?pc=${esc(encodeURIComponent(cur.id))}">${esc(t(s ? 'sof.open' : 'sof.start'))}</a></div>` +
    (rv && rv.progress && rv.route && cur.status === 'planned'
      ? `<p>${esc(t('sof.byPlan'))}: ${esc(nf(rv.progress.dtg, 1, true))} NM` +
        (rv.etaPlan ? ` · ETA ${esc(fmtDateTime(rv.etaPlan, Number(cur.tz) || 0))} LT` : '') +
        ` <a href="#/passage">${esc(t('nav.passage'))}</a></p>` : '') + '</div>';
  const reps = (v.reports || []).slice().sort((a, b) => (toMs(b.when) || 0) - (toMs(a.when) || 0)).slice(0, 8);
  const prep = (k) => `<a class="btn sm" href="#/reports/${k}">${esc(t('sof.prep'))}: ${esc(t(SOF_RKIND[k]))}</a>`;
  const right = `<div><h4>${esc(t('sof.reps'))}</h4>` +
    (reps.length ? `<ul class="sof-reps">${reps.map((x) => `<li><span class="muted">${esc(fmtDateTime(x.when, Number(x.tz) || 0))}</span> ` +
      `${esc(has(SOF_RKIND[x.type] || '') ? t(SOF_RKIND[x.type]) : x.type || '')} · ${esc(x.subject || '')}</li>`).join('')}</ul>`
      : `<p class="muted">${esc(t('sof.noReps'))}</p>`) +
    `<div class="row">${cur.status === 'planned' ? prep('arrival') : prep('departure') + prep('anchor')}</div></div>`;
  return `<div class="sof-links">${left}${right}</div>`;
}

PC.hooks.push((root, cur) => {
  if (!cur || root.querySelector('.pc-sof')) return;
  const hero = root.querySelector('.pc-hero');
  if (!hero) return;
  hero.insertAdjacentHTML('afterend', `<section class="card pc-sof" data-tab="overview"><h3>${esc(t('sof.links'))}</h3>` +
    `<div class="nv-body"><div class="spinner sm" role="progressbar" aria-label="${esc(t('c.loading'))}"></div></div></section>`);
  const box = root.querySelector('.pc-sof .nv-body');
  Promise.all([api('/api/sof?pc=' + encodeURIComponent(cur.id)), api('/api/nav/route').catch(() => null)]).then(([v, rv]) => {
    if (box.isConnected) box.innerHTML = sofLinksHTML(cur, v || {}, rv);
  }, () => { /* the block keeps its loading mark */ });
});

addI18n({
  'sof.sub': ['События судозахода по местному времени и UTC, PDF/Word на подпись', 'Port call events in local time and UTC, PDF/Word export ready to sign'],
  'sof.noPc': ['Судозаходов нет — добавьте его в «Судозаход».', 'No port calls — add one in Port call.'],
  'sof.none': ['Акта по этому судозаходу ещё нет.', 'No SOF for this port call yet.'],
  'sof.start': ['Начать акт', 'Start the SOF'],
  'sof.open': ['Открыть акт', 'Open SOF'],
  'sof.pdf': ['PDF на подпись', 'PDF to sign'],
  'sof.docx': ['Word (.docx)', 'Word (.docx)'],
  'sof.events': ['События', 'Events'],
  'sof.noEv': ['Событий пока нет. Нажмите «Сейчас» у события или примите подсказки ниже.',
    'No events yet. Press “Now” at an event or accept the suggestions below.'],
  'sof.c.date': ['Дата (LT)', 'Date (LT)'],
  'sof.c.ev': ['Событие', 'Event'],
  'sof.c.rem': ['Примечания', 'Remarks'],
  'sof.edit': ['Изменить', 'Edit'],
  'sof.quick': ['Быстро — время «сейчас»:', 'Quick — time “now”:'],
  'sof.add': ['Добавить событие', 'Add event'],
  'sof.kind': ['Событие', 'Event'],
  'sof.own': ['Своя формулировка (для «Прочее»)', 'Own wording (for “Other”)'],
  'sof.now': ['Сейчас', 'Now'],
  'sof.addBtn': ['Добавить', 'Add'],
  'sof.added': ['Добавлено: {0}, {1} LT', 'Added: {0}, {1} LT'],
  'sof.sug': ['Подсказки', 'Suggestions'],
  'sof.sugD': ['Найдено в отчётах, журнале GPS и письмах по этому порту. Проверьте время и примите.',
    'Found in the reports, the GPS log and e-mails for this port. Check the time and accept.'],
  'sof.accept': ['Принять', 'Accept'],
  'sof.dismiss': ['Отклонить', 'Dismiss'],
  'sof.accAll': ['Принять все', 'Accept all'],
  'sof.noSug': ['Новых подсказок нет', 'No new suggestions'],
  'sof.head': ['Порт и груз', 'Port and cargo'],
  'sof.h.port': ['Порт', 'Port'],
  'sof.h.berth': ['Причал / терминал', 'Berth / terminal'],
  'sof.h.op': ['Операция', 'Operation'],
  'sof.op.load': ['Погрузка', 'Loading'],
  'sof.op.discharge': ['Выгрузка', 'Discharging'],
  'sof.op.both': ['Погрузка и выгрузка', 'Load and discharge'],
  'sof.op.other': ['Прочее', 'Other'],
  'sof.h.cargo': ['Груз', 'Cargo'],
  'sof.h.qty': ['Количество', 'Quantity'],
  'sof.h.unit': ['Единица', 'Unit'],
  'sof.h.voy': ['Номер рейса', 'Voyage No.'],
  'sof.h.agent': ['Агент', 'Agent'],
  'sof.h.chr': ['Фрахтователи', 'Charterers'],
  'sof.h.rem': ['Примечания (по-английски)', 'Remarks (in English)'],
  'sof.saved': ['Акт сохранён', 'SOF saved'],
  'sof.del': ['Удалить акт', 'Delete SOF'],
  'sof.delQ': ['Удалить акт по «{0}»?', 'Delete the SOF for “{0}”?'],
  'sof.sum': ['Итоги', 'Summary'],
  'sof.editT': ['Изменить событие', 'Edit event'],
  'sof.delEv': ['Удалить', 'Delete'],
  'sof.delEvQ': ['Удалить событие «{0}»?', 'Delete event “{0}”?'],
  'sof.links': ['Акт, отчёты и переход', 'SOF, reports and passage'],
  'sof.evN': ['событий: {0}', 'events: {0}'],
  'sof.byPlan': ['По плану перехода', 'By the passage plan'],
  'sof.reps': ['Отчёты по этому порту', 'Reports for this port'],
  'sof.noReps': ['Отчётов по этому порту пока нет', 'No reports for this port yet'],
  'sof.prep': ['Подготовить', 'Prepare'],
  'sofg.arr': ['Приход', 'Arrival'],
  'sofg.cargo': ['Грузовые операции', 'Cargo operations'],
  'sofg.dep': ['Отход', 'Departure'],
  'sofg.other': ['Прочее', 'Other'],
  'sofw.report:arrival': ['отчёт о приходе', 'arrival report'],
  'sofw.report:departure': ['отчёт об отходе', 'departure report'],
  'sofw.report:nor': ['NOR', 'NOR'],
  'sofw.report:anchor': ['отчёт о якорной стоянке', 'anchorage report'],
  'sofw.gps:stop': ['GPS: скорость упала до нуля — на якоре или у причала', 'GPS: speed dropped to zero — anchored or alongside'],
  'sofw.gps:move': ['GPS: судно снялось', 'GPS: vessel got under way'],
  'sofw.mail:time': ['письмо — время в тексте', 'e-mail — time in the text'],
  'sofw.mail:recv': ['письмо — время получения', 'e-mail — time received'],
  'sofe.eosp': ['Конец морского перехода (EOSP)', 'End of sea passage (EOSP)'],
  'sofe.anch_dropped': ['Встали на якорь (якорь отдан)', 'Anchored (anchor down)'],
  'sofe.nor_tendered': ['Нотис (NOR) вручен', 'NOR tendered'],
  'sofe.free_pratique': ['Получена свободная практика', 'Free pratique granted'],
  'sofe.anch_aweigh': ['Якорь встал', 'Anchor aweigh'],
  'sofe.pob': ['Лоцман на борту', 'Pilot on board'],
  'sofe.tugs_fast': ['Буксиры закреплены', 'Tugs made fast'],
  'sofe.first_line': ['Первый конец подан', 'First line ashore'],
  'sofe.all_fast': ['Ошвартованы', 'All fast alongside'],
  'sofe.gangway': ['Трап установлен', 'Gangway secured'],
  'sofe.pilot_off_arr': ['Лоцман сошёл', 'Pilot disembarked'],
  'sofe.nor_accepted': ['Нотис (NOR) принят', 'NOR accepted'],
  'sofe.surveyor_ob': ['Сюрвейеры / представитель терминала на борту', 'Surveyors / terminal rep. on board'],
  'sofe.key_meeting': ['Совещание перед грузовыми операциями, чек-лист судно/берег', 'Pre-transfer meeting, ship/shore checklist'],
  'sofe.ctms_open': ['Открытие CTMS / начальные замеры', 'Opening CTMS / initial gauging'],
  'sofe.draft_initial': ['Начальный драфт-сюрвей', 'Initial draft survey'],
  'sofe.arms_conn': ['Шланги / стендеры подсоединены', 'Hoses / arms connected'],
  'sofe.comm_load': ['Начало погрузки', 'Commenced loading'],
  'sofe.comm_disch': ['Начало выгрузки', 'Commenced discharging'],
  'sofe.stoppage': ['Грузовые операции остановлены', 'Cargo operation stopped'],
  'sofe.resumed': ['Грузовые операции возобновлены', 'Cargo operation resumed'],
  'sofe.compl_load': ['Окончание погрузки', 'Completed loading'],
  'sofe.compl_disch': ['Окончание выгрузки', 'Completed discharging'],
  'sofe.arms_purge': ['Шланги / стендеры осушены и продуты', 'Hoses / arms drained and purged'],
  'sofe.arms_disc': ['Шланги / стендеры отсоединены', 'Hoses / arms disconnected'],
  'sofe.ctms_close': ['Закрытие CTMS / конечные замеры', 'Closing CTMS / final gauging'],
  'sofe.draft_final': ['Конечный драфт-сюрвей', 'Final draft survey'],
  'sofe.docs_ob': ['Грузовые документы на борту', 'Cargo documents on board'],
  'sofe.pob_dep': ['Лоцман на борту (отход)', 'Pilot on board (departure)'],
  'sofe.last_line': ['Последний конец отдан', 'Last line let go'],
  'sofe.pilot_away': ['Лоцман сошёл (отход)', 'Pilot away'],
  'sofe.cosp': ['Начало морского перехода (COSP)', 'Commenced sea passage (COSP)'],
  'sofe.other': ['Прочее', 'Other'],
  'sofe.leak_test': ['Проверка герметичности выполнена', 'Leak test completed'],
  'sofe.esd_test': ['Проверка ESD выполнена', 'ESD test completed'],
  'sofe.cooldown_start': ['Начало захолаживания', 'Commenced cool-down'],
  'sofe.cooldown_end': ['Окончание захолаживания', 'Completed cool-down'],
});
