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

  // Texts of the detailed land checks and of the plot's progress in both languages; the rest of
  // the page is in English.
  const LAND_TEXT = {
    en: {land: 'On land', shore: 'At the shore', berth: 'Berth', port: 'Port', river: 'River', landLeg: 'Land?', coast: 'Coast?',
      appr: 'Approach', apprLand: 'Approach far inland', toWater: 'Move to water', moved: 'Waypoint moved into water by ',
      noWater: 'No water found near this waypoint', nm: ' NM',
      noDepth: 'No depth data on this computer: routes follow the sea-route network and the safety depth is not checked along them.',
      plot_net: 'Searching the sea-route network', plot_lanes: 'Following the traffic separation schemes',
      plot_depth: 'Re-planning near shallow water', plot_reduce: 'Reducing the route to waypoints',
      plot_coast: 'Checking the route against the coast', plot_draw: 'Drawing the route', plot_aria: 'Plotting progress'},
    ru: {land: 'На суше', shore: 'У берега', berth: 'У причала', port: 'Порт', river: 'Река', landLeg: 'Суша?', coast: 'Берег?',
      appr: 'Подход', apprLand: 'Подход далеко от берега', toWater: 'Сдвинуть в воду', moved: 'Точка сдвинута в воду на ',
      noWater: 'Рядом с точкой нет воды', nm: ' миль',
      noDepth: 'Данных о глубинах на этом компьютере нет: маршрут идёт по сети морских путей, безопасная глубина вдоль него не проверяется.',
      plot_net: 'Поиск пути по сети морских путей', plot_lanes: 'Прокладка по системам разделения движения',
      plot_depth: 'Перепрокладка у мелководья', plot_reduce: 'Сокращение маршрута до путевых точек',
      plot_coast: 'Проверка маршрута по береговой линии', plot_draw: 'Отрисовка маршрута', plot_aria: 'Ход прокладки'},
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
  // one formatter per number of decimals: making one for each number would cost more than the table
  const NUM_FMT = new Map();
  const numFmt = (d) => {
    if (!NUM_FMT.has(d)) NUM_FMT.set(d, new Intl.NumberFormat('en-US', {minimumFractionDigits: d, maximumFractionDigits: d}));
    return NUM_FMT.get(d);
  };
  const fmtNum = (v, d = 0) => (v == null || !isFinite(v) ? '' : numFmt(d).format(Number(v)));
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

  const countryName = (c) => COUNTRY[c] || c || '';
  const portLabel = (p) => (p ? (p.name || '') + (p.cty ? ', ' + countryName(p.cty) : '') + (p.code ? ' (' + p.code + ')' : '') : '');

  // The plot's objects: the coarse land from the overview coast, the network, the schemes and
  // the detailed land tiles; a worker of the page makes its own from the same data.
  const data = {net: window.BX_NET, overview: window.BX_OVERVIEW,
    land: window.BX_LAND10_INDEX ? {index: window.BX_LAND10_INDEX, data: window.BX_LAND10_DATA} : null,
    depth: window.BX_DEPTH_INDEX && window.BX_DEPTH_DATA ? {index: window.BX_DEPTH_INDEX, data: window.BX_DEPTH_DATA} : null};
  const ctx = BXPlot.context(data);
  const {rings: RINGS, coarse, graph, schemes, land10, ports: PORTS} = ctx;

  const P = {
    N, PASSAGES, PORTS, RINGS, coarse, graph, schemes, land10, lang, $, esc, fmtNum, fmtTime, fmtDur, round5, num, portLabel,
    countryName, H, getItem, setItem,
    lt: (k) => LAND_TEXT[lang][k],
    plan: null, last: '', undo: [], redo: [], sel: -1, view: 'route', calc: null,
    filter: {areas: true, reports: true, tz: true, noon: false},
    hooks: {draw: []},  // redraws of the chart and the tables after a recompute (see showPlan)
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

  // The plan's figures: the legs, the land checks (those the plot's worker worked out, when
  // given and the tiles are here), the events, the UKC rows and the notes; true when the
  // detailed checks ran.
  function calcPlan(checks) {
    const plan = P.plan;
    const wps = plan.wps;
    const table = N.legs(wps, plan.etd, plan.defaults.speed);
    let states = null;
    let flags = null;
    const tilesReady = !!land10 && !!window.BXCheck && !BXCheck.needTiles(wps, land10).length;
    if (window.BXCheck) {
      if (tilesReady && checks) {
        states = checks.states;
        flags = checks.flags;
      } else {
        if (tilesReady) states = BXCheck.states(wps, land10, PORTS);
        flags = BXCheck.legFlags(wps, tilesReady ? land10 : null, coarse, {ports: PORTS, states: states || undefined});
      }
    }
    const ev = BXEvents.compute(wps, table, {etaHours: plan.opt.etaHours, noon: plan.opt.noon, tz: plan.opt.tz,
      pilots: plan.pilots, to: plan.to});
    const ukc = P.ukcOf(plan, table.rows);
    P.calc = {table, states, flags, events: ev.events, stats: ev.stats, ukc};
    P.calc.notes = window.BXNotes ?
      BXNotes.notes({plan, table, states, flags, events: ev.events, stats: ev.stats, ukc, detailed: tilesReady}) : [];
    return tilesReady;
  }

  // Saves the plan (unless o.save is false) and redraws from its figures; with `pause` each
  // redraw is handed it and waited for (a plot lets the page render the chart and the table in
  // frames apart).
  function showPlan(o, tilesReady, pause) {
    if (o.save !== false) P.commit();
    const drawn = () => {
      P.calc.detailed = tilesReady;
      if (window.BXCheck && land10 && !tilesReady) P.loadTiles();
    };
    if (!pause) {
      for (const f of P.hooks.draw) f();
      return drawn();
    }
    return P.hooks.draw.reduce((done, f) => done.then(() => f(pause)).then(pause), Promise.resolve()).then(drawn);
  }

  P.recompute = (o = {}) => showPlan(o, calcPlan(null));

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

  // The plot runs in a worker made of the page's own scripts, so that the page keeps answering
  // while it works; where no worker can be made, or the worker fails, it runs here. It is handed
  // the texts of the page's data scripts, which it parses itself: copying the page's objects over
  // would hold the page for tens of ms.
  const WORKER_SCRIPTS = ['navland.js', 'bxnav.js', 'bxzones.js', 'bxevents.js', 'bxdepth.js', 'bxcheck.js', 'bxplot.js'];
  const WORKER_DATA = ['BX_NET', 'BX_OVERVIEW', 'BX_LAND10_INDEX', 'BX_LAND10_DATA'];
  let worker = null;
  let workerOff = false;
  let jobs = 0;
  const waiting = new Map();  // job id -> {progress, resolve, reject}

  const stopWorker = () => {
    if (worker) worker.terminate();
    worker = null;
    workerOff = true;
    for (const w of waiting.values()) w.reject(new Error('worker'));
    waiting.clear();
  };

  function plotWorker() {
    if (worker || workerOff) return worker;
    try {
      const named = (n) => document.querySelector('script[data-bx="' + n + '"]');
      const el = WORKER_SCRIPTS.map(named);
      if (!el[1] || !el[el.length - 1]) throw new Error('the page holds no plot scripts');
      const own = WORKER_DATA.map(named);
      const texts = own.every(Boolean) ? Object.fromEntries(WORKER_DATA.map((n, k) => [n, own[k].text])) : null;
      const src = el.filter(Boolean).map((s) => s.text).join('\n;\n');
      worker = new Worker(URL.createObjectURL(new Blob([src], {type: 'text/javascript'})));
      worker.onmessage = (e) => {
        const m = e.data || {};
        const w = waiting.get(m.id);
        if ('key' in m) {
          if (land10) land10.put(m.key, m.tile);
        } else if (!w) {
          return;
        } else if ('stage' in m) {
          w.progress(m.stage, m.f);
        } else {
          waiting.delete(m.id);
          if ('error' in m) w.reject(new Error(m.error));
          else w.resolve(m.done);
        }
      };
      worker.onerror = (e) => {
        e.preventDefault();
        stopWorker();
      };
      // the depth data, when the page has them, are handed over as they are
      worker.postMessage({init: texts ? {texts, depth: data.depth} : data});
    } catch (e) {
      stopWorker();
    }
    return worker;
  }

  const runPlot = (job, progress) => {
    const w = plotWorker();
    const here = () => BXPlot.plot(ctx, job, progress);
    if (!w) return here();
    return new Promise((resolve, reject) => {
      const id = ++jobs;
      waiting.set(id, {progress, resolve, reject});
      w.postMessage({id, job, have: land10 ? Object.keys(land10.tiles) : []});
      // the number formats the drawing wants, made while the worker plans, a task each: the first
      // costs tens of ms
      for (const d of [0, 1, 2]) setTimeout(() => numFmt(d), 0);
    }).catch(here);
  };

  // The stages of a plot as parts of its progress bar.
  const STAGES = {net: [0, 40], lanes: [40, 50], depth: [50, 60], reduce: [60, 65], coast: [65, 95], draw: [95, 100]};
  const showProgress = (stage, f) => {
    const box = $('plotProg');
    if (!box) return;
    if (!stage) {
      box.hidden = true;
      return;
    }
    const [a, b] = STAGES[stage] || [0, 0];
    const pct = Math.round(a + (b - a) * Math.max(0, Math.min(1, f || 0)));
    const bar = box.querySelector('progress');
    bar.value = pct;
    bar.setAttribute('aria-label', P.lt('plot_aria'));
    box.querySelector('span').textContent = P.lt('plot_' + stage) + '… ' + pct + ' %';
    box.hidden = false;
  };
  // The next task of the page's loop, so that the page may answer in between.
  const nextTask = () => new Promise((r) => {
    const ch = new MessageChannel();
    ch.port1.onmessage = () => r();
    ch.port2.postMessage(0);
  });
  // The first task after the page's next frame is rendered.
  const nextFrame = () => new Promise((r) => requestAnimationFrame(() => nextTask().then(r)));

  let plotting = null;
  P.plot = () => plotting || (plotting = plot().finally(() => { plotting = null; }));

  async function plot() {
    if (!P.plan.from || !P.plan.to) return P.msg('Choose the departure and the destination first', 'bad');
    const btn = $('plotBtn');
    btn.disabled = true;
    btn.textContent = 'Plotting…';
    showProgress('net', 0);
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const t0 = performance.now();
    const plan = P.plan;  // the plan in use now: an undo meanwhile replaced the object
    try {
      if (!plan.from || !plan.to) return P.msg('Choose the departure and the destination first', 'bad');
      plan.avoid = P.readPassages();
      const safety = num(plan.opt.safety) || BXDepth.safetyDepth(plan.ship || {});
      const offing = num(plan.opt.offing) || 2;
      const end = (p) => ({lat: p.lat, lon: p.lon, name: p.name || ''});
      const job = {from: end(plan.from), to: end(plan.to), avoid: plan.avoid.slice(), safety, offing};
      const r = await runPlot(job, showProgress);
      if (!r) return P.msg('No sea route found with these passages closed. Open a passage and try again.', 'bad');
      showProgress('draw', 0);
      await nextTask();
      plan.wps = r.wps;
      plan.passages = r.passages;
      plan.pilots = {dep: null, arr: null};
      if (plan.autoName !== false) plan.name = (job.from.name || 'Departure') + ' – ' + (job.to.name || 'Arrival');
      P.sel = -1;
      // the figures, each redraw, the forms and the chart's fit each rendered in a frame of its own
      const ready = calcPlan(r.checks);
      showProgress('draw', 0.3);
      await nextFrame();
      await showPlan({}, ready, nextFrame);
      showProgress('draw', 0.7);
      P.fillForms();
      await nextFrame();
      if (P.prepareFit) {
        P.prepareFit();
        await nextTask();
      }
      P.fitRoute && P.fitRoute();
      const total = P.calc.table.total;
      const depthNote = r.depthUsed ? ', safety depth ' + fmtNum(safety, 1) + ' m' : ' (depth data not available: planned on the sea-route network only)';
      const n = r.tss;
      P.msg('Route plotted: ' + r.wps.length + ' waypoints, ' + fmtNum(total, 0) + ' NM' + depthNote + ', ' + n +
        (n === 1 ? ' traffic separation scheme' : ' traffic separation schemes') + ' followed, ' +
        ((performance.now() - t0) / 1000).toFixed(1) + ' s');
    } finally {
      btn.disabled = false;
      btn.textContent = 'Plot route';
      showProgress(null);
    }
  }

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
