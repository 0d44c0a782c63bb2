// The Translate page and its pieces other pages open: the translation widget (offline on the
// page's engine or through the AI task "translate"), the mail translation window, the pack
// offer with its download, the AI explanation card and the full rule-based summary card.
'use strict';

var TRS = {w: null, eng: 'mt'};

var SUM_DOCS_RU = {
  'Crew list': 'Судовая роль', 'Passenger list': 'Список пассажиров', 'Last 10 ports of call': 'Последние 10 портов',
  'ISPS / security information': 'ISPS / сведения об охране', 'Maritime Declaration of Health': 'Морская санитарная декларация',
  'Ballast water report': 'Отчёт о балластных водах', 'Waste notification': 'Уведомление об отходах',
  'Ship\'s stores declaration': 'Декларация о судовых припасах', 'Crew effects declaration': 'Декларация о личных вещах экипажа',
  'General declaration (FAL 1)': 'Генеральная декларация (FAL 1)', 'Ship\'s particulars / Q88': 'Элементы судна / Q88',
  'Certificates': 'Сертификаты', 'Vaccination certificates': 'Сертификаты о прививках', 'Passports': 'Паспорта',
  'Seaman\'s books': 'Мореходные книжки', 'Draft survey': 'Драфт-сюрвей', 'Cargo / stowage plan': 'Грузовой план',
  'Bill of lading': 'Коносамент', 'Cargo manifest': 'Грузовой манифест', 'Notice of readiness': 'Нотис о готовности',
  'Statement of facts': 'Таймшит (SOF)', 'Bunker / ROB figures': 'Остатки топлива (ROB)', 'Arrival draft': 'Осадка по приходу',
  'ETA': 'ETA', 'PSC / deficiencies': 'PSC / замечания', 'Noon report': 'Полуденный отчёт',
  'Signed / stamped copies': 'Подписанные / заверенные копии',
};

function sumDocName(n) {
  return L === 'ru' && Object.prototype.hasOwnProperty.call(SUM_DOCS_RU, n) ? SUM_DOCS_RU[n] : n;
}

// The language choices: English first, Russian second, then the rest by name; "Detect" first
// when `auto`.
function langOpts(selected, auto) {
  const codes = Object.keys(LANG_NAMES).filter((c) => c !== 'en' && c !== 'ru')
    .sort((a, b) => langName(a).localeCompare(langName(b), L));
  const all = (auto ? ['auto'] : []).concat(['en', 'ru'], codes);
  return all.map((c) => el('option', {value: c, text: c === 'auto' ? t('tr.auto') : langName(c), selected: c === selected}));
}

// The checks under a translation: the numbers, the rough mark, the abbreviations with their
// explanations.
function checksHTML(r) {
  if (!r) return '';
  let h = '';
  if (r.nums > 0) {
    h += r.miss && r.miss.length
      ? `<p class="err tr-nums">${esc(t('tr.numsBad', r.miss.join(', ')))}</p>`
      : `<p class="ok tr-nums">${esc(t('tr.numsOk', r.nums))}</p>`;
  }
  if (r.rough) h += `<p class="warn tr-rough">${esc(t('tr.rough'))}</p>`;
  if (r.abbr && r.abbr.length) {
    h += `<div class="tr-terms"><span class="muted">${esc(t('tr.terms'))}</span> ` + r.abbr.map((a) => {
      const x = ABBR[a] || ['', ''];
      return `<span class="chip" title="${esc(x[1])}"><b>${esc(a)}</b> ${esc(L === 'ru' ? x[0] : x[1])}</span>`;
    }).join(' ') + '</div>';
  }
  return h;
}

function secs(ms) {
  return (Math.round((ms || 0) / 100) / 10).toFixed(1) + (L === 'ru' ? ' с' : ' s');
}

