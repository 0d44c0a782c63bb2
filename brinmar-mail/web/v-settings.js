// The settings screen (the ship profile in one form, the AI helper, translation packs, updates
// and the data tools, with the detection summary) and the Outlook connection check.
'use strict';

var SET = {prof: null, snap: '', ai: null, aiEdit: null, aiDirty: false, health: null, polls: 0, timer: null};

const SUBJ_TYPES = ['noon', 'arrival', 'departure', 'anchor', 'nor', 'eta', 'bunker'];
// Number fields: id, profile member, label key, range, fallback, rounding.
const SET_NUMS = [['s-deadlineRemindH', 'deadlineRemindH', 'st.leadH', 0, 168, 2, false],
  ['s-linkKbps', 'linkKbps', 'st.kbps', 1, 1000000, 400, true],
  ['s-tariffPerMB', 'tariffPerMB', 'st.tariff', 0, 100000, 0, false],
  ['s-scanDays', 'scanDays', 'st.scanDays', 1, 120, 14, true]];
const SET_TEXTS = ['prefix', 'vessel', 'callSign', 'flag', 'company', 'master', 'signature', 'noonRemindAt',
  'briefAt', 'link', 'currency', 'outlookMode', 'account', 'myLang', 'shipSystem'];
const SET_CHECKS = ['noonRemind', 'briefOn', 'htmlReports', 'readBodies', 'autoTr'];
const MY_LANGS = ['', 'en', 'ru', 'zh', 'es', 'fr', 'de', 'tr', 'uk', 'fil', 'hi'];

const deep = (v) => JSON.parse(JSON.stringify(v === undefined ? null : v));
const num = (text) => Number(String(text).replace(',', '.'));

// The form collected into a copy of the profile.
function setCollect(root) {
  const p = deep(SET.prof) || {};
  const f = (id) => root.querySelector('#' + id);
  for (const k of SET_TEXTS) if (f('s-' + k)) p[k] = fval(f('s-' + k));
  for (const k of SET_CHECKS) if (f('s-' + k)) p[k] = f('s-' + k).checked;
  if (f('s-imo')) p.imo = fval(f('s-imo')).replace(/\D/g, '');
  if (f('s-tz')) p.tz = parseInt(f('s-tz').value, 10) || 0;
  for (const [id, key, , , , dflt, round] of SET_NUMS) {
    if (!f(id)) continue;
    const v = num(fval(f(id)));
    p[key] = Number.isFinite(v) && fval(f(id)) !== '' ? (round ? Math.round(v) : v) : dflt;
  }
  if (f('s-limitKB')) p.limitKB = parseInt(f('s-limitKB').value, 10) || 2048;
  if (f('s-certWarnDays')) p.certWarnDays = splitList(fval(f('s-certWarnDays'))).map(Number).filter((n) => n > 0);
  if (f('s-prioritySenders')) p.prioritySenders = splitList(fval(f('s-prioritySenders')));
  const subj = {};
  for (const ty of SUBJ_TYPES) {
    const v = f('s-subj-' + ty) ? fval(f('s-subj-' + ty)) : '';
    if (v) subj[ty] = v;
  }
  p.subjects = subj;
  if (root.querySelector('#setGroups')) p.groups = collectGroups(root.querySelector('#setGroups'), SET.prof.groups);
  return p;
}

// The first failing save check: [field id, message] or null.
function setCheck(root) {
  const f = (id) => root.querySelector('#' + id);
  const imo = imoCheck(fval(f('s-imo')));
  if (imo === 'len') return ['s-imo', t('wz.imoLen')];
  if (imo === 'digit') return ['s-imo', t('wz.imoDigit')];
  if (!fval(f('s-vessel'))) return ['s-vessel', t('st.needVessel')];
  const days = splitList(fval(f('s-certWarnDays')));
  if (days.some((d) => !/^\d{1,3}$/.test(d) || Number(d) < 1 || Number(d) > 730)) {
    return ['s-certWarnDays', t('st.badDays')];
  }
  for (const [id, , label, lo, hi] of SET_NUMS) {
    const v = fval(f(id));
    if (v === '') continue;
    if (!/^\d+([.,]\d+)?$/.test(v) || num(v) < lo || num(v) > hi) return [id, t('st.badNum', t(label))];
  }
  return null;
}

function setMark(root, id, msg) {
  const n = root.querySelector('#' + id);
  if (!n) return;
  if (typeof tabReveal === 'function') tabReveal(n, true);
  n.classList.add('bad');
  n.addEventListener('input', () => n.classList.remove('bad'), {once: true});
  n.scrollIntoView({block: 'center'});
  n.focus();
  toast(msg, {err: true});
}

function opts(list, label) {
  return list.map((v) => [v, label(v)]);
}

function card(id, tab, title, body) {
  return `<section class="card" id="set-${id}" data-tab="${tab}"><h3>${esc(title)}</h3>${body}</section>`;
}

const isDefault = {
  time: (p) => Number(p.deadlineRemindH) === 2 && JSON.stringify(p.certWarnDays) === '[90,60,30]',
  subjects: (p) => !Object.keys(p.subjects || {}).length && !p.htmlReports,
  dl: (p) => Number(p.scanDays) === 14 && p.readBodies !== false,
  outlook: (p) => (p.outlookMode || 'auto') === 'auto',
};

function subjLine(p) {
  const v = String(p.vessel || '').trim();
  const d = new Date(nowMs());
  const date = fmtDate(d.toISOString());
  return t('st.subjAuto', (p.prefix ? p.prefix + ' ' : '') + (v ? v.toUpperCase() : '…') + ' / Noon Report / ' + date);
}

function outlookLine(p) {
  const st = STATUS || (STATE && STATE.status) || {};
  const mode = st.mode === 'file' ? t('st.eml') : st.versionName || t('st.classic');
  return t('st.outlookAuto', mode, p.account || t('st.outlookDefault'));
}

function accountOpts() {
  const st = STATUS || (STATE && STATE.status) || {};
  const accs = Array.isArray(st.accounts) ? st.accounts : [];
  return [['', t('st.outlookDefault')]].concat(accs.map((a) => [a.smtp || a.name,
    (a.smtp || a.name) + (a.type ? ' (' + a.type + ')' : '')]));
}

