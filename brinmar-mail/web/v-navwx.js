// Navigator & weather: the chart of route, track, ship, coast and the forecast wind and current
// on a time slider, the weather at the ship and along the route, and the built-in route
// planner in a sandboxed frame whose every plan change becomes the ship's route.
'use strict';

addI18n({
  'nm.t': ['Навигатор и погода', 'Navigator & weather'],
  'nm.sub': ['Маршрут, место судна, прогноз ветра и течения', 'Route, ship’s position, wind and current forecast'],
  'nm.tab.map': ['Погода на маршруте', 'Weather on route'],
  'nm.tab.plan': ['Прокладка (Navigator)', 'Route planner (Navigator)'],
  'nm.wind': ['Ветер', 'Wind'],
  'nm.cur': ['Течение', 'Current'],
  'nm.fit': ['Весь маршрут', 'Whole route'],
  'nm.ship': ['К судну', 'To ship'],
  'nm.get': ['Загрузить погоду для маршрута', 'Download weather for the route'],
  'nm.got': ['Прогноз на маршрут загружен: шагов {0}', 'Route forecast downloaded: {0} steps'],
  'nm.waves': ['Волнение', 'Waves'],
  'nm.none': ['Прогноза на маршрут пока нет. При связи нажмите «Загрузить погоду для маршрута» — он сохранится и будет работать без связи следующие 5 суток.',
    'No route forecast yet. When online, press “Download weather for the route” — it is saved and works offline for the next 5 days.'],
  'nm.noRoute': ['Нет плана перехода — откройте вкладку «Прокладка (Navigator)» или загрузите план в «Переход и топливо».',
    'No passage plan — open the “Route planner (Navigator)” tab or load a plan in “Passage & fuel”.'],
  'nm.noShip': ['Место судна неизвестно — задайте его в «Переход и топливо».', 'Ship’s position unknown — set it in “Passage & fuel”.'],
  'nm.run': ['Прогноз GFS {0}, загружен {1}', 'GFS forecast {0}, downloaded {1}'],
  'nm.old': ['Прогнозу больше суток — загрузите новый при связи', 'Forecast is over a day old — download a new one when online'],
  'nm.legend': ['Значки ветра: древко указывает, откуда дует ветер; полуперо 5 уз, перо 10 уз, флажок 50 уз. Стрелки течения указывают, куда оно направлено.',
    'Wind barbs: the staff points to where the wind comes from; half barb 5 kn, barb 10 kn, pennant 50 kn. Current arrows point where it flows.'],
  'nm.cursor': ['Курсор: {0} — ветер {1} {2} уз, {3} баллов', 'Cursor: {0} — wind from {1} {2} kn, BF {3}'],
  'nm.at': ['На {0}', 'At {0}'],
  'nm.planned': ['по плану', 'planned'],
  'nm.anemo': ['ветер — анемометр', 'wind — anemometer'],
  'nm.src': ['Место: {0}', 'Position: {0}'],
  'fa.wxNone': ['Погоды нет: нет анемометра и сохранённого прогноза для этого места и времени',
    'No weather: no anemometer and no saved forecast for this place and time'],
  'nm.atShip': ['Погода у судна', 'Weather at the ship'],
  'nm.along': ['Погода по маршруту (по плану)', 'Weather along the route (as planned)'],
  'nm.col.t': ['Время', 'Time'],
  'nm.col.wind': ['Ветер — откуда', 'Wind — from'],
  'nm.col.sea': ['Волна / зыбь', 'Sea / swell'],
  'nm.end': ['конец плана', 'end of plan'],
  'nm.col.pos': ['Место', 'Position'],
  'nm.col.rel': ['Относительно курса', 'Relative to course'],
  'nm.col.cur': ['Течение', 'Current'],
  'nm.rel.head': ['встречный', 'head wind'],
  'nm.rel.bow': ['в {0} скулу', 'on the {0} bow'],
  'nm.rel.beam': ['в {0} борт', 'on the {0} beam'],
  'nm.rel.quarter': ['в {0} раковину', 'on the {0} quarter'],
  'nm.rel.following': ['попутный', 'following'],
  'nm.side.port': ['левую', 'port'],
  'nm.side.stbd': ['правую', 'starboard'],
  'nm.planLoading': ['Загружаю планировщик маршрута…', 'Loading the route planner…'],
  'nm.planD': ['Это Brinmar Navigator внутри Brinmar. Стройте или открывайте план как обычно — Brinmar получает его сам при каждом изменении (без «Сохранить план» и загрузки файла). Navigator работает без связи; онлайн-подложки карт здесь выключены.',
    'This is Brinmar Navigator inside Brinmar. Build or open a plan as usual — Brinmar receives it automatically on every change (no Save plan and file upload). Navigator works offline; online chart overlays are off here.'],
  'nm.planSync': ['План из Navigator передан в Brinmar: {0} — точек: {1}, {2} миль', 'Plan from Navigator passed to Brinmar: {0} — {1} waypoints, {2} NM'],
  'nm.attr': ['Берег: © участники OpenStreetMap (ODbL)', 'Coast: © OpenStreetMap contributors (ODbL)'],
  'nm.zoomIn': ['Крупнее', 'Zoom in'],
  'nm.zoomOut': ['Мельче', 'Zoom out'],
  'nm.sea': ['волна', 'sea'],
  'nm.swell': ['зыбь', 'swell'],
  'nm.current': ['течение', 'current'],
  'nm.vis': ['видимость', 'vis'],
  'nm.air': ['воздух', 'air'],
  'nm.seaT': ['вода', 'sea temp'],
  'nm.gusts': ['порывы', 'gusts'],
  'nm.course': ['курс', 'course'],
  'u.kn': ['уз', 'kn'],
  'u.m': ['м', 'm'],
  'u.nm': ['миль', 'NM'],
});

Object.assign(ICONS, {
  navarrow: 'M12 2l7 19-7-4-7 4z',
  check: 'M5 12l5 5L20 7',
});

var DIR16 = ['N', 'NNE', 'NE', 'ENE', 'E', 'ESE', 'SE', 'SSE', 'S', 'SSW', 'SW', 'WSW', 'W', 'WNW', 'NW', 'NNW'];
var BF_MAX = [1, 4, 7, 11, 17, 22, 28, 34, 41, 48, 56, 64];
var BF_COL = ['#7f9aa6', '#7f9aa6', '#5f8fa8', '#3f88a8', '#2f8a7a', '#4f9a3f', '#9a9a2a', '#c08a1a',
  '#c8601a', '#c0402a', '#a8283a', '#90205a', '#701a70'];
var MS_KN = 1.943844;

var NM = {land: null, landP: null, view: null, grid: null, step: 0, d: null, layers: {wind: true, cur: false},
  onMsg: null, ro: null, autoT: null, planT: null, lastPlan: null, gen: 0};
var NL = {idx: null, land: null, failed: false, pending: null, K: 60};

navAdd(['navigator'], {after: NAV.indexOf('passage') >= 0 ? 'passage' : 'portcall'});

// ---- shared formatting ----

function deg3(d) {
  const v = Math.round(((Number(d) % 360) + 360) % 360) % 360;
  return String(v).padStart(3, '0') + '°';
}

function dir16js(d) {
  const v = ((Number(d) % 360) + 360) % 360;
  return DIR16[Math.round(v / 22.5) % 16];
}

function wxRunLabel(run) {
  if (!run) return '';
  const ms = Date.parse(run);
  if (!isFinite(ms)) return String(run);
  const c = new Date(ms);
  return pad2(c.getUTCDate()) + ' ' + MONTHS.en[c.getUTCMonth()] + ' ' + pad2(c.getUTCHours()) + 'Z';
}

function bfOf(kn) {
  const k = Math.round(kn);
  for (let i = 0; i < BF_MAX.length; i++) if (k < BF_MAX[i]) return i;
  return 12;
}

function wxText(w, full) {
  if (!w) return '';
  const parts = [];
  const has = (v) => v !== undefined && v !== null;
  if (has(w.windFrom)) {
    let s = (w.windDir === 'CALM' ? 'CALM' : (w.windDir || dir16js(w.windFrom)) + ' ' + deg3(w.windFrom)) +
      ' ' + fmtNum(w.windKn || 0, 0) + ' ' + t('u.kn') + ' BF ' + (has(w.bf) ? w.bf : bfOf(w.windKn || 0));
    if (full && has(w.gustKn)) s += ' (' + t('nm.gusts') + ' ' + fmtNum(w.gustKn, 0) + ')';
    parts.push(s);
  }
  if (has(w.douglas)) parts.push(t('nm.sea') + ' ' + w.douglas + (has(w.windSeaH) ? ' (' + fmtNum(w.windSeaH, 1, true) + ' ' + t('u.m') + ')' : ''));
  if (has(w.swellH) && w.swellH >= 0.25) {
    parts.push(t('nm.swell') + ' ' + (has(w.swellDir) ? dir16js(w.swellDir) + ' ' : '') + fmtNum(w.swellH, 1, true) + ' ' + t('u.m') +
      (full && has(w.swellP) ? ' ' + fmtNum(w.swellP, 0) + ' s' : ''));
  }
  if (full) {
    if (has(w.curKn) && w.curKn >= 0.1) parts.push(t('nm.current') + ' ' + deg3(w.curSet || 0) + ' ' + fmtNum(w.curKn, 1, true) + ' ' + t('u.kn'));
    if (has(w.mslp)) parts.push(Math.round(w.mslp) + ' hPa');
    if (has(w.visNm)) parts.push(t('nm.vis') + ' ' + fmtNum(Math.min(20, w.visNm), 0) + ' ' + t('u.nm'));
    if (has(w.airT)) parts.push(t('nm.air') + ' ' + fmtNum(w.airT, 0) + ' °C');
    if (has(w.sst)) parts.push(t('nm.seaT') + ' ' + fmtNum(w.sst, 0) + ' °C');
  }
  return parts.join(' · ');
}

function flowArrow(from, cls) {
  const n = icon('navarrow');
  n.setAttribute('class', 'flow-ar' + (cls ? ' ' + cls : ''));
  n.style.transform = 'rotate(' + ((Number(from) || 0) + 180) + 'deg)';
  return n;
}

// Wind relative to the course: the server's rule (head below 22.5°, following from 157.5°).
function relWindCalc(from, course) {
  const d = ((from - course + 540) % 360) - 180;
  const a = Math.abs(d);
  const side = d < 0 ? 'port' : 'stbd';
  if (a < 22.5) return {rel: 'head', side: ''};
  if (a < 67.5) return {rel: 'bow', side};
  if (a < 112.5) return {rel: 'beam', side};
  if (a < 157.5) return {rel: 'quarter', side};
  return {rel: 'following', side: ''};
}

