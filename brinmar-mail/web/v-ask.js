// "Ask the ship": installing the local assistant, the index of the ship folders, and questions
// answered from the ship's documents with their sources (#/ask).
'use strict';

ICONS.ask = 'M4 5h16v11H9l-5 4zM10 8.5a2 2 0 113 1.7c-.6.4-1 .8-1 1.5M12 13.5v.5';

const ASK = {st: null, job: null, poll: 0, stPoll: 0};

// Bytes as GB with at most one decimal.
function askGB(bytes) {
  return nf((Number(bytes) || 0) / 1073741824, 1);
}

// An error text "code: detail" as the page's words for its code, else as it stands.
function laiErr(text) {
  const s = String(text || '');
  const i = s.indexOf(': ');
  const code = i >= 0 ? s.slice(0, i) : s, detail = i >= 0 ? s.slice(i + 2) : '';
  if (!has('e.' + code)) return s;
  return detail ? t('e.' + code, detail) : t('e.' + code);
}

function askStopStatus() {
  clearTimeout(ASK.stPoll);
  ASK.stPoll = 0;
}

// Fetches the status again after ms.
function askStatusIn(ms) {
  askStopStatus();
  ASK.stPoll = setTimeout(async () => {
    try {
      ASK.st = await api('/api/lai');
    } catch (e) {
      askStatusIn(5000);  // a missed poll is tried again
      return;
    }
    askRefresh();
  }, ms);
}

// Whether the index line may still change by itself: a pass runs, or the first pass after an
// install has not ended yet.
function askReading(st) {
  const ix = st.index || {};
  return !!(ix.busy || (st.installed && Number(ix.folders) && !ix.at));
}

function askRoot() {
  return $('v-ask');
}

// The slow-computer note's text, or '' when the computer is quick enough.
function askSlowText(cpu) {
  const c = cpu || {};
  const cores = Number(c.cores) || 0, gb = Math.round((Number(c.ram) || 0) / 1073741824);
  if (cores >= 6 && c.fast && (!c.ram || gb >= 12)) return '';
  return t('ask.slow', cores || '?', c.ram ? t('ask.slowMem', gb) : '');
}

function askSlowNote(cpu) {
  const text = askSlowText(cpu);
  return text ? el('p', {class: 'muted ask-slow', text}) : null;
}

function askAbout() {
  return el('details', {class: 'ask-about'}, el('summary', {text: t('ask.aboutT')}),
    el('p', {class: 'muted', text: t('ask.about')}));
}

// One action of /api/lai; the status it answers is drawn.
async function askAction(flags) {
  try {
    ASK.st = await api('/api/lai', {body: flags});
  } catch (e) {
    toastErr(e);
    return;
  }
  askDraw();
}

function askInstallCard(st) {
  const ins = st.install || {};
  const card = el('div', {class: 'card ask-install', id: 'askInstall'},
    el('h3', {text: t('ask.installT')}), el('p', {text: t('ask.installText')}));
  if (ins.busy) {
    const total = Number(ins.total) || 0, done = Number(ins.done) || 0;
    const pct = total ? Math.min(100, Math.round(done * 100 / total)) : 0;
    const fill = el('div');
    fill.style.width = pct + '%';
    const bar = el('div', {class: 'ask-bar', role: 'progressbar', 'aria-valuenow': String(pct),
      'aria-valuemin': '0', 'aria-valuemax': '100'}, fill);
    card.append(el('p', {id: 'askProgress', text: t('ask.installing', askGB(done), askGB(total))}), bar,
      el('div', {class: 'row'}, el('button', {type: 'button', class: 'btn', id: 'askCancel',
        text: t('ask.cancel'), onclick: () => askAction({cancel: true})})));
    if (ins.from === 'net') card.append(el('p', {class: 'muted', text: t('ask.resume')}));
  } else {
    if (ins.err) card.append(el('p', {class: 'err', id: 'askInstallErr', text: laiErr(ins.err)}));
    // Without a download source (address and digests of a build) only a folder can install.
    const net = st.download !== false;
    card.append(el('p', {text: t('ask.space', askGB(st.size))}),
      el('div', {class: 'row'},
        net && el('button', {type: 'button', class: 'btn primary', id: 'askDownload',
          text: t('ask.download', askGB(st.size)), onclick: () => askAction({install: true})}),
        el('button', {type: 'button', class: 'btn' + (net ? '' : ' primary'), id: 'askUsb', text: t('ask.usb'),
          onclick: () => askAction({pick: true})})),
      el('p', {class: 'muted', id: 'askAshore', text: t(net ? 'ask.ashore' : 'ask.noNet')}));
  }
  card.append(askSlowNote(st.cpu) || '', askAbout());
  return card;
}

