// Detailed land in 10-degree tiles: the tile decoder, point and leg tests against the coast,
// and the coastline runs for drawing. Touches no page element, so it runs outside a browser.
(function (root) {
  'use strict';

  const RAD = Math.PI / 180;
  const CHUNK = 64;

  function mercM(lat) {
    const p = Math.max(-89.5, Math.min(89.5, lat));
    return Math.log(Math.tan(Math.PI / 4 + (p * RAD) / 2));
  }

  function wrapLon(lon) {
    return ((((lon + 180) % 360) + 360) % 360) - 180;
  }

  const B64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const B64V = new Int16Array(128).fill(-1);
  for (let i = 0; i < 64; i++) B64V[B64.charCodeAt(i)] = i;

  // Standard base64 with padding to bytes; throws on a character outside the alphabet.
  function b64bytes(text) {
    const s = String(text).replace(/[\s=]+$/g, '').replace(/\s+/g, '');
    const out = new Uint8Array(Math.floor((s.length * 3) / 4));
    let bits = 0, acc = 0, o = 0;
    for (let i = 0; i < s.length; i++) {
      const c = s.charCodeAt(i);
      const v = c < 128 ? B64V[c] : -1;
      if (v < 0) throw new Error('bad base64');
      acc = (acc << 6) | v;
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out[o++] = (acc >> bits) & 255;
      }
    }
    return o === out.length ? out : out.subarray(0, o);
  }

  // The tile format: LEB128 counts, first point plain, then zigzag deltas.
  function decode(bytes, x0, y0, T, Q) {
    const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    let p = 0;
    const uv = () => {
      let v = 0, mul = 1, c;
      do {
        if (p >= b.length) throw new Error('tile truncated');
        c = b[p++];
        v += (c & 127) * mul;
        mul *= 128;
      } while (c & 128);
      return v;
    };
    const zz = () => {
      const v = uv();
      return v % 2 === 0 ? v / 2 : -(v + 1) / 2;
    };
    const step = T / Q;
    const polys = [];
    const np = uv();
    for (let k = 0; k < np; k++) {
      const nr = uv();
      const rings = [];
      for (let r = 0; r < nr; r++) {
        const n = uv();
        const qx = new Int32Array(n), qy = new Int32Array(n);
        let x = 0, y = 0;
        for (let i = 0; i < n; i++) {
          if (i === 0) {
            x = uv();
            y = uv();
          } else {
            x += zz();
            y += zz();
          }
          qx[i] = x;
          qy[i] = y;
        }
        rings.push(makeRing(qx, qy, x0, y0, step, Q));
      }
      const bb = rings.length ? rings[0].bb.slice() : [0, 0, 0, 0];
      polys.push({bb, rings});
    }
    return {x0, y0, polys};
  }

  function makeRing(qx, qy, x0, y0, step, Q) {
    const n = qx.length;
    const x = new Float64Array(n), y = new Float64Array(n), m = new Float64Array(n);
    const e = new Uint8Array(n);
    const bb = [Infinity, Infinity, -Infinity, -Infinity];
    for (let i = 0; i < n; i++) {
      x[i] = x0 + qx[i] * step;
      y[i] = y0 + qy[i] * step;
      m[i] = mercM(y[i]);
      if (x[i] < bb[0]) bb[0] = x[i];
      if (y[i] < bb[1]) bb[1] = y[i];
      if (x[i] > bb[2]) bb[2] = x[i];
      if (y[i] > bb[3]) bb[3] = y[i];
      const j = (i + 1) % n;
      const ax = qx[i], ay = qy[i], bx = qx[j], by = qy[j];
      if ((ax === bx && (ax === 0 || ax === Q)) || (ay === by && (ay === 0 || ay === Q))) e[i] = 1;
    }
    const nc = Math.ceil(n / CHUNK);
    const cb = new Float64Array(nc * 4);
    for (let c = 0; c < nc; c++) {
      let a = Infinity, s = Infinity, z = -Infinity, w = -Infinity;
      const end = Math.min(n, (c + 1) * CHUNK);
      for (let i = c * CHUNK; i < end; i++) {
        for (const k of [i, (i + 1) % n]) {
          if (x[k] < a) a = x[k];
          if (x[k] > z) z = x[k];
          if (m[k] < s) s = m[k];
          if (m[k] > w) w = m[k];
        }
      }
      cb[c * 4] = a;
      cb[c * 4 + 1] = s;
      cb[c * 4 + 2] = z;
      cb[c * 4 + 3] = w;
    }
    return {n, x, y, m, e, cb, bb};
  }

  // Even-odd ray test of one ring, eastward from the point.
  function inRing(r, lon, lat) {
    if (lon < r.bb[0] || lon > r.bb[2] || lat < r.bb[1] || lat > r.bb[3]) return false;
    const pm = mercM(lat);
    let inside = false;
    const n = r.n;
    for (let c = 0; c * CHUNK < n; c++) {
      if (r.cb[c * 4 + 2] < lon || r.cb[c * 4 + 1] > pm || r.cb[c * 4 + 3] < pm) continue;
      const end = Math.min(n, (c + 1) * CHUNK);
      for (let i = c * CHUNK; i < end; i++) {
        const j = (i + 1) % n;
        const yi = r.y[i], yj = r.y[j];
        if (yi > lat === yj > lat) continue;
        const xc = r.x[i] + ((lat - yi) * (r.x[j] - r.x[i])) / (yj - yi);
        if (lon < xc) inside = !inside;
      }
    }
    return inside;
  }

  // Each part of every ring between border cuts, as [lat, lon] points; a ring without cuts is
  // one closed run.
  function coastRuns(tile) {
    const runs = [];
    for (const poly of tile.polys) {
      for (const r of poly.rings) {
        const n = r.n;
        if (n < 2) continue;
        let first = -1;
        for (let i = 0; i < n; i++) if (r.e[i]) { first = i; break; }
        if (first < 0) {
          const run = [];
          for (let i = 0; i < n; i++) run.push([r.y[i], r.x[i]]);
          run.push([r.y[0], r.x[0]]);
          runs.push(run);
          continue;
        }
        let run = null;
        for (let s = 1; s <= n; s++) {
          const i = (first + s) % n;  // point i; edge i leaves it
          if (!run) run = [[r.y[i], r.x[i]]];
          if (r.e[i]) {
            if (run.length > 1) runs.push(run);
            run = null;
          } else {
            const j = (i + 1) % n;
            run.push([r.y[j], r.x[j]]);
          }
        }
        if (run && run.length > 1) runs.push(run);
      }
    }
    return runs;
  }

  function Land10(index, load) {
    if (!(this instanceof Land10)) return new Land10(index, load);
    const ix = index || {};
    this.T = ix.tile || 10;
    this.Q = ix.q;
    this.has = ix.tiles || {};
    this.loadFn = load;
    this.tiles = {};
    this.pending = {};
  }

  Land10.prototype.keyOf = function (lat, lon) {
    const T = this.T;
    const l = wrapLon(lon);
    const cx = Math.min(180 - T, Math.floor((l + 180) / T) * T - 180);
    const cy = Math.max(-90, Math.min(90 - T, Math.floor((lat + 90) / T) * T - 90));
    return cx + '_' + cy;
  };

  Land10.prototype.ready = function (key) {
    return !this.has[key] || !!this.tiles[key];
  };

  Land10.prototype.tile = function (key) {
    return this.tiles[key] || null;
  };

  // The decoded tile as a promise; null for a tile without land.
  Land10.prototype.load = function (key) {
    if (!this.has[key]) return null;
    if (this.tiles[key]) return Promise.resolve(this.tiles[key]);
    if (this.pending[key]) return this.pending[key];
    const [cx, cy] = key.split('_').map(Number);
    const p = Promise.resolve()
      .then(() => this.loadFn(key))
      .then((v) => {
        const bytes = typeof v === 'string' ? b64bytes(v) : v instanceof ArrayBuffer ? new Uint8Array(v) : v;
        const t = decode(bytes, cx, cy, this.T, this.Q);
        this.tiles[key] = t;
        delete this.pending[key];
        return t;
      })
      .catch((err) => {
        delete this.pending[key];
        throw err;
      });
    this.pending[key] = p;
    return p;
  };

  // A tile decoded elsewhere (by a worker of the page) taken as loaded.
  Land10.prototype.put = function (key, tile) {
    if (this.has[key] && tile && !this.tiles[key]) this.tiles[key] = tile;
  };

  Land10.prototype.keysAround = function (lat, lon, nm) {
    const T = this.T;
    const dLat = nm / 60;
    const hi = Math.min(89, Math.max(Math.abs(lat - dLat), Math.abs(lat + dLat)));
    const dLon = Math.min(180, dLat / Math.max(0.05, Math.cos(hi * RAD)));
    const s = Math.max(-90, lat - dLat), n = Math.min(90, lat + dLat);
    const out = [];
    const seen = {};
    for (let y = Math.floor((s + 90) / T) * T - 90; y <= n && y < 90; y += T) {
      for (let x = Math.floor((lon - dLon + 180) / T) * T - 180; x <= lon + dLon; x += T) {
        const k = this.keyOf(y, x);
        if (!seen[k] && this.has[k]) {
          seen[k] = 1;
          out.push(k);
        }
      }
    }
    return out;
  };

  Land10.prototype.ensureAround = function (lat, lon, nm) {
    return Promise.all(this.keysAround(lat, lon, nm).map((k) => this.load(k)));
  };

  // false at sea, null while the tile is not loaded, true on land (inside an outer ring and
  // none of its holes).
  Land10.prototype.onLand = function (lat, lon) {
    const key = this.keyOf(lat, lon);
    if (!this.has[key]) return false;
    const t = this.tiles[key];
    if (!t) return null;
    const l = wrapLon(lon);
    for (const poly of t.polys) {
      const bb = poly.bb;
      if (l < bb[0] || l > bb[2] || lat < bb[1] || lat > bb[3]) continue;
      if (!inRing(poly.rings[0], l, lat)) continue;
      let hole = false;
      for (let h = 1; h < poly.rings.length && !hole; h++) hole = inRing(poly.rings[h], l, lat);
      if (!hole) return true;
    }
    return false;
  };

  // cb(x, y, ux, uy, d): the nearest point of each coast edge within maxNm, in NM east and
  // north of the point, the edge's unit direction and the distance.
  Land10.prototype.eachCoast = function (lat, lon, maxNm, cb) {
    const cosφ = Math.max(0.02, Math.cos(lat * RAD));
    const kx = 60 * cosφ;
    const dLat = maxNm / 60, dLon = maxNm / kx;
    for (const key of this.keysAround(lat, lon, maxNm)) {
      const t = this.tiles[key];
      if (!t) continue;
      let shift = 0;
      if (t.x0 - lon > 180) shift = -360;
      else if (lon - (t.x0 + this.T) > 180) shift = 360;
      for (const poly of t.polys) {
        for (const r of poly.rings) {
          const n = r.n;
          for (let c = 0; c * CHUNK < n; c++) {
            const a = r.cb[c * 4] + shift, z = r.cb[c * 4 + 2] + shift;
            if (a > lon + dLon || z < lon - dLon) continue;
            if (invM(r.cb[c * 4 + 1]) > lat + dLat || invM(r.cb[c * 4 + 3]) < lat - dLat) continue;
            const end = Math.min(n, (c + 1) * CHUNK);
            for (let i = c * CHUNK; i < end; i++) {
              if (r.e[i]) continue;
              const j = (i + 1) % n;
              const ax = (r.x[i] + shift - lon) * kx, ay = (r.y[i] - lat) * 60;
              const bx = (r.x[j] + shift - lon) * kx, by = (r.y[j] - lat) * 60;
              const ex = bx - ax, ey = by - ay;
              const L2 = ex * ex + ey * ey;
              let u = L2 > 0 ? -(ax * ex + ay * ey) / L2 : 0;
              u = Math.max(0, Math.min(1, u));
              const px = ax + u * ex, py = ay + u * ey;
              const d = Math.hypot(px, py);
              if (d > maxNm) continue;
              const L = Math.sqrt(L2) || 1;
              cb(px, py, ex / L, ey / L, d);
            }
          }
        }
      }
    }
  };

  function invM(m) {
    return (2 * Math.atan(Math.exp(m)) - Math.PI / 2) / RAD;
  }

  Land10.prototype.nearestCoast = function (lat, lon, maxNm) {
    let best = null;
    this.eachCoast(lat, lon, maxNm, (x, y, ux, uy, d) => {
      if (!best || d < best.d) best = {d, x, y, ux, uy};
    });
    if (!best) return null;
    const kx = 60 * Math.max(0.02, Math.cos(lat * RAD));
    best.lat = lat + best.y / 60;
    best.lon = wrapLon(lon + best.x / kx);
    return best;
  };

  // A point in open water near a point on land: {lat, lon, moved, clear}; null when none.
  Land10.prototype.toWater = function (lat, lon, maxNm, offNm) {
    const max = maxNm > 0 ? maxNm : 60, off = offNm > 0 ? offNm : 0.2;
    if (this.onLand(lat, lon) !== true) return {lat, lon, moved: 0, clear: null};
    const pts = [];
    this.eachCoast(lat, lon, max, (x, y, ux, uy, d) => pts.push({x, y, ux, uy, d}));
    pts.sort((a, b) => a.d - b.d);
    const kx = 60 * Math.max(0.02, Math.cos(lat * RAD));
    const tried = [];
    for (const p of pts) {
      if (tried.length >= 400) break;
      if (tried.some((q) => Math.hypot(q.x - p.x, q.y - p.y) < 0.25)) continue;
      tried.push(p);
      const away = p.d > 1e-9 ? [p.x / p.d, p.y / p.d] : [-p.uy, p.ux];
      const dirs = [away, [-p.uy, p.ux], [p.uy, -p.ux]];
      for (const dist of [off, 2 * off]) {
        for (const [dx, dy] of dirs) {
          const X = p.x + dx * dist, Y = p.y + dy * dist;
          const la = lat + Y / 60, lo = wrapLon(lon + X / kx);
          if (this.onLand(la, lo) !== false) continue;
          if (this.nearestCoast(la, lo, 0.6 * off)) continue;
          const near = this.nearestCoast(la, lo, 10 * off);
          return {lat: la, lon: lo, moved: Math.hypot(X, Y), clear: near ? near.d : 10 * off};
        }
      }
    }
    return null;
  };

  // The leg cut at the tile borders it crosses: pieces {t0, t1, key, shift} along the leg
  // (0..1), in longitude and Mercator y unwrapped from its start.
  Land10.prototype.legSpans = function (lat1, lon1, lat2, lon2) {
    const T = this.T;
    let dl = lon2 - lon1;
    while (dl > 180) dl -= 360;
    while (dl < -180) dl += 360;
    const xa = lon1, xb = lon1 + dl, ma = mercM(lat1), mb = mercM(lat2);
    const ts = [0, 1];
    if (xb !== xa) {
      const lo = Math.min(xa, xb), hi = Math.max(xa, xb);
      for (let x = Math.ceil(lo / T) * T; x < hi; x += T) if (x > lo) ts.push((x - xa) / (xb - xa));
    }
    if (mb !== ma) {
      for (let y = -80; y <= 80; y += T) {
        const m = mercM(y);
        const t = (m - ma) / (mb - ma);
        if (t > 0 && t < 1) ts.push(t);
      }
    }
    ts.sort((a, b) => a - b);
    const out = [];
    for (let i = 0; i + 1 < ts.length; i++) {
      const t0 = ts[i], t1 = ts[i + 1];
      if (t1 - t0 < 1e-12) continue;
      const tm = (t0 + t1) / 2;
      const x = xa + tm * (xb - xa);
      const lat = invM(ma + tm * (mb - ma));
      out.push({t0, t1, key: this.keyOf(lat, x), shift: wrapLon(x) - x});
    }
    return out;
  };

  Land10.prototype.legKeys = function (lat1, lon1, lat2, lon2) {
    const keys = [];
    for (const s of this.legSpans(lat1, lon1, lat2, lon2)) if (this.has[s.key] && !keys.includes(s.key)) keys.push(s.key);
    return keys;
  };

  // The stretches of the leg over land as [t0, t1] pairs, merged; null when a tile is missing.
  Land10.prototype.landStretches = function (lat1, lon1, lat2, lon2, spans) {
    let dl = lon2 - lon1;
    while (dl > 180) dl -= 360;
    while (dl < -180) dl += 360;
    const xa = lon1, xb = lon1 + dl, ma = mercM(lat1), mb = mercM(lat2);
    const out = [];
    const add = (a, b) => {
      if (b <= a) return;
      const last = out[out.length - 1];
      if (last && a - last[1] < 1e-9) last[1] = b;
      else out.push([a, b]);
    };
    for (const s of spans || this.legSpans(lat1, lon1, lat2, lon2)) {
      if (!this.has[s.key]) continue;
      const t = this.tiles[s.key];
      if (!t) return null;
      const px = (u) => xa + u * (xb - xa) + s.shift, pm = (u) => ma + u * (mb - ma);
      const Ax = px(s.t0), Am = pm(s.t0), Bx = px(s.t1), Bm = pm(s.t1);
      const cuts = [];
      const minX = Math.min(Ax, Bx), maxX = Math.max(Ax, Bx), minM = Math.min(Am, Bm), maxM = Math.max(Am, Bm);
      for (const poly of t.polys) {
        for (const r of poly.rings) {
          const n = r.n;
          for (let c = 0; c * CHUNK < n; c++) {
            if (r.cb[c * 4] > maxX || r.cb[c * 4 + 2] < minX || r.cb[c * 4 + 1] > maxM || r.cb[c * 4 + 3] < minM) continue;
            const end = Math.min(n, (c + 1) * CHUNK);
            for (let i = c * CHUNK; i < end; i++) {
              if (r.e[i]) continue;
              const j = (i + 1) % n;
              const u = segCross(Ax, Am, Bx, Bm, r.x[i], r.m[i], r.x[j], r.m[j]);
              if (u !== null) cuts.push(s.t0 + u * (s.t1 - s.t0));
            }
          }
        }
      }
      cuts.sort((a, b) => a - b);
      const t0e = s.t0 + 1e-9 * (s.t1 - s.t0);
      let on = this.onLand(invM(pm(t0e)), px(t0e)) === true;
      let from = s.t0;
      for (const c of cuts) {
        if (on) add(from, c);
        on = !on;
        from = c;
      }
      if (on) add(from, s.t1);
    }
    return out;
  };

  // Parameter along AB (0..1) where it crosses CD, or null. An end of CD on the line AB counts
  // as lying on its left, so a crossing through a vertex counts once and a touch twice or never.
  function segCross(ax, ay, bx, by, cx, cy, dx, dy) {
    const rx = bx - ax, ry = by - ay;
    const s1 = rx * (cy - ay) - ry * (cx - ax), s2 = rx * (dy - ay) - ry * (dx - ax);
    if ((s1 >= 0) === (s2 >= 0)) return null;
    const sx = dx - cx, sy = dy - cy;
    const den = rx * sy - ry * sx;
    if (den === 0) return null;
    const u = ((cx - ax) * sy - (cy - ay) * sx) / den;
    return u < 0 || u > 1 ? null : u;
  }

  // NM of the leg over land; null when a needed tile is not loaded.
  Land10.prototype.overNm = function (lat1, lon1, lat2, lon2, distNm, spans) {
    const st = this.landStretches(lat1, lon1, lat2, lon2, spans);
    if (!st) return null;
    let f = 0;
    for (const [a, b] of st) f += b - a;
    return f * distNm;
  };

  // The land stretches of the leg with their length and largest distance inland (NM, up to
  // capNm): {nm, inland, stretches: [{t0, t1, nm, inland}]}; null when a tile is not loaded.
  Land10.prototype.legLand = function (lat1, lon1, lat2, lon2, distNm, stepNm, capNm) {
    const step = stepNm > 0 ? stepNm : 0.5, cap = capNm > 0 ? capNm : 3;
    const st = this.landStretches(lat1, lon1, lat2, lon2);
    if (!st) return null;
    let dl = lon2 - lon1;
    while (dl > 180) dl -= 360;
    while (dl < -180) dl += 360;
    const ma = mercM(lat1), mb = mercM(lat2);
    let budget = 4000, nm = 0, inland = 0;
    const stretches = [];
    for (const [t0, t1] of st) {
      const len = (t1 - t0) * distNm;
      let deep = 0;
      const k = Math.max(1, Math.min(budget, Math.ceil(len / step)));
      budget = Math.max(0, budget - k);
      for (let i = 0; i < k; i++) {
        const u = t0 + ((i + 0.5) / k) * (t1 - t0);
        const la = invM(ma + u * (mb - ma)), lo = wrapLon(lon1 + u * dl);
        const c = this.nearestCoast(la, lo, cap);
        deep = Math.max(deep, c ? c.d : cap);
      }
      nm += len;
      inland = Math.max(inland, deep);
      stretches.push({t0, t1, nm: len, inland: deep});
    }
    return {nm, inland, stretches};
  };

  const api = {Land10, decode, coastRuns, b64bytes};
  root.BXLand10 = api;
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