function relWindText(rel, side) {
  if (!rel) return '';
  if (rel === 'head' || rel === 'following') return t('nm.rel.' + rel);
  return t('nm.rel.' + rel, t('nm.side.' + (side || 'stbd')));
}

// The row's own relative wind, else worked out from a known course.
function relOf(row, w, course) {
  if (row && row.rel) return relWindText(row.rel, row.side);
  if (w && w.windFrom !== undefined && w.windFrom !== null && course !== undefined && course !== null && course >= 0) {
    const r = relWindCalc(w.windFrom, course);
    return relWindText(r.rel, r.side);
  }
  return '';
}

// The marks of a wind barb from the staff's far end inwards.
function barbParts(kn) {
  if (kn < 2.5) return {circle: true, pennants: 0, barbs: 0, half: 0};
  let r = Math.round(kn / 5) * 5;
  const pennants = Math.floor(r / 50);
  r -= pennants * 50;
  const barbs = Math.floor(r / 10);
  r -= barbs * 10;
  return {circle: false, pennants, barbs, half: r >= 5 ? 1 : 0};
}

// ---- projection and view ----

function nmMerc(lat) {
  const p = Math.max(-85, Math.min(85, lat)) * Math.PI / 180;
  return Math.log(Math.tan(Math.PI / 4 + p / 2)) * 180 / Math.PI;
}

function nmMercInv(y) {
  return (2 * Math.atan(Math.exp(y * Math.PI / 180)) - Math.PI / 2) * 180 / Math.PI;
}

// Longitudes made continuous along a line (steps of at most 180°).
function nmUnwrap(pts) {
  const out = [];
  let prev = null;
  for (const [la, lo0] of pts) {
    let lo = lo0;
    if (prev !== null) {
      while (lo - prev > 180) lo -= 360;
      while (lo - prev < -180) lo += 360;
    }
    out.push([la, lo]);
    prev = lo;
  }
  return out;
}

function nmNear(lon, cx) {
  let l = lon;
  while (l - cx > 180) l -= 360;
  while (l - cx < -180) l += 360;
  return l;
}

// The view that shows the points (route, else the ship, else the default box) in W × H pixels.
function nmFit(route, ship, W, H, what) {
  let pts = nmUnwrap((route || []).map((w) => [w.lat, w.lon]));
  let box;
  if (ship && (what === 'ship' || !pts.length)) {
    box = [ship.lat - 6, ship.lon - 9, ship.lat + 6, ship.lon + 9];
  } else {
    if (ship && pts.length) pts.push([ship.lat, nmNear(ship.lon, pts[0][1])]);
    if (!pts.length) box = [-40, -20, 40, 120];
    else {
      box = [Infinity, Infinity, -Infinity, -Infinity];
      for (const [la, lo] of pts) {
        box[0] = Math.min(box[0], la); box[1] = Math.min(box[1], lo);
        box[2] = Math.max(box[2], la); box[3] = Math.max(box[3], lo);
      }
    }
  }
  const y0 = nmMerc(box[0]), y1 = nmMerc(box[2]);
  const k = Math.max(1.2, Math.min(400, Math.min((W - 40) / Math.max(2, box[3] - box[1]), (H - 40) / Math.max(2, y1 - y0))));
  return {cx: (box[1] + box[3]) / 2, cy: (y0 + y1) / 2, k};
}

function nmKMax() {
  return NL.idx && NL.land ? 4000 : 600;
}

// Wind and current of one grid cell: {kn, from} and {kn, to}, or null.
function nmCell(g, i, j) {
  const n = j * g.ni + i;
  const u = g.u ? g.u[n] : null, v = g.v ? g.v[n] : null;
  const cu = g.cu ? g.cu[n] : null, cv = g.cv ? g.cv[n] : null;
  const wind = u === null || u === undefined || v === null || v === undefined ? null
    : {kn: Math.hypot(u, v) * MS_KN, from: (Math.atan2(-u, -v) * 180 / Math.PI + 360) % 360};
  const cur = cu === null || cu === undefined || cv === null || cv === undefined ? null
    : {kn: Math.hypot(cu, cv) * MS_KN, to: (Math.atan2(cu, cv) * 180 / Math.PI + 360) % 360};
  return {wind, cur};
}

// The grid cell nearest a position, or null outside the grid.
function nmCellAt(g, lat, lon) {
  if (!g) return null;
  const j = Math.round((g.la1 - lat) / g.d);
  const i = Math.round(((((lon - g.lo1) % 360) + 360) % 360) / g.d);
  if (j < 0 || j >= g.nj || i < 0 || i >= g.ni) return null;
  return nmCell(g, i, j);
}

// The step nearest to now; the first one on equal distance.
function nmDefaultStep(steps, now) {
  let best = 0;
  for (let i = 1; i < steps.length; i++) if (Math.abs(steps[i] - now) < Math.abs(steps[best] - now)) best = i;
  return best;
}

// The ship at the chosen step: the planned row more than 30 minutes ahead, else now.
function nmShipAt(d, step) {
  const ship = d && d.ship;
  if (!ship || !ship.src) return null;
  const steps = (d.wx && d.wx.steps) || [];
  const ts = steps[step];
  if (ts !== undefined && ts > nowMs() + 30 * 60000) {
    const row = (d.rows || []).find((r) => r.t === ts);
    if (row) return {lat: row.lat, lon: row.lon, course: row.course, wx: row.wx, row, planned: true, t: ts};
  }
  return {lat: ship.lat, lon: ship.lon, course: ship.cog, wx: d.shipWx, row: null, planned: false,
    src: ship.src, t: null};
}

// ---- overview and detailed land ----

function nmLandDecode(j) {
  const sc = j.scale || 100;
  return (j.rings || []).map((r) => {
    const pts = [];
    let x = 0, y = 0;
    const bb = [Infinity, Infinity, -Infinity, -Infinity];
    for (let i = 0; i + 1 < r.length; i += 2) {
      x += r[i];
      y += r[i + 1];
      const lon = x / sc, lat = y / sc;
      pts.push([lat, lon]);
      bb[0] = Math.min(bb[0], lon); bb[1] = Math.min(bb[1], lat); bb[2] = Math.max(bb[2], lon); bb[3] = Math.max(bb[3], lat);
    }
    return {pts, bb};
  });
}

async function nmFetch(path, bytes) {
  const r = await fetch(path, {credentials: 'same-origin'});
  if (!r.ok) throw new Error(path + ': ' + r.status);
  return bytes ? new Uint8Array(await r.arrayBuffer()) : r.json();
}

function nmLoadLand() {
  if (!NM.landP) {
    NM.landP = nmFetch('navmap-land.json').then((j) => { NM.land = nmLandDecode(j); })
      .catch(() => { NM.land = []; });
  }
  if (!NL.pending && !NL.idx && !NL.failed && window.BXLand10) {
    NL.pending = nmFetch('navland/index.json').then((idx) => {
      NL.idx = idx;
      NL.land = new window.BXLand10.Land10(idx, (k) => nmFetch('navland/' + k + '.bin', true));
    }).catch(() => { NL.failed = true; });
  }
  return Promise.all([NM.landP, NL.pending]);
}

// ---- drawing ----

function nmSize(box) {
  const W = box && box.clientWidth ? box.clientWidth : 600;
  const H = box && box.clientHeight ? box.clientHeight : 420;
  return {W, H};
}

function nmXY(v, W, H, lat, lon) {
  return [(lon - v.cx) * v.k + W / 2, H / 2 - (nmMerc(lat) - v.cy) * v.k];
}

function nmBarb(ctx, x, y, from, kn, color, s) {
  const p = barbParts(kn);
  ctx.save();
  ctx.strokeStyle = ctx.fillStyle = color;
  ctx.lineWidth = 1.4 * s;
  if (p.circle) {
    ctx.beginPath();
    ctx.arc(x, y, 4 * s, 0, 2 * Math.PI);
    ctx.stroke();
    ctx.restore();
    return;
  }
  ctx.translate(x, y);
  ctx.rotate(from * Math.PI / 180);
  // The staff runs up (towards where the wind comes from); marks on its right-hand side.
  const L = 22 * s;
  ctx.beginPath();
  ctx.moveTo(0, 0);
  ctx.lineTo(0, -L);
  ctx.stroke();
  let at = -L;
  for (let i = 0; i < p.pennants; i++) {
    ctx.beginPath();
    ctx.moveTo(0, at);
    ctx.lineTo(10 * s, at + 3.5 * s);
    ctx.lineTo(0, at + 7 * s);
    ctx.closePath();
    ctx.fill();
    at += 7 * s + 1.5 * s;
  }
  for (let i = 0; i < p.barbs; i++) {
    ctx.beginPath();
    ctx.moveTo(0, at);
    ctx.lineTo(10 * s * 0.94, at - 3.4 * s);
    ctx.stroke();
    at += 4.5 * s;
  }
  if (p.half) {
    if (!p.pennants && !p.barbs) at += 4.5 * s;
    ctx.beginPath();
    ctx.moveTo(0, at);
    ctx.lineTo(5 * s * 0.94, at - 1.7 * s);
    ctx.stroke();
  }
  ctx.restore();
}

function nmArrow(ctx, x, y, to, len, color) {
  ctx.save();
  ctx.translate(x, y);
  ctx.rotate(to * Math.PI / 180);
  ctx.strokeStyle = ctx.fillStyle = color;
  ctx.lineWidth = 1.5;
  ctx.beginPath();
  ctx.moveTo(0, len / 2);
  ctx.lineTo(0, -len / 2 + 6);
  ctx.stroke();
  ctx.beginPath();
  ctx.moveTo(0, -len / 2);
  ctx.lineTo(3.5, -len / 2 + 6);
  ctx.lineTo(-3.5, -len / 2 + 6);
  ctx.closePath();
  ctx.fill();
  ctx.restore();
}

// The 10° tiles on screen, or null when the view is too wide for them.
function nmTilesOnScreen(v, W, H) {
  if (!NL.land || v.k < NL.K) return null;
  const west = v.cx - W / 2 / v.k, east = v.cx + W / 2 / v.k;
  const south = nmMercInv(v.cy - H / 2 / v.k), north = nmMercInv(v.cy + H / 2 / v.k);
  const keys = [];
  for (let y = Math.floor((Math.max(-90, south) + 90) / 10) * 10 - 90; y < Math.min(90, north); y += 10) {
    for (let x = Math.floor((west + 180) / 10) * 10 - 180; x < east; x += 10) {
      const k = NL.land.keyOf(y, x);
      if (NL.land.has[k]) keys.push({k, x});
    }
  }
  return keys;
}