// The index line's text: documents read, meaning search, reading, unreadable; '' without a
// registered folder.
function askIndexText(ix) {
  ix = ix || {};
  if (!Number(ix.folders)) return '';
  const docs = Number(ix.docs), bad = Number(ix.bad) || 0, chunks = Number(ix.chunks) || 0;
  const vec = Number(ix.vec) || 0;
  const parts = [t('ask.read', docs < 0 ? '…' : String(docs - bad))];
  if (chunks > 0 && vec < chunks) parts.push(t('ask.meaning', Math.floor(vec * 100 / chunks)));
  if (ix.busy) parts.push(t('ask.reading'));
  if (bad > 0) parts.push(t('ask.unreadable', bad));
  return parts.join(' · ');
}

function askIndexLine(st) {
  const box = el('p', {class: 'muted ask-index', id: 'askIndex'});
  const text = askIndexText(st.index);
  if (text) box.textContent = text;
  else box.append(t('ask.noFolders') + ' ', el('a', {href: '#/sources', text: t('ask.chooseFolders')}));
  return box;
}

async function askRemove() {
  const ok = await confirmBox(t('ask.removeT'), t('ask.removeQ', askGB(ASK.st && ASK.st.size)),
    t('ask.removeT'), true);
  if (!ok) return;
  ASK.job = null;
  clearTimeout(ASK.poll);
  await askAction({remove: true});
}

function askQuestionCard(st) {
  const box = el('textarea', {id: 'askQ', rows: '2', class: 'ask-q', placeholder: t('ask.placeholder'),
    'aria-label': t('ask.title')});
  box.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter' && !ev.shiftKey) {
      ev.preventDefault();
      askAsk();
    }
  });
  const card = el('div', {class: 'card ask-card', id: 'askCard'},
    el('div', {class: 'row ask-row'}, box,
      el('button', {type: 'button', class: 'btn primary', id: 'askGo', text: t('ask.ask'), onclick: askAsk})),
    askIndexLine(st),
    el('div', {class: 'row'},
      el('button', {type: 'button', class: 'btn', id: 'askReindex', text: t('ask.reindex'),
        onclick: () => askAction({reindex: true})}),
      el('button', {type: 'button', class: 'btn', id: 'askRemove', text: t('ask.removeT'), onclick: askRemove})),
    el('div', {id: 'askAnswer', class: 'ask-answer', 'aria-live': 'polite'}));
  card.append(askSlowNote(st.cpu) || '', askAbout());
  if (ASK.job) box.value = ASK.job.q || '';
  setTimeout(() => box.focus(), 30);
  return card;
}

// Draws the whole page from the status held.
function askDraw() {
  const root = askRoot();
  if (!root || !ASK.st) return;
  const st = ASK.st;
  put(root, st.installed ? askQuestionCard(st) : askInstallCard(st));
  if (ASK.job && st.installed) askDrawJob();
  askStopStatus();
  const ins = st.install || {};
  if (ins.busy) askStatusIn(1000);
  else if (askReading(st)) askStatusIn(5000);
}

// After a status poll: the whole page when it must change, else only the index line.
function askRefresh() {
  const st = ASK.st || {};
  const line = $('askIndex');
  if (!st.installed || (st.install && st.install.busy) || !$('askQ') || !line) return askDraw();
  line.replaceWith(askIndexLine(st));
  if (askReading(st)) askStatusIn(5000);
}

function askRunning() {
  return !!(ASK.job && !ASK.job.done);
}

async function askAsk() {
  const box = $('askQ');
  const q = box ? box.value.trim() : '';
  if (askRunning()) {
    const same = !q || q === ASK.job.q;
    await api('/api/lai/ask', {body: {cancel: true}}).catch(() => {});
    if (same) return;
  }
  if (!q) {
    if (box) box.focus();
    return;
  }
  try {
    ASK.job = await api('/api/lai/ask', {body: {q}});
  } catch (e) {
    toastErr(e);
    return;
  }
  askDrawJob();
  askPollJob();
}

