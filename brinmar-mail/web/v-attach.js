// The attachments page: files dropped into the working set, compressed, costed on the satellite
// link against the mail limit, planned into mails and sent as one draft per mail. The in-place
// editor of one file (v-attedit.js) is drawn under its row when that script is loaded: the page
// calls its openAttEditor, attEditor and attWatch, and hands it attDone as the step after an edit.
'use strict';

var ATT = {st: null, rcp: null, rcpVal: null, kind: 'attach', port: '', subj: '', body: '',
  subjTouched: false, bodyTouched: false, busy: false, adding: false, compressing: null};
const ATT_KINDS = ['attach', 'certs', 'crew'];

ICONS.upload = 'M12 16V4M7 9l5-5 5 5M4 16v4h16v-4';

// ---- values of the page ----

function attFiles() {
  return (ATT.st && ATT.st.files) || [];
}

function attMails() {
  return (ATT.st && ATT.st.plan && ATT.st.plan.mails) || [];
}

// The compressed result is sent when it is smaller than the file.
function attSmaller(f) {
  return f.outSize > 0 && f.outSize < f.size;
}

// The badge of a file: the text after its name's last dot (the whole name without one), four
// characters at most, in capitals.
function attExtBadge(name) {
  const s = String(name || '');
  const i = s.lastIndexOf('.');
  return (i >= 0 ? s.slice(i + 1) : s).slice(0, 4).toUpperCase();
}

function attStateText(f) {
  if (!f.done) return t('a.todo');
  const action = f.action || 'kept';
  if (action === 'kept' && f.note === 'packed') return t('a.packed');
  return has('a.' + action) ? t('a.' + action) : t('a.kept');
}

// The port of the current port call, as the Today screen last loaded it or the state gave it.
function attCurPort() {
  const here = typeof curPortName === 'function' ? curPortName() : '';
  const c = STATE && STATE.curPort;
  return here || (typeof c === 'string' ? c : (c && c.port) || '');
}

function attVessel() {
  const p = P();
  const v = String(p.vessel || '').trim();
  if (!v) return 'VESSEL';
  return (p.prefix ? p.prefix + ' ' : '') + v.toUpperCase();
}

function attDefSubj() {
  const key = ATT.kind === 'certs' ? 'att.certsSubj' : ATT.kind === 'crew' ? 'att.crewSubj' : 'att.defSubj';
  return t(key, attVessel(), String(ATT.port || '').toUpperCase()).trim();
}

function attDefBody() {
  const port = ATT.port || '{PORT}';
  const sig = (STATE && STATE.tokens && STATE.tokens.SIGNATURE) || '';
  const lead = ATT.kind === 'certs'
    ? "Please find attached copies of the ship's certificates for our call at " + port + '.'
    : ATT.kind === 'crew'
      ? 'Please find attached the crew list (IMO FAL Form 5) for our call at ' + port +
        ', in PDF and Excel format.'
      : 'Please find attached the documents listed below.';
  return ['Dear Sirs,', '', lead, '', 'Kindly acknowledge receipt.', '', 'Best regards,', sig].join('\n');
}

// The recipients the page starts with: those chosen here, else the port's agent and the
// company for certificates and crew lists.
function attDefRcp() {
  if (ATT.rcpVal) return ATT.rcpVal;
  const r = {to: [], cc: []};
  if (ATT.kind === 'attach') return r;
  const groups = P().groups || [];
  const port = lc(ATT.port);
  const agent = port && groups.find((g) => g && g.kind === 'agent' && lc(g.port) === port);
  const company = groups.find((g) => g && g.kind === 'company');
  if (agent) r.to.push(agent.id);
  if (company) r.cc.push(company.id);
  return r;
}

// The link's speed in Mbps: one decimal below 1000 kbit/s, none above.
function attMbps(kbps) {
  return fmtNum(kbps / 1000, kbps < 1000 ? 1 : 0) + ' Mbps';
}

