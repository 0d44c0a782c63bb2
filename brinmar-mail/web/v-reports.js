// The reports page: the form of each report kind, rendered and checked by the server as the
// officer types, the finished mail beside it, copy and draft, and the report history.
'use strict';

var REP_KINDS = ['noon', 'arrival', 'departure', 'anchor', 'nor', 'eta', 'bunker'];
var REP = {type: 'noon', res: null, rcp: null, rcpTouched: false, subjEdited: false, pvTab: 'text',
  busy: false, auto: null, base: null, seq: 0, form: null, lng: false};
const RF_GRADES = ['hfo', 'vlsfo', 'mgo', 'lo', 'fw'];
const RF_POINTS = ['N', 'NNE', 'NE', 'ENE', 'E', 'ESE', 'SE', 'SSE', 'S', 'SSW', 'SW', 'WSW', 'W',
  'WNW', 'NW', 'NNW'];
const RF_PREV_KINDS = ['noon', 'arrival', 'departure', 'bunker', 'anchor'];
const RF_FROM_DROP = ['etaDate', 'etaTime', 'steam', 'dist', 'spd', 'dtg'];

// ---- form schema ----

const rfDT = (k, k2) => ({in: 'dt', k, k2});
const RF_WEATHER = [{k: 'windDir', in: 'dir'}, {k: 'windBf', in: 'bf'}, {k: 'sea', in: 'sea'},
  {k: 'swellDir', in: 'dir'}, {k: 'swellH', in: 'num', unit: 'm', step: 0.5}];
const RF_DRAFTS = [{k: 'draftF', in: 'num', unit: 'm', step: 0.05}, {k: 'draftA', in: 'num', unit: 'm', step: 0.05}];
const RF_CARGO = [{k: 'cargo'}, {k: 'cargoQty', in: 'num', unit: 'MT'}];
const RF_ROB = ['rob', [{in: 'rob'}]];
const RF_REMARKS = ['remarks', [{k: 'remarks', in: 'ta'}]];

// Sections in order: [heading key, fields].
const RF_SCHEMA = {
  noon: [
    ['timePos', [rfDT('date', 'time'), {k: 'tz', in: 'tz'}, {in: 'pos'}, {k: 'course', in: 'num', unit: '°'}]],
    ['passage', [{k: 'from'}, {k: 'to'}, {k: 'voy'}, {k: 'steam', in: 'num', unit: 'h', auto: 1},
      {k: 'dist', in: 'num', unit: 'NM', auto: 1}, {k: 'spd', in: 'num', unit: 'kn', auto: 1},
      {k: 'dtg', in: 'num', unit: 'NM', auto: 1}, {k: 'plSpd', in: 'num', unit: 'kn', auto: 1, step: 0.1},
      {k: 'etaDate', in: 'date', auto: 1}, {k: 'etaTime', in: 'time', auto: 1}]],
    ['weather', RF_WEATHER], RF_ROB, RF_REMARKS],
  arrival: [
    ['port', [{k: 'port'}, {k: 'voy'}, {k: 'dist', in: 'num', unit: 'NM'}]],
    ['events', [rfDT('date', 'time'), {k: 'tz', in: 'tz'}, rfDT('anchDate', 'anchTime'), {k: 'anchorage'},
      rfDT('pobDate', 'pobTime'), rfDT('afDate', 'afTime')]],
    ['drafts', RF_DRAFTS], RF_ROB, RF_REMARKS],
  departure: [
    ['port', [{k: 'port'}, {k: 'voy'}]],
    ['events', [rfDT('llDate', 'llTime'), rfDT('date', 'time'), {k: 'tz', in: 'tz'}]],
    ['drafts', RF_DRAFTS.concat(RF_CARGO)],
    ['nextPort', [{k: 'nextPort'}, {k: 'dtg', in: 'num', unit: 'NM'}, {k: 'plSpd', in: 'num', unit: 'kn', step: 0.1},
      {k: 'etaDate', in: 'date', auto: 1}, {k: 'etaTime', in: 'time', auto: 1}]],
    RF_ROB, RF_REMARKS],
  anchor: [
    ['anchorage', [{k: 'status', in: 'seg', opts: ['anchored', 'drifting']}, {k: 'port'}, {k: 'anchorage'},
      {k: 'voy'}, rfDT('date', 'time'), {k: 'tz', in: 'tz'}, {in: 'pos'}, rfDT('anchDate', 'anchTime'),
      {k: 'anchor'}, {k: 'depth', in: 'num', unit: 'm', step: 0.5}, rfDT('etbDate', 'etbTime')]],
    ['weather', RF_WEATHER], ['drafts', RF_DRAFTS], RF_ROB, RF_REMARKS],
  nor: [
    ['port', [{k: 'op', in: 'seg', opts: ['discharge', 'load']}, {k: 'port'}, {k: 'place'}]],
    ['events', [rfDT('arrDate', 'arrTime'), rfDT('date', 'time'), {k: 'tz', in: 'tz'}]],
    ['notice', RF_CARGO.concat([{k: 'cpDate', in: 'date'}, {k: 'addressee'}])], RF_REMARKS],
  eta: [
    ['notice', [{k: 'hours', in: 'seg', opts: ['72', '48', '24', '12']}, {k: 'port'}, {k: 'place'},
      rfDT('etaDate', 'etaTime'), {k: 'tz', in: 'tz'}]],
    ['drafts', RF_DRAFTS.concat(RF_CARGO)],
    ['remarks', [{k: 'reqBerth', in: 'check'}, {k: 'reqPilot', in: 'check'}, {k: 'reqAgency', in: 'check'},
      {k: 'remarks', in: 'ta'}]]],
  bunker: [
    ['bunkering', [{k: 'port'}, rfDT('date', 'time'), {k: 'tz', in: 'tz'},
      {k: 'grade', in: 'seg', opts: ['hfo', 'vlsfo', 'mgo', 'lo']}, {k: 'qty', in: 'num', unit: 'MT'},
      {k: 'bdn', mono: 1}, {k: 'supplier'}, {k: 'density', in: 'num', step: 0.001},
      {k: 'sulphur', in: 'num', unit: '%', step: 0.01}, {k: 'robBefore', in: 'num', unit: 'MT', auto: 1},
      {k: 'robAfter', in: 'num', unit: 'MT', auto: 1}]],
    RF_REMARKS],
};

// The label of a field key on a kind's form: the kind's own text, else the plain one.
function rfLabel(key, kind) {
  return has('rf.' + key + '.' + kind) ? t('rf.' + key + '.' + kind) : has('rf.' + key) ? t('rf.' + key) : key;
}

function rfHeading(key, kind) {
  return has('rs.' + key + '.' + kind) ? t('rs.' + key + '.' + kind) : t('rs.' + key);
}