// The offer of the packs a translation lacks in `box`, with their download.
function noPackBox(box, err, from, to, onReady, onAI) {
  const pairs = (err && err.missing) || [];
  const names = pairs.map((p) => p.split('_').map(langName).join(' → ')).join(', ');
  const src = (err && err.from) || from;
  const catalog = (MT.packs && MT.packs.catalog) || [];
  const want = {};  // code → missing directions
  let total = 0, offline = true;
  for (const p of pairs) {
    const [a, b] = p.split('_');
    const code = a === 'en' ? b : a;
    const dir = a === 'en' ? 'fromEn' : 'toEn';
    const c = catalog.find((x) => x.code === code);
    if (!c || !(c[dir] > 0)) {
      offline = false;
      continue;
    }
    total += c[dir];
    (want[code] = want[code] || []).push(dir);
  }
  const state = el('p', {class: 'muted mt-dlstate'});
  const dl = offline && pairs.length ? el('button', {type: 'button', class: 'btn primary', id: 'mtDl',
    text: t('tr.dl', fmtSize(total))}) : null;
  if (dl) {
    dl.addEventListener('click', async () => {
      dl.disabled = true;
      try {
        for (const [code, dirs] of Object.entries(want)) await api('/api/mt/download', {body: {code, dirs}});
      } catch (e) {
        dl.disabled = false;
        toastErr(e);
        return;
      }
      const codes = Object.keys(want);
      const poll = async () => {
        let v;
        try {
          v = await mtPacks(true);
        } catch (e) {
          dl.disabled = false;
          toastErr(e);
          return;
        }
        const jobs = (v.jobs || []).filter((j) => codes.includes(j.code));
        const bad = jobs.find((j) => j.state === 'err');
        if (bad) {
          state.className = 'err mt-dlstate';
          state.textContent = has('e.' + bad.err) ? t('e.' + bad.err) : String(bad.err || t('err.generic'));
          dl.disabled = false;
          return;
        }
        const run = jobs.filter((j) => j.state === 'run');
        if (run.length) {
          const done = run.reduce((n, j) => n + (j.done || 0), 0), all = run.reduce((n, j) => n + (j.total || 0), 0);
          state.className = 'muted mt-dlstate';
          state.textContent = t('tr.dling', fmtSize(done) + ' / ' + fmtSize(all));
          setTimeout(() => box.isConnected && poll(), 1000);
          return;
        }
        toast(t('tr.dlDone'));
        if (onReady) onReady();
      };
      poll();
    });
  }
  // With no pack at all the catalogue's silence says nothing about the language: offer the import.
  const none = !((MT.packs && MT.packs.packs) || []).length;
  let imp = null;
  if (none) {
    const file = el('input', {type: 'file', accept: '.zip,application/zip', hidden: true});
    file.addEventListener('change', async () => {
      if (!(await mtImportZip(file))) return;
      try {
        await mtPacks(true);
      } catch (e) {
        toastErr(e);
        return;
      }
      if (onReady) onReady();
    });
    imp = el('label', {class: 'btn', id: 'mtImport'}, t('mt.import'), file);
  }
  put(box, el('div', {class: 'card warn mt-nopack'},
    el('p', {text: t('mt.need', langName(src), langName(to), names)}),
    none ? el('p', {class: 'muted', id: 'mtNone', text: t('mt.noPacks')})
      : offline ? null : el('p', {class: 'muted', text: t('mt.noCat')}),
    state,
    el('div', {class: 'row'}, dl, imp,
      onAI && el('button', {type: 'button', class: 'btn ai', text: t('mt.useAI'), onclick: () => onAI()}),
      !none && el('a', {href: '#/settings?lang=1', class: 'btn ghost', text: t('mt.packs')}))));
}