// ---- requests ----

// Keeps a working-set reply and draws it.
function attKeep(st) {
  if (st) ATT.st = st;
  attRedraw();
}

// The typed text of the drafts, whose room the plan keeps in every mail.
function attPlanText() {
  const subj = $('attSubj'), body = $('attBody');
  const rc = ATT.rcp ? ATT.rcp.get() : {to: [], cc: []};
  return {subject: subj ? subj.value.trim() : '', body: body ? body.value : '', to: rc.to, cc: rc.cc};
}

async function attPlan() {
  try {
    attKeep(await api('/api/att/plan', {body: attPlanText()}));
  } catch (e) {
    toastErr(e);
  }
}

// The page's step after an editor's change: the reply kept and planned; without one a redraw.
function attDone(st) {
  if (!st) return attRedraw();
  attKeep(st);
  return attPlan();
}

// A change of the set whose reply is planned again; a failure is shown and changes nothing.
async function attChange(route, body) {
  let st;
  try {
    st = await api(route, {body});
  } catch (e) {
    toastErr(e);
    return;
  }
  attKeep(st);
  await attPlan();
}

async function attAdd(files) {
  const list = Array.from(files || []);
  if (!list.length || ATT.adding) return;
  const form = new FormData();
  for (const f of list) form.append('file', f, f.name);
  ATT.adding = true;
  attRedraw();
  let st = null;
  try {
    st = await api('/api/att/add', {form});
  } catch (e) {
    toastErr(e);
  } finally {
    ATT.adding = false;
  }
  attKeep(st);
  if (st) await attPlan();
}

async function attCompressAll() {
  if (ATT.compressing) return;
  const todo = attFiles().filter((f) => !f.done).map((f) => f.id);
  if (!todo.length) return;
  ATT.compressing = {i: 0, n: todo.length};
  for (const id of todo) {
    ATT.compressing.i++;
    attRedraw();
    try {
      attKeep(await api('/api/att/compress', {body: {id}}));
    } catch (e) {
      toastErr(e);
    }
  }
  ATT.compressing = null;
  attRedraw();
  await attPlan();
  const st = ATT.st || {};
  if (st.orig > st.total) toast(t('att.compressed', fmtSize(st.orig), fmtSize(st.total)));
}

// Stores the link, the limit and the speed in the profile, then plans.
async function attLinkSave() {
  const link = $('attLink').value;
  const limitKB = parseInt($('attLimit').value, 10) || 2048;
  const typed = parseInt($('attKbps').value, 10);
  const linkKbps = LINK_KBPS[link] || (typed > 0 ? typed : 2000);
  $('attKbpsF').hidden = link !== 'custom';
  try {
    const saved = await api('/api/profile', {body: Object.assign({}, P(), {link, limitKB, linkKbps})});
    if (saved && STATE) STATE.profile = saved;
  } catch (e) {
    toastErr(e);
  }
  await attPlan();
}

async function attAI(btn) {
  const files = attFiles();
  if (!files.length) return toast(t('e.att_empty'), {err: true});
  const list = files.map((f) => ({name: attSmaller(f) ? f.outName : f.name,
    size: f.outSize > 0 ? f.outSize : f.size}));
  const r = await aiRun('cover', {files: list, port: ATT.port || ''}, btn);
  if (!r) return;
  const d = aiData(r);
  if (d.subject) $('attSubj').value = String(d.subject);
  if (d.body) {
    const b = String(d.body);
    const text = b.includes('{SIGNATURE}') ? b : b.replace(/\s+$/, '') + '\n{SIGNATURE}';
    $('attBody').value = fillTpl(text, (STATE && STATE.tokens) || {});
  }
  ATT.subj = $('attSubj').value;
  ATT.body = $('attBody').value;
  ATT.subjTouched = ATT.bodyTouched = true;
}