function setFormHTML(p) {
  const F = (o) => fieldHTML(Object.assign({}, o, {value: o.value !== undefined ? o.value : p[o.key]}));
  const chk = (key, label) => `<label class="chk"><input type="checkbox" id="s-${key}"${p[key] ? ' checked' : ''}> ${esc(label)}</label>`;
  const ship = F({id: 's-prefix', key: 'prefix', kind: 'select', label: t('wz.prefix'),
    opts: opts(PREFIXES, (x) => x || '—')}) + F({id: 's-vessel', key: 'vessel', label: t('wz.vessel'), max: 60}) +
    F({id: 's-imo', key: 'imo', label: t('wz.imo'), max: 7}) + F({id: 's-callSign', key: 'callSign', label: t('wz.callSign')}) +
    F({id: 's-flag', key: 'flag', label: t('wz.flag')}) + F({id: 's-company', key: 'company', label: t('wz.company')});
  const master = F({id: 's-master', key: 'master', label: t('wz.master')}) +
    F({id: 's-signature', key: 'signature', kind: 'textarea', rows: 4, label: t('wz.signature'), hint: t('st.sigHint')});
  const time = F({id: 's-tz', key: 'tz', kind: 'select', label: t('time.zone'), opts: zoneOptions(TZ_OPTS, p.tz)}) +
    chk('noonRemind', t('wz.noon')) + F({id: 's-noonRemindAt', key: 'noonRemindAt', kind: 'time', label: t('wz.noonAt')}) +
    chk('briefOn', t('wz.brief')) + F({id: 's-briefAt', key: 'briefAt', kind: 'time', label: t('wz.briefAt')}) +
    advHTML('adv-time', F({id: 's-deadlineRemindH', key: 'deadlineRemindH', kind: 'number', label: t('st.leadH'), unit: t('st.h')}) +
      F({id: 's-certWarnDays', value: (p.certWarnDays || []).join(', '), label: t('st.certDays')}), !isDefault.time(p));
  const contacts = `<div id="setGroups">${groupCardsHTML(p.groups)}</div>` +
    `<button type="button" class="btn sm" id="setAddGroup">${esc(t('gc.add'))}</button>` +
    F({id: 's-prioritySenders', value: (p.prioritySenders || []).join(', '), label: t('wz.prio')});
  const defs = (STATE && STATE.defaultSubjects) || {};
  const subjects = `<p class="muted" id="setSubjLine">${esc(subjLine(p))}</p>` +
    advHTML('adv-subj', SUBJ_TYPES.map((ty) => F({id: 's-subj-' + ty, value: (p.subjects || {})[ty] || '',
      label: t('rep.' + ty), ph: defs[ty] || ''})).join('') +
      `<p class="fld-h">${esc(t('st.subjFields'))} {VESSEL} {IMO} {CALLSIGN} {VOY} {DATE} {TIME} {PORT} {NEXTPORT} {HOURS} {GRADE} {TYPE}</p>` +
      chk('htmlReports', t('st.html')), !isDefault.subjects(p));
  const link = F({id: 's-link', key: 'link', kind: 'select', label: t('st.link'), opts: opts(LINK_IDS, linkName)}) +
    F({id: 's-linkKbps', key: 'linkKbps', kind: 'number', step: 50, label: t('st.kbps'), unit: 'kbit/s'}) +
    F({id: 's-limitKB', key: 'limitKB', kind: 'select', label: t('wz.limit'), opts: opts(LIMITS, (k) => fmtSize(k * 1024))}) +
    F({id: 's-tariffPerMB', key: 'tariffPerMB', kind: 'number', step: 0.5, label: t('st.tariff')}) +
    F({id: 's-currency', key: 'currency', kind: 'select', label: t('wz.currency'), opts: opts(CURRENCIES, (x) => x)});
  const dl = `<p class="muted">${esc(t('st.dlLine', p.scanDays || 14))}</p>` +
    advHTML('adv-dl', F({id: 's-scanDays', key: 'scanDays', kind: 'number', label: t('st.scanDays')}) +
      chk('readBodies', t('st.readBodies')), !isDefault.dl(p));
  const outlook = `<p class="muted">${esc(outlookLine(p))}</p>` +
    advHTML('adv-outlook', `<input type="hidden" id="s-outlookMode" value="${esc(p.outlookMode || 'auto')}">` +
      '<div class="row" role="group">' + [['auto', 'st.modeAuto'], ['outlook', 'wz.modeOutlook'], ['file', 'st.eml']]
      .map(([m, k]) => `<button type="button" class="btn sm${(p.outlookMode || 'auto') === m ? ' primary' : ''}" ` +
        `data-omode="${m}" aria-pressed="${(p.outlookMode || 'auto') === m}">${esc(t(k))}</button>`).join('') + '</div>' +
      (accountOpts().length > 1 ? F({id: 's-account', key: 'account', kind: 'select', label: t('wz.account'), opts: accountOpts()}) : ''),
    !isDefault.outlook(p)) + `<a href="#/diag">${esc(t('nav.diag'))}</a>`;
  const lang = F({id: 's-myLang', key: 'myLang', kind: 'select', label: t('st.myLang'),
    opts: opts(MY_LANGS, (x) => (x ? x.toUpperCase() : '—'))}) + chk('autoTr', t('st.autoTr')) +
    '<div id="setMt"></div>';
  const docs = docsOn() ? card('docs', 'ai', t('st.docs'), `<p class="muted">${esc(t('st.docsText'))}</p>` +
    `<a href="#/docs/settings">${esc(t('st.docsSettings'))}</a> · <a href="#/docs/diag">${esc(t('st.docsDiag'))}</a>` +
    `<p><button type="button" class="btn sm" data-folder="docs">${esc(t('st.openFolder'))}</button> ` +
    `<span class="muted">${esc((STATE.docs && STATE.docs.root) || '')}</span></p>`) : '';
  const sources = F({id: 's-shipSystem', key: 'shipSystem', kind: 'select', label: t('st.shipSystem'),
    opts: opts([''].concat(Object.keys(SRC_SYS)), (x) => (x ? srcSysName(x) + ' — ' + srcSysLine(x) : t('st.sysNone')))}) +
    `<p class="muted">${esc(t('st.sysText'))}</p><a href="#/sources">${esc(t('st.sysOpen'))}</a>`;
  const data = `<div class="row"><button type="button" class="btn sm" id="setExport">${esc(t('st.export'))}</button>` +
    `<label class="btn sm">${esc(t('st.import'))}<input type="file" id="setImport" accept=".json,application/json" hidden></label>` +
    `<button type="button" class="btn sm" id="setXlsx">${esc(t('st.xlsx'))}</button>` +
    `<a class="btn sm ghost" href="#/handover">${esc(t('nav.handover'))}</a></div>` +
    `<p class="muted">${esc((STATE && STATE.dataDir) || '')}</p><div class="row">` +
    ['data', 'backups', 'drafts'].map((w) => `<button type="button" class="btn sm" data-folder="${w}">${esc(t('st.folder.' + w))}</button>`).join('') +
    `</div><a href="#/setup/1">${esc(t('sh.miSetup'))}</a>`;
  return `<div id="setSummary" data-tab-after hidden></div>` +
    card('ship', 'ship', t('st.ship'), ship) + card('master', 'ship', t('st.master'), master) +
    card('time', 'ship', t('st.time'), time) + card('contacts', 'mail', t('st.contacts'), contacts) +
    card('subjects', 'mail', t('st.subjects'), subjects) + card('link', 'pos', t('st.linkCard'), link) +
    card('dl', 'mail', t('st.dl'), dl) + card('outlook', 'mail', 'Outlook', outlook) +
    card('ai', 'ai', t('st.ai'), '<div id="setAi"></div>') + card('lang', 'ai', t('st.lang'), lang) + docs +
    card('sources', 'prog', t('st.sources'), sources) + card('upd', 'prog', t('st.upd'), '<div id="setUpd"></div>') +
    card('data', 'prog', t('st.data'), data) +
    `<div class="set-save"><button type="button" class="btn primary" id="btnSave">${esc(t('st.save'))}</button></div>`;
}

// ---- AI card ----

// What "Save settings" posts for the AI card's choices `e`, given the AI state `ai`.
function aiBody(e, ai) {
  const s = ai || {};
  const body = {enabled: !!e.enabled, provider: e.provider};
  if (e.proxy || s.proxy) body.proxy = e.proxy;
  if (e.provider === 'brinmar') return body;
  const gem = e.provider === 'gemini';
  const b = num(String(e.budget).trim());
  body.budgetUSD = String(e.budget).trim() !== '' && Number.isFinite(b) && b >= 0 ? b : Number(s.budgetUSD) || 0;
  body[gem ? 'gModel' : 'model'] = gem ? e.gModel : e.model;
  if (String(e.key || '').trim()) body[gem ? 'gKey' : 'key'] = String(e.key).trim();
  body.images = !!e.images;
  return body;
}

// The budget field's check: empty or a number of at least 0.
function aiBudgetOk(text) {
  const v = String(text === undefined || text === null ? '' : text).trim();
  return v === '' || /^\d+([.,]\d+)?$/.test(v);
}

// The month's usage: requests and traffic, and the cost for an own-key provider.
function aiUsageText(u, own) {
  const x = u || {};
  const parts = [t('st.aiCalls', fmtNum(Number(x.calls) || 0, 0, true))];
  if (own) parts.push(fmtMoney(Number(x.usd) || 0, 'USD'));
  parts.push(t('st.aiTraffic', fmtSize(Number(x.bytes) || 0)));
  return t('st.aiUsage', parts.join(', '));
}

// The relay state line of the built-in AI from the `server` member of /api/ai/server.
function aiServerText(srv) {
  if (!srv) return '';
  if (srv.ok) return t('st.aiSrvOk', srv.left === undefined ? '?' : srv.left, srv.perShip === undefined ? '?' : srv.perShip);
  if (srv.err === 'ai_net') return t('st.aiSrvNet');
  return t('st.aiSrvDown');
}

function msText(ms) {
  const v = Math.max(0, Math.round(Number(ms) || 0));
  return v < 1000 ? v + (L === 'ru' ? ' мс' : ' ms') : fmtNum(v / 1000, 1, true) + (L === 'ru' ? ' с' : ' s');
}

function aiModelName(m) {
  const price = m.free ? t('st.aiFree') : '$' + fmtNum(Number(m.in) || 0, 2, true) + ' / $' +
    fmtNum(Number(m.out) || 0, 2, true) + ' ' + t('st.aiPerM');
  return String(m.name || m.id) + ' · ' + price;
}

async function aiServerLoad(box, force) {
  const line = box.querySelector('#ai-srv');
  if (!line) return;
  try {
    const v = await api('/api/ai/server' + (force ? '?force=1' : ''));
    line.textContent = v && v.builtin ? aiServerText(v.server) : '';
  } catch (e) {
    line.textContent = '';  // the relay state is unknown: no line
  }
  line.hidden = !line.textContent;
}

