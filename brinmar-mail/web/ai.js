// The shared AI front end of the pages: the AI state, the AI button, the AI-off dialog, the
// one-time relay notice, one AI task over `/api/ai/run` with its error handling and the line
// under an answer.
'use strict';

var AIST = null;
var AI_ICON = 'M12 3l1.8 4.9L19 10l-5.2 2.1L12 17l-1.8-4.9L5 10l5.2-2.1zM19 15l.8 2.2L22 18l-2.2.8L19 21l-.8-2.2L16 18l2.2-.8z';
ICONS.ai = AI_ICON;
ICONS.translate = 'M4 5h9M8.5 3v2M6 5c1 4 4 7 7 8M11 5c-1 4-4 7-7 8M13 21l4-9 4 9M14.5 18h5';

const AI_SET_CODES = ['ai_key', 'ai_net', 'ai_region', 'ai_budget', 'ai_credit'];

// The AI state from `/api/ai`, cached for the page's life; a failed read counts as AI off.
async function aiState(force) {
  if (AIST && !force) return AIST;
  try {
    AIST = (await api('/api/ai')) || {};
  } catch (e) {
    AIST = {enabled: false};
  }
  return AIST;
}

function aiOn() {
  const s = AIST || {};
  return !!(s.ready || (s.enabled && (s.hasKey || s.demo)));
}

// True when the call may go on; the relay's one-time notice first when it is due.
function aiNotice() {
  const s = AIST || {};
  if (s.provider !== 'brinmar' || s.noticed || s.demo) return Promise.resolve(true);
  return new Promise((resolve) => {
    modal({
      title: t('ai.nT'),
      body: el('div', {}, el('p', {text: t('ai.nD')}), el('p', {class: 'muted small', text: t('ai.nD2')})),
      onClose: (v) => resolve(v === true),
      buttons: [
        {label: t('c.cancel'), value: false},
        {label: t('ai.nOk'), primary: true, value: true, fn: async () => {
          try {
            AIST = (await api('/api/ai/config', {body: {noticed: true}})) || AIST;
          } catch (e) {
            /* the notice shows again next time */
          }
        }},
      ],
    });
  });
}

// The markup of an AI button; the label is escaped.
function aiBtnHTML(id, label, cls) {
  const ico = `<svg class="ico" viewBox="0 0 24 24" aria-hidden="true"><path d="${AI_ICON}"/></svg>`;
  return `<button type="button" class="btn ai${cls ? ' ' + esc(cls) : ''}" id="${esc(id)}">` +
    `${ico}<span>${esc(label)}</span></button>`;
}

function aiOffModal() {
  modal({
    title: t('ai.offT'), body: t('ai.offD'),
    buttons: [
      {label: t('c.close'), value: false},
      {label: t('ai.toSet'), primary: true, fn: () => go('#/settings?ai=1')},
    ],
  });
}

// Runs one AI task: the reply of `/api/ai/run`, or null after a failure already shown.
async function aiRun(task, input, btn) {
  await aiState(false);
  if (!aiOn()) {
    aiOffModal();
    return null;
  }
  if (!(await aiNotice())) return null;
  const kept = btn ? Array.from(btn.childNodes) : null;
  if (btn) {
    btn.disabled = true;
    put(btn, el('span', {class: 'spin', 'aria-hidden': 'true'}), el('span', {text: t('ai.working')}));
  }
  const ml = typeof myLang === 'function' ? myLang() : L;
  try {
    const r = await api('/api/ai/run', {body: Object.assign({task, lang: ml === 'ru' || ml === 'en' ? ml : L}, input || {})});
    if (r && r.usage && AIST) AIST.usage = r.usage;
    return r;
  } catch (e) {
    if (e.code === 'ai_off' || e.code === 'ai_nokey') aiOffModal();
    else {
      console.error(e);
      toast(errText(e), {err: true, ms: 9000, action: AI_SET_CODES.includes(e.code)
        ? {label: t('ai.toSet'), fn: () => go('#/settings?ai=1')} : undefined});
      if (e.code === 'ai_daily' && AIST && AIST.server) AIST.server.left = 0;
    }
    return null;
  } finally {
    if (btn && btn.isConnected) {
      btn.disabled = false;
      put(btn, ...kept);
    }
  }
}

// The line under an answer: model, time or demo, cost, traffic and the caution.
function aiMetaHTML(res) {
  if (!res) return '';
  const models = (AIST && AIST.models) || [];
  const m = models.find((x) => x && x.id === res.model);
  const parts = [m ? m.name : res.model || ''];
  if (res.demo) parts.push(t('ai.demo'));
  else {
    if (res.ms) parts.push(fmtNum(res.ms / 1000, 1) + (L === 'ru' ? ' с' : ' s'));
    const usd = Number(res.usd) || 0;
    parts.push(m && m.free ? t('ai.free') : '≈ $' + fmtNum(usd, usd < 0.01 ? 4 : 2));
    if (res.bytes) parts.push(fmtSize(res.bytes));
  }
  return `<div class="ai-meta"><svg class="ico" viewBox="0 0 24 24" aria-hidden="true"><path d="${AI_ICON}"/></svg>` +
    `<span>${esc(parts.filter(Boolean).join(' · '))}</span><span class="muted ai-check">${esc(t('ai.check'))}</span></div>`;
}

function aiData(r) {
  return (r && r.res && r.res.data) || {};
}