async function attDraft() {
  if (ATT.busy) return;
  const files = attFiles();
  if (!files.length) return toast(t('e.att_empty'), {err: true});
  ATT.busy = true;
  attRedraw();
  try {
    const subjIn = $('attSubj'), bodyIn = $('attBody');
    await attPlan();  // planned for the text as typed now
    let rc = ATT.rcp.get();
    const bytes = attMails().reduce((m, x) => Math.max(m, Number(x.size) || 0), 0);
    const ok = await precheck({to: rc.to, cc: rc.cc, subject: subjIn.value.trim(), body: bodyIn.value,
      kind: 'attach', files: files.length, bytes, port: ATT.port}, {
      remove: (a) => ATT.rcp.removeAddr(a),
      subject: (s) => {
        subjIn.value = s;
        ATT.subj = s;
        ATT.subjTouched = true;
      },
    });
    if (!ok) return;
    rc = ATT.rcp.get();
    const res = await api('/api/att/draft', {body: {to: rc.to, cc: rc.cc, subject: subjIn.value.trim(),
      body: bodyIn.value, kind: ATT.kind}});
    draftToast(((res && res.results) || [])[0], (res && res.mails) || 0);
  } catch (e) {
    toastErr(e);
  } finally {
    ATT.busy = false;
    attRedraw();
  }
}

// ---- layout, drawn once per opening ----

function attDropArea() {
  const input = el('input', {type: 'file', id: 'attInput', multiple: true, hidden: true,
    onchange: () => {
      attAdd(input.files);
      input.value = '';
    }});
  const choose = () => input.click();
  const drop = el('div', {id: 'attDrop', class: 'att-drop', tabindex: '0', role: 'button', 'data-tip': 'drop',
    onclick: choose,
    onkeydown: (ev) => {
      if (ev.target === drop && (ev.key === 'Enter' || ev.key === ' ')) {
        ev.preventDefault();
        choose();
      }
    }},
  el('span', {class: 'att-up'}, icon('upload')),
  el('div', {class: 'att-drop-b'},
    el('div', {id: 'attDropT', class: 'att-drop-t'}),
    el('div', {class: 'att-drop-d muted', text: t('att.dropD')})),
  el('button', {type: 'button', id: 'attChoose', class: 'btn primary', text: t('att.choose'),
    onclick: (ev) => {
      ev.stopPropagation();
      choose();
    }}));
  const mark = (on) => (ev) => {
    ev.preventDefault();
    drop.classList.toggle('over', on);
  };
  drop.addEventListener('dragenter', mark(true));
  drop.addEventListener('dragover', mark(true));
  drop.addEventListener('dragleave', mark(false));
  drop.addEventListener('drop', (ev) => {
    mark(false)(ev);
    attAdd(ev.dataTransfer && ev.dataTransfer.files);
  });
  return [drop, input];
}

function attLinkCard() {
  const p = P();
  const link = LINK_IDS.indexOf(p.link) >= 0 ? p.link : 'custom';
  const limits = LIMITS.indexOf(Number(p.limitKB)) >= 0 || !(p.limitKB > 0) ? LIMITS : LIMITS.concat([p.limitKB]);
  const card = el('section', {class: 'card att-link', id: 'attLinkCard'});
  card.innerHTML = fieldHTML({id: 'attLink', kind: 'select', label: t('att.link'), value: link,
    opts: LINK_IDS.map((id) => [id, linkName(id) + (LINK_KBPS[id] ? ' · ' + attMbps(LINK_KBPS[id]) : '')])}) +
    fieldHTML({id: 'attLimit', kind: 'select', label: t('att.limit'), value: String(p.limitKB || 2048),
      opts: limits.map((k) => [String(k), fmtSize(k * 1024)])}) +
    `<div id="attKbpsF">${fieldHTML({id: 'attKbps', kind: 'number', step: 50, label: t('att.kbps'),
      unit: 'kbit/s', value: String(Number(p.linkKbps) > 0 ? p.linkKbps : 400)})}</div>` +
    '<div id="attTotals" class="att-totals"></div>';
  card.querySelector('#attKbpsF').hidden = link !== 'custom';
  bindInputs(card);
  for (const id of ['attLink', 'attLimit', 'attKbps'])
    card.querySelector('#' + id).addEventListener('change', attLinkSave);
  return card;
}