function nmDrawLand(ctx, v, W, H) {
  ctx.fillStyle = '#efe3bf';
  ctx.strokeStyle = '#a89a66';
  ctx.lineWidth = 0.6;
  const tiles = nmTilesOnScreen(v, W, H);
  if (tiles) {
    let ready = true;
    for (const tl of tiles) {
      if (NL.land.ready(tl.k)) continue;
      ready = false;
      const p = NL.land.load(tl.k);
      if (p) p.then(() => nmRedraw()).catch(() => {});
    }
    if (ready) {
      for (const tl of tiles) {
        const tile = NL.land.tile(tl.k);
        if (!tile) continue;
        const shift = tl.x - tile.x0;
        ctx.beginPath();
        for (const poly of tile.polys) {
          for (const r of poly.rings) {
            for (let i = 0; i < r.n; i++) {
              const [x, y] = nmXY(v, W, H, r.y[i], r.x[i] + shift);
              if (i) ctx.lineTo(x, y); else ctx.moveTo(x, y);
            }
            ctx.closePath();
          }
        }
        ctx.fill('evenodd');
        ctx.beginPath();
        for (const run of window.BXLand10.coastRuns(tile)) {
          run.forEach(([la, lo], i) => {
            const [x, y] = nmXY(v, W, H, la, lo + shift);
            if (i) ctx.lineTo(x, y); else ctx.moveTo(x, y);
          });
        }
        ctx.stroke();
      }
      return true;
    }
  }
  const west = v.cx - W / 2 / v.k, east = v.cx + W / 2 / v.k;
  const south = nmMercInv(v.cy - H / 2 / v.k), north = nmMercInv(v.cy + H / 2 / v.k);
  ctx.beginPath();
  for (const off of [-360, 0, 360]) {
    for (const r of NM.land || []) {
      if (r.bb[2] + off < west || r.bb[0] + off > east || r.bb[3] < south || r.bb[1] > north) continue;
      r.pts.forEach(([la, lo], i) => {
        const [x, y] = nmXY(v, W, H, la, lo + off);
        if (i) ctx.lineTo(x, y); else ctx.moveTo(x, y);
      });
      ctx.closePath();
    }
  }
  ctx.fill('evenodd');
  ctx.stroke();
  return false;
}

function nmDraw(box, canvas) {
  const d = NM.d;
  if (!d || !NM.view) return;
  const {W, H} = nmSize(box);
  const dpr = window.devicePixelRatio || 1;
  if (canvas.width !== Math.round(W * dpr) || canvas.height !== Math.round(H * dpr)) {
    canvas.width = Math.round(W * dpr);
    canvas.height = Math.round(H * dpr);
  }
  canvas.style.width = W + 'px';
  canvas.style.height = H + 'px';
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  const v = NM.view;
  ctx.fillStyle = '#dfe9ec';
  ctx.fillRect(0, 0, W, H);
  // Graticule.
  const sp = v.k > 40 ? 2 : v.k > 12 ? 5 : v.k > 5 ? 10 : 20;
  ctx.strokeStyle = '#c3d5db';
  ctx.lineWidth = 0.7;
  ctx.beginPath();
  const west = v.cx - W / 2 / v.k, east = v.cx + W / 2 / v.k;
  for (let lo = Math.ceil(west / sp) * sp; lo <= east; lo += sp) {
    const [x] = nmXY(v, W, H, 0, lo);
    ctx.moveTo(x, 0);
    ctx.lineTo(x, H);
  }
  for (let la = -80; la <= 80; la += sp) {
    const [, y] = nmXY(v, W, H, la, v.cx);
    if (y < 0 || y > H) continue;
    ctx.moveTo(0, y);
    ctx.lineTo(W, y);
  }
  ctx.stroke();
  const detailed = nmDrawLand(ctx, v, W, H);
  box.dataset.land = detailed ? 'detail' : (NM.land && NM.land.length ? 'overview' : 'none');
  // Forecast grid.
  const g = NM.grid;
  if (g && g.d > 0) {
    const n = Math.max(1, Math.ceil(38 / (g.d * v.k)));
    for (let j = 0; j < g.nj; j += n) {
      for (let i = 0; i < g.ni; i += n) {
        const lat = g.la1 - j * g.d, lon = nmNear(g.lo1 + i * g.d, v.cx);
        const [x, y] = nmXY(v, W, H, lat, lon);
        if (x < -20 || y < -20 || x > W + 20 || y > H + 20) continue;
        const c = nmCell(g, i, j);
        if (NM.layers.cur && c.cur && c.cur.kn >= 0.1) nmArrow(ctx, x, y, c.cur.to, Math.min(28, 8 + 14 * c.cur.kn), '#1f7f8a');
        if (NM.layers.wind && c.wind) nmBarb(ctx, x, y, c.wind.from, c.wind.kn, BF_COL[bfOf(c.wind.kn)], 1);
      }
    }
  }
  // Track.
  const track = nmUnwrap(d.track || []);
  if (track.length > 1) {
    const off = nmNear(track[0][1], v.cx) - track[0][1];
    ctx.save();
    ctx.setLineDash([2, 3]);
    ctx.strokeStyle = '#6d7d88';
    ctx.lineWidth = 1.5;
    ctx.beginPath();
    track.forEach(([la, lo], i) => {
      const [x, y] = nmXY(v, W, H, la, lo + off);
      if (i) ctx.lineTo(x, y); else ctx.moveTo(x, y);
    });
    ctx.stroke();
    ctx.restore();
  }
  // Route.
  const wps = nmUnwrap(((d.route && d.route.wps) || []).map((w) => [w.lat, w.lon]));
  if (wps.length) {
    const off = nmNear(wps[0][1], v.cx) - wps[0][1];
    ctx.strokeStyle = '#a3286f';
    ctx.lineWidth = 2.2;
    ctx.beginPath();
    wps.forEach(([la, lo], i) => {
      const [x, y] = nmXY(v, W, H, la, lo + off);
      if (i) ctx.lineTo(x, y); else ctx.moveTo(x, y);
    });
    ctx.stroke();
    ctx.fillStyle = '#fff';
    ctx.lineWidth = 1.2;
    for (const [la, lo] of wps) {
      const [x, y] = nmXY(v, W, H, la, lo + off);
      ctx.beginPath();
      ctx.arc(x, y, 3, 0, 2 * Math.PI);
      ctx.fill();
      ctx.stroke();
    }
  }
  // Ship.
  const s = nmShipAt(d, NM.step);
  box.dataset.ship = s ? (s.planned ? 'planned' : 'now') : 'none';
  if (s) {
    const [x, y] = nmXY(v, W, H, s.lat, nmNear(s.lon, v.cx));
    if (s.wx && s.wx.windFrom !== undefined && s.wx.windFrom !== null) nmBarb(ctx, x, y, s.wx.windFrom, s.wx.windKn || 0, '#a3286f', 1.6);
    ctx.save();
    ctx.translate(x, y);
    ctx.rotate(((s.course >= 0 ? s.course : 0) * Math.PI) / 180);
    ctx.beginPath();
    ctx.moveTo(0, -11);
    ctx.lineTo(7, 8);
    ctx.lineTo(0, 4);
    ctx.lineTo(-7, 8);
    ctx.closePath();
    ctx.fillStyle = s.planned || s.src === 'dr' ? '#fff' : '#14232e';
    ctx.strokeStyle = '#14232e';
    ctx.lineWidth = 1.5;
    ctx.fill();
    ctx.stroke();
    ctx.restore();
    ctx.fillStyle = '#14232e';
    ctx.font = '11px sans-serif';
    ctx.fillText(s.planned ? t('nm.planned') : posSrcLabel(s.src, d.ship && d.ship.dr && d.ship.dr.fixTag), x + 10, y - 8);
  }
  if (detailed) {
    const text = t('nm.attr');
    ctx.font = '10px sans-serif';
    const w = ctx.measureText(text).width + 8;
    ctx.fillStyle = 'rgba(255,255,255,.75)';
    ctx.fillRect(W - w, H - 15, w, 15);
    ctx.fillStyle = '#14232e';
    ctx.fillText(text, W - w + 4, H - 4);
  }
  box.dataset.k = String(Math.round(v.k));
}

var nmRedrawFn = null;
function nmRedraw() {
  if (nmRedrawFn) nmRedrawFn();
}

// ---- cards ----

function nmShipCard(d) {
  const s = nmShipAt(d, NM.step);
  const card = el('div', {class: 'card nm-ship', id: 'nmShip'});
  if (!s) {
    put(card, el('h3', {text: t('nm.atShip')}), el('p', {class: 'muted', text: t('nm.noShip')}));
    return card;
  }
  const tag = s.planned ? 'nav' : s.src;
  const steps = (d.wx && d.wx.steps) || [];
  card.append(el('h3', {}, t('nm.atShip'), ' ', el('span', {class: 'src-tag src-' + tag,
    text: s.planned ? t('nm.planned') : posSrcLabel(s.src)})));
  card.append(el('div', {class: 'nm-pos', text: fmtPos(s.lat, s.lon) + (s.planned ? ' (' + t('nm.planned') + ')' : '')}));
  if (steps.length) card.append(el('div', {class: 'muted', text: t('nm.at', fmtDateTime(s.planned ? s.t : nowMs(), shipTz()))}));
  const w = s.wx;
  if (!w || w.windFrom === undefined || w.windFrom === null) {
    card.append(el('p', {class: 'muted', text: t('fa.wxNone')}));
    return card;
  }
  card.append(nmRose(w.windFrom, s.course));
  card.append(el('div', {class: 'nm-wind', text: (w.windDir === 'CALM' ? 'CALM' : dir16js(w.windFrom) + ' ' + deg3(w.windFrom)) +
    ' ' + fmtNum(w.windKn || 0, 0) + ' ' + t('u.kn') + ' · BF ' + (w.bf !== undefined ? w.bf : bfOf(w.windKn || 0)) +
    (w.gustKn ? ' (' + t('nm.gusts') + ' ' + fmtNum(w.gustKn, 0) + ')' : '')}));
  const rel = relOf(s.row, w, s.course);
  if (rel) card.append(el('div', {class: 'nm-rel', text: rel}));
  card.append(el('div', {class: 'nm-wx', text: wxText(w, true)}));
  if (w.src === 'anemometer' || (!s.planned && d.shipWxSrc === 'anemometer')) {
    card.append(el('div', {class: 'muted', text: t('nm.anemo') + (w.run ? ' · GFS ' + wxRunLabel(w.run) : '')}));
  }
  return card;
}

