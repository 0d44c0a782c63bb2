// The "From Outlook" page (#/outlook): the inbox mails with forms of the last three weeks, and
// taking one mail's forms into a new batch of the documents screen. Every text from the
// server is set as text, never as markup.
'use strict';

var OL = {root: null, items: null, err: null};

function olSender(m) {
  const name = m.senderName || '', addr = m.senderAddr || '';
  if (name && addr) return name + ' · ' + addr;
  return name || addr || '—';
}

function olRow(m, i) {
  const take = el('button', {type: 'button', class: m.taken ? 'btn' : 'btn primary', 'data-take': String(i),
    text: t(m.taken ? 'ol.again' : 'ol.take')});
  if (i === 0) take.setAttribute('data-tip', 'take');
  const forms = Array.isArray(m.forms) ? m.forms : [];
  return el('div', {class: 'card ol-row' + (m.taken ? ' taken' : '')},
    el('div', {class: 'ol-main'},
      el('div', {class: 'ol-from'},
        m.agent ? el('span', {class: 'badge good', text: t('ol.agent')}) : null,
        el('span', {text: olSender(m)}),
        el('span', {class: 'ol-time', text: fmtDT(m.received)})),
      el('div', {class: 'ol-subj', text: m.subject || '—'}),
      el('div', {class: 'ol-forms'}, forms.map((f) => el('span', {class: 'chip', text: f})))),
    take);
}

function olDraw() {
  const root = OL.root;
  if (!root) return;
  if (OL.err) {
    const text = OL.err.code === 'no_outlook' ? t('ol.noOutlook') : errText(OL.err);
    put(root, el('div', {class: 'card', id: 'olNone', role: 'alert'},
      el('p', {text}),
      el('a', {class: 'btn', href: '#/home', text: '← ' + t('nav.home')})));
    return;
  }
  const items = OL.items || [];
  if (!items.length) {
    put(root, el('div', {class: 'card empty', id: 'olList', text: t('ol.none')}));
    return;
  }
  const list = el('div', {id: 'olList', 'data-tip': 'mails'}, items.map(olRow));
  list.addEventListener('click', (ev) => {
    const b = ev.target.closest && ev.target.closest('[data-take]');
    if (b) olTake(b, items[Number(b.dataset.take)]);
  });
  put(root, el('p', {class: 'hint', text: t('ol.hint')}), list);
}

async function olTake(button, m) {
  if (!m || button.disabled) return;
  button.disabled = true;
  try {
    const r = await api('/api/outlook/take', {method: 'POST', body: {
      id: m.id, store: m.store || '', names: Array.isArray(m.forms) ? m.forms : [], subject: m.subject || '',
      from: m.senderAddr || '', fromName: m.senderName || '', to: m.to || '', cc: m.cc || ''}});
    const batch = (r && r.batch) || '';
    if (typeof HM !== 'undefined') HM.batch = batch;
    lsSet('bkx-batch', batch);
    toast(t('ol.took', Array.isArray(r && r.docs) ? r.docs.length : 0));
    try {
      await loadState();
    } catch (e) {
      console.warn(e);
    }
    renderChrome();
    go('#/home');
  } catch (e) {
    button.disabled = false;
    toastErr(e);
  }
}

VIEWS.outlook = {
  title: () => t('ol.t'),
  sub: () => t('ol.sub'),
  async render(root, r, stale) {
    OL.root = root;
    OL.items = null;
    OL.err = null;
    put(root, el('div', {class: 'spinner'}), el('p', {class: 'empty', text: t('ol.reading')}));
    try {
      const d = await api('/api/outlook/list');
      if (stale()) return;
      OL.items = Array.isArray(d && d.items) ? d.items : [];
    } catch (e) {
      if (stale()) return;
      OL.err = e;
    }
    olDraw();
  },
  relang() {
    olDraw();
  },
  leave() {
    OL.root = null;
  },
};

addI18n({
  'ol.t': ['Взять из Outlook', 'Take from Outlook'],
  'ol.sub': ['Письма с бланками за 3 недели · агенты — первыми', 'E-mails with forms, last 3 weeks · agents first'],
  'ol.take': ['Взять бланки', 'Take forms'],
  'ol.again': ['Взять ещё раз', 'Take again'],
  'ol.agent': ['агент', 'agent'],
  'ol.none': ['Писем с бланками (Excel, Word, PDF) за 3 недели нет.',
    'No e-mails with forms (Excel, Word, PDF) in the last 3 weeks.'],
  'ol.reading': ['Читаю «Входящие»…', 'Reading the Inbox…'],
  'ol.took': ['Взято бланков: {0}', 'Forms taken: {0}'],
  'ol.noOutlook': ['Outlook не подключён (новый Outlook или его нет). Просто перетащите вложения из письма на экран «Документы» — или само письмо целиком.',
    'Outlook is not connected (new Outlook or none). Just drag the attachments — or the whole e-mail — onto the Documents screen.'],
  'ol.hint': ['Заполненные бланки потом можно отправить кнопкой «Письмо агенту» — откроется «Ответить всем» на это письмо с вложениями.',
    'Later, “E-mail to agent” opens Reply All to this e-mail with the filled forms attached.'],
});