// The translation widget in `root`: {setMail, setText, run, getState, setState, el, res}.
function TrWidget(root, opts) {
  const o = opts || {};
  const S = {mail: null, from: 'auto', to: myLang(), eng: o.eng || TRS.eng, res: null, quote: '', n: 0};
  const from = el('select', {class: 'inp', id: 'trFrom', 'aria-label': t('tr.from')}, ...langOpts('auto', true));
  const to = el('select', {class: 'inp', id: 'trTo', 'aria-label': t('tr.to')}, ...langOpts(S.to, false));
  if (!LANG_NAMES[S.to]) to.value = 'en';
  const swap = el('button', {type: 'button', class: 'btn sm', id: 'trSwap', text: t('tr.swap')});
  const engSel = el('select', {class: 'inp', id: 'trEng', 'aria-label': t('tr.ai')},
    el('option', {value: 'mt', text: t('tr.mt')}), el('option', {value: 'ai', text: t('tr.ai')}));
  engSel.value = S.eng;
  const go = el('button', {type: 'button', class: 'btn primary', id: o.compact ? 'trGoC' : 'trGo', text: t('tr.go')});
  const src = el('textarea', {class: 'inp tr-src', id: 'trSrc', rows: o.compact ? 10 : 16, placeholder: t('tr.ph')});
  const det = el('span', {class: 'muted', id: 'trDet'});
  const out = el('div', {class: 'tr-out', id: 'trOut'});
  const checks = el('div', {class: 'tr-checks', id: 'trChecks'});
  const head = el('div', {class: 'tr-head', id: 'trHead'});
  const extra = el('div', {id: 'trExtra'});
  const copy = el('button', {type: 'button', class: 'btn sm', text: t('copy'), onclick: () => {
    if (S.res && S.res.text) copyText(S.res.text).then(() => toast(t('copied')));
  }});
  let detTimer = 0;
  const detect = () => {
    const s = src.value.trim();
    det.textContent = s ? t('tr.detected', langName(detectLang(s))) : '';
  };
  src.addEventListener('input', () => {
    clearTimeout(detTimer);
    detTimer = setTimeout(detect, 300);
  });
  engSel.addEventListener('change', () => {
    S.eng = TRS.eng = engSel.value;
    if (src.value.trim()) run(false);
  });
  swap.addEventListener('click', () => {
    const oldFrom = from.value === 'auto' ? detectLang(src.value) : from.value;
    from.value = to.value;
    to.value = LANG_NAMES[oldFrom] ? oldFrom : 'en';
    if (S.res && S.res.text) {
      src.value = S.res.text;
      S.mail = null;
      S.quote = '';
      put(head);
    }
    detect();
    run(false);
  });
  go.addEventListener('click', () => run(false));

  const bar = el('div', {class: 'row tr-bar'},
    el('label', {}, t('tr.from'), ' ', from), swap, el('label', {}, t('tr.to'), ' ', to), engSel, go);
  let pick = null;
  if (!o.compact) {
    const file = el('input', {type: 'file', multiple: true, accept: '.eml,.msg', class: 'offscreen', id: 'trFile'});
    file.addEventListener('change', async () => {
      const list = Array.from(file.files || []);
      file.value = '';
      if (!list.length) return;
      const fd = new FormData();
      for (const f of list) fd.append('file', f, f.name);
      try {
        const r = await api('/api/inbox/import', {form: fd});
        const bad = (r && r.bad) || [];
        if (bad.length) toast(t('eml.bad', bad.join(', ')), {err: true});
      } catch (e) {
        toastErr(e);
        return;
      }
      pickMail((m) => setMail(m, true), true);
    });
    const st = (typeof STATUS !== 'undefined' && STATUS) || (STATE && STATE.status) || {};
    const fileMode = st.mode === 'file';
    pick = el('div', {class: 'row tr-pick'},
      el('button', {type: 'button', class: 'btn sm', id: 'trPick', text: t('tr.pick'),
        onclick: () => pickMail((m) => setMail(m, true), false)}),
      fileMode ? null : el('button', {type: 'button', class: 'btn sm', id: 'trSel', text: t('tr.sel'), onclick: async () => {
        try {
          setMail(await api('/api/outlook/selected'), true);
        } catch (e) {
          toastErr(e);
        }
      }}),
      el('label', {class: 'btn sm', for: 'trFile'}, t('tr.file'), file));
  }
  const box = el('div', {class: 'tr-widget' + (o.compact ? ' compact' : '')}, bar, pick, head, extra,
    el('div', {class: 'tr-cols'},
      el('div', {class: 'card'}, el('h4', {text: t('tr.src')}), src, det),
      el('div', {class: 'card'}, el('div', {class: 'row'}, el('h4', {text: t('tr.dst')}), copy), out, checks)));
  put(root, box);

  function setMail(m, now) {
    if (!m) return;
    S.mail = m;
    const q = splitQuote(m.clean || m.body || '');
    S.quote = q.quote;
    src.value = m.subject ? m.subject + '\n\n' + q.main : q.main;
    const exBox = el('div', {});
    const who = (m.senderName || '') + (m.senderAddr ? ' <' + m.senderAddr + '>' : '');
    put(head, el('div', {class: 'card tr-mail'},
      el('b', {class: 'tr-subj', text: m.subject || ''}),
      el('div', {class: 'muted', text: t('tr.from2', who.trim(), fmtDateTime(m.received))}),
      el('div', {class: 'row'},
        el('button', {type: 'button', class: 'btn sm ai', id: 'trExplain', text: t('tr.explain'),
          onclick: (ev) => explainInto(exBox, m.id, ev.currentTarget)}),
        el('button', {type: 'button', class: 'btn sm', text: t('tr.reply'), onclick: () => replyToMail(m)})),
      exBox));
    detect();
    if (now) run(false);
  }

  async function run(withQuote) {
    const n = ++S.n;
    let text = src.value.trim();
    if (withQuote && S.quote) text += '\n\n' + S.quote;
    put(extra);
    checks.innerHTML = '';
    if (!text) {
      put(out);
      S.res = null;
      return;
    }
    const fromC = from.value === 'auto' ? detectLang(text) : from.value;
    const toC = to.value;
    put(out, el('p', {class: 'muted', text: S.eng === 'ai' || MT.ready ? t('tr.working') : t('tr.first')}));
    if (S.eng === 'ai') {
      const r = await aiRun('translate', {text, from: fromC, to: toC}, go);
      if (n !== S.n) return;
      if (!r) {
        put(out);
        return;
      }
      const res = {text: (r.res && r.res.text) || ''};
      const nc = numCheck(text, res.text);
      S.res = {...res, miss: nc.miss, nums: nc.total, abbr: findAbbr(text)};
      put(out, el('div', {class: 'tr-text', text: res.text}));
      checks.innerHTML = checksHTML(S.res) + aiMetaHTML(r.res);
      return;
    }
    try {
      const r = await mtTranslate(text, fromC, toC);
      if (n !== S.n) return;
      S.res = r;
      put(out, el('div', {class: 'tr-text', text: r.text}));
      if (r.same) {
        checks.innerHTML = `<p class="ok">${esc(t('tr.same'))}</p>`;
        return;
      }
      let h = checksHTML(r);
      checks.innerHTML = h;
      if (S.quote && !withQuote) {
        checks.append(el('p', {class: 'muted tr-quote'}, t('tr.quote'), ' ',
          el('button', {type: 'button', class: 'btn sm', id: 'trQuoteGo', text: t('tr.quoteGo'), onclick: () => run(true)})));
      }
      checks.append(el('p', {class: 'muted tr-meta', text: t('tr.offMeta', langName(r.from), langName(toC), secs(r.ms))}));
    } catch (e) {
      if (n !== S.n) return;
      put(out);
      if (e && e.message === 'nopack') {
        noPackBox(extra, e, fromC, toC, () => run(withQuote), () => {
          S.eng = TRS.eng = engSel.value = 'ai';
          run(withQuote);
        });
      } else put(extra, el('div', {class: 'card warn', text: String((e && e.message) || e)}));
    }
  }

  const api_ = {
    setMail, run,
    setText: (s) => {
      src.value = String(s || '');
      detect();
    },
    getState: () => ({text: src.value, from: from.value, to: to.value, mail: S.mail, quote: S.quote, res: S.res, eng: S.eng}),
    setState: (st) => {
      if (!st) return;
      if (st.mail) setMail(st.mail, false);
      src.value = st.text || '';
      from.value = st.from || 'auto';
      to.value = st.to || to.value;
      S.eng = engSel.value = st.eng || S.eng;
      S.quote = st.quote || '';
      if (st.res) {
        S.res = st.res;
        put(out, el('div', {class: 'tr-text', text: st.res.text || ''}));
      }
      detect();
    },
    el: box,
    get res() { return S.res; },
  };
  return api_;
}

