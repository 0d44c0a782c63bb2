// The notes under the plan's summary: each a bad, warning or information line on what the
// officer should look at, in a fixed order. Touches no page element; runs in the page and
// under node.
//
// notes({plan, table, states, flags, events, stats, ukc, detailed}) -> [{level, text}]
//   plan: the plan object (wps with `area`, `depth`, `moved` (true once dragged by hand);
//     ship; std; passages; etd).
//   table: BXNav.legs(...) ({rows, total}) or its rows; only the number of rows is used.
//   states: per waypoint {st: 'ok'|'berth'|'port'|'land'|'shore'|'river', d}, or null while
//     the detailed land tiles are not loaded.
//   flags: per leg (index k = leg from waypoint k-1 to k; index 0 null) {over, inland, kind:
//     'nar'|'appr'|'apprLand'|'land'|'coast'|null, nar, gc (NM saved by great circle), short,
//     alter (degrees of the alteration at waypoint k, or 0)}; or null. A leg's flags are the
//     coarse coastline's when its `inland` is null (BXCheck.legFlags where tiles are missing).
//   detailed: false takes every leg's flags as coarse; true takes those without `inland` as
//     detailed (optional).
//   events, stats: BXEvents.compute(...); ukc: per leg k the BXNav.ukcLeg(...) result or null.
//   Waypoints and legs are named by their numbers from 1: leg k is "k–k+1".
(function (root, make) {
  if (typeof module === 'object' && module.exports) module.exports = make();
  else root.BXNotes = make();
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  const PASSAGE_NAMES = {
    suez: 'Suez Canal', panama: 'Panama Canal', bosporus: 'Bosporus', dardanelles: 'Dardanelles',
    gibraltar: 'Gibraltar', babalmandab: 'Bab-el-Mandeb', ormuz: 'Hormuz', malacca: 'Malacca/Singapore',
    sunda: 'Sunda Strait', chili: 'Chilean channels', south_africa: 'Cape of Good Hope', bering: 'Bering Strait',
    northwest: 'Northwest Passage', corinth: 'Corinth Canal',
  };
  const ADVICE = {
    suez: 'Suez Canal: book the transit through the agent well ahead and join the convoy at its set time; have the ' +
      'Suez Canal tonnage certificate, the searchlight and the mooring arrangements ready.',
    panama: 'Panama Canal: send the ETA notice and documents to the canal authority 96 h before arrival through the ' +
      'agent, book a transit slot and check the current Advisories to Shipping for draught limits.',
    bosporus: 'Bosporus: send the TUBRAP reports to Turkish Straits VTS, take a pilot and expect one-way traffic for ' +
      'large ships; mind the strong surface current.',
    dardanelles: 'Dardanelles: send the TUBRAP reports to Turkish Straits VTS, take a pilot and keep to the traffic ' +
      'lanes.',
    gibraltar: 'Strait of Gibraltar: report to Tarifa Traffic (GIBREP) and keep to the traffic separation scheme.',
    babalmandab: 'Bab-el-Mandeb: follow the current security guidance, report to UKMTO and keep to the traffic ' +
      'separation scheme.',
    ormuz: 'Strait of Hormuz: keep to the traffic separation scheme and follow the current security guidance.',
    malacca: 'Straits of Malacca and Singapore: report to STRAITREP, keep to the traffic separation scheme and mind ' +
      'the under-keel clearance on the deep-water route.',
    sunda: 'Sunda Strait: strong tidal streams and heavy crossing traffic; keep a sharp lookout.',
    chili: 'Chilean channels: pilotage is compulsory; check the local regulations and the weather before entering.',
    south_africa: 'Cape of Good Hope: expect heavy weather and the Agulhas Current; keep clear of the edge of the ' +
      'Agulhas Bank in south-westerly gales.',
    bering: 'Bering Strait: check the ice reports and the Polar Code requirements for the ship.',
    northwest: 'Northwest Passage: polar waters: the Polar Ship Certificate, ice navigation and the Canadian Arctic ' +
      'reports are needed.',
    corinth: 'Corinth Canal: one ship at a time by appointment; pilotage and towage are compulsory.',
  };

  const MAX_LISTED = 12;
  const list = (items) => (items.length > MAX_LISTED ?
    items.slice(0, MAX_LISTED).join(', ') + ' and ' + (items.length - MAX_LISTED) + ' more' : items.join(', '));
  const f1 = (v) => (Math.round(v * 10) / 10).toFixed(1);
  const num = (v) => String(Math.round(v * 100) / 100);
  const pos = (v) => typeof v === 'number' && v > 0;
  const many = (word, items) => word + (items.length > 1 ? 's ' : ' ') + list(items);

  function notes(input) {
    const o = input || {};
    const plan = o.plan || {};
    const wps = plan.wps || [];
    const ship = plan.ship || {};
    const std = plan.std || {};
    const states = o.states || null;
    const flags = o.flags || [];
    const detailed = (f) => o.detailed !== false && f.inland !== null && (f.inland !== undefined || o.detailed === true);
    const ukc = o.ukc || [];
    const events = o.events || [];
    const zones = (o.stats && o.stats.zones) || [];
    const passages = plan.passages || [];
    // a canal is used when the plotted route took it or the route (an imported one too) runs through it
    const uses = (id) => passages.includes(id) || zones.includes(id);
    const out = [];
    const note = (level, text) => out.push({level, text});
    const leg = (k) => k + '–' + (k + 1);
    const legsWith = (pred) => {
      const ks = [];
      for (let k = 1; k < wps.length; k++) if (flags[k] && pred(flags[k], k)) ks.push(k);
      return ks;
    };
    const wpsWith = (st) => (states || []).map((s, i) => (s && s.st === st ? i + 1 : 0)).filter(Boolean);

    const onLand = wpsWith('land');
    if (onLand.length) note('bad', 'Waypoints on land: ' + list(onLand) + '. Move them into water.');
    const atShore = wpsWith('shore');
    if (atShore.length) note('warn', 'Waypoints at the shore: ' + list(atShore) + '. Check their positions on the chart.');

    const overLand = legsWith((f) => f.kind === 'land' && detailed(f));
    if (overLand.length) {
      note('bad', 'Legs over land: ' + list(overLand.map((k) => leg(k) + (pos(flags[k].over) ? ' (' + f1(flags[k].over) + ' NM)' : ''))) +
        '. Re-draw these legs in open water.');
    }
    const nearCoast = legsWith((f) => f.kind === 'coast' && detailed(f));
    if (nearCoast.length) note('warn', 'Legs near the coast: ' + list(nearCoast.map(leg)) + '. Check their clearance from the shore.');
    const inland = legsWith((f) => f.kind === 'apprLand');
    if (inland.length) {
      note('warn', 'Port approaches far inland: ' + list(inland.map(leg)) + '. Check the port position and its approach.');
    }
    const coarseLand = legsWith((f) => f.kind === 'land' && !detailed(f));
    if (coarseLand.length) note('warn', 'Check legs ' + list(coarseLand.map(leg)) + ': they cross the coastline at small scale.');
    const coarseCoast = legsWith((f) => f.kind === 'coast' && !detailed(f));
    if (coarseCoast.length) {
      note('info', 'Legs near the coastline at small scale: ' + list(coarseCoast.map(leg)) + '. Check them on the chart.');
    }

    const draught = Math.max(ship.dF || 0, ship.dA || 0) || ship.sDraft || 0;
    const over = (pairs) => pairs.filter(([v, lim]) => pos(v) && v > lim)
      .map(([v, lim, what]) => what + ' ' + num(v) + ' m, limit ' + num(lim) + ' m');
    if (uses('corinth')) {
      const x = over([[ship.beam, 17.6, 'beam'], [draught, 7.3, 'draught']]);
      if (x.length) note('bad', 'Corinth Canal is too small for this ship (' + x.join('; ') + '). Close the Corinth Canal and plot again.');
    }
    if (uses('panama')) {
      const neo = over([[ship.loa, 366, 'LOA'], [ship.beam, 51.25, 'beam'], [draught, 15.2, 'draught']]);
      const pmax = over([[ship.loa, 294.13, 'LOA'], [ship.beam, 32.31, 'beam'], [draught, 12.04, 'draught']]);
      if (neo.length) {
        note('bad', 'The ship exceeds the Neopanamax lock limits (' + neo.join('; ') + '). Close the Panama Canal and plot again.');
      } else if (pmax.length) {
        note('warn', 'The ship exceeds the Panamax lock limits (' + pmax.join('; ') + '): Neopanamax locks only.');
      }
    }
    const drA = ship.dA || ship.dF || ship.sDraft || 0;
    const air = pos(ship.keel) && drA > 0 ? ship.keel - drA : pos(ship.airBallast) ? ship.airBallast : 0;
    if (air > 55) {
      const where = [];
      if (uses('bosporus')) where.push('the Bosporus');
      if (zones.includes('beltrep')) where.push('the Great Belt');
      if (where.length) {
        note('warn', 'Air draught ' + f1(air) + ' m on a route through ' + where.join(' and ') +
          ': the bridges there give about 64–65 m. Check the clearance at the expected tide.');
      }
    }

    const before = events.filter((e) => e.before);
    if (before.length) {
      note('warn', 'Reports due before departure: ' + Array.from(new Set(before.map((e) => e.title))).join('; ') + '.');
    }
    const turns = legsWith((f) => f.alter >= 90);
    if (turns.length) {
      note('warn', 'Alterations of 90° or more at ' + many('waypoint', turns.map((k) => (k + 1) + ' (' + Math.round(flags[k].alter) + '°)')) +
        '. Check the turns and the wheel-over points.');
    }
    const gcLegs = legsWith((f) => pos(f.gc));
    const saved = gcLegs.reduce((a, k) => a + flags[k].gc, 0);
    if (saved > 5) {
      note('info', 'Great-circle sailing would save ' + f1(saved) + ' NM in all (legs ' + list(gcLegs.map(leg)) + ').');
    }
    for (const id of Object.keys(ADVICE)) if (passages.includes(id)) note('info', ADVICE[id]);

    const low = [];
    const lowAir = [];
    for (let k = 1; k < wps.length; k++) {
      const u = ukc[k];
      if (!u) continue;
      if (u.ok === false) low.push(leg(k) + ' (' + f1(u.ukc) + ' m, required ' + f1(u.req) + ' m)');
      if (u.airOk === false) lowAir.push(leg(k) + ' (' + f1(u.air) + ' m)');
    }
    if (low.length) note('bad', 'UKC below the requirement on ' + many('leg', low) + '.');
    if (lowAir.length) {
      note('bad', 'Air clearance below the minimum of ' + num(std.air != null ? std.air : 2) + ' m on ' + many('leg', lowAir) + '.');
    }
    if (pos(ship.dF) || pos(ship.dA)) {
      const noDepth = [];
      for (let k = 1; k < wps.length; k++) {
        const w = wps[k];
        if ((w.area === 'confined' || w.area === 'port') && !pos(w.depth)) noDepth.push(leg(k));
      }
      if (noDepth.length) {
        note('warn', 'No charted depth on the confined or port ' + many('leg', noDepth) + ': enter the depths for the UKC check.');
      }
    }
    const moved = wps.map((w, i) => (w && w.moved ? i + 1 : 0)).filter(Boolean);
    if (moved.length) note('info', 'Waypoints moved by hand: ' + list(moved) + '. Check them on the chart.');
    return out;
  }

  return {notes, ADVICE, PASSAGE_NAMES};
});