function rfUnit(u) {
  return u && has('ru.' + u) ? t('ru.' + u) : u || '';
}

function rfGrades(fields, auto) {
  const lng = 'rob_lng' in fields || 'cons_lng' in fields || !!(auto && auto.lng);
  return lng ? ['hfo', 'vlsfo', 'mgo', 'lng', 'lo', 'fw'] : RF_GRADES;
}

function rfSegLabel(key, opt) {
  if (key === 'hours') return opt + (L === 'ru' ? ' ч' : ' h');
  if (key === 'grade') return opt.toUpperCase();
  return t('rf.' + key + '.' + opt);
}

// A field in its container; v is the form's text of each key.
function rfFieldHTML(fd, kind, v) {
  const k = fd.k;
  const wrap = (inner, extra) => `<div class="rf-f${extra || ''}" data-key="${esc(k)}"` +
    (fd.auto ? ' data-auto="1"' : '') + `>${inner}</div>`;
  const val = v[k] === undefined ? '' : v[k];
  const base = {id: 'rf-' + k, label: rfLabel(k, kind), value: val, unit: rfUnit(fd.unit), auto: fd.auto};
  switch (fd.in) {
    case 'dt':
      return `<div class="rf-pair">${rfFieldHTML({k, in: 'date'}, kind, v)}` +
        `${rfFieldHTML({k: fd.k2, in: 'time'}, kind, v)}</div>`;
    case 'num':
      return wrap(fieldHTML(Object.assign(base, {kind: 'number', step: fd.step})));
    case 'date':
    case 'time':
      return wrap(fieldHTML(Object.assign(base, {kind: fd.in})));
    case 'ta':
      return wrap(fieldHTML(Object.assign(base, {kind: 'textarea', rows: 2})) + (k === 'remarks'
        ? `<div class="row rf-tr"><button type="button" class="btn sm ghost" id="rfRemMT">${esc(t('rp.remMT'))}</button>` +
          aiBtnHTML('rfRemAI', t('rp.remAI'), 'sm') + '</div>' : ''));
    case 'tz': {
      const cur = v.tz !== undefined && v.tz !== '' ? v.tz : String(shipTz());
      return wrap(fieldHTML(Object.assign(base, {kind: 'select', value: cur,
        opts: TZ_OPTS.map((m) => [String(m), zoneLabel(m)])})));
    }
    case 'dir':
      return wrap(fieldHTML(Object.assign(base, {kind: 'select', opts: [['', '—']]
        .concat(RF_POINTS.map((p) => [p, p]), [['VRB', 'VRB — ' + t('rf.vrb')], ['CALM', 'CALM — ' + t('rf.calm')]])})));
    case 'bf':
      return wrap(fieldHTML(Object.assign(base, {kind: 'select', opts: [['', '—']]
        .concat(t('rf.bfNames').split('|').map((n, i) => [String(i), 'BF ' + i + ' — ' + n]))})));
    case 'sea':
      return wrap(fieldHTML(Object.assign(base, {kind: 'select', opts: [['', '—']]
        .concat(t('rf.seaNames').split('|').map((n, i) => [String(i), i + ' — ' + n]))})));
    case 'seg': {
      const cur = fd.opts.indexOf(val) >= 0 ? val : fd.opts[0];
      return wrap(`<span class="fld-l">${esc(base.label)}</span><div class="rf-seg" role="group">` +
        `<input type="hidden" id="rf-${esc(k)}" name="rf-${esc(k)}" value="${esc(cur)}">` +
        fd.opts.map((o) => `<button type="button" class="btn seg-b${o === cur ? ' on' : ''}" data-seg="${esc(k)}" ` +
          `data-v="${esc(o)}" aria-pressed="${o === cur}">${esc(rfSegLabel(k, o))}</button>`).join('') +
        `</div><span class="fld-err" data-err="rf-${esc(k)}"></span>`);
    }
    case 'check':
      return wrap(`<label class="rf-chk"><input type="checkbox" id="rf-${esc(k)}" name="rf-${esc(k)}"` +
        `${val === '1' ? ' checked' : ''}> ${esc(base.label)}</label><span class="fld-err" data-err="rf-${esc(k)}"></span>`);
    case 'pos':
      return ['lat', 'lon'].map((h) => {
        const lat = h === 'lat';
        const hs = lat ? ['N', 'S'] : ['E', 'W'];
        const cur = hs.indexOf(v[h + 'H']) >= 0 ? v[h + 'H'] : hs[0];
        const inp = (key, max, ph, step) => `<input type="text" class="inp rf-${key.slice(3)}" id="rf-${key}" ` +
          `name="rf-${key}" data-kind="number" inputmode="decimal" maxlength="${max}" placeholder="${ph}"` +
          (step ? ` step="${step}"` : '') + ` value="${esc(v[key] || '')}" aria-label="${esc(t(lat ? 'rf.lat' : 'rf.lon'))}">`;
        return `<div class="rf-f rf-pos" data-key="${h}D"><span class="fld-l">${esc(t(lat ? 'rf.lat' : 'rf.lon'))}</span>` +
          `<span class="fld-in">${inp(h + 'D', 3, lat ? '00' : '000')}<span class="unit">°</span>` +
          `${inp(h + 'M', 4, '00.0', 0.1)}<span class="unit">′</span>` +
          `<span class="rf-seg" role="group"><input type="hidden" id="rf-${h}H" name="rf-${h}H" value="${cur}">` +
          hs.map((o) => `<button type="button" class="btn seg-b${o === cur ? ' on' : ''}" data-seg="${h}H" data-v="${o}" ` +
            `aria-pressed="${o === cur}">${o}</button>`).join('') +
          `</span></span><span class="fld-err" data-err="rf-${h}D"></span></div>`;
      }).join('');
    case 'rob': {
      const gs = rfGrades(v, REP.auto);
      const cell = (key, auto) => `<td class="rf-f" data-key="${key}"${auto ? ' data-auto="1"' : ''}>` +
        `<input type="text" class="inp" id="rf-${key}" name="rf-${key}" data-kind="number" inputmode="decimal" ` +
        `value="${esc(v[key] || '')}" aria-label="${esc(key)}"></td>`;
      return `<div class="rf-rob" data-key="rob"><table class="rf-robt"><tr><th></th>` +
        gs.map((g) => `<th>${g.toUpperCase()} <span class="unit">${g === 'lo' ? 'LTR' : 'MT'}</span></th>`).join('') +
        `</tr><tr><th>${esc(t('rp.robNow'))}</th>${gs.map((g) => cell('rob_' + g)).join('')}</tr>` +
        `<tr><th>${esc(t('rp.robPrev'))}</th>${gs.map((g) => `<td class="rf-prev" data-prev="${g}">—</td>`).join('')}</tr>` +
        `<tr><th>${esc(t('rp.robCons'))}</th>${gs.map((g) => cell('cons_' + g, true)).join('')}</tr></table>` +
        `<div class="rf-robmsg" id="rfRobMsg" role="alert" hidden></div></div>` +
        rfFieldHTML({k: 'consBy'}, kind, v);
    }
    default:
      return wrap(fieldHTML(Object.assign(base, {kind: 'text', cls: fd.mono ? 'mono' : ''})));
  }
}