// A window listing the newest mails; `cb` gets the chosen mail.
async function pickMail(cb, filesFirst) {
  let items;
  try {
    items = ((await api('/api/inbox/list')) || {}).items || [];
  } catch (e) {
    toastErr(e);
    return;
  }
  if (filesFirst) items = items.filter((i) => i.source === 'file').concat(items.filter((i) => i.source !== 'file'));
  let h = null;
  const rows = items.map((i) => el('button', {type: 'button', class: 'tr-pick-row', onclick: async () => {
    h.close();
    try {
      cb(await api('/api/message?id=' + encodeURIComponent(i.id)));
    } catch (e) {
      toastErr(e);
    }
  }},
  el('span', {class: 'muted', text: fmtDateTime(i.received)}), ' ',
  el('b', {text: i.subject || ''}), ' ',
  el('span', {class: 'badge', text: langShort(detectLang((i.subject || '') + ' ' + (i.snippet || '')))}),
  el('div', {class: 'muted', text: (i.senderName || i.senderAddr || '') + ' — ' + (i.snippet || '')})));
  h = modal({title: t('tr.pickT'), wide: true,
    body: rows.length ? el('div', {class: 'tr-pick-list'}, ...rows) : el('p', {class: 'muted', text: t('tr.none')})});
}

// The reply window of the mail pages for a mail, in the user's own words.
async function replyToMail(m) {
  let task = null;
  try {
    const v = await api('/api/tasks');
    const list = Array.isArray(v) ? v : (v && v.tasks) || [];
    task = list.find((x) => x && x.itemId === m.id) || null;
  } catch (e) {
    task = null;
  }
  if (!task) {
    task = {key: '', itemId: m.id, store: m.store, source: m.source, subject: m.subject, senderName: m.senderName,
      senderAddr: m.senderAddr, snippet: String(m.clean || m.body || '').slice(0, 220)};
  }
  if (typeof replyDialog === 'function') replyDialog(task, {mode: 'own'});
}

// The mail `id` in a wide window with a compact widget that translates it at once.
async function openTranslateMail(id) {
  let m;
  try {
    m = await api('/api/message?id=' + encodeURIComponent(id));
  } catch (e) {
    toastErr(e);
    return;
  }
  const body = el('div', {});
  modal({title: t('tr.t') + ' — ' + (m.subject || ''), wide: true, body});
  await mtPacks(false).catch(() => null);
  TrWidget(body, {compact: true}).setMail(m, true);
}