function nmRose(from, course) {
  const NS = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(NS, 'svg');
  svg.setAttribute('viewBox', '0 0 80 80');
  svg.setAttribute('width', '80');
  svg.setAttribute('height', '80');
  svg.setAttribute('class', 'nm-rose');
  const add = (tag, attrs) => {
    const n = document.createElementNS(NS, tag);
    for (const [k, v] of Object.entries(attrs)) n.setAttribute(k, v);
    svg.appendChild(n);
    return n;
  };
  add('circle', {cx: 40, cy: 40, r: 36, fill: '#eef4f6', stroke: '#c3d5db'});
  add('text', {x: 40, y: 12, 'text-anchor': 'middle', 'font-size': 9, fill: '#4b5f6b'}).textContent = 'N';
  if (course !== undefined && course !== null && course >= 0) {
    add('path', {d: 'M40 24l6 22-6-4-6 4z', fill: '#14232e', transform: 'rotate(' + course + ' 40 40)'});
  } else add('circle', {cx: 40, cy: 40, r: 3, fill: '#14232e'});
  const a = (from * Math.PI) / 180;
  add('line', {x1: 40 + 36 * Math.sin(a), y1: 40 - 36 * Math.cos(a), x2: 40 + 12 * Math.sin(a), y2: 40 - 12 * Math.cos(a),
    stroke: '#a3286f', 'stroke-width': 2.5});
  return svg;
}

function nmAlongCard(d, choose) {
  const rows = (d.rows || []).filter((r) => r.wx);
  const card = el('div', {class: 'card nm-along', id: 'nmAlong'}, el('h3', {text: t('nm.along')}));
  if (!rows.length) {
    card.append(el('p', {class: 'muted', text: d.route ? t('nm.none') : t('nm.noRoute')}));
    return card;
  }
  const steps = (d.wx && d.wx.steps) || [];
  const tb = el('tbody');
  for (const r of rows) {
    const w = r.wx;
    const i = steps.indexOf(r.t);
    const hasWind = w.windFrom !== undefined && w.windFrom !== null;
    const tr = el('tr', {class: i === NM.step ? 'on' : null, dataset: {step: String(i)}, onclick: () => { if (i >= 0) choose(i); }},
      el('td', {}, el('div', {text: fmtDateTime(r.t, shipTz())}), el('div', {class: 'muted sm', text: fmtPos(r.lat, r.lon)})),
      el('td', {}, hasWind ? el('div', {class: 'bf' + bfOf(w.windKn || 0)}, flowArrow(w.windFrom),
        ' ' + (w.windDir === 'CALM' ? 'CALM' : dir16js(w.windFrom)) + ' ' + fmtNum(w.windKn || 0, 0) + ' ' + t('u.kn') +
        ' · BF ' + (w.bf !== undefined ? w.bf : bfOf(w.windKn || 0))) : '—',
      el('div', {class: 'muted sm', text: [relOf(r, w, r.course), r.course >= 0 ? t('nm.course') + ' ' + deg3(r.course) : '',
        r.end ? t('nm.end') : ''].filter(Boolean).join(' · ')})),
      el('td', {}, el('div', {text: w.hs !== undefined && w.hs !== null ? fmtNum(w.hs, 1, true) + ' ' + t('u.m') : '—'}),
        w.swellH >= 0.25 ? el('div', {class: 'muted sm', text: (w.swellDir !== undefined ? dir16js(w.swellDir) + ' ' : '') +
          fmtNum(w.swellH, 1, true) + ' ' + t('u.m')}) : null));
    tb.append(tr);
  }
  card.append(el('div', {class: 'nm-table'}, el('table', {class: 'tbl'},
    el('thead', {}, el('tr', {}, el('th', {text: t('nm.col.t')}), el('th', {text: t('nm.col.wind')}), el('th', {text: t('nm.col.sea')}))), tb)));
  return card;
}

// ---- weather tab ----

async function nmLoadGrid(step, stale) {
  try {
    const g = await api('/api/wx/grid?i=' + step);
    if (stale() || NM.step !== step) return;
    NM.grid = g;
  } catch (e) {
    if (NM.step === step) NM.grid = null;
  }
  nmRedraw();
}

