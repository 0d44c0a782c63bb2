// What falls due along a planned route: areas entered and left with the reports due before
// them, ETA notices and the destination's pre-arrival reports, pilot points, time-zone meridians
// and noon positions. Geometry in longitude and Mercator ordinate, where a rhumb leg is straight.
(function (root, make) {
  if (typeof module === 'object' && module.exports) module.exports = make(require('./bxnav.js'), require('./bxzones.js'));
  else root.BXEvents = make(root.BXNav, root.BXZones);
})(typeof self !== 'undefined' ? self : this, function (BXNav, BXZones) {
  'use strict';

  const {mercY, dLon, wrapLon, rhumb} = BXNav;
  const H = 3600e3;
  const latOf = (y) => (2 * Math.atan(Math.exp((y * Math.PI) / 180)) - Math.PI / 2) * (180 / Math.PI);

  const AREAS = BXZones.AREAS.map((a) => ({...a, flat: a.ring.flatMap(([lon, lat]) => [lon, mercY(lat)])}));
  const byId = new Map(AREAS.map((a) => [a.id, a]));

  function inRing(x, y, r) {
    let inside = false;
    const n = r.length / 2;
    for (let i = 0, j = n - 1; i < n; j = i++) {
      const xi = r[2 * i], yi = r[2 * i + 1], xj = r[2 * j], yj = r[2 * j + 1];
      if ((yi > y) !== (yj > y) && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
  }
  const insideX = (a, x, y) => [-360, 0, 360].some((s) => inRing(x - s, y, a.flat));

  // Parameters in (0, 1] where the straight line p-q crosses the area's ring (each shift tried).
  // A vertex on the line counts as lying on its left, so a crossing through a vertex counts once;
  // a line that only touches one counts twice at one place, and the two cancel.
  function crossings(a, p, q) {
    const ts = [];
    const r = a.flat;
    const n = r.length / 2;
    const rx = q[0] - p[0], ry = q[1] - p[1];
    for (const s of [-360, 0, 360]) {
      for (let i = 0, j = n - 1; i < n; j = i++) {
        const ax = r[2 * j] + s, ay = r[2 * j + 1], bx = r[2 * i] + s, by = r[2 * i + 1];
        const s1 = rx * (ay - p[1]) - ry * (ax - p[0]);
        const s2 = rx * (by - p[1]) - ry * (bx - p[0]);
        if ((s1 >= 0) === (s2 >= 0)) continue;
        const sx = bx - ax, sy = by - ay;
        const den = rx * sy - ry * sx;
        if (den === 0) continue;
        const t = ((ax - p[0]) * sy - (ay - p[1]) * sx) / den;
        if (t > 0 && t <= 1) ts.push(t);
      }
    }
    ts.sort((x, y) => x - y);
    const out = [];
    for (const t of ts) {
      if (out.length && t - out[out.length - 1] < 1e-12) out.pop();
      else out.push(t);
    }
    return out;
  }

  const utcDay = (ms) => Date.UTC(new Date(ms).getUTCFullYear(), new Date(ms).getUTCMonth(), new Date(ms).getUTCDate());
  const ymdhm = (ms) => new Date(ms).toISOString().slice(0, 16).replace('T', ' ');
  const inForce = (a, ms) => !a.from || ymdhm(ms).slice(0, 10) >= a.from;
  const zoneOf = (lon) => {
    const z = Math.round(wrapLon(lon) / 15);
    return z === -12 ? 12 : z;
  };
  const zoneLabel = (z) => (z === 0 ? 'UTC' : 'UTC' + (z > 0 ? '+' : '−') + Math.abs(z));
  const meridian = (m) => {
    const w = wrapLon(m);
    const a = Math.abs(w);
    const deg = Math.floor(a + 1e-9);
    const min = Math.round((a - deg) * 60);
    return String(deg).padStart(3, '0') + '°' + String(min).padStart(2, '0') + "'" + (w < 0 ? 'W' : 'E');
  };

  // The route in unwrapped longitude and Mercator ordinate with distance and time at each end.
  function track(wps, rows) {
    const pts = [];
    let x = wrapLon(wps[0].lon);
    wps.forEach((w, k) => {
      if (k) x += dLon(wps[k - 1].lon, w.lon);
      pts.push({x, y: mercY(w.lat), lat: w.lat, d: rows[k].cum, t: rows[k].eta, speed: rows[k].speed || 12});
    });
    return pts;
  }

  // The point at parameter t of leg k (from point k-1 to k).
  function along(pts, k, t) {
    const a = pts[k - 1];
    const b = pts[k];
    const x = a.x + t * (b.x - a.x);
    const y = a.y + t * (b.y - a.y);
    const lat = latOf(y);
    const lon = wrapLon(x);
    const d = a.d + rhumb(a.lat, wrapLon(a.x), lat, lon).dist;
    return {lat, lon, d, t: a.t + ((d - a.d) / b.speed) * H, leg: k};
  }

  // The position at a time: the departure point before ETD, the arrival point after ETA.
  function at(pts, ms) {
    const first = pts[0];
    const last = pts[pts.length - 1];
    if (ms <= first.t) return {lat: first.lat, lon: wrapLon(first.x), d: 0, t: ms, leg: 0, before: ms < first.t};
    if (ms >= last.t) return {lat: last.lat, lon: wrapLon(last.x), d: last.d, t: ms, leg: pts.length - 1};
    let k = 1;
    while (pts[k].t < ms) k++;
    const a = pts[k - 1];
    const b = pts[k];
    const f = b.t > a.t ? (ms - a.t) / (b.t - a.t) : 0;
    const lat = a.lat + f * (b.lat - a.lat);
    // longitude follows the Mercator line through the latitude reached
    const y = mercY(lat);
    const x = Math.abs(b.y - a.y) > 1e-12 ? a.x + ((y - a.y) / (b.y - a.y)) * (b.x - a.x) : a.x + f * (b.x - a.x);
    return {lat, lon: wrapLon(x), d: a.d + f * (b.d - a.d), t: ms, leg: k};
  }

  function compute(wps, table, options = {}) {
    const rows = table && (table.rows || table);
    if (!wps || wps.length < 2 || !rows || rows.length !== wps.length) return {events: [], stats: {ecaNm: 0, ecaH: 0, zones: []}};
    const pts = track(wps, rows);
    const etd = pts[0].t;
    const eta = pts[pts.length - 1].t;
    const events = [];
    const stats = {ecaNm: 0, ecaH: 0, zones: []};
    const touched = new Set();
    const noticed = new Set();
    const ev = (p, o) => events.push({lat: p.lat, lon: p.lon, d: p.d, t: p.t, leg: p.leg, before: !!p.before, ...o});
    const atTime = (ms) => {
      const p = at(pts, ms);
      if (ms < etd) p.before = true;
      return p;
    };

    ev({...pts[0], lon: wrapLon(pts[0].x), leg: 0}, {type: 'dep', kind: 'port', title: 'Departure' + (wps[0].name ? ' ' + wps[0].name : ''), short: 'Departure', text: ''});

    for (const a of AREAS) {
      let inside = insideX(a, pts[0].x, pts[0].y);
      let active = inside && inForce(a, etd);
      let since = active ? {d: 0, t: etd} : null;
      if (inside) touched.add(a.id);
      if (active) {
        ev({...pts[0], lon: wrapLon(pts[0].x), leg: 0}, {type: 'inside', kind: a.kind, zone: a.id, title: 'Departure inside ' + a.name,
          short: a.short, text: a.enter});
      }
      const leave = (p) => {
        if (a.kind === 'eca' && since) {
          stats.ecaNm += p.d - since.d;
          stats.ecaH += (p.t - since.t) / H;
        }
        since = null;
        active = false;
      };
      for (let k = 1; k < pts.length; k++) {
        for (const t of crossings(a, [pts[k - 1].x, pts[k - 1].y], [pts[k].x, pts[k].y])) {
          const p = along(pts, k, t);
          inside = !inside;
          touched.add(a.id);
          if (inside) {
            if (!inForce(a, p.t)) {
              ev(p, {type: 'info', kind: a.kind, zone: a.id, title: a.name + ': not yet in force on this date (from ' + a.from + ')',
                short: a.short, text: ''});
              continue;
            }
            active = true;
            since = {d: p.d, t: p.t};
            ev(p, {type: 'enter', kind: a.kind, zone: a.id, title: 'Enter ' + a.name, short: '▶ ' + a.short, text: a.enter});
            const group = a.group || a.id;
            if (a.notice && !noticed.has(group)) {
              noticed.add(group);
              for (const n of a.notice) {
                const due = p.t - n.h * H;
                const before = due < etd;
                ev(atTime(due), {type: 'notice', kind: a.kind, zone: a.id, title: n.t, short: '✉ ' + a.short + ' ' + n.h + ' h',
                  text: before ? 'Due before departure (' + ymdhm(due) + ' UTC).' : 'Due ' + n.h + ' h before entering ' + a.name + '.'});
              }
            }
          } else if (active) {
            ev(p, {type: 'exit', kind: a.kind, zone: a.id, title: 'Leave ' + a.name, short: '◀ ' + a.short, text: a.exit || ''});
            leave(p);
          }
        }
        // a waypoint on the ring itself: take the end's own state
        const end = insideX(a, pts[k].x, pts[k].y);
        if (end !== inside) {
          inside = end;
          if (!end && active) leave({d: pts[k].d, t: pts[k].t});
          else if (end) touched.add(a.id);
        }
      }
      if (active) leave(pts[pts.length - 1]);
    }

    for (const h of options.etaHours || []) {
      ev(atTime(eta - h * H), {type: 'eta', kind: 'report', title: 'ETA notice ' + h + ' h', short: '✉ ETA ' + h + ' h',
        text: 'Send the ' + h + ' h ETA notice to the agent, charterers and the port as per the voyage orders.'});
    }
    for (const n of BXZones.arrivalNotices(options.to && options.to.cty)) {
      const due = eta - n.h * H;
      ev(atTime(due), {type: 'notice', kind: 'report', title: n.t, short: '✉ ' + n.h + ' h pre-arrival',
        text: due < etd ? 'Due before departure.' : 'Due ' + n.h + ' h before arrival.'});
    }

    const pil = options.pilots || {};
    const last = wps.length - 1;
    const wpEv = (k) => ({lat: wps[k].lat, lon: wrapLon(wps[k].lon), d: pts[k].d, t: pts[k].t, leg: k});
    if (Number.isInteger(pil.dep) && pil.dep >= 1 && pil.dep <= last) {
      ev(wpEv(pil.dep), {type: 'pilot', kind: 'pilot', title: 'Pilot disembarks · COSP (commencement of sea passage)', short: '⚓ COSP', text: ''});
    }
    if (Number.isInteger(pil.arr) && pil.arr >= 1 && pil.arr <= last) {
      ev(wpEv(pil.arr), {type: 'pilot', kind: 'pilot', title: 'Pilot boards · EOSP (end of sea passage)', short: '⚓ EOSP', text: ''});
    }

    if (options.tz !== false) {
      for (let k = 1; k < pts.length; k++) {
        const x0 = pts[k - 1].x;
        const x1 = pts[k].x;
        if (x0 === x1) continue;
        const east = x1 > x0;
        const lo = Math.min(x0, x1);
        const hi = Math.max(x0, x1);
        const ms = [];
        for (let m = Math.ceil((lo - 7.5) / 15) * 15 + 7.5; m <= hi; m += 15) if (m > lo && m < hi) ms.push(m);
        if (!east) ms.reverse();
        for (const m of ms) {
          const p = along(pts, k, (m - x0) / (x1 - x0));
          const from = zoneOf(m + (east ? -1 : 1) * 1e-6);
          const to = zoneOf(m + (east ? 1 : -1) * 1e-6);
          ev(p, {type: 'tz', kind: 'time', title: 'Time zone ' + zoneLabel(from) + ' → ' + zoneLabel(to), short: '🕐 ' + zoneLabel(to),
            text: 'Crossing the meridian ' + meridian(m) + '. ' + (east ? 'Advance' : 'Retard') + " ship's clocks by 1 h if ordered by the Master."});
        }
      }
    }

    if (options.noon) {
      for (let day = utcDay(etd) - 24 * H; day <= utcDay(eta) + 24 * H; day += 24 * H) {
        for (let z = -12; z <= 12; z++) {
          const ms = day + 12 * H - z * H;
          if (ms <= etd || ms >= eta) continue;
          const p = at(pts, ms);
          if (zoneOf(p.lon) !== z) continue;  // -12 counts as +12, so zone -12 never matches
          ev(p, {type: 'noon', kind: 'noon', title: 'Noon position (' + zoneLabel(z) + ')', short: '☀ Noon',
            text: 'Distance run ' + Math.round(p.d) + ' NM, to go ' + Math.round(pts[pts.length - 1].d - p.d) + ' NM.'});
        }
      }
    }

    const lastPt = pts[pts.length - 1];
    ev({lat: lastPt.lat, lon: wrapLon(lastPt.x), d: lastPt.d, t: eta, leg: last}, {type: 'arr', kind: 'port',
      title: 'Arrival' + (wps[last].name ? ' ' + wps[last].name : ''), short: 'Arrival', text: ''});

    const dep = events.filter((e) => e.type === 'dep');
    const arr = events.filter((e) => e.type === 'arr');
    const mid = events.filter((e) => e.type !== 'dep' && e.type !== 'arr').sort((a, b) => a.d - b.d || a.t - b.t);
    stats.zones = AREAS.filter((a) => touched.has(a.id)).map((a) => a.id);
    return {events: [...dep, ...mid, ...arr], stats};
  }

  const MON = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  const remarkTime = (ms) => {
    const d = new Date(ms);
    return String(d.getUTCDate()).padStart(2, '0') + ' ' + MON[d.getUTCMonth()] + ' ' + d.toISOString().slice(11, 16);
  };
  const groupOf = (e) => (e.type === 'tz' ? 'tz' : e.type === 'noon' ? 'noon' : e.kind === 'report' ? 'reports' :
    e.kind === 'pilot' ? 'pilot' : 'areas');

  // The automatic remarks of waypoint row k: the events on the leg arriving there (on the first
  // row, those due before departure), without the hidden groups.
  function remarks(events, k, hidden = {noon: true}) {
    return events.filter((e) => e.type !== 'dep' && e.type !== 'arr' && !hidden[groupOf(e)] &&
      (k === 0 ? e.before : !e.before && e.leg === k))
      .map((e) => (e.short || e.title).replace(/^[^\p{L}\p{N}]+/u, '') + ' ' + remarkTime(e.t));
  }

  function legZones(a, b) {
    const x0 = wrapLon(a.lon);
    const p = [x0, mercY(a.lat)];
    const q = [x0 + dLon(a.lon, b.lon), mercY(b.lat)];
    return AREAS.filter((z) => insideX(z, p[0], p[1]) || insideX(z, q[0], q[1]) || crossings(z, p, q).length).map((z) => z.id);
  }

  function posInside(id, lat, lon) {
    const a = byId.get(id);
    return !!a && insideX(a, wrapLon(lon), mercY(lat));
  }

  return {compute, remarks, legZones, posInside, zoneOf, zoneLabel};
});