function aiCardDraw(root) {
  const box = root.querySelector('#setAi');
  if (!box) return;
  const ai = SET.ai || {};
  const e = SET.aiEdit || (SET.aiEdit = {enabled: !!ai.enabled, provider: ai.provider || 'anthropic', key: '',
    proxy: ai.proxy || '', model: ai.model || '', gModel: ai.gModel || '',
    budget: ai.budgetUSD === undefined ? '' : String(ai.budgetUSD), images: !!ai.images});
  const provs = (ai.builtin ? ['brinmar'] : []).concat(['anthropic', 'gemini']);
  const own = e.provider !== 'brinmar';
  const gem = e.provider === 'gemini';
  const keyTail = ((ai.keys || {})[e.provider]) || '';
  const models = (Array.isArray(ai.models) ? ai.models : []).filter((m) => m && m.provider === e.provider);
  const cur = gem ? e.gModel : e.model;
  const modelOpts = models.map((m) => [m.id, aiModelName(m)]);
  if (cur && !models.some((m) => m.id === cur)) modelOpts.unshift([cur, cur]);
  const proxy = fieldHTML({id: 'ai-proxy', label: t('st.aiProxy'), value: e.proxy, ph: 'http://host:3128'});
  let body = (ai.demo ? `<p class="box info" id="ai-demo"><b>${esc(t('sb.aiDemo'))}</b> — ${esc(t('st.aiDemo'))}</p>` : '') +
    `<label class="chk"><input type="checkbox" id="ai-on"${e.enabled ? ' checked' : ''}> ${esc(t('st.aiOn'))}</label>` +
    fieldHTML({id: 'ai-provider', kind: 'select', label: t('st.aiProvider'), value: e.provider,
      opts: provs.map((x) => [x, x === 'brinmar' ? t('st.aiBuiltin') : x === 'anthropic' ? 'Anthropic' : 'Gemini'])});
  if (!own) {
    body += `<p class="muted">${esc(t('st.aiBuiltinText'))}</p><p class="muted" id="ai-srv" hidden></p>` +
      advHTML('adv-ai', proxy, !!e.proxy);
  } else {
    body += `<label class="fld"><span class="fld-l">${esc(t('st.aiKey'))}</span>` +
      `<input class="inp" type="password" id="ai-key" autocomplete="off" value="${esc(e.key)}"` +
      (keyTail ? ` placeholder="${esc(t('st.aiKeySaved', keyTail))}"` : '') + '></label>' +
      (modelOpts.length ? fieldHTML({id: 'ai-model', kind: 'select', label: t('st.aiModel'), value: cur, opts: modelOpts}) : '') +
      fieldHTML({id: 'ai-budget', kind: 'number', step: 1, label: t('st.aiBudget'), value: e.budget, unit: 'USD'}) +
      advHTML('adv-ai', proxy, !!e.proxy) +
      `<label class="chk"><input type="checkbox" id="ai-images"${e.images ? ' checked' : ''}> ${esc(t('st.aiImages'))}</label>` +
      (gem ? `<p class="warn">${esc(t('st.aiGemFree'))}</p>` : '') +
      `<p class="muted">${esc(t('st.aiCountry'))}</p>`;
  }
  body += `<div class="row"><button type="button" class="btn sm" id="ai-test">${esc(t(own ? 'st.aiTestKey' : 'st.aiTest'))}</button>` +
    (own && keyTail ? `<button type="button" class="btn sm ghost" id="ai-rmkey">${esc(t('st.aiRmKey'))}</button>` : '') +
    '</div><p id="ai-out" hidden></p>' +
    `<p class="muted" id="ai-usage">${esc(aiUsageText(ai.usage, own))}</p>` +
    (SET.aiErr ? `<p class="err">${esc(SET.aiErr)}</p>` : '');
  box.innerHTML = body;
  bindInputs(box);
  const q = (id) => box.querySelector('#' + id);
  const mark = () => {
    SET.aiDirty = true;
    e.enabled = q('ai-on').checked;
    e.provider = q('ai-provider').value;
    if (q('ai-key')) e.key = q('ai-key').value;
    if (q('ai-model')) e[gem ? 'gModel' : 'model'] = q('ai-model').value;
    if (q('ai-budget')) e.budget = q('ai-budget').value;
    if (q('ai-images')) e.images = q('ai-images').checked;
    e.proxy = q('ai-proxy').value.trim();
  };
  box.querySelectorAll('input, select').forEach((n) => n.addEventListener('input', mark));
  q('ai-provider').addEventListener('change', () => {
    mark();
    aiCardDraw(root);
  });
  const out = (cls, text) => {
    q('ai-out').className = cls;
    q('ai-out').textContent = text;
    q('ai-out').hidden = false;
  };
  q('ai-test').addEventListener('click', () => once(q('ai-test'), async () => {
    try {
      if (!aiBudgetOk(e.budget)) throw new Error(t('st.badNum', t('st.aiBudget')));
      await aiSave();
      const v = await api('/api/ai/test', {body: {}});
      out('ok', t(own ? 'st.aiKeyWorks' : 'st.aiWorks', msText(v && v.ms)));
    } catch (x) {
      out('err', errText(x));
    }
    if (!own) aiServerLoad(box, true);
  }));
  if (q('ai-rmkey')) {
    q('ai-rmkey').addEventListener('click', () => once(q('ai-rmkey'), async () => {
      try {
        const v = await api('/api/ai/config', {body: {[gem ? 'gKey' : 'key']: '-'}});
        if (v && typeof v === 'object') SET.ai = v;
        if (STATE) STATE.ai = SET.ai;
        aiCardDraw(root);
      } catch (x) {
        out('err', errText(x));
      }
    }));
  }
  if (!own) aiServerLoad(box, false);
}

async function aiSave() {
  const e = SET.aiEdit;
  const v = await api('/api/ai/config', {body: aiBody(e, SET.ai)});
  if (v && typeof v === 'object') SET.ai = v;
  if (STATE) STATE.ai = SET.ai;
  e.key = '';
  const k = document.getElementById('ai-key');
  if (k) k.value = '';
  SET.aiDirty = false;
}

// ---- updates card ----

var SET_UPD = {timer: null};

async function updPost(path, body) {
  const v = await api(path, {body: body === undefined ? {} : body});
  if (typeof updTake === 'function' && v && typeof v === 'object' && v.current !== undefined) updTake(v);
  return v;
}

async function updCardDraw(root) {
  const box = root.querySelector('#setUpd');
  if (!box) return;
  clearTimeout(SET_UPD.timer);
  let st;
  try {
    st = await api('/api/update');
  } catch (e) {
    put(box, el('p', {class: 'muted', text: t('st.version', BQX.version || '')}), el('p', {class: 'err', text: errText(e)}));
    return;
  }
  if (typeof updTake === 'function') updTake(st);
  const kids = [el('p', {class: 'muted', text: t('st.version', st.current || BQX.version || '') +
    (toMs(st.checked) ? ' · ' + t('st.updChecked', fmtDateTime(st.checked)) : '')})];
  const redraw = () => updCardDraw(root);
  const act = (label, fn, primary) => {
    const b = el('button', {type: 'button', class: 'btn sm' + (primary ? ' primary' : ''), text: label});
    b.addEventListener('click', () => once(b, async () => {
      try {
        await fn();
      } catch (e) {
        toastErr(e);
      }
      redraw();
    }));
    return b;
  };
  if (st.store) {
    kids.push(el('p', {class: 'muted', text: t('st.updStore')}));
    put(box, ...kids);
    return;
  }
  if (st.unset) kids.push(el('p', {class: 'muted', id: 'setUpdUnset', text: t('e.upd_unset')}));
  if (st.err) kids.push(el('p', {class: 'err', text: has('e.' + st.err) ? t('e.' + st.err) : t('upd.failed')}));
  const u = st.update;
  if (u) {
    const notes = L === 'ru' ? u.notesRu : u.notesEn;
    kids.push(el('p', {}, el('b', {text: t('r.update', u.version)}), u.date ? ' · ' + fmtDate(u.date) : ''),
      notes ? el('p', {class: 'upd-notes', text: notes}) : null,
      el('p', {class: 'muted', text: fmtSize(u.size) + (u.seconds ? ' · ' + fmtSecs(u.seconds) : '') +
        (hasTariff() && u.cost ? ' · ' + fmtMoney(u.cost, u.currency || P().currency) : '')}));
    if (st.phase === 'downloading') {
      const pct = st.total > 0 ? Math.round((100 * st.done) / st.total) : 0;
      kids.push(typeof updBar === 'function' ? updBar(pct) : el('span', {text: pct + '%'}),
        act(t('c.cancel'), () => updPost('/api/update/cancel')));
      SET_UPD.timer = setTimeout(() => ROUTE.name === 'settings' && redraw(), 1000);
    } else if (st.phase === 'ready') {
      kids.push(act(t('st.updInstall'), setInstallUpdate, true));
    } else if (st.phase !== 'installing') {
      kids.push(act(t('st.updDownload'), () => updPost('/api/update/download'), true));
    }
  }
  const file = el('input', {type: 'file', accept: '.bxupdate', hidden: true});
  file.addEventListener('change', async () => {
    const f = file.files && file.files[0];
    file.value = '';
    if (!f) return;
    try {
      const r = await fetch('/api/update/file', {method: 'POST', headers: {'X-BQX': BQX.token || ''}, body: f});
      if (!r.ok) throw apiError((await r.json().catch(() => null) || {}).error || {code: 'http'}, r.status);
    } catch (e) {
      toastErr(e);
    }
    redraw();
  });
  kids.push(el('div', {class: 'row'}, !st.unset && act(t('sh.miUpd'), () => updPost('/api/update/check')),
    el('label', {class: 'btn sm ghost'}, t('st.updFile'), file)));
  put(box, ...kids);
}