async function nmMapTab(root, stale) {
  put(root, el('div', {class: 'spinner'}));
  let d;
  try {
    d = await api('/api/wx/route');
  } catch (e) {
    if (!stale()) put(root, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
    return;
  }
  await nmLoadLand();
  if (stale()) return;
  NM.d = d;
  const wx = d.wx || {};
  const steps = wx.steps || [];
  clearTimeout(NM.autoT);
  if (d.autoFetch && !steps.length) {
    NM.autoT = setTimeout(async () => {
      try {
        const st = await api('/api/wx/status');
        if (st && st.steps && st.steps.length && !stale() && NM.d === d) nmMapTab(root, stale);
      } catch (e) { /* the next visit tries again */ }
    }, 6000);
  }
  const old = wx.packAt && !String(wx.packAt).startsWith('0001') && nowMs() - Date.parse(wx.packAt) > 24 * 3600000;
  NM.step = steps.length ? nmDefaultStep(steps, nowMs()) : 0;
  NM.grid = null;
  const box = el('div', {class: 'nm-map', id: 'nmMap'});
  const canvas = el('canvas', {id: 'nmCanvas', 'aria-label': t('nm.tab.map')});
  box.append(canvas);
  const label = el('span', {id: 'nmStep', class: 'nm-step'});
  const slider = el('input', {type: 'range', id: 'nmSlider', min: '0', max: String(Math.max(0, steps.length - 1)), value: String(NM.step),
    disabled: !steps.length});
  const cursor = el('div', {id: 'nmCursor', class: 'muted sm nm-cursor', text: '\u00a0'});
  const side = el('div', {class: 'nm-side'});
  const layerBtn = (key, text) => el('button', {type: 'button', class: 'btn sm' + (NM.layers[key] ? ' on' : ''),
    'aria-pressed': NM.layers[key] ? 'true' : 'false', text, onclick: (ev) => {
      NM.layers[key] = !NM.layers[key];
      ev.currentTarget.classList.toggle('on', NM.layers[key]);
      ev.currentTarget.setAttribute('aria-pressed', NM.layers[key] ? 'true' : 'false');
      draw();
    }});
  const zoom = (f) => {
    NM.view.k = Math.max(1.2, Math.min(nmKMax(), NM.view.k * f));
    draw();
  };
  const bar = el('div', {class: 'nm-bar'}, layerBtn('wind', t('nm.wind')), layerBtn('cur', t('nm.cur')),
    el('button', {type: 'button', class: 'btn sm', text: t('nm.fit'), onclick: () => fit('route')}),
    el('button', {type: 'button', class: 'btn sm', text: t('nm.ship'), onclick: () => fit('ship')}),
    el('button', {type: 'button', class: 'btn sm', 'aria-label': t('nm.zoomOut'), text: '−', onclick: () => zoom(1 / 1.6)}),
    el('button', {type: 'button', class: 'btn sm', 'aria-label': t('nm.zoomIn'), text: '+', onclick: () => zoom(1.6)}),
    wx.off ? null : el('button', {type: 'button', class: 'btn sm primary', id: 'nmGet', text: t('nm.get'), onclick: async (ev) => {
      const b = ev.currentTarget;
      b.disabled = true;
      try {
        const st = await api('/api/wx/pack', {body: {}});
        toast(t('nm.got', ((st && st.steps) || []).length));
        if (!stale()) nmMapTab(root, stale);
      } catch (e) {
        toastErr(e);
      } finally {
        b.disabled = false;
      }
    }}));
  const notes = el('div', {class: 'nm-notes'},
    d.route ? null : el('p', {class: 'note', id: 'nmNoRoute', text: t('nm.noRoute')}),
    !steps.length ? el('p', {class: 'note', id: 'nmNone', text: t('nm.none')})
      : el('p', {class: 'muted sm', id: 'nmRun'}, t('nm.run', wxRunLabel(wx.packRun), fmtDateTime(wx.packAt, shipTz())),
        old ? el('span', {class: 'warn', text: ' ' + t('nm.old')}) : null),
    el('p', {class: 'muted sm', text: t('nm.legend')}));
  const drawSide = () => put(side, nmShipCard(d), nmAlongCard(d, choose));
  const setLabel = () => {
    const ts = steps[NM.step];
    label.textContent = ts === undefined ? '' : fmtDateTime(ts, shipTz()) + ' · ' + fmtDateTime(ts, 0) + ' UTC';
  };
  function draw() { nmDraw(box, canvas); }
  function choose(i) {
    NM.step = i;
    slider.value = String(i);
    setLabel();
    drawSide();
    draw();
    nmLoadGrid(i, stale);
  }
  function fit(what) {
    const {W, H} = nmSize(box);
    const ship = d.ship && d.ship.src ? d.ship : null;
    NM.view = nmFit(what === 'ship' ? [] : (d.route && d.route.wps) || [], ship, W, H, what);
    if (what === 'ship' && !ship) NM.view = nmFit((d.route && d.route.wps) || [], null, W, H, 'route');
    draw();
  }
  slider.addEventListener('input', () => choose(Number(slider.value)));
  put(root, el('div', {class: 'nm-grid'},
    el('div', {class: 'nm-main'}, bar, box, el('div', {class: 'nm-slide'}, slider, label), cursor, notes), side));
  nmRedrawFn = () => { if (!stale()) draw(); };
  setLabel();
  drawSide();
  {
    const {W, H} = nmSize(box);
    NM.view = nmFit((d.route && d.route.wps) || [], d.ship && d.ship.src ? d.ship : null, W, H, 'route');
  }
  nmBind(box, cursor, draw);
  if (NM.ro) NM.ro.disconnect();
  if (window.ResizeObserver) {
    NM.ro = new ResizeObserver(() => draw());
    NM.ro.observe(box);
  }
  draw();
  if (steps.length) nmLoadGrid(NM.step, stale);
}

function nmBind(box, cursor, draw) {
  let drag = null;
  const at = (ev) => {
    const r = box.getBoundingClientRect();
    const {W, H} = nmSize(box);
    const x = ev.clientX - r.left, y = ev.clientY - r.top;
    const v = NM.view;
    return {x, y, lon: v.cx + (x - W / 2) / v.k, my: v.cy - (y - H / 2) / v.k};
  };
  box.addEventListener('pointerdown', (ev) => {
    drag = {x: ev.clientX, y: ev.clientY, cx: NM.view.cx, cy: NM.view.cy};
    if (box.setPointerCapture) box.setPointerCapture(ev.pointerId);
  });
  box.addEventListener('pointerup', () => { drag = null; });
  box.addEventListener('pointercancel', () => { drag = null; });
  box.addEventListener('pointermove', (ev) => {
    if (drag) {
      NM.view.cx = drag.cx - (ev.clientX - drag.x) / NM.view.k;
      NM.view.cy = Math.max(-170, Math.min(170, drag.cy + (ev.clientY - drag.y) / NM.view.k));
      draw();
      return;
    }
    const p = at(ev);
    const lat = nmMercInv(p.my), lon = ((((p.lon + 180) % 360) + 360) % 360) - 180;
    const c = nmCellAt(NM.grid, lat, lon);
    cursor.textContent = c && c.wind
      ? t('nm.cursor', fmtPos(lat, lon), dir16js(c.wind.from) + ' ' + deg3(c.wind.from), fmtNum(c.wind.kn, 0), bfOf(c.wind.kn))
      : fmtPos(lat, lon);
  });
  box.addEventListener('wheel', (ev) => {
    ev.preventDefault();
    const p = at(ev);
    const v = NM.view;
    const f = ev.deltaY < 0 ? 1.25 : 0.8;
    const k = Math.max(1.2, Math.min(nmKMax(), v.k * f));
    const {W, H} = nmSize(box);
    v.cx = p.lon - (p.x - W / 2) / k;
    v.cy = Math.max(-170, Math.min(170, p.my + (p.y - H / 2) / k));
    v.k = k;
    draw();
  }, {passive: false});
}

// ---- planner tab ----

// A message of the planner frame: its plan handed over once, 400 ms after the last change.
function nmPlanMessage(ev, frameWin, post) {
  if (!ev || ev.source !== frameWin) return false;
  const data = ev.data;
  if (!data || data.bxnav !== 'plan' || typeof data.plan !== 'string' || data.plan === NM.lastPlan) return false;
  clearTimeout(NM.planT);
  NM.planT = setTimeout(() => {
    NM.lastPlan = data.plan;
    post(data.plan);
  }, 400);
  return true;
}

function nmPlanTab(root) {
  const status = el('div', {class: 'nm-sync muted', id: 'nmSync', role: 'status', 'aria-live': 'polite'});
  const frame = el('iframe', {class: 'nm-frame', id: 'nmFrame', src: 'navigator.html', title: 'Brinmar Navigator',
    sandbox: 'allow-scripts allow-downloads allow-modals allow-popups', referrerpolicy: 'no-referrer'});
  // The planner is a large page: a sign over its box until the frame has loaded.
  const loading = el('div', {class: 'nm-loading', id: 'nmLoading', role: 'status'},
    el('span', {class: 'spinner sm', 'aria-hidden': 'true'}), el('span', {text: t('nm.planLoading')}));
  frame.addEventListener('load', () => loading.remove(), {once: true});
  put(root, el('p', {class: 'muted nm-planD', text: t('nm.planD')}), status,
    el('div', {class: 'nm-framebox'}, frame, loading));
  if (NM.onMsg) window.removeEventListener('message', NM.onMsg);
  NM.onMsg = (ev) => nmPlanMessage(ev, frame.contentWindow, async (plan) => {
    try {
      const r = await api('/api/nav/route/plan', {body: {plan}});
      if (r && r.ok) put(status, icon('check'), ' ', t('nm.planSync', r.name, r.wps, fmtNum(r.total, 0)));
    } catch (e) { /* a plan still being built may be refused */ }
  });
  window.addEventListener('message', NM.onMsg);
}

VIEWS.navigator = {
  title: () => t('nm.t'),
  sub: () => t('nm.sub'),
  async render(root, route, stale) {
    const plan = route.sub === 'plan';
    const tabs = el('div', {class: 'tabbar nm-tabs', role: 'tablist'},
      el('a', {href: '#/navigator', role: 'tab', id: 'nmTabMap', class: 'tab' + (plan ? '' : ' on'), 'aria-selected': plan ? 'false' : 'true', text: t('nm.tab.map')}),
      el('a', {href: '#/navigator/plan', role: 'tab', id: 'nmTabPlan', class: 'tab' + (plan ? ' on' : ''), 'aria-selected': plan ? 'true' : 'false', text: t('nm.tab.plan')}));
    const body = el('div', {class: 'nm-body'});
    put(root, tabs, body);
    if (plan) {
      nmPlanTab(body);
      return;
    }
    if (NM.onMsg) {
      window.removeEventListener('message', NM.onMsg);
      NM.onMsg = null;
    }
    await nmMapTab(body, stale);
  },
  leave() {
    if (NM.onMsg) window.removeEventListener('message', NM.onMsg);
    NM.onMsg = null;
    clearTimeout(NM.planT);
    clearTimeout(NM.autoT);
    if (NM.ro) NM.ro.disconnect();
    NM.ro = null;
    nmRedrawFn = null;
  },
  // A new language draws the chart again; the planner frame stays as it is (its plan too).
  relang() {
    const root = $('v-navigator');
    if (root && root.querySelector('#nmFrame')) {
      for (const [id, key] of [['nmTabMap', 'nm.tab.map'], ['nmTabPlan', 'nm.tab.plan']]) {
        const n = $(id);
        if (n) n.textContent = t(key);
      }
      const d = root.querySelector('.nm-planD');
      if (d) d.textContent = t('nm.planD');
      const l = root.querySelector('#nmLoading span:last-child');
      if (l) l.textContent = t('nm.planLoading');
      return;
    }
    rerender(false);
  },
};

// ---- report fill, note texts and position-source cards ----

addI18n({
  'fa.btn': ['Заполнить всё', 'Fill everything'],
  'fa.busy': ['Собираю данные…', 'Collecting data…'],
  'fa.t': ['Что заполнено и откуда', 'What was filled and from where'],
  'fa.done': ['Заполнено полей: {0}. Проверьте и отправьте.', 'Fields filled: {0}. Check and send.'],
  'fa.pos': ['Место', 'Position'],
  'fa.course': ['Курс', 'Course'],
  'fa.dist': ['Пройдено', 'Distance run'],
  'fa.dtg': ['Осталось', 'Distance to go'],
  'fa.eta': ['ETA', 'ETA'],
  'fa.wx': ['Погода', 'Weather'],
  'fa.rob': ['Остатки и расход', 'ROB and consumption'],
  'fa.missing': ['Не заполнено — введите сами: {0}', 'Not filled — enter yourself: {0}'],
  'fa.allOk': ['Все обязательные поля заполнены', 'All required fields are filled'],
  'fa.toRem': ['Добавить погоду в примечания', 'Add weather details to remarks'],
  'fa.remAdded': ['Погода добавлена в примечания', 'Weather added to remarks'],
  'fa.wx.online': ['прогноз загружен сейчас', 'forecast downloaded now'],
  'fa.wx.fresh': ['недавно загруженный прогноз', 'recently downloaded forecast'],
  'fa.wx.cache': ['из сохранённого прогноза', 'from the saved forecast'],
  'fa.wx.offline': ['нет связи — из сохранённого прогноза', 'offline — from the saved forecast'],
  'fa.wx.off': ['загрузка прогноза выключена', 'forecast download is off'],
  'fa.drNote': ['Счисление от обсервации {0} в {1} UTC ({2} ч назад), {3} уз ({4})', 'DR from {0} fix at {1} UTC ({2} h ago), {3} kn ({4})'],
  'fa.phoneErr': ['Места с телефона не получены: нет связи с сервисом Brinmar', 'Phone positions were not received: no connection to the Brinmar service'],
  'dr.spd.sog': ['SOG обсервации', 'fix SOG'],
  'dr.spd.fixes': ['среднее по двум обсервациям', 'average of two fixes'],
  'dr.spd.plan': ['по плану', 'planned'],
  'src.usb': ['USB GPS', 'USB GPS'],
  'src.phone': ['Телефон', 'Phone'],
  'src.dr': ['Счисление (маршрут)', 'DR (route)'],
  'src.wx': ['прогноз', 'forecast'],
  'src.ais': ['AIS', 'AIS'],
  'src.pms': ['PAL', 'PAL'],
  'pq.k.usb': ['USB-приёмник GPS', 'USB GPS receiver'],
  'pq.k.phone': ['Телефон', 'Phone'],
  'pq.k.dr': ['Счисление по маршруту', 'Dead reckoning on route'],
  'pq.k.ais': ['AIS (береговые станции)', 'AIS (shore stations)'],
  'pq.k.pms': ['PAL (полуденный отчёт)', 'PAL (noon report)'],
  'pq.drFrom': ['от обсервации «{0}» в {1} UTC ({2} ч назад), {3} уз — {4}', 'from “{0}” fix at {1} UTC ({2} h ago), {3} kn — {4}'],
  // Over the passage page's own wording of these two.
  'pq.rule': ['Порядок: USB GPS на этом ПК → NMEA по судовой сети → телефон → AIS → другой ПК Brinmar → почта → вручную; обсервация старше {0} ч «устарела» и сама по себе не используется. Свежей обсервации нет — счисление по плану перехода от последней обсервации (метка «Счисление (маршрут)»). Скачки позиции отбрасываются.',
    'Order: USB GPS on this PC → NMEA over LAN → phone → AIS → another Brinmar PC → e-mail → manual; a fix older than {0} h is “stale” and is not used by itself. No fresh fix — dead reckoning along the passage plan from the last fix (tag “DR (route)”). Position jumps are rejected.'],
  'rt2.weather': ['Ветер, волна и зыбь — с анемометра по NMEA, иначе из прогноза сервиса Brinmar (сохраняется, работает без связи); карта ветра — в «Навигатор и погода».',
    'Wind, sea and swell come from the anemometer over NMEA, otherwise from the Brinmar forecast service (saved, works offline); the wind map is in “Navigator & weather”.'],
  'an.dr.route': ['Счислимое место по маршруту: от обсервации «{1}» в {0} UTC ({2} ч назад), {3} уз ({4}), следующая точка {5}',
    'DR position along the route: from “{1}” fix at {0} UTC ({2} h ago), {3} kn ({4}), next waypoint {5}'],
  'an.dr.old': ['Последней обсервации {0} ч — счислимое место грубое, получите обсервацию', 'The last fix is {0} h old — the DR position is rough, get a fix'],
  'an.dr.off': ['Последняя обсервация в {0} милях от линии пути — счисление по маршруту может быть неверным', 'The last fix is {0} NM off the track — DR along the route may be wrong'],
  'an.dr.end': ['По счислению судно дошло до конца плана — проверьте место', 'By DR the ship has reached the end of the plan — check the position'],
  'an.wx.fc': ['Погода — прогноз GFS {0} на {1} UTC ({2})', 'Weather — GFS forecast {0} for {1} UTC ({2})'],
  'an.wx.noswell': ['Зыбь: источника нет — анемометр даёт только ветер, а прогноза для этого места не сохранено (нужен интернет). Впишите зыбь на глаз или оставьте пустой',
    'Swell: no source — the anemometer gives wind only and no forecast is saved for this place (needs internet). Enter the swell by eye or leave it blank'],
  'an.wx.none': ['Погоды нет: нет анемометра и нет прогноза для этого места — «Заполнить всё» загрузит его при связи',
    'No weather: no anemometer and no forecast for this place — “Fill everything” downloads it when online'],
  'wxs.point': ['в точке', 'at the point'],
  'wxs.pack': ['из прогноза на маршрут', 'from the route forecast'],
  'gs.on': ['Принимать NMEA (судовая сеть или USB-приёмник на этом ПК)', 'Receive NMEA (ship’s LAN or a USB receiver on this PC)'],
  'gs.serial': ['USB / COM-порт', 'USB / COM port'],
  'gs.com': ['COM-порт', 'COM port'],
  'gs.baud': ['Скорость, бод', 'Baud rate'],
  'gs.detect': ['Найти приёмник GPS', 'Detect GPS receiver'],
  'gs.serialD': ['USB-«шайба» GPS (или навигатор с кабелем), подключённая к этому ПК, — ваше устройство, не судовая система. Brinmar сам находит такой приёмник через пару минут после подключения; можно нажать «Найти приёмник GPS», чтобы перебрать все COM-порты на 4800, 9600 и 38400 бод.',
    'A USB GPS “puck” (or a satnav with a cable) plugged into this PC — your own device, not a ship’s system. Brinmar finds such a receiver by itself a couple of minutes after it is plugged in; you can also press “Find GPS receiver” to try every COM port at 4800, 9600 and 38400 baud.'],
  'gs.found': ['Приёмник найден: {0} на {1} бод ({2} предложений). Сохраните источник места.', 'Receiver found: {0} at {1} baud ({2} sentences). Save the position source.'],
  'gs.notFound': ['Приёмник GPS не найден. Порты: {0}. Подключите его и дождитесь, пока Windows установит драйвер.', 'No GPS receiver found. Ports: {0}. Plug it in and wait until Windows installs the driver.'],
  'gs.noPorts': ['нет COM-портов', 'no COM ports'],
  'gp.ok': ['приём идёт', 'receiving'],
  'gp.testNo': ['Ни одного предложения NMEA', 'No NMEA sentences'],
  'wxs.t': ['Прогноз погоды Brinmar', 'Brinmar weather forecast'],
  'wxs.on': ['Загружать прогноз с сервиса Brinmar при связи', 'Download the forecast from the Brinmar service when online'],
  'wxs.d': ['Ветер, волна, зыбь, давление, видимость и течение из GFS / GFS-Wave / HYCOM. Загруженный прогноз хранится на этом ПК и работает без связи. В запросе только координаты.',
    'Wind, sea, swell, pressure, visibility and current from GFS / GFS-Wave / HYCOM. The downloaded forecast is kept on this PC and works offline. The request contains only coordinates.'],
  'ph.t': ['Место с телефона', 'Position from phone'],
  'ph.on': ['Брать место с телефона через сервис Brinmar', 'Take the position from a phone through the Brinmar service'],
  'ph.d': ['Откройте ссылку на телефоне (или отсканируйте код) и не закрывайте страницу — телефон отправляет место каждую минуту, Brinmar забирает его каждую минуту и при «Заполнить всё». Нужен интернет на телефоне и на этом ПК.',
    'Open the link on the phone (or scan the code) and keep the page open — the phone sends its position every minute, Brinmar picks it up every minute and on “Fill everything”. Needs internet on the phone and on this PC.'],
  'ph.code': ['Код', 'Code'],
  'ph.link': ['Ссылка', 'Link'],
  'ph.new': ['Новый код', 'New code'],
  'ph.newQ': ['Старая ссылка перестанет работать. Создать новый код?', 'The old link stops working. Create a new code?'],
  'ph.last': ['Последнее место', 'Last position'],
  'ph.none': ['Мест с телефона пока нет', 'No phone positions yet'],
  'ph.pull': ['Проверить сейчас', 'Check now'],
  'ph.pulled': ['Новых мест: {0}', 'New positions: {0}'],
  'ph.copy': ['Копировать', 'Copy'],
  'ph.copied': ['Ссылка скопирована', 'Link copied'],
  'ph.stale': ['устарело', 'stale'],
  'ai.t': ['Место по AIS (береговые станции)', 'Position from AIS (shore stations)'],
  'ai.d': ['Brinmar берёт место судна по AIS через сервис Brinmar по MMSI каждые 5 минут, настраивать ничего не нужно. Бесплатный AIS принимают береговые станции: у берега и в порту место свежее, а в море остаётся последнее известное, и дальше идёт счисление по плану перехода.',
    'Brinmar takes the ship’s AIS position by MMSI through the Brinmar service every 5 minutes with nothing to set up. Free AIS is received by shore stations, so near the coast and in port the position is fresh, while at sea the last known one stays and dead reckoning along the passage plan follows.'],
  'ai.on': ['Брать место по AIS', 'Take the position from AIS'],
  'ai.mmsi': ['MMSI', 'MMSI'],
  'ai.mmsiPh': ['из карточки судна: {0}', 'from the ship card: {0}'],
  'ai.mmsiNone': ['9 цифр — в карточке судна нет MMSI', '9 digits — the ship card has no MMSI'],
  'ai.save': ['Сохранить', 'Save'],
  'ai.pull': ['Проверить сейчас', 'Check now'],
  'ai.last': ['Последнее место AIS', 'Last AIS position'],
  'ai.none': ['Места AIS пока нет', 'No AIS position yet'],
  'ai.noCov': ['Судно вне зоны береговых станций AIS — новое место придёт у берега.', 'The ship is out of range of AIS shore stations — a new position comes near the coast.'],
  'ai.added': ['Новое место AIS', 'New AIS position'],
  'ai.same': ['Нового места нет', 'No new position'],
  'e.ais_mmsi': ['Нужен MMSI судна: 9 цифр (введите здесь или в карточке судна).', 'The ship’s MMSI is needed: 9 digits (type it here or in the ship card).'],
  'e.ais_off': ['AIS ещё не настроен на сервисе Brinmar', 'AIS is not yet set up on the Brinmar service'],
  'e.ais_net': ['Нет связи с сервисом Brinmar — место AIS придёт при интернете', 'No connection to the Brinmar service — the AIS position comes when there is internet'],
});

var FA_KINDS = ['noon', 'arrival', 'departure', 'anchor'];

// The keys the fill must not write: the edited ones, with a whole position part when one of
// its fields was edited.
function faKeep(srcs) {
  const keep = Object.keys(srcs).filter((k) => srcs[k] === 'edited');
  if (keep.some((k) => k.startsWith('lat'))) for (const k of ['latD', 'latM', 'latH']) if (!keep.includes(k)) keep.push(k);
  if (keep.some((k) => k.startsWith('lon'))) for (const k of ['lonD', 'lonM', 'lonH']) if (!keep.includes(k)) keep.push(k);
  return keep;
}

// The missing keys as labels: one for the position, "ROB <grade>" for tanks, repeats dropped.
function faMissingLabels(keys, kind) {
  const out = [];
  for (const k of keys || []) {
    const l = /^(lat|lon)/.test(k) ? t('fa.pos') : k.startsWith('rob_') ? 'ROB ' + k.slice(4).toUpperCase()
      : typeof rfLabel === 'function' ? rfLabel(k, kind) : k;
    if (!out.includes(l)) out.push(l);
  }
  return out;
}

// The remarks line of a forecast record, in English capitals.
function faRemarksLine(w) {
  const parts = [];
  const has = (v) => v !== undefined && v !== null;
  if (has(w.windFrom)) {
    parts.push('WIND ' + (w.windDir === 'CALM' ? 'CALM' : (w.windDir || dir16js(w.windFrom)) + ' ' + Math.round(w.windKn || 0) + ' KN') +
      (has(w.gustKn) ? ' GUSTS ' + Math.round(w.gustKn) + ' KN' : ''));
  }
  if (has(w.mslp)) parts.push('PRESSURE ' + Math.round(w.mslp) + ' HPA');
  if (has(w.visNm)) parts.push('VIS ' + Math.round(Math.min(20, w.visNm)) + ' NM');
  if (has(w.airT)) parts.push('AIR ' + Math.round(w.airT) + 'C');
  if (has(w.sst)) parts.push('SEA ' + Math.round(w.sst) + 'C');
  if (has(w.swellH) && w.swellH >= 0.25) {
    parts.push('SWELL ' + (has(w.swellDir) ? dir16js(w.swellDir) + ' ' : '') + w.swellH.toFixed(1) + ' M' +
      (has(w.swellP) ? ' ' + Math.round(w.swellP) + ' S' : ''));
  }
  if (has(w.curKn) && w.curKn >= 0.1) parts.push('CURRENT ' + deg3(w.curSet || 0).replace('°', '') + ' ' + w.curKn.toFixed(1) + ' KN');
  return 'WX (FCST): ' + parts.join(', ');
}

// Appends the forecast line to the remarks once.
function faAddRemarks(field, w) {
  const cur = field.value.trim();
  if (/WX \(FCST\)/.test(cur)) return false;
  field.value = (cur ? cur + '\n' : '') + faRemarksLine(w);
  field.dispatchEvent(new Event('input', {bubbles: true}));
  return true;
}

function faRow(label, value, tag, note, warn) {
  const tagBox = el('span', {class: 'fa-tag'});
  if (tag) tagBox.innerHTML = typeof stagHTML === 'function' ? stagHTML(tag) : esc(tag);
  return el('div', {class: 'fa-row' + (warn ? ' warn' : '')}, el('span', {class: 'muted', text: label}),
    el('span', {}, value === '' || value === undefined || value === null ? '—' : String(value),
      note ? el('div', {class: 'muted sm', text: note}) : null), tagBox);
}

function faSummary(form, r) {
  const F = r.fields || {}, src = (r.auto && r.auto.src) || {};
  const has = (k) => !!form.querySelector('#rf-' + CSS.escape(k));
  const rows = [];
  if (has('latD')) {
    const pos = r.auto && r.auto.pos;
    const dr = r.auto && r.auto.dr;
    let note = '';
    if (src.latD === 'dr' && dr) {
      note = t('fa.drNote', typeof srcLabel === 'function' ? srcLabel(dr.fixTag) : dr.fixTag, fmtDateTime(dr.fixT, 0),
        fmtNum(dr.ageH, 1, true), fmtNum(dr.speed, 1, true), t('dr.spd.' + dr.speedSrc));
    }
    rows.push(faRow(t('fa.pos'), pos ? fmtPos(pos.lat, pos.lon) : '', src.latD, note, !!(dr && dr.warn && src.latD === 'dr')));
  }
  if (has('course')) rows.push(faRow(t('fa.course'), F.course ? F.course + '°' : '', src.course));
  if (has('dist')) rows.push(faRow(t('fa.dist'), F.dist ? fmtNum(Number(F.dist), 1, true) + ' ' + t('u.nm') : '', src.dist));
  if (has('dtg')) {
    rows.push(faRow(t('fa.dtg'), F.dtg ? fmtNum(Number(F.dtg), 1, true) + ' ' + t('u.nm') +
      (F.plSpd ? ' · ' + fmtNum(Number(F.plSpd), 1, true) + ' ' + t('u.kn') : '') : '', src.dtg));
  }
  if (has('etaDate')) {
    const c = r.computed || {};
    const d = F.etaDate || c.etaDate, tm = F.etaTime || c.etaTime;
    rows.push(faRow(t('fa.eta'), d ? fmtDateIn(d) + ' ' + (tm || '') : '', d ? 'calc' : ''));
  }
  if (has('windDir')) {
    const w = r.auto && r.auto.wx;
    if (r.auto && r.auto.wxSrc === 'wx' && w) {
      rows.push(faRow(t('fa.wx'), wxText(w, true), 'wx', 'GFS ' + wxRunLabel(w.run) + ' · ' + t('fa.wx.' + (r.wxState || 'cache'))));
    } else if (F.windDir) {
      rows.push(faRow(t('fa.wx'), F.windDir + ' BF ' + (F.windBf || ''), src.windDir));
    } else rows.push(faRow(t('fa.wx'), '', '', t('fa.wxNone'), true));
  }
  const robs = Object.keys(F).filter((k) => k.startsWith('rob_') && F[k] !== '' && src[k]);
  rows.push(robs.length ? faRow(t('fa.rob'), robs.map((k) => k.slice(4).toUpperCase() + ' ' + F[k]).join(' · '), 'eng')
    : faRow(t('fa.rob'), '', '', t('an.eng.none'), true));
  const miss = faMissingLabels(r.missing, REP.type);
  const kids = [el('h3', {text: t('fa.t')}), ...rows,
    el('p', {class: miss.length ? 'warn' : 'ok', id: 'faMissing', text: miss.length ? t('fa.missing', miss.join(', ')) : t('fa.allOk')})];
  if (r.phone === 'err') kids.push(el('p', {class: 'warn', text: t('fa.phoneErr')}));
  const rem = form.querySelector('#rf-remarks');
  const w = r.auto && r.auto.wx;
  if (rem && w && r.auto.wxSrc === 'wx') {
    kids.push(el('button', {type: 'button', class: 'btn sm', id: 'faToRem', text: t('fa.toRem'), onclick: () => {
      if (faAddRemarks(rem, w)) toast(t('fa.remAdded'));
    }}));
  }
  let card = $('faCard');
  if (!card) {
    card = el('div', {class: 'card fa-card', id: 'faCard'});
    const after = $('navNote') || $('rfNote');
    if (after) after.after(card);
    else form.before(card);
  }
  put(card, ...kids);
}

// The fill's values into the fields not edited; how many were set.
function faTake(form, r) {
  const F = r.fields || {};
  const src = (r.auto && r.auto.src) || {};
  for (const k of Object.keys(src)) {
    const box = typeof navFieldBox === 'function' ? navFieldBox(form, k) : null;
    if (!box || box.dataset.src === 'edited' || F[k] === undefined) continue;
    if (typeof navSetVal === 'function') navSetVal(form, k, F[k]);
  }
  return typeof navApplyTags === 'function' ? navApplyTags(form, src, true) : 0;
}

function repFillHook(form, update) {
  if (!form || FA_KINDS.indexOf(REP.type) < 0) return;
  const bar = document.querySelector('#rpForm .rp-aibar');
  if (!bar || bar.querySelector('#faBtn')) return;
  const label = el('span', {text: t('fa.btn')});
  const btn = el('button', {type: 'button', class: 'btn primary sm', id: 'faBtn'}, icon('check'), label);
  bar.prepend(btn);
  btn.addEventListener('click', () => navBusy(btn, async () => {
    label.textContent = t('fa.busy');
    try {
      const fields = rfCollect(form);
      const srcs = {};
      form.querySelectorAll('.rf-f[data-src]').forEach((box) => {
        const inp = box.querySelector('[name^="rf-"]');
        if (inp) srcs[inp.name.slice(3)] = box.dataset.src;
      });
      const r = await api('/api/report/fill', {body: {type: REP.type, fields, keep: faKeep(srcs)}});
      REP.auto = Object.assign({}, REP.auto || {}, r.auto || {});
      const n = faTake(form, r);
      if (typeof update === 'function') update();
      faSummary(form, r);
      toast(t('fa.done', n));
    } finally {
      label.textContent = t('fa.btn');
    }
  }));
}

// Note texts of this script's codes; empty for any other.
function navNoteText(n) {
  const a = (n.args || []).map((x) => String(x).replace(/^[a-z]+:/i, ''));
  const lab = (x) => (typeof srcLabel === 'function' ? srcLabel(x) : x);
  if (n.code === 'dr.route') {
    return t('an.dr.route', a[0] || '', lab(a[1]), fmtNum(Number(a[2]) || 0, 1, true), fmtNum(Number(a[3]) || 0, 1, true),
      t('dr.spd.' + (a[4] || 'plan')), a[5] || '');
  }
  if (n.code === 'wx.fc') return t('an.wx.fc', wxRunLabel(a[0]), a[1] || '', t('wxs.' + (a[2] || 'point')));
  return '';
}

// ---- the receiver settings card ----

var GS_BAUDS = [4800, 9600, 19200, 38400, 57600, 115200];

// The configuration Save and Test send, from the card's fields.
function gsConfig(v, loaded) {
  const int = (s, def) => {
    const n = parseInt(String(s === undefined || s === null ? '' : s).trim(), 10);
    return Number.isFinite(n) && n !== 0 ? n : def;
  };
  return {enabled: !!v.enabled, mode: v.mode || 'udp', udpPort: int(v.udpPort, 10110), bind: String(v.bind || '').trim(),
    tcpAddr: String(v.tcpAddr || '').trim(), comPort: String(v.comPort || '').trim().toUpperCase(), baud: int(v.baud, 4800),
    logMin: int(v.logMin, 10), freshMin: loaded && loaded.freshMin ? loaded.freshMin : 5, sim: !!v.sim};
}

function drawGpsSet(body, st) {
  const c = (st && st.config) || {};
  let mode = c.mode || 'udp';
  const inp = (id, value, ph, extra) => el('input', Object.assign({id, class: 'inp', value: value === undefined || value === null ? '' : String(value), placeholder: ph || ''}, extra || {}));
  const on = el('input', {type: 'checkbox', id: 'gsOn', checked: !!c.enabled});
  const modes = el('div', {class: 'row gs-modes', role: 'group'});
  const fPort = inp('gsPort', c.udpPort || '', '10110', {inputmode: 'numeric'});
  const fTcp = inp('gsTcp', c.tcpAddr, '192.168.1.50:10110');
  const fCom = inp('gsCom', c.comPort, 'COM3');
  const fBaud = el('select', {id: 'gsBaud', class: 'inp'}, ...GS_BAUDS.map((b) => el('option', {value: String(b), text: String(b),
    selected: (c.baud || 4800) === b})));
  const fBind = inp('gsBind', c.bind, '192.168.1.20');
  const fLog = inp('gsLog', c.logMin || 10, '10', {inputmode: 'numeric'});
  const sim = BQX.demo ? el('input', {type: 'checkbox', id: 'gsSim', checked: !!c.sim}) : null;
  const lab = (text, node) => el('label', {class: 'fld'}, el('span', {class: 'fld-l', text}), node);
  const wrapPort = lab(t('gs.port'), fPort), wrapTcp = lab(t('gs.tcpAddr'), fTcp), wrapCom = lab(t('gs.com'), fCom),
    wrapBaud = lab(t('gs.baud'), fBaud), wrapBind = lab(t('gs.bind'), fBind);
  const serialD = el('p', {class: 'muted sm', text: t('gs.serialD')});
  const status = el('div', {class: 'gs-status', id: 'gsStatus', role: 'status'});
  const values = () => ({enabled: on.checked, mode, udpPort: fPort.value, bind: fBind.value, tcpAddr: fTcp.value,
    comPort: fCom.value, baud: fBaud.value, logMin: fLog.value, sim: sim ? sim.checked : false});
  const showStatus = (s) => {
    const cfg = (s && s.config) || {};
    if (!cfg.enabled) put(status, el('span', {class: 'muted', text: t('gp.off')}));
    else if (s.err) put(status, el('span', {class: 'bad', text: t('gp.err') + ': ' + s.err}));
    else put(status, el('span', {class: 'ok', text: (s.connected ? t('gp.ok') : t('gp.wait')) + (s.listenOn ? ' · ' + s.listenOn : '')}));
  };
  const detect = async (silent) => {
    const p = await api('/api/nav/gps/detect', {body: {}});
    const hit = p && p.found && p.found[0];
    if (hit) {
      fCom.value = hit.port;
      fBaud.value = String(hit.baud);
      on.checked = true;
      toast(t('gs.found', hit.port, hit.baud, hit.lines));
    } else if (!silent) {
      toast((p && p.ports && p.ports.length) ? t('gs.notFound', p.ports.join(', ')) : t('gs.notFound', t('gs.noPorts')), {err: true});
    }
  };
  const detectBtn = el('button', {type: 'button', class: 'btn sm', id: 'gsDetect', text: t('gs.detect'),
    onclick: (ev) => navBusy(ev.currentTarget, () => detect(false))});
  const show = () => {
    wrapPort.hidden = wrapBind.hidden = mode !== 'udp';
    wrapTcp.hidden = mode !== 'tcp';
    wrapCom.hidden = wrapBaud.hidden = serialD.hidden = detectBtn.hidden = mode !== 'serial';
    modes.querySelectorAll('button').forEach((b) => {
      b.classList.toggle('on', b.dataset.mode === mode);
      b.setAttribute('aria-pressed', String(b.dataset.mode === mode));
    });
  };
  for (const [m, text] of [['udp', t('gs.udp')], ['tcp', t('gs.tcp')], ['serial', t('gs.serial')]]) {
    modes.append(el('button', {type: 'button', class: 'btn sm', dataset: {mode: m}, text, onclick: () => {
      mode = m;
      show();
      if (m === 'serial' && !fCom.value.trim()) detect(true).catch(() => {});
    }}));
  }
  const adv = el('details', {class: 'gs-adv', open: !!c.bind || (c.logMin && c.logMin !== 10)}, el('summary', {text: '…'}), wrapBind, lab(t('gs.logMin'), fLog));
  const wxOn = el('input', {type: 'checkbox', id: 'wxsOn'});
  wxOn.addEventListener('change', async () => {
    try {
      await api('/api/wx/config', {body: {off: !wxOn.checked}});
      toast(t('gs.saved'));
    } catch (e) {
      wxOn.checked = !wxOn.checked;  // the switch stays as stored
      toastErr(e);
    }
  });
  api('/api/wx/status').then((w) => { wxOn.checked = !(w && w.off); }).catch(() => {});
  put(body, el('p', {class: 'muted', text: t('gs.d')}),
    el('label', {class: 'rf-chk'}, on, ' ', t('gs.on')), modes, serialD,
    el('div', {class: 'grid'}, wrapPort, wrapTcp, wrapCom, wrapBaud), adv,
    sim ? el('label', {class: 'rf-chk'}, sim, ' ', t('gs.sim')) : null,
    el('div', {class: 'row'}, detectBtn,
      el('button', {type: 'button', class: 'btn sm', id: 'gsTest', text: t('gp.test'), onclick: (ev) => navBusy(ev.currentTarget, async () => {
        const r = await api('/api/nav/gps/test', {body: gsConfig(values(), c)});
        if (r && r.ok) toast(t('gp.testOk', r.lines));
        else toast((r && r.err) || t('gp.testNo'), {err: true});
      })}),
      el('button', {type: 'button', class: 'btn primary sm', id: 'gsSave', text: t('gs.save'), onclick: (ev) => navBusy(ev.currentTarget, async () => {
        const s = await api('/api/nav/gps/config', {body: gsConfig(values(), c)});
        showStatus(s);
        toast(t('gs.saved'));
      })})),
    status,
    el('h4', {text: t('wxs.t')}), el('p', {class: 'muted sm', text: t('wxs.d')}), el('label', {class: 'rf-chk'}, wxOn, ' ', t('wxs.on')));
  show();
  showStatus(st);
}

// ---- phone and AIS cards on the passage screen ----

// The link as a QR code image: level M, automatic size, a 4-module quiet zone.
function phQR(text) {
  if (typeof qrcode !== 'function') return null;
  const qr = qrcode(0, 'M');
  qr.addData(text);
  qr.make();
  const n = qr.getModuleCount(), cell = 4, size = (n + 8) * cell;
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = size;
  const ctx = canvas.getContext('2d');
  if (!ctx) return null;
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, size, size);
  ctx.fillStyle = '#14232e';
  for (let r = 0; r < n; r++) for (let c = 0; c < n; c++) if (qr.isDark(r, c)) ctx.fillRect((c + 4) * cell, (r + 4) * cell, cell, cell);
  return el('img', {src: canvas.toDataURL('image/png'), alt: text, width: '132', height: '132', dataset: {modules: String(n)}});
}

