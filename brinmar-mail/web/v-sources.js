// The "Data sources" screen: the company system, links to its portal's tables read in the
// program's browser window or from an export, the check of what each column means, the preview
// and accept, refresh, stored data and the links file. Its two columns (the left one is the
// first .stack of .src-cols) take other subsystems' cards too.
'use strict';

// The company systems: name, maker line and the portal's usual section per kind.
const SRC_SYS = {
  pal: ['PAL', 'MariApps · smartPAL / PALng / PAL 4', {crew: 'Crewing → Crew List / Onboard Crew',
    crewdocs: 'Crewing → Seafarer Documents', certs: 'Certificates → Vessel Certificates',
    pms: 'PMS / Maintenance → Job List, Jobs Due', reqs: 'Purchase → Requisitions', defects: 'Defects → Defect List'}],
  amos: ['AMOS', 'Spectec · AMOS / AMOS web', {crew: 'Personnel → Crew (if AMOS Personnel is used)',
    crewdocs: 'Personnel → Certificates / Documents', certs: 'Certificates', pms: 'Maintenance → Work Orders (Work Order List)',
    reqs: 'Procurement → Requisitions', defects: 'Work Requests / Defect Reports'}],
  shipnet: ['ShipNet', 'ShipNet ONE', {crew: 'Crewing → Crew List', crewdocs: 'Crewing → Documents', certs: 'Certificates',
    pms: 'Maintenance → Jobs', reqs: 'Procurement → Requisitions', defects: 'Defects / Non-conformities'}],
  bass: ['BASS', 'BASSnet', {crew: 'Crew Management → Crew List', crewdocs: 'Crew Management → Documents',
    certs: 'Vessel Certificates', pms: 'Maintenance → Jobs Due', reqs: 'Procurement → Requisitions', defects: 'Defects'}],
  danaos: ['Danaos', 'Danaos Management Consultants', {crew: 'Crew → Crew List', crewdocs: 'Crew → Documents',
    certs: 'Certificates', pms: 'Planned Maintenance → Jobs', reqs: 'Purchasing → Requisitions', defects: 'Defects'}],
  starips: ['Star IPS', 'Star Information Systems', {crew: 'Crew', crewdocs: 'Crew → Certificates', certs: 'Certificates',
    pms: 'Maintenance → Work Orders / Jobs', reqs: 'Purchasing → Requisitions', defects: 'Defects'}],
  helm: ['Helm Operations', 'Helm CONNECT', {crew: 'Crew / Personnel', crewdocs: 'Crew → Certifications',
    certs: 'Compliance → Vessel Certifications', pms: 'Maintenance → Work Orders / Tasks', reqs: 'Purchasing → Requisitions',
    defects: 'Deficiencies / Issues'}],
  sertica: ['SERTICA', 'Sertica', {crew: 'HR → Crew', crewdocs: 'HR → Certificates', certs: 'Certificates',
    pms: 'Maintenance → Jobs', reqs: 'Purchase → Requisitions', defects: 'Defects / Deviations'}],
  other: ['Other / own system', 'anything that opens in a browser', {}],
};
const SRC_KINDS = ['crew', 'crewdocs', 'certs', 'pms', 'reqs', 'defects', 'other'];
const SRC = {view: null, choosing: false};

function srcSysName(k) {
  return k === 'other' ? t('src.sys.other') : (SRC_SYS[k] || [k])[0];
}
function srcSysLine(k) {
  return k === 'other' ? t('src.sys.otherLine') : (SRC_SYS[k] || ['', ''])[1];
}
function srcMode(k) {
  const m = SRC.view && SRC.view.systems ? SRC.view.systems[k] : '';
  return m === 'web' || m === 'desktop' ? m : 'both';
}
function srcKindLabel(k) {
  return has('src.kind.' + k) ? t('src.kind.' + k) : k;
}
// A field's label: for crew the crew screen's own column label when it has one.
function srcFieldLabel(kind, f) {
  if (kind === 'crew' && has('crew.c.' + f)) return t('crew.c.' + f);
  return has('src.f.' + f) ? t('src.f.' + f) : f;
}
function srcHost(url) {
  try {
    return new URL(url).host;
  } catch (e) {
    return '';
  }
}
function srcErrText(code) {
  return has('e.' + code) ? tBare('e.' + code) : tBare('e.src_error') + ' (' + code + ')';
}
// The kind an address suggests; `cur` when none fits.
function srcGuessFromURL(url, cur) {
  const u = String(url || '').toLowerCase();
  const any = (...w) => w.some((x) => u.includes(x));
  if (any('requisit', 'purchas', 'procure')) return 'reqs';
  if (any('defect', 'deficien')) return 'defects';
  if (any('pms', 'mainten', 'job', 'workorder', 'work-order')) return 'pms';
  if (u.includes('cert') && any('crew', 'seafar', 'person')) return 'crewdocs';
  if (u.includes('cert')) return 'certs';
  if (any('crew', 'seafar')) return 'crew';
  return cur;
}
function srcAddrOK(url) {
  return /^https?:\/\/\S+$/i.test(String(url || '').trim());
}
function srcDiffText(d) {
  if (!d) return '';
  if (d.target === 'crew') return t('src.d.crew', d.added || 0, d.changed || 0, d.same || 0);
  if (d.target === 'certs') return t('src.d.certs', d.added || 0, d.changed || 0, d.same || 0);
  return t('src.d.table', d.added || 0, d.changed || 0, d.same || 0, d.missing || 0);
}
function srcNavCnt(v) {
  const due = (v && v.due) || [];
  NAVCNT.cntSrc = {n: due.length, bad: due.some((x) => Number(x.days) < 0)};
  renderNav();
}

async function srcLoad() {
  SRC.view = await api('/api/sources');
  srcNavCnt(SRC.view);
  return SRC.view;
}