function rfFormHTML(kind, v) {
  const hidden = kind === 'eta' && v.revised === '1'
    ? ['revised', 'prevEta'].map((k) => `<input type="hidden" name="rf-${k}" id="rf-${k}" value="${esc(v[k] || '')}">`).join('')
    : '';
  return (RF_SCHEMA[kind] || []).map(([h, fds]) => `<section class="rf-sec" data-sec="${h}">` +
    `<h3>${esc(rfHeading(h, kind))}</h3>${fds.map((fd) => rfFieldHTML(fd, kind, v)).join('')}</section>`).join('') + hidden;
}

// ---- collecting and showing ----

// The form's fields: ticks "1" or empty, other values trimmed and left out when empty.
function rfCollect(form) {
  const out = {};
  if (!form) return out;
  form.querySelectorAll('[name^="rf-"]').forEach((f) => {
    const k = f.name.slice(3);
    if (f.type === 'checkbox') out[k] = f.checked ? '1' : '';
    else {
      const v = fval(f);
      if (v !== '') out[k] = v;
    }
  });
  return out;
}

function rfBox(form, key) {
  const own = form.querySelector(`[data-key="${CSS.escape(key)}"]`);
  if (own) return own;
  const m = /^(lat|lon)[MH]$/.exec(key);
  return m ? form.querySelector(`[data-key="${m[1]}D"]`) : null;
}

function rfInput(key) {
  const m = /^(lat|lon)[DMH]$/.exec(key);
  return $('rf-' + (m ? m[1] + 'D' : key));
}

function rfMsgText(m) {
  const a = m.a || [];
  return has('rm.' + m.c) ? t('rm.' + m.c, ...a) : m.c;
}

// The messages of a rendering on the form; on the first one no "req" and no red marks.
function rfShowMsgs(form, res, first) {
  form.querySelectorAll('.fld-err').forEach((s) => {
    s.textContent = '';
    s.classList.remove('warn');
  });
  form.querySelectorAll('.inp.bad').forEach((i) => i.classList.remove('bad'));
  const robErr = [], robWarn = [];
  const one = (m, isErr) => {
    if (m.c === 'robreq') {
      if (!first) robErr.push(rfMsgText(m));
      return;
    }
    if (first && isErr && m.c === 'req') return;
    const box = rfBox(form, m.f);
    if (!box) return;
    if (isErr && !first) {
      const inp = rfInput(m.f);
      if (inp) inp.classList.add('bad');
    }
    const text = rfMsgText(m);
    if (box.closest('.rf-rob')) {
      (isErr ? robErr : robWarn).push(m.f.replace(/^(rob|cons)_/, '').toUpperCase() + ': ' + text);
      return;
    }
    const s = box.querySelector('.fld-err');
    if (!s) return;
    s.textContent = text;
    s.classList.toggle('warn', !isErr);
  };
  (res.errors || []).forEach((m) => one(m, true));
  (res.warnings || []).forEach((m) => one(m, false));
  const rb = $('rfRobMsg');
  if (rb) {
    put(rb, ...robErr.map((x) => el('div', {class: 'bad', text: x})), ...robWarn.map((x) => el('div', {class: 'warn', text: x})));
    rb.hidden = !robErr.length && !robWarn.length;
  }
}

function rfApply(form, res, first) {
  const comp = res.computed || {};
  form.querySelectorAll('[data-auto]').forEach((box) => {
    const inp = box.querySelector('input');
    if (!inp) return;
    const k = box.dataset.key;
    const c = comp[k];
    inp.placeholder = c === undefined ? '' : k === 'etaDate' ? fmtDateIn(c) : c;
    box.classList.toggle('manual', inp.value.trim() !== '');
  });
  const hints = res.hints || {};
  form.querySelectorAll('[data-prev]').forEach((c) => {
    const g = c.dataset.prev;
    const h = hints['rob_' + g];
    c.textContent = h === undefined ? '—' : h + (hints['bunk_' + g] !== undefined ? ' ' + t('rp.robBunk', hints['bunk_' + g]) : '');
  });
  rfShowMsgs(form, res, first);
  const note = $('rfNote');
  if (note) {
    const lines = [];
    if (RF_PREV_KINDS.indexOf(REP.type) >= 0 && res.prev) {
      const pk = RF_PREV_KINDS.indexOf(res.prev.type) >= 0 ? t('rp.pk.' + res.prev.type) : res.prev.type;
      lines.push(t('rp.prevFrom', pk, fmtDateTime(res.prev.when, Number(res.prev.tz) || 0)));
      if (hints.clock) {
        const min = Number(hints.clock);
        lines.push(t('rp.clock', (min < 0 ? '−' : '+') + fmtDur(min)));
      }
    } else if (REP.type === 'noon' && !res.prev) lines.push(t('rp.first'));
    put(note, ...lines.map((x) => el('div', {text: x})));
    note.hidden = !lines.length;
  }
  if (!REP.rcpTouched && REP.rcp) REP.rcp.set({to: res.to || [], cc: res.cc || []});
  rfPreview();
}

// Renders the form; false when the rendering failed.
async function rfUpdate(first) {
  const form = REP.form;
  if (!form || !form.isConnected) return false;
  const seq = ++REP.seq;
  let res;
  try {
    res = await api('/api/report/render', {body: {type: REP.type, fields: rfCollect(form)}});
  } catch (e) {
    console.error(e);
    return false;
  }
  if (seq !== REP.seq || !form.isConnected) return !!res;
  REP.res = res || {};
  rfApply(form, REP.res, first);
  return true;
}

function rfSubject() {
  const s = $('rpSubj');
  const typed = s ? s.value.trim() : '';
  return typed || (REP.res && REP.res.subject) || '';
}

function rfHtmlOn() {
  const h = $('rpHtml');
  return !!(h && h.checked);
}

function rfPortNow() {
  if (REP.res && REP.res.port) return REP.res.port;
  const pc = typeof TD !== 'undefined' && TD && TD.data && TD.data.portCall;
  return (pc && pc.port) || '';
}