// The install flow: confirmation, the install route, then the start page is asked every
// second from 1.5 s on until it carries another version (reload), at most 90 s.
async function setInstallUpdate() {
  const v = UPD && UPD.available;
  if (!(await confirmBox(t('st.updInstall'), t('st.updAsk', v || ''), t('st.updInstall')))) return;
  await api('/api/update/install', {body: {}});
  const wait = modal({title: t('st.updWaitT'), body: t('st.updWait')});
  const started = Date.now();
  const ask = async () => {
    try {
      const html = await (await fetch('/', {cache: 'no-store'})).text();
      const m = /"version":"([^"]+)"/.exec(html);
      if (m && m[1] !== BQX.version) {
        window.location.reload();
        return;
      }
    } catch (e) {
      /* the old process has ended, the new one not yet listening */
    }
    if (Date.now() - started > 90000) {
      put(wait.el.querySelector('.modal-body'), el('p', {class: 'err', text: t('st.updGone')}));
      return;
    }
    setTimeout(ask, 1000);
  };
  setTimeout(ask, 1500);
}

// ---- handover notes ----

// The handover-notes window: written by the AI in the chosen language, edited, copied or put
// into a new e-mail.
function handoverNotes() {
  let lang = L;
  const text = el('textarea', {class: 'inp', rows: '16', 'aria-label': t('ho.text')});
  const sel = el('select', {class: 'inp', 'aria-label': t('ho.lang')},
    el('option', {value: 'en', text: 'English', selected: lang === 'en'}),
    el('option', {value: 'ru', text: 'Русский', selected: lang === 'ru'}));
  sel.addEventListener('change', () => (lang = sel.value));
  const write = el('button', {type: 'button', class: 'btn sm', text: t('ho.write')});
  const meta = el('div', {class: 'ho-meta'});
  write.addEventListener('click', () => once(write, async () => {
    const r = await aiRun('handover', {lang}, write);
    if (!r) return;
    text.value = String((r.res && r.res.text) || '');
    meta.innerHTML = aiMetaHTML(r.res);
  }));
  return modal({title: t('ho.title'), wide: true, body: el('div', {}, el('div', {class: 'row'}, sel, write), text, meta),
    buttons: [
      {label: t('ho.copy'), keep: true, fn: async () => toast(t((await copyText(text.value)) ? 'ho.copied' : 'err.generic'))},
      {label: t('ho.mail'), primary: true, fn: async () => {
        try {
          draftToast(await api('/api/draft', {body: {subject: t('ho.subject', vesselShown()), body: text.value}}), 1);
        } catch (e) {
          toastErr(e);
          return false;
        }
      }},
    ]});
}

// ---- translation packs ----

var SET_MT = {timer: null, code: '', dirs: {toEn: true, fromEn: true}};

// A language's name in the interface language, else its code.
function mtLangName(code) {
  try {
    const n = new Intl.DisplayNames([L === 'ru' ? 'ru' : 'en'], {type: 'language'}).of(code);
    if (n && n !== code) return n.charAt(0).toUpperCase() + n.slice(1);
  } catch (e) {
    /* not a language tag */
  }
  return String(code || '');
}

// Bytes of the chosen directions of a catalogue entry.
function mtDirsSize(entry, dirs) {
  return ['toEn', 'fromEn'].reduce((sum, d) => sum + (dirs[d] && entry && entry[d] > 0 ? Number(entry[d]) : 0), 0);
}

// The pairs "Export" sends: the checked ones, or every downloaded pack when none is checked.
function mtExportPairs(packs, checked) {
  const own = packs.filter((pk) => !pk.builtin).map((pk) => pk.pair);
  const pick = own.filter((p) => checked.includes(p));
  return pick.length ? pick : own;
}

async function mtCardDraw(root) {
  const box = root.querySelector('#setMt');
  if (!box) return;
  clearTimeout(SET_MT.timer);
  let v;
  try {
    v = await api('/api/mt');
  } catch (e) {
    put(box, el('p', {class: 'err', text: errText(e)}));
    return;
  }
  const packs = (v && Array.isArray(v.packs)) ? v.packs.filter((pk) => pk && pk.pair) : [];
  const catalog = (v && Array.isArray(v.catalog)) ? v.catalog.filter((c) => c && c.code) : [];
  const jobs = (v && Array.isArray(v.jobs)) ? v.jobs : [];
  const redraw = () => mtCardDraw(root);
  const checks = [];
  const rows = packs.map((pk) => {
    let tail;
    if (pk.builtin) tail = el('span', {class: 'badge', text: t('st.mtBuiltin')});
    else {
      const chk = el('input', {type: 'checkbox', 'aria-label': t('st.mtExportPick', pk.pair)});
      chk.dataset.pair = pk.pair;
      checks.push(chk);
      const rm = el('button', {type: 'button', class: 'btn sm ghost', text: t('st.mtRemove')});
      rm.addEventListener('click', () => once(rm, async () => {
        if (!(await confirmBox(t('st.mtRemove'), t('st.mtRemoveAsk', pk.pair), t('st.mtRemove'), true))) return;
        try {
          await api('/api/mt/remove', {body: {pair: pk.pair}});
          MT.loaded = {};  // the next translation loads its packs afresh
          MT.loading = {};
          toast(t('st.mtRemoved', pk.pair));
        } catch (e) {
          toastErr(e);
        }
        redraw();
      }));
      tail = el('span', {}, chk, ' ', rm);
    }
    return el('tr', {}, el('td', {text: pk.pair}), el('td', {text: pk.size ? fmtSize(pk.size) : ''}), el('td', {}, tail));
  });
  const kids = [el('h4', {text: t('st.mtPacks')}),
    rows.length ? el('table', {class: 'mt-tbl'}, el('tbody', {}, ...rows)) : el('p', {class: 'muted', text: t('st.mtNone')})];
  for (const j of jobs) {
    if (j.state === 'run') {
      const pct = j.total > 0 ? Math.round((100 * j.done) / j.total) : 0;
      kids.push(el('p', {class: 'muted', text: t('st.mtJob', mtLangName(j.code), fmtSize(j.done), fmtSize(j.total))}),
        typeof updBar === 'function' ? updBar(pct) : null);
    } else if (j.state === 'err') {
      const why = has('e.' + j.err) ? t('e.' + j.err) : String(j.err || t('err.generic'));
      kids.push(el('p', {class: 'err', text: mtLangName(j.code) + ': ' + why}));
    }
  }
  if (catalog.length) {
    if (!catalog.some((c) => c.code === SET_MT.code)) {
      SET_MT.code = (catalog.find((c) => c.code === 'zh-Hans') || catalog[0]).code;
    }
    const sel = el('select', {class: 'inp', id: 'mt-lang', 'aria-label': t('st.mtLang')},
      ...catalog.map((c) => el('option', {value: c.code, text: mtLangName(c.code), selected: c.code === SET_MT.code})));
    const dl = el('button', {type: 'button', class: 'btn sm primary', id: 'mt-dl'});
    const dirBox = (d, label) => {
      const n = el('input', {type: 'checkbox', id: 'mt-' + d});
      n.checked = !!SET_MT.dirs[d];
      n.addEventListener('change', () => {
        SET_MT.dirs[d] = n.checked;
        sync();
      });
      return [n, el('label', {class: 'chk', for: 'mt-' + d}, n, ' ' + label)];
    };
    const [toEn, toEnL] = dirBox('toEn', t('st.mtToEn'));
    const [fromEn, fromEnL] = dirBox('fromEn', t('st.mtFromEn'));
    const sync = () => {
      const c = catalog.find((x) => x.code === SET_MT.code) || {};
      toEn.disabled = !(c.toEn > 0);
      fromEn.disabled = !(c.fromEn > 0);
      const size = mtDirsSize(c, SET_MT.dirs);
      const running = jobs.some((j) => j.code === SET_MT.code && j.state === 'run');
      dl.textContent = size ? t('st.mtDownloadSize', fmtSize(size)) : t('st.mtDownload');
      dl.disabled = !size || running;
    };
    sel.addEventListener('change', () => {
      SET_MT.code = sel.value;
      sync();
    });
    dl.addEventListener('click', () => once(dl, async () => {
      const c = catalog.find((x) => x.code === SET_MT.code) || {};
      const dirs = ['toEn', 'fromEn'].filter((d) => SET_MT.dirs[d] && c[d] > 0);
      try {
        await api('/api/mt/download', {body: {code: SET_MT.code, dirs}});
      } catch (e) {
        toastErr(e);
      }
      redraw();
    }));
    sync();
    kids.push(el('h4', {text: t('st.mtAdd')}), el('div', {class: 'row'}, sel, toEnL, fromEnL, dl));
  }
  const file = el('input', {type: 'file', accept: '.zip,application/zip', hidden: true, id: 'mt-import'});
  file.addEventListener('change', async () => {
    if (!(file.files && file.files[0])) return;
    await mtImportZip(file);
    redraw();
  });
  const exp = el('button', {type: 'button', class: 'btn sm', id: 'mt-export', text: t('st.mtExport'),
    disabled: !packs.some((pk) => !pk.builtin)});
  exp.addEventListener('click', () => {
    const pairs = mtExportPairs(packs, checks.filter((c) => c.checked).map((c) => c.dataset.pair));
    download('/api/mt/export?pairs=' + encodeURIComponent(pairs.join(',')), 'Brinmar-Mail-languages.zip');
  });
  kids.push(el('div', {class: 'row'}, el('label', {class: 'btn sm ghost'}, t('st.mtImport'), file), exp));
  put(box, ...kids);
  if (jobs.some((j) => j.state === 'run')) {
    SET_MT.timer = setTimeout(() => ROUTE.name === 'settings' && box.isConnected && redraw(), 1000);
  }
}

