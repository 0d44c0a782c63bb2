// The printed passage plan as one HTML document: the plan's head, a small chart of the route,
// the waypoint table with its remarks, the events and the UKC table. Touches no page element
// (the page opens the text and prints it); runs in the page and under node.
//
// html(plan, table, events, ukc, land, opts) -> HTML text
//   plan: the plan object; table: BXNav.legs(plan.wps, plan.etd, speed) ({rows, total});
//   events: BXEvents.compute(...).events; ukc: per leg k (index = waypoint at its end) the
//   BXNav.ukcLeg(...) result or null; land: the overview coastline as a BXNav.Land, the GeoJSON
//   it is built from or the map's packed rings, or null for a chart without land; opts:
//   {hidden (the event groups left out of the remarks, as BXEvents.remarks takes them; by
//   default noon positions), stats (BXEvents.compute(...).stats, for the ECA figures)}.
(function (root, make) {
  if (typeof module === 'object' && module.exports) module.exports = make(require('./bxnav.js'), require('./bxevents.js'));
  else root.BXPrint = make(root.BXNav, root.BXEvents);
})(typeof self !== 'undefined' ? self : this, function (BXNav, BXEvents) {
  'use strict';

  const {wrapLon, dLon, mercY, fmtLat, fmtLon} = BXNav;
  const MON = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  const PASSAGES = {
    suez: 'Suez Canal', panama: 'Panama Canal', bosporus: 'Bosporus', dardanelles: 'Dardanelles',
    gibraltar: 'Gibraltar', babalmandab: 'Bab-el-Mandeb', ormuz: 'Hormuz', malacca: 'Malacca/Singapore',
    sunda: 'Sunda Strait', chili: 'Chilean channels', south_africa: 'Cape of Good Hope', bering: 'Bering Strait',
    northwest: 'Northwest Passage', corinth: 'Corinth Canal',
  };
  const CHART_W = 720;
  const CHART_H = 360;

  // Text for HTML content and attributes; characters HTML cannot carry are dropped.
  function esc(v) {
    return String(v == null ? '' : v)
      .replace(/[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f\ud800-\udfff]/g, (c, i, s) => {
        const u = c.charCodeAt(0);
        if (u >= 0xd800 && u <= 0xdbff && /[\udc00-\udfff]/.test(s[i + 1] || '')) return c;
        if (u >= 0xdc00 && u <= 0xdfff && /[\ud800-\udbff]/.test(s[i - 1] || '')) return c;
        return '';
      })
      .replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#39;');
  }
  const when = (ms) => {
    if (!isFinite(ms)) return '';
    const d = new Date(ms);
    return String(d.getUTCDate()).padStart(2, '0') + ' ' + MON[d.getUTCMonth()] + ' ' + d.toISOString().slice(11, 16);
  };
  const f1 = (v) => (typeof v === 'number' && isFinite(v) ? v.toFixed(1) : '');
  const f2 = (v) => (typeof v === 'number' && isFinite(v) ? v.toFixed(2) : '');
  const pos = (v) => typeof v === 'number' && v > 0;
  const hours = (h) => {
    const m = Math.round(h * 60);
    const d = Math.floor(m / 1440);
    return (d ? d + ' d ' : '') + Math.floor((m % 1440) / 60) + ' h ' + String(m % 60).padStart(2, '0') + ' min';
  };

  // ---- the chart: Mercator in the route's window, longitudes continuous along the route

  function chart(wps, land) {
    const xs = [];
    let x = wrapLon(wps[0].lon);
    wps.forEach((w, k) => {
      if (k) x += dLon(wps[k - 1].lon, w.lon);
      xs.push(x);
    });
    const ys = wps.map((w) => mercY(w.lat));
    let x0 = Math.min(...xs), x1 = Math.max(...xs), y0 = Math.min(...ys), y1 = Math.max(...ys);
    const m = Math.max(1, 0.12 * Math.max(x1 - x0, y1 - y0));
    x0 -= m;
    x1 += m;
    y0 -= m;
    y1 += m;
    // the window keeps the chart's shape
    const s = Math.min(CHART_W / (x1 - x0), CHART_H / (y1 - y0));
    const cx = (x0 + x1) / 2;
    const cy = (y0 + y1) / 2;
    const px = (lx) => CHART_W / 2 + (lx - cx) * s;
    const py = (ly) => CHART_H / 2 - (ly - cy) * s;
    const wx0 = cx - CHART_W / 2 / s, wx1 = cx + CHART_W / 2 / s, wy0 = cy - CHART_H / 2 / s, wy1 = cy + CHART_H / 2 / s;
    const out = ['<svg class="chart" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ' + CHART_W + ' ' + CHART_H +
      '" width="' + CHART_W + '" height="' + CHART_H + '">',
    '<rect width="' + CHART_W + '" height="' + CHART_H + '" fill="#eaf3f8"/>'];
    const paths = [];
    for (const r of (land && land.rings) || []) {
      const b = r.box;
      if (b[1] > wy1 || b[3] < wy0) continue;
      for (const shift of [-360, 0, 360]) {
        if (b[0] + shift > wx1 || b[2] + shift < wx0) continue;
        let d = '';
        let lx = null, ly = null;
        for (let i = 0; i < r.ring.length; i += 2) {
          const qx = px(r.ring[i] + shift), qy = py(r.ring[i + 1]);
          if (lx !== null && Math.abs(qx - lx) < 0.6 && Math.abs(qy - ly) < 0.6) continue;
          d += (d ? 'L' : 'M') + qx.toFixed(1) + ' ' + qy.toFixed(1);
          lx = qx;
          ly = qy;
        }
        if (d) paths.push(d + 'Z');
      }
    }
    if (paths.length) out.push('<path d="' + paths.join('') + '" fill="#d9d2c0" fill-rule="evenodd" stroke="#8c8574" stroke-width="0.5"/>');
    out.push('<polyline points="' + xs.map((lx, k) => px(lx).toFixed(1) + ',' + py(ys[k]).toFixed(1)).join(' ') +
      '" fill="none" stroke="#c0392b" stroke-width="1.6"/>');
    const every = Math.max(1, Math.ceil(wps.length / 60));
    wps.forEach((w, k) => {
      const qx = px(xs[k]).toFixed(1), qy = py(ys[k]).toFixed(1);
      out.push('<circle cx="' + qx + '" cy="' + qy + '" r="2.6" fill="#fff" stroke="#c0392b" stroke-width="1"/>');
      if (k % every === 0 || k === wps.length - 1) {
        out.push('<text x="' + (Number(qx) + 4) + '" y="' + (Number(qy) - 4) + '" font-size="9">' + (k + 1) + '</text>');
      }
    });
    out.push('</svg>');
    return out.join('');
  }

  // The overview coast as a BXNav.Land: given as one, as GeoJSON, or as the map's packed rings
  // ({scale, rings: [[x0, y0, dx, dy, ...]]} in 1/scale degrees).
  function coastOf(land) {
    if (!land) return null;
    if (typeof land.overNm === 'function') return land;
    if (land.features) return new BXNav.Land(land);
    if (Array.isArray(land.rings) && land.scale > 0) {
      const features = land.rings.filter((r) => Array.isArray(r) && r.length >= 6).map((r) => {
        let x = r[0], y = r[1];
        const c = [[x / land.scale, y / land.scale]];
        for (let i = 2; i + 1 < r.length; i += 2) {
          x += r[i];
          y += r[i + 1];
          c.push([x / land.scale, y / land.scale]);
        }
        return {type: 'Feature', geometry: {type: 'Polygon', coordinates: [c]}};
      });
      return new BXNav.Land({type: 'FeatureCollection', features});
    }
    return null;
  }

  // ---- the document

  const CSS = 'body{font:11px/1.35 system-ui,sans-serif;color:#111;margin:12mm}h1{font-size:17px;margin:0 0 4px}' +
    'h2{font-size:13px;margin:14px 0 4px}table{border-collapse:collapse;width:100%}th,td{border:1px solid #999;' +
    'padding:2px 4px;text-align:left;vertical-align:top}th{background:#eee}td.n{text-align:right;white-space:nowrap}' +
    '.head td{border:none;padding:1px 10px 1px 0}.warn{color:#a40000}.note{font-size:10px;margin:4px 0}' +
    '.chart{display:block;max-width:100%;height:auto;border:1px solid #999;margin:8px 0}' +
    '@media print{h2{break-after:avoid}tr{break-inside:avoid}}';

  function html(plan, table, events, ukc, land, opts = {}) {
    const p = plan || {};
    const wps = p.wps || [];
    const d = p.defaults || {speed: 12, xtd: 0.5, radius: 0.5};
    const L = table && table.rows ? table : BXNav.legs(wps, p.etd, d.speed);
    const rows = L.rows || [];
    const evs = events || [];
    const U = ukc || [];
    const coast = coastOf(land);
    const hidden = opts.hidden || {noon: true};
    const out = ['<!doctype html><html lang="en"><head><meta charset="utf-8"><title>' + esc(p.name || 'Passage plan') +
      ' – passage plan</title><style>' + CSS + '</style></head><body>'];

    // head
    const end = (e) => (e ? esc(e.name || '') + (e.code ? ' (' + esc(e.code) + ')' : '') : '');
    const last = rows[rows.length - 1];
    const head = [
      ['Vessel', esc(p.vessel || (p.shipInfo && p.shipInfo.name) || '')], ['Prepared by', esc(p.author || '')],
      ['Departure', end(p.from) || esc(wps[0] && wps[0].name)], ['Destination', end(p.to) || esc(wps.length && wps[wps.length - 1].name)],
      ['ETD UTC', esc(when(p.etd))], ['ETA UTC', last ? esc(when(last.eta)) : ''],
      ['Port to port', last ? f1(L.total) + ' NM' : ''], ['At sea', last ? hours((last.eta - rows[0].eta) / 3600e3) : ''],
      ['Waypoints', String(wps.length)], ['Planned speed', f1(d.speed) + ' kn'],
      ['Canals and straits', esc((p.passages || []).map((id) => PASSAGES[id] || id).join(', ') || 'none')],
    ];
    const pil = p.pilots || {};
    if (Number.isInteger(pil.dep) && Number.isInteger(pil.arr) && pil.dep < pil.arr && rows[pil.arr]) {
      head.push(['Pilot to pilot', f1(rows[pil.arr].cum - rows[pil.dep].cum) + ' NM']);
    }
    const st = opts.stats;
    if (st && st.ecaNm > 0) head.push(['In ECAs', f1(st.ecaNm) + ' NM, ' + hours(st.ecaH) + ' on 0.10% S fuel']);
    out.push('<h1>' + esc(p.name || 'Passage plan') + '</h1><table class="head">');
    for (let i = 0; i < head.length; i += 2) {
      out.push('<tr>' + head.slice(i, i + 2).map(([k, v]) => '<td><b>' + k + '</b></td><td>' + v + '</td>').join('') + '</tr>');
    }
    out.push('</table><p class="note">A planning aid, not an ECDIS. Check every leg on the ECDIS with official, up-to-date ENCs.</p>');

    if (wps.length) out.push(chart(wps, coast));

    // waypoints
    const overLand = wps.map((w, k) => k > 0 && !!coast && typeof coast.overNm === 'function' && coast.overNm(wps[k - 1], w) > 0.05);
    out.push('<h2>Waypoints</h2><table><tr><th>WP</th><th>Name</th><th>Latitude</th><th>Longitude</th><th>Course T</th>' +
      '<th>Dist NM</th><th>Total NM</th><th>To go NM</th><th>Speed kn</th><th>ETA UTC</th><th>XTD P/S NM</th>' +
      '<th>Radius NM</th><th>Remarks</th></tr>');
    wps.forEach((w, k) => {
      const r = rows[k] || {};
      const std = (p.std && p.std.xtd) || {};
      const byArea = w.area && std[w.area] != null ? std[w.area] : d.xtd;
      const xtd = k ? f2(w.xtdP != null ? w.xtdP : byArea) + ' / ' + f2(w.xtdS != null ? w.xtdS : byArea) : '';
      const rem = [w.note, ...(BXEvents ? BXEvents.remarks(evs, k, hidden) : [])].filter(Boolean).join('; ');
      const tag = (k === pil.dep || k === pil.arr) && k > 0 ? ' PILOT' : '';
      out.push('<tr><td class="n">' + (k + 1) + tag + (overLand[k] ? ' <span class="warn">⚠</span>' : '') + '</td><td>' +
        esc(w.name || '') + '</td><td class="n">' + fmtLat(w.lat) + '</td><td class="n">' + fmtLon(w.lon) + '</td><td class="n">' +
        (k ? f1(r.crs) : '') + '</td><td class="n">' + (k ? f1(r.dist) : '') + '</td><td class="n">' + f1(r.cum) +
        '</td><td class="n">' + f1(r.togo) + '</td><td class="n">' + (k ? f1(r.speed) : '') + '</td><td class="n">' +
        esc(when(r.eta)) + '</td><td class="n">' + xtd + '</td><td class="n">' + f2(w.radius != null ? w.radius : d.radius) +
        '</td><td>' + esc(rem) + '</td></tr>');
    });
    out.push('</table>');
    if (overLand.some(Boolean)) {
      out.push('<p class="note warn">⚠ The leg ending at this waypoint crosses the coastline of the small-scale overview ' +
        'chart: check it on the ECDIS with official charts.</p>');
    }

    // events
    const shown = evs.filter((e) => e.type !== 'dep' && e.type !== 'arr');
    if (shown.length) {
      out.push('<h2>Reports and events</h2><table><tr><th>UTC</th><th>Ship\'s time</th><th>Position</th><th>NM run</th>' +
        '<th>Leg to WP</th><th>Event and what to do</th></tr>');
      for (const e of shown) {
        const z = BXEvents ? BXEvents.zoneOf(e.lon) : 0;
        const ship = when(e.t + z * 3600e3) + ' (' + (BXEvents ? BXEvents.zoneLabel(z) : 'UTC') + ')';
        out.push('<tr><td class="n">' + esc(when(e.t)) + (e.before ? ' <b>before departure</b>' : '') + '</td><td class="n">' +
          esc(ship) + '</td><td class="n">' + fmtLat(e.lat) + ' ' + fmtLon(e.lon) + '</td><td class="n">' + f1(e.d) +
          '</td><td class="n">' + ((e.leg || 0) + 1) + '</td><td><b>' + esc(e.title) + '</b>' + (e.text ? ' ' + esc(e.text) : '') +
          '</td></tr>');
      }
      out.push('</table><p class="note">Area boundaries are simplified. Confirm entry and exit positions and reporting ' +
        'details on the ECDIS and in ALRS / the port information.</p>');
    }

    // UKC and air draught, when a leg has a depth or an overhead clearance
    if (wps.some((w, k) => k && (pos(w.depth) || pos(w.overhead)))) {
      out.push('<h2>UKC and air draught</h2><table><tr><th>Leg</th><th>Area</th><th>CATZOC</th><th>Speed kn</th>' +
        '<th>Depth m</th><th>Tide m</th><th>Weather m</th><th>Squat m</th><th>Eff. draught m</th><th>Allowable depth m</th><th>UKC m</th>' +
        '<th>Required m</th><th>Status</th><th>Safety depth m</th><th>Overhead m</th><th>Air clearance m</th></tr>');
      wps.forEach((w, k) => {
        if (!k) return;
        const u = U[k] || null;
        const status = u && u.ok !== undefined ? (u.ok ? 'OK' : 'CHECK') : '—';
        const air = u && u.air !== undefined ? f1(u.air) + (u.airOk ? '' : ' CHECK') : '—';
        out.push('<tr><td class="n">' + k + '–' + (k + 1) + '</td><td>' + esc(w.area || 'open') + '</td><td>' +
          esc(w.catzoc || (p.std && p.std.catzoc) || 'B') + '</td><td class="n">' + f1((rows[k] || {}).speed) +
          '</td><td class="n">' + (pos(w.depth) ? f1(w.depth) : '') + '</td><td class="n">' + f1(w.tide || 0) +
          '</td><td class="n">' + f1(w.weather || 0) + '</td><td class="n">' + (u ? f2(u.squat) : '') + '</td><td class="n">' +
          (u ? f2(u.eff) : '') + '</td><td class="n">' +
          // allowable depth: the charted depth less the zone's allowance (UKC = allowable - effective + tide)
          (u && u.ukc !== undefined ? f2(u.ukc + u.eff - (w.tide || 0)) : '') + '</td><td class="n">' +
          (u && u.ukc !== undefined ? f2(u.ukc) : '') + '</td><td class="n">' +
          (u ? f2(u.req) : '') + '</td><td' + (status === 'CHECK' ? ' class="warn"' : '') + '>' + status +
          '</td><td class="n">' + (u ? String(u.safety) : '') + '</td><td class="n">' + (pos(w.overhead) ? f1(w.overhead) : '') +
          '</td><td class="n' + (/CHECK/.test(air) ? ' warn' : '') + '">' + air + '</td></tr>');
      });
      out.push('</table>');
    }
    out.push('</body></html>');
    return out.join('\n');
  }

  return {html, esc};
});