// Summary lines translated: {lines, same} or {lines, eng: "mt"|"ai", parts} or {lines, none}.
async function sumTranslate(lines, from, to) {
  const text = lines.join('\n');
  if (!text.trim() || from === to) return {lines, same: true};
  try {
    if (!(await mtMissing(from, to)).length) {
      const r = await mtTranslate(text, from, to);
      const out = String(r.text).split('\n');
      if (out.length === lines.length) return {lines: out, eng: 'mt'};
      const each = [];
      for (const l of lines) each.push(l.trim() ? (await mtTranslate(l, from, to)).text : l);
      return {lines: each, eng: 'mt'};
    }
  } catch (e) {
    console.warn('offline translation failed', e);
  }
  try {
    await aiState(false);
    if (aiOn()) {
      const r = await api('/api/ai/run', {body: {task: 'translate', text, from, to, lang: to}});
      const out = String((r && r.res && r.res.text) || '').split('\n');
      if (r && r.res && !r.res.demo && out.length >= lines.length) {
        return {lines: out.slice(0, lines.length), eng: 'ai', parts: (r.extra && r.extra.parts) || 1};
      }
    }
  } catch (e) {
    console.warn('AI translation failed', e);
  }
  return {lines, none: true};
}

function dueText(d) {
  if (!d) return '';
  if (d.event) return t('ev.' + d.event);
  if (!d.due) return '';
  return d.dateOnly ? fmtDate(d.due) : fmtDateTime(d.due) + ' LT';
}

var LIST_MARK = /^\s*(?:\d{1,2}[.)]|[a-z][.)]|[-•*–])\s+/;