// ---- detection summary ----

function summaryDraw(root) {
  const box = root.querySelector('#setSummary');
  const h = SET.health;
  if (!box) return;
  if (!h || !Array.isArray(h.items)) {
    box.hidden = true;
    return;
  }
  box.hidden = false;
  box.className = 'card';
  const need = h.items.filter((x) => x.state === 'need');
  put(box, el('p', {text: t('st.detLine', h.auto || 0, h.total || 0, need.length)}),
    h.scanned ? null : el('p', {class: 'muted', text: t('st.detWait')}),
    el('p', {class: 'muted', text: t('st.detRule')}),
    need.length ? el('button', {type: 'button', class: 'btn sm', text: t('st.detShow'), onclick: () => {
      const n = need[0].field ? root.querySelector('#' + CSS.escape(need[0].field)) : null;
      if (!n) return;
      if (typeof tabReveal === 'function') tabReveal(n, true);
      n.scrollIntoView({block: 'center'});
      n.focus();
      flash(n);
    }}) : el('span', {class: 'badge', text: t('st.detNone')}));
  for (const it of h.items) {
    if (it.key === 'prefix') continue;
    const f = it.field ? root.querySelector('#' + CSS.escape(it.field)) : null;
    const lab = f && f.closest('.fld') && f.closest('.fld').querySelector('.fld-l');
    if (!lab || lab.querySelector('.tag')) continue;
    if (it.state === 'auto') lab.appendChild(el('span', {class: 'tag auto', text: t('st.detAuto')}));
    else if (it.state === 'need') {
      f.classList.add('bad');
      lab.appendChild(el('span', {class: 'tag need', text: t('st.detNeed')}));
    } else if (it.state === 'manual' && it.found) {
      const line = el('span', {class: 'fld-h tag', text: t('st.detFound', String(it.found).split('\n')[0], it.source || '')});
      if (it.key !== 'tz') {
        line.appendChild(el('a', {href: '#', text: ' ' + t('st.detUse'), onclick: async (ev) => {
          ev.preventDefault();
          try {
            const v = await api('/api/autoset', {body: {reset: it.key}});
            const form = $('v-settings');
            SET.health = v && v.health;
            if (v && v.profile) {
              // The detected value taken; what was typed in the other fields stays, unsaved.
              STATE.profile = deep(v.profile);
              setRedraw(form, v.profile, JSON.parse(SET.snap), it.key);
            } else {
              setDraw(form);
            }
          } catch (e) {
            toastErr(e);
          }
        }}));
      }
      lab.appendChild(line);
    }
  }
  const counts = {};
  for (const it of h.items) if (it.state === 'need' && it.tab) counts[it.tab] = (counts[it.tab] || 0) + 1;
  for (const tab of ['ship', 'mail', 'pos', 'ai', 'prog']) {
    TABCNT['settings/' + tab] = counts[tab] ? {n: counts[tab], bad: false} : undefined;
  }
}

async function autosetLoad(root, stale) {
  let v;
  try {
    v = await api('/api/autoset');
  } catch (e) {
    SET.health = null;  // the summary stays hidden, the form on the profile held
    return;
  }
  if (stale()) return;
  SET.health = v && v.health;
  if (v && v.profile) {
    const edited = JSON.stringify(setCollect(root)) !== SET.snap;
    if (!edited) {
      SET.prof = deep(v.profile);
      STATE.profile = deep(v.profile);
      setDraw(root);
    }
  }
  summaryDraw(root);
  if (typeof tabsApply === 'function') tabsApply(ROUTE);
  if (SET.health && !SET.health.scanned && SET.polls++ < 21) {
    SET.timer = setTimeout(() => ROUTE.name === 'settings' && !stale() && autosetLoad(root, stale), 1500);
  }
}

// ---- drawing and saving ----

// The field of the form that has the focus, with its caret: a redraw gives them to the field
// drawn in its place, so keys pressed after it land where the officer was typing.
function setFocusOf(root) {
  const n = document.activeElement;
  if (!n || !n.id || !root.contains(n) || !/^(INPUT|SELECT|TEXTAREA)$/.test(n.tagName)) return null;
  let sel = null;
  try {
    if (typeof n.selectionStart === 'number') sel = [n.selectionStart, n.selectionEnd, n.value.length];
  } catch (e) {
    sel = null;  // a field without a caret (number, date)
  }
  return {id: n.id, sel};
}

function setFocusBack(root, was) {
  const n = was && root.querySelector('#' + CSS.escape(was.id));
  if (!n) return;
  n.focus({preventScroll: true});
  if (!was.sel) return;
  const [from, to, len] = was.sel;
  try {
    // All of it selected stays all of it, whatever the new value's length.
    if (from === 0 && to === len) n.setSelectionRange(0, n.value.length);
    else n.setSelectionRange(from, to);
  } catch (e) {
    /* no caret */
  }
}

// Draws the form on the stored profile `stored` (the snapshot taken on it) with the fields
// typed since `since` (a collected form), but `except`, drawn over it and left unsaved.
function setRedraw(root, stored, since, except) {
  const now = setCollect(root);
  SET.prof = deep(stored);
  setDraw(root);
  const typed = Object.keys(now).filter((k) => k !== except && JSON.stringify(now[k]) !== JSON.stringify(since[k]));
  if (!typed.length) return;
  const snap = SET.snap;
  for (const k of typed) SET.prof[k] = now[k];
  setDraw(root);
  SET.snap = snap;
}

function setDraw(root) {
  const p = SET.prof;
  const focus = setFocusOf(root);
  const form = el('div', {class: 'set-form'});
  form.innerHTML = setFormHTML(p);
  put(root, form);
  bindInputs(form);
  aiCardDraw(form);
  mtCardDraw(form);
  updCardDraw(form);
  summaryDraw(form);
  SET.snap = JSON.stringify(setCollect(root));
  form.querySelector('#s-link').addEventListener('change', (ev) => {
    const k = LINK_KBPS[ev.target.value];
    if (k) form.querySelector('#s-linkKbps').value = String(k);
  });
  groupCardsBind(form.querySelector('#setGroups'), form.querySelector('#setAddGroup'), SET.prof);
  form.querySelectorAll('[data-omode]').forEach((b) => b.addEventListener('click', () => {
    form.querySelector('#s-outlookMode').value = b.dataset.omode;
    form.querySelectorAll('[data-omode]').forEach((x) => {
      x.classList.toggle('primary', x === b);
      x.setAttribute('aria-pressed', x === b ? 'true' : 'false');
    });
  }));
  form.querySelectorAll('[data-folder]').forEach((b) => b.addEventListener('click', () =>
    api('/api/openfolder', {body: {which: b.dataset.folder}}).catch(toastErr)));
  form.querySelector('#setExport').addEventListener('click', () => download('/api/export', 'brinmar-settings.json'));
  form.querySelector('#setXlsx').addEventListener('click', () => download('/api/reports/export.xlsx'));
  form.querySelector('#setImport').addEventListener('change', (ev) => setImport(root, ev.target));
  const save = form.querySelector('#btnSave');
  save.addEventListener('click', () => once(save, () => setSave(root)));
  if (typeof tabsApply === 'function') tabsApply(ROUTE);
  setFocusBack(root, focus);
}

async function setSave(root) {
  if (blockInvalid(root)) return;
  const bad = setCheck(root);
  if (bad) return setMark(root, bad[0], bad[1]);
  const p = setCollect(root);
  if (SET.aiDirty && !aiBudgetOk(SET.aiEdit.budget)) return setMark(root, 'ai-budget', t('st.badNum', t('st.aiBudget')));
  if (SET.aiDirty) {
    try {
      await aiSave();
    } catch (e) {
      toastErr(e);
      return;
    }
  }
  let saved;
  try {
    saved = await api('/api/profile', {body: p});
  } catch (e) {
    toastErr(e);  // the form stays as edited
    return;
  }
  // The group cards on the stored groups; what was typed while the save was under way stays.
  STATE.profile = deep(saved || p);
  setRedraw(root, STATE.profile, p);
  renderFrame();
  refreshStatus(false);
  toast(t('st.saved'));
}