function srcSystemCard(v) {
  const card = el('section', {class: 'card src-sys', id: 'srcSys'}, el('h3', {text: t('src.sysT')}));
  const sys = v.system;
  const badge = (k) => el('span', {class: 'tag', text: t('src.mode.' + srcMode(k))});
  if (sys && !SRC.choosing) {
    card.append(el('div', {class: 'row'}, el('b', {text: srcSysName(sys)}), badge(sys),
      el('button', {type: 'button', class: 'btn sm', id: 'srcSysChange', text: t('src.sysChange'), onclick: () => {
        SRC.choosing = true;
        srcRedraw();
      }})), el('p', {class: 'muted', text: srcSysLine(sys)}));
    return card;
  }
  card.append(el('p', {text: t('src.sysPick')}), el('div', {class: 'grid src-sys-grid'},
    ...Object.keys(SRC_SYS).map((k) => el('button', {type: 'button', class: 'card src-sys-card' + (k === sys ? ' on' : ''),
      'data-sys': k, onclick: async () => {
        try {
          const r = await api('/api/sources/system', {body: {system: k}});
          if (STATE && STATE.profile) STATE.profile.shipSystem = r.system;
          SRC.choosing = false;
          toast(t('src.sysSet', srcSysName(k)));
          await srcLoad();
          srcRedraw();
        } catch (e) {
          toastErr(e);
        }
      }}, el('b', {text: srcSysName(k)}), el('small', {text: srcSysLine(k)}), badge(k)))));
  return card;
}

function srcLinksCard(v) {
  const card = el('section', {class: 'card src-links', id: 'srcLinks'});
  const file = el('input', {type: 'file', id: 'srcFile', accept: '.xlsx,.csv,.txt', hidden: true, onchange: () => {
    if (file.files[0]) srcLoadFile(file.files[0]);
    file.value = '';
  }});
  const head = el('div', {class: 'row'}, el('h3', {text: t('src.linksT')}),
    el('button', {type: 'button', class: 'btn primary', id: 'srcAdd', text: t('src.add'), onclick: () => srcAddDialog({})}),
    el('label', {class: 'btn'}, t('src.loadFile'), file));
  const list = v.sources || [];
  if (list.length) {
    head.appendChild(el('button', {type: 'button', class: 'btn', id: 'srcRefreshAll', text: t('src.refreshAll'),
      onclick: () => srcRefresh([])}));
  }
  card.appendChild(head);
  if (!list.length) {
    card.appendChild(el('p', {class: 'muted', text: t('src.none')}));
  } else {
    const tb = el('tbody');
    for (const s of list) {
      const at = s.synced && !String(s.synced).startsWith('0001') ? fmtDateTime(s.synced) : t('src.notRead');
      tb.appendChild(el('tr', {'data-id': s.id},
        el('td', {}, el('b', {text: s.name || srcHost(s.url) || s.id}), el('br'),
          el('small', {class: 'muted', text: s.url ? srcHost(s.url) : t('src.fromFile')}),
          s.err ? el('div', {class: 'bad', text: srcErrText(s.err)}) : null),
        el('td', {}, el('span', {class: 'tag' + (s.kind === 'crew' || s.kind === 'certs' ? ' good' : ''), text: srcKindLabel(s.kind)})),
        el('td', {text: at}),
        el('td', {class: 'num', text: s.rows ? String(s.rows) : '—'}),
        el('td', {class: 'row'},
          s.url ? el('button', {type: 'button', class: 'btn sm', 'data-act': 'refresh', text: t('src.refresh'),
            onclick: () => srcRefresh([s.id])}) : null,
          s.hasData ? el('button', {type: 'button', class: 'btn sm', 'data-act': 'data', text: t('src.data'),
            onclick: () => srcDataDialog(s)}) : null,
          el('button', {type: 'button', class: 'btn sm', 'data-act': 'edit', text: t('src.edit'), onclick: () => srcLinkDialog(s)}))));
    }
    card.appendChild(el('table', {class: 'tbl src-tbl'}, el('thead', {}, el('tr', {},
      ...['src.c.name', 'src.c.kind', 'src.c.synced', 'src.c.rows'].map((k) => el('th', {text: t(k)})), el('th'))), tb));
  }
  const imp = el('input', {type: 'file', id: 'srcImport', accept: '.json', hidden: true, onchange: async () => {
    const f = imp.files[0];
    imp.value = '';
    if (!f) return;
    try {
      const r = await api('/api/sources/import', {body: await f.text()});
      toast(t('src.imported', r.added || 0, r.updated || 0));
      await loadState();
      await srcLoad();
      srcRedraw();
    } catch (e) {
      toastErr(e);
    }
  }});
  card.appendChild(el('div', {class: 'row'},
    el('button', {type: 'button', class: 'btn sm', id: 'srcExport', text: t('src.export'), onclick: () => {
      download('/api/sources/export', '');
      toast(t('src.exported'));
    }}),
    el('label', {class: 'btn sm'}, t('src.import'), imp)));
  return card;
}

function srcDueCard(v) {
  const due = (v.due || []).slice(0, 50);
  if (!due.length) return null;
  return el('section', {class: 'card src-due', id: 'srcDue'}, el('h3', {text: t('src.dueT')}),
    el('p', {class: 'muted', text: t('src.dueD')}),
    el('ul', {class: 'plain'}, ...due.map((x) => {
      const n = Number(x.days);
      const when = n < 0 ? t('src.dueOver', -n) : n === 0 ? t('src.dueToday') : t('src.dueIn', n);
      return el('li', {}, el('a', {href: '#/sources'}, el('span', {class: n < 0 ? 'bad' : 'warn', text: fmtDateIn(x.date) + ' · ' + when}),
        ' ' + x.title + ' ', el('small', {class: 'muted', text: x.src + ' · ' + srcKindLabel(x.kind)})));
    })));
}