function attMailCard() {
  const card = el('section', {class: 'card att-mail', id: 'attMailCard'});
  card.innerHTML = `<div class="att-h"><h2>${esc(t('att.compose'))}</h2>${aiBtnHTML('attAI', t('att.aiCover'), 'sm')}</div>` +
    '<div id="attRcp" class="att-rcp"></div>' +
    fieldHTML({id: 'attSubj', label: t('att.subject'), value: ATT.subjTouched ? ATT.subj : attDefSubj()}) +
    fieldHTML({id: 'attBody', kind: 'textarea', rows: 7, label: t('att.body'),
      value: ATT.bodyTouched ? ATT.body : attDefBody()}) +
    `<div class="row"><button type="button" id="btnAttDraft" class="btn primary"></button>` +
    `<button type="button" id="attFolder" class="btn">${esc(t('att.openFolder'))}</button></div>`;
  ATT.rcp = RcpEditor(card.querySelector('#attRcp'), attDefRcp(), {
    port: () => ATT.port,
    onChange: (v) => (ATT.rcpVal = {to: v.toItems, cc: v.ccItems}),
  });
  const subj = card.querySelector('#attSubj'), body = card.querySelector('#attBody');
  subj.addEventListener('input', () => {
    ATT.subj = subj.value;
    ATT.subjTouched = true;
  });
  body.addEventListener('input', () => {
    ATT.body = body.value;
    ATT.bodyTouched = true;
  });
  const ai = card.querySelector('#attAI');
  ai.addEventListener('click', () => attAI(ai));
  card.querySelector('#btnAttDraft').addEventListener('click', attDraft);
  card.querySelector('#attFolder').addEventListener('click', () =>
    api('/api/openfolder', {body: {which: 'att'}}).catch(toastErr));
  return card;
}

function attDraw(root) {
  const filesCard = el('section', {class: 'card att-files', id: 'attFilesCard'},
    el('div', {class: 'att-h'},
      el('h2', {}, t('att.files'), ' ', el('span', {id: 'attCount', class: 'muted'})),
      el('button', {type: 'button', id: 'attClear', class: 'btn sm', text: t('att.clear'),
        onclick: () => attChange('/api/att/remove', {id: '*'})}),
      el('button', {type: 'button', id: 'btnCompress', class: 'btn sm primary', onclick: attCompressAll})),
    el('div', {id: 'attList', class: 'att-list', 'data-tip': 'list'}));
  const planCard = el('section', {class: 'card att-plan', id: 'attPlanCard', hidden: true},
    el('div', {class: 'att-h'}, el('h2', {text: t('att.plan')}), el('span', {id: 'attPlanN', class: 'badge'})),
    el('div', {id: 'attPlan'}));
  put(root, el('div', {class: 'att'}, ...attDropArea(),
    el('div', {class: 'att-cols'},
      el('div', {class: 'att-col'}, filesCard, planCard),
      el('div', {class: 'att-col'}, attLinkCard(), attMailCard()))));
}

// ---- redraw, after every reply ----

