// The route planner's core: navigation mathematics, the sea-route network and its shortest
// paths, lanes of traffic separation schemes, the reduction of a path to waypoints, a coarse
// land test and the leg table. Touches no page element; runs in the page and under node.
(function (root, make) {
  if (typeof module === 'object' && module.exports) module.exports = make();
  else root.BXNav = make();
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  // The sphere on which a minute of arc is a nautical mile: the program's one Earth radius.
  const R = 10800 / Math.PI;
  const D2R = Math.PI / 180;

  const wrapLon = (lon) => ((((lon + 540) % 360) + 360) % 360) - 180;
  const dLon = (a, b) => wrapLon(b - a);  // b - a in -180..180
  const clampLat = (lat) => Math.max(-89.5, Math.min(89.5, lat));
  // Mercator ordinate in degrees, so that it compares with longitudes.
  const mercY = (lat) => Math.log(Math.tan(Math.PI / 4 + (clampLat(lat) * D2R) / 2)) / D2R;

  function gcDist(lat1, lon1, lat2, lon2) {
    const p1 = lat1 * D2R;
    const p2 = lat2 * D2R;
    const dp = p2 - p1;
    const dl = dLon(lon1, lon2) * D2R;
    const h = Math.sin(dp / 2) ** 2 + Math.cos(p1) * Math.cos(p2) * Math.sin(dl / 2) ** 2;
    return 2 * R * Math.asin(Math.min(1, Math.sqrt(h)));
  }

  function gcInitial(lat1, lon1, lat2, lon2) {
    const p1 = lat1 * D2R;
    const p2 = lat2 * D2R;
    const dl = dLon(lon1, lon2) * D2R;
    const y = Math.sin(dl) * Math.cos(p2);
    const x = Math.cos(p1) * Math.sin(p2) - Math.sin(p1) * Math.cos(p2) * Math.cos(dl);
    return ((Math.atan2(y, x) / D2R) + 360) % 360;
  }

  // Course true and distance along the rhumb line.
  function rhumb(lat1, lon1, lat2, lon2) {
    const dphi = (lat2 - lat1) * D2R;
    const dpsi = (mercY(lat2) - mercY(lat1)) * D2R;
    const dl = dLon(lon1, lon2) * D2R;
    const q = Math.abs(dpsi) > 1e-12 ? dphi / dpsi : Math.cos(lat1 * D2R);
    const dist = Math.sqrt(dphi * dphi + q * q * dl * dl) * R;
    const crs = ((Math.atan2(dl, dpsi) / D2R) + 360) % 360;
    return {crs, dist};
  }

  // Distance of p from the segment a-b in a local flat frame, nautical miles.
  const xtdNm = (a, b, p) => nearestOnSeg(a, b, p).d;

  // Binary min-heap of [cost, node].
  class Heap {
    constructor() { this.a = []; }
    get size() { return this.a.length; }
    push(c, v) {
      const a = this.a;
      a.push([c, v]);
      let i = a.length - 1;
      while (i > 0) {
        const p = (i - 1) >> 1;
        if (a[p][0] <= a[i][0]) break;
        [a[p], a[i]] = [a[i], a[p]];
        i = p;
      }
    }
    pop() {
      const a = this.a;
      const top = a[0];
      const last = a.pop();
      if (a.length) {
        a[0] = last;
        let i = 0;
        for (;;) {
          const l = 2 * i + 1;
          const r = l + 1;
          let m = i;
          if (l < a.length && a[l][0] < a[m][0]) m = l;
          if (r < a.length && a[r][0] < a[m][0]) m = r;
          if (m === i) break;
          [a[m], a[i]] = [a[i], a[m]];
          i = m;
        }
      }
      return top;
    }
  }

  class Graph {
    constructor(net) {
      this.net = net;
      this.n = net.n;
      this.adj = net.n.map(() => []);
      for (const e of net.e) {
        const [i, j, pas] = e;
        const mode = e[3] || 0;
        const cost = gcDist(net.n[i][1], net.n[i][0], net.n[j][1], net.n[j][0]) * (e[4] || 1);
        this.adj[i].push([j, cost, pas]);
        if (mode !== 1) this.adj[j].push([i, cost, pas]);
      }
      this.connected = [];
      for (let i = 0; i < this.n.length; i++) if (this.adj[i].length) this.connected.push(i);
    }

    // The k nearest nodes with an edge; with `closed`, an edge outside those passages (a node
    // of a closed canal alone would join both ends of it).
    nearest(lat, lon, k, closed) {
      const open = (i) => !closed || !closed.size || this.adj[i].some((a) => !a[2] || !closed.has(a[2]));
      const d = this.connected.filter(open).map((i) => [gcDist(lat, lon, this.n[i][1], this.n[i][0]), i]);
      d.sort((x, y) => x[0] - y[0] || x[1] - y[1]);
      return d.slice(0, k).map((x) => x[1]);
    }

    // Shortest distances from `src` with the passages of `closed` (1-based) skipped.
    search(src, closed) {
      const dist = new Float64Array(this.n.length).fill(Infinity);
      const prev = new Int32Array(this.n.length).fill(-1);
      const heap = new Heap();
      dist[src] = 0;
      heap.push(0, src);
      while (heap.size) {
        const [c, u] = heap.pop();
        if (c > dist[u]) continue;
        for (const [v, w, pas] of this.adj[u]) {
          if (pas && closed.has(pas)) continue;
          const nc = c + w;
          if (nc < dist[v]) {
            dist[v] = nc;
            prev[v] = u;
            heap.push(nc, v);
          }
        }
      }
      return {dist, prev};
    }

    trace(s, t, prev) {
      const nodes = [t];
      while (nodes[nodes.length - 1] !== s) nodes.push(prev[nodes[nodes.length - 1]]);
      return nodes.reverse();
    }

    passagesOf(nodes, closed) {
      const used = new Set();
      for (let k = 1; k < nodes.length; k++) {
        let best = null;
        for (const [v, w, pas] of this.adj[nodes[k - 1]]) {
          if (v !== nodes[k] || (pas && closed.has(pas))) continue;
          if (!best || w < best[0]) best = [w, pas];
        }
        if (best && best[1]) used.add(this.net.pas[best[1] - 1]);
      }
      return [...used];
    }

    path(s, t, closed = new Set()) {
      const {dist, prev} = this.search(s, closed);
      if (!isFinite(dist[t])) return null;
      const nodes = this.trace(s, t, prev);
      return {nodes, cost: dist[t], passages: this.passagesOf(nodes, closed)};
    }

    // The network path between two positions: of the 3 nearest connected nodes of each, the
    // pair with the least path cost plus the distances to and from the network. `step` is told
    // the fraction of the searches done.
    between(a, b, closed = new Set(), step = null) {
      const sa = this.nearest(a.lat, a.lon, 3, closed);
      const tb = this.nearest(b.lat, b.lon, 3, closed);
      let best = null;
      for (const [k, s] of sa.entries()) {
        if (step) step(k / sa.length);
        const {dist, prev} = this.search(s, closed);
        const head = gcDist(a.lat, a.lon, this.n[s][1], this.n[s][0]);
        for (const t of tb) {
          if (!isFinite(dist[t])) continue;
          const total = dist[t] + head + gcDist(this.n[t][1], this.n[t][0], b.lat, b.lon);
          if (!best || total < best.total) best = {total, s, t, prev, cost: dist[t]};
        }
      }
      if (!best) return null;
      const nodes = this.trace(best.s, best.t, best.prev);
      return {nodes, cost: best.cost, total: best.total, passages: this.passagesOf(nodes, closed)};
    }
  }

  // Parameter t along p1-p2 where it crosses q1-q2, or -1. An end of q1-q2 on the line p1-p2
  // counts as lying on its left, so a crossing through a vertex counts once and a line that only
  // touches a vertex counts twice or not at all.
  function crossAt(p1, p2, q1, q2) {
    const rx = p2[0] - p1[0];
    const ry = p2[1] - p1[1];
    const s1 = rx * (q1[1] - p1[1]) - ry * (q1[0] - p1[0]);
    const s2 = rx * (q2[1] - p1[1]) - ry * (q2[0] - p1[0]);
    if ((s1 >= 0) === (s2 >= 0)) return -1;
    const sx = q2[0] - q1[0];
    const sy = q2[1] - q1[1];
    const den = rx * sy - ry * sx;
    if (den === 0) return -1;
    const t = ((q1[0] - p1[0]) * sy - (q1[1] - p1[1]) * sx) / den;
    return t >= 0 && t <= 1 ? t : -1;
  }

  // Even-odd test of [x, y] in a flat ring [x0, y0, x1, y1, ...] (half-open in y).
  function inRing(x, y, ring) {
    let inside = false;
    const n = ring.length / 2;
    for (let i = 0, j = n - 1; i < n; j = i++) {
      const xi = ring[2 * i];
      const yi = ring[2 * i + 1];
      const xj = ring[2 * j];
      const yj = ring[2 * j + 1];
      if ((yi > y) !== (yj > y) && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
  }

  // Coarse land: the outer rings of a GeoJSON FeatureCollection in longitude and Mercator
  // ordinate, each with its bounding box.
  class Land {
    constructor(geo) {
      this.rings = [];
      const add = (coords) => {
        const ring = [];
        let x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity, l0 = Infinity, l1 = -Infinity;
        for (const [lon, lat] of coords) {
          const y = mercY(lat);
          ring.push(lon, y);
          x0 = Math.min(x0, lon);
          x1 = Math.max(x1, lon);
          y0 = Math.min(y0, y);
          y1 = Math.max(y1, y);
          l0 = Math.min(l0, lat);
          l1 = Math.max(l1, lat);
        }
        // a sliver cut along the 180th meridian would be a band of land round the world
        if (x1 - x0 > 350 && l1 - l0 < 1) return;
        this.rings.push({ring, box: [x0, y0, x1, y1]});
      };
      for (const f of (geo && geo.features) || []) {
        const g = f.geometry;
        if (!g) continue;
        if (g.type === 'Polygon') add(g.coordinates[0]);
        else if (g.type === 'MultiPolygon') for (const p of g.coordinates) add(p[0]);
      }
    }

    onLand(lat, lon) {
      const x = wrapLon(lon);
      const y = mercY(lat);
      let inside = false;
      for (const r of this.rings) {
        const b = r.box;
        if (x < b[0] || x > b[2] || y < b[1] || y > b[3]) continue;
        if (inRing(x, y, r.ring)) inside = !inside;
      }
      return inside;
    }

    // The straight pieces of a rhumb leg in longitude and Mercator ordinate, split where it
    // crosses the 180th meridian.
    static pieces(a, b) {
      const x1 = wrapLon(a.lon);
      const y1 = mercY(a.lat);
      const y2 = mercY(b.lat);
      const x2 = x1 + dLon(a.lon, b.lon);
      if (x2 >= -180 && x2 <= 180) return [[[x1, y1], [x2, y2]]];
      const edge = x2 > 180 ? 180 : -180;
      const t = (edge - x1) / (x2 - x1);
      const ym = y1 + t * (y2 - y1);
      return [[[x1, y1], [edge, ym]], [[-edge, ym], [x2 - 2 * edge, y2]]];
    }

    legHits(a, b) {
      for (const [p, q] of Land.pieces(a, b)) {
        const bx0 = Math.min(p[0], q[0]), bx1 = Math.max(p[0], q[0]);
        const by0 = Math.min(p[1], q[1]), by1 = Math.max(p[1], q[1]);
        for (const r of this.rings) {
          const bb = r.box;
          if (bx1 < bb[0] || bx0 > bb[2] || by1 < bb[1] || by0 > bb[3]) continue;
          const ring = r.ring;
          const n = ring.length / 2;
          for (let i = 0, j = n - 1; i < n; j = i++) {
            if (crossAt(p, q, [ring[2 * j], ring[2 * j + 1]], [ring[2 * i], ring[2 * i + 1]]) >= 0) return true;
          }
        }
      }
      return false;
    }

    // Nautical miles of the leg over land.
    overNm(a, b) {
      const dist = rhumb(a.lat, a.lon, b.lat, b.lon).dist;
      const p = [wrapLon(a.lon), mercY(a.lat)];
      const q = [p[0] + dLon(a.lon, b.lon), mercY(b.lat)];
      const ts = [];
      const bx0 = Math.min(p[0], q[0]), bx1 = Math.max(p[0], q[0]);
      const by0 = Math.min(p[1], q[1]), by1 = Math.max(p[1], q[1]);
      for (const shift of [-360, 0, 360]) {
        for (const r of this.rings) {
          const bb = r.box;
          if (bx1 < bb[0] + shift || bx0 > bb[2] + shift || by1 < bb[1] || by0 > bb[3]) continue;
          const ring = r.ring;
          const n = ring.length / 2;
          for (let i = 0, j = n - 1; i < n; j = i++) {
            const t = crossAt(p, q, [ring[2 * j] + shift, ring[2 * j + 1]], [ring[2 * i] + shift, ring[2 * i + 1]]);
            if (t >= 0) ts.push(t);
          }
        }
      }
      const start = this.onLand(a.lat, a.lon);
      if (!ts.length) return start ? dist : 0;
      ts.sort((x, y) => x - y);
      let inside = start;
      let last = 0;
      let over = 0;
      for (const t of ts) {
        if (inside) over += t - last;
        inside = !inside;
        last = t;
      }
      if (inside) over += 1 - last;
      return over * dist;
    }
  }

  const lanePts = (flat) => {
    const out = [];
    for (let k = 0; k + 1 < flat.length; k += 2) out.push({lon: flat[k], lat: flat[k + 1]});
    return out;
  };
  const nm = (a, b) => gcDist(a.lat, a.lon, b.lat, b.lon);

  // Traffic separation schemes: lanes along their centrelines in the direction of traffic,
  // scheme areas as rings, boundary edges indexed in one-degree cells.
  class TSS {
    constructor(s) {
      s = s || {};
      this.lanes = (s.l || []).map(lanePts);
      this.areas = (s.a || []).map((flat) => {
        const ring = [];
        for (let k = 0; k + 1 < flat.length; k += 2) ring.push(flat[k], mercY(flat[k + 1]));
        return ring;
      });
      this.al = s.al || [];
      this.cells = new Map();
      this.areas.forEach((ring, ai) => {
        const n = ring.length / 2;
        for (let i = 0, j = n - 1; i < n; j = i++) {
          const x0 = Math.floor(Math.min(ring[2 * i], ring[2 * j]));
          const x1 = Math.floor(Math.max(ring[2 * i], ring[2 * j]));
          const y0 = Math.floor(Math.min(ring[2 * i + 1], ring[2 * j + 1]));
          const y1 = Math.floor(Math.max(ring[2 * i + 1], ring[2 * j + 1]));
          for (let x = x0; x <= x1; x++) {
            for (let y = y0; y <= y1; y++) {
              const key = x + ',' + y;
              if (!this.cells.has(key)) this.cells.set(key, []);
              this.cells.get(key).push([ai, j, i]);
            }
          }
        }
      });
    }

    inside(area, lon, lat) { return inRing(wrapLon(lon), mercY(lat), this.areas[area]); }

    // Scheme boundary edges crossed by the rhumb line a-b.
    count(a, b) {
      const p = [wrapLon(a.lon), mercY(a.lat)];
      const q = [p[0] + dLon(a.lon, b.lon), mercY(b.lat)];
      if (Math.abs(q[0] - p[0]) > 30 || Math.abs(q[1] - p[1]) > 30) return 0;
      const seen = new Set();
      let n = 0;
      for (let x = Math.floor(Math.min(p[0], q[0])); x <= Math.floor(Math.max(p[0], q[0])); x++) {
        for (let y = Math.floor(Math.min(p[1], q[1])); y <= Math.floor(Math.max(p[1], q[1])); y++) {
          for (const [ai, j, i] of this.cells.get(wrapLon(x + 0.5) - 0.5 + ',' + y) || []) {
            const id = ai + ':' + i;
            if (seen.has(id)) continue;
            seen.add(id);
            const r = this.areas[ai];
            if (crossAt(p, q, [r[2 * j], r[2 * j + 1]], [r[2 * i], r[2 * i + 1]]) >= 0) n++;
          }
        }
      }
      return n;
    }

    // Lanes from `port` towards `target` (arrive: lanes leading into `port`, found walking
    // backwards from it): {pts, areas} or null.
    portChain(port, target, arrive) {
      const lanes = this.lanes.map((l, k) => ({k, pts: arrive ? [...l].reverse() : l}));
      const dPT = nm(port, target);
      let first = null;
      let score = Infinity;
      for (const l of lanes) {
        const s = l.pts[0];
        const e = l.pts[l.pts.length - 1];
        const dStart = nm(port, s);
        if (dStart > 12 || nm(port, e) <= dStart + 1 || nm(e, target) >= dPT + 15) continue;
        const v = nm(e, target) + 2 * dStart;
        if (v < score) {
          score = v;
          first = l;
        }
      }
      if (!first) return null;
      const chain = [first];
      const used = new Set([first.k]);
      for (let step = 0; step < 12; step++) {
        const cur = chain[chain.length - 1].pts;
        const end = cur[cur.length - 1];
        const lastCrs = rhumb(cur[cur.length - 2].lat, cur[cur.length - 2].lon, end.lat, end.lon).crs;
        const dEnd = nm(end, target);
        let next = null;
        let best = Infinity;
        for (const l of lanes) {
          if (used.has(l.k) || l.pts.length < 2) continue;
          const s = l.pts[0];
          const e = l.pts[l.pts.length - 1];
          if (nm(end, s) > 2 || nm(e, target) > dEnd - 0.5) continue;
          const c = rhumb(s.lat, s.lon, l.pts[1].lat, l.pts[1].lon).crs;
          if (Math.abs(dLon(lastCrs, c)) >= 80) continue;
          if (nm(e, target) < best) {
            best = nm(e, target);
            next = l;
          }
        }
        if (!next) break;
        chain.push(next);
        used.add(next.k);
      }
      let pts = [].concat(...chain.map((l) => l.pts));
      if (arrive) pts = pts.reverse();
      const areas = [];
      this.al.forEach((ls, ai) => {
        if (ls.some((k) => used.has(k))) areas.push(ai);
      });
      return {pts, areas};
    }
  }

  // Nearest point of segment a-b to p in a local flat frame: {pt, d (NM), t}.
  function nearestOnSeg(a, b, p) {
    const k = Math.cos(((a.lat + b.lat) / 2) * D2R) * 60;
    const bx = dLon(a.lon, b.lon) * k;
    const by = (b.lat - a.lat) * 60;
    const px = dLon(a.lon, p.lon) * k;
    const py = (p.lat - a.lat) * 60;
    const len2 = bx * bx + by * by;
    const t = len2 > 0 ? Math.max(0, Math.min(1, (px * bx + py * by) / len2)) : 0;
    return {pt: {lat: a.lat + t * (b.lat - a.lat), lon: wrapLon(a.lon + t * dLon(a.lon, b.lon))}, d: Math.hypot(px - t * bx, py - t * by), t};
  }

  // Proceeding in the appropriate lane (rule 10): samples inside a scheme move onto the nearest
  // lane running their way; entry and exit points are kept.
  TSS.prototype.fit = function (pts, land) {
    if (!this.lanes.length || pts.length < 2) return pts;
    const lat0 = Math.min(...pts.map((p) => p.lat)) - 0.1;
    const lat1 = Math.max(...pts.map((p) => p.lat)) + 0.1;
    const areas = this.areas.map((_, ai) => ai).filter((ai) => (this.al[ai] || []).some((k) =>
      this.lanes[k].some((q) => q.lat >= lat0 && q.lat <= lat1)));
    if (!areas.length) return pts;
    // samples every nautical mile, the route's vertices marked
    const S = [];
    for (let k = 0; k < pts.length; k++) {
      S.push({...pts[k], vertex: true, orig: {lat: pts[k].lat, lon: pts[k].lon}});
      if (k === pts.length - 1) break;
      const d = nm(pts[k], pts[k + 1]);
      const n = d > 3000 ? 1 : Math.max(1, Math.floor(d));
      for (let i = 1; i < n; i++) {
        const t = i / n;
        const q = {lat: pts[k].lat + t * (pts[k + 1].lat - pts[k].lat), lon: wrapLon(pts[k].lon + t * dLon(pts[k].lon, pts[k + 1].lon))};
        S.push({...q, orig: q});
      }
    }
    let prevLane = -1;
    for (let i = 0; i < S.length; i++) {
      const s = S[i];
      if (s.fixed) continue;
      const inAreas = areas.filter((ai) => this.inside(ai, s.orig.lon, s.orig.lat));
      if (!inAreas.length) {
        prevLane = -1;
        continue;
      }
      const a = S[Math.max(0, i - 2)].orig;
      const b = S[Math.min(S.length - 1, i + 2)].orig;
      const dir = rhumb(a.lat, a.lon, b.lat, b.lon).crs;
      let best = null;
      for (const ai of inAreas) {
        for (const k of this.al[ai] || []) {
          const lane = this.lanes[k];
          for (let j = 1; j < lane.length; j++) {
            const c = rhumb(lane[j - 1].lat, lane[j - 1].lon, lane[j].lat, lane[j].lon).crs;
            if (Math.abs(dLon(dir, c)) >= 45) continue;
            const n = nearestOnSeg(lane[j - 1], lane[j], s.orig);
            const score = n.d - (k === prevLane ? 2.5 : 0);
            if (n.d <= 10 && (!best || score < best.score)) best = {score, pt: n.pt, k, j};
          }
        }
      }
      if (!best) {
        prevLane = -1;
        continue;
      }
      s.lat = best.pt.lat;
      s.lon = best.pt.lon;
      s.moved = best;
      prevLane = best.k;
    }
    const rebuild = () => {
      const out = [];
      for (let i = 0; i < S.length; i++) {
        const s = S[i];
        const near = (S[i - 1] && S[i - 1].moved) || (S[i + 1] && S[i + 1].moved);
        if (s.moved) {
          // entering from the side: the lane's earlier points first, when the way through them is short
          if (!(S[i - 1] && S[i - 1].moved && S[i - 1].moved.k === s.moved.k) && out.length) {
            const lane = this.lanes[s.moved.k];
            const before = lane.slice(0, s.moved.j);
            const from = out[out.length - 1];
            if (before.length) {
              const via = lengthOf([from, ...before, s]);
              if (via < 1.3 * nm(from, s) + 6 && !(land && land.legHits(from, before[0]))) out.push(...before.map((q) => ({...q, tss: true})));
            }
          }
          out.push({lat: s.lat, lon: s.lon, tss: true});
          // leaving: the lane's remaining points towards the next vertex or the fourth sample on
          if (!(S[i + 1] && S[i + 1].moved && S[i + 1].moved.k === s.moved.k) && i + 1 < S.length) {
            const lane = this.lanes[s.moved.k];
            const after = lane.slice(s.moved.j);
            let t = i + 1;
            while (t < S.length - 1 && !S[t].vertex && t < i + 4) t++;
            const to = S[t];
            if (after.length) {
              const via = lengthOf([s, ...after, to]);
              if (via < 1.3 * nm(s, to) + 6 && !(land && land.legHits(after[after.length - 1], to))) out.push(...after.map((q) => ({...q, tss: true})));
            }
          }
        } else if (s.vertex || near) {
          out.push({lat: s.lat, lon: s.lon, tss: !!s.tss, fixed: s.fixed});
        }
      }
      return out;
    };
    let out = rebuild();
    // a leg next to a lane point that crosses land where the route did not: that stretch goes back
    for (let pass = 0; land && pass < 6; pass++) {
      let bad = -1;
      for (let k = 1; k < out.length && bad < 0; k++) {
        if (!(out[k - 1].tss || out[k].tss) || !land.legHits(out[k - 1], out[k])) continue;
        bad = k;
      }
      if (bad < 0) break;
      const a = out[bad - 1];
      const b = out[bad];
      let changed = false;
      for (const s of S) {
        if (s.moved && (nm(s, a) < 0.01 || nm(s, b) < 0.01)) {
          s.lat = s.orig.lat;
          s.lon = s.orig.lon;
          s.moved = null;
          changed = true;
        }
      }
      if (!changed) break;
      out = rebuild();
    }
    return merged(out);
  };

  const lengthOf = (pts) => {
    let d = 0;
    for (let k = 1; k < pts.length; k++) d += rhumb(pts[k - 1].lat, pts[k - 1].lon, pts[k].lat, pts[k].lon).dist;
    return d;
  };

  // Drops a point within 0.05 NM of the previous one; wraps longitudes.
  function merged(pts) {
    const out = [];
    for (const p of pts) {
      const q = {...p, lon: wrapLon(p.lon)};
      if (out.length && nm(out[out.length - 1], q) < 0.05) {
        if (q.fixed) out[out.length - 1].fixed = true;
        continue;
      }
      out.push(q);
    }
    return out;
  }

  // Greedy reduction: from each point the farthest later one whose rhumb line keeps every point
  // between within tolerance, crosses no more scheme boundaries than the legs it replaces and
  // no coarse land.
  function reduce(pts, tol, tss, land, depth) {
    const out = [pts[0]];
    let i = 0;
    while (i < pts.length - 1) {
      let next = i + 1;
      for (let j = pts.length - 1; j > i + 1; j--) {
        let ok = true;
        for (let k = i + 1; k < j && ok; k++) {
          const t = pts[k].tss ? 0.3 : tol;
          if (xtdNm(pts[i], pts[j], pts[k]) > t) ok = false;
        }
        if (!ok) continue;
        if (tss) {
          let legs = 0;
          for (let k = i + 1; k <= j; k++) legs += tss.count(pts[k - 1], pts[k]);
          if (tss.count(pts[i], pts[j]) > legs) continue;
        }
        if (depth) {
          let legs = 0;
          for (let k = i + 1; k <= j; k++) legs += depth.count(pts[k - 1], pts[k]);
          if (depth.count(pts[i], pts[j]) > legs) continue;
        } else if (land && land.legHits(pts[i], pts[j])) {
          continue;
        }
        next = j;
        break;
      }
      out.push(pts[next]);
      i = next;
    }
    return out;
  }

  // `options.progress`, when given, is told each stage as it starts ('net', 'lanes', 'depth',
  // 'reduce') and the fraction of the network searches done.
  function planRoute(graph, land, from, to, options = {}) {
    const ids = graph.net.pas || [];
    const closed = new Set();
    for (const id of options.avoid || []) {
      const k = ids.indexOf(id);
      if (k >= 0) closed.add(k + 1);
    }
    const nodePt = (i) => ({lon: graph.n[i][0], lat: graph.n[i][1]});
    const tell = options.progress || (() => {});
    const build = (a, b, head, tail, f0) => {
      const path = graph.between(a, b, closed, (f) => tell('net', f0 + f / 2));
      if (!path) return null;
      const pts = merged([
        {...from, fixed: true}, ...head.map((p) => ({...p, fixed: true, tss: true})),
        ...path.nodes.map(nodePt),
        ...tail.map((p) => ({...p, fixed: true, tss: true})), {...to, fixed: true}]);
      return {pts, passages: path.passages, length: lengthOf(pts)};
    };
    const plain = build(from, to, [], [], 0);
    if (!plain) return null;
    let route = plain;
    let schemes = [];
    const tss = options.tss === false ? null : options.schemes || null;
    if (tss) {
      const dep = tss.portChain(from, to, false);
      const arr = tss.portChain(to, from, true);
      if (dep || arr) {
        const a = dep ? dep.pts[dep.pts.length - 1] : from;
        const b = arr ? arr.pts[0] : to;
        const alt = build(a, b, dep ? dep.pts : [], arr ? arr.pts : [], 0.5);
        if (alt && alt.length < 1.15 * plain.length + 30) {
          route = alt;
          schemes = [...new Set([...(dep ? dep.areas : []), ...(arr ? arr.areas : [])])];
        }
      }
      tell('lanes', 0);
      route = {...route, pts: tss.fit(route.pts, options.depth ? null : land)};
      for (const p of route.pts) {
        if (!p.tss) continue;
        tss.al.forEach((ls, ai) => {
          if (!schemes.includes(ai) && tss.inside(ai, p.lon, p.lat)) schemes.push(ai);
        });
      }
    }
    // With depth data the stretches near shallow water are planned again, and the reduction keeps
    // to the depth barrier in place of the coarse land.
    let pts = route.pts;
    let depth = null;
    let barrier = null;
    if (options.depth) {
      const d = options.depth;
      tell('depth', 0);
      const r = d.refine(pts, {safety: options.safety, offing: options.offing});
      pts = r.points.map((p, k) => ({...p, fixed: k === 0 || k === r.points.length - 1}));
      depth = {refined: r.refined, blocked: r.blocked};
      const min = d.minClass(options.safety || 12);
      barrier = {count: (a, b) => d.unsafeCount(a, b, min)};
    }
    const tol = options.tolNm || (options.depth ? 3 : 6);
    tell('reduce', 0);
    const wps = reduce(pts, tol, tss, land, barrier).map((p) => ({lat: p.lat, lon: p.lon, tss: !!p.tss}));
    return {wps, passages: route.passages, tss: schemes, depth};
  }

  // The leg table of the plan's waypoints and the total distance.
  function legs(wps, etd, speed) {
    const rows = [];
    let cum = 0;
    let t = etd;
    const dists = [0];
    for (let k = 1; k < wps.length; k++) {
      dists.push(rhumb(wps[k - 1].lat, wps[k - 1].lon, wps[k].lat, wps[k].lon).dist);
    }
    const total = dists.reduce((a, b) => a + b, 0);
    wps.forEach((w, k) => {
      if (k === 0) {
        rows.push({i: 0, crs: null, dist: 0, cum: 0, togo: total, eta: etd, hrs: 0, speed: w.speed || speed || 12, gc: 0});
        return;
      }
      const p = wps[k - 1];
      const r = rhumb(p.lat, p.lon, w.lat, w.lon);
      const v = w.speed || speed || 12;
      const hrs = r.dist / v;
      cum += r.dist;
      t += hrs * 3600e3;
      rows.push({i: k, crs: r.crs, dist: r.dist, cum, togo: total - cum, eta: t, hrs, speed: v,
        gc: gcDist(p.lat, p.lon, w.lat, w.lon)});
    });
    return {rows, total};
  }

  // ---- plans, exchange formats, passage-plan standards

  const PASSAGES_CLOSED = ['northwest', 'bering', 'chili', 'corinth'];

  function blankPlan(now = Date.now()) {
    const hour = 3600e3;
    return {
      v: 1, name: 'New passage plan', autoName: true, vessel: '', author: '', from: null, to: null,
      etd: Math.floor(now / hour) * hour + hour + 24 * hour,
      defaults: {speed: 12, xtd: 0.5, radius: 0.5},
      avoid: PASSAGES_CLOSED.slice(), passages: [], wps: [], ship: {}, shipInfo: {},
      std: {ukc: {open: 50, coastal: 15, confined: 15, port: 10}, xtd: {open: 2, coastal: 1, confined: 0.5, port: 0.25},
        catzoc: 'B', air: 2},
      pilots: {dep: null, arr: null},
      opt: {etaHours: [72, 48, 24], noon: true, tz: true, zones: false, safety: '', offing: ''},
    };
  }

  // A plan file's text laid over a blank plan; throws "Not a Brinmar Navigator plan".
  function openPlan(text, now) {
    let o = null;
    try {
      o = JSON.parse(text);
    } catch (e) {
      o = null;
    }
    if (!o || typeof o !== 'object' || !Array.isArray(o.wps)) throw new Error('Not a Brinmar Navigator plan');
    return Object.assign(blankPlan(now), o);
  }

  function planFileName(name) {
    const s = String(name || '').replace(/[^\p{L}\p{N}_\- ]/gu, '').trim().replace(/ /g, '_');
    return Array.from(s).slice(0, 60).join('') || 'passage-plan';
  }

  const savePlan = (plan) => ({name: planFileName(plan.name) + '.bxnav.json', text: JSON.stringify(plan, null, 1)});

  // Position display: 51°57.2′N, 004°03.0′E; minutes that round to 60.0 carry.
  function fmtPos(v, lat) {
    const hemi = lat ? (v < 0 ? 'S' : 'N') : (v < 0 ? 'W' : 'E');
    let a = Math.abs(v);
    let deg = Math.floor(a);
    let min = Math.round((a - deg) * 600) / 10;
    if (min >= 60) {
      deg += 1;
      min = 0;
    }
    return String(deg).padStart(lat ? 2 : 3, '0') + '°' + min.toFixed(1).padStart(4, '0') + '′' + hemi;
  }
  const fmtLat = (v) => fmtPos(v, true);
  const fmtLon = (v) => fmtPos(wrapLon(v), false);

  // Typed latitude or longitude: degrees, minutes and seconds with a hemisphere letter that
  // suits the axis; null when refused.
  function parseCoord(text, isLat) {
    let t = String(text == null ? '' : text).toUpperCase().replace(/[°º′'’″"”,]/g, ' ').trim();
    let sign = 1;
    const m = /([NSEW])\s*$/.exec(t) || /^\s*([NSEW])/.exec(t);
    if (m) {
      const h = m[1];
      if (isLat ? !'NS'.includes(h) : !'EW'.includes(h)) return null;
      if (h === 'S' || h === 'W') sign = -1;
      t = t.replace(/[NSEW]/, ' ');
    }
    if (/[A-Z]/.test(t)) return null;
    const parts = t.split(/\s+/).filter(Boolean);
    if (!parts.length || parts.length > 3 || parts.some((x) => !/^[-+]?\d+(\.\d+)?$/.test(x))) return null;
    const n = parts.map(Number);
    if (n[0] < 0 || parts[0].startsWith('-')) {
      sign = -sign;
      n[0] = Math.abs(n[0]);
    }
    if ((n[1] !== undefined && (n[1] < 0 || n[1] >= 60)) || (n[2] !== undefined && (n[2] < 0 || n[2] >= 60))) return null;
    const v = n[0] + (n[1] || 0) / 60 + (n[2] || 0) / 3600;
    if (v > (isLat ? 90 : 180)) return null;
    return sign * v;
  }

  // Characters XML 1.0 allows, escaped for text and attributes.
  function xmlText(s) {
    return Array.from(String(s == null ? '' : s)).filter((c) => {
      const u = c.codePointAt(0);
      return u === 9 || u === 10 || u === 13 || (u >= 0x20 && u <= 0xd7ff) || (u >= 0xe000 && u <= 0xfffd) || u >= 0x10000;
    }).join('').replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&apos;');
  }

  const isoS = (ms) => new Date(Math.round(ms / 1000) * 1000).toISOString().replace('.000Z', 'Z');

  // The XTD of a leg without its own: the company standard of its area, else the default.
  function legXTD(plan, w) {
    const std = (plan.std && plan.std.xtd) || {};
    const byArea = w.area && std[w.area] !== undefined ? std[w.area] : null;
    const d = (plan.defaults && plan.defaults.xtd) || 0.5;
    return {p: w.xtdP != null ? w.xtdP : byArea != null ? byArea : d, s: w.xtdS != null ? w.xtdS : byArea != null ? byArea : d};
  }

  function toRTZ(plan) {
    const d = plan.defaults || {speed: 12, xtd: 0.5, radius: 0.5};
    const wps = plan.wps || [];
    const L = legs(wps, plan.etd, d.speed);
    const out = ['<?xml version="1.0" encoding="UTF-8"?>',
      '<route xmlns="http://www.cirm.org/RTZ/1/0" version="1.0">',
      '  <routeInfo routeName="' + xmlText(plan.name) + '" routeAuthor="' + xmlText(plan.author || '') +
        '" routeStatus="Draft - verify on ECDIS"' + (plan.vessel ? ' vesselName="' + xmlText(plan.vessel) + '"' : '') + '/>',
      '  <waypoints>',
      '    <defaultWaypoint radius="' + d.radius.toFixed(2) + '">',
      '      <leg starboardXTD="' + d.xtd.toFixed(2) + '" portsideXTD="' + d.xtd.toFixed(2) + '" geometryType="Loxodrome"/>',
      '    </defaultWaypoint>'];
    wps.forEach((w, k) => {
      const r = w.radius != null ? w.radius : d.radius;
      out.push('    <waypoint id="' + (k + 1) + '" name="' + xmlText(w.name || 'WP' + (k + 1)) + '" radius="' + r.toFixed(2) + '">');
      out.push('      <position lat="' + w.lat.toFixed(6) + '" lon="' + wrapLon(w.lon).toFixed(6) + '"/>');
      if (k > 0) {
        const x = legXTD(plan, w);
        out.push('      <leg starboardXTD="' + x.s.toFixed(2) + '" portsideXTD="' + x.p.toFixed(2) +
          '" geometryType="Loxodrome" speedMax="' + L.rows[k].speed.toFixed(1) + '"/>');
      }
      out.push('    </waypoint>');
    });
    out.push('  </waypoints>', '  <schedules>', '    <schedule id="1" name="Planned">', '      <calculated>');
    L.rows.forEach((row, k) => {
      out.push('        <scheduleElement waypointId="' + (k + 1) + '" ' +
        (k === 0 ? 'etd="' + isoS(row.eta) + '"' : 'eta="' + isoS(row.eta) + '" speed="' + row.speed.toFixed(1) + '"') + '/>');
    });
    out.push('      </calculated>', '    </schedule>', '  </schedules>', '</route>', '');
    return {name: planFileName(plan.name) + '.rtz', text: out.join('\n')};
  }

  // An RTZ text read with the page's XML parser (`parse` gives a Document or throws).
  function fromRTZ(text, parse) {
    let doc = null;
    try {
      doc = parse(text);
    } catch (e) {
      doc = null;
    }
    if (!doc || doc.getElementsByTagName('parsererror').length) throw new Error('This file is not valid XML');
    const byTag = (el, tag) => Array.from(el.getElementsByTagName('*')).filter((x) => x.localName === tag);
    const num = (el, a) => (el && el.getAttribute(a) !== null && el.getAttribute(a) !== '' ? Number(el.getAttribute(a)) : null);
    const info = byTag(doc, 'routeInfo')[0];
    const def = byTag(doc, 'defaultWaypoint')[0];
    const wps = [];
    for (const w of byTag(doc, 'waypoint')) {
      const pos = byTag(w, 'position')[0];
      const lat = num(pos, 'lat');
      const lon = num(pos, 'lon');
      if (lat === null || lon === null || !isFinite(lat) || !isFinite(lon)) throw new Error('No usable waypoints in this RTZ file');
      const leg = byTag(w, 'leg')[0];
      const o = {lat, lon, name: w.getAttribute('name') || ''};
      const r = num(w, 'radius');
      if (r !== null) o.radius = r;
      if (leg) {
        const p = num(leg, 'portsideXTD');
        const s = num(leg, 'starboardXTD');
        const v = num(leg, 'speedMax');
        if (p !== null) o.xtdP = p;
        if (s !== null) o.xtdS = s;
        if (v !== null) o.speed = v;
      }
      wps.push(o);
    }
    if (wps.length < 2) throw new Error('No usable waypoints in this RTZ file');
    return {
      name: (info && info.getAttribute('routeName')) || 'Imported route',
      radius: num(def, 'radius'),
      wps,
    };
  }

  // A CSV field: quoted when it holds a quote, comma or line break; a text that a spreadsheet
  // would run as a formula gets an apostrophe first.
  function csvField(v, text) {
    let s = v == null ? '' : String(v);
    if (text && /^[=+\-@]/.test(s)) s = "'" + s;
    return /[",\r\n]/.test(s) ? '"' + s.replace(/"/g, '""') + '"' : s;
  }

  function toCSV(plan, remarks = () => []) {
    const d = plan.defaults || {speed: 12, xtd: 0.5, radius: 0.5};
    const wps = plan.wps || [];
    const L = legs(wps, plan.etd, d.speed);
    const head = ['WP', 'Name', 'Lat', 'Lon', 'Lat (dec)', 'Lon (dec)', 'Course T', 'Dist NM', 'Cum NM', 'To go NM',
      'Speed kn', 'ETA UTC', 'XTD port NM', 'XTD stbd NM', 'Turn radius NM', 'Remarks'];
    const rows = [head.join(',')];
    wps.forEach((w, k) => {
      const r = L.rows[k];
      const x = legXTD(plan, w);
      const rem = [w.note, ...remarks(k)].filter((t) => t).join('; ');
      rows.push([k + 1, csvField(w.name || 'WP' + (k + 1), true), fmtLat(w.lat), fmtLon(w.lon), w.lat.toFixed(6),
        wrapLon(w.lon).toFixed(6), k ? r.crs.toFixed(1) : '', r.dist.toFixed(1), r.cum.toFixed(1), r.togo.toFixed(1),
        k ? r.speed.toFixed(1) : '', isoS(r.eta), k ? x.p : '', k ? x.s : '',
        w.radius != null ? w.radius : d.radius, csvField(rem, true)].join(','));
    });
    return {name: planFileName(plan.name) + '.csv', text: '\ufeff' + rows.join('\r\n') + '\r\n'};
  }

  const CATZOC = {A1: [1, 0.5], A2: [2, 1], B: [2, 1], C: [5, 2], D: [25, 0], U: [50, 0]};

  function blockCoef(ship) {
    if (ship.cb > 0) return ship.cb;
    const mean = (ship.dF + ship.dA) / 2;
    if (ship.disp > 0 && mean > 0 && ship.lbp > 0 && ship.beam > 0) return ship.disp / 1.025 / (mean * ship.lbp * ship.beam);
    return null;
  }

  // The under-keel clearance and air draught of a leg (its data on the waypoint at its end).
  function ukcLeg(ship, std, leg, speed) {
    if (!(ship.dF > 0 || ship.dA > 0)) return null;
    const confined = leg.area === 'confined' || leg.area === 'port';
    const stat = Math.max(ship.dF || 0, ship.dA || 0) + (ship.fwa || 0);
    const cb = blockCoef(ship);
    const squat = cb ? ((cb * speed * speed) / 100) * (confined ? 2 : 1) : 0;
    const heel = ((ship.heel || 0) * Math.PI) / 180;
    const sink = ((ship.beam || 0) / 2) * Math.sin(heel) + stat * Math.cos(heel) - stat;
    const eff = stat + squat + (leg.weather || 0) + sink;
    const pct = (std.ukc && std.ukc[leg.area || 'open']) || 10;
    const req = Math.max((pct / 100) * eff, std.ukcMinM || 0);
    const out = {stat, squat, sink, eff, req, safety: Math.ceil(eff + req - 1e-9)};
    if (leg.depth > 0) {
      const z = CATZOC[leg.catzoc] || CATZOC[std.catzoc] || CATZOC.B;
      const allow = leg.depth - ((z[0] / 100) * leg.depth + z[1]);
      out.ukc = allow - eff + (leg.tide || 0);
      out.ok = out.ukc - req > 0;
    }
    if (leg.overhead > 0 && ship.keel > 0) {
      const trim = ship.lbp > 0 ? ((ship.dF || 0) - (ship.dA || 0)) * ((ship.apDist || 0) / ship.lbp) : 0;
      const air = ship.keel - ((ship.dA || 0) + squat + trim);
      out.air = leg.overhead - (leg.tide || 0) - air;
      out.airOk = out.air >= (std.air != null ? std.air : 2);
    }
    return out;
  }

  return {R, wrapLon, dLon, mercY, gcDist, gcInitial, rhumb, xtdNm, Heap, Graph, Land, TSS, planRoute, legs,
    blankPlan, openPlan, planFileName, savePlan, fmtLat, fmtLon, parseCoord, xmlText, toRTZ, fromRTZ, csvField, toCSV,
    CATZOC, blockCoef, ukcLeg};
});