function askPollJob() {
  clearTimeout(ASK.poll);
  if (!askRunning()) return;
  const id = ASK.job.id;
  ASK.poll = setTimeout(async () => {
    try {
      const j = await api('/api/lai/ask?id=' + encodeURIComponent(id));
      if (ASK.job && j && j.id === ASK.job.id) ASK.job = j;
    } catch (e) {
      if (ASK.job && ASK.job.id === id) ASK.job = Object.assign({}, ASK.job, {done: true, phase: 'error', err: e.code || 'lai_run'});
    }
    askDrawJob();
    askPollJob();
  }, 600);
}

// The answer as HTML: escaped, each cited number a link to its source row.
function askAnswerHTML(text, sources) {
  const known = new Set((sources || []).map((s) => Number(s.n)));
  return esc(text).replace(/\[(\d+(?:\s*,\s*\d+)*)\]/g, (m, list) => list.split(',').map((n) => {
    const k = Number(n.trim());
    return known.has(k) ? `<a href="#" class="ask-cite" data-n="${k}">[${k}]</a>` : `[${k}]`;
  }).join('')).replace(/\n/g, '<br>');
}

// The numbers an answer cites.
function askCited(text) {
  const out = new Set();
  String(text || '').replace(/\[(\d+(?:\s*,\s*\d+)*)\]/g, (m, list) => {
    for (const n of list.split(',')) out.add(Number(n.trim()));
    return m;
  });
  return out;
}

function askSourceRow(s) {
  const rel = String(s.rel || '');
  const i = rel.lastIndexOf('/');
  const name = rel.slice(i + 1), dir = i >= 0 ? rel.slice(0, i) : '';
  const text = String(s.text || '');
  const head = [name, dir, s.page ? t('ask.page', s.page) : ''].filter(Boolean).join(' · ');
  const open = el('button', {type: 'button', class: 'btn sm', text: t('ask.open'), onclick: async () => {
    try {
      await api('/api/lai/open', {body: {folder: s.folder, rel}});
    } catch (e) {
      toastErr(e);
    }
  }});
  const fold = el('details', {class: 'ask-ex'},
    el('summary', {text: text.length > 110 ? text.slice(0, 110) + '…' : text}),
    el('p', {class: 'ask-ex-text', text}));
  return el('div', {class: 'ask-src', id: 'askSrc' + s.n},
    el('div', {class: 'row'}, el('span', {class: 'badge', text: String(s.n)}),
      el('span', {class: 'ask-src-name', text: head}), open), fold);
}

function askDrawJob() {
  const area = $('askAnswer'), btn = $('askGo'), j = ASK.job;
  if (!area || !j) return;
  if (btn) {
    if (j.done) put(btn, t('ask.ask'));
    else put(btn, el('span', {class: 'spinner sm', 'aria-hidden': 'true'}), ' ' + t('ask.stop'));
  }
  const kids = [];
  const answer = String(j.answer || '');
  if (answer) {
    const p = el('div', {class: 'ask-text', id: 'askText'});
    p.innerHTML = askAnswerHTML(answer, j.sources);
    for (const a of p.querySelectorAll('a.ask-cite')) {
      a.addEventListener('click', (ev) => {
        ev.preventDefault();
        const row = $('askSrc' + a.dataset.n);
        if (!row) return;
        const d = row.querySelector('details');
        if (d) d.open = true;
        row.scrollIntoView({block: 'nearest'});
      });
    }
    kids.push(p);
  } else if (!j.done) {
    kids.push(el('p', {class: 'muted', text: t('ask.ph.' + (j.phase || 'search'))}));
  }
  if (!j.done) kids.push(el('div', {class: 'spinner sm'}));
  if (j.done && j.err) {
    if (j.err === 'lai_nodocs') {
      const busy = ASK.st && ASK.st.index && ASK.st.index.busy;
      kids.push(el('p', {id: 'askNothing', text: t(busy ? 'ask.nothingYet' : 'ask.nothing')}));
    } else {
      kids.push(el('p', {class: 'err', id: 'askErr', text: laiErr(j.err)}));
    }
  }
  if (j.done && !j.err && answer) {
    const check = Array.isArray(j.check) ? j.check : [];
    kids.push(check.length
      ? el('p', {class: 'ask-check warn', id: 'askCheck'}, el('span', {class: 'badge warn', text: '!'}),
        ' ' + t('ask.check', check.join(', ')))
      : el('p', {class: 'muted', id: 'askCheck', text: t('ask.checked')}));
  }
  const sources = Array.isArray(j.sources) ? j.sources : [];
  if (sources.length && (j.done || answer)) {
    let shown = sources;
    if (j.done && answer) {
      const cited = askCited(answer);
      const only = sources.filter((s) => cited.has(Number(s.n)));
      if (only.length) shown = only;
    }
    kids.push(el('h4', {text: t('ask.from')}), el('div', {class: 'ask-sources', id: 'askSources'},
      shown.map(askSourceRow)));
  }
  if (j.done && !j.err && answer) kids.push(el('p', {class: 'muted', text: t('ask.mayErr')}));
  put(area, kids);
}

