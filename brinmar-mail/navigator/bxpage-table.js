// The waypoint table's three views (Route, UKC and air draught, Reports and events), the
// summary tiles and the notes under them.
(function () {
  'use strict';
  const P = window.BXP;
  const {N, $, esc, fmtNum, fmtTime, fmtDur, num} = P;
  const AREAS = ['open', 'coastal', 'confined', 'port'];
  const f1 = (v) => (v == null || !isFinite(v) ? '' : v.toFixed(1));
  const f2 = (v) => (v == null || !isFinite(v) ? '' : v.toFixed(2));
  const opt = (vals, cur, none) => (none ? '<option value="">' + esc(none) + '</option>' : '') +
    vals.map((v) => '<option' + (v === cur ? ' selected' : '') + '>' + esc(v) + '</option>').join('');
  const input = (f, k, v, ph, cls) => '<input data-f="' + f + '" data-k="' + k + '" value="' + esc(v == null ? '' : v) + '"' +
    (ph != null && ph !== '' ? ' placeholder="' + esc(ph) + '"' : '') + (cls ? ' class="' + cls + '"' : '') + '>';

  // The remark chips of row k: the events of the leg arriving there with their UTC time.
  const hidden = () => ({areas: !P.filter.areas, reports: !P.filter.reports, pilot: !P.filter.reports, tz: !P.filter.tz,
    noon: !P.filter.noon});
  P.hiddenGroups = hidden;
  P.remarksOf = (k) => (P.calc ? BXEvents.remarks(P.calc.events, k, hidden()) : []);

  function checkCell(k) {
    const c = P.calc;
    const out = [];
    const s = c.states && c.states[k];
    if (s && s.st !== 'ok') {
      const d = s.d != null ? ' ' + fmtNum(s.d, 1) + P.lt('nm') : '';
      const cls = s.st === 'land' ? 'bad' : s.st === 'shore' ? 'warn' : 'info';
      out.push('<span class="flag ' + cls + '">' + esc(P.lt(s.st) + (s.st === 'berth' ? d : '')) + '</span>');
      if (s.st === 'land' || s.st === 'shore') out.push('<button type="button" class="small" data-act="water" data-k="' + k + '">' + esc(P.lt('toWater')) + '</button>');
    }
    const f = c.flags && c.flags[k];
    if (f) {
      if (f.kind === 'land') out.push('<span class="flag bad">' + esc(P.lt('landLeg')) + '</span>');
      else if (f.kind === 'coast') out.push('<span class="flag warn">' + esc(P.lt('coast')) + '</span>');
      else if (f.kind === 'nar') out.push('<span class="flag info">' + esc(f.nar || 'Strait') + '</span>');
      else if (f.kind === 'appr') out.push('<span class="flag info">' + esc(P.lt('appr')) + '</span>');
      else if (f.kind === 'apprLand') out.push('<span class="flag warn">' + esc(P.lt('apprLand')) + '</span>');
      if (f.alter) out.push('<span class="flag warn">' + fmtNum(f.alter, 0) + '°</span>');
      if (f.gc) out.push('<span class="flag info">GC −' + fmtNum(f.gc, 1) + ' NM</span>');
    }
    return out.join(' ');
  }

  const routeView = () => routeTable(routeRows());

  // The route view's rows, one string each.
  function routeRows() {
    const plan = P.plan;
    const c = P.calc;
    const d = plan.defaults;
    const pil = plan.pilots || {};
    return plan.wps.map((w, k) => {
      const r = c.table.rows[k];
      const std = plan.std && plan.std.xtd && w.area ? plan.std.xtd[w.area] : null;
      const ph = std != null ? std : d.xtd;
      const tag = k === pil.dep || k === pil.arr ? ' <span class="pilot">PILOT</span>' : '';
      const chips = P.remarksOf(k).map((t) => '<span class="chip">' + esc(t) + '</span>').join('');
      return '<tr data-k="' + k + '"' + (k === P.sel ? ' class="sel"' : '') + '><td class="n">' + (k + 1) + tag + '</td>' +
        '<td>' + input('name', k, w.name, k ? 'WP' + (k + 1) : '') + '</td>' +
        '<td>' + input('lat', k, N.fmtLat(w.lat), '', 'pos wp-lat') + '</td>' +
        '<td>' + input('lon', k, N.fmtLon(w.lon), '', 'pos wp-lon') + '</td>' +
        '<td class="r">' + (k ? f1(r.crs) : '') + '</td><td class="r">' + (k ? f1(r.dist) : '') + '</td>' +
        '<td class="r">' + f1(r.cum) + '</td><td class="r">' + f1(r.togo) + '</td>' +
        '<td>' + (k ? input('speed', k, w.speed, d.speed, 'nr') : '') + '</td>' +
        '<td class="t">' + fmtTime(r.eta) + '</td>' +
        '<td>' + (k ? input('xtdP', k, w.xtdP, ph, 'nr') : '') + '</td>' +
        '<td>' + (k ? input('xtdS', k, w.xtdS, ph, 'nr') : '') + '</td>' +
        '<td>' + input('radius', k, w.radius, d.radius, 'nr') + '</td>' +
        '<td class="chk">' + checkCell(k) + '</td>' +
        '<td class="rem">' + chips + input('note', k, w.note, 'Remark') + '</td>' +
        '<td class="act"><button type="button" class="small" data-act="ins" data-k="' + k + '" title="Insert a waypoint after this one">+</button>' +
        '<button type="button" class="small" data-act="del" data-k="' + k + '" title="Delete this waypoint">×</button></td></tr>';
    });
  }

  function routeTable(rows) {
    const plan = P.plan;
    return '<table class="wp" id="wpTable"><thead><tr><th>WP</th><th>Name</th><th>Latitude</th><th>Longitude</th><th>Course T</th>' +
      '<th>Dist NM</th><th>Total NM</th><th>To go NM</th><th>Speed kn</th><th>ETA UTC</th><th>XTD P</th><th>XTD S</th>' +
      '<th>Radius</th><th>Check</th><th>Remarks</th><th></th></tr></thead><tbody id="wps">' + rows.join('') + '</tbody></table>' +
      (plan.wps.length ? '' : '<p class="muted">No waypoints yet: choose the departure and the destination and press "Plot route", or open a plan.</p>');
  }

  function ukcView() {
    const plan = P.plan;
    const c = P.calc;
    const rows = [];
    plan.wps.forEach((w, k) => {
      if (!k) return;
      const u = c.ukc[k];
      const allow = u && u.ukc != null ? u.ukc + u.eff - (w.tide || 0) : null;
      const status = u && u.ok != null ? (u.ok ? '<span class="flag ok">OK</span>' : '<span class="flag bad">CHECK</span>') : '–';
      rows.push('<tr data-k="' + k + '"><td class="n">' + (k + 1) + '</td>' +
        '<td><select data-f="area" data-k="' + k + '">' + opt(AREAS, w.area || 'open') + '</select></td>' +
        '<td><select data-f="catzoc" data-k="' + k + '">' + opt(Object.keys(N.CATZOC), w.catzoc, 'std ' + (plan.std.catzoc || 'B')) + '</select></td>' +
        '<td>' + input('speed', k, w.speed, plan.defaults.speed, 'nr') + '</td>' +
        '<td>' + input('depth', k, w.depth, '', 'nr') + '</td><td>' + input('tide', k, w.tide, '0', 'nr') + '</td>' +
        '<td>' + input('weather', k, w.weather, '0', 'nr') + '</td><td>' + input('overhead', k, w.overhead, '', 'nr') + '</td>' +
        '<td class="r">' + (u ? f2(u.squat) : '') + '</td><td class="r">' + (u ? f2(u.eff) : '') + '</td>' +
        '<td class="r">' + f2(allow) + '</td><td class="r">' + (u ? f2(u.ukc) : '') + '</td><td class="r">' + (u ? f2(u.req) : '') + '</td>' +
        '<td>' + status + '</td><td class="r">' + (u ? u.safety : '') + '</td>' +
        '<td class="r">' + (u && u.air != null ? f2(u.air) + (u.airOk ? '' : ' <span class="flag bad">CHECK</span>') : '') + '</td></tr>');
    });
    const none = !(plan.ship && (plan.ship.dF > 0 || plan.ship.dA > 0));
    return (none ? '<p class="muted">Set the draughts under "Ship and draught" to check the under-keel clearance.</p>' : '') +
      '<table class="wp" id="ukcTable"><thead><tr><th>Leg to WP</th><th>Area</th><th>CATZOC</th><th>Speed kn</th><th>Depth m</th>' +
      '<th>Tide m</th><th>Weather m</th><th>Overhead m</th><th>Squat m</th><th>Eff. draught m</th><th>Allowable depth m</th>' +
      '<th>UKC m</th><th>Required m</th><th>Status</th><th>Safety depth m</th><th>Air clearance m</th></tr></thead><tbody>' +
      rows.join('') + '</tbody></table>';
  }

  const groupOf = (e) => (e.type === 'tz' ? 'tz' : e.type === 'noon' ? 'noon' : e.kind === 'report' || e.kind === 'pilot' ? 'reports' : 'areas');
  P.shownEvents = () => (P.calc ? P.calc.events.filter((e) => e.type === 'dep' || e.type === 'arr' || P.filter[groupOf(e)]) : []);

  function eventsView() {
    const c = P.calc;
    const st = c.stats || {};
    const chip = (id, label) => '<label class="tick chip-f"><input type="checkbox" data-filter="' + id + '"' + (P.filter[id] ? ' checked' : '') + '> ' + label + '</label>';
    const evs = P.shownEvents();
    const rows = evs.map((e) => {
      const z = BXEvents.zoneOf(e.lon);
      return '<tr' + (e.before ? ' class="before"' : '') + '><td class="t">' + fmtTime(e.t) + '</td><td class="t">' + fmtTime(e.t + z * P.H) +
        ' <small>' + esc(BXEvents.zoneLabel(z)) + '</small></td><td>' + N.fmtLat(e.lat) + ' ' + N.fmtLon(e.lon) + '</td>' +
        '<td class="r">' + fmtNum(e.d, 0) + '</td><td class="n">' + (e.leg + 1) + '</td><td><b>' + esc(e.title) + '</b>' +
        (e.text ? '<br>' + esc(e.text) : '') + '</td></tr>';
    });
    return '<div class="filters">' + chip('areas', 'Areas and canals') + chip('reports', 'Reports and pilots') + chip('tz', 'Time zones') +
      chip('noon', 'Noon positions') + (st.ecaNm > 0 ? '<span class="eca">In ECAs: ' + fmtNum(st.ecaNm, 0) + ' NM, ' + fmtDur(st.ecaH) +
      ' on 0.10% S fuel</span>' : '') + '</div>' +
      '<table class="wp" id="evTable"><thead><tr><th>UTC</th><th>Ship\'s time</th><th>Position</th><th>NM run</th><th>Leg to WP</th>' +
      '<th>Event and what to do</th></tr></thead><tbody>' + rows.join('') + '</tbody></table>' +
      '<p class="muted">Area boundaries are simplified. Confirm entry and exit positions and reporting details on the ECDIS and in ALRS / the port information.</p>';
  }

  function tiles() {
    const plan = P.plan;
    const c = P.calc;
    const rows = c.table.rows;
    const out = [];
    const tile = (label, value, id) => out.push('<div class="tile"' + (id ? ' id="' + id + '"' : '') + '><span>' + esc(label) + '</span><b>' + esc(value) + '</b></div>');
    if (plan.wps.length >= 2) {
      const hrs = rows.reduce((a, r) => a + (r.hrs || 0), 0);
      tile('Port to port', fmtNum(c.table.total, 0) + ' NM', 'tTotal');
      tile('At sea', fmtDur(hrs), 'tSea');
      tile('ETA UTC', fmtTime(rows[rows.length - 1].eta), 'tEta');
    }
    tile('Waypoints', String(plan.wps.length), 'tWps');
    const pil = plan.pilots || {};
    if (Number.isInteger(pil.dep) && Number.isInteger(pil.arr) && pil.dep < pil.arr && rows[pil.arr]) {
      tile('Pilot to pilot', fmtNum(rows[pil.arr].cum - rows[pil.dep].cum, 0) + ' NM', 'tPilot');
    }
    if (c.stats && c.stats.ecaNm > 0) tile('In ECAs', fmtNum(c.stats.ecaNm, 0) + ' NM, ' + fmtDur(c.stats.ecaH), 'tEca');
    $('tiles').innerHTML = out.join('');
    $('notes').innerHTML = (c.notes || []).map((n) => '<li class="' + esc(n.level) + '">' + esc(n.text) + '</li>').join('');
  }

  // With `pause` (a plot) the route's rows go in a few at a time, each lot waiting for it, so that
  // the page lays out a long table over several frames; a redraw meanwhile stops the lots.
  let tableGen = 0;
  const ROWS_AT_ONCE = 8;
  P.drawTable = (pause) => {
    const body = $('tableBody');
    const keep = document.activeElement && body.contains(document.activeElement) ? document.activeElement : null;
    const at = keep ? [keep.dataset.f, keep.dataset.k] : null;
    const gen = ++tableGen;
    let later = null;
    if (pause && P.view !== 'ukc' && P.view !== 'events') {
      const rows = routeRows();
      body.innerHTML = routeTable(rows.slice(0, ROWS_AT_ONCE));
      if (rows.length > ROWS_AT_ONCE) {
        later = (async () => {
          for (let i = ROWS_AT_ONCE; i < rows.length; i += ROWS_AT_ONCE) {
            await pause();
            if (gen !== tableGen) return;
            $('wps').insertAdjacentHTML('beforeend', rows.slice(i, i + ROWS_AT_ONCE).join(''));
          }
        })();
      }
    } else {
      body.innerHTML = P.view === 'ukc' ? ukcView() : P.view === 'events' ? eventsView() : routeView();
    }
    if (at && at[0]) {
      const again = body.querySelector('[data-f="' + at[0] + '"][data-k="' + at[1] + '"]');
      if (again) again.focus();
    }
    for (const b of document.querySelectorAll('.tabs [data-view]')) b.setAttribute('aria-selected', String(b.dataset.view === P.view));
    $('evCount').textContent = '(' + P.shownEvents().filter((e) => e.type !== 'dep' && e.type !== 'arr').length + ')';
    $('undoBtn').disabled = !P.undo.length;
    $('redoBtn').disabled = !P.redo.length;
    tiles();
    return later;
  };

  // An edit in the table; a refused position puts the shown value back.
  const NUMERIC = {speed: [0.1, 60], xtdP: [0, 20], xtdS: [0, 20], radius: [0, 20], depth: [0, 12000], tide: [-20, 20],
    weather: [0, 20], overhead: [0, 200]};
  P.tableEdit = (el) => {
    const f = el.dataset.f;
    const k = Number(el.dataset.k);
    const w = P.plan.wps[k];
    if (!w || !f) return;
    const v = el.value.trim();
    if (f === 'lat' || f === 'lon') {
      const x = N.parseCoord(v, f === 'lat');
      if (x === null) {
        P.msg(f === 'lat' ? 'Latitude not understood: type it like 51 57.2 N' : 'Longitude not understood: type it like 004 03.0 E', 'bad');
        el.value = f === 'lat' ? N.fmtLat(w.lat) : N.fmtLon(w.lon);
        return;
      }
      return P.change(() => {
        w[f] = P.round5(x);
        w.moved = true;
      });
    }
    if (f === 'name' || f === 'note') return P.change(() => { if (v) w[f] = v; else delete w[f]; });
    if (f === 'area') return P.change(() => { w.area = v; });
    if (f === 'catzoc') return P.change(() => { if (v) w.catzoc = v; else delete w.catzoc; });
    const lim = NUMERIC[f];
    if (!lim) return;
    const n = num(v);
    if (v !== '' && (n === null || n < lim[0] || n > lim[1])) {
      P.msg('Enter a number from ' + lim[0] + ' to ' + lim[1], 'bad');
      el.value = w[f] == null ? '' : w[f];
      return;
    }
    P.change(() => { if (v === '') delete w[f]; else w[f] = n; });
  };

  P.hooks.draw.push((pause) => P.drawTable(pause));
})();