function rfPreview() {
  const res = REP.res || {};
  const subj = $('rpSubj');
  if (subj) subj.placeholder = res.subject || '';
  const r = REP.rcp ? REP.rcp.get() : {to: [], cc: []};
  const head = $('rpPvHead');
  if (head) {
    put(head, el('div', {}, el('b', {text: t('rp.to') + ': '}), r.to.length ? r.to.join('; ') : '—'),
      r.cc.length ? el('div', {}, el('b', {text: t('rp.cc') + ': '}), r.cc.join('; ')) : null,
      el('div', {class: 'rp-subj'}, el('b', {text: rfSubject()})));
  }
  const html = rfHtmlOn();
  if (!html) REP.pvTab = 'text';
  const tabs = $('rpPvTabs');
  if (tabs) {
    tabs.hidden = !html;
    tabs.querySelectorAll('[data-pv]').forEach((b) => b.classList.toggle('on', b.dataset.pv === REP.pvTab));
  }
  const txt = $('rpPvText'), hb = $('rpPvHtml');
  if (txt) {
    txt.textContent = res.text || '';
    txt.hidden = REP.pvTab !== 'text';
  }
  if (hb) {
    // The server's report HTML: its data escaped, inline styles only.
    hb.innerHTML = html ? res.html || '' : '';
    hb.hidden = REP.pvTab !== 'html';
  }
  const est = $('rpEst');
  if (est) {
    const enc = new TextEncoder();
    const size = enc.encode(res.text || '').length + (html ? enc.encode(res.html || '').length : 0);
    const wire = Math.round(size * 1.37 + 12 * 1024);
    const kbps = Number(P().linkKbps) > 0 ? Number(P().linkKbps) : 400;
    const secs = wire * 8 / (kbps * 1000) * 1.15;
    const tariff = Number(P().tariffPerMB) > 0 ? Number(P().tariffPerMB) : 0;
    est.textContent = estLine(secs, wire / 1048576 * tariff);
  }
}

// A second message beside the toast on screen, in the error style.
function rfWarnToast(msg) {
  const root = $('toastRoot');
  if (!root) return;
  const node = el('div', {class: 'toast err', role: 'alert'}, el('span', {class: 'toast-msg', text: msg}),
    el('button', {class: 'toast-x', type: 'button', 'aria-label': t('c.close'), onclick: () => node.remove()}, icon('close')));
  root.appendChild(node);
  setTimeout(() => node.remove(), 7000);
}

// Renders again; with errors marks and focuses the first and answers false.
async function rfReady() {
  if (!(await rfUpdate(false))) {
    toast(t('err.generic'), {err: true});
    return false;
  }
  const errs = (REP.res && REP.res.errors) || [];
  if (!errs.length) return true;
  toast(t('rp.fixFields'), {err: true});
  const e0 = errs[0];
  const inp = e0.c === 'robreq' ? REP.form.querySelector('[name^="rf-rob_"]') : rfInput(e0.f);
  if (inp) {
    inp.classList.add('bad');
    inp.focus();
    inp.scrollIntoView({block: 'center'});
  }
  return false;
}

async function rfAct(mode) {
  if (REP.busy) return;
  REP.busy = true;
  const btn = $('btnDraft');
  if (btn) btn.disabled = true;
  try {
    if (!(await rfReady())) return;
    const res = REP.res;
    if (mode === 'copy') {
      const copied = await copyText(res.text || '');
      let stored = null;
      const r = REP.rcp.get();
      try {
        await api('/api/report/create', {body: {type: REP.type, fields: rfCollect(REP.form), to: r.to, cc: r.cc,
          subject: rfSubject(), mode: 'copy'}});
      } catch (e) {
        stored = e;
      }
      if (copied && !stored) REP.base = JSON.stringify(rfCollect(REP.form));
      toast(copied ? t('rp.copied') : t('err.generic'), {err: !copied});
      if (stored) rfWarnToast(t('rp.notStored', errText(stored)));
      pollReminders().catch(() => {});
      return;
    }
    let r = REP.rcp.get();
    const ok = await precheck({to: r.to, cc: r.cc, subject: rfSubject(), body: res.text || '', kind: 'report',
      port: res.port || ''}, {
      remove: (addr) => {
        REP.rcpTouched = true;
        REP.rcp.removeAddr(addr);
      },
      subject: (s) => {
        const f = $('rpSubj');
        if (f) f.value = s;
        REP.subjEdited = !!s.trim();
        rfPreview();
      },
    });
    if (!ok) return;
    r = REP.rcp.get();
    try {
      const out = await api('/api/report/create', {body: {type: REP.type, fields: rfCollect(REP.form), to: r.to,
        cc: r.cc, subject: rfSubject(), mode: 'draft', html: rfHtmlOn()}});
      draftToast(out && out.result, 1);
      REP.base = JSON.stringify(rfCollect(REP.form));
      pollReminders().catch(() => {});
    } catch (e) {
      if (e.code === 'report_invalid') toast(t('rp.invalid'), {err: true});
      else toastErr(e);
    }
  } finally {
    REP.busy = false;
    if (btn && btn.isConnected) btn.disabled = false;
  }
}

// ---- AI and translation ----

function rfAIFields(form) {
  const out = [];
  const lab = (k) => rfLabel(k, REP.type);
  for (const [, fds] of RF_SCHEMA[REP.type] || []) {
    for (const fd of fds) {
      if (fd.in === 'dt') {
        out.push({key: fd.k, label: lab(fd.k) + ' (YYYY-MM-DD)', unit: ''}, {key: fd.k2, label: lab(fd.k2) + ' (HH:MM)', unit: ''});
      } else if (fd.in === 'pos') {
        for (const h of ['lat', 'lon']) for (const p of ['D', 'M', 'H']) out.push({key: h + p, label: t('rf.' + h) + ' ' + p, unit: ''});
      } else if (fd.in === 'rob') {
        for (const g of rfGrades(rfCollect(form), REP.auto)) {
          const unit = g === 'lo' ? 'L' : 'MT';
          out.push({key: 'rob_' + g, label: 'ROB ' + g.toUpperCase(), unit}, {key: 'cons_' + g, label: 'consumption ' + g.toUpperCase(), unit});
        }
        out.push({key: 'consBy', label: lab('consBy'), unit: ''});
      } else {
        const extra = fd.in === 'bf' ? ' (Beaufort 0-12)' : fd.in === 'sea' ? ' (Douglas 0-9)' : fd.in === 'dir' ? ' (16-point)' : '';
        out.push({key: fd.k, label: lab(fd.k) + extra, unit: fd.unit || ''});
      }
    }
  }
  return out;
}