function attRow(f) {
  const smaller = attSmaller(f);
  const shown = smaller ? f.outName : f.name;
  const sizes = smaller
    ? [el('s', {text: fmtSize(f.size)}), ' → ', el('b', {text: fmtSize(f.outSize)}), ' ',
      el('span', {class: 'att-save', text: '−' + Math.round((1 - f.outSize / f.size) * 100) + '%'})]
    : [fmtSize(f.size), f.done ? el('span', {class: 'muted', text: ' · ' + t('att.unchanged')}) : null];
  return el('div', {class: 'att-row', dataset: {id: f.id}},
    el('span', {class: 'att-ext k-' + (f.kind || 'other'), text: attExtBadge(f.name)}),
    el('div', {class: 'att-main'},
      el('div', {class: 'att-name'}, el('span', {class: 'att-nm', text: shown, title: shown}),
        f.edited ? el('span', {class: 'tag', text: t('att.e.edited')}) : null),
      el('div', {class: 'att-st muted'}, attStateText(f), smaller ? [' · ', el('button', {type: 'button',
        class: 'btn link sm att-undo', text: t('a.undo'),
        onclick: () => attChange('/api/att/compress', {id: f.id, undo: true})})] : null)),
    el('div', {class: 'att-size'}, ...sizes),
    typeof openAttEditor === 'function' ? el('button', {type: 'button', class: 'btn sm att-edit',
      text: '✎ ' + t('att.edit'), onclick: () => openAttEditor(f, attDone)}) : null,
    el('button', {type: 'button', class: 'btn sm ghost att-x', text: '×', 'aria-label': t('att.rm', shown),
      title: t('att.rm', shown), onclick: () => attChange('/api/att/remove', {id: f.id})}));
}

function attTotals(st) {
  const files = st.files || [];
  const limit = (st.limitKB > 0 ? st.limitKB : 2048) * 1024;
  const pct = files.length ? Math.max(2, Math.min(100, (st.wire / limit) * 100)) : 0;
  const mails = attMails().length;
  const box = !files.length ? null
    : st.over && mails <= 1 ? el('div', {class: 'att-box warn', text: t('att.over', fmtSize(limit))})
      : st.over ? el('div', {class: 'att-box ok', text: t('att.splitOk', mails, fmtSize(limit))})
        : el('div', {class: 'att-box ok', text: t('att.fits')});
  return [
    el('div', {class: 'att-tot'}, el('span', {text: t('att.total')}),
      el('b', {id: 'attTotal', text: fmtSize(st.total)}),
      st.orig > st.total ? el('s', {class: 'muted', text: fmtSize(st.orig)}) : null),
    el('div', {class: 'att-bar' + (st.over ? ' over' : '')}, el('i', {style: 'width:' + pct.toFixed(1) + '%'})),
    el('div', {class: 'muted', id: 'attTime', text: t('att.time', fmtSecs(st.seconds)) + ' · ' +
      linkName(st.link || P().link)}),
    st.tariff > 0 ? el('div', {class: 'muted', id: 'attCost',
      text: t('att.cost', fmtMoney(st.cost, st.cur), fmtMoney(st.tariff, st.cur))}) : null,
    box,
  ];
}

function attPlanBlocks(plan) {
  const mails = plan.mails || [];
  const blocks = mails.map((m) => el('div', {class: 'att-pm'},
    el('div', {class: 'att-pm-h'}, el('b', {text: t('att.mail', m.n, mails.length)}),
      el('span', {class: 'muted', text: fmtSize(m.wire) + ' · ≈ ' + fmtSecs(m.seconds)})),
    ...(m.items || []).map((it) => el('div', {class: 'att-pi'},
      el('span', {}, it.name, it.parts ? el('span', {class: 'muted', text: ' · ' + t('att.part', it.part, it.parts)}) : null),
      el('span', {class: 'muted', text: fmtSize(it.size)})))));
  if ((plan.split || []).length) {
    blocks.push(el('div', {class: 'att-box info', text: t('att.splitNote', plan.split.join(', '))}));
  }
  return blocks;
}

