// The greeting questionnaire: an optional short form about the user and the ship, sent to the
// maker through the support channel.
'use strict';

const HELLO_RANKS = ['', 'master', 'co', '2o', '3o', 'ce', 'other'];
const HELLO_FIELDS = [['name', 'text'], ['rank', 'select'], ['ship', 'text'], ['type', 'text'],
  ['company', 'text'], ['system', 'text'], ['email', 'text'], ['most', 'textarea', 3],
  ['auto', 'textarea', 3], ['other', 'textarea', 2]];

// The rows sent: "label: value" per non-empty field, the pilot box as "Pilot: YES".
function helloRows(vals) {
  const rows = [];
  for (const [k] of HELLO_FIELDS) {
    if (k === 'email') continue;
    const v = String(vals[k] || '').trim();
    if (!v) continue;
    const shown = k === 'rank' ? (v === 'other' ? t('hl.rankOther') : t('role.' + v)) : v;
    rows.push(t('hl.' + k) + ': ' + shown);
  }
  if (vals.pilot) rows.push(t('hl.pilot') + ': YES');
  return rows;
}

async function helloDismiss() {
  await uiSave({dismiss: 'hello:v1'});
  go('#/today');
}

VIEWS.hello = {
  title: () => t('hl.title'),
  render(root) {
    const p = P();
    const role = typeof PREFS !== 'undefined' ? PREFS.role : '';
    const pre = {rank: role && role !== 'all' ? role : '',
      ship: [p.prefix, p.vessel].filter(Boolean).join(' ') + (p.imo ? ' · IMO ' + p.imo : ''),
      company: p.company || ''};
    const html = HELLO_FIELDS.map(([k, kind, rows]) => fieldHTML({id: 'hl-' + k, kind, rows, label: t('hl.' + k),
      value: pre[k] || '', opts: kind === 'select' ? HELLO_RANKS.map((r) => [r, r === '' ? '—'
        : r === 'other' ? t('hl.rankOther') : t('role.' + r)]) : undefined})).join('');
    const form = el('form', {class: 'card hl-form', id: 'hlForm'});
    form.innerHTML = `<p class="muted">${esc(t('hl.lead'))}</p>${html}` +
      `<label class="chk"><input type="checkbox" id="hl-pilot"> ${esc(t('hl.pilotAsk'))}</label>`;
    const send = el('button', {type: 'submit', class: 'btn primary', id: 'hlSend', text: t('hl.send')});
    const later = el('button', {type: 'button', class: 'btn', id: 'hlLater', text: t('hl.later'), onclick: helloDismiss});
    form.appendChild(el('div', {class: 'row'}, send, later));
    form.addEventListener('submit', (ev) => {
      ev.preventDefault();
      once(send, async () => {
        const vals = {};
        for (const [k] of HELLO_FIELDS) vals[k] = fval(form.querySelector('#hl-' + k));
        vals.pilot = form.querySelector('#hl-pilot').checked;
        const rows = helloRows(vals);
        if (!rows.length && !vals.email) {
          toast(t('hl.empty'), {err: true});
          return;
        }
        const fd = new FormData();
        fd.append('type', 'question');
        fd.append('text', '[Знакомство / Hello] Brinmar ' + (BQX.version || '') + '\n\n' + rows.join('\n'));
        fd.append('email', vals.email);
        fd.append('via', 'direct');
        fd.append('page', 'hello');
        fd.append('lang', L);
        try {
          const v = await api('/api/support/send', {form: fd});
          await uiSave({dismiss: 'hello:v1'});
          toast(v && v.item && v.item.state === 'sent' ? t('hl.thanks') : t('hl.queued'));
          go('#/today');
        } catch (e) {
          toastErr(e);
        }
      });
    });
    root.appendChild(form);
  },
};

addI18n({
  'hl.title': ['Давайте познакомимся', 'Let’s get acquainted'],
  'hl.lead': ['Всё необязательно. Ответы получит только разработчик программы.',
    'Everything is optional. Only the program’s maker sees the answers.'],
  'hl.name': ['Имя', 'Name'],
  'hl.rank': ['Должность', 'Rank'],
  'hl.rankOther': ['другая', 'other'],
  'hl.ship': ['Судно', 'Ship'],
  'hl.type': ['Тип судна', 'Ship type'],
  'hl.company': ['Компания (менеджер или владелец)', 'Company (manager or owner)'],
  'hl.system': ['Система ППР или судовая система компании', 'The company’s maintenance or ship system'],
  'hl.email': ['E-mail для ответа', 'E-mail for the reply'],
  'hl.most': ['Что отнимает больше всего времени?', 'What takes most of your time?'],
  'hl.auto': ['Что автоматизировать в первую очередь?', 'What should be automated first?'],
  'hl.other': ['Что-нибудь ещё', 'Anything else'],
  'hl.pilot': ['Пилот', 'Pilot'],
  'hl.pilotAsk': ['Хочу участвовать в пилотном проекте', 'I would like to join the pilot'],
  'hl.send': ['Отправить', 'Send'],
  'hl.later': ['Не сейчас', 'Not now'],
  'hl.empty': ['Заполните хотя бы одно поле.', 'Fill in at least one field.'],
  'hl.queued': ['Сохранено — уйдёт само, когда будет связь.', 'Saved — it goes out by itself when there is a connection.'],
  'hl.thanks': ['Спасибо! Ответим по e-mail и в «Поддержка → Мои обращения».',
    'Thank you! We will reply by e-mail and in “Support → My requests”.'],
});