function srcGuideCard(v) {
  const sys = v.system;
  const mode = sys ? srcMode(sys) : 'both';
  const card = el('section', {class: 'card src-guide', id: 'srcGuide'}, el('h3', {text: t('src.g.t')}),
    el('p', {class: 'muted', text: t('src.g.d')}),
    el('h4', {text: t('src.g.step1')}),
    el('p', {text: sys ? t('src.g.sysIs', srcSysName(sys)) : t('src.g.sysPick')}));
  if (sys && sys !== 'other' && mode !== 'web')
    card.appendChild(el('p', {class: 'note', text: t(mode === 'desktop' ? 'src.g.desktop' : 'src.g.both', srcSysName(sys))}));
  const pathA = el('div', {class: 'src-path'}, el('h4', {text: t('src.g.aT')}),
    el('ol', {}, el('li', {text: t('src.g.a1')}), el('li', {text: t('src.g.a2')}),
      el('li', {class: 'src-bar'}, el('span', {class: 'src-url', text: 'https://portal.example.com/crew/list'}), el('kbd', {text: 'Ctrl + C'})),
      el('li', {text: t('src.g.a3')}), el('li', {text: t('src.g.a4')}), el('li', {text: t('src.g.a5')})),
    el('button', {type: 'button', class: 'btn sm', text: t('src.add'), onclick: () => srcAddDialog({})}));
  const pathB = el('div', {class: 'src-path'}, el('h4', {text: t('src.g.bT')}),
    el('ol', {}, el('li', {text: t('src.g.b1')}), el('li', {text: t('src.g.b2')}), el('li', {text: t('src.g.b3')})),
    el('div', {class: 'row'}, el('a', {class: 'btn sm', href: '#/crew', text: t('src.g.crew')}),
      el('button', {type: 'button', class: 'btn sm', text: t('src.loadFile'), onclick: () => $('srcFile') && $('srcFile').click()})));
  if (mode === 'desktop') card.append(pathB, pathA);
  else card.append(pathA, pathB);
  const sections = sys && SRC_SYS[sys] ? SRC_SYS[sys][2] : {};
  const keys = Object.keys(sections);
  if (keys.length) {
    card.append(el('h4', {text: t('src.g.worthIn', srcSysName(sys))}),
      el('ul', {}, ...keys.map((k) => el('li', {}, el('b', {text: srcKindLabel(k)}), ' — ' + t('src.g.usually', sections[k])))),
      el('p', {class: 'muted', text: t('src.g.names')}));
  } else {
    card.append(el('h4', {text: t('src.g.worth')}),
      el('ul', {}, ...SRC_KINDS.filter((k) => k !== 'other').map((k) => el('li', {text: srcKindLabel(k)}))));
    if (!sys) card.appendChild(el('p', {class: 'muted', text: t('src.g.chooseFirst')}));
  }
  card.appendChild(el('p', {class: 'muted src-privacy', text: t('src.g.privacy')}));
  return card;
}

function srcRedraw() {
  const root = $('v-sources');
  const v = SRC.view;
  if (!root || !v) return;
  const cols = root.querySelectorAll('.src-cols > .stack');
  if (cols.length < 2) return;
  const left = cols[0], right = cols[1];
  for (const id of ['srcSys', 'srcLinks', 'srcLearn', 'srcDue', 'srcGuide']) {
    const n = $(id);
    if (n) n.remove();
  }
  left.append(srcSystemCard(v), srcLinksCard(v));
  if (VIEWS.sources.learnCard) left.appendChild(VIEWS.sources.learnCard(v));
  const due = srcDueCard(v);
  if (due) left.appendChild(due);
  right.prepend(srcGuideCard(v));
}

// ---- add dialog, file, check dialog ----

function srcAddDialog(init) {
  const given = !!init.kind;
  const url = el('input', {id: 'srcUrl', type: 'url', placeholder: t('src.a.urlPh'), value: init.url || '', autofocus: true});
  const kind = el('select', {id: 'srcKind'}, ...SRC_KINDS.map((k) => el('option', {value: k, text: srcKindLabel(k),
    selected: k === (init.kind || 'crew')})));
  const name = el('input', {id: 'srcName', type: 'text', placeholder: t('src.a.namePh'), value: init.name || ''});
  const what = el('small', {class: 'muted'});
  const whatDraw = () => {
    what.textContent = t(kind.value === 'crew' ? 'src.a.toCrew' : kind.value === 'certs' ? 'src.a.toCerts' : 'src.a.kept');
  };
  kind.onchange = whatDraw;
  url.addEventListener('input', () => {
    if (!given) kind.value = srcGuessFromURL(url.value, kind.value);
    whatDraw();
  });
  whatDraw();
  const step2 = el('div', {class: 'src-step2', hidden: true}, el('h4', {text: t('src.a.openT')}),
    el('ol', {}, el('li', {text: t('src.a.o1')}), el('li', {text: t('src.a.o2')}), el('li', {text: t('src.a.o3')})));
  const openBtn = el('button', {type: 'button', class: 'btn primary', id: 'srcOpen', text: t('src.a.open')});
  const takeBtn = el('button', {type: 'button', class: 'btn', id: 'srcTake', text: t('src.a.takeNow')});
  const h = modal({title: t('src.a.t'), wide: true, body: el('div', {class: 'stack'},
    el('label', {class: 'field'}, el('span', {text: t('src.a.url')}), url),
    el('label', {class: 'field'}, el('span', {text: t('src.a.kind')}), kind, what),
    el('label', {class: 'field'}, el('span', {text: t('src.a.name')}), name),
    step2, el('div', {class: 'row'}, openBtn, takeBtn))});
  openBtn.onclick = async () => {
    const u = url.value.trim();
    if (!srcAddrOK(u)) {
      url.classList.add('bad');
      toast(t('e.src_url'), {err: true});
      return;
    }
    url.classList.remove('bad');
    try {
      await api('/api/sources/open', {body: {url: u}});
      step2.hidden = false;
      openBtn.textContent = t('src.a.again');
      openBtn.className = 'btn';
      takeBtn.className = 'btn primary';
      takeBtn.textContent = t('src.a.take');
    } catch (e) {
      toastErr(e);
    }
  };
  takeBtn.onclick = async () => {
    const wait = modal({title: t('src.a.take'), body: t('src.a.reading')});
    try {
      const r = await api('/api/sources/take', {body: {kind: kind.value, sig: ''}});
      wait.close();
      h.close();
      srcCheckDialog(r, {url: url.value.trim(), kind: kind.value, name: name.value.trim()});
    } catch (e) {
      wait.close();
      toastErr(e);
    }
  };
}

async function srcLoadFile(f) {
  const form = new FormData();
  form.append('file', f, f.name);
  try {
    const r = await api('/api/sources/file', {form});
    const tb = (r.tables || [])[0] || {};
    srcCheckDialog(r, {url: '', kind: tb.bestKind || 'other', name: f.name.replace(/\.[^.]+$/, '')});
  } catch (e) {
    toastErr(e);
  }
}

