// The templates tab of the hours-of-rest screen: the work templates and who follows which.
'use strict';

function rsTplDraw() {
  const box = $('rsTpl');
  if (!box) return;
  RS.tplCopy = (RS.m.templates || []).map((x) => Object.assign({}, x));
  box.innerHTML = `<section class="card"><div class="sf-head"><h3>${esc(t('hr.tpls'))}</h3>` +
    `<button type="button" class="btn sm" id="rsTplDay">${esc(t('hr.fromDay'))}</button>` +
    `<button type="button" class="btn sm" id="rsTplAdd">${esc(t('hr.addTpl'))}</button>` +
    `<button type="button" class="btn sm primary" id="rsTplSave">${esc(t('hr.saveTpls'))}</button></div>` +
    `<p class="muted">${esc(t('hr.tplsD'))}</p><div id="rsTplList"></div></section>` +
    `<section class="card"><h3>${esc(t('hr.who'))}</h3><p class="muted">${esc(t('hr.whoD'))}</p><div id="rsTplWho"></div></section>`;
  rsTplList();
  onClick('rsTplAdd', () => {
    rsTplRead();
    RS.tplCopy.push({id: '', name: '', work: ''});
    rsTplList();
    const f = box.querySelectorAll('[data-f="name"]');
    if (f.length) f[f.length - 1].focus();
  });
  onClick('rsTplDay', () => {
    rsTplRead();
    const date = rsSg(RS.focus.k), day = rsDay(date);
    RS.tplCopy.push({id: '', name: ((RS.m.person || {}).rank || '') + ' ' + fmtDate(date, 0), work: day ? rsWorkText(day.c) : ''});
    rsTplList();
  });
  onClick('rsTplSave', (ev) => once(ev.currentTarget, async () => {
    rsTplRead();
    for (const x of RS.tplCopy) {
      if (x.work && rsParseWork(x.work).err !== undefined) return toast(t('e.rest_range', x.work), {err: true});
    }
    const list = RS.tplCopy.filter((x) => x.builtin || (x.name && x.work));
    await rsSettingsSave({templates: list});
  }));
  rsTplWho();
}

function rsTplRead() {
  document.querySelectorAll('#rsTplList .rs-tr').forEach((row) => {
    const x = RS.tplCopy[Number(row.dataset.i)];
    if (!x) return;
    if (!x.builtin) x.name = row.querySelector('[data-f="name"]').value.trim();
    x.work = row.querySelector('[data-f="work"]').value.trim();
  });
}

function rsTplList() {
  const box = $('rsTplList');
  if (!box) return;
  box.innerHTML = RS.tplCopy.map((x, i) => `<div class="rs-tr" data-i="${i}">` +
    `<input type="text" class="inp" data-f="name" value="${esc(x.builtin ? rsTplName(x) : x.name)}"${x.builtin ? ' readonly' : ''}` +
    ` aria-label="${esc(t('hr.tplName'))}"><input type="text" class="inp mono" data-f="work" value="${esc(x.work)}"` +
    ` aria-label="${esc(t('hr.workPer'))}">` +
    (x.builtin ? '<span></span>' : `<button type="button" class="btn sm ghost" data-del="${i}" aria-label="×">×</button>`) +
    `<span data-strip></span></div>`).join('');
  box.querySelectorAll('.rs-tr').forEach((row) => {
    const f = row.querySelector('[data-f="work"]');
    const strip = () => {
      const r = rsParseWork(f.value);
      f.classList.toggle('bad', r.err !== undefined);
      row.querySelector('[data-strip]').innerHTML = r.c ? rsStripHTML(r.c) : '';
    };
    f.addEventListener('input', strip);
    strip();
    const del = row.querySelector('[data-del]');
    if (del) del.addEventListener('click', () => {
      rsTplRead();
      RS.tplCopy.splice(Number(del.dataset.del), 1);
      rsTplList();
    });
  });
}

function rsTplWho() {
  const box = $('rsTplWho');
  if (!box) return;
  const v = RS.v;
  if (!v) {
    put(box, el('div', {class: 'spinner'}));
    clearTimeout(RS.whoT);
    RS.whoT = setTimeout(rsTplWho, 300);
    return;
  }
  const tpls = v.templates || [];
  box.innerHTML = v.people.filter((p) => p.inCrew !== false).map((p) => `<div class="rs-who"><span><b>${esc(sfFamily(p))}</b>` +
    ` · ${esc(p.rank || '')}</span><select class="inp" data-id="${esc(p.id)}">${tpls.map((x) => `<option value="${esc(x.id)}"` +
    `${x.id === p.tpl ? ' selected' : ''}>${esc(rsTplName(x))}</option>`).join('')}</select></div>`).join('');
  box.querySelectorAll('select[data-id]').forEach((s) => s.addEventListener('change', async () => {
    const st = RS;
    try {
      const r = await api('/api/rest/person', {body: {crew: s.dataset.id, tpl: s.value, month: st.v.month}});
      if (st !== RS) return;
      RS.v = r;
      toast(t('hr.saved'));
      if (s.dataset.id === RS.crew) {
        const m = await api('/api/rest/month?' + new URLSearchParams({crew: st.crew, month: st.month}));
        if (st !== RS) return;
        RS.m.person = m.person;
        RS.m.proposals = m.proposals;
        const frame = $('v-rest').querySelector('.rs-frame');
        frame.innerHTML = rsFrameHTML();
        rsFrameBind();
        rsFrameState();
      }
    } catch (e) {
      toastErr(e);
    }
  }));
}

addI18n({
  'hr.tplsD': ['Периоды с кодом работы впереди: «SW 04:00-08:00, 16:00-20:00». В порту SW и SN сами становятся PW и PN.',
    'Periods with the task code in front: “SW 04:00-08:00, 16:00-20:00”. In port SW and SN become PW and PN by themselves.'],
  'hr.tplName': ['Название', 'Name'],
  'hr.addTpl': ['Добавить шаблон', 'Add template'],
  'hr.fromDay': ['Из выбранного дня', 'From the selected day'],
  'hr.saveTpls': ['Сохранить шаблоны', 'Save templates'],
  'hr.who': ['Кто по какому шаблону', 'Who uses which template'],
  'hr.whoD': ['По умолчанию — по должности: помощники держат свои вахты, матросы 4-8, 12-4, 8-12, механики (БВО) — ' +
    'дневная работа, боцман и матросы без вахты — с 06:00, повар и буфетчик — часы камбуза.',
  'By default — by rank: officers keep their watches, ABs rotate 4-8, 12-4, 8-12, engineers (UMS) — day work, bosun ' +
    'and OS — from 06:00, cook and messman — galley hours.'],
});