function rfAIFill(form) {
  const ta = el('textarea', {class: 'inp', rows: '6', placeholder: t('rp.aiPh'), 'aria-label': t('rp.aiT')});
  const notes = el('div', {class: 'muted'});
  modal({
    title: t('rp.aiT'), wide: true,
    body: el('div', {}, el('p', {text: t('rp.aiLead')}), ta, notes),
    buttons: [{label: t('c.cancel'), value: false}, {label: t('rp.aiGo'), primary: true, keep: true, fn: async (h) => {
      const text = ta.value.trim();
      if (!text) {
        ta.focus();
        return false;
      }
      const r = await aiRun('report_fill', {type: REP.type, text, fields: rfAIFields(form)}, null);
      if (!r) return false;
      const d = aiData(r);
      let n = 0;
      for (const [k, v] of Object.entries(d.fields || {})) {
        const val = String(v === null || v === undefined ? '' : v).trim();
        const inp = $('rf-' + k);
        if (!val || !inp || !form.contains(inp)) continue;
        if (inp.type === 'checkbox') inp.checked = /^(1|true|yes|да)$/i.test(val);
        else if (inp.type === 'hidden') {
          const b = form.querySelector(`[data-seg="${CSS.escape(k)}"][data-v="${CSS.escape(val)}"]`);
          if (!b) continue;
          b.click();
        } else setFval(inp, val);
        const box = inp.closest('.rf-f') || inp;
        box.classList.add('flash');
        n++;
      }
      put(notes, ...(d.notes || []).map((x) => el('div', {text: String(x)})));
      if (!n) {
        toast(t('rp.aiNone'));
        return false;
      }
      h.close(true);
      const prev = $('rfAIMeta');
      if (prev) prev.remove();
      const meta = el('div', {id: 'rfAIMeta'});
      meta.innerHTML = aiMetaHTML(r.res);
      form.prepend(meta);
      toast(t('rp.aiDone', n));
      rfUpdate(false);
      return true;
    }}],
  });
  setTimeout(() => ta.focus(), 40);
}

async function rfRemarks(how, btn, update) {
  const f = $('rf-remarks');
  if (!f) return;
  const text = f.value.trim();
  if (!text) {
    f.focus();
    return;
  }
  if (how === 'mt') {
    try {
      const r = await mtTranslate(text, 'auto', 'en');
      f.value = r.text;
      update();
    } catch (e) {
      if (e.message === 'nopack') {
        const box = $('rfRemBox');
        if (box) noPackBox(box, e, e.from, 'en', null, () => rfRemarks('ai', $('rfRemAI'), update));
      } else toastErr(e);
    }
    return;
  }
  const r = await aiRun('en_text', {text, purpose: 'remarks', type: REP.type}, btn);
  if (r && r.res && r.res.text) {
    f.value = r.res.text;
    update();
  }
}

// ---- drawing ----

function rpTabsHTML(cur) {
  return `<nav class="tabbar" id="rpKinds" data-tip="kinds">` +
    REP_KINDS.concat(['history']).map((k) => `<a class="tab${k === cur ? ' on' : ''}" href="#/reports/${k}"` +
      `${k === cur ? ' aria-current="page"' : ''}>${esc(t('rk.' + k))}</a>`).join('') + '</nav>';
}

function rpDraw(root, fields, keep) {
  const kind = REP.type;
  const fileMode = STATUS && STATUS.mode === 'file';
  const html = keep ? keep.html : !!P().htmlReports;
  root.innerHTML = rpTabsHTML(kind) +
    `<div class="rp-grid"><div class="card rp-form" id="rpForm" data-tip="form">` +
    `<div class="row rp-aibar">${aiBtnHTML('rpAIFill', t('rp.aiBtn'), 'sm')}</div>` +
    `<div class="rp-note muted" id="rfNote" hidden></div><form id="rfForm" autocomplete="off">${rfFormHTML(kind, fields)}</form>` +
    `<div id="rfRemBox"></div>` +
    `<section class="rf-sec"><h3>${esc(t('rs.rcp'))}</h3><div id="rpRcp"></div>` +
    fieldHTML({id: 'rpSubj', label: t('rf.subject'), value: keep ? keep.subject : ''}) +
    `<label class="rf-chk"><input type="checkbox" id="rpHtml"${html ? ' checked' : ''}> ${esc(t('rp.htmlTick'))}</label></section></div>` +
    `<div class="card rp-pv"><div class="rp-pvhead" id="rpPvHead"></div>` +
    `<div class="tabbar" id="rpPvTabs" hidden><button type="button" class="tab" data-pv="text">${esc(t('rp.pvText'))}</button>` +
    `<button type="button" class="tab" data-pv="html">HTML</button></div>` +
    `<pre class="rp-text" id="rpPvText"></pre><div class="rp-html" id="rpPvHtml" hidden></div>` +
    `<p class="muted" id="rpEst"></p><div class="row">` +
    `<button type="button" class="btn primary" id="btnDraft">${esc(t(fileMode ? 'rp.draftEml' : 'rp.draft'))}</button>` +
    `<button type="button" class="btn" id="btnCopy">${esc(t('rp.copy'))}</button></div></div></div>`;
  const form = $('rfForm');
  REP.form = form;
  const update = debounce(() => rfUpdate(false), 160);
  form.addEventListener('submit', (ev) => ev.preventDefault());
  form.addEventListener('input', update);
  form.addEventListener('change', update);
  bindInputs(form, update);
  form.addEventListener('click', (ev) => {
    const b = ev.target.closest && ev.target.closest('[data-seg]');
    if (!b) return;
    const inp = $('rf-' + b.dataset.seg);
    if (inp) inp.value = b.dataset.v;
    form.querySelectorAll(`[data-seg="${CSS.escape(b.dataset.seg)}"]`).forEach((x) => {
      x.classList.toggle('on', x === b);
      x.setAttribute('aria-pressed', String(x === b));
    });
    update();
  });
  REP.rcp = RcpEditor($('rpRcp'), keep ? keep.rcp : {to: [], cc: []}, {port: rfPortNow, onChange: () => {
    REP.rcpTouched = true;
    rfPreview();
  }});
  const subj = $('rpSubj');
  subj.addEventListener('input', () => {
    REP.subjEdited = subj.value.trim() !== '';
    rfPreview();
  });
  $('rpHtml').addEventListener('change', rfPreview);
  $('rpPvTabs').addEventListener('click', (ev) => {
    const b = ev.target.closest('[data-pv]');
    if (!b) return;
    REP.pvTab = b.dataset.pv;
    rfPreview();
  });
  onClick('btnDraft', () => rfAct('draft'));
  onClick('btnCopy', () => rfAct('copy'));
  onClick('rpAIFill', () => rfAIFill(form));
  const upd = () => rfUpdate(false);
  onClick('rfRemMT', () => rfRemarks('mt', $('rfRemMT'), upd));
  onClick('rfRemAI', () => rfRemarks('ai', $('rfRemAI'), upd));
  return form;
}