// The check dialog of read tables `r` ({key, tables, pick}) for the source `src`.
function srcCheckDialog(r, src) {
  const tables = r.tables || [];
  const st = {pick: r.pick || 0, kind: SRC_KINDS.includes(src.kind) ? src.kind : 'other', remove: false,
    order: src.dateOrder || '', cols: [], diff: null, timer: null};
  const body = el('div', {class: 'stack src-check'});
  const h = modal({title: t('src.k.t'), wide: true, body, buttons: [
    {label: t('c.cancel')},
    {label: t('src.k.accept'), primary: true, fn: () => accept()},
  ], onClose: () => clearTimeout(st.timer)});
  const nameIn = el('input', {id: 'srcCkName', type: 'text', value: src.name || ''});
  const table = () => tables[st.pick] || {headers: [], rows: []};
  const setCols = (cols) => {
    st.cols = (cols || []).map((c) => ({head: c.head, field: c.field || ''}));
  };
  setCols(table().cols);
  const match = async () => {
    try {
      const m = await api('/api/sources/match', {body: {kind: st.kind, headers: table().headers}});
      setCols(m.cols);
    } catch (e) {
      toastErr(e);
    }
    draw();
  };
  const acceptBody = () => {
    const tb = table();
    const url = tb.kind !== 'file' && /^https?:/i.test(tb.url || '') ? tb.url : src.url || '';
    return {key: r.key, table: st.pick, removeMissing: st.remove,
      source: Object.assign({}, src.id ? {id: src.id, sel: src.sel, sig: src.sig, created: src.created} : {},
        {kind: st.kind, cols: st.cols, dateOrder: st.order, url, name: nameIn.value.trim() || tb.page || ''})};
  };
  const cmpBox = el('div', {class: 'src-cmp', id: 'srcCmp'});
  const preview = async () => {
    try {
      st.diff = await api('/api/sources/preview', {body: acceptBody()});
    } catch (e) {
      st.diff = null;
      cmpBox.textContent = errText(e);
      return;
    }
    drawCmp();
  };
  const drawCmp = () => {
    const d = st.diff;
    cmpBox.textContent = '';
    if (!d) return;
    cmpBox.appendChild(el('p', {class: d.added || d.changed ? 'good' : '', text: srcDiffText(d)}));
    if (d.dateWarn || st.order) {
      const txt = d.dateWarn === 'ambiguous' ? t('src.k.dAmbig', d.dateAmbig || 0) : d.dateWarn === 'mixed' ? t('src.k.dMixed')
        : d.dateWarn === 'conflict' ? t('src.k.dConflict') : t('src.k.dChosen');
      const sel = el('select', {id: 'srcOrder'}, el('option', {value: 'dmy', text: t('src.k.dmy')}), el('option', {value: 'mdy', text: t('src.k.mdy')}));
      sel.value = st.order || d.dateOrder || 'dmy';
      sel.onchange = () => {
        st.order = sel.value;
        schedule();
      };
      cmpBox.appendChild(el('div', {class: 'note warn'}, el('p', {text: txt}), el('label', {}, t('src.k.dOrder') + ' ', sel)));
    }
    const names = (l) => l.slice(0, 12).join(', ') + (l.length > 12 ? ', …' : '');
    if ((d.addedList || []).length) cmpBox.appendChild(el('div', {class: 'muted', text: t('src.d.addedL') + ': ' + names(d.addedList)}));
    if ((d.changedList || []).length) cmpBox.appendChild(el('div', {class: 'muted', text: t('src.d.changedL') + ': ' + names(d.changedList)}));
    if (d.dup) cmpBox.appendChild(el('div', {class: 'muted', text: t('src.k.dup', d.dup)}));
    if (d.target !== 'table' && d.missing) {
      cmpBox.appendChild(el('div', {text: t('src.k.missing', (d.missingList || []).slice(0, 10).join(', '))}));
      if (d.noRemove) {
        st.remove = false;
        cmpBox.appendChild(el('p', {class: 'muted', text: t(d.noRemove === 'partial' ? 'src.k.noRmPartial' : 'src.k.noRmEmpty')}));
      } else {
        cmpBox.appendChild(el('label', {class: 'check'}, el('input', {type: 'checkbox', id: 'srcRemove', checked: st.remove,
          onchange: (ev) => {
            st.remove = ev.target.checked;
          }}), ' ' + t('src.k.remove')));
      }
    }
  };
  const schedule = () => {
    clearTimeout(st.timer);
    st.timer = setTimeout(preview, 150);
  };
  const draw = () => {
    const tb = table();
    body.textContent = '';
    if (tables.length > 1) {
      const sel = el('select', {id: 'srcCkTable'}, ...tables.map((x, i) => el('option', {value: String(i), selected: i === st.pick,
        text: t('src.k.tableN', i + 1, (x.rows || []).length, (x.headers || []).filter((h2) => String(h2).trim()).slice(0, 4).join(', ')) +
          (x.page ? ' — ' + x.page : '')})));
      sel.onchange = () => {
        st.pick = Number(sel.value);
        match();
      };
      body.appendChild(el('label', {class: 'field'}, el('span', {text: t('src.k.onPage')}), sel));
    }
    const kindSel = el('select', {id: 'srcCkKind'}, ...SRC_KINDS.map((k) => el('option', {value: k, text: srcKindLabel(k), selected: k === st.kind})));
    kindSel.onchange = () => {
      st.kind = kindSel.value;
      match();
    };
    body.append(el('div', {class: 'row'}, el('label', {class: 'field'}, el('span', {text: t('src.a.kind')}), kindSel),
      el('label', {class: 'field'}, el('span', {text: t('src.a.nameShort')}), nameIn)));
    const facts = [t('src.k.rows', (tb.rows || []).length)];
    if (tb.total > (tb.rows || []).length) facts.push(t('src.k.ofTotal', tb.total));
    if (tb.scrolled) facts.push(t('src.k.scrolled'));
    if (tb.frame) facts.push(t('src.k.frame'));
    if (tb.kind === 'cards') facts.push(t('src.k.cards'));
    const factLine = el('p', {class: 'muted', text: facts.join(' · ')});
    if (tb.truncated) factLine.appendChild(el('span', {class: 'warn', text: ' · ' + t('src.k.truncated')}));
    body.appendChild(factLine);
    if (tb.bestKind && tb.bestKind !== st.kind && tb.bestKind !== 'other') {
      body.appendChild(el('p', {class: 'note'}, t('src.k.looks', srcKindLabel(tb.bestKind)) + ' ',
        el('button', {type: 'button', class: 'btn sm', id: 'srcSwitch', text: t('src.k.switch'), onclick: () => {
          st.kind = tb.bestKind;
          match();
        }})));
    }
    body.appendChild(el('p', {class: 'muted', text: t('src.k.explain')}));
    const fields = (SRC.view && SRC.view.fields && SRC.view.fields[st.kind]) || [];
    const headRow = el('tr'), pickRow = el('tr');
    (tb.headers || []).forEach((hd, i) => {
      const cur = (st.cols[i] && st.cols[i].field) || '';
      const sel = el('select', {'data-col': String(i)}, el('option', {value: '', text: t('src.k.keep')}),
        ...fields.map((f) => el('option', {value: f, text: srcFieldLabel(st.kind, f), selected: f === cur})));
      sel.onchange = () => {
        st.cols.forEach((c, j) => {
          if (j !== i && sel.value && c.field === sel.value) c.field = '';
        });
        if (!st.cols[i]) st.cols[i] = {head: hd, field: ''};
        st.cols[i].field = sel.value;
        draw();
      };
      pickRow.appendChild(el('th', {}, sel));
      headRow.appendChild(el('th', {class: cur ? 'mapped' : '', text: hd}));
    });
    const tbody = el('tbody', {}, ...(tb.rows || []).slice(0, 30).map((row) => el('tr', {}, ...row.map((c) => el('td', {text: c})))));
    body.appendChild(el('div', {class: 'scroll-x'}, el('table', {class: 'tbl src-prev'}, el('thead', {}, pickRow, headRow), tbody)));
    if ((tb.rows || []).length > 30) body.appendChild(el('p', {class: 'muted', text: t('src.k.more', tb.rows.length - 30)}));
    body.appendChild(cmpBox);
    drawCmp();
    schedule();
  };
  const accept = async () => {
    const d = st.diff;
    if (st.remove && d && d.missing && !d.noRemove && d.target !== 'table') {
      if (!(await confirmBox(t('src.k.rmQ'), t('src.k.rmText', d.missing), t('src.delete'), true))) return false;
    }
    try {
      const res = await api('/api/sources/accept', {body: acceptBody()});
      const out = (res.results || [])[0] || {};
      toast(t('src.k.accepted', (out.source && out.source.name) || '') + ' ' + srcDiffText(out.diff), {ms: 7000});
      if (ROUTE.name === 'sources') {
        await srcLoad();
        srcRedraw();
      }
      return true;
    } catch (e) {
      toastErr(e);
      return false;
    }
  };
  draw();
  return h;
}