addI18n({
  'ai.badge': ['ИИ', 'AI'],
  'ai.working': ['ИИ думает…', 'AI is thinking…'],
  'ai.demo': ['демо-ответ (без ключа)', 'demo answer (no key)'],
  'ai.free': ['бесплатно', 'free'],
  'ai.check': ['Проверьте перед отправкой — ИИ может ошибаться.', 'Check before sending — AI can make mistakes.'],
  'ai.offT': ['ИИ-помощник выключен', 'AI helper is off'],
  'ai.offD': ['ИИ работает, когда на судне есть интернет. Включите его в «Настройки → ИИ-помощник» — и эта кнопка заработает. Всё остальное в программе работает без ИИ.',
    'AI works when the ship has internet. Turn it on in Settings → AI helper — and this button starts working. Everything else in the app works without AI.'],
  'ai.nT': ['ИИ-помощник Brinmar', 'Brinmar AI helper'],
  'ai.nD': ['ИИ встроен в Brinmar и бесплатен для судна — без ключа и настройки. Когда вы нажимаете кнопку ✦, нужный ей текст (письмо, заметки, список) уходит через сервер Brinmar в ИИ-сервис (Google Gemini или другой, которым пользуется сервер), и ответ возвращается сюда. Без нажатия ничего не отправляется.',
    'AI is built into Brinmar and free for the ship — no key or setup. When you press a ✦ button, the text it needs (an e-mail, notes, a list) goes through the Brinmar server to an AI service (Google Gemini or another provider the server uses), and the answer comes back here. Nothing is sent without a click.'],
  'ai.nD2': ['Не отправляйте через ИИ пароли, номера банковских карт и другие секреты. ИИ можно выключить в «Настройки → ИИ-помощник».',
    'Do not send passwords, bank card numbers or other secrets through AI. You can turn AI off in Settings → AI helper.'],
  'ai.nOk': ['Понятно, продолжить', 'Got it, continue'],
  'ai.toSet': ['Открыть настройки ИИ', 'Open AI settings'],
  'e.ai_off': ['ИИ-помощник выключен в настройках.', 'The AI helper is switched off in Settings.'],
  'e.ai_nokey': ['Нет ключа ИИ — вставьте его в «Настройки → ИИ-помощник».', 'No AI key — paste it in Settings → AI helper.'],
  'e.ai_key': ['Ключ ИИ не подошёл — проверьте его в настройках.', 'The AI key was rejected — check it in Settings.'],
  'e.ai_net': ['Нет связи с сервером ИИ. Проверьте интернет (и прокси в настройках ИИ).',
    'Cannot reach the AI server. Check the internet connection (and the proxy in AI settings).'],
  'e.ai_limit': ['Слишком много запросов к ИИ — подождите минуту и повторите.', 'Too many AI requests — wait a minute and try again.'],
  'e.ai_daily': ['Дневной лимит запросов к ИИ для этого судна исчерпан — завтра снова будет доступен.',
    'Today’s AI request limit for this ship is used up — it resets tomorrow.'],
  'e.ai_private': ['Паспортные данные и сканы через бесплатный ИИ не отправляются. Excel/CSV с экипажем загружается и без ИИ.',
    'Passport data and scans are not sent to the free AI. A crew Excel/CSV can be loaded without AI.'],
  'e.ai_busyday': ['Общий лимит ИИ Brinmar на сегодня исчерпан — завтра снова будет доступен. Всё остальное работает.',
    'The shared Brinmar AI quota is used up for today — it resets tomorrow. Everything else works.'],
  'e.ai_server': ['Сервер ИИ Brinmar сейчас недоступен — попробуйте позже. Всё остальное работает.',
    'The Brinmar AI server is unavailable right now — try later. Everything else works.'],
  'e.ai_busy': ['Сервер ИИ перегружен — повторите через минуту.', 'The AI server is overloaded — try again in a minute.'],
  'e.ai_budget': ['Месячный лимит расходов на ИИ (${0}) исчерпан — его можно поднять в настройках.',
    'The monthly AI budget (${0}) is used up — raise it in Settings.'],
  'e.ai_credit': ['На счёте Anthropic закончились средства — пополните баланс в консоли Anthropic.',
    'The Anthropic account is out of credit — top up in the Anthropic console.'],
  'e.ai_region': ['Этот сервис ИИ недоступен в вашей стране.', 'This AI service is not available in your country.'],
  'e.ai_bad': ['ИИ ответил непонятно — попробуйте ещё раз.', 'The AI answer could not be read — try again.'],
  'e.ai_blocked': ['ИИ отказался обрабатывать этот текст.', 'The AI refused to process this text.'],
  'e.ai_err': ['Ошибка ИИ', 'AI error'],
  'e.ai_input': ['Нечего отправлять ИИ — сначала введите текст.', 'Nothing to send to the AI — type some text first.'],
  'e.ai_noport': ['Сначала добавьте судозаход.', 'Add a port call first.'],
  'e.ol_nosel': ['В Outlook не выбрано письмо — выберите его и повторите.',
    'No e-mail is selected in Outlook — select one and try again.'],
  'e.mt_net': ['Не удалось скачать языковой пакет — нет интернета?', 'Could not download the language pack — no internet?'],
  'e.mt_bad': ['Пакет пришёл повреждённым — попробуйте ещё раз.', 'The pack arrived damaged — try again.'],
  'e.mt_import': ['В файле нет языковых пакетов Brinmar.', 'The file has no Brinmar language packs.'],
  'e.mt_builtin': ['Встроенный язык удалить нельзя.', 'A built-in language cannot be removed.'],
});