async function rpOpen(root, r, stale) {
  const kind = REP_KINDS.indexOf(r.sub) >= 0 ? r.sub : 'noon';
  Object.assign(REP, {type: kind, res: null, rcp: null, rcpTouched: false, subjEdited: false, pvTab: 'text',
    busy: false, auto: null, base: null, form: null});
  const q = new URLSearchParams();
  q.set('type', kind);
  for (const [k, v] of r.q) if (v !== '' && k !== 'type' && k !== 'from' && k !== 'snd' && !q.has(k)) q.set(k, v);
  let nr;
  try {
    nr = await api('/api/report/new?' + q.toString());
  } catch (e) {
    if (!stale()) put(root, el('div', {class: 'card err', text: errText(e)}));
    return;
  }
  let fields = Object.assign({}, (nr && nr.fields) || {});
  let auto = (nr && nr.auto) || null;
  const from = r.q.get('from');
  if (from) {
    try {
      const list = await api('/api/reports');
      const old = (list || []).find((x) => x && x.id === from);
      if (old) {
        const kept = Object.assign({}, old.fields || {});
        for (const k of RF_FROM_DROP) delete kept[k];
        for (const k of ['date', 'time', 'tz']) {
          if (fields[k] !== undefined) kept[k] = fields[k];
          else delete kept[k];
        }
        fields = kept;
        auto = null;
      }
    } catch (e) {
      toastErr(e);
    }
  }
  if (stale()) return;
  REP.auto = auto;
  const form = rpDraw(root, fields);
  await rfUpdate(true);
  if (stale()) return;
  REP.base = JSON.stringify(rfCollect(form));
  const update = () => rfUpdate(false);
  for (const hook of ['engRobHook', 'navReportHook']) {
    const fn = window[hook];
    if (typeof fn !== 'function' || (hook === 'navReportHook' && !REP.auto)) continue;
    try {
      fn(form, update);
    } catch (e) {
      console.error(e);
    }
  }
}

// ---- history ----

function rpStatus(s) {
  return s === 'copied' ? `<span class="tag">${esc(t('rp.st.copied'))}</span>`
    : `<span class="tag ok">${esc(t('rp.st.draft'))}</span>`;
}

function rpReportTz(rep) {
  const z = Number(rep.fields && rep.fields.tz);
  return rep.fields && rep.fields.tz !== undefined && rep.fields.tz !== '' && Number.isInteger(z) ? z : shipTz();
}

async function rpHistory(root, stale) {
  let list = [], failed = null;
  try {
    list = (await api('/api/reports')) || [];
  } catch (e) {
    failed = e;
  }
  if (stale()) return;
  root.innerHTML = rpTabsHTML('history') + `<div class="card rp-hist"><div class="row"><h3>${esc(t('rp.hist'))}</h3>` +
    `<button type="button" class="btn sm" id="rpExport">${esc(t('rp.export'))}</button></div><div id="rpHistBody"></div></div>`;
  onClick('rpExport', () => download('/api/reports/export.xlsx'));
  const body = $('rpHistBody');
  if (failed) {
    put(body, el('p', {class: 'err', role: 'alert', text: errText(failed)}));
    return;
  }
  if (!list.length) {
    put(body, el('p', {class: 'muted', text: t('rp.histNone')}));
    return;
  }
  body.innerHTML = `<table class="rp-tbl"><thead><tr><th>${esc(t('rp.col.kind'))}</th><th>${esc(t('rp.col.time'))}</th>` +
    `<th>${esc(t('rp.col.subj'))}</th><th>${esc(t('rp.col.st'))}</th></tr></thead><tbody>` +
    list.map((rep, i) => `<tr tabindex="0" data-i="${i}" data-id="${esc(rep.id)}"><td>${icon('reports').outerHTML || ''} ` +
      `${esc(has('rk.' + rep.type) ? t('rk.' + rep.type) : rep.type)}</td>` +
      `<td class="mono">${esc(fmtDateTime(rep.when, rpReportTz(rep)))} LT</td><td>${esc(rep.subject)}</td>` +
      `<td>${rpStatus(rep.status)}</td></tr>`).join('') + '</tbody></table>';
  const open = (ev) => {
    const tr = ev.target.closest('tr[data-i]');
    if (tr) rpOpenReport(list[Number(tr.dataset.i)], root, stale);
  };
  body.addEventListener('click', open);
  body.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter') open(ev);
  });
}

function rpOpenReport(rep, root, stale) {
  const lines = [el('div', {}, el('b', {text: t('rp.to') + ': '}), (rep.to || []).join('; ') || '—')];
  if ((rep.cc || []).length) lines.push(el('div', {}, el('b', {text: t('rp.cc') + ': '}), rep.cc.join('; ')));
  modal({
    title: rep.subject || '', wide: true,
    body: el('div', {class: 'rp-dlg'}, ...lines, el('pre', {class: 'rp-text', text: rep.text || ''})),
    buttons: [
      {label: t('rp.del'), danger: true, fn: async (h) => {
        if (!(await confirmBox(t('rp.del'), t('rp.delQ'), t('rp.del'), true))) return false;
        try {
          await api('/api/reports', {body: {delete: rep.id}});
        } catch (e) {
          toastErr(e);
          return false;
        }
        h.close();
        rpHistory(root, stale);
        return true;
      }},
      {label: t('rp.copy'), fn: async () => {
        toast((await copyText(rep.text || '')) ? t('rp.copied') : t('err.generic'));
        return false;
      }},
      {label: t('rp.newFrom'), primary: true, fn: () => go('#/reports/' + encodeURIComponent(rep.type) +
        '?from=' + encodeURIComponent(rep.id))},
    ],
  });
}

VIEWS.reports = {
  title: () => t('nav.reports'),
  sub: () => t('rp.sub'),
  async render(root, r, stale) {
    if (r.sub === 'history') {
      REP.form = null;
      await rpHistory(root, stale);
      return;
    }
    await rpOpen(root, r, stale);
  },
  relang(r) {
    const root = $('v-reports');
    if (!root) return;
    if (r.sub === 'history' || !REP.form) {
      rpHistory(root, () => false);
      return;
    }
    const keep = {rcp: REP.rcp ? {to: REP.rcp.to.slice(), cc: REP.rcp.cc.slice()} : null,
      subject: $('rpSubj') ? $('rpSubj').value : '', html: rfHtmlOn()};
    const touched = REP.rcpTouched;
    const fields = rfCollect(REP.form);
    rpDraw(root, fields, keep);
    REP.rcpTouched = touched;
    rfUpdate(false);
  },
  isDirty() {
    return !!(REP.form && REP.form.isConnected && REP.base !== null && JSON.stringify(rfCollect(REP.form)) !== REP.base);
  },
  leave() {
    REP.form = null;
  },
};