// ---- refresh, data and link dialogs ----

async function srcRefresh(ids) {
  const wait = modal({title: t('src.refresh'), body: t('src.r.wait')});
  let r;
  try {
    r = await api('/api/sources/refresh', {body: {ids}});
  } catch (e) {
    wait.close();
    return toastErr(e);
  }
  wait.close();
  const rows = (r.results || []).map((x) => {
    const d = x.diff || {};
    const changed = (d.added || 0) + (d.changed || 0) + (d.target === 'table' ? d.missing || 0 : 0) > 0;
    const box = x.ok ? el('input', {type: 'checkbox', 'data-id': x.id, checked: changed && !d.dateWarn}) : null;
    return {x, box, node: el('div', {class: 'src-rf-row', 'data-id': x.id}, box || '',
      el('b', {text: ' ' + (x.name || x.id) + ' '}), el('small', {class: 'muted', text: srcKindLabel(x.kind)}), ' ',
      x.ok ? el('span', {text: srcDiffText(d)}) : el('span', {class: 'bad', text: errText(x.err)}),
      x.ok && !changed ? el('span', {class: 'tag', text: t('src.r.same')}) : null,
      x.ok && d.dateWarn ? el('span', {class: 'warn', text: ' ' + t('src.r.dates')}) : null)};
  });
  const reload = async () => {
    await srcLoad();
    srcRedraw();
  };
  modal({title: t('src.r.t'), wide: true, body: el('div', {class: 'stack'}, ...rows.map((x) => x.node)), onClose: reload, buttons: [
    {label: t('c.close')},
    {label: t('src.r.accept'), primary: true, fn: async () => {
      const items = rows.filter((x) => x.box && x.box.checked).map((x) => ({key: r.key, table: x.x.table, id: x.x.id}));
      if (!items.length) return true;
      try {
        const res = await api('/api/sources/accept', {body: {items}});
        toast(t('src.r.done', (res.results || []).length));
      } catch (e) {
        toastErr(e);
        return false;
      }
      return true;
    }},
  ]});
}

async function srcDataDialog(s) {
  let d;
  try {
    d = await api('/api/sources/data?id=' + encodeURIComponent(s.id));
  } catch (e) {
    return toastErr(e);
  }
  const find = el('input', {type: 'search', id: 'srcFind', placeholder: t('src.v.find')});
  const info = el('p', {class: 'muted'});
  const box = el('div', {class: 'scroll-x'});
  const mapped = new Set((d.cols || []).map((c, i) => (c.field ? i : -1)));
  const draw = () => {
    const q = find.value.trim().toLowerCase();
    const rows = (d.rows || []).filter((r) => !q || r.join(' ').toLowerCase().includes(q));
    info.textContent = t('src.v.showing', Math.min(rows.length, 500), (d.rows || []).length) + ' · ' + fmtDateTime(d.at);
    box.textContent = '';
    box.appendChild(el('table', {class: 'tbl'}, el('thead', {}, el('tr', {}, ...(d.headers || []).map((hd, i) =>
      el('th', {class: mapped.has(i) ? 'mapped' : '', text: hd})))),
    el('tbody', {}, ...rows.slice(0, 500).map((r) => el('tr', {}, ...r.map((c) => el('td', {text: c})))))));
  };
  find.addEventListener('input', debounce(draw, 150));
  draw();
  modal({title: t('src.v.t', s.name || srcHost(s.url)), wide: true, body: el('div', {class: 'stack'}, find, info, box)});
}

function srcLinkDialog(s) {
  const url = el('input', {id: 'srcLUrl', type: 'url', value: s.url || ''});
  const kind = el('select', {id: 'srcLKind'}, ...SRC_KINDS.map((k) => el('option', {value: k, text: srcKindLabel(k), selected: k === s.kind})));
  const name = el('input', {id: 'srcLName', type: 'text', value: s.name || ''});
  const h = modal({title: t('src.l.t'), body: el('div', {class: 'stack'},
    el('label', {class: 'field'}, el('span', {text: t('src.a.url')}), url),
    el('label', {class: 'field'}, el('span', {text: t('src.a.kind')}), kind),
    el('label', {class: 'field'}, el('span', {text: t('src.a.nameShort')}), name)), buttons: [
    {label: t('src.delete'), danger: true, fn: async () => {
      if (!(await confirmBox(t('src.delete'), t('src.l.delQ', s.name || srcHost(s.url)), t('src.delete'), true))) return false;
      try {
        SRC.view = await api('/api/sources', {body: {delete: s.id}});
        srcNavCnt(SRC.view);
        srcRedraw();
      } catch (e) {
        toastErr(e);
        return false;
      }
      return true;
    }},
    s.hasData ? {label: t('src.l.cols'), fn: async () => {
      try {
        const r = await api('/api/sources/stored?id=' + encodeURIComponent(s.id));
        srcCheckDialog(r, {id: s.id, url: s.url, kind: s.kind, name: s.name, sel: s.sel, sig: s.sig, created: s.created, dateOrder: s.dateOrder});
      } catch (e) {
        toastErr(e);
        return false;
      }
      return true;
    }} : null,
    {label: t('c.save'), primary: true, fn: async () => {
      try {
        SRC.view = await api('/api/sources', {body: {source: {id: s.id, url: url.value.trim() || s.url, kind: kind.value, name: name.value}}});
        srcNavCnt(SRC.view);
        toast(t('src.saved'));
        srcRedraw();
      } catch (e) {
        toastErr(e);
        return false;
      }
      return true;
    }},
  ].filter((b) => b)});
  return h;
}

