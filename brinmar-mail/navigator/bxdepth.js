// Depth-aware re-planning on a one-arc-minute grid of depth classes: the stretches of a route
// near water shallower than the safety depth are planned again by A* so that they keep out of it
// and keep an offing. Tiles: 600 x 600 cells, 10° a side, keyed "tx_ty" (tx from 180° W
// eastwards, ty from 90° N southwards); a class 0 is land, 1..7 the bounds' classes, 8 deep.
(function (root, make) {
  if (typeof module === 'object' && module.exports) module.exports = make(require('./bxnav.js'));
  else root.BXDepth = make(root.BXNav);
})(typeof self !== 'undefined' ? self : this, function (BXNav) {
  'use strict';

  const {gcDist, wrapLon, dLon} = BXNav;
  const W = 21600;
  const Hh = 10800;
  const SIZE = 600;
  const MAX_WINDOW = 4e6;
  const MAX_EXPAND = 3e6;

  const cellX = (lon) => Math.floor((wrapLon(lon) + 180) * 60);
  const cellY = (lat) => Math.floor((90 - lat) * 60);
  const centre = (x, y) => ({lon: wrapLon(((x + 0.5) / 60) - 180), lat: 90 - (y + 0.5) / 60});
  const nm = (a, b) => gcDist(a.lat, a.lon, b.lat, b.lon);

  // The safety depth when the officer leaves it empty: 1.2 x the deepest draught, at least that
  // draught + 2 m, to 0.1 m.
  function safetyDepth(ship) {
    const d = Math.max(ship.dF || 0, ship.dA || 0) || ship.sDraft || 10;
    return Math.round(Math.max(d * 1.2, d + 2) * 10) / 10;
  }

  class Depth {
    // decode(key) gives the tile's 360,000 classes (row 0 north, column 0 west) or null.
    constructor(index, decode) {
      this.index = index || {tiles: {}};
      this.bounds = this.index.bounds || [0, 5, 10, 15, 20, 30, 50, 100];
      this.decode = decode || (() => null);
      this.tiles = new Map();
    }

    load(key) {
      if (this.tiles.has(key)) return this.tiles.get(key);
      const kind = this.index.tiles[key];
      let t = null;
      if (kind === 'deep') t = 8;
      else if (kind === 'land') t = 0;
      else if (kind === 't') {
        try {
          t = this.decode(key);
        } catch (e) {
          t = null;
        }
        if (!t || t.length !== SIZE * SIZE) return null;  // forgotten: tried again next time
      } else {
        t = 8;
      }
      this.tiles.set(key, t);
      return t;
    }

    ensure(x0, y0, x1, y1) {
      for (let ty = Math.max(0, Math.floor(y0 / SIZE)); ty <= Math.min(17, Math.floor(y1 / SIZE)); ty++) {
        for (let tx = Math.floor(x0 / SIZE); tx <= Math.floor(x1 / SIZE); tx++) this.load((((tx % 36) + 36) % 36) + '_' + ty);
      }
    }

    ensureAlong(points, marginCells) {
      points.forEach((p, k) => {
        if (k % 5) return;
        const x = cellX(p.lon);
        const y = cellY(p.lat);
        const wx = Math.ceil(marginCells / Math.max(0.15, Math.cos((p.lat * Math.PI) / 180)));
        this.ensure(x - wx, y - marginCells, x + wx, y + marginCells);
      });
    }

    cls(x, y) {
      if (y < 0 || y >= Hh) return 0;
      x = ((x % W) + W) % W;
      const t = this.tiles.get(Math.floor(x / SIZE) + '_' + Math.floor(y / SIZE));
      if (t === undefined || t === null) return 8;
      if (typeof t === 'number') return t;
      return t[(y % SIZE) * SIZE + (x % SIZE)];
    }

    minClass(safety) {
      for (let k = 1; k <= 7; k++) if (this.bounds[k - 1] >= safety) return k;
      return 8;
    }

    unsafeNear(x, y, r, min) {
      for (let dy = -r; dy <= r; dy += 2) {
        for (let dx = -r; dx <= r; dx += 2) if (this.cls(x + dx, y + dy) < min) return true;
      }
      return false;
    }

    unsafeCount(a, b, min) {
      const d = nm(a, b);
      const n = Math.max(1, Math.ceil(d / 0.5));
      let c = 0;
      const dl = dLon(a.lon, b.lon);
      for (let k = 0; k <= n; k++) {
        const t = k / n;
        if (this.cls(cellX(a.lon + t * dl), cellY(a.lat + t * (b.lat - a.lat))) < min) c++;
      }
      return c;
    }

    // Re-plans the critical stretches of `points` ({lat, lon, tss}); {points, refined, blocked}.
    refine(points, opt = {}) {
      const safety = opt.safety || 12;
      const offing = opt.offing || 2;
      const corridor = opt.corridor || 25;
      const min = this.minClass(safety);
      // continuous longitudes, samples every nautical mile
      const pts = [];
      let lonU = points[0].lon;
      points.forEach((p, k) => {
        if (k) lonU += dLon(points[k - 1].lon, p.lon);
        pts.push({...p, lon: lonU});
      });
      const samples = [];
      for (let k = 0; k < pts.length; k++) {
        const p = pts[k];
        samples.push({lat: p.lat, lon: p.lon, vertex: true, lane: !!p.tss, tss: p.tss});
        if (k === pts.length - 1) break;
        const q = pts[k + 1];
        const d = nm(p, q);
        const n = d > 2500 ? 1 : Math.max(1, Math.floor(d));
        const lane = !!p.tss && !!q.tss;
        for (let i = 1; i < n; i++) {
          const t = i / n;
          samples.push({lat: p.lat + t * (q.lat - p.lat), lon: p.lon + t * (q.lon - p.lon), lane});
        }
      }
      this.ensureAlong(samples, corridor + 5);
      const r = Math.round(2 * offing + 6);
      const crit = samples.map((s) => !s.lane && this.unsafeNear(cellX(s.lon), cellY(s.lat), r, min));
      // runs of critical samples, widened by up to 15 samples each side and merged when close
      let runs = [];
      for (let i = 0; i < samples.length; i++) {
        if (!crit[i]) continue;
        let j = i;
        while (j + 1 < samples.length && crit[j + 1]) j++;
        let a = i;
        for (let k = 0; k < 15 && a > 0 && !samples[a - 1].lane; k++) a--;
        if (a > 0 && samples[a - 1].lane) a--;  // ends on the lane's end sample
        let b = j;
        for (let k = 0; k < 15 && b < samples.length - 1 && !samples[b + 1].lane; k++) b++;
        if (b < samples.length - 1 && samples[b + 1].lane) b++;
        runs.push([a, b]);
        i = j;
      }
      runs = runs.reduce((out, run) => {
        const last = out[out.length - 1];
        if (last && run[0] - last[1] < 5) last[1] = Math.max(last[1], run[1]);
        else out.push(run);
        return out;
      }, []);
      let refined = 0;
      let blocked = 0;
      const out = [];
      let i = 0;
      for (const [a, b] of runs) {
        for (; i < a; i++) if (samples[i].vertex) out.push(samples[i]);
        out.push(samples[a]);
        const path = this.astar(samples.slice(a, b + 1), {min, offing, corridor});
        if (path) {
          refined++;
          out.push(...path.slice(1, -1));
        } else {
          blocked++;
          out.push(...samples.slice(a + 1, b));
        }
        out.push(samples[b]);
        i = b + 1;
      }
      for (; i < samples.length; i++) if (samples[i].vertex) out.push(samples[i]);
      const kept = [];
      for (const p of out) {
        if (kept.length && nm(kept[kept.length - 1], p) < 0.2) continue;
        kept.push(p);
      }
      return {points: kept.map((p) => ({lat: p.lat, lon: wrapLon(p.lon), tss: !!p.tss})), refined, blocked};
    }

    // A* over the stretch's window; the new points between its ends, or null.
    astar(stretch, opt) {
      const {min, offing, corridor} = opt;
      const xs = stretch.map((s) => Math.floor((s.lon + 180) * 60));
      const ys = stretch.map((s) => cellY(s.lat));
      const midLat = stretch[Math.floor(stretch.length / 2)].lat;
      const cosM = Math.max(0.15, Math.cos((midLat * Math.PI) / 180));
      const cx = Math.ceil(corridor / cosM);
      const x0 = Math.min(...xs) - cx;
      const x1 = Math.max(...xs) + cx;
      const y0 = Math.max(0, Math.min(...ys) - corridor);
      const y1 = Math.min(Hh - 1, Math.max(...ys) + corridor);
      const w = x1 - x0 + 1;
      const h = y1 - y0 + 1;
      if (w * h > MAX_WINDOW) return null;
      this.ensure(x0, y0, x1, y1);
      const idx = (x, y) => (y - y0) * w + (x - x0);
      // the stretch's own line and the corridor around it (4-neighbour breadth-first)
      const own = new Uint8Array(w * h);
      const dist = new Int32Array(w * h).fill(-1);
      const queue = [];
      for (let k = 1; k < stretch.length; k++) {
        const n = Math.max(Math.abs(xs[k] - xs[k - 1]), Math.abs(ys[k] - ys[k - 1]), 1);
        for (let i = 0; i <= n; i++) {
          const x = Math.round(xs[k - 1] + ((xs[k] - xs[k - 1]) * i) / n);
          const y = Math.round(ys[k - 1] + ((ys[k] - ys[k - 1]) * i) / n);
          const c = idx(x, y);
          if (!own[c]) {
            own[c] = 1;
            dist[c] = 0;
            queue.push(c);
          }
        }
      }
      for (let q = 0; q < queue.length; q++) {
        const c = queue[q];
        if (dist[c] >= corridor) continue;
        const x = (c % w) + x0;
        const y = Math.floor(c / w) + y0;
        for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
          const nx = x + dx;
          const ny = y + dy;
          if (nx < x0 || nx > x1 || ny < y0 || ny > y1) continue;
          const n = idx(nx, ny);
          if (dist[n] < 0) {
            dist[n] = dist[c] + 1;
            queue.push(n);
          }
        }
      }
      const pass = new Uint8Array(w * h);
      const unsafe = [];
      for (let c = 0; c < w * h; c++) {
        const x = (c % w) + x0;
        const y = Math.floor(c / w) + y0;
        const safe = this.cls(x, y) >= min;
        if (dist[c] >= 0 && (safe || own[c])) pass[c] = 1;
        if (!safe) unsafe.push(c);
      }
      // distance from unsafe water (8-neighbour), up to 3 x offing + 1 cells
      const lim = Math.ceil(3 * offing + 1);
      const off = new Int32Array(w * h).fill(lim + 1);
      const q2 = [];
      for (const c of unsafe) {
        off[c] = 0;
        q2.push(c);
      }
      for (let q = 0; q < q2.length; q++) {
        const c = q2[q];
        if (off[c] >= lim) continue;
        const x = c % w;
        const y = Math.floor(c / w);
        for (let dy = -1; dy <= 1; dy++) {
          for (let dx = -1; dx <= 1; dx++) {
            const nx = x + dx;
            const ny = y + dy;
            if ((!dx && !dy) || nx < 0 || nx >= w || ny < 0 || ny >= h) continue;
            const n = ny * w + nx;
            if (off[n] > off[c] + 1) {
              off[n] = off[c] + 1;
              q2.push(n);
            }
          }
        }
      }
      const cosOf = (y) => Math.max(Math.cos(((90 - (y + 0.5) / 60) * Math.PI) / 180), 0.6);
      const penalty = (c) => {
        if (own[c] && this.cls((c % w) + x0, Math.floor(c / w) + y0) < min) return 2;
        const dNm = off[c] * cosOf(Math.floor(c / w) + y0);
        if (dNm < offing) return 1.5 * (1 - dNm / offing) + 0.5;
        if (dNm < 2 * offing) return 0.15;
        return 0;
      };
      const nearestPass = (x, y) => {
        for (let r = 0; r <= 20; r++) {
          let best = -1;
          let bd = Infinity;
          for (let dy = -r; dy <= r; dy++) {
            for (let dx = -r; dx <= r; dx++) {
              if (Math.max(Math.abs(dx), Math.abs(dy)) !== r) continue;
              const nx = x + dx;
              const ny = y + dy;
              if (nx < x0 || nx > x1 || ny < y0 || ny > y1) continue;
              const c = idx(nx, ny);
              if (pass[c] && dx * dx + dy * dy < bd) {
                bd = dx * dx + dy * dy;
                best = c;
              }
            }
          }
          if (best >= 0) return best;
        }
        return -1;
      };
      const start = nearestPass(xs[0], ys[0]);
      const goal = nearestPass(xs[xs.length - 1], ys[ys.length - 1]);
      if (start < 0 || goal < 0) return null;
      const gx = goal % w;
      const gy = Math.floor(goal / w);
      const cosY = cosOf(Math.floor((y0 + y1) / 2));
      const hOf = (c) => Math.hypot(((c % w) - gx) * cosY, Math.floor(c / w) - gy);
      const g = new Float64Array(w * h).fill(Infinity);
      const prev = new Int32Array(w * h).fill(-1);
      const heap = [];
      const push = (f, c) => {
        heap.push([f, c]);
        let i = heap.length - 1;
        while (i > 0) {
          const p = (i - 1) >> 1;
          if (heap[p][0] <= heap[i][0]) break;
          [heap[p], heap[i]] = [heap[i], heap[p]];
          i = p;
        }
      };
      const pop = () => {
        const top = heap[0];
        const last = heap.pop();
        if (heap.length) {
          heap[0] = last;
          let i = 0;
          for (;;) {
            const l = 2 * i + 1;
            const r = l + 1;
            let m = i;
            if (l < heap.length && heap[l][0] < heap[m][0]) m = l;
            if (r < heap.length && heap[r][0] < heap[m][0]) m = r;
            if (m === i) break;
            [heap[m], heap[i]] = [heap[i], heap[m]];
            i = m;
          }
        }
        return top;
      };
      const MOVES = [[1, 0], [-1, 0], [0, 1], [0, -1], [1, 1], [1, -1], [-1, 1], [-1, -1],
        [2, 1], [2, -1], [-2, 1], [-2, -1], [1, 2], [1, -2], [-1, 2], [-1, -2]];
      const ok = (x, y) => x >= 0 && x < w && y >= 0 && y < h && pass[y * w + x];
      g[start] = 0;
      push(hOf(start), start);
      let expanded = 0;
      let found = false;
      while (heap.length) {
        const [, c] = pop();
        if (c === goal) {
          found = true;
          break;
        }
        if (++expanded > MAX_EXPAND) return null;
        const x = c % w;
        const y = Math.floor(c / w);
        for (const [dx, dy] of MOVES) {
          const nx = x + dx;
          const ny = y + dy;
          if (!ok(nx, ny)) continue;
          if (Math.abs(dx) === 1 && Math.abs(dy) === 1 && !(ok(x + dx, y) && ok(x, y + dy))) continue;
          if (Math.abs(dx) + Math.abs(dy) === 3) {
            // a knight's move passes the two cells beside its line
            const ax = Math.abs(dx) === 2 ? x + dx / 2 : x;
            const ay = Math.abs(dy) === 2 ? y + dy / 2 : y;
            const bx = Math.abs(dx) === 2 ? x + dx / 2 : x + dx;
            const by = Math.abs(dy) === 2 ? y + dy / 2 : y + dy;
            if (!ok(ax, ay) || !ok(bx, by)) continue;
          }
          const n = ny * w + nx;
          const cost = g[c] + Math.hypot(dx * cosY, dy) * (1 + penalty(n));
          if (cost < g[n]) {
            g[n] = cost;
            prev[n] = c;
            push(cost + hOf(n), n);
          }
        }
      }
      if (!found) return null;
      const cells = [goal];
      while (cells[cells.length - 1] !== start) cells.push(prev[cells[cells.length - 1]]);
      cells.reverse();
      // straighten: the farthest later cell in line of sight on passable cells keeping the offing
      const need = (c) => Math.min(off[c], lim);
      const sight = (a, b) => {
        const ax = a % w, ay = Math.floor(a / w), bx = b % w, by = Math.floor(b / w);
        const n = Math.max(Math.abs(bx - ax), Math.abs(by - ay), 1);
        const keep = Math.min(need(a), need(b));
        for (let i = 0; i <= n; i++) {
          const c = Math.round(ay + ((by - ay) * i) / n) * w + Math.round(ax + ((bx - ax) * i) / n);
          if (!pass[c] || need(c) < keep) return false;
        }
        return true;
      };
      const kept = [cells[0]];
      let k = 0;
      while (k < cells.length - 1) {
        let j = cells.length - 1;
        while (j > k + 1 && !sight(cells[k], cells[j])) j--;
        kept.push(cells[j]);
        k = j;
      }
      const path = kept.map((c) => {
        const p = centre((c % w) + x0, Math.floor(c / w) + y0);
        return {lat: p.lat, lon: p.lon};
      });
      path[0] = {lat: stretch[0].lat, lon: stretch[0].lon};
      path[path.length - 1] = {lat: stretch[stretch.length - 1].lat, lon: stretch[stretch.length - 1].lon};
      return path;
    }
  }

  // Removes out-and-back spikes: a waypoint where the route turns back by 135° or more, when its
  // neighbours lie within 0.75 of the longer leg and the shortcut passes `clear(a, c, k, b)` (b the
  // turning point at k); a shortcut under 0.1 NM takes the repeated point too.
  function tidySpikes(wps, clear = () => true) {
    let out = wps.slice();
    for (let pass = 0; pass < 50; pass++) {
      let changed = false;
      for (let k = 1; k < out.length - 1; k++) {
        const a = out[k - 1];
        const b = out[k];
        const c = out[k + 1];
        const c1 = BXNav.rhumb(a.lat, a.lon, b.lat, b.lon);
        const c2 = BXNav.rhumb(b.lat, b.lon, c.lat, c.lon);
        const turn = Math.abs(((c2.crs - c1.crs + 540) % 360) - 180);
        const gap = nm(a, c);
        if (turn < 135 || gap > 0.75 * Math.max(c1.dist, c2.dist) || !clear(a, c, k, b)) continue;
        // a return within 0.1 NM repeats a point: it goes too, the route's own ends stay
        if (gap < 0.1 && k + 1 < out.length - 1) out.splice(k, 2);
        else if (gap < 0.1 && k - 1 > 0) out.splice(k - 1, 2);
        else out.splice(k, 1);
        changed = true;
        break;
      }
      if (!changed) break;
    }
    return out;
  }

  return {Depth, safetyDepth, tidySpikes, cellX, cellY, SIZE};
});