function attRedraw() {
  const root = $('v-attach');
  const st = ATT.st;
  if (!root || !st || !$('attList')) return;
  const files = st.files || [];
  const drop = $('attDrop');
  drop.classList.toggle('compact', files.length > 0);
  put($('attDropT'), ATT.adding
    ? [el('span', {class: 'spinner sm', 'aria-hidden': 'true'}), t('att.uploading')]
    : t(files.length ? 'att.dropMore' : 'att.drop'));
  $('attCount').textContent = files.length ? '· ' + files.length : '';
  $('attClear').hidden = !files.length;
  const comp = $('btnCompress');
  comp.hidden = !ATT.compressing && !files.some((f) => !f.done);
  comp.disabled = !!ATT.compressing;
  comp.textContent = ATT.compressing ? t('att.compressing', ATT.compressing.i, ATT.compressing.n) : t('att.compress');
  const rows = [];
  for (const f of files) {
    rows.push(attRow(f));
    const ed = typeof attEditor === 'function' ? attEditor(f) : null;
    if (ed) rows.push(ed);
  }
  put($('attList'), rows.length ? rows : el('p', {class: 'muted att-empty', text: t('att.empty')}));
  put($('attTotals'), attTotals(st));
  const mails = attMails();
  $('attPlanCard').hidden = !mails.length;
  $('attPlanN').textContent = mails.length ? t('att.planN', mails.length) : '';
  put($('attPlan'), mails.length ? attPlanBlocks(st.plan) : []);
  const draft = $('btnAttDraft');
  draft.textContent = t('att.create', Math.max(1, mails.length));
  draft.disabled = !files.length || ATT.busy;
  if (typeof attWatch === 'function') attWatch(st, attDone);
}

// ---- the view ----

async function attOpen(root, r, stale) {
  const q = r.q;
  ATT.kind = ATT_KINDS.indexOf(q.get('kind')) >= 0 ? q.get('kind') : 'attach';
  ATT.port = q.has('port') ? q.get('port') : attCurPort();
  ATT.subj = ATT.body = '';
  ATT.subjTouched = ATT.bodyTouched = false;
  if (ATT.kind !== 'attach') ATT.rcpVal = null;
  const demo = q.has('demo');
  const st = demo
    ? await api('/api/att/demo' + (q.get('demo') === 'photos' ? '?set=photos' : ''), {body: {}})
    : await api('/api/att');
  if (stale()) return;
  ATT.st = st || {};
  attDraw(root);
  attRedraw();
  await attPlan();
  if (!stale() && demo && q.get('compress') === '1') await attCompressAll();
}

VIEWS.attach = {
  title: () => t('att.t'),
  sub: () => t('att.sub'),
  render: attOpen,
  relang() {
    const root = $('v-attach');
    if (!root || !ATT.st || !$('attList')) return;
    const subj = $('attSubj'), body = $('attBody');
    if (subj && ATT.subjTouched) ATT.subj = subj.value;
    if (body && ATT.bodyTouched) ATT.body = body.value;
    attDraw(root);
    attRedraw();
  },
};

// ---- texts ----