function lastPosLine(s, extra) {
  const l = s.last;
  if (!l) return null;
  return el('div', {class: 'ph-last'}, el('b', {text: fmtPos(l.la !== undefined ? l.la : l.lat, l.lo !== undefined ? l.lo : l.lon)}), ' ',
    fmtDateTime(l.t, 0) + ' UTC · ' + (typeof ageShort === 'function' ? ageShort(s.ageSec) : fmtNum(s.ageSec / 60, 0) + ' min'),
    extra || '', s.stale ? el('span', {class: 'tag warn', text: ' ' + t('ph.stale')}) : null);
}

async function phCard(box) {
  let s;
  try {
    s = await api('/api/nav/phone');
  } catch (e) {
    box.remove();
    return;
  }
  const sw = el('input', {type: 'checkbox', id: 'phOn', checked: !!s.enabled});
  sw.addEventListener('change', () => navBusy(sw, async () => {
    await api('/api/nav/phone', {body: {enabled: sw.checked}});
    phCard(box);
  }));
  const link = s.link || '';
  const copy = el('button', {type: 'button', class: 'btn sm', text: t('ph.copy'), onclick: async () => {
    try {
      await navigator.clipboard.writeText(link);
      toast(t('ph.copied'));
    } catch (e) {
      const r = document.createRange();
      r.selectNodeContents(linkEl);
      const sel = window.getSelection();
      sel.removeAllRanges();
      sel.addRange(r);
    }
  }});
  const linkEl = el('code', {class: 'ph-link', text: link});
  const extra = (s.dev ? ' · ' + s.dev : '') + (s.acc !== undefined && s.acc !== null ? ' ±' + Math.round(s.acc) + ' m' : '');
  put(box, el('h3', {text: t('ph.t')}), el('p', {class: 'muted sm', text: t('ph.d')}),
    el('label', {class: 'rf-chk'}, sw, ' ', t('ph.on')),
    el('div', {class: 'ph-qr'}, link ? phQR(link) : null),
    el('div', {}, el('span', {class: 'muted', text: t('ph.code') + ': '}), el('code', {id: 'phCode', text: s.code || ''})),
    el('div', {}, el('span', {class: 'muted', text: t('ph.link') + ': '}), linkEl, ' ', copy),
    el('div', {}, el('span', {class: 'muted', text: t('ph.last') + ': '}), lastPosLine(s, extra) || t('ph.none')),
    s.err ? el('div', {class: 'box err', text: t('e.phone_net', s.err)}) : null,
    el('div', {class: 'row'},
      el('button', {type: 'button', class: 'btn sm', id: 'phPull', text: t('ph.pull'), disabled: !s.enabled, onclick: (ev) => navBusy(ev.currentTarget, async () => {
        const before = ((await api('/api/nav/phone')) || {}).added || 0;
        const after = await api('/api/nav/phone', {body: {pull: true}});
        toast(t('ph.pulled', Math.max(0, ((after && after.added) || 0) - before)));
        phCard(box);
        if (typeof nvLoad === 'function') nvLoad(['src', 'log']);
      })}),
      el('button', {type: 'button', class: 'btn sm', id: 'phNew', text: t('ph.new'), onclick: async (ev) => {
        const b = ev.currentTarget;
        if (!(await confirmBox(t('ph.new'), t('ph.newQ'), t('ph.new')))) return;
        navBusy(b, async () => {
          await api('/api/nav/phone', {body: {enabled: sw.checked, newCode: true}});
          phCard(box);
        });
      }})));
}

