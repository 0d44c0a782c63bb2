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
  // the coast and the schemes on a canvas of their own below the route's: a change of the route
  // redraws only the route
  let still = null;
  const L_ = {};
  let base = readJSON('bxnav.base', 'ne');
  let tssOn = readJSON('bxnav.tss', true) !== false;
  const online = {};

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

  function drawOverview() {
    const rings = P.RINGS;
    const style = {stroke: true, color: '#8fa39a', weight: 0.6, fillColor: '#e9e4d4', fillOpacity: 1, interactive: false, renderer: still};
    L_.overview = L.layerGroup([-360, 0, 360].map((s) => L.polygon(rings.map((r) => ll(r, s)), style))).addTo(map);
  }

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
      if (base === 'ne' && !map.hasLayer(L_.overview)) L_.overview.addTo(map);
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
      if (map.hasLayer(L_.overview)) map.removeLayer(L_.overview);
      detail.shown = true;
      map.getContainer().dataset.land = 'detail';
    }, () => { /* tiles that fail leave the overview */ });
  }

  function drawSchemes() {
    const t = window.BX_NET.tss || {};
    const lanes = (t.l || []).map((flat) => {
      const pts = [];
      for (let i = 0; i + 1 < flat.length; i += 2) pts.push([flat[i], flat[i + 1]]);
      return pts;
    });
    const areas = (t.a || []).map((flat) => {
      const pts = [];
      for (let i = 0; i + 1 < flat.length; i += 2) pts.push([flat[i], flat[i + 1]]);
      return pts;
    });
    const layers = [];
    for (const s of [-360, 0, 360]) {
      for (const a of areas) layers.push(L.polygon(ll(a, s), {color: '#a0409a', weight: 1, fillOpacity: 0.06, interactive: false, renderer: still}));
      for (const l of lanes) {
        layers.push(L.polyline(ll(l, s), {color: '#a0409a', weight: 1.5, dashArray: '4 4', interactive: false, renderer: still}));
      }
    }
    L_.tss = L.layerGroup(layers);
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
      if (map.hasLayer(L_.overview)) map.removeLayer(L_.overview);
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
      if (on) L_.tss.addTo(map);
      else map.removeLayer(L_.tss);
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

  function drawRoute() {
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
    wps.forEach((w, k) => {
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
    });
    if (c) {
      for (const e of c.events) {
        if (e.type === 'dep' || e.type === 'arr' || (e.type === 'noon' && !P.filter.noon)) continue;
        const lon = line.length ? line[Math.min(e.leg, line.length - 1)][1] + N.dLon(line[Math.min(e.leg, line.length - 1)][1], e.lon) : e.lon;
        L_.route.addLayer(L.circleMarker([e.lat, lon], {radius: 4, color: '#c77700', weight: 1.5, fillColor: '#ffd27a', fillOpacity: 1})
          .bindTooltip(P.esc(e.title) + ' · ' + P.fmtTime(e.t) + ' UTC'));
      }
    }
  }

  P.fitRoute = () => {
    const wps = P.plan.wps;
    if (wps.length < 2) return;
    map.fitBounds(L.latLngBounds(unwrapped(wps)), {padding: [30, 30], maxZoom: 9});
  };

  P.mapInit = () => {
    map = L.map('map', {preferCanvas: true, worldCopyJump: false, minZoom: 1, maxZoom: 14, attributionControl: false});
    P.map = map;
    const pane = map.createPane('coast');
    pane.style.zIndex = 350;  // below the overlays' pane
    pane.style.pointerEvents = 'none';
    still = L.canvas({pane: 'coast'});
    map.getContainer().dataset.land = 'overview';
    drawOverview();
    drawSchemes();
    if (tssOn) L_.tss.addTo(map);
    if (P.plan.wps.length >= 2) P.fitRoute();
    else map.setView([20, 10], 2);
    setBase(base);
    map.on('moveend zoomend', drawDetail);
    map.on('mousemove', (e) => {
      $('cursor').textContent = N.fmtLat(e.latlng.lat) + ' ' + N.fmtLon(e.latlng.lng);
    });
    layerMenu();
    P.hooks.draw.push(() => {
      drawRoute();
      const z = !!P.plan.opt.zones;
      if (z && !map.hasLayer(L_.zones)) L_.zones.addTo(map);
      if (!z && map.hasLayer(L_.zones)) map.removeLayer(L_.zones);
    });
  };
})();