// The full rule-based summary of mail `id` in `box`, its texts translated into the interface
// language; a second call for the same mail closes it unless forced.
async function fullSummaryInto(box, id, opts) {
  const o = opts || {};
  if (box.dataset.sum === id && box.firstChild && !o.force) {
    put(box);
    delete box.dataset.sum;
    return;
  }
  box.dataset.sum = id;
  put(box, el('p', {class: 'muted', text: t('sum.working')}));
  let s;
  try {
    s = await api('/api/mail/summary?id=' + encodeURIComponent(id));
  } catch (e) {
    put(box, el('div', {class: 'card err', text: errText(e)}));
    return;
  }
  const to = L === 'ru' ? 'ru' : 'en';
  const from = detectLang((s.subject || '') + '\n' + (s.text || ''));
  const reqs = s.requests || [], dls = s.deadlines || [], docs = s.docs || [];
  const otherDocs = docs.filter((d) => !(L === 'ru' && SUM_DOCS_RU[d]));
  const strip = (x) => String(x || '').replace(LIST_MARK, '');
  const src = reqs.map((r) => strip(r.text)).concat(dls.map((d) => d.text || ''), otherDocs);
  const tr = await sumTranslate(src, from, to);
  if (box.dataset.sum !== id) return;
  const trReq = tr.lines.slice(0, reqs.length), trDl = tr.lines.slice(reqs.length, reqs.length + dls.length);
  const trDoc = tr.lines.slice(reqs.length + dls.length);
  const who = [s.signer && s.from && s.signer.startsWith(s.from) ? '' : s.from, s.signer,
    s.fromAddr ? '<' + s.fromAddr + '>' : ''].filter(Boolean).join(' · ');
  const questions = new Set(s.questions || []);
  const reqList = reqs.length ? el('ol', {class: 'sum-req'}, ...reqs.map((r, i) => {
    const shown = strip(trReq[i] || r.text), orig = strip(r.text);
    return el('li', {}, el('span', {text: shown}),
      questions.has(r.text) || r.kind === 'question' ? el('span', {class: 'badge', text: t('sum.q')}) : null,
      r.due || r.event ? el('span', {class: 'badge', text: t('sum.dueAt', dueText(r))}) : null,
      shown !== orig ? el('div', {class: 'muted', text: orig}) : null);
  })) : el('p', {class: 'muted', text: t('sum.none')});
  const dlList = el('div', {class: 'sum-dl'}, ...dls.map((d, i) => {
    const due = dueText(d) || d.phrase || '';
    const label = due + (d.phrase && due !== d.phrase ? ' · «' + d.phrase + '»' : '');
    return el('div', {}, el('span', {class: 'badge ' + (d.kind === 'asap' || d.kind === 'urgent' ? 'magenta' : 'amber'),
      text: label}), ' ', el('span', {text: trDl[i] || d.text || ''}));
  }));
  let oi = 0;
  const docChips = docs.map((d) => {
    const name = L === 'ru' && SUM_DOCS_RU[d] ? sumDocName(d) : trDoc[oi++] || d;
    return el('span', {class: 'chip', text: name});
  });
  let trLine = null;
  if (tr.none) {
    trLine = el('p', {class: 'warn'}, t('sum.noTr', langName(to)), ' ',
      el('a', {href: '#/settings?lang=1', text: t('sum.packs')}));
  } else if (tr.eng === 'ai') {
    trLine = el('p', {class: 'muted', text: t('sum.trAi', langName(from), langName(to), tr.parts > 1 ? ' · ' + tr.parts : '')});
  } else if (tr.eng === 'mt') {
    trLine = el('p', {class: 'muted', text: t('sum.trOff', langName(from), langName(to))});
  }
  const textBox = el('div', {hidden: true});
  const fullBtn = el('button', {type: 'button', class: 'btn sm', text: t('sum.full')});
  let fullTr = null;
  const showText = async (mode) => {
    const orig = s.text || '';
    if (mode === 'orig' || tr.same) {
      put(textBox, modeSw(mode), tr.same ? el('p', {class: 'muted', text: t('sum.same')}) : null,
        el('pre', {class: 'sum-text', text: orig}));
      return;
    }
    if (!fullTr) fullTr = await sumTranslate(orig.split('\n'), from, to);
    put(textBox, modeSw(mode), fullTr.none ? el('p', {class: 'warn', text: t('sum.noTr', langName(to))}) : null,
      el('pre', {class: 'sum-text', text: fullTr.lines.join('\n')}));
  };
  const modeSw = (mode) => el('div', {class: 'row'},
    el('button', {type: 'button', class: 'btn sm' + (mode === 'tr' ? ' primary' : ''), text: t('sum.trd'), onclick: () => showText('tr')}),
    el('button', {type: 'button', class: 'btn sm' + (mode === 'orig' ? ' primary' : ''), text: t('sum.orig'), onclick: () => showText('orig')}));
  fullBtn.addEventListener('click', () => {
    textBox.hidden = !textBox.hidden;
    fullBtn.textContent = textBox.hidden ? t('sum.full') : t('sum.hide');
    if (!textBox.hidden && !textBox.firstChild) showText(tr.same ? 'orig' : 'tr');
  });
  put(box, el('div', {class: 'card sum-card'},
    el('h4', {}, t('sum.t'), ' ', el('span', {class: 'muted', text: t('sum.rules', s.chars || (s.text || '').length)})),
    o.note ? el('p', {class: 'muted sum-note', text: o.note}) : null,
    who ? el('p', {}, el('b', {text: t('ex.who') + ': '}), who) : null,
    el('h5', {text: t('sum.req') + ' · ' + reqs.length}), reqList,
    dls.length ? el('h5', {text: t('ex.dls') + ' · ' + dls.length}) : null, dls.length ? dlList : null,
    docs.length ? el('div', {}, el('h5', {text: t('sum.docs')}), ...docChips) : null,
    (s.attach || []).length ? el('p', {}, el('b', {text: t('sum.att') + ': '}), s.attach.join(', ')) : null,
    el('p', {}, el('b', {text: t('sum.reply') + ': '}), s.reply ? t('ex.need') : t('ex.noNeed'),
      s.replyNote ? ' «' + s.replyNote + '»' : ''),
    trLine,
    el('div', {class: 'row'}, fullBtn, o.noAi ? null : el('button', {type: 'button', class: 'btn sm ai', text: t('sum.ai'),
      onclick: (ev) => explainInto(box, id, ev.currentTarget)})),
    textBox));
}