async function aiCard(box) {
  let s;
  try {
    s = await api('/api/nav/ais');
  } catch (e) {
    box.remove();
    return;
  }
  const sw = el('input', {type: 'checkbox', id: 'aiOn', checked: !!s.enabled});
  const mmsi = el('input', {id: 'aiMmsi', class: 'inp', inputmode: 'numeric', maxlength: '11',
    value: s.mmsiSrc === 'card' ? s.mmsi || '' : '', placeholder: s.shipMmsi || ''});
  const save = async () => {
    try {
      await api('/api/nav/ais', {body: {enabled: sw.checked, mmsi: mmsi.value}});
      aiCard(box);
    } catch (e) {
      toastErr(e);
    }
  };
  sw.addEventListener('change', save);
  put(box, el('h3', {text: t('ai.t')}), el('p', {class: 'muted sm', text: t('ai.d')}),
    el('label', {class: 'rf-chk'}, sw, ' ', t('ai.on')),
    el('div', {class: 'row'}, el('label', {class: 'fld'}, el('span', {class: 'fld-l', text: t('ai.mmsi')}), mmsi),
      el('button', {type: 'button', class: 'btn sm', id: 'aiSave', text: t('ai.save'), onclick: save})),
    el('p', {class: 'muted sm', text: s.shipMmsi ? t('ai.mmsiPh', s.shipMmsi) : t('ai.mmsiNone')}),
    el('div', {}, el('span', {class: 'muted', text: t('ai.last') + ': '}), lastPosLine(s, s.name ? ' · ' + s.name : '') || t('ai.none')),
    s.enabled && s.err ? el('div', {class: 'box err', text: has('e.' + s.err) ? t('e.' + s.err) : s.err}) : null,
    s.enabled && !s.err && s.noCoverage ? el('p', {class: 'note', text: t('ai.noCov')}) : null,
    el('button', {type: 'button', class: 'btn sm', id: 'aiPull', text: t('ai.pull'), disabled: !s.enabled, onclick: (ev) => navBusy(ev.currentTarget, async () => {
      const before = ((await api('/api/nav/ais')) || {}).added || 0;
      const after = await api('/api/nav/ais', {body: {pull: true}});
      toast(((after && after.added) || 0) > before ? t('ai.added') : t('ai.same'));
      aiCard(box);
      if (typeof nvLoad === 'function') nvLoad(['src', 'log']);
    })}));
}