async function setImport(root, input) {
  const file = input.files && input.files[0];
  input.value = '';
  if (!file) return;
  let text;
  try {
    text = await file.text();
    const pv = await api('/api/import', {body: text});
    const ok = await confirmBox(t('st.import'), t('st.importAsk', pv.vessel || '—', pv.groups || 0, pv.templates || 0),
      t('st.importBtn'));
    if (!ok) return;
    await api('/api/import?apply=1', {body: text});
    await loadState();
    STATE.tplCount = undefined;
    SET.prof = deep(P());
    renderFrame();
    setDraw(root);
    toast(t('st.imported'));
  } catch (e) {
    toastErr(e);
  }
}

VIEWS.settings = {
  installUpdate: () => setInstallUpdate(),
  handoverNotes: () => handoverNotes(),
  title: () => t('nav.settings'),
  sub: () => t('st.sub'),
  async render(root, r, stale) {
    clearTimeout(SET.timer);
    SET.prof = deep(P());
    SET.aiEdit = null;
    SET.aiDirty = false;
    SET.aiErr = '';
    SET.polls = 0;
    SET.health = null;
    try {
      SET.ai = await api('/api/ai');
    } catch (e) {
      SET.ai = {};
    }
    if (stale()) return;
    setDraw(root);
    autosetLoad(root, stale);
    const sec = r.q.has('ai') ? 'ai' : r.q.has('lang') ? 'lang' : r.q.has('update') ? 'upd' : '';
    if (sec) {
      const n = root.querySelector('#set-' + sec);
      if (n) {
        if (typeof tabReveal === 'function') tabReveal(n, true);
        n.scrollIntoView({block: 'start'});
      }
    }
  },
  relang() {
    const root = $('v-settings');
    if (!root || !SET.prof) return;
    const snap = SET.snap;
    SET.prof = setCollect(root);
    setDraw(root);
    SET.snap = snap;  // unsaved edits stay unsaved
  },
  isDirty() {
    const root = $('v-settings');
    return !!(root && SET.prof && root.querySelector('#btnSave') && JSON.stringify(setCollect(root)) !== SET.snap);
  },
  leave() {
    clearTimeout(SET.timer);
    clearTimeout(SET_UPD.timer);
    clearTimeout(SET_MT.timer);
  },
};

// ---- connection check ----

var DIAG = {steps: [], res: {}, log: '', running: false};

function diagText(r) {
  if (!r.code) return r.detail || '';
  if (r.code.startsWith('e.')) {
    const a = r.args || [];
    return errText({code: r.code.slice(2), detail: a[0], hr: a[1], api: true});
  }
  return t(r.code, ...(r.args || []));
}

function diagLine(id, r) {
  const st = String(r.status || 'info').toUpperCase().padEnd(4, ' ');
  return '[' + st + '] ' + t('dgs.' + id) + ': ' + diagText(r) + (r.ms ? '  (' + r.ms + ' ms)' : '');
}

// Runs every step in order, one request each; a failed request counts as a failing step.
async function diagRun(onStep) {
  DIAG.res = {};
  DIAG.log = 'Brinmar Mail ' + (BQX.version || '') + ' — ' + t('dg.title') + '\n' +
    new Date(nowMs()).toISOString() + (BQX.mock ? '  [DEMO MAILBOX]' : '') + '\n\n';
  for (const id of DIAG.steps) {
    DIAG.res[id] = {status: 'running'};
    onStep();
    let r;
    try {
      r = await api('/api/diag/run', {body: {step: id}});
    } catch (e) {
      r = {id, status: 'fail', detail: errText(e), ms: 0};
    }
    DIAG.res[id] = r || {status: 'fail'};
    DIAG.log += diagLine(id, DIAG.res[id]) + '\n';
    onStep();
  }
  refreshStatus(true);
}

function diagSummary() {
  const all = DIAG.steps.map((id) => DIAG.res[id]);
  if (!all.length || all.some((r) => !r || r.status === 'running')) return '';
  if (all.some((r) => r.status === 'fail')) return t('dg.sumFail');
  if (all.some((r) => r.status === 'warn')) return t('dg.sumWarn');
  return t('dg.sumOk');
}

function diagDraw(root) {
  const rows = $('dgRows');
  if (!rows) return;
  put(rows, ...DIAG.steps.map((id) => {
    const r = DIAG.res[id];
    const st = r ? r.status : 'pending';
    return el('div', {class: 'dg-row', dataset: {step: id, status: st}},
      el('b', {class: 'st-' + st, text: t('dg.st.' + st)}), el('span', {}, el('b', {text: t('dgs.' + id)}), ' ',
        el('span', {class: 'muted', text: r && r.status !== 'running' ? diagText(r) : ''})),
      el('span', {class: 'muted', text: r && r.ms ? r.ms + ' ms' : ''}));
  }));
  $('dgSum').textContent = diagSummary();
  $('dgLog').textContent = DIAG.log;
  $('dgRun').textContent = t(DIAG.log ? 'dg.again' : 'dg.run');
}

VIEWS.diag = {
  title: () => t('dg.title'),
  async render(root, r, stale) {
    const run = el('button', {type: 'button', class: 'btn primary', id: 'dgRun', text: t('dg.run')});
    const save = el('button', {type: 'button', class: 'btn sm', id: 'dgSave', text: t('dg.save'), onclick: () => {
      const blob = new Blob([DIAG.log.replace(/\r?\n/g, '\r\n')], {type: 'text/plain'});
      const a = el('a', {href: URL.createObjectURL(blob), download: 'Brinmar-Mail-diagnostics.txt'});
      document.body.appendChild(a);
      a.click();
      a.remove();
    }});
    const copy = el('button', {type: 'button', class: 'btn sm', text: t('dg.copy'), onclick: async () =>
      toast(t((await copyText(DIAG.log)) ? 'dg.copied' : 'err.generic'))});
    // Through aiRun: with the AI off it opens the AI-off dialog.
    const explain = el('button', {type: 'button', class: 'btn sm', text: t('dg.explain'), onclick: async () => {
      const v = await aiRun('diag', {text: DIAG.log}, explain);
      if (!v) return;
      const meta = el('div');
      meta.innerHTML = aiMetaHTML(v.res);
      modal({title: t('dg.explain'), body: el('div', {}, el('p', {class: 'pre-wrap', text: (v.res && v.res.text) || ''}), meta)});
    }});
    root.append(el('section', {class: 'card'}, el('p', {class: 'muted', text: t('dg.lead')}), run,
      el('div', {id: 'dgRows'}), el('p', {id: 'dgSum', class: 'dg-sum'})),
    el('section', {class: 'card'}, el('h3', {text: t('dg.logT')}), el('div', {class: 'row'}, explain, copy, save),
      el('pre', {id: 'dgLog', class: 'dg-log'})),
    el('section', {class: 'card'}, el('h3', {text: t('dg.helpPromptT')}), el('p', {class: 'muted', text: t('dg.helpPrompt')})),
    el('section', {class: 'card'}, el('h3', {text: t('dg.helpNewT')}), el('p', {class: 'muted', text: t('dg.helpNew')})));
    if (BQX.mock && (!BQX.demo || r.q.has('sim'))) {
      const sim = (guard, mode) => async () => {
        try {
          await api('/api/mock/set', {body: {guard, mode}});
          await loadState();
          await refreshStatus(true);
          go('#/diag?sim=1&again=' + Date.now());
        } catch (e) {
          toastErr(e);
        }
      };
      root.prepend(el('section', {class: 'card', id: 'dgSim'}, el('h3', {text: t('dg.simT')}), el('div', {class: 'row'},
        el('button', {type: 'button', class: 'btn sm', text: t('dg.simOk'), onclick: sim('', 'outlook')}),
        el('button', {type: 'button', class: 'btn sm', text: t('dg.simDeny'), onclick: sim('deny', 'outlook')}),
        el('button', {type: 'button', class: 'btn sm', text: t('dg.simNew'), onclick: sim('', 'file')}))));
    }
    run.addEventListener('click', () => once(run, () => diagRun(() => !stale() && diagDraw(root))));
    try {
      const v = await api('/api/diag/steps');
      DIAG.steps = (v && Array.isArray(v.steps)) ? v.steps : [];
    } catch (e) {
      DIAG.steps = [];
      $('dgRows').appendChild(el('p', {class: 'err', text: errText(e)}));
      return;
    }
    if (stale()) return;
    diagDraw(root);
    if (r.q.has('run')) run.click();
  },
};

