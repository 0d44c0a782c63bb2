// The planner page's forms and their bindings: the voyage panel with the port search, the
// options, the ship and the company standards, the menus, the keys and the start.
(function () {
  'use strict';
  const P = window.BXP;
  const {N, $, esc, num} = P;

  const SHIP = [['loa', 'LOA, m'], ['sDraft', 'Summer draught, m'], ['dF', 'Draught fwd, m'], ['dA', 'Draught aft, m'], ['lbp', 'LBP, m'],
    ['beam', 'Beam, m'], ['disp', 'Displacement, t'], ['cb', 'or Cb'], ['fwa', 'DWA/FWA, m'], ['heel', 'Heel, °'],
    ['keel', 'Keel to highest point, m'], ['apDist', 'Highest point from AP, m']];
  const AREAS = [['open', 'Open sea'], ['coastal', 'Coastal'], ['confined', 'Confined'], ['port', 'Port']];

  const etdText = (ms) => (isFinite(ms) ? new Date(ms).toISOString().slice(0, 16) : '');

  P.fillForms = () => {
    const p = P.plan;
    $('pName').value = p.name || '';
    $('pFrom').value = P.portLabel(p.from);
    $('pTo').value = P.portLabel(p.to);
    $('pEtd').value = etdText(p.etd);
    $('pSpeed').value = p.defaults.speed;
    $('pXtd').value = p.defaults.xtd;
    $('pRadius').value = p.defaults.radius;
    $('pSafety').value = p.opt.safety || '';
    $('pOffing').value = p.opt.offing || '';
    $('pVessel').value = p.vessel || '';
    $('pAuthor').value = p.author || '';
    $('oEta').value = (p.opt.etaHours || []).join(', ');
    $('oNoon').checked = !!p.opt.noon;
    $('oTz').checked = p.opt.tz !== false;
    $('oZones').checked = !!p.opt.zones;
    P.filter.noon = !!p.opt.noon;
    const closed = new Set(p.avoid || []);
    $('pasChips').innerHTML = P.PASSAGES.map(([id, name]) => '<label class="chip-c"><input type="checkbox" value="' + id + '"' +
      (closed.has(id) ? '' : ' checked') + '> ' + esc(name) + '</label>').join('');
    $('shipFields').innerHTML = SHIP.map(([k, label]) => '<label>' + esc(label) + '<input data-ship="' + k + '" type="number" step="any" min="0" value="' +
      (p.ship[k] != null ? esc(p.ship[k]) : '') + '"></label>').join('');
    const std = p.std;
    const pilotOpts = (cur) => '<option value="">none</option>' + p.wps.map((w, k) => '<option value="' + k + '"' + (cur === k ? ' selected' : '') + '>' +
      (k + 1) + (w.name ? ' ' + esc(w.name) : '') + '</option>').join('');
    $('stdFields').innerHTML = '<table class="std"><thead><tr><th></th><th>UKC, % of draught</th><th>XTD, NM</th></tr></thead><tbody>' +
      AREAS.map(([a, label]) => '<tr><td>' + label + '</td><td><input data-std="ukc.' + a + '" type="number" step="any" min="0" value="' +
        esc((std.ukc || {})[a] != null ? std.ukc[a] : '') + '"></td><td><input data-std="xtd.' + a + '" type="number" step="any" min="0" value="' +
        esc((std.xtd || {})[a] != null ? std.xtd[a] : '') + '"></td></tr>').join('') + '</tbody></table>' +
      '<div class="grid2"><label>Default CATZOC<select data-std="catzoc">' + Object.keys(N.CATZOC).map((z) => '<option' +
        (z === std.catzoc ? ' selected' : '') + '>' + z + '</option>').join('') + '</select></label>' +
      '<label>Minimum air clearance, m<input data-std="air" type="number" step="any" min="0" value="' + esc(std.air != null ? std.air : '') + '"></label>' +
      '<label>Minimum UKC, m<input data-std="ukcMinM" type="number" step="any" min="0" value="' + esc(std.ukcMinM != null ? std.ukcMinM : '') + '"></label>' +
      '<label>Minimum CPA, NM<input data-std="cpa" type="number" step="any" min="0" value="' + esc(std.cpa != null ? std.cpa : '') + '"></label>' +
      '<label>Pilot station, departure<select data-pilot="dep">' + pilotOpts(p.pilots.dep) + '</select></label>' +
      '<label>Pilot station, arrival<select data-pilot="arr">' + pilotOpts(p.pilots.arr) + '</select></label></div>';
  };

  // ---- port search

  function portField(inputId, listId, end) {
    const inp = $(inputId);
    const list = $(listId);
    let items = [];
    let at = -1;
    const close = () => {
      list.hidden = true;
      inp.setAttribute('aria-expanded', 'false');
      at = -1;
    };
    const mark = () => {
      [...list.children].forEach((li, i) => li.classList.toggle('on', i === at));
      if (at >= 0 && list.children[at]) inp.setAttribute('aria-activedescendant', list.children[at].id);
    };
    const choose = (it) => {
      const p = it.port ? {...it.port} : {name: 'Position ' + P.posName(it.pos), code: '', cty: '', lat: it.pos.lat, lon: it.pos.lon};
      P.change((plan) => { plan[end] = {name: p.name, code: p.code, cty: p.cty, lat: p.lat, lon: p.lon}; });
      inp.value = P.portLabel(P.plan[end]);
      close();
    };
    inp.addEventListener('input', () => {
      const r = P.searchPorts(inp.value);
      if (!r) return close();
      items = r;
      at = items.length ? 0 : -1;
      list.innerHTML = items.length ? items.map((it, i) => '<li role="option" id="' + listId + i + '">' +
        (it.pos ? '<b>Position</b> ' + esc(P.posName(it.pos)) : esc(P.portLabel(it.port))) + '</li>').join('') :
        '<li class="none">No port found. Type a position like 51 57.0N, 004 03.0E</li>';
      list.hidden = false;
      inp.setAttribute('aria-expanded', 'true');
      mark();
    });
    inp.addEventListener('keydown', (e) => {
      if (list.hidden) return;
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault();
        if (!items.length) return;
        at = (at + (e.key === 'ArrowDown' ? 1 : items.length - 1)) % items.length;
        mark();
      } else if (e.key === 'Enter') {
        e.preventDefault();
        if (items[at]) choose(items[at]);
      } else if (e.key === 'Escape') {
        e.preventDefault();
        close();
      }
    });
    list.addEventListener('mousedown', (e) => {
      const li = e.target.closest('li[role="option"]');
      if (!li) return;
      e.preventDefault();
      choose(items[[...list.children].indexOf(li)]);
    });
    inp.addEventListener('blur', () => {
      close();
      inp.value = P.portLabel(P.plan[end]);
    });
  }

  // ---- bindings

  function bind() {
    const on = (id, ev, fn) => $(id).addEventListener(ev, fn);
    on('pName', 'change', () => P.change((p) => {
      p.name = $('pName').value.trim() || 'New passage plan';
      p.autoName = false;
    }));
    on('pEtd', 'change', () => {
      const t = Date.parse($('pEtd').value + ':00Z');
      if (!isFinite(t)) return P.msg('ETD not understood', 'bad');
      P.change((p) => { p.etd = t; });
    });
    const def = (id, key, min) => on(id, 'change', () => {
      const n = num($(id).value);
      if (n === null || n < min) {
        $(id).value = P.plan.defaults[key];
        return P.msg('Enter a number of at least ' + min, 'bad');
      }
      P.change((p) => { p.defaults[key] = n; });
    });
    def('pSpeed', 'speed', 0.1);
    def('pXtd', 'xtd', 0);
    def('pRadius', 'radius', 0);
    on('pSafety', 'change', () => P.change((p) => { p.opt.safety = $('pSafety').value.trim(); }));
    on('pOffing', 'change', () => P.change((p) => { p.opt.offing = $('pOffing').value.trim(); }));
    on('pVessel', 'change', () => P.change((p) => { p.vessel = $('pVessel').value.trim(); }));
    on('pAuthor', 'change', () => P.change((p) => { p.author = $('pAuthor').value.trim(); }));
    on('oEta', 'change', () => P.change((p) => {
      p.opt.etaHours = $('oEta').value.split(/[,;\s]+/).map(num).filter((h) => h !== null && h > 0 && h <= 240);
    }));
    on('oNoon', 'change', () => {
      P.filter.noon = $('oNoon').checked;
      P.change((p) => { p.opt.noon = $('oNoon').checked; });
    });
    on('oTz', 'change', () => P.change((p) => { p.opt.tz = $('oTz').checked; }));
    on('oZones', 'change', () => {
      P.change((p) => { p.opt.zones = $('oZones').checked; });
      P.layerMenu();
    });
    on('pasChips', 'change', () => P.change((p) => { p.avoid = P.readPassages(); }));
    on('swapBtn', 'click', () => P.change((p) => {
      [p.from, p.to] = [p.to, p.from];
      $('pFrom').value = P.portLabel(p.from);
      $('pTo').value = P.portLabel(p.to);
    }));
    on('plotBtn', 'click', () => P.plot());
    on('shipFields', 'change', (e) => {
      const k = e.target.dataset.ship;
      if (!k) return;
      const n = num(e.target.value);
      P.change((p) => { if (n === null || n <= 0) delete p.ship[k]; else p.ship[k] = n; });
    });
    on('stdFields', 'change', (e) => {
      const t = e.target;
      if (t.dataset.pilot) {
        const v = t.value === '' ? null : Number(t.value);
        return P.change((p) => { p.pilots[t.dataset.pilot] = v; });
      }
      const path = t.dataset.std;
      if (!path) return;
      P.change((p) => {
        const [a, b] = path.split('.');
        if (path === 'catzoc') p.std.catzoc = t.value;
        else if (b) {
          const n = num(t.value);
          p.std[a] = p.std[a] || {};
          if (n === null) delete p.std[a][b];
          else p.std[a][b] = n;
        } else {
          const n = num(t.value);
          if (n === null) delete p.std[a];
          else p.std[a] = n;
        }
      });
    });
    // table edits, buttons and the tabs
    on('tableBody', 'change', (e) => {
      const t = e.target;
      if (t.dataset.filter) {
        P.filter[t.dataset.filter] = t.checked;
        return P.recompute({save: false});
      }
      if (t.dataset.f) P.tableEdit(t);
    });
    on('tableBody', 'click', (e) => {
      const b = e.target.closest('button[data-act]');
      if (b) {
        const k = Number(b.dataset.k);
        if (b.dataset.act === 'ins') P.insertAfter(k);
        else if (b.dataset.act === 'del') P.remove(k);
        else if (b.dataset.act === 'water') P.toWater(k);
        return;
      }
      const tr = e.target.closest('tr[data-k]');
      if (tr && P.view === 'route' && P.sel !== Number(tr.dataset.k)) {
        P.sel = Number(tr.dataset.k);
        for (const el of document.querySelectorAll('#wps tr.sel')) el.classList.remove('sel');
        tr.classList.add('sel');
      }
    });
    for (const b of document.querySelectorAll('.tabs [data-view]')) {
      b.addEventListener('click', () => {
        P.view = b.dataset.view;
        P.drawTable();
      });
    }
    on('undoBtn', 'click', () => P.undoStep());
    on('redoBtn', 'click', () => P.redoStep());
    document.addEventListener('keydown', (e) => {
      if (!(e.ctrlKey || e.metaKey) || e.altKey) return;
      const t = e.target;
      const typing = t && (t.tagName === 'TEXTAREA' || (t.tagName === 'INPUT' && !['checkbox', 'radio', 'button'].includes(t.type)));
      if (typing) return;  // the field's own undo
      const k = e.key.toLowerCase();
      if (k === 'z' && !e.shiftKey) {
        e.preventDefault();
        P.undoStep();
      } else if (k === 'y' || (k === 'z' && e.shiftKey)) {
        e.preventDefault();
        P.redoStep();
      }
    });
    // menus
    for (const m of document.querySelectorAll('.menu')) {
      const btn = m.querySelector('.menu-btn');
      const list = m.querySelector('.menu-list');
      btn.addEventListener('click', (e) => {
        e.stopPropagation();
        const open = list.hidden;
        for (const l of document.querySelectorAll('.menu-list')) l.hidden = true;
        list.hidden = !open;
        btn.setAttribute('aria-expanded', String(open));
      });
      if (m.id !== 'layerMenu') list.addEventListener('click', () => { list.hidden = true; });
    }
    document.addEventListener('click', (e) => {
      for (const l of document.querySelectorAll('.menu-list')) if (!l.contains(e.target)) l.hidden = true;
    });
    $('fileMenu').querySelector('.menu-list').addEventListener('click', (e) => {
      const b = e.target.closest('[data-act]');
      if (!b) return;
      const act = b.dataset.act;
      if (act === 'new') P.newPlan();
      else if (act === 'open') {
        $('openFile').value = '';
        $('openFile').click();
      } else if (act === 'save') P.savePlan();
      else if (act === 'rtz') P.exportRTZ();
      else if (act === 'csv') P.exportCSV();
      else if (act === 'form') P.fillForm();
    });
    on('openFile', 'change', () => { if ($('openFile').files[0]) P.openFile($('openFile').files[0]); });
    on('formFile', 'change', () => { if ($('formFile').files[0]) P.formPicked($('formFile').files[0]); });
    on('shipLoad', 'click', () => {
      $('shipFile').value = '';
      $('shipFile').click();
    });
    on('shipFile', 'change', () => { if ($('shipFile').files[0]) P.readShip($('shipFile').files[0]); });
    on('policyLoad', 'click', () => {
      $('policyFile').value = '';
      $('policyFile').click();
    });
    on('policyFile', 'change', () => { if ($('policyFile').files.length) P.readPolicy([...$('policyFile').files]); });
    on('policyOut', 'click', (e) => {
      const b = e.target.closest('[data-find]');
      if (b && P.policy) {
        P.applyFinding(P.policy[Number(b.dataset.find)], !!b.dataset.all);
        P.fillForms();
      }
    });
    on('printBtn', 'click', () => P.print());
    document.addEventListener('dragover', (e) => e.preventDefault());
    document.addEventListener('drop', (e) => {
      e.preventDefault();
      if (e.dataTransfer && e.dataTransfer.files.length) P.dropped([...e.dataTransfer.files]);
    });
    portField('pFrom', 'pFromList', 'from');
    portField('pTo', 'pToList', 'to');
  }

  P.start();
  if (!window.BX_DEPTH_INDEX || !window.BX_DEPTH_DATA) {
    $('depthNote').textContent = P.lt('noDepth');
    $('depthNote').hidden = false;
  }
  P.fillForms();
  bind();
  P.mapInit();
  P.recompute({save: false});
  document.documentElement.dataset.ready = '1';
})();