addI18n({
  'rp.sub': ['Всегда на английском, в классическом формате', 'Always in English, classic fixed-width format'],
  'rk.noon': ['Полуденный', 'Noon'],
  'rk.arrival': ['Приход', 'Arrival'],
  'rk.departure': ['Отход', 'Departure'],
  'rk.anchor': ['Якорь / дрейф', 'Anchor / drift'],
  'rk.nor': ['Нотис (NOR)', 'NOR'],
  'rk.eta': ['Уведомление ETA', 'ETA notice'],
  'rk.bunker': ['Бункеровка', 'Bunkers'],
  'rk.history': ['История', 'History'],
  'rs.timePos': ['Время и место', 'Time and position'],
  'rs.passage': ['Переход', 'Passage'],
  'rs.weather': ['Погода', 'Weather'],
  'rs.rob': ['Остатки на борту (ROB)', 'Remaining on board (ROB)'],
  'rs.remarks': ['Примечания', 'Remarks'],
  'rs.rcp': ['Получатели и тема', 'Recipients and subject'],
  'rs.port': ['Порт', 'Port'],
  'rs.events': ['События', 'Events'],
  'rs.drafts': ['Осадка и груз', 'Drafts and cargo'],
  'rs.nextPort': ['Следующий порт', 'Next port'],
  'rs.notice': ['Нотис', 'Notice'],
  'rs.notice.eta': ['Уведомление', 'Notice'],
  'rs.bunkering': ['Бункеровка', 'Bunkering'],
  'rs.anchorage': ['Стоянка', 'Anchorage / drifting'],
  'rf.date': ['Дата отчёта', 'Report date'],
  'rf.time': ['Время (судовое)', 'Time (ship)'],
  'rf.date.arrival': ['EOSP — дата', 'EOSP date'],
  'rf.time.arrival': ['EOSP — время', 'EOSP time'],
  'rf.date.departure': ['COSP — дата', 'COSP date'],
  'rf.time.departure': ['COSP — время', 'COSP time'],
  'rf.date.nor': ['NOR вручён — дата', 'NOR tendered — date'],
  'rf.time.nor': ['NOR — время', 'NOR — time'],
  'rf.date.bunker': ['Окончание — дата', 'Completed — date'],
  'rf.time.bunker': ['Время', 'Time'],
  'rf.tz': ['Часовой пояс', 'Time zone'],
  'rf.tz.eta': ['Время порта', 'Port time'],
  'rf.lat': ['Широта', 'Latitude'],
  'rf.lon': ['Долгота', 'Longitude'],
  'rf.course': ['Курс', 'Course'],
  'rf.voy': ['Рейс №', 'Voyage No.'],
  'rf.from': ['Откуда', 'From'],
  'rf.to': ['Куда', 'To'],
  'rf.steam': ['Время хода', 'Steaming'],
  'rf.dist': ['Пройдено', 'Distance run'],
  'rf.spd': ['Ср. скорость', 'Avg speed'],
  'rf.dtg': ['Осталось (DTG)', 'Dist. to go'],
  'rf.plSpd': ['Скорость ETA', 'ETA speed'],
  'rf.etaDate': ['ETA — дата', 'ETA date'],
  'rf.etaDate.eta': ['ETA — дата (время порта)', 'ETA date (port time)'],
  'rf.etaTime': ['ETA — время', 'ETA time'],
  'rf.windDir': ['Ветер', 'Wind'],
  'rf.windBf': ['Сила ветра', 'Wind force'],
  'rf.sea': ['Волнение', 'Sea state'],
  'rf.swellDir': ['Зыбь', 'Swell'],
  'rf.swellH': ['Высота зыби', 'Swell height'],
  'rf.remarks': ['Примечания (по-английски)', 'Remarks (in English)'],
  'rf.port': ['Порт', 'Port'],
  'rf.anchorage': ['Якорная стоянка', 'Anchorage'],
  'rf.anchDate': ['На якоре — дата', 'Anchored — date'],
  'rf.anchDate.anchor': ['На якоре / в дрейфе с — дата', 'Anchored / drifting since — date'],
  'rf.pobDate': ['Лоцман на борту — дата', 'Pilot on board — date'],
  'rf.afDate': ['Ошвартованы — дата', 'All fast — date'],
  'rf.llDate': ['Отдали концы — дата', 'Last line — date'],
  'rf.arrDate': ['Прибыли — дата', 'Arrived — date'],
  'rf.anchTime': ['время', 'time'],
  'rf.pobTime': ['время', 'time'],
  'rf.afTime': ['время', 'time'],
  'rf.llTime': ['время', 'time'],
  'rf.arrTime': ['время', 'time'],
  'rf.etbTime': ['время', 'time'],
  'rf.draftF': ['Осадка носом', 'Draft forward'],
  'rf.draftA': ['Осадка кормой', 'Draft aft'],
  'rf.cargo': ['Груз', 'Cargo'],
  'rf.cargoQty': ['Количество', 'Quantity'],
  'rf.nextPort': ['Следующий порт', 'Next port'],
  'rf.op': ['Операция', 'Operation'],
  'rf.op.load': ['Погрузка', 'Loading'],
  'rf.op.discharge': ['Выгрузка', 'Discharging'],
  'rf.place': ['Место (рейд, причал)', 'Place (anchorage, berth)'],
  'rf.place.eta': ['Куда (лоцманская станция, рейд)', 'Where (pilot station, anchorage)'],
  'rf.cpDate': ['Дата чартера (C/P)', 'Charter party date'],
  'rf.addressee': ['Кому адресован', 'Addressed to'],
  'rf.hours': ['Уведомление за', 'Notice'],
  'rf.reqBerth': ['Попросить сообщить постановку к причалу', 'Ask for berthing prospects'],
  'rf.reqPilot': ['Попросить подтвердить время лоцмана', 'Ask to confirm pilot boarding'],
  'rf.reqAgency': ['Спросить о предприходовых требованиях', 'Ask about pre-arrival requirements'],
  'rf.status': ['Состояние', 'Status'],
  'rf.status.anchored': ['На якоре', 'At anchor'],
  'rf.status.drifting': ['В дрейфе', 'Drifting'],
  'rf.anchor': ['Якорь, смычки', 'Anchor, shackles'],
  'rf.depth': ['Глубина', 'Depth'],
  'rf.etbDate': ['ETB — дата', 'ETB date'],
  'rf.grade': ['Сорт топлива', 'Grade'],
  'rf.qty': ['Получено', 'Received'],
  'rf.bdn': ['Номер BDN', 'BDN No.'],
  'rf.supplier': ['Поставщик / баржа', 'Supplier / barge'],
  'rf.density': ['Плотность при 15 °C', 'Density @15 °C'],
  'rf.sulphur': ['Сера', 'Sulphur'],
  'rf.robBefore': ['Остаток до', 'ROB before'],
  'rf.robAfter': ['Остаток после', 'ROB after'],
  'rf.consBy': ['Расход по потребителям (ГД, ДГ, котёл)', 'Consumption by consumer (ME, AE, boiler)'],
  'rf.subject': ['Тема письма', 'Subject'],
  'rf.vrb': ['переменный', 'variable'],
  'rf.calm': ['штиль', 'calm'],
  'rf.bfNames': ['штиль|тихий|лёгкий|слабый|умеренный|свежий|сильный|крепкий|очень крепкий|шторм|сильный шторм|жестокий шторм|ураган',
    'calm|light air|light breeze|gentle breeze|moderate breeze|fresh breeze|strong breeze|near gale|gale|strong gale|storm|violent storm|hurricane'],
  'rf.seaNames': ['штиль (зеркальное)|штиль (рябь)|гладкое|слабое|умеренное|неспокойное|бурное|сильное|очень сильное|исключительное',
    'calm (glassy)|calm (rippled)|smooth|slight|moderate|rough|very rough|high|very high|phenomenal'],
  'ru.h': ['ч', 'h'],
  'ru.NM': ['миль', 'NM'],
  'ru.kn': ['уз', 'kn'],
  'ru.m': ['м', 'm'],
  'ru.MT': ['т', 'MT'],
  'rm.req': ['Заполните это поле', 'Required'],
  'rm.num': ['Нужно число', 'Must be a number'],
  'rm.range': ['Допустимо от {0} до {1}', 'Allowed {0} to {1}'],
  'rm.datetime': ['Проверьте дату и время', 'Check the date and time'],
  'rm.date': ['Проверьте дату', 'Check the date'],
  'rm.order': ['Порядок событий нарушен — проверьте время', 'Events are out of order — check the times'],
  'rm.robreq': ['Укажите остатки хотя бы по одному сорту', 'Enter ROB for at least one grade'],
  'rm.negcons': ['Остаток больше прошлого — расход отрицательный. Была бункеровка? Добавьте её отчётом «Бункеровка».',
    'ROB is higher than before — negative consumption. Bunkered? Add a bunker report.'],
  'rm.fast': ['Очень высокая скорость — проверьте пройденное расстояние и время', 'Very high speed — check distance and time'],
  'rm.etapast': ['ETA уже в прошлом', 'ETA is in the past'],
  'rm.mismatch': ['«После» ≠ «до» + получено', '“After” ≠ “before” + received'],
  'rp.robNow': ['На борту сейчас', 'ROB now'],
  'rp.robPrev': ['Было в прошлом', 'Previous'],
  'rp.robCons': ['Расход', 'Consumed'],
  'rp.robBunk': ['+ бункер {0}', '+ bunkers {0}'],
  'rp.to': ['Кому', 'To'],
  'rp.cc': ['Копия', 'CC'],
  'rp.pvText': ['Текст', 'Text'],
  'rp.hist': ['История отчётов', 'Report history'],
  'rp.export': ['Выгрузить в Excel', 'Export to Excel'],
  'rp.col.kind': ['Отчёт', 'Report'],
  'rp.col.time': ['Время отчёта', 'Report time'],
  'rp.col.subj': ['Тема', 'Subject'],
  'rp.col.st': ['Состояние', 'Status'],
  'rp.newFrom': ['Новый на основе этого', 'New based on this one'],
  'rp.del': ['Удалить', 'Delete'],
  'rp.delQ': ['Удалить этот отчёт из истории?', 'Delete this report from history?'],
  'rp.histNone': ['Отчётов пока нет — выберите вид отчёта выше и создайте черновик.',
    'No reports yet — choose a report type above and create the draft.'],
  'rp.st.copied': ['скопирован', 'copied'],
  'rp.st.draft': ['черновик в Outlook', 'Outlook draft'],
  'rp.prevFrom': ['Расчёт от прошлого отчёта: {0}, {1} LT', 'Calculated from the previous report: {0}, {1} LT'],
  'rp.first': ['Это первый отчёт — расстояние и скорость введите сами, дальше посчитаю.',
    'First report — enter distance and speed; next time I will calculate them.'],
  'rp.clock': ['Часы переведены на {0} с прошлого отчёта — время хода учтено.',
    'Clocks changed by {0} since the last report — steaming time accounts for it.'],
  'rp.pk.noon': ['Полуденный', 'Noon'],
  'rp.pk.arrival': ['Приход', 'Arrival'],
  'rp.pk.departure': ['Отход', 'Departure'],
  'rp.pk.anchor': ['На якоре', 'Anchorage'],
  'rp.pk.bunker': ['Бункеровка', 'Bunkers'],
  'rp.draft': ['Создать черновик в Outlook', 'Create draft in Outlook'],
  'rp.draftEml': ['Создать черновик (.eml)', 'Create draft (.eml)'],
  'rp.copy': ['Копировать текст', 'Copy text'],
  'rp.copied': ['Текст отчёта скопирован', 'Report text copied'],
  'rp.notStored': ['Отчёт не сохранён в истории — следующий посчитается от прежнего: {0}',
    'The report was not stored in the history — the next one will count from an older one: {0}'],
  'rp.fixFields': ['Исправьте выделенные поля', 'Fix the highlighted fields'],
  'rp.invalid': ['Проверьте выделенные поля отчёта.', 'Please check the highlighted report fields.'],
  'rp.htmlTick': ['Добавить HTML-таблицу (в Outlook смотрится лучше)', 'Add an HTML table version (nicer in Outlook)'],
  'rp.aiBtn': ['Заполнить из заметок (ИИ)', 'Fill from notes (AI)'],
  'rp.aiT': ['Заполнить отчёт из заметок', 'Fill the report from notes'],
  'rp.aiLead': ['Вставьте или надиктуйте заметки вахты на любом языке — ИИ разнесёт их по полям. Чего нет — останется пустым.',
    'Paste or dictate the watch notes in any language — AI puts them into the fields. Missing fields stay empty.'],
  'rp.aiGo': ['Заполнить', 'Fill in'],
  'rp.aiDone': ['Заполнено полей: {0} — проверьте их (подсвечены)', 'Fields filled: {0} — check them (highlighted)'],
  'rp.aiNone': ['В заметках не нашёл значений для этой формы.', 'No values for this form were found in the notes.'],
  'rp.aiPh': ['Например: в полдень 12°34,5 N 103°45,2 E, курс 062, ветер SW 6 баллов, зыбь 3 м, мазут 774,6, газойль 92,1, масло 1180, вода 145',
    'E.g.: noon 12 34.5N 103 45.2E, course 062, wind SW BF 6, swell 3 m, VLSFO 774.6, MGO 92.1, LO 1180, FW 145'],
  'rp.remMT': ['→ англ. (без интернета)', '→ English (offline)'],
  'rp.remAI': ['По-английски (ИИ)', 'In English (AI)'],
});