// What the mail asks, by the AI; with AI off the full summary by rules instead.
async function explainInto(box, id, btn) {
  await aiState(false);
  if (!aiOn()) return fullSummaryInto(box, id, {force: true, noAi: true, note: t('ex.offAi')});
  const r = await aiRun('explain', {id}, btn);
  if (!r) return;
  const d = aiData(r);
  const strs = (v) => (Array.isArray(v) ? v : []).map((x) => String(x)).filter(Boolean);
  const asks = strs(d.asks);
  const dls = (Array.isArray(d.deadlines) ? d.deadlines : []).map((x) => (x && typeof x === 'object'
    ? [x.what, x.due].filter(Boolean).join(' — ') : String(x || ''))).filter(Boolean);
  const rules = (r.extra && r.extra.rules) || {};
  const who = d.who || (rules.signer && rules.from && rules.signer.startsWith(rules.from) ? rules.signer
    : [rules.from, rules.signer].filter(Boolean).join(' · '));
  const meta = el('div');
  meta.innerHTML = aiMetaHTML(r.res);
  const parts = (r.extra && r.extra.parts) || 0;
  put(box, el('div', {class: 'card dl-ex ex-card'},
    el('p', {text: d.summary || (r.res && r.res.text) || ''}),
    who ? el('p', {}, el('b', {text: t('ex.who') + ': '}), String(who)) : null,
    asks.length ? el('h5', {text: t('ex.asks') + ' · ' + asks.length}) : null,
    asks.length ? el('ol', {}, ...asks.map((x) => el('li', {text: x}))) : null,
    dls.length ? el('h5', {text: t('ex.dls')}) : null,
    dls.length ? el('ul', {}, ...dls.map((x) => el('li', {text: x}))) : null,
    d.due ? el('p', {}, el('b', {text: t('ex.due') + ': '}), String(d.due)) : null,
    strs(d.attach).length ? el('p', {}, el('b', {text: t('ex.attach') + ': '}), strs(d.attach).join(', ')) : null,
    typeof d.needReply === 'boolean' ? el('p', {}, el('b', {text: t('sum.reply') + ': '}), d.needReply ? t('ex.need') : t('ex.noNeed')) : null,
    d.reply ? el('p', {}, el('b', {text: t('ex.reply') + ': '}), String(d.reply)) : null,
    parts > 1 ? el('p', {class: 'muted', text: t('ex.parts', parts)}) : null,
    el('div', {class: 'row'}, el('button', {type: 'button', class: 'btn sm', text: t('sum.full'),
      onclick: () => fullSummaryInto(box, id, {force: true})})),
    meta));
}

VIEWS.translate = {
  title: () => t('tr.t'),
  sub: () => t('tr.sub'),
  // A language change builds the widget again with its state put back.
  relang() {
    const root = TRS.w && TRS.w.el.parentNode;
    if (!root) return;
    const st = TRS.w.getState();
    TRS.w = TrWidget(root, {});
    TRS.w.setState(st);
  },
  async render(root, r) {
    await aiState(false).catch(() => null);
    await mtPacks(false).catch(() => null);
    TRS.w = TrWidget(root, {});
    const q = (r && r.q) || new URLSearchParams();
    const id = q.get ? q.get('id') : '';
    if (id) {
      try {
        TRS.w.setMail(await api('/api/message?id=' + encodeURIComponent(id)), true);
      } catch (e) {
        toastErr(e);
      }
    } else if (q.get && q.get('sel')) {
      try {
        TRS.w.setMail(await api('/api/outlook/selected'), true);
      } catch (e) {
        toastErr(e);
      }
    }
  },
};

