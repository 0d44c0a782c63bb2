// Detailed land checks of a planned route on the 10° land tiles (BXLand10): the waypoints'
// states, the legs' land flags (the coarse land where the tiles are missing), the tidy after
// plotting, and moving a waypoint into water. Touches no page element; runs in the page and
// under node. Nothing here loads a tile: the caller loads those of needTiles and calls again.
//
// Waypoints are {lat, lon, ...}; their other fields are kept. Ports are BX_NET `p` rows
// [name, locode, country, lon, lat] or {lat, lon}. `land` is a BXLand10.Land10 or null,
// `coarse` a BXNav.Land or null, `tss` a BXNav.TSS or null.
//
// states(wps, land, ports) -> per waypoint {st, d}: st 'ok' | 'berth' | 'port' | 'land' |
//   'shore' | 'river', d the NM to the nearest shore within 3 NM (else null). A waypoint whose
//   tiles are not loaded is 'ok' with d null.
// legFlags(wps, land, coarse, options) -> [null, {over, inland, kind, nar, gc, short, alter}...]
//   (index k: the leg from wp k-1 to wp k). options: {ports, states (from states(); worked out
//   when absent), zones: false (no canal or narrow-strait test)}. over and inland (NM) leave out
//   the port approach; inland is null for the coarse flags; nar is the short name of a canal or
//   narrow strait the leg touches, '' when none.
// tidy(wps, ctx) -> {wps, changed}. ctx: {land, coarse, tss, ports, progress (told the fraction
//   of the legs looked at)}. A leg whose tiles are not loaded is left as it is: re-drawing a leg
//   round land wants those of needTiles(wps, land, 20).
//   Points put in are {lat, lon, area}; a failure leaves the route as it came.
// toWater(wp, land) -> {lat, lon, moved} or null; the tiles within 60 NM must be loaded
//   (land.ensureAround(lat, lon, 60)), else null.
// needTiles(wps, land, nm) -> the keys of the tiles within nm (3 when not given) of each
//   waypoint and along each leg; with `land`, only those with land not loaded yet.
(function (root, make) {
  if (typeof module === 'object' && module.exports) {
    module.exports = make(require('./bxnav.js'), require('./bxdepth.js'), require('./bxevents.js'),
      require('./bxzones.js'), require('../web/navland.js'));
  } else {
    root.BXCheck = make(root.BXNav, root.BXDepth, root.BXEvents, root.BXZones, root.BXLand10);
  }
})(typeof self !== 'undefined' ? self : this, function (BXNav, BXDepth, BXEvents, BXZones, BXLand10) {
  'use strict';

  const {gcDist, rhumb, wrapLon, dLon} = BXNav;
  const DETAIL_ZOOM = 7;  // the chart shows the detailed coastline from this zoom
  const INLAND_NM = 1;
  const LEG_INLAND_NM = 1.5;
  const BERTH_NM = 2;
  const WATER_OFF_NM = 0.2;
  const TIDY_OFF_NM = 0.3;
  // The longest leg the tidy re-draws round land; its grid grows coarser with the leg.
  const TIDY_MAX_NM = 600;
  // In a strait the land data close (the narrows narrower than a cell of the grid), a cell on
  // land costs this many times a cell of water, so the way keeps to the strait's water.
  const STRAIT_LAND_COST = 25;
  // A leg in a strait over less land than this runs through the narrows the data close.
  const STRAIT_OVER_NM = 10;
  const D2R = Math.PI / 180;

  const nm = (a, b) => gcDist(a.lat, a.lon, b.lat, b.lon);
  const leg = (a, b) => rhumb(a.lat, a.lon, b.lat, b.lon);
  const r2 = (v) => Math.round(v * 100) / 100;
  const r5 = (v) => Math.round(v * 1e5) / 1e5;
  const turnAt = (a, b, c) => Math.abs(((leg(b, c).crs - leg(a, b).crs + 540) % 360) - 180);
  const portPos = (p) => (Array.isArray(p) ? {lat: p[4], lon: p[3]} : p);
  const nearPort = (w, ports) => (ports || []).some((p) => {
    const q = portPos(p);
    return !!q && nm(w, q) <= 1;
  });

  const NARROW = new Map(BXZones.AREAS.filter((a) => a.kind === 'canal' || a.narrows).map((a) => [a.id, a.short]));
  const CANALS = new Set(BXZones.AREAS.filter((a) => a.kind === 'canal').map((a) => a.id));
  // Whether the leg touches a canal, whose water the land data may not hold.
  const inCanal = (a, b) => BXEvents.legZones(a, b).some((id) => CANALS.has(id));
  // The short name of a canal or narrow strait the leg touches, or ''.
  function narName(a, b) {
    for (const id of BXEvents.legZones(a, b)) if (NARROW.has(id)) return NARROW.get(id);
    return '';
  }

  // Keys without a land set: every 10° tile in the box or along the leg.
  const GRID = {T: 10, keyOf: BXLand10.Land10.prototype.keyOf};
  function boxKeys(lat, lon, r) {
    const dLat = r / 60;
    const hi = Math.min(89, Math.abs(lat) + dLat);
    const dl = Math.min(180, dLat / Math.max(0.05, Math.cos(hi * D2R)));
    const out = [];
    for (let y = Math.floor((Math.max(-90, lat - dLat) + 90) / 10) * 10 - 90; y <= Math.min(90, lat + dLat) && y < 90; y += 10) {
      for (let x = Math.floor((lon - dl + 180) / 10) * 10 - 180; x <= lon + dl; x += 10) out.push(GRID.keyOf(y, x));
    }
    return out;
  }
  const legKeys = (a, b) => BXLand10.Land10.prototype.legSpans.call(GRID, a.lat, a.lon, b.lat, b.lon).map((s) => s.key);

  function needTiles(wps, land, r) {
    const rad = r > 0 ? r : 3;
    const seen = new Set();
    const out = [];
    const add = (k) => {
      if (seen.has(k)) return;
      seen.add(k);
      if (!land || (land.has[k] && !land.tiles[k])) out.push(k);
    };
    (wps || []).forEach((w, k) => {
      boxKeys(w.lat, w.lon, rad).forEach(add);
      if (k) legKeys(wps[k - 1], w).forEach(add);
    });
    return out;
  }

  const readyAround = (land, p, r) => land.keysAround(p.lat, p.lon, r).every((k) => land.ready(k));
  const readyLeg = (land, a, b, r) => readyAround(land, a, r) && readyAround(land, b, r) &&
    land.legKeys(a.lat, a.lon, b.lat, b.lon).every((k) => land.ready(k));
  const onLand = (land, p) => land.onLand(p.lat, p.lon) === true;
  const shoreNm = (land, p, cap) => {
    const c = land.nearestCoast(p.lat, p.lon, cap);
    return c ? c.d : null;
  };
  // A point on land more than BERTH_NM from the coast, with a coast within 30 NM: a port up a
  // river that the coastline does not show.
  function riverPort(land, p) {
    if (!onLand(land, p) || shoreNm(land, p, BERTH_NM) !== null) return false;
    return shoreNm(land, p, 30) !== null;
  }

  // ---- waypoint states

  function pointState(land, w, end, ports) {
    if (!land || !readyAround(land, w, 3)) return {st: 'ok', d: null};
    const on = onLand(land, w);
    const raw = shoreNm(land, w, 3);
    const d = raw === null ? null : r2(raw);
    if (end && d !== null && d <= BERTH_NM) return {st: 'berth', d};
    if (!on) return {st: 'ok', d};
    if (end && nearPort(w, ports)) return {st: 'port', d};
    return {st: d !== null && d <= INLAND_NM ? 'shore' : 'land', d};
  }

  function states(wps, land, ports) {
    const n = wps.length - 1;
    const out = wps.map((w, k) => pointState(land, w, k === 0 || k === n, ports));
    const ashore = (s) => s.st === 'land' || s.st === 'shore';
    if (n > 0 && out[0].st === 'port') for (let k = 1; k < n && ashore(out[k]); k++) out[k].st = 'river';
    if (n > 0 && out[n].st === 'port') for (let k = n - 1; k > 0 && ashore(out[k]); k--) out[k].st = 'river';
    return out;
  }

  // ---- leg flags

  const upRiver = (s) => s.st === 'port' || s.st === 'river';

  // The detailed flags of leg k, or null when its tiles are not loaded.
  function detailedFlags(wps, k, dist, land, st, o) {
    const a = wps[k - 1], b = wps[k];
    if (!readyLeg(land, a, b, 3)) return null;
    const ll = land.legLand(a.lat, a.lon, b.lat, b.lon, dist, 0.5, 3);
    if (!ll) return null;
    const n = wps.length - 1;
    const sa = st[k - 1], sb = st[k];
    const listPort = (i) => (i === 0 || i === n) && nearPort(wps[i], o.ports);
    const fromA = upRiver(sa) || listPort(k - 1), toB = upRiver(sb) || listPort(k);
    const inRiver = upRiver(sa) && upRiver(sb);  // the whole leg runs up the river
    const eps = 0.25 / Math.max(dist, 1e-9);  // a stretch from within 0.25 NM of a port continues from it
    let over = 0, inland = 0, appr = 0, apprLand = false;
    for (const s of ll.stretches) {
      const atA = fromA && s.t0 <= eps, atB = toB && s.t1 >= 1 - eps;
      if (!inRiver && !atA && !atB) {
        over += s.nm;
        inland = Math.max(inland, s.inland);
        continue;
      }
      appr += s.nm;
      const end = atA ? sa : sb;
      if (!inRiver && !upRiver(end) && s.inland > Math.max(LEG_INLAND_NM, (end.d || 0) + 0.5)) apprLand = true;
    }
    const f = {over: r2(over), inland: r2(inland), kind: null};
    if (over + appr <= 0.02) return f;
    const nar = o.zones === false ? '' : narName(a, b);
    if (nar) {
      f.kind = 'nar';
      return f;
    }
    const portKind = apprLand ? 'apprLand' : 'appr';
    if (over <= 0.02) {
      f.kind = portKind;
      return f;
    }
    const endLeg = k === 1 || k === n;
    let berth = -1;
    if (k === 1 && sa.st === 'berth') berth = sa.d;
    if (k === n && sb.st === 'berth') berth = Math.max(berth, sb.d);
    const near = inland <= LEG_INLAND_NM || (endLeg && berth >= 0 && inland <= berth + 0.5);
    if (endLeg && near) f.kind = portKind;
    else if (!near && over >= 0.3) f.kind = 'land';
    else f.kind = 'coast';
    return f;
  }

  function coarseFlags(wps, k, coarse, o) {
    if (!coarse) return {over: 0, inland: null, kind: null};
    const a = wps[k - 1], b = wps[k];
    const over = coarse.overNm(a, b);
    const f = {over: r2(over), inland: null, kind: null};
    if (over <= 0.05) return f;
    const endLeg = k === 1 || k === wps.length - 1;
    if (o.zones !== false && narName(a, b)) f.kind = 'nar';
    else if (endLeg && over < 15) f.kind = 'appr';
    else f.kind = over >= 2 ? 'land' : 'coast';
    return f;
  }

  function legFlags(wps, land, coarse, options) {
    const o = options || {};
    const n = wps.length - 1;
    const st = land ? o.states || states(wps, land, o.ports) : null;
    const out = wps.length ? [null] : [];
    for (let k = 1; k <= n; k++) {
      const a = wps[k - 1], b = wps[k];
      const r = leg(a, b);
      const f = (land && detailedFlags(wps, k, r.dist, land, st, o)) || coarseFlags(wps, k, coarse, o);
      f.nar = o.zones === false ? '' : narName(a, b);
      const gc = nm(a, b);
      f.gc = r.dist > 300 && r.dist - gc > 0.005 * r.dist ? Math.round((r.dist - gc) * 10) / 10 : 0;
      f.short = r.dist < 0.3;
      const t = k < n && r.dist > 0 && leg(b, wps[k + 1]).dist > 0 ? turnAt(a, b, wps[k + 1]) : 0;
      f.alter = t >= 90 ? Math.round(t) : 0;
      out.push(f);
    }
    return out;
  }

  // ---- moving a waypoint into water

  function toWater(wp, land) {
    if (!land || !readyAround(land, wp, 60)) return null;
    const w = land.toWater(wp.lat, wp.lon, 60, WATER_OFF_NM);
    if (!w) return null;
    if (!w.moved) return {lat: wp.lat, lon: wp.lon, moved: 0};
    const p = {lat: r5(w.lat), lon: r5(wrapLon(w.lon))};
    return {...p, moved: r2(nm(wp, p))};
  }

  // ---- tidy after plotting

  function spikes(wps, c) {
    const {land, coarse, tss} = c;
    return BXDepth.tidySpikes(wps, (a, e, k, b) => {
      if (coarse && coarse.legHits(a, e)) return false;
      if (narName(a, b) || narName(b, e)) return false;
      if (tss && tss.count(a, e) > tss.count(a, b) + tss.count(b, e)) return false;
      if (land && land.ready(land.keyOf(a.lat, a.lon)) && land.ready(land.keyOf(e.lat, e.lon))) {
        const over = land.overNm(a.lat, a.lon, e.lat, e.lon, leg(a, e).dist);
        if (over !== null && over > 0.05) return false;
      }
      return true;
    });
  }

  // Samples every 0.1 NM strictly between p and q off land (within BERTH_NM of an end that is on
  // land, land is allowed), and no more over land than a new leg may run.
  function clearLine(land, p, q, pAshore, qAshore) {
    const d = leg(p, q).dist;
    const over = land.overNm(p.lat, p.lon, q.lat, q.lon, d);
    if (over === null || over > (pAshore || qAshore ? BERTH_NM : 0.1)) return false;
    const n = Math.ceil(d / 0.1);
    const dl = dLon(p.lon, q.lon);
    for (let i = 1; i < n; i++) {
      const t = i / n;
      const s = {lat: p.lat + t * (q.lat - p.lat), lon: wrapLon(p.lon + t * dl)};
      if (land.onLand(s.lat, s.lon) === false) continue;
      if ((pAshore && t * d <= BERTH_NM) || (qAshore && (1 - t) * d <= BERTH_NM)) continue;
      return false;
    }
    return true;
  }

  // A way by water from a to b round the land between them, as the points where it turns
  // (without a and b), or null. `o.wide` widens the box searched (a cape beyond the leg's ends);
  // `o.landCost` lets the way cross land cells at that cost (a strait the grid closes).
  function waterPath(land, a, b, dist, o = {}) {
    const bl = a.lon + dLon(a.lon, b.lon);
    const margin = Math.max(0.15, (0.35 * dist) / 60) * (o.wide || 1);
    const w = Math.min(a.lon, bl) - margin, e = Math.max(a.lon, bl) + margin;
    const s = Math.max(-89, Math.min(a.lat, b.lat) - margin), nth = Math.min(89, Math.max(a.lat, b.lat) + margin);
    let step = Math.max(0.004, Math.max(e - w, nth - s) / 160);
    let nx = Math.ceil((e - w) / step), ny = Math.ceil((nth - s) / step);
    if (nx * ny > 60000) {
      step *= Math.sqrt((nx * ny) / 60000);
      nx = Math.ceil((e - w) / step);
      ny = Math.ceil((nth - s) / step);
    }
    const lonOf = (i) => w + (i + 0.5) * step, latOf = (j) => s + (j + 0.5) * step;
    const ashore = (la, lo) => land.onLand(la, wrapLon(lo)) !== false;  // a tile not loaded blocks
    const cls = new Uint8Array(nx * ny);  // 0 land, 1 tight water, 2 water
    const offLat = TIDY_OFF_NM / 60;
    for (let j = 0; j < ny; j++) {
      const la = latOf(j);
      const offLon = TIDY_OFF_NM / (60 * Math.max(0.05, Math.cos(la * D2R)));
      for (let i = 0; i < nx; i++) {
        const lo = lonOf(i);
        if (ashore(la, lo)) continue;
        const tight = ashore(la + offLat, lo) || ashore(la - offLat, lo) || ashore(la, lo + offLon) || ashore(la, lo - offLon);
        cls[j * nx + i] = tight ? 1 : 2;
      }
    }
    const cellOf = (p, lon) => [Math.floor((lon - w) / step), Math.floor((p.lat - s) / step)];
    const nearestWater = (p, lon) => {
      const [ci, cj] = cellOf(p, lon);
      let best = -1, bd = Infinity;
      for (let r = 0; r <= 60 && best < 0; r++) {
        for (let j = cj - r; j <= cj + r; j++) {
          for (let i = ci - r; i <= ci + r; i++) {
            if (Math.max(Math.abs(i - ci), Math.abs(j - cj)) !== r || i < 0 || j < 0 || i >= nx || j >= ny) continue;
            if (!cls[j * nx + i]) continue;
            const dd = (i - ci) ** 2 + (j - cj) ** 2;
            if (dd < bd) {
              bd = dd;
              best = j * nx + i;
            }
          }
        }
      }
      return best;
    };
    const start = nearestWater(a, a.lon), goal = nearestWater(b, bl);
    if (start < 0 || goal < 0) return null;
    const gi = goal % nx, gj = Math.floor(goal / nx);
    const kx = (j) => Math.max(0.05, Math.cos(latOf(j) * D2R));
    const kmin = Math.min(kx(0), kx(ny - 1));  // the narrowest row keeps the estimate below the cost
    const h = (c) => Math.hypot((c % nx - gi) * kmin, Math.floor(c / nx) - gj) * step * 60;
    const g = new Float64Array(nx * ny).fill(Infinity);
    const prev = new Int32Array(nx * ny).fill(-1);
    const heap = new BXNav.Heap();
    g[start] = 0;
    heap.push(h(start), start);
    // a move next to the coast (any move on a grid coarser than the offing) keeps off land
    // between the cells' centres too, but for the harbours at the ends, left to the checks of
    // the new legs
    const fine = step * 60 <= 2 * TIDY_OFF_NM;
    const seen = new Map();
    const nearEnd = (c) => {
      const p = {lat: latOf(Math.floor(c / nx)), lon: lonOf(c % nx)};
      return nm(p, a) <= BERTH_NM || nm(p, {lat: b.lat, lon: bl}) <= BERTH_NM;
    };
    const offCoast = (c, q) => {
      if (fine && cls[c] === 2 && cls[q] === 2) return true;
      if (nearEnd(c) || nearEnd(q)) return true;
      const key = Math.min(c, q) * nx * ny + Math.max(c, q);
      if (!seen.has(key)) {
        const la1 = latOf(Math.floor(c / nx)), lo1 = wrapLon(lonOf(c % nx));
        const la2 = latOf(Math.floor(q / nx)), lo2 = wrapLon(lonOf(q % nx));
        seen.set(key, land.overNm(la1, lo1, la2, lo2, rhumb(la1, lo1, la2, lo2).dist) === 0);
      }
      return seen.get(key);
    };
    let expanded = 0, found = false;
    while (heap.size && expanded < 200000) {
      const [f, c] = heap.pop();
      if (c === goal) {
        found = true;
        break;
      }
      if (f - h(c) > g[c] + 1e-9) continue;
      expanded++;
      const ci = c % nx, cj = Math.floor(c / nx);
      for (let dj = -1; dj <= 1; dj++) {
        for (let di = -1; di <= 1; di++) {
          if (!di && !dj) continue;
          const i = ci + di, j = cj + dj;
          if (i < 0 || j < 0 || i >= nx || j >= ny) continue;
          const q = j * nx + i;
          let cost = cls[q] === 1 ? 3 : 1;
          if (!cls[q] || (di && dj && (!cls[cj * nx + i] || !cls[j * nx + ci])) || !offCoast(c, q)) {
            if (!o.landCost) continue;  // no land, no cutting a corner of it
            cost = o.landCost;
          }
          const len = Math.hypot(di * kx(cj), dj) * step * 60;
          const ng = g[c] + len * cost;
          if (ng < g[q]) {
            g[q] = ng;
            prev[q] = c;
            heap.push(ng + h(q), q);
          }
        }
      }
    }
    if (!found) return null;
    const cells = [];
    for (let c = goal; c >= 0; c = prev[c]) cells.push(c);
    cells.reverse();
    const path = [a, ...cells.map((c) => ({lat: latOf(Math.floor(c / nx)), lon: wrapLon(lonOf(c % nx))})), b];
    // only the turns: the longest straight stretches that stay off land
    const aAshore = onLand(land, a), bAshore = onLand(land, b);
    const kept = [];
    let i = 0;
    const clear = (i, j) => clearLine(land, path[i], path[j], i === 0 && aAshore, j === path.length - 1 && bAshore);
    while (i < path.length - 1) {
      // the farthest point in sight, looking on past up to 12 points out of sight (grid corners)
      let j = i + 1;
      for (let t = i + 1, miss = 0; t < path.length && miss <= 12; t++) {
        if (clear(i, t)) {
          j = t;
          miss = 0;
        } else {
          miss++;
        }
      }
      if (j < path.length - 1) kept.push(path[j]);
      i = j;
    }
    return kept;
  }

  const lengthOf = (pts) => pts.reduce((t, p, k) => (k ? t + leg(pts[k - 1], p).dist : 0), 0);

  // The total miles of the chain's legs over land, or null where a tile is missing; legs at a
  // waypoint ashore may run up to the berth limit over land without counting.
  function chainOver(land, chain) {
    let total = 0;
    for (let i = 1; i < chain.length; i++) {
      const p = chain[i - 1], q = chain[i];
      const over = land.overNm(p.lat, p.lon, q.lat, q.lon, leg(p, q).dist);
      if (over === null) return null;
      const lim = onLand(land, p) || onLand(land, q) ? BERTH_NM : 0.1;
      if (over > lim) total += over;
    }
    return total;
  }

  // The turns of a way by water round the land the leg a-b crosses, or null: the box searched
  // widens when the land reaches past the leg's ends (a peninsula, a cape); in a strait the land
  // data close, the way keeps to the strait's water and crosses only what the data close, and
  // is taken when that is under a quarter of the leg's own miles over land.
  function roundLand(land, a, b, dist, overNm, strait) {
    const near = (p) => nm(p, a) > 0.2 && nm(p, b) > 0.2;
    const fits = (chain) => lengthOf(chain) <= Math.max(3 * dist, dist + 15);
    for (const wide of [1, 3]) {
      const pts = (waterPath(land, a, b, dist, {wide}) || []).filter(near);
      if (pts.length && fits([a, ...pts, b]) && chainOver(land, [a, ...pts, b]) === 0) return pts;
    }
    if (!strait || overNm < STRAIT_OVER_NM) return null;
    const pts = (waterPath(land, a, b, dist, {landCost: STRAIT_LAND_COST}) || []).filter(near);
    if (!pts.length || !fits([a, ...pts, b])) return null;
    const over = chainOver(land, [a, ...pts, b]);
    return over !== null && over < overNm / 4 ? pts : null;
  }

  // Legs of up to TIDY_MAX_NM that cut across land, but for canals, are re-drawn round it by water.
  function acrossLand(wps, c) {
    const {land, coarse} = c;
    const out = wps.slice();
    const st = states(out, land, c.ports);
    const river = new Set(out.filter((w, k) => upRiver(st[k])));  // and the waypoints up its river
    for (let k = 1; k < out.length; k++) {
      if (c.progress) c.progress(k / out.length);
      const a = out[k - 1], b = out[k];
      const dist = leg(a, b).dist;
      if (dist > TIDY_MAX_NM || dist < 0.3 || !readyLeg(land, a, b, 20)) continue;
      if (river.has(a) || river.has(b) || inCanal(a, b) || riverPort(land, a) || riverPort(land, b)) continue;
      const ll = land.legLand(a.lat, a.lon, b.lat, b.lon, dist, 0.3, 3);
      if (!ll || ll.nm < 0.3 || ll.inland <= LEG_INLAND_NM) continue;
      const pts = roundLand(land, a, b, dist, ll.nm, !!narName(a, b));
      if (!pts) continue;
      const area = k === 1 || k === out.length - 1 ? 'port' : 'coastal';
      out.splice(k, 0, ...pts.map((p) => ({lat: r5(p.lat), lon: r5(wrapLon(p.lon)), area})));
      k += pts.length;
      // the network waypoint after the new way, when the shortcut past it is clear
      for (let t = 0; t < 2 && k < out.length - 1 && !out[k].tss; t++) {
        const p = out[k - 1], q = out[k + 1];
        const d = leg(p, q).dist;
        if (d > 150 || (coarse && coarse.legHits(p, q)) || !readyLeg(land, p, q, 0)) break;
        const over = land.overNm(p.lat, p.lon, q.lat, q.lon, d);
        if (over === null || over > 0.05) break;
        out.splice(k, 1);
      }
    }
    return out;
  }

  // A leg across the coarse land that is not a port leg is confined water.
  function confine(wps, coarse) {
    if (!coarse) return wps;
    const n = wps.length - 1;
    return wps.map((w, k) => {
      if (k === 0 || k === 1 || k === n || w.area === 'port' || w.area === 'confined') return w;
      return coarse.legHits(wps[k - 1], w) ? {...w, area: 'confined'} : w;
    });
  }

  const same = (a, b) => a.length === b.length &&
    a.every((w, k) => w.lat === b[k].lat && w.lon === b[k].lon && w.area === b[k].area);

  function tidy(wps, ctx) {
    const c = ctx || {};
    if (!wps || wps.length < 3) return {wps, changed: false};
    try {
      let out = spikes(wps, c);
      if (c.land) out = acrossLand(out, c);
      out = spikes(out, c);
      out = confine(out, c.coarse);
      return {wps: out, changed: !same(wps, out)};
    } catch (e) {
      return {wps, changed: false};
    }
  }

  return {states, legFlags, tidy, toWater, needTiles, narName,
    DETAIL_ZOOM, INLAND_NM, LEG_INLAND_NM, BERTH_NM, WATER_OFF_NM, TIDY_OFF_NM, STRAIT_OVER_NM};
});
