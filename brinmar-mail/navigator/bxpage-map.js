// The planner's chart: the offline overview coast (the detailed tiles from zoom 7), the schemes
// and areas, the route with copies a turn east and west, waypoint markers to drag and delete,
// the events and the "Land?" legs.
(function () {
  'use strict';
  const P = window.BXP;
  const {N, $} = P;
  const DETAIL_ZOOM = 7;
  const inFrame = (() => {
    try {
      return window.parent !== window;
    } catch (e) {
      return true;
    }
  })();

  const BASES = [
    {id: 'ne', label: 'Built-in overview (offline); detailed coastline from zoom 7'},
    {id: 'emodnet', label: 'EMODnet depths and coastline (online, European seas)', online: true,
      url: 'https://tiles.emodnet-bathymetry.eu/2020/baselayer/web_mercator/{z}/{x}/{y}.png'},
    {id: 'gebco', label: 'GEBCO depths (online, worldwide)', online: true,
      url: 'https://tiles.arcgis.com/tiles/C8EMgrsFcRFL6LrL/arcgis/rest/services/GEBCO_basemap_NCEI/MapServer/tile/{z}/{y}/{x}'},
  ];
  const OVERLAYS = [
    {id: 'tss', label: 'Traffic separation schemes (offline)'},
    {id: 'fi', label: 'Official charts of Finland, Traficom (online)', online: true,
      url: 'https://julkinen.traficom.fi/rasteripalvelu/wmts/rest/Traficom_Merikartat_3067/default/WGS84_Pseudo-Mercator/{z}/{y}/{x}.png'},
    {id: 'noaa', label: 'Official charts of the USA, NOAA ENC (online)', online: true,
      url: 'https://gis.charttools.noaa.gov/arcgis/rest/services/MCS/NOAAChartDisplay/MapServer/exts/MaritimeChartService/MapServer/tile/{z}/{y}/{x}'},
    {id: 'seamark', label: 'OpenSeaMap seamarks (online)', online: true, url: 'https://tiles.openseamap.org/seamark/{z}/{x}/{y}.png'},
    {id: 'zones', label: 'ECA, reporting and security areas'},
  ];

  const readJSON = (k, d) => {
    try {
      const v = JSON.parse(P.getItem(k));
      return v == null ? d : v;
    } catch (e) {
      return d;
    }
  };

  let map = null;
  // the coast, the schemes and the detailed tiles on a canvas of their own below the route's: a
  // change of the route redraws only the route
  let still = null;
  const L_ = {};
  let base = readJSON('bxnav.base', 'ne');
  let tssOn = readJSON('bxnav.tss', true) !== false;
  const online = {};

  // The overview coast and the schemes as flat runs of web-mercator fractions of the world (x
  // east from -180°, y south from the top), made once; for a zoom, as whole pixels of the world
  // simplified by a pixel as leaflet simplifies a path, each with its box, made once a zoom. A
  // redraw then only shifts them, where leaflet layers project, clip and simplify every point of
  // the coast again on each zoom.
  const mercY = (lat) => {
    const s = Math.sin(Math.max(-85.0511287798, Math.min(85.0511287798, lat)) * Math.PI / 180);
    return 0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI);
  };
  // A ring (closed: a last point equal to the first is left out, as leaflet does) or a line.
  function runOf(pts, closed) {
    let n = pts.length;
    if (closed && n > 1 && pts[0][0] === pts[n - 1][0] && pts[0][1] === pts[n - 1][1]) n--;
    const xy = new Float64Array(n * 2);
    for (let i = 0; i < n; i++) {
      xy[2 * i] = pts[i][0] / 360 + 0.5;
      xy[2 * i + 1] = mercY(pts[i][1]);
    }
    return xy;
  }
  const pairs = (flat) => {
    const pts = [];
    for (let i = 0; i + 1 < flat.length; i += 2) pts.push([flat[i], flat[i + 1]]);
    return pts;
  };
  // A run at S pixels a world, rounded to whole pixels and simplified by a pixel as leaflet's
  // LineUtil.simplify does (points nearer than a pixel to the last kept one dropped, then
  // Douglas-Peucker), on flat arrays: no point objects for the collector.
  function simplified(xy, S) {
    const n = xy.length / 2;
    if (!n) return new Float64Array(0);
    const q = new Float64Array(n * 2);
    q[0] = Math.round(xy[0] * S);
    q[1] = Math.round(xy[1] * S);
    let m = 1;
    let prev = 0;
    for (let i = 1; i < n; i++) {
      const x = Math.round(xy[2 * i] * S);
      const y = Math.round(xy[2 * i + 1] * S);
      if ((x - q[2 * m - 2]) ** 2 + (y - q[2 * m - 1]) ** 2 > 1 || (i === n - 1 && prev < n - 1)) {
        q[2 * m] = x;
        q[2 * m + 1] = y;
        m++;
        prev = i;
      }
    }
    const keep = new Uint8Array(m);
    keep[0] = keep[m - 1] = 1;
    const step = (first, last) => {
      let max = 0;
      let at = 0;
      const ax = q[2 * first], ay = q[2 * first + 1];
      const dx = q[2 * last] - ax, dy = q[2 * last + 1] - ay;
      const dot = dx * dx + dy * dy;
      for (let i = first + 1; i <= last - 1; i++) {
        let x = ax, y = ay;
        if (dot > 0) {
          const t = ((q[2 * i] - ax) * dx + (q[2 * i + 1] - ay) * dy) / dot;
          if (t > 1) {
            x = q[2 * last];
            y = q[2 * last + 1];
          } else if (t > 0) {
            x += dx * t;
            y += dy * t;
          }
        }
        const d = (q[2 * i] - x) ** 2 + (q[2 * i + 1] - y) ** 2;
        if (d > max) {
          at = i;
          max = d;
        }
      }
      if (max > 1) {
        keep[at] = 1;
        step(first, at);
        step(at, last);
      }
    };
    step(0, m - 1);
    let k = 0;
    for (let i = 0; i < m; i++) if (keep[i]) k++;
    const out = new Float64Array(k * 2);
    k = 0;
    for (let i = 0; i < m; i++) {
      if (!keep[i]) continue;
      out[k++] = q[2 * i];
      out[k++] = q[2 * i + 1];
    }
    return out;
  }
  let runs = null;
  const zoomRuns = new Map();  // zoom -> the runs in whole pixels, the last few zooms used
  function stillRuns(zoom) {
    if (!runs) {
      const t = window.BX_NET.tss || {};
      runs = {coast: P.RINGS.map((r) => runOf(r, true)), areas: (t.a || []).map((a) => runOf(pairs(a), true)),
        lanes: (t.l || []).map((l) => runOf(pairs(l), false))};
    }
    let z = zoomRuns.get(zoom);
    if (z) {
      zoomRuns.delete(zoom);
      zoomRuns.set(zoom, z);
      return z;
    }
    const S = 256 * Math.pow(2, zoom);
    const px = (xy) => {
      const out = simplified(xy, S);
      let x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity;
      for (let i = 0; i < out.length; i += 2) {
        x0 = Math.min(x0, out[i]);
        x1 = Math.max(x1, out[i]);
        y0 = Math.min(y0, out[i + 1]);
        y1 = Math.max(y1, out[i + 1]);
      }
      return {xy: out, x0, x1, y0, y1};
    };
    z = {S, coast: runs.coast.map(px), areas: runs.areas.map(px), lanes: runs.lanes.map(px)};
    if (zoomRuns.size >= 4) zoomRuns.delete(zoomRuns.keys().next().value);
    zoomRuns.set(zoom, z);
    return z;
  }

  // The zooms next to the one drawn made while the page is idle, one a task, so that a zoom by
  // hand only draws.
  let nearT = null;
  const idle = window.requestIdleCallback || ((f) => setTimeout(f, 0));
  function prepareNear(m) {
    if (nearT) return;
    nearT = idle(() => {
      nearT = null;
      const z = m.getZoom();
      const next = [z + 1, z - 1].find((n) => n >= m.getMinZoom() && n <= Math.min(m.getMaxZoom(), DETAIL_ZOOM) && !zoomRuns.has(n));
      if (next === undefined) return;
      stillRuns(next);
      stillRuns(z);  // kept as the one most lately used
      prepareNear(m);
    });
  }

  // A canvas renderer that draws the overview coast (when `coast`) and the schemes (when `tss`)
  // from those runs, a copy a turn east and west, under the leaflet layers it holds (the tiles).
  const StillCanvas = L.Canvas.extend({
    coast: true,
    tss: false,
    show(what, on) {
      if (this[what] === on) return;
      this[what] = on;
      if (this._map && this._bounds) this._redraw();
    },
    _draw() {
      const ctx = this._ctx;
      const b = this._redrawBounds || this._bounds;
      if ((this.coast || this.tss) && b) {
        ctx.save();
        if (this._redrawBounds) {
          ctx.beginPath();
          ctx.rect(b.min.x, b.min.y, b.max.x - b.min.x, b.max.y - b.min.y);
          ctx.clip();
        }
        drawStill(ctx, this._map, b, this.coast, this.tss);
        prepareNear(this._map);
        ctx.restore();
      }
      L.Canvas.prototype._draw.call(this);
    },
  });

  // The runs in view as sub-paths of the context's current path, shifted by (dx, dy) pixels;
  // false when none is.
  function tracePaths(ctx, list, dx, dy, b, closed) {
    let any = false;
    for (const r of list) {
      if (r.x1 + dx < b.min.x - 1 || r.x0 + dx > b.max.x + 1 || r.y1 + dy < b.min.y - 1 || r.y0 + dy > b.max.y + 1) continue;
      const xy = r.xy;
      ctx.moveTo(xy[0] + dx, xy[1] + dy);
      for (let i = 2; i < xy.length; i += 2) ctx.lineTo(xy[i] + dx, xy[i + 1] + dy);
      if (closed) ctx.closePath();
      any = true;
    }
    return any;
  }

  // As leaflet drew the copies at -360°, 0 and +360°: the coast in one even-odd path a copy,
  // each scheme area filled and stroked, the lanes dashed (a dash starts again at each lane).
  function drawStill(ctx, m, b, coast, tss) {
    const r = stillRuns(m.getZoom());
    const o = m.getPixelOrigin();
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    const paint = (fillColor, fillAlpha, color, width, dash) => {
      if (fillColor) {
        ctx.globalAlpha = fillAlpha;
        ctx.fillStyle = fillColor;
        ctx.fill('evenodd');
      }
      ctx.setLineDash(dash);
      ctx.globalAlpha = 1;
      ctx.lineWidth = width;
      ctx.strokeStyle = color;
      ctx.stroke();
    };
    for (const turn of [-1, 0, 1]) {
      const dx = turn * r.S - o.x;
      const dy = -o.y;
      if (coast) {
        ctx.beginPath();
        if (tracePaths(ctx, r.coast, dx, dy, b, true)) paint('#e9e4d4', 1, '#8fa39a', 0.6, []);
      }
      if (!tss) continue;
      for (const a of r.areas) {
        ctx.beginPath();
        if (tracePaths(ctx, [a], dx, dy, b, true)) paint('#a0409a', 0.06, '#a0409a', 1, []);
      }
      ctx.beginPath();
      if (tracePaths(ctx, r.lanes, dx, dy, b, false)) paint(null, 0, '#a0409a', 1.5, [4, 4]);
    }
  }

  // A ring or line of [lon, lat] as leaflet [lat, lon] shifted by `s` degrees of longitude.
  const ll = (pts, s) => pts.map(([lon, lat]) => [lat, lon + s]);
  // Longitudes made continuous along the route.
  function unwrapped(wps) {
    const out = [];
    let prev = null;
    for (const w of wps) {
      const lon = prev === null ? w.lon : prev + N.dLon(prev, w.lon);
      out.push([w.lat, lon]);
      prev = lon;
    }
    return out;
  }
  const shifted = (pts, s) => pts.map(([a, b]) => [a, b + s]);

  // Detailed coast: the tiles in view, filled without stroke and their coast runs drawn.
  const detail = {group: null, keys: new Set(), shown: false};
  function tileKeys() {
    const b = map.getBounds();
    const keys = [];
    const s = Math.max(-90, Math.floor(b.getSouth() / 10) * 10);
    const w = Math.floor(b.getWest() / 10) * 10;
    for (let y = s; y < Math.min(90, b.getNorth()); y += 10) {
      for (let x = w; x < b.getEast(); x += 10) {
        const k = P.land10.keyOf(y + 5, x + 5);
        if (P.land10.has[k]) keys.push([k, Math.floor((x + 180) / 360) * 360]);
      }
    }
    return keys;
  }
  function drawDetail() {
    const want = map.getZoom() >= DETAIL_ZOOM && base === 'ne' && P.land10;
    if (!want) {
      if (detail.shown) {
        detail.group.clearLayers();
        detail.keys.clear();
        detail.shown = false;
        map.getContainer().dataset.land = 'overview';
      }
      if (base === 'ne') still.show('coast', true);
      return;
    }
    if (!detail.group) detail.group = L.layerGroup().addTo(map);
    const keys = tileKeys();
    Promise.all(keys.map(([k]) => P.land10.load(k))).then(() => {
      if (map.getZoom() < DETAIL_ZOOM || base !== 'ne') return;
      for (const [k, s] of keys) {
        const id = k + '@' + s;
        if (detail.keys.has(id)) continue;
        detail.keys.add(id);
        const t = P.land10.tile(k);
        if (!t) continue;
        const polys = t.polys.map((p) => p.rings.map((r) => {
          const ring = [];
          for (let i = 0; i < r.n; i++) ring.push([r.y[i], r.x[i] + s]);
          return ring;
        }));
        detail.group.addLayer(L.polygon(polys, {stroke: false, fillColor: '#e9e4d4', fillOpacity: 1, interactive: false, renderer: still}));
        const runs = BXLand10.coastRuns(t).map((run) => run.map(([a, b]) => [a, b + s]));
        detail.group.addLayer(L.polyline(runs, {color: '#6d8378', weight: 1, interactive: false, renderer: still}));
      }
      still.show('coast', false);
      detail.shown = true;
      map.getContainer().dataset.land = 'detail';
    }, () => { /* tiles that fail leave the overview */ });
  }

  function drawZones() {
    const zones = [];
    for (const a of BXZones.AREAS) {
      const color = a.kind === 'eca' ? '#2a7a3a' : a.kind === 'security' ? '#b03a2e' : '#2c5d9a';
      for (const s of [-360, 0, 360]) {
        zones.push(L.polygon(ll(a.ring, s), {color, weight: 1, fillOpacity: 0.05, interactive: true}).bindTooltip(a.name));
      }
    }
    L_.zones = L.layerGroup(zones);
  }

  function setBase(id) {
    base = BASES.some((b) => b.id === id) ? id : 'ne';
    P.setItem('bxnav.base', JSON.stringify(base));
    if (L_.base) map.removeLayer(L_.base);
    L_.base = null;
    const b = BASES.find((x) => x.id === base);
    if (b.online) {
      L_.base = L.tileLayer(b.url, {maxZoom: 14, attribution: 'Not for navigation'}).addTo(map);
      L_.base.bringToBack();
      still.show('coast', false);
      if (detail.group) detail.group.clearLayers();
      detail.keys.clear();
      detail.shown = false;
    } else {
      drawDetail();
    }
  }

  function setOverlay(id, on) {
    const o = OVERLAYS.find((x) => x.id === id);
    if (id === 'tss') {
      tssOn = on;
      P.setItem('bxnav.tss', JSON.stringify(on));
      still.show('tss', on);
    } else if (id === 'zones') {
      if (P.plan.opt.zones !== on) P.change((p) => { p.opt.zones = on; });
      $('oZones').checked = on;
    } else if (o && o.online) {
      if (on && !online[id]) online[id] = L.tileLayer(o.url, {maxZoom: 16, attribution: 'Not for navigation'}).addTo(map);
      if (!on && online[id]) {
        map.removeLayer(online[id]);
        delete online[id];
      }
    }
  }

  // The "Layers" menu; online layers are marked not for navigation and, inside the program,
  // shown as blocked (the page policy loads nothing from the network).
  function layerMenu() {
    const box = $('layerList');
    const row = (type, name, o, checked) => {
      const dis = o.online && inFrame;
      return '<label class="tick' + (dis ? ' off' : '') + '"><input type="' + type + '" name="' + name + '" value="' + o.id + '"' +
        (checked ? ' checked' : '') + (dis ? ' disabled' : '') + '> ' + P.esc(o.label) +
        (o.online ? ' <small>' + (dis ? 'blocked inside the program' : 'not for navigation') + '</small>' : '') + '</label>';
    };
    box.innerHTML = '<div class="lh">Background</div>' + BASES.map((b) => row('radio', 'base', b, b.id === base)).join('') +
      '<div class="lh">Overlays</div>' + OVERLAYS.map((o) => row('checkbox', 'ov', o,
      o.id === 'tss' ? tssOn : o.id === 'zones' ? !!P.plan.opt.zones : !!online[o.id])).join('');
    box.onchange = (e) => {
      const t = e.target;
      if (t.name === 'base') setBase(t.value);
      else if (t.name === 'ov') setOverlay(t.value, t.checked);
    };
  }
  P.layerMenu = layerMenu;

  // ---- the route

  const icon = (k, cls) => L.divIcon({className: 'wp-icon' + cls, html: '<span>' + (k + 1) + '</span>', iconSize: [22, 22], iconAnchor: [11, 11]});

  // With `pause` (a plot) the markers go in a few at a time, each lot waiting for it; a redraw
  // meanwhile stops the lots.
  let routeGen = 0;
  const MARKERS_AT_ONCE = 12;
  function drawRoute(pause) {
    const gen = ++routeGen;
    const c = P.calc;
    const wps = P.plan.wps;
    if (L_.route) L_.route.clearLayers();
    else L_.route = L.layerGroup().addTo(map);
    let landLegs = 0;
    if (c && c.flags) for (let k = 1; k < wps.length; k++) if (c.flags[k] && c.flags[k].kind === 'land') landLegs++;
    map.getContainer().dataset.landLegs = String(landLegs);
    if (!wps.length) return;
    const line = unwrapped(wps);
    for (const s of [-360, 0, 360]) {
      const pl = L.polyline(shifted(line, s), {color: '#0b5fa5', weight: 3, bubblingMouseEvents: false});
      // a click on the route inserts a waypoint on the leg clicked
      pl.on('click', (e) => {
        const p = {lat: e.latlng.lat, lon: e.latlng.lng};
        let best = 0, bd = Infinity;
        for (let k = 1; k < wps.length; k++) {
          const d = N.xtdNm(wps[k - 1], wps[k], p);
          if (d < bd) {
            bd = d;
            best = k - 1;
          }
        }
        P.insertAfter(best, p);
      });
      L_.route.addLayer(pl);
      if (landLegs) {
        for (let k = 1; k < wps.length; k++) {
          const f = c.flags[k];
          if (f && f.kind === 'land') {
            L_.route.addLayer(L.polyline(shifted([line[k - 1], line[k]], s), {color: '#d0021b', weight: 4, dashArray: '8 6',
              className: 'leg-land', interactive: false}));
          }
        }
      }
    }
    const marker = (w, k) => {
      const st = c && c.states && c.states[k] ? c.states[k].st : '';
      const cls = (k === P.sel ? ' sel' : '') + (st === 'land' ? ' bad' : st === 'shore' ? ' warn' : '');
      const m = L.marker(line[k], {icon: icon(k, cls), draggable: true, title: (k + 1) + (w.name ? ' ' + w.name : ''), autoPan: true});
      m.on('dragend', () => {
        const p = m.getLatLng();
        P.moveTo(k, p.lat, p.lng);
      });
      m.on('contextmenu', (e) => {
        L.DomEvent.preventDefault(e.originalEvent);
        P.remove(k);
      });
      m.on('click', () => {
        P.sel = k;
        for (const f of P.hooks.draw) f();
      });
      L_.route.addLayer(m);
    };
    const events = () => {
      if (!c) return;
      for (const e of c.events) {
        if (e.type === 'dep' || e.type === 'arr' || (e.type === 'noon' && !P.filter.noon)) continue;
        const lon = line.length ? line[Math.min(e.leg, line.length - 1)][1] + N.dLon(line[Math.min(e.leg, line.length - 1)][1], e.lon) : e.lon;
        L_.route.addLayer(L.circleMarker([e.lat, lon], {radius: 4, color: '#c77700', weight: 1.5, fillColor: '#ffd27a', fillOpacity: 1})
          .bindTooltip(P.esc(e.title) + ' · ' + P.fmtTime(e.t) + ' UTC'));
      }
    };
    if (!pause) {
      wps.forEach(marker);
      events();
      return null;
    }
    return (async () => {
      for (let i = 0; i < wps.length; i += MARKERS_AT_ONCE) {
        await pause();
        if (gen !== routeGen) return;
        wps.slice(i, i + MARKERS_AT_ONCE).forEach((w, j) => marker(w, i + j));
      }
      events();
    })();
  }

  const FIT = {padding: [30, 30], maxZoom: 9};
  P.fitRoute = () => {
    const wps = P.plan.wps;
    if (wps.length < 2) return;
    map.fitBounds(L.latLngBounds(unwrapped(wps)), FIT);
  };
  // The coast at the zoom the fit will take, made ahead (a plot does it in a task of its own).
  P.prepareFit = () => {
    const wps = P.plan.wps;
    if (wps.length < 2 || !(still.coast || still.tss)) return;
    const z = Math.min(FIT.maxZoom, map.getBoundsZoom(L.latLngBounds(unwrapped(wps)), false, L.point(FIT.padding).multiplyBy(2)));
    stillRuns(z);
  };

  P.mapInit = () => {
    map = L.map('map', {preferCanvas: true, worldCopyJump: false, minZoom: 1, maxZoom: 14, attributionControl: false});
    P.map = map;
    const pane = map.createPane('coast');
    pane.style.zIndex = 350;  // below the overlays' pane
    pane.style.pointerEvents = 'none';
    still = new StillCanvas({pane: 'coast'});
    still.tss = tssOn;
    still.addTo(map);
    map.getContainer().dataset.land = 'overview';
    drawZones();
    if (P.plan.wps.length >= 2) P.fitRoute();
    else map.setView([20, 10], 2);
    setBase(base);
    map.on('moveend zoomend', drawDetail);
    map.on('mousemove', (e) => {
      $('cursor').textContent = N.fmtLat(e.latlng.lat) + ' ' + N.fmtLon(e.latlng.lng);
    });
    layerMenu();
    P.hooks.draw.push((pause) => {
      const later = drawRoute(pause);
      const z = !!P.plan.opt.zones;
      if (z && !map.hasLayer(L_.zones)) L_.zones.addTo(map);
      if (!z && map.hasLayer(L_.zones)) map.removeLayer(L_.zones);
      return later;
    });
  };
})();