VIEWS.ask = {
  title: () => t('ask.title'),
  sub: () => t('ask.sub'),
  async render(root, r, stale) {
    put(root, el('div', {class: 'spinner'}));
    let st;
    try {
      st = await api('/api/lai');
    } catch (e) {
      if (stale()) return;
      put(root, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
      return;
    }
    if (stale()) return;
    ASK.st = st;
    askDraw();
    const q = r && r.q ? r.q.get('q') : '';
    if (q && st.installed && $('askQ')) {
      $('askQ').value = q;
      askAsk();
    } else if (askRunning()) {
      askPollJob();
    }
  },
  relang() {
    askDraw();
  },
  leave() {
    askStopStatus();
  },
};

addI18n({
  'ask.title': ['Спросить судно', 'Ask the ship'],
  'ask.sub': ['Ответы из собственных документов судна — с указанием, откуда каждый',
    'Answers from the ship’s own documents — with where each one comes from'],
  'ask.installT': ['Помощник судна', 'Ship’s assistant'],
  'ask.installText': ['Помощник работает на этом компьютере: читает судовые папки (СУБ, руководства, планы, формы) и отвечает на вопросы со ссылками на документы. Документы и вопросы не покидают судно; интернет для работы не нужен.',
    'The assistant runs on this computer: it reads the ship folders (SMS, manuals, plans, forms) and answers questions with references to the documents. Documents and questions never leave the ship; no internet is needed to use it.'],
  'ask.installing': ['Установка: {0} из {1} ГБ', 'Installing: {0} of {1} GB'],
  'ask.cancel': ['Отмена', 'Cancel'],
  'ask.resume': ['Загрузка продолжится с того места, где остановилась.', 'The download will continue where it stopped.'],
  'ask.space': ['Для установки нужно {0} ГБ на диске — один раз.', 'Installing needs {0} GB of disk space — once.'],
  'ask.download': ['Скачать и установить ({0} ГБ)', 'Download and install ({0} GB)'],
  'ask.noNet': ['В этой программе нет адреса загрузки помощника. Установите его из папки или с USB-флешки: файлы даст поддержка Brinmar.',
    'This program has no download address for the assistant. Install it from a folder or a USB stick: Brinmar support gives the files.'],
  'ask.usb': ['Установить с USB-флешки', 'Install from a USB stick'],
  'ask.ashore': ['Если интернет на судне дорогой: скачайте файлы помощника на берегу (ссылку даст поддержка Brinmar), скопируйте их на флешку и выберите эту папку.',
    'If the ship’s internet is expensive: download the assistant files ashore (Brinmar support gives the link), copy them to a USB stick and choose that folder.'],
  'ask.slow': ['На этом компьютере {0} ядер процессора{1} — ответ может занять 1–3 минуты.',
    'This computer has {0} CPU cores{1} — an answer may take 1–3 minutes.'],
  'ask.slowMem': [' и {0} ГБ памяти', ' and {0} GB of memory'],
  'ask.aboutT': ['О помощнике и лицензиях', 'About the assistant and licences'],
  'ask.about': ['Помощник Brinmar использует компоненты с открытым кодом: среду llama.cpp (лицензия MIT) и языковые модели семейства Qwen3 (лицензия Apache 2.0). Тексты лицензий — в файле NOTICES.txt в папке данных Brinmar (engine).',
    'The Brinmar assistant uses open-source components: the llama.cpp runtime (MIT licence) and Qwen3 family language models (Apache 2.0 licence). The licence texts are in NOTICES.txt in Brinmar’s data folder (engine).'],
  'ask.placeholder': ['Например: кто выдаёт наряд-допуск на огневые работы и на сколько часов?',
    'E.g. who issues a hot work permit and for how many hours?'],
  'ask.ask': ['Спросить', 'Ask'],
  'ask.stop': ['Стоп', 'Stop'],
  'ask.noFolders': ['Судовые папки не выбраны: помощнику нечего читать.', 'No ship folders are chosen: the assistant has nothing to read.'],
  'ask.chooseFolders': ['Выбрать папки', 'Choose folders'],
  'ask.read': ['Прочитано документов: {0}', 'Documents read: {0}'],
  'ask.meaning': ['поиск по смыслу готов на {0}%', 'meaning search ready for {0}%'],
  'ask.reading': ['читаю папки…', 'reading the folders…'],
  'ask.unreadable': ['не прочитано: {0}', 'unreadable: {0}'],
  'ask.reindex': ['Перечитать папки', 'Re-read the folders'],
  'ask.removeT': ['Удалить помощника', 'Remove the assistant'],
  'ask.removeQ': ['Удалить файлы помощника с этого компьютера ({0} ГБ)? Документы судна не затрагиваются. Установить его снова можно в любое время.',
    'Remove the assistant files from this computer ({0} GB)? The ship’s documents are not touched. You can install it again at any time.'],
  'ask.ph.search': ['Ищу в документах судна…', 'Searching the ship’s documents…'],
  'ask.ph.start': ['Запускаю помощника (первый раз после перерыва — до минуты)…',
    'Starting the assistant (first time after a pause — up to a minute)…'],
  'ask.ph.think': ['Пишу ответ…', 'Writing the answer…'],
  'ask.nothingYet': ['Пока ничего не найдено — Brinmar ещё читает судовые папки. Спросите снова через несколько минут.',
    'Nothing found yet — Brinmar is still reading the ship folders. Ask again in a few minutes.'],
  'ask.nothing': ['В прочитанных документах судна ничего похожего не найдено.',
    'Nothing like this was found in the ship’s documents read so far.'],
  'ask.check': ['Проверьте в документе: {0} — нет в использованных отрывках.',
    'Check in the document: {0} — not found in the passages used.'],
  'ask.checked': ['Числа и даты ответа есть в указанных документах.', 'The numbers and dates of the answer are in the documents cited.'],
  'ask.from': ['Откуда ответ', 'Where the answer comes from'],
  'ask.page': ['с. {0}', 'p. {0}'],
  'ask.open': ['Открыть файл', 'Open the file'],
  'ask.mayErr': ['Помощник отвечает только по найденным отрывкам и может ошибаться — важное сверьте с документом.',
    'The assistant answers only from the passages found and can be wrong — check what matters against the document.'],
  'e.lai_none': ['Помощник ещё не установлен.', 'The assistant is not installed yet.'],
  'e.lai_busy': ['Установка уже идёт.', 'An install is already running.'],
  'e.lai_space': ['Мало места на диске: нужно {0} ГБ.', 'Not enough disk space: {0} GB needed.'],
  'e.lai_hash': ['Файл {0} повреждён или не тот — удалён, попробуйте ещё раз.',
    'The file {0} is damaged or not the right one — removed, try again.'],
  'e.lai_notin': ['В выбранной папке нет файла помощника ({0}).', 'The chosen folder has no assistant file ({0}).'],
  'e.lai_net': ['Загрузка не удалась: {0}', 'Download failed: {0}'],
  'e.lai_disk': ['Ошибка записи на диск: {0}', 'Disk write error: {0}'],
  'e.lai_read': ['Не удаётся прочитать файл: {0}', 'Cannot read the file: {0}'],
  'e.lai_start': ['Помощник не запустился ({0}). Возможно, мало памяти — закройте другие программы.',
    'The assistant did not start ({0}). Memory may be short — close other programs.'],
  'e.lai_run': ['Помощник не ответил: {0}', 'The assistant did not answer: {0}'],
  'e.lai_nosrc': ['Загрузка не настроена в этой программе — установите помощника из папки или с USB-флешки.',
    'Downloading is not set up in this program — install the assistant from a folder or a USB stick.'],
  'e.lai_type': ['Этот тип файла помощник не читает.', 'The assistant does not read this type of file.'],
  'e.lai_job': ['Этот вопрос больше не отслеживается — задайте его снова.', 'This question is no longer tracked — ask it again.'],
  'e.lai_nodocs': ['В документах судна ответа не нашлось.', 'Nothing in the ship’s documents answers this.'],
  'e.lai_timeout': ['Помощник не ответил вовремя.', 'The assistant did not answer in time.'],
  'e.lai_cancel': ['Остановлено.', 'Stopped.'],
  'e.lai_q': ['Введите вопрос.', 'Type a question.'],
});
