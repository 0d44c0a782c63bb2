// Plotting a passage: the network route (with the depth data when the page has them), its
// waypoints named and classed, and the tidy on the detailed land. Touches no page element; runs
// in the page, under node and in a worker of the page, which is handed the page's data once
// ({init}: the data themselves, or {texts, depth} with the texts of the page's data scripts by
// their names) and then one job a plot ({id, job, have}); it answers {id, stage, f} while it works,
// {id, tile, key} for each tile the page's land checks want and lack, then {id, done} or
// {id, error}.
//
// context({net, overview, land: {index, data} | null, depth: {index, data} | null}) -> the objects
//   a plot works on: {rings, coarse, graph, schemes, ports, land10, depth()}.
// plot(ctx, job, progress) -> a promise of {wps, passages, tss (schemes followed), depthUsed,
//   checks ({states, flags} of BXCheck for the waypoints, or null)} or null when no path exists.
//   job: {from, to ({lat, lon, name}), avoid, safety, offing}; progress(stage, fraction) with the
//   stages 'net', 'lanes', 'depth', 'reduce' and 'coast'.
(function (root, make) {
  if (typeof module === 'object' && module.exports) {
    module.exports = make(require('./bxnav.js'), require('./bxdepth.js'), require('./bxcheck.js'), require('../web/navland.js'));
  } else {
    root.BXPlot = make(root.BXNav, root.BXDepth, root.BXCheck, root.BXLand10);
    if (typeof WorkerGlobalScope !== 'undefined' && root instanceof WorkerGlobalScope) root.BXPlot.serve(root);
  }
})(typeof self !== 'undefined' ? self : this, function (BXNav, BXDepth, BXCheck, BXLand10) {
  'use strict';

  const round5 = (v) => Math.round(v * 1e5) / 1e5;

  // The overview coast (rings of deltas in hundredths of a degree) as [lon, lat] rings.
  function overviewRings(o) {
    const src = o || {rings: []};
    const s = src.scale || 100;
    return src.rings.map((flat) => {
      const ring = [];
      let x = 0, y = 0;
      for (let i = 0; i + 1 < flat.length; i += 2) {
        x += flat[i];
        y += flat[i + 1];
        ring.push([x / s, y / s]);
      }
      return ring;
    }).filter((r) => {
      // a sliver along a cut at the 180th meridian would run round the world as a band of land
      let x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity;
      for (const [x, y] of r) {
        x0 = Math.min(x0, x);
        x1 = Math.max(x1, x);
        y0 = Math.min(y0, y);
        y1 = Math.max(y1, y);
      }
      return !(x1 - x0 > 350 && y1 - y0 < 1);
    });
  }

  function context(data) {
    const d = data || {};
    const net = d.net || {n: [], e: [], p: []};
    const rings = overviewRings(d.overview);
    const land = d.land && d.land.index && d.land.data ? d.land : null;
    let depth;
    return {
      rings,
      coarse: new BXNav.Land({features: rings.map((r) => ({geometry: {type: 'Polygon', coordinates: [r]}}))}),
      graph: new BXNav.Graph(net),
      schemes: new BXNav.TSS(net.tss),
      ports: (net.p || []).map(([name, code, cty, lon, lat]) => ({name, code, cty, lat, lon})),
      land10: land && BXLand10 ? new BXLand10.Land10(land.index, (k) => land.data[k]) : null,
      // the depth grid, made on first use; null without depth data or when they cannot be read
      depth: () => {
        if (depth === undefined) {
          try {
            depth = d.depth && d.depth.index && d.depth.data ? new BXDepth.Depth(d.depth.index, d.depth.data) : null;
          } catch (e) {
            depth = null;
          }
        }
        return depth;
      },
    };
  }

  async function plot(ctx, job, progress) {
    const tell = progress || (() => {});
    const from = {lat: job.from.lat, lon: job.from.lon};
    const to = {lat: job.to.lat, lon: job.to.lon};
    const opts = {avoid: job.avoid, schemes: ctx.schemes, safety: job.safety, offing: job.offing, progress: tell};
    let r = null;
    let depthUsed = false;
    const depth = ctx.depth();
    if (depth) {
      try {
        r = await BXNav.planRoute(ctx.graph, ctx.coarse, from, to, {...opts, depth});
        depthUsed = !!r;
      } catch (e) {
        r = null;
      }
    }
    if (!r) r = BXNav.planRoute(ctx.graph, ctx.coarse, from, to, opts);
    if (!r) return null;
    const last = r.wps.length - 1;
    let wps = r.wps.map((p, k) => {
      const w = {lat: round5(p.lat), lon: round5(p.lon), name: '', area: k === 1 || (k === last && k > 0) ? 'port' : p.tss ? 'coastal' : 'open'};
      if (p.tss) w.name = 'TSS lane';
      if (p.tss) w.tss = true;
      return w;
    });
    wps[0].name = job.from.name || 'Departure';
    if (wps.length > 1) wps[last].name = job.to.name || 'Arrival';
    tell('coast', 0);
    try {
      const land = ctx.land10;
      if (BXCheck && land) {
        await Promise.all(BXCheck.needTiles(wps, land, 20).map((k) => land.load(k)));
        wps = BXCheck.tidy(wps, {land, coarse: ctx.coarse, tss: ctx.schemes, ports: ctx.ports, progress: (f) => tell('coast', f)}).wps;
      } else {
        wps = BXDepth.tidySpikes(wps, (a, c) => !ctx.coarse.legHits(a, c));
      }
    } catch (e) { /* a tidy step that fails leaves the route as the router made it */ }
    for (const w of wps) delete w.tss;
    return {wps, passages: r.passages, tss: r.tss.length, depthUsed, checks: await checksOf(ctx, wps)};
  }

  // The detailed land checks of the plotted waypoints as the page works them out once their
  // tiles are loaded, or null when a tile is missing.
  async function checksOf(ctx, wps) {
    const land = ctx.land10;
    if (!BXCheck || !land) return null;
    try {
      await Promise.all(BXCheck.needTiles(wps, land).map((k) => land.load(k)));
    } catch (e) {
      return null;
    }
    if (BXCheck.needTiles(wps, land).length) return null;
    const states = BXCheck.states(wps, land, ctx.ports);
    return {states, flags: BXCheck.legFlags(wps, land, ctx.coarse, {ports: ctx.ports, states})};
  }

  // The decoded tiles the page's land checks of these waypoints want and do not hold (`have`).
  function tilesFor(land, wps, have) {
    if (!BXCheck || !land) return [];
    const held = new Set(have || []);
    return BXCheck.needTiles(wps, null).filter((k) => !held.has(k) && land.tile(k)).map((k) => [k, land.tile(k)]);
  }

  // The value of a data script's text, "window.NAME=<JSON>;".
  const assigned = (text) => JSON.parse(text.slice(text.indexOf('=') + 1, text.lastIndexOf(';')));

  function serve(scope) {
    let ctx = null;
    scope.onmessage = async (e) => {
      const m = e.data || {};
      if (m.init) {
        const t = m.init.texts;
        ctx = context(t ? {net: assigned(t.BX_NET), overview: assigned(t.BX_OVERVIEW),
          land: {index: assigned(t.BX_LAND10_INDEX), data: assigned(t.BX_LAND10_DATA)}, depth: m.init.depth} : m.init);
        return;
      }
      if (!m.job) return;
      const id = m.id;
      try {
        const done = await plot(ctx, m.job, (stage, f) => scope.postMessage({id, stage, f}));
        if (done) for (const [key, tile] of tilesFor(ctx.land10, done.wps, m.have)) scope.postMessage({id, key, tile});
        scope.postMessage({id, done});
      } catch (err) {
        scope.postMessage({id, error: String((err && err.message) || err)});
      }
    };
  }

  return {overviewRings, context, plot, tilesFor, serve};
});