addI18n({
  'att.t': ['Вложения', 'Attachments'],
  'att.sub': ['Сжать, уложиться в лимит письма и отправить частями', 'Shrink, fit the e-mail limit and send in parts'],
  'att.drop': ['Перетащите сюда файлы', 'Drop files here'],
  'att.dropMore': ['Добавить ещё файлы — перетащите сюда', 'Add more files — drop them here'],
  'att.dropD': ['Фото, сканы PDF, таблицы, журналы. Я уменьшу снимки, оптимизирую PDF, упакую остальное и разложу по письмам под ваш канал.',
    'Photos, PDF scans, spreadsheets, logs. I will shrink photos, optimise PDFs, zip the rest and split them into e-mails for your link.'],
  'att.choose': ['Выбрать файлы', 'Choose files'],
  'att.uploading': ['Добавляю файлы…', 'Adding files…'],
  'att.files': ['Файлы', 'Files'],
  'att.compress': ['Сжать всё', 'Compress all'],
  'att.compressing': ['Сжимаю {0} из {1}…', 'Compressing {0} of {1}…'],
  'att.clear': ['Очистить', 'Clear'],
  'att.compressed': ['Сжато: было {0}, стало {1}', 'Compressed: {0} → {1}'],
  'att.unchanged': ['без изменений', 'unchanged'],
  'att.rm': ['Убрать «{0}» из списка', 'Remove “{0}” from the list'],
  'a.resized': ['уменьшено до 1600 px, JPEG', 'resized to 1600 px, JPEG'],
  'a.jpeg': ['перекодировано в JPEG', 're-encoded as JPEG'],
  'a.pdf': ['PDF оптимизирован', 'PDF optimised'],
  'a.zip': ['упаковано в ZIP', 'zipped'],
  'a.kept': ['оставлен как есть — сжатие не помогло', 'kept as is — compression did not help'],
  'a.packed': ['уже сжатый формат', 'already compressed format'],
  'a.error': ['не удалось прочитать', 'could not read'],
  'a.todo': ['ещё не сжат', 'not compressed yet'],
  'a.undo': ['вернуть оригинал', 'use original'],
  'att.link': ['Канал связи', 'Satellite link'],
  'att.limit': ['Лимит письма', 'E-mail limit'],
  'att.kbps': ['Скорость канала', 'Link speed'],
  'att.total': ['Всего к отправке', 'Total to send'],
  'att.time': ['≈ {0} передачи', '≈ {0} on air'],
  'att.cost': ['≈ {0} по тарифу {1}/МБ', '≈ {0} at {1}/MB'],
  'att.over': ['Больше лимита одного письма ({0}). Сожмите файлы — или я разложу их на несколько писем.',
    'Over the single e-mail limit ({0}). Compress — or I will split them into several e-mails.'],
  'att.fits': ['Укладывается в одно письмо', 'Fits in one e-mail'],
  'att.splitOk': [(n, lim) => 'Разложено на ' + n + ' ' + ruPl(n, 'письмо', 'письма', 'писем') + ', каждое меньше ' + lim,
    (n, lim) => 'Split into ' + n + ' e-mails, each under ' + lim],
  'att.plan': ['Раскладка по письмам', 'Split into e-mails'],
  'att.planN': [(n) => 'Будет ' + n + ' ' + ruPl(n, 'письмо', 'письма', 'писем'),
    (n) => n + ' e-mail' + (n === 1 ? '' : 's')],
  'att.mail': ['Письмо {0} из {1}', 'E-mail {0} of {1}'],
  'att.part': ['часть {0}/{1}', 'part {0}/{1}'],
  'att.splitNote': ['Файл {0} больше лимита — разрезан на части .zip.001, .002… В письме будет строка, как их собрать (7-Zip или copy /b).',
    '{0} is larger than the limit — split into .zip.001, .002… parts. The e-mail says how to join them (7-Zip or copy /b).'],
  'att.aiCover': ['Написать текст (ИИ)', 'Write the text (AI)'],
  'att.compose': ['Письмо', 'E-mail'],
  'att.subject': ['Тема', 'Subject'],
  'att.body': ['Текст (по-английски)', 'Text (in English)'],
  'att.create': [(n) => (n > 1 ? 'Создать ' + n + ' ' + ruPl(n, 'черновик', 'черновика', 'черновиков') : 'Создать черновик'),
    (n) => (n > 1 ? 'Create ' + n + ' drafts' : 'Create draft')],
  'att.defSubj': ['{0} / Documents', '{0} / Documents'],
  'att.certsSubj': ["{0} / Ship's certificates / {1}", "{0} / Ship's certificates / {1}"],
  'att.crewSubj': ['{0} / Crew list / {1}', '{0} / Crew list / {1}'],
  'att.empty': ['Файлов пока нет — перетащите их в поле выше или нажмите «Выбрать файлы».',
    'No files yet — drop them on the area above or press “Choose files”.'],
  'att.openFolder': ['Папка с файлами', 'Files folder'],
});
