// The planner page's state: the plan and its storage, undo and redo, the recompute after every
// change, the port search and plotting. The chart, the tables and the files are in the other
// bxpage-*.js scripts, which share the page object `BXP`.
(function () {
  'use strict';
  const N = BXNav;
  const KEY = 'bxnav.plan.v1';
  const H = 3600e3;
  const MAX_UNDO = 80;

  const PASSAGES = [['suez', 'Suez Canal'], ['panama', 'Panama Canal'], ['bosporus', 'Bosporus'], ['dardanelles', 'Dardanelles'],
    ['gibraltar', 'Gibraltar'], ['babalmandab', 'Bab-el-Mandeb'], ['ormuz', 'Hormuz'], ['malacca', 'Malacca/Singapore'],
    ['sunda', 'Sunda Strait'], ['chili', 'Chilean channels'], ['south_africa', 'Cape of Good Hope'], ['bering', 'Bering Strait'],
    ['northwest', 'Northwest Passage'], ['corinth', 'Corinth Canal']];
  const COUNTRY = {AE: 'United Arab Emirates', AU: 'Australia', BE: 'Belgium', BR: 'Brazil', CA: 'Canada', CL: 'Chile', CN: 'China',
    DE: 'Germany', DJ: 'Djibouti', EG: 'Egypt', ES: 'Spain', FR: 'France', GI: 'Gibraltar', GR: 'Greece', ID: 'Indonesia',
    IN: 'India', JP: 'Japan', KR: 'South Korea', LK: 'Sri Lanka', MU: 'Mauritius', MY: 'Malaysia', NL: 'Netherlands', PA: 'Panama',
    PL: 'Poland', RO: 'Romania', RU: 'Russia', SA: 'Saudi Arabia', SG: 'Singapore', TR: 'Türkiye', US: 'United States',
    ZA: 'South Africa'};

  // Texts of the detailed land checks in both languages; the rest of the page is in English.
  const LAND_TEXT = {
    en: {land: 'On land', shore: 'At the shore', berth: 'Berth', port: 'Port', river: 'River', landLeg: 'Land?', coast: 'Coast?',
      appr: 'Approach', apprLand: 'Approach far inland', toWater: 'Move to water', moved: 'Waypoint moved into water by ',
      noWater: 'No water found near this waypoint', nm: ' NM',
      noDepth: 'No depth data on this computer: routes follow the sea-route network and the safety depth is not checked along them.'},
    ru: {land: 'На суше', shore: 'У берега', berth: 'У причала', port: 'Порт', river: 'Река', landLeg: 'Суша?', coast: 'Берег?',
      appr: 'Подход', apprLand: 'Подход далеко от берега', toWater: 'Сдвинуть в воду', moved: 'Точка сдвинута в воду на ',
      noWater: 'Рядом с точкой нет воды', nm: ' миль',
      noDepth: 'Данных о глубинах на этом компьютере нет: маршрут идёт по сети морских путей, безопасная глубина вдоль него не проверяется.'},
  };

  const store = (() => {
    try {
      return window.localStorage;
    } catch (e) {
      return null;  // a sandboxed page outside the program has no storage
    }
  })();
  const getItem = (k) => {
    try {
      return store ? store.getItem(k) : null;
    } catch (e) {
      return null;
    }
  };
  const setItem = (k, v) => {
    try {
      if (store) store.setItem(k, v);
    } catch (e) { /* storage full or absent: the plan stays in the page */ }
  };

  const lang = (() => {
    const q = /[?&]lang=([a-z]{2})/.exec(location.search || '');
    let l = q ? q[1] : null;
    if (!l) {
      try {
        l = JSON.parse(getItem('bxnav.lang') || 'null');
      } catch (e) {
        l = getItem('bxnav.lang');
      }
    }
    return l === 'ru' ? 'ru' : 'en';
  })();

  const $ = (id) => document.getElementById(id);
  const esc = (s) => String(s == null ? '' : s).replace(/[&<>"']/g, (c) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;'})[c]);
  const fmtNum = (v, d = 0) => (v == null || !isFinite(v) ? '' : Number(v).toLocaleString('en-US', {minimumFractionDigits: d, maximumFractionDigits: d}));
  const MON = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  const fmtTime = (ms) => {
    if (ms == null || !isFinite(ms)) return '';
    const d = new Date(ms);
    return String(d.getUTCDate()).padStart(2, '0') + ' ' + MON[d.getUTCMonth()] + ' ' + d.toISOString().slice(11, 16);
  };
  const fmtDur = (hrs) => {
    if (!isFinite(hrs)) return '';
    const m = Math.round(hrs * 60);
    const d = Math.floor(m / 1440);
    const h = Math.floor((m % 1440) / 60);
    return (d ? d + ' d ' : '') + h + ' h' + (d ? '' : ' ' + String(m % 60).padStart(2, '0') + ' min');
  };
  const round5 = (v) => Math.round(v * 1e5) / 1e5;
  const num = (v) => {
    const n = parseFloat(String(v == null ? '' : v).replace(',', '.'));
    return isFinite(n) ? n : null;
  };

  const PORTS = (window.BX_NET.p || []).map(([name, code, cty, lon, lat]) => ({name, code, cty, lat, lon}));
  const countryName = (c) => COUNTRY[c] || c || '';
  const portLabel = (p) => (p ? (p.name || '') + (p.cty ? ', ' + countryName(p.cty) : '') + (p.code ? ' (' + p.code + ')' : '') : '');

  // Coarse land from the overview coast (rings of deltas in hundredths of a degree).
  function overviewRings() {
    const o = window.BX_OVERVIEW || {rings: []};
    const s = o.scale || 100;
    return o.rings.map((flat) => {
      const ring = [];
      let x = 0, y = 0;
      for (let i = 0; i + 1 < flat.length; i += 2) {
        x += flat[i];
        y += flat[i + 1];
        ring.push([x / s, y / s]);
      }
      return ring;
    }).filter((r) => {
      // a sliver along a cut at the 180th meridian would run round the world as a band of land
      let x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity;
      for (const [x, y] of r) {
        x0 = Math.min(x0, x);
        x1 = Math.max(x1, x);
        y0 = Math.min(y0, y);
        y1 = Math.max(y1, y);
      }
      return !(x1 - x0 > 350 && y1 - y0 < 1);
    });
  }
  const RINGS = overviewRings();
  const coarse = new N.Land({features: RINGS.map((r) => ({geometry: {type: 'Polygon', coordinates: [r]}}))});
  const graph = new N.Graph(window.BX_NET);
  const schemes = new N.TSS(window.BX_NET.tss);
  const land10 = window.BX_LAND10_INDEX ?
    new BXLand10.Land10(window.BX_LAND10_INDEX, (k) => window.BX_LAND10_DATA[k]) : null;

  const P = {
    N, PASSAGES, PORTS, RINGS, coarse, graph, schemes, land10, lang, $, esc, fmtNum, fmtTime, fmtDur, round5, num, portLabel,
    countryName, H, getItem, setItem,
    lt: (k) => LAND_TEXT[lang][k],
    plan: null, last: '', undo: [], redo: [], sel: -1, view: 'route', calc: null,
    filter: {areas: true, reports: true, tz: true, noon: false},
    hooks: {draw: []},  // redraws of the chart and the tables after a recompute
  };
  window.BXP = P;

  // ---- messages

  let msgT = 0;
  P.msg = (text, level) => {
    const m = $('msg');
    m.textContent = text;
    m.className = 'msg show' + (level ? ' ' + level : '');
    clearTimeout(msgT);
    msgT = setTimeout(() => { m.className = 'msg'; }, level === 'bad' ? 12000 : 6000);
  };

  // ---- the plan, storage and undo

  // A stored or opened plan laid over a blank one; an old plan without options also gets the
  // Corinth Canal closed.
  P.layOver = (o) => {
    const p = Object.assign(N.blankPlan(), o);
    if (!o.opt) {
      p.opt = N.blankPlan().opt;
      if (Array.isArray(p.avoid) && !p.avoid.includes('corinth')) p.avoid = [...p.avoid, 'corinth'];
    }
    for (const k of ['defaults', 'std', 'pilots', 'ship', 'shipInfo']) p[k] = Object.assign(N.blankPlan()[k], o[k] || {});
    if (!Array.isArray(p.avoid)) p.avoid = N.blankPlan().avoid;
    p.wps = p.wps.filter((w) => w && Number.isFinite(w.lat) && Number.isFinite(w.lon));
    return p;
  };

  P.start = () => {
    let o = null;
    try {
      o = JSON.parse(getItem(KEY) || 'null');
    } catch (e) {
      o = null;
    }
    P.plan = o && typeof o === 'object' && Array.isArray(o.wps) ? P.layOver(o) : N.blankPlan();
    P.last = JSON.stringify(P.plan);
  };

  // Saves a changed plan: the earlier snapshot goes to the undo history and the redo list clears.
  P.commit = () => {
    const text = JSON.stringify(P.plan);
    if (text === P.last) return false;
    P.undo.push(P.last);
    if (P.undo.length > MAX_UNDO) P.undo.splice(0, P.undo.length - MAX_UNDO);
    P.redo = [];
    P.last = text;
    setItem(KEY, text);
    return true;
  };

  const restore = (from, to, word) => {
    if (!from.length) return;
    to.push(P.last);
    P.last = from.pop();
    P.plan = P.layOver(JSON.parse(P.last));
    setItem(KEY, P.last);
    P.sel = -1;
    P.fillForms();
    P.recompute({save: false});
    P.msg(word);
  };
  P.undoStep = () => restore(P.undo, P.redo, 'Undone');
  P.redoStep = () => restore(P.redo, P.undo, 'Redone');

  // ---- recompute

  P.ukcOf = (plan, rows) => plan.wps.map((w, k) => (k ? N.ukcLeg(plan.ship || {}, plan.std || {}, w, rows[k].speed) : null));

  P.recompute = (o = {}) => {
    const plan = P.plan;
    const wps = plan.wps;
    const table = N.legs(wps, plan.etd, plan.defaults.speed);
    let states = null;
    let flags = null;
    const tilesReady = !!land10 && !!window.BXCheck && !BXCheck.needTiles(wps, land10).length;
    if (window.BXCheck) {
      if (tilesReady) states = BXCheck.states(wps, land10, PORTS);
      flags = BXCheck.legFlags(wps, tilesReady ? land10 : null, coarse, {ports: PORTS, states: states || undefined});
    }
    const ev = BXEvents.compute(wps, table, {etaHours: plan.opt.etaHours, noon: plan.opt.noon, tz: plan.opt.tz,
      pilots: plan.pilots, to: plan.to});
    const ukc = P.ukcOf(plan, table.rows);
    P.calc = {table, states, flags, events: ev.events, stats: ev.stats, ukc};
    P.calc.notes = window.BXNotes ?
      BXNotes.notes({plan, table, states, flags, events: ev.events, stats: ev.stats, ukc, detailed: tilesReady}) : [];
    if (o.save !== false) P.commit();
    for (const f of P.hooks.draw) f();
    P.calc.detailed = tilesReady;
    if (window.BXCheck && land10 && !tilesReady) P.loadTiles();
  };

  // Tiles the land checks need, loaded in the background; the checks run again when they arrive.
  let tileGen = 0;
  P.loadTiles = () => {
    const gen = ++tileGen;
    const keys = BXCheck.needTiles(P.plan.wps, land10);
    if (!keys.length) return;
    Promise.all(keys.map((k) => land10.load(k))).then(() => {
      if (gen === tileGen) P.recompute({save: false});
    }, () => { /* a tile that fails leaves its checks to the coarse land */ });
  };

  // ---- port search

  // "lat, lon" (or ";", "/") in the forms of the position input.
  P.parsePos = (text) => {
    const parts = String(text).split(/[,;/]/);
    if (parts.length !== 2) return null;
    const lat = N.parseCoord(parts[0], true);
    const lon = N.parseCoord(parts[1], false);
    return lat === null || lon === null ? null : {lat, lon};
  };

  P.searchPorts = (text) => {
    const q = String(text || '').trim();
    if (q.length < 2) return null;
    const up = q.toUpperCase();
    const lo = q.toLowerCase();
    const first = [];
    const then = [];
    for (const p of PORTS) {
      const name = p.name.toLowerCase();
      if (p.code === up || name.startsWith(lo)) first.push(p);
      else if (name.includes(lo) || p.code.includes(up) || p.cty.includes(up) || countryName(p.cty).toLowerCase().includes(lo)) then.push(p);
    }
    const items = [...first, ...then].slice(0, 12).map((p) => ({port: p}));
    const pos = P.parsePos(q);
    if (pos) items.unshift({pos});
    return items;
  };

  P.posName = (pos) => N.fmtLat(pos.lat) + ' ' + N.fmtLon(pos.lon);

  // ---- plotting

  P.readPassages = () => {
    const closed = [];
    for (const b of document.querySelectorAll('#pasChips input')) if (!b.checked) closed.push(b.value);
    return closed;
  };

  P.plot = async () => {
    if (!P.plan.from || !P.plan.to) return P.msg('Choose the departure and the destination first', 'bad');
    const btn = $('plotBtn');
    btn.disabled = true;
    btn.textContent = 'Plotting…';
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const t0 = performance.now();
    const plan = P.plan;  // the plan in use now: an undo meanwhile replaced the object
    try {
      if (!plan.from || !plan.to) return P.msg('Choose the departure and the destination first', 'bad');
      plan.avoid = P.readPassages();
      const safety = num(plan.opt.safety) || BXDepth.safetyDepth(plan.ship || {});
      const offing = num(plan.opt.offing) || 2;
      const from = {lat: plan.from.lat, lon: plan.from.lon};
      const to = {lat: plan.to.lat, lon: plan.to.lon};
      const opts = {avoid: plan.avoid, schemes, safety, offing};
      let r = null;
      let depthUsed = false;
      if (window.BX_DEPTH_INDEX && window.BX_DEPTH_DATA) {
        try {
          const depth = new BXDepth.Depth(window.BX_DEPTH_INDEX, window.BX_DEPTH_DATA);
          r = await N.planRoute(graph, coarse, from, to, {...opts, depth});
          depthUsed = !!r;
        } catch (e) {
          r = null;
        }
      }
      if (!r) r = N.planRoute(graph, coarse, from, to, opts);
      if (!r) return P.msg('No sea route found with these passages closed. Open a passage and try again.', 'bad');
      const last = r.wps.length - 1;
      let wps = r.wps.map((p, k) => {
        const w = {lat: round5(p.lat), lon: round5(p.lon), name: '', area: k === 1 || (k === last && k > 0) ? 'port' : p.tss ? 'coastal' : 'open'};
        if (p.tss) w.name = 'TSS lane';
        if (p.tss) w.tss = true;
        return w;
      });
      wps[0].name = plan.from.name || 'Departure';
      if (wps.length > 1) wps[last].name = plan.to.name || 'Arrival';
      try {
        if (window.BXCheck && land10) {
          await Promise.all(BXCheck.needTiles(wps, land10, 20).map((k) => land10.load(k)));
          wps = BXCheck.tidy(wps, {land: land10, coarse, tss: schemes, ports: PORTS}).wps;
        } else {
          wps = BXDepth.tidySpikes(wps, (a, c) => !coarse.legHits(a, c));
        }
      } catch (e) { /* a tidy step that fails leaves the route as the router made it */ }
      for (const w of wps) delete w.tss;
      plan.wps = wps;
      plan.passages = r.passages;
      plan.pilots = {dep: null, arr: null};
      if (plan.autoName !== false) plan.name = (plan.from.name || 'Departure') + ' – ' + (plan.to.name || 'Arrival');
      P.sel = -1;
      P.recompute();
      P.fillForms();
      P.fitRoute && P.fitRoute();
      const total = P.calc.table.total;
      const depthNote = depthUsed ? ', safety depth ' + fmtNum(safety, 1) + ' m' : ' (depth data not available: planned on the sea-route network only)';
      const n = r.tss.length;
      P.msg('Route plotted: ' + wps.length + ' waypoints, ' + fmtNum(total, 0) + ' NM' + depthNote + ', ' + n +
        (n === 1 ? ' traffic separation scheme' : ' traffic separation schemes') + ' followed, ' +
        ((performance.now() - t0) / 1000).toFixed(1) + ' s');
    } finally {
      btn.disabled = false;
      btn.textContent = 'Plot route';
    }
  };

  // ---- waypoint edits used by the chart and the table

  P.change = (fn) => {
    fn(P.plan);
    P.recompute();
  };

  P.insertAfter = (k, pos) => P.change((plan) => {
    const a = plan.wps[k];
    const b = plan.wps[k + 1];
    const p = pos || (b ? {lat: (a.lat + b.lat) / 2, lon: a.lon + N.dLon(a.lon, b.lon) / 2} : {lat: a.lat, lon: a.lon + 0.5});
    const w = {lat: round5(p.lat), lon: round5(N.wrapLon(p.lon)), name: '', area: (b || a).area || 'open'};
    plan.wps.splice(k + 1, 0, w);
    const pil = plan.pilots || {};
    for (const s of ['dep', 'arr']) if (Number.isInteger(pil[s]) && pil[s] > k) pil[s]++;
    P.sel = k + 1;
  });

  P.remove = (k) => {
    if (P.plan.wps.length <= 2) return P.msg('A route needs at least two waypoints', 'bad');
    P.change((plan) => {
      plan.wps.splice(k, 1);
      const pil = plan.pilots || {};
      for (const s of ['dep', 'arr']) {
        if (pil[s] === k) pil[s] = null;
        else if (Number.isInteger(pil[s]) && pil[s] > k) pil[s]--;
      }
      P.sel = -1;
    });
    P.msg('Waypoint ' + (k + 1) + ' deleted. Ctrl+Z to undo.');
  };

  P.moveTo = (k, lat, lon) => P.change((plan) => {
    const w = plan.wps[k];
    w.lat = round5(lat);
    w.lon = round5(N.wrapLon(lon));
    w.moved = true;
  });

  // The "move into water" button of a waypoint on land or at the shore.
  P.toWater = async (k) => {
    if (!window.BXCheck || !land10) return;
    const w = P.plan.wps[k];
    try {
      await land10.ensureAround(w.lat, w.lon, 60);
    } catch (e) { /* the move finds no water where tiles are missing */ }
    const r = BXCheck.toWater(w, land10);
    if (!r) return P.msg(P.lt('noWater'), 'warn');
    P.change((plan) => {
      plan.wps[k].lat = round5(r.lat);
      plan.wps[k].lon = round5(r.lon);
      plan.wps[k].moved = true;
    });
    P.msg(P.lt('moved') + fmtNum(r.moved, 2) + P.lt('nm'));
  };

  P.H = H;
})();