addI18n({
  'mt.need': ['Чтобы переводить {0} → {1} без интернета, нужен языковой пакет: {2}.',
    'To translate {0} → {1} offline, a language pack is needed: {2}.'],
  'mt.noCat': ['Этого языка нет в офлайн-каталоге — используйте ИИ.', 'This language is not in the offline catalogue — use AI.'],
  'mt.useAI': ['Перевести с ИИ', 'Translate with AI'],
  'mt.noPacks': ['Языковые пакеты не установлены: импортируйте их (файл .zip) или переведите с ИИ.',
    'No language packs installed: import them (a .zip file) or translate with AI.'],
  'mt.import': ['Импорт пакетов', 'Import packs'],
  'mt.packs': ['Языковые пакеты', 'Language packs'],
  'copy': ['Копировать', 'Copy'], 'copied': ['Скопировано', 'Copied'],
  'tr.t': ['Перевод', 'Translate'],
  'tr.sub': ['Письма на любом языке — без интернета; с ИИ — точнее', 'E-mails in any language — offline; with AI — more accurate'],
  'tr.from': ['С', 'From'], 'tr.to': ['На', 'To'], 'tr.auto': ['Определить', 'Detect'], 'tr.swap': ['Поменять', 'Swap'],
  'tr.mt': ['Без интернета', 'Offline'], 'tr.ai': ['ИИ (точнее)', 'AI (more accurate)'], 'tr.go': ['Перевести', 'Translate'],
  'tr.src': ['Оригинал', 'Original'], 'tr.dst': ['Перевод', 'Translation'],
  'tr.ph': ['Вставьте текст письма или возьмите письмо кнопками выше', 'Paste the e-mail text or take an e-mail with the buttons above'],
  'tr.pick': ['Письмо из «Входящих»', 'E-mail from the Inbox'], 'tr.sel': ['Выбранное в Outlook', 'Selected in Outlook'],
  'tr.file': ['Из файла .eml/.msg', 'From an .eml/.msg file'], 'tr.detected': ['определено: {0}', 'detected: {0}'],
  'tr.working': ['Перевожу…', 'Translating…'], 'tr.first': ['Запускаю переводчик — несколько секунд…', 'Starting the translator — a few seconds…'],
  'tr.numsOk': ['Числа проверены: {0} из {0} на месте', 'Numbers checked: {0} of {0} in place'],
  'tr.numsBad': ['Проверьте числа — в переводе нет: {0}', 'Check the numbers — not found in the translation: {0}'],
  'tr.terms': ['Морские сокращения в письме', 'Maritime abbreviations in the e-mail'],
  'tr.rough': ['Часть строк переведена без морского глоссария — сверьте с оригиналом.',
    'Some lines were translated without the maritime glossary — compare with the original.'],
  'tr.offMeta': ['Без интернета · {0} → {1} · {2}', 'Offline · {0} → {1} · {2}'],
  'tr.same': ['Письмо уже на этом языке.', 'The e-mail is already in this language.'],
  'tr.quote': ['Ниже в письме — предыдущая переписка (цитата)', 'Below in the e-mail — the earlier thread (quote)'],
  'tr.quoteGo': ['Перевести и её', 'Translate it too'],
  'tr.noPack': ['Нужен языковой пакет', 'A language pack is needed'], 'tr.dl': ['Скачать ({0})', 'Download ({0})'],
  'tr.dling': ['Скачивание… {0}', 'Downloading… {0}'], 'tr.dlDone': ['Языковой пакет установлен', 'Language pack installed'],
  'tr.useAi': ['Перевести с ИИ', 'Translate with AI'], 'tr.packsSet': ['Языковые пакеты', 'Language packs'],
  'tr.noCat': ['Этого языка нет в офлайн-каталоге — используйте ИИ.', 'This language is not in the offline catalogue — use AI.'],
  'tr.reply': ['Ответить', 'Reply'], 'tr.explain': ['Что просят (ИИ)', 'What it asks (AI)'],
  'tr.from2': ['От: {0} · {1}', 'From: {0} · {1}'], 'tr.pickT': ['Какое письмо перевести?', 'Which e-mail to translate?'],
  'tr.none': ['Писем нет — нажмите «Проверить почту» в «Сроках».', 'No e-mails — press “Check mail” in Deadlines.'],
  'tr.mail': ['Письмо', 'E-mail'],
  'ex.asks': ['Что просят', 'What they ask'], 'ex.due': ['Срок', 'Deadline'], 'ex.attach': ['Что приложить', 'What to attach'],
  'ex.reply': ['Как ответить', 'How to reply'], 'ex.who': ['Кто просит', 'Who asks'], 'ex.dls': ['Сроки', 'Deadlines'],
  'ex.need': ['Нужен ответ', 'Reply needed'], 'ex.noNeed': ['Ответ не нужен', 'No reply needed'],
  'ex.offAi': ['ИИ недоступен — сводка по правилам, без интернета. Она полная: каждая просьба и срок письма.',
    'AI is not available — summary by rules, offline. It is complete: every request and deadline in the e-mail.'],
  'ex.parts': ['Длинное письмо — ИИ прочитал его целиком в {0} частях', 'Long e-mail — the AI read all of it in {0} parts'],
  'sum.t': ['Полная сводка', 'Full summary'],
  'sum.rules': ['Без интернета · по правилам · всё письмо ({0} знаков)', 'Offline · by rules · whole e-mail ({0} chars)'],
  'sum.req': ['Что просят', 'What is asked'], 'sum.q': ['вопрос', 'question'],
  'sum.none': ['Явных просьб не найдено — проверьте полный текст ниже.', 'No explicit requests found — check the full text below.'],
  'sum.docs': ['Документы', 'Documents'], 'sum.att': ['Приложено к письму', 'Attached to the e-mail'],
  'sum.reply': ['Ответ', 'Reply'], 'sum.full': ['Полный текст', 'Full text'], 'sum.hide': ['Скрыть текст', 'Hide text'],
  'sum.trd': ['Перевод', 'Translation'], 'sum.orig': ['Оригинал', 'Original'], 'sum.ai': ['Уточнить с ИИ', 'Refine with AI'],
  'sum.trOff': ['Без интернета · {0} → {1}', 'Offline · {0} → {1}'], 'sum.trAi': ['ИИ · {0} → {1}{2}', 'AI · {0} → {1}{2}'],
  'sum.noTr': ['Перевод на {0} недоступен: нет языкового пакета и ИИ. Показан оригинал.',
    'Translation into {0} is not available: no language pack and no AI. Showing the original.'],
  'sum.same': ['Письмо на вашем языке — перевод не нужен.', 'The e-mail is in your language — no translation needed.'],
  'sum.working': ['Перевожу всё письмо…', 'Translating the whole e-mail…'], 'sum.packs': ['Языковые пакеты', 'Language packs'],
  'sum.dueAt': ['срок: {0}', 'due: {0}'],
});