VIEWS.sources = {
  title: () => t('nav.sources'),
  sub: () => t('src.sub'),
  // The frame is drawn at once (other screens' cards go into it) and the view fills it later.
  render(root, r, stale) {
    root.innerHTML = '<div class="src-cols"><div class="stack"></div><div class="stack"></div></div>';
    srcLoad().then((v) => {
      if (stale()) return;
      if (!v.system) SRC.choosing = true;
      srcRedraw();
      if (r.q && r.q.get && r.q.get('add') === '1') srcAddDialog({});
    }, (e) => {
      if (!stale()) root.prepend(el('div', {class: 'card err', role: 'alert', text: errText(e)}));
    });
  },
  leave() {
    SRC.choosing = false;
    if (this.learnStop) this.learnStop();
  },
};

addI18n({
  'src.sub': ['Таблицы из системы вашей компании — без API, через окно браузера',
    'Tables from your company\'s ship system — no API, through a browser window'],
  'src.d.crew': ['Список экипажа: добавить {0}, изменить {1}, без изменений {2}.',
    'Crew list: {0} to add, {1} to change, {2} unchanged.'],
  'src.d.certs': ['Сертификаты: добавить {0}, изменить {1}, без изменений {2}.',
    'Certificates: {0} to add, {1} to change, {2} unchanged.'],
  'src.d.table': ['Новых строк {0}, изменённых {1}, без изменений {2}, исчезло {3}.',
    'New rows {0}, changed {1}, unchanged {2}, gone {3}.'],
  'src.d.addedL': ['Новые', 'New'],
  'src.d.changedL': ['Изменятся', 'Will change'],
  'src.k.crew': ['Список экипажа', 'Crew list'],
  'src.k.crewdocs': ['Документы экипажа', 'Crew documents'],
  'src.k.certs': ['Сертификаты', 'Certificates'],
  'src.k.pms': ['Работы ППО', 'PMS jobs'],
  'src.k.reqs': ['Заявки', 'Requisitions'],
  'src.k.defects': ['Дефекты', 'Defects'],
  'src.k.other': ['Таблица', 'Table'],
  'src.kind.crew': ['Судовая роль', 'Crew list'],
  'src.kind.crewdocs': ['Документы экипажа', 'Crew documents'],
  'src.kind.certs': ['Сертификаты судна', 'Ship certificates'],
  'src.kind.pms': ['Работы ПТО (PMS)', 'PMS jobs'],
  'src.kind.reqs': ['Заявки (requisitions)', 'Requisitions'],
  'src.kind.defects': ['Дефекты', 'Defects'],
  'src.kind.other': ['Другое', 'Other'],
  'src.f.person': ['Моряк', 'Seafarer'],
  'src.f.rank': ['Должность', 'Rank'],
  'src.f.doc': ['Документ', 'Document'],
  'src.f.number': ['Номер', 'Number'],
  'src.f.issued': ['Выдан', 'Issued'],
  'src.f.expiry': ['Действует до', 'Expiry'],
  'src.f.place': ['Кем / где выдан', 'Issued by / at'],
  'src.f.name': ['Название', 'Name'],
  'src.f.issuer': ['Кем выдан', 'Issued by'],
  'src.f.expires': ['Действует до', 'Valid until'],
  'src.f.survey': ['Ежегодное освидетельствование (окно)', 'Annual survey window'],
  'src.f.code': ['Код работы', 'Job code'],
  'src.f.job': ['Работа', 'Job'],
  'src.f.component': ['Механизм', 'Component'],
  'src.f.interval': ['Периодичность', 'Interval'],
  'src.f.last': ['Последний раз', 'Last done'],
  'src.f.due': ['Срок', 'Due date'],
  'src.f.status': ['Статус', 'Status'],
  'src.f.resp': ['Ответственный', 'Responsible'],
  'src.f.title': ['Наименование', 'Title'],
  'src.f.date': ['Дата', 'Date'],
  'src.f.port': ['Порт', 'Port'],
  'src.f.dept': ['Отдел', 'Department'],
  'src.f.family': ['Фамилия', 'Family name'],
  'src.f.given': ['Имя', 'Given names'],
  'src.f.nationality': ['Гражданство', 'Nationality'],
  'src.f.dob': ['Дата рождения', 'Date of birth'],
  'src.f.pob': ['Место рождения', 'Place of birth'],
  'src.f.docNo': ['Номер паспорта', 'Passport No.'],
  'src.f.docExp': ['Паспорт действует до', 'Passport expiry'],
  'src.f.seamanBook': ['Мореходная книжка', 'Seaman’s book'],
  'src.f.sbExp': ['Книжка действует до', 'Seaman’s book expiry'],
  'src.f.coc': ['Диплом (CoC)', 'CoC'],
  'src.f.cocExp': ['Диплом действует до', 'CoC expiry'],
  'src.f.docType': ['Вид документа', 'Document type'],
  'src.f.docState': ['Кем выдан паспорт', 'Passport issued by'],
  'src.c.name': ['Название', 'Name'],
  'src.c.kind': ['Что это', 'What it is'],
  'src.c.synced': ['Обновлено', 'Updated'],
  'src.c.rows': ['Строк', 'Rows'],
  'src.sys.other': ['Другая / своя система', 'Other / own system'],
  'src.sys.otherLine': ['всё, что открывается в браузере', 'anything that opens in a browser'],
  'src.mode.web': ['в браузере', 'in a browser'],
  'src.mode.desktop': ['программа на компьютере', 'desktop program'],
  'src.mode.both': ['браузер или программа', 'browser or desktop'],
  'src.sysT': ['Какая система у вашей компании', 'Which system does your company use'],
  'src.sysPick': ['Выберите — я подскажу, какие разделы открыть и как они обычно называются. Изменить можно в любой момент.',
    'Pick one — I will suggest which sections to open and what they are usually called. You can change it any time.'],
  'src.sysChange': ['Изменить', 'Change'],
  'src.sysSet': ['Система компании: {0}', 'Company system: {0}'],
  'src.linksT': ['Ссылки на таблицы', 'Table links'],
  'src.add': ['Добавить ссылку', 'Add link'],
  'src.loadFile': ['Загрузить Excel/CSV', 'Load Excel/CSV'],
  'src.refreshAll': ['Обновить все', 'Refresh all'],
  'src.none': ['Ссылок пока нет. Нажмите «Добавить ссылку» — Brinmar откроет страницу вашей системы в своём окне браузера.',
    'No links yet. Press “Add link” — Brinmar opens your system’s page in its own browser window.'],
  'src.notRead': ['ещё не читалось', 'not read yet'],
  'src.fromFile': ['из файла', 'from a file'],
  'src.refresh': ['Обновить', 'Refresh'],
  'src.data': ['Данные', 'Data'],
  'src.edit': ['Изменить', 'Edit'],
  'src.export': ['Сохранить ссылки', 'Export sources'],
  'src.exported': ['Файл ссылок сохранён — в нём нет данных и паролей', 'Links file saved — it has no data and no passwords'],
  'src.import': ['Загрузить ссылки', 'Import'],
  'src.imported': ['Ссылок добавлено: {0}, обновлено: {1}', 'Links added: {0}, updated: {1}'],
  'src.dueT': ['Сроки в системе судна', 'Due in the ship system'],
  'src.dueD': ['Просроченные и ближайшие 7 дней — из принятых таблиц.', 'Overdue and next 7 days — from the accepted tables.'],
  'src.dueOver': ['просрочено {0} д', 'overdue {0} d'],
  'src.dueToday': ['сегодня', 'today'],
  'src.dueIn': ['через {0} д', 'in {0} d'],
  'src.g.t': ['Откуда взять данные', 'Where to get the data'],
  'src.g.d': ['Три способа — выберите подходящий для вашей системы. Всё остаётся на этом компьютере.',
    'Three ways — pick the one that suits your system. Everything stays on this computer.'],
  'src.g.step1': ['Шаг 1. Выберите систему компании', 'Step 1. Choose your company system'],
  'src.g.sysIs': ['Система компании: {0}', 'Company system: {0}'],
  'src.g.sysPick': ['Выберите её в карточке слева.', 'Choose it in the card on the left.'],
  'src.g.desktop': ['{0} на судне обычно работает как программа на компьютере, а не в браузере. Тогда проще через выгрузку Excel/CSV. Если у компании есть веб-версия, подойдёт и ссылка.',
    '{0} on board usually runs as a desktop program, not in a browser. Then the Excel/CSV export way is easier. If your company provides a web version, a link works too.'],
  'src.g.both': ['{0} может работать в браузере или как программа — зависит от того, как её установила компания.',
    '{0} can run in a browser or as a desktop program — it depends on how your company installed it.'],
  'src.g.aT': ['Моя система открывается в браузере', 'My system opens in a browser'],
  'src.g.a1': ['Откройте нужную таблицу как обычно.', 'Open the table as usual.'],
  'src.g.a2': ['Скопируйте адрес из адресной строки.', 'Copy the address from the address bar.'],
  'src.g.a3': ['Здесь нажмите «Добавить ссылку», вставьте адрес и выберите, что это.', 'Press “Add link” here, paste it and choose the kind.'],
  'src.g.a4': ['Brinmar откроет страницу в своём окне; войдите, если попросит.', 'Brinmar opens the page in its own window; sign in if asked.'],
  'src.g.a5': ['«Взять эту таблицу», проверьте столбцы, «Принять»; потом просто «Обновить».',
    '“Take this table”, check the columns, “Accept”; later just “Refresh”.'],
  'src.g.bT': ['Я могу выгрузить в Excel/CSV', 'I can export to Excel/CSV'],
  'src.g.b1': ['Выгрузите таблицу из системы.', 'Export the table from the system.'],
  'src.g.b2': ['Список экипажа — через импорт на экране экипажа.', 'The crew list goes through the crew screen’s own import.'],
  'src.g.b3': ['Любую другую таблицу — через «Загрузить Excel/CSV» здесь.', 'Any other table through “Load Excel/CSV” here.'],
  'src.g.crew': ['Открыть «Экипаж»', 'Open Crew list'],
  'src.g.worthIn': ['Что стоит открыть в {0}', 'Worth opening in {0}'],
  'src.g.worth': ['Что стоит открыть', 'Worth opening'],
  'src.g.usually': ['обычно «{0}»', 'usually “{0}”'],
  'src.g.names': ['Названия зависят от версии и настройки компании — ищите похожие.',
    'Names depend on the version and company setup — look for similar ones.'],
  'src.g.chooseFirst': ['Выберите систему выше — я покажу, как там обычно называются разделы.',
    'Choose your system above — I will show what the sections are usually called there.'],
  'src.g.privacy': ['Brinmar читает только то, что вы сами видите под своим логином. Ничего не уходит в интернет — таблицы хранятся только на этом компьютере. Brinmar не хранит паролей: вход запоминает отдельное окно браузера Brinmar (свой профиль, не ваш обычный браузер). Окно закрывается, когда Brinmar завершает работу, и через 30 минут без дела; вход остаётся в его профиле. Вашей компании и её ИТ может быть важно знать, что вы это делаете, — сообщите им.',
    'Brinmar reads only what you yourself can see under your own login. Nothing goes to the internet — the tables are kept on this computer only. Brinmar stores no passwords: the login is remembered by Brinmar’s separate browser window (its own profile, not your normal browser). The window closes when Brinmar ends and after 30 minutes unused; the login stays in its profile. Your company and its IT may want to know you do this — let them know.'],
  'src.a.t': ['Добавить ссылку на таблицу', 'Add a table link'],
  'src.a.url': ['Адрес страницы (из адресной строки)', 'Page address (from the address bar)'],
  'src.a.urlPh': ['https://… — вставьте Ctrl+V', 'https://… — paste with Ctrl+V'],
  'src.a.kind': ['Что это за таблица', 'What table is it'],
  'src.a.name': ['Название (необязательно)', 'Name (optional)'],
  'src.a.nameShort': ['Название', 'Name'],
  'src.a.namePh': ['например «Экипаж на борту»', 'e.g. “Crew on board”'],
  'src.a.toCrew': ['сливается со списком экипажа', 'merged into the Crew list'],
  'src.a.toCerts': ['сливается с сертификатами', 'merged into Certificates'],
  'src.a.kept': ['хранится здесь, сроки — на «Сегодня»', 'kept here, due dates on Today'],
  'src.a.open': ['Открыть в окне браузера', 'Open in the browser window'],
  'src.a.again': ['Открыть снова', 'Open again'],
  'src.a.takeNow': ['Окно уже открыто — взять таблицу', 'Window already open — take the table'],
  'src.a.take': ['Взять эту таблицу', 'Take this table'],
  'src.a.openT': ['Окно браузера открыто', 'The browser window is open'],
  'src.a.o1': ['Если система попросит, войдите своим логином (один раз: окно его запомнит).',
    'If the system asks, sign in with your own login (once: the window remembers it).'],
  'src.a.o2': ['Откройте таблицу как обычно. Если есть фильтр, поставьте «все записи».',
    'Open the table as usual. Set the filter to “all records” if there is one.'],
  'src.a.o3': ['Вернитесь сюда и нажмите «Взять эту таблицу».', 'Come back here and press “Take this table”.'],
  'src.a.reading': ['Читаю таблицу в окне браузера… Длинные списки прокручиваю сам — до минуты.',
    'Reading the table in the browser window… I scroll long lists myself — up to a minute.'],
  'src.k.t': ['Проверьте таблицу', 'Check the table'],
  'src.k.accept': ['Принять', 'Accept'],
  'src.k.onPage': ['Таблица на странице', 'Table on the page'],
  'src.k.tableN': ['Таблица {0} · строк {1} · {2}', 'Table {0} · {1} {1|row|rows} · {2}'],
  'src.k.rows': ['Строк: {0}', 'Rows: {0}'],
  'src.k.ofTotal': ['из {0} по данным страницы', 'of {0} according to the page'],
  'src.k.scrolled': ['прокручено до конца', 'scrolled to the end'],
  'src.k.frame': ['внутри встроенного окна', 'inside an embedded frame'],
  'src.k.cards': ['прочитано из карточек — проверьте, что значит каждый столбец', 'read from cards — check what each column means'],
  'src.k.truncated': ['прочитана только часть (предел 5000 строк или 60 секунд)', 'only part was read (limit 5000 rows or 60 seconds)'],
  'src.k.looks': ['Похоже на «{0}»', 'Looks like “{0}”'],
  'src.k.switch': ['Переключить', 'Switch'],
  'src.k.explain': ['Над заголовками — что значит каждый столбец. Поправьте, если я ошибся. Нераспознанные столбцы тоже сохраняются.',
    'Under the headers is what each column means. Correct me if I got it wrong. Unrecognised columns are kept too.'],
  'src.k.keep': ['— оставить как есть —', '— keep as is —'],
  'src.k.more': ['…и ещё {0} строк', '…and {0} more rows'],
  'src.k.dAmbig': ['Даты вида 03/04/2026 читаются двумя способами (найдено {0}). Сейчас они читаются как день/месяц — сверьте с системой и выберите порядок.',
    'Dates like 03/04/2026 can be read two ways ({0} found). They are read as day/month now — check against the system and choose the order.'],
  'src.k.dMixed': ['В датах смешаны оба порядка — день/месяц и месяц/день. Проверьте даты в системе до «Принять».',
    'The dates mix both orders — day/month and month/day. Check the dates in the system before “Accept”.'],
  'src.k.dConflict': ['Даты в таблице не подходят к выбранному порядку — проверьте его.',
    'The dates in the table do not fit the chosen order — please check it.'],
  'src.k.dChosen': ['Даты вида 03/04/2026 читаются в выбранном порядке.', 'Dates like 03/04/2026 are read in the chosen order.'],
  'src.k.dOrder': ['Порядок дат', 'Date order'],
  'src.k.dmy': ['день/месяц/год (31/12/2026)', 'day/month/year (31/12/2026)'],
  'src.k.mdy': ['месяц/день/год (12/31/2026)', 'month/day/year (12/31/2026)'],
  'src.k.dup': ['Повторяющихся строк: {0} — каждая учтена один раз.', 'Repeated rows: {0} — each counted once.'],
  'src.k.missing': ['Есть в Brinmar, но нет в таблице: {0}', 'On file but not in the table: {0}'],
  'src.k.noRmPartial': ['Таблица прочитана не полностью — удалить отсутствующие нельзя.',
    'The table was not read completely — removing missing entries is not possible.'],
  'src.k.noRmEmpty': ['В таблице нет пригодных строк — ничего не будет удалено.', 'The table has no usable rows — nothing will be removed.'],
  'src.k.remove': ['Удалить их из списка', 'Remove them from the list'],
  'src.k.rmQ': ['Удалить отсутствующие записи?', 'Remove missing entries?'],
  'src.k.rmText': ['{0} записей, которых нет в таблице системы, будут удалены. Убедитесь, что таблица полная (без фильтра).',
    '{0} {0|entry|entries} that are not in the system table will be removed. Make sure the table is complete (no filter).'],
  'src.k.accepted': ['Принято: {0}', 'Accepted: {0}'],
  'src.delete': ['Удалить', 'Delete'],
  'src.r.wait': ['Открываю ссылки в окне браузера и читаю таблицы… До минуты на каждую.',
    'Opening the links in the browser window and reading the tables… Up to a minute each.'],
  'src.r.t': ['Обновление источников', 'Refreshing sources'],
  'src.r.same': ['Без изменений', 'No changes'],
  'src.r.dates': ['проверьте даты (откройте «Столбцы»)', 'check the dates (open “Columns”)'],
  'src.r.accept': ['Принять выбранные', 'Accept selected'],
  'src.r.done': ['Источников обновлено: {0}', 'Sources updated: {0}'],
  'src.v.t': ['Данные: {0}', 'Data: {0}'],
  'src.v.find': ['Поиск по таблице', 'Search the table'],
  'src.v.showing': ['Показано {0} из {1}', 'Showing {0} of {1}'],
  'src.l.t': ['Ссылка', 'Link'],
  'src.l.cols': ['Столбцы', 'Columns'],
  'src.l.delQ': ['Удалить ссылку «{0}»? Данные, уже принятые в список экипажа или сертификаты, останутся.',
    'Delete the link “{0}”? Data already accepted into the crew list or certificates stays.'],
  'src.saved': ['Сохранено', 'Saved'],
});