addI18n({
  'st.sub': ['Профиль судна, контакты, канал, данные', 'Ship profile, contacts, link, data'],
  'st.ship': ['Судно', 'Ship'],
  'st.master': ['Капитан и подпись', 'Master and signature'],
  'st.time': ['Время и напоминания', 'Time and reminders'],
  'st.contacts': ['Контакты', 'Contacts'],
  'st.subjects': ['Темы отчётов', 'Report subjects'],
  'st.linkCard': ['Канал и лимиты', 'Link and limits'],
  'st.dl': ['Поиск сроков', 'Deadline scanner'],
  'st.ai': ['ИИ-помощник', 'AI helper'],
  'st.lang': ['Перевод писем', 'E-mail translation'],
  'st.docs': ['Документы', 'Documents'],
  'st.docsText': ['Модуль документов заполняет формы агентов и судовые документы.', 'The documents module fills agents’ forms and ship’s documents.'],
  'st.docsSettings': ['Настройки документов', 'Documents settings'],
  'st.docsDiag': ['Проверка документов', 'Documents check'],
  'st.openFolder': ['Открыть папку', 'Open the folder'],
  'st.sources': ['Источники данных', 'Data sources'],
  'st.upd': ['Обновления', 'Updates'],
  'st.data': ['Данные', 'Data'],
  'st.save': ['Сохранить настройки', 'Save settings'],
  'st.saved': ['Настройки сохранены (копия старых — в резервных копиях)', 'Settings saved (a copy of the old ones is in backups)'],
  'st.sigHint': ['«Best regards,» добавляется само.', '“Best regards,” is added automatically.'],
  'st.leadH': ['Напоминать о сроке за', 'Deadline reminder lead time'],
  'st.h': ['ч', 'h'],
  'st.certDays': ['Напоминать о сертификатах за (дней)', 'Certificate reminder days'],
  'st.subjAuto': ['Темы составляются автоматически: «{0}». Свои темы нужны, только если компания требует другой формат.',
    'Subjects are composed automatically: “{0}”. Own subjects are needed only if your company requires another format.'],
  'st.subjFields': ['Поля темы:', 'Subject fields:'],
  'st.html': ['По умолчанию добавлять HTML-таблицу в отчёты', 'Add an HTML table to reports by default'],
  'st.link': ['Спутниковый канал', 'Satellite link'],
  'st.kbps': ['Скорость', 'Speed'],
  'st.tariff': ['Тариф за 1 МБ', 'Tariff per 1 MB'],
  'st.dlLine': ['Просматриваются письма за {0} дн.', 'E-mails of the last {0} {0|day|days} are scanned.'],
  'st.scanDays': ['Дней «Входящих» для поиска', 'Days of Inbox to scan'],
  'st.readBodies': ['Читать текст писем', 'Read message text'],
  'st.eml': ['файлы .eml', '.eml files'],
  'st.modeAuto': ['Автоматически', 'Automatic'],
  'st.classic': ['Классический Outlook', 'Classic Outlook'],
  'st.outlookDefault': ['Outlook по умолчанию', 'Outlook default'],
  'st.outlookAuto': ['Режим выбран автоматически: {0}. Письма уходят с учётной записи {1}.',
    'The mode is chosen automatically: {0}. E-mails go from the account {1}.'],
  'st.myLang': ['Переводить на', 'Language to translate into'],
  'st.autoTr': ['Сразу переводить письма в «Сроках»', 'Translate e-mails in Deadlines at once'],
  'st.shipSystem': ['Какая система у вашей компании', 'Which system does your company use'],
  'st.sysNone': ['Не выбрана', 'Not chosen'],
  'st.sysText': ['Система компании и ссылки на её таблицы — на экране «Источники данных».',
    'The company system and links to its tables are on the Data sources screen.'],
  'st.sysOpen': ['Открыть «Источники данных»', 'Open Data sources'],
  'st.none': ['нет', 'none'],
  'st.export': ['Экспорт профиля и шаблонов', 'Export profile and templates'],
  'st.import': ['Импорт из файла', 'Import from file'],
  'st.importBtn': ['Импортировать', 'Import'],
  'st.importAsk': ['Импортировать настройки для {0}: групп контактов {1}, шаблонов {2}? Текущие настройки сохранятся в резервной копии.',
    'Import settings for {0}: {1} contact groups, {2} templates? Current settings are kept in a backup.'],
  'st.imported': ['Настройки импортированы', 'Settings imported'],
  'st.xlsx': ['История отчётов в Excel', 'Report history to Excel'],
  'st.folder.data': ['Папка данных', 'Data folder'],
  'st.folder.backups': ['Резервные копии', 'Backups'],
  'st.folder.drafts': ['Черновики .eml', '.eml drafts'],
  'st.needVessel': ['Укажите название судна', 'Enter the vessel name'],
  'st.badDays': ['Дни напоминаний — целые числа через запятую, например 90, 30, 7',
    'Reminder days are whole numbers separated by commas, e.g. 90, 30, 7'],
  'st.badNum': ['Проверьте число в поле «{0}»', 'Check the number in “{0}”'],
  'st.aiDemo': ['на демо-судне кнопки ИИ отвечают образцами ответов. С ключом ответит настоящий ИИ.',
    'on the demo ship the AI buttons answer with sample answers. With a key the real AI answers.'],
  'st.aiOn': ['Включить ИИ-помощника', 'Turn the AI helper on'],
  'st.aiProvider': ['Поставщик', 'Provider'],
  'st.aiBuiltin': ['Встроенный ИИ', 'Built-in AI'],
  'st.aiKey': ['Ключ API', 'API key'],
  'st.aiKeySaved': ['ключ сохранён ({0}) — вставьте новый, чтобы заменить', 'key saved ({0}) — paste a new one to replace it'],
  'st.aiProxy': ['Прокси', 'Proxy'],
  'st.aiBuiltinText': ['ИИ встроен в Brinmar и бесплатен для судна — без ключа и настройки. Текст уходит через сервер Brinmar только по нажатию кнопки ✦.',
    'AI is built into Brinmar and free for the ship — no key or setup. The text goes through the Brinmar server only when you press a ✦ button.'],
  'st.aiSrvOk': ['Сервер ИИ Brinmar доступен · осталось запросов на сегодня: {0} из {1}',
    'The Brinmar AI server is reachable · requests left today: {0} of {1}'],
  'st.aiSrvDown': ['Сервер ИИ Brinmar недоступен', 'The Brinmar AI server is not reachable'],
  'st.aiSrvNet': ['Нет связи с интернетом — сервер ИИ Brinmar не отвечает', 'No network — the Brinmar AI server cannot be reached'],
  'st.aiModel': ['Модель', 'Model'],
  'st.aiFree': ['бесплатно', 'free'],
  'st.aiPerM': ['за 1 млн токенов', 'per million tokens'],
  'st.aiBudget': ['Лимит расходов в месяц', 'Monthly spending limit'],
  'st.aiImages': ['Отправлять ИИ изображения отсканированных страниц', 'Send images of scanned pages to the AI'],
  'st.aiGemFree': ['Бесплатный уровень Gemini может использовать ваши запросы для обучения моделей — не отправляйте через него личные данные.',
    'The free tier of Gemini may use your requests to train its models — send no personal data through it.'],
  'st.aiCountry': ['Эти сервисы доступны не во всех странах; там, где они закрыты, поможет прокси.',
    'These services are not available in every country; where they are blocked, a proxy helps.'],
  'st.aiTest': ['Проверить ИИ', 'Test AI'],
  'st.aiTestKey': ['Проверить ключ', 'Test the key'],
  'st.aiRmKey': ['Удалить ключ', 'Remove the key'],
  'st.aiWorks': ['ИИ работает: ответ за {0}', 'AI works: answered in {0}'],
  'st.aiKeyWorks': ['Ключ работает: ответ за {0}', 'The key works: answered in {0}'],
  'st.aiUsage': ['В этом месяце: {0}', 'This month: {0}'],
  'st.aiCalls': ['запросов {0}', '{0} requests'],
  'st.aiTraffic': ['трафик {0}', 'traffic {0}'],
  'st.version': ['Установлена версия {0}', 'Installed version {0}'],
  'st.updChecked': ['проверено {0}', 'checked {0}'],
  'st.updDownload': ['Загрузить', 'Download'],
  'st.updInstall': ['Установить и перезапустить', 'Install and restart'],
  'st.updAsk': ['Установить версию {0}? Программа перезапустится.', 'Install version {0}? The program restarts.'],
  'st.updWaitT': ['Установка обновления', 'Installing the update'],
  'st.updWait': ['Программа перезапускается — окно обновится само.', 'The program restarts — this window reloads by itself.'],
  'st.updGone': ['Новая версия не ответила. Закройте это окно и запустите Brinmar снова.',
    'The new version did not answer. Close this window and start Brinmar again.'],
  'st.updFile': ['Файл обновления (.bxupdate)', 'Update file (.bxupdate)'],
  'ho.title': ['Записка о передаче дел', 'Handover notes'],
  'ho.lang': ['Язык', 'Language'],
  'ho.text': ['Текст записки', 'The notes'],
  'ho.write': ['Написать', 'Write'],
  'ho.copy': ['Копировать', 'Copy'],
  'ho.copied': ['Скопировано', 'Copied'],
  'ho.mail': ['Новое письмо с этим текстом', 'New e-mail with this text'],
  'ho.subject': ['{0} / Передача дел', '{0} / Handover notes'],
  'st.updStore': ['Программа установлена из магазина и обновляется им.', 'This copy is installed from the store, which updates it.'],
  'st.detLine': ['Определено автоматически: {0} из {1}, нужно вас: {2}', '{0} of {1} {1|value|values} detected automatically, {2} need you'],
  'st.detWait': ['Читаю почту — найденное появится здесь через несколько секунд…',
    'Reading your mail — what could be detected appears here in a few seconds…'],
  'st.detRule': ['Ваша правка всегда главнее: программа больше не трогает изменённое вами поле. Очистите поле и сохраните — оно снова станет автоматическим.',
    'Your edit always wins: the program no longer touches a field you changed. Clear the field and save — it becomes automatic again.'],
  'st.detShow': ['Показать, что заполнить', 'Show what to fill in'],
  'st.detNone': ['Ничего не нужно', 'Nothing needs you'],
  'st.detAuto': ['определено автоматически', 'detected automatically'],
  'st.detFound': ['Программа определила: {0} ({1})', 'The program detected: {0} ({1})'],
  'st.detUse': ['Взять найденное', 'Use the detected value'],
  'st.mtPacks': ['Языковые пакеты', 'Language packs'],
  'st.mtNone': ['Пакеты ещё не установлены.', 'No packs installed yet.'],
  'st.mtBuiltin': ['встроенный', 'built-in'],
  'st.mtExportPick': ['Экспортировать {0}', 'Export {0}'],
  'st.mtRemove': ['Удалить', 'Remove'],
  'st.mtRemoveAsk': ['Удалить языковой пакет {0}?', 'Remove the language pack {0}?'],
  'st.mtRemoved': ['Пакет {0} удалён', 'Pack {0} removed'],
  'st.mtJob': ['{0}: загружено {1} из {2}', '{0}: {1} of {2} downloaded'],
  'st.mtAdd': ['Добавить язык', 'Add a language'],
  'st.mtLang': ['Язык', 'Language'],
  'st.mtToEn': ['Чтение (на английский)', 'Reading (to English)'],
  'st.mtFromEn': ['Письмо (с английского)', 'Writing (from English)'],
  'st.mtDownload': ['Загрузить', 'Download'],
  'st.mtDownloadSize': ['Загрузить ({0})', 'Download ({0})'],
  'st.mtImport': ['Импорт пакетов (.zip)', 'Import packs (.zip)'],
  'st.mtExport': ['Экспорт пакетов', 'Export packs'],
  'st.mtAdded': ['Добавлено пакетов: {0}', 'Packs added: {0}'],
  'st.detNeed': ['нужно вас', 'needs you'],
  'dg.title': ['Проверка связи с Outlook', 'Outlook connection check'],
  'dg.lead': ['Программа по шагам проверит, как она работает с Outlook. Ничего не отправляется.',
    'The program checks step by step how it works with Outlook. Nothing is sent.'],
  'dg.run': ['Проверить связь с Outlook', 'Check the Outlook connection'],
  'dg.again': ['Проверить ещё раз', 'Check again'],
  'dg.sumOk': ['Всё в порядке: Brinmar Mail работает с Outlook.', 'All good: Brinmar Mail works with Outlook.'],
  'dg.sumWarn': ['Работает, с замечаниями — см. шаги, отмеченные жёлтым.', 'Works, with notes — see the steps marked yellow.'],
  'dg.sumFail': ['Есть ошибки — см. шаги, отмеченные красным.', 'There are errors — see the steps marked red.'],
  'dg.logT': ['Журнал', 'Log'],
  'dg.explain': ['Объяснить (ИИ)', 'Explain (AI)'],
  'dg.copy': ['Копировать журнал', 'Copy log'],
  'dg.copied': ['Журнал скопирован', 'Log copied'],
  'dg.save': ['Сохранить журнал', 'Save log'],
  'dg.helpPromptT': ['Окно безопасности Outlook', 'The Outlook security prompt'],
  'dg.helpPrompt': ['Если Outlook спрашивает «Программа пытается получить доступ…», выберите «Разрешить» на 10 минут или обновите антивирус — тогда вопросов не будет.',
    'When Outlook asks “A program is trying to access…”, choose Allow for 10 minutes, or bring the antivirus up to date so that it stops asking.'],
  'dg.helpNewT': ['Новый Outlook для Windows', 'The new Outlook for Windows'],
  'dg.helpNew': ['Новый Outlook не даёт программам создавать черновики: вернитесь к классическому Outlook или используйте файлы .eml.',
    'The new Outlook lets no program create drafts: switch back to classic Outlook or use .eml files.'],
  'dg.simT': ['Учебный почтовый ящик: имитация', 'Sample mailbox: simulations'],
  'dg.simOk': ['Всё в порядке', 'All OK'],
  'dg.simDeny': ['Доступ запрещён', 'Access denied'],
  'dg.simNew': ['Новый Outlook', 'New Outlook'],
  'dg.st.pending': ['ждёт', 'pending'],
  'dg.st.running': ['идёт…', 'running…'],
  'dg.st.ok': ['OK', 'OK'],
  'dg.st.warn': ['внимание', 'warning'],
  'dg.st.fail': ['ошибка', 'failed'],
  'dg.st.info': ['инфо', 'info'],
  'dg.st.skip': ['пропущено', 'skipped'],
  'dgs.system': ['Компьютер и программа', 'PC and program'],
  'dgs.classic': ['Классический Outlook', 'Classic Outlook'],
  'dgs.newOutlook': ['Новый Outlook', 'New Outlook'],
  'dgs.process': ['Outlook запущен', 'Outlook running'],
  'dgs.connect': ['Подключение', 'Connection'],
  'dgs.profile': ['Профиль', 'Profile'],
  'dgs.accounts': ['Учётные записи', 'Accounts'],
  'dgs.stores': ['Файлы данных', 'Data files'],
  'dgs.inbox': ['Входящие', 'Inbox'],
  'dgs.security': ['Безопасность', 'Security'],
  'dgs.readBody': ['Чтение текста письма', 'Reading message text'],
  'dgs.draft': ['Создание черновика', 'Creating a draft'],
  'dgs.fileMode': ['Файловый режим', 'File mode'],
  'd.system': ['{0} · Brinmar Mail {1} · часы ПК {2}', '{0} · Brinmar Mail {1} · PC clock {2}'],
  'd.classicYes': ['{0} · {1} {2}', '{0} · {1} {2}'],
  'd.classicNo': ['Не найден. Будет использован файловый режим (.eml).', 'Not found. File mode (.eml) will be used.'],
  'd.newYes': ['Включён новый Outlook — черновики через COM невозможны. Вернитесь к классическому Outlook или используйте файловый режим.',
    'New Outlook is on — COM drafts are not possible. Switch to classic Outlook or use file mode.'],
  'd.newNo': ['Не используется — хорошо', 'Not in use — good'],
  'd.running': ['Да', 'Yes'],
  'd.notRunning': ['Нет — запустится на следующем шаге', 'No — it will start at the next step'],
  'd.connected': ['Версия {0} ({1})', 'Version {0} ({1})'],
  'd.profile': ['Профиль «{0}»', 'Profile “{0}”'],
  'd.accounts': ['{0}: {1}', '{0}: {1}'],
  'd.stores': ['{0}: {1}', '{0}: {1}'],
  'd.inbox': ['Писем: {0}. Новейшее: «{1}»', 'Items: {0}. Newest: “{1}”'],
  'd.avOk': ['Антивирус в порядке ({0}) — окон безопасности не ожидается', 'Antivirus OK ({0}) — no security prompts expected'],
  'd.avBad': ['Антивирус отсутствует или устарел ({0}) — Outlook может спрашивать разрешение',
    'Antivirus missing or out of date ({0}) — Outlook may ask for permission'],
  'd.guardOff': ['Политика: никогда не спрашивать ({0})', 'Policy: never prompt ({0})'],
  'd.guardAlways': ['Политика организации: всегда спрашивать', 'Organisation policy: always prompt'],
  'd.readOk': ['Отправитель {0}, текст {1} символов', 'Sender {0}, text {1} characters'],
  'd.guardDenied': ['Outlook не дал доступ (нажали «Запретить»?). Сроки будут искаться только по темам.',
    'Outlook denied access (was “Deny” pressed?). Deadlines will use subjects only.'],
  'd.guardWaiting': ['Outlook ждёт ответа в окне безопасности — ответьте и запустите проверку снова',
    'Outlook is waiting in a security window — answer it and run the check again'],
  'd.draftOk': ['Черновик создан и удалён', 'Draft created and discarded'],
  'd.fileOk': ['Папка {0} · .eml открывает: {1}', 'Folder {0} · .eml opens with: {1}'],
  'd.fileFail': ['Нельзя записать в {0}: {1}', "Can't write to {0}: {1}"],
  'd.unknown': ['Пропущено', 'Skipped'],
});