// The phone and AIS cards after the row of the passage screen's position-source card.
function navwxPassageCards(root) {
  const src = root && root.querySelector('#nvSrc');
  if (!src || root.querySelector('#phCard')) return;
  const spin = () => el('div', {class: 'spinner sm'});
  const ph = el('section', {class: 'card', id: 'phCard', dataset: {tab: 'src'}}, spin());
  const ai = el('section', {class: 'card', id: 'aiCard', dataset: {tab: 'src'}}, spin());
  const row = src.parentElement && src.parentElement !== root ? src.parentElement : src;
  row.after(ph, ai);
  phCard(ph);
  aiCard(ai);
  if (typeof tabsApply === 'function') tabsApply(ROUTE);
}

// The passage screen's draw, wrapped once: its own draw operation where it has one, else the
// page's drawing function.
(function () {
  const v = VIEWS.passage;
  if (v && typeof v.draw === 'function') {
    if (v.draw.navwx) return;
    const own = v.draw;
    v.draw = function (root, ...rest) {
      const out = own.call(this, root, ...rest);
      navwxPassageCards(root);
      return out;
    };
    v.draw.navwx = true;
  } else if (typeof nvDraw === 'function' && !nvDraw.navwx) {
    const own = nvDraw;
    nvDraw = function (root) {
      own(root);
      navwxPassageCards(root);
    };
    nvDraw.navwx = true;
  }
})();
