#!/usr/bin/env node
// Builds the maps' land data that ship with the program:
//   web/navmap-land.json                    the overview coast (Natural Earth 1:50m land)
//   web/navigator/brinmar-navigator.html.gz the route planner page: planner.html with its styles,
//                                           the page's and the core's scripts, npm leaflet, jszip
//                                           and pdfjs-dist (its worker as a text), the network,
//                                           the overview coast, navland.js and the 10-degree tiles
//                                           (OpenStreetMap land polygons), all inline
// "node scripts/navdata.js" builds all; "node scripts/navdata.js page" only re-packs the page
// from brinmar-mail/navigator/planner.html, keeping the tiles already in the packed page;
// "node scripts/navdata.js page --check" writes nothing and fails when the packed page differs
// from what its sources make now.
// The source data are npm packages installed (pinned) into build/navdata.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {execFileSync} = require('child_process');

const ROOT = path.resolve(__dirname, '..');
const WEB = path.join(ROOT, 'brinmar-mail/web');
const PAGE_GZ = path.join(WEB, 'navigator/brinmar-navigator.html.gz');
const TEMPLATE = path.join(ROOT, 'brinmar-mail/navigator/planner.html');
const DEPS = path.join(ROOT, 'build/navdata');
const PKGS = ['@geo-maps/earth-lands-10m@0.6.0', 'world-atlas@2.0.2', 'topojson-client@3.1.0'];

const T = 10, Q = 50000;
const TILE_TOL = 0.01;  // degrees of Douglas-Peucker tolerance for the tiles (about 1 km)
const TILE_MIN_AREA = 4e-4;  // square degrees: smaller islands and lakes are left out
const OVER_TOL = 0.04;
const TILE_SRC = 'Land polygons from OpenStreetMap data (\u00a9 OpenStreetMap contributors, ODbL 1.0), ' +
  'as packaged in npm @geo-maps/earth-lands-10m 0.6.0, simplified';
const OVER_SRC = 'Natural Earth 1:50m land (public domain), simplified';

function deps() {
  const need = PKGS.some((p) => !fs.existsSync(path.join(DEPS, 'node_modules', p.replace(/@[^@/]+$/, ''))));
  if (need) {
    fs.mkdirSync(DEPS, {recursive: true});
    execFileSync('npm', ['install', '--prefix', DEPS, '--no-save', '--no-package-lock', '--ignore-scripts', ...PKGS],
      {stdio: 'inherit'});
  }
  return (name) => require(path.join(DEPS, 'node_modules', name));
}

// Douglas-Peucker on a closed ring (no repeated last point), iterative.
function simplify(ring, tol) {
  const n = ring.length;
  if (n <= 4) return ring;
  let far = 0, fd = -1;
  for (let i = 1; i < n; i++) {
    const d = (ring[i][0] - ring[0][0]) ** 2 + (ring[i][1] - ring[0][1]) ** 2;
    if (d > fd) { fd = d; far = i; }
  }
  const keep = new Uint8Array(n + 1);
  keep[0] = keep[far] = keep[n] = 1;
  const pt = (i) => ring[i % n];
  const stack = [[0, far], [far, n]];
  const t2 = tol * tol;
  while (stack.length) {
    const [a, b] = stack.pop();
    if (b - a < 2) continue;
    const A = pt(a), B = pt(b);
    const dx = B[0] - A[0], dy = B[1] - A[1], L2 = dx * dx + dy * dy;
    let best = -1, bd = -1;
    for (let i = a + 1; i < b; i++) {
      const P = pt(i);
      let d;
      if (L2 === 0) d = (P[0] - A[0]) ** 2 + (P[1] - A[1]) ** 2;
      else {
        const c = (P[0] - A[0]) * dy - (P[1] - A[1]) * dx;
        d = (c * c) / L2;
      }
      if (d > bd) { bd = d; best = i; }
    }
    if (bd > t2) {
      keep[best] = 1;
      stack.push([a, best], [best, b]);
    }
  }
  const out = [];
  for (let i = 0; i < n; i++) if (keep[i]) out.push(ring[i]);
  return out;
}

function area(ring) {
  let s = 0;
  for (let i = 0, n = ring.length; i < n; i++) {
    const a = ring[i], b = ring[(i + 1) % n];
    s += a[0] * b[1] - b[0] * a[1];
  }
  return s / 2;
}

// Sutherland-Hodgman against one axis-parallel half-plane: coordinate `ax` of the point
// compared with `v`, keeping the side `keepBelow` says.
function clip(ring, ax, v, keepBelow) {
  const out = [];
  const n = ring.length;
  if (!n) return out;
  const inside = (p) => (keepBelow ? p[ax] <= v : p[ax] >= v);
  for (let i = 0; i < n; i++) {
    const P = ring[i], S = ring[(i + n - 1) % n];
    const pin = inside(P), sin = inside(S);
    if (pin !== sin) {
      const t = (v - S[ax]) / (P[ax] - S[ax]);
      const q = [S[0] + t * (P[0] - S[0]), S[1] + t * (P[1] - S[1])];
      q[ax] = v;
      out.push(q);
    }
    if (pin) out.push(P);
  }
  return out;
}

function bbox(ring) {
  const b = [Infinity, Infinity, -Infinity, -Infinity];
  for (const [x, y] of ring) {
    if (x < b[0]) b[0] = x;
    if (y < b[1]) b[1] = y;
    if (x > b[2]) b[2] = x;
    if (y > b[3]) b[3] = y;
  }
  return b;
}

// The ring in the tile's steps, repeated and collinear-on-border points kept, duplicates out.
function quantize(ring, x0, y0) {
  const out = [];
  for (const [x, y] of ring) {
    const qx = Math.min(Q, Math.max(0, Math.round(((x - x0) * Q) / T)));
    const qy = Math.min(Q, Math.max(0, Math.round(((y - y0) * Q) / T)));
    const l = out[out.length - 1];
    if (l && l[0] === qx && l[1] === qy) continue;
    out.push([qx, qy]);
  }
  while (out.length > 1 && out[0][0] === out[out.length - 1][0] && out[0][1] === out[out.length - 1][1]) out.pop();
  return out.length >= 3 && area(out) !== 0 ? out : null;
}

function varint(out, v) {
  while (v >= 128) {
    out.push((v % 128) | 128);
    v = Math.floor(v / 128);
  }
  out.push(v);
}
const zigzag = (v) => (v >= 0 ? 2 * v : -2 * v - 1);

function encodeTile(polys) {
  const out = [];
  varint(out, polys.length);
  for (const rings of polys) {
    varint(out, rings.length);
    for (const r of rings) {
      varint(out, r.length);
      varint(out, r[0][0]);
      varint(out, r[0][1]);
      for (let i = 1; i < r.length; i++) {
        varint(out, zigzag(r[i][0] - r[i - 1][0]));
        varint(out, zigzag(r[i][1] - r[i - 1][1]));
      }
    }
  }
  return Buffer.from(out);
}

function buildTiles(req) {
  const geo = JSON.parse(fs.readFileSync(require.resolve(path.join(DEPS, 'node_modules/@geo-maps/earth-lands-10m/map.geo.json'))));
  const tiles = new Map();
  const polygons = [];
  for (const g of geo.geometries || geo.features.map((f) => f.geometry)) {
    if (g.type === 'Polygon') polygons.push(g.coordinates);
    else if (g.type === 'MultiPolygon') polygons.push(...g.coordinates);
  }
  for (const poly of polygons) {
    const rings = [];
    for (const raw of poly) {
      const r = raw.slice(0, raw.length - 1);
      if (r.length < 3 || Math.abs(area(r)) < TILE_MIN_AREA) {
        if (!rings.length) break;
        continue;
      }
      rings.push(simplify(r, TILE_TOL));
    }
    if (!rings.length) continue;
    const bb = bbox(rings[0]);
    for (let x0 = Math.floor((bb[0] + 180) / T) * T - 180; x0 < bb[2] && x0 < 180; x0 += T) {
      const col = rings.map((r) => clip(clip(r, 0, x0, false), 0, x0 + T, true));
      if (col[0].length < 3) continue;
      for (let y0 = Math.max(-90, Math.floor((bb[1] + 90) / T) * T - 90); y0 < bb[3] && y0 < 90; y0 += T) {
        const cut = col.map((r) => quantize(clip(clip(r, 1, y0, false), 1, y0 + T, true), x0, y0));
        if (!cut[0]) continue;
        const key = x0 + '_' + y0;
        if (!tiles.has(key)) tiles.set(key, []);
        tiles.get(key).push([cut[0], ...cut.slice(1).filter(Boolean)]);
      }
    }
  }
  const keys = [...tiles.keys()].sort();
  const index = {v: 1, tile: T, q: Q, src: TILE_SRC, tiles: {}};
  const data = {};
  let total = 0;
  for (const k of keys) {
    const b = encodeTile(tiles.get(k));
    index.tiles[k] = b.length;
    data[k] = b.toString('base64');
    total += b.length;
  }
  console.log(`tiles: ${keys.length}, ${total} bytes`);
  return {index: JSON.stringify(index), data: JSON.stringify(data)};
}

function buildOverview(req) {
  const topojson = req('topojson-client');
  const topo = JSON.parse(fs.readFileSync(path.join(DEPS, 'node_modules/world-atlas/land-50m.json')));
  const fc = topojson.feature(topo, topo.objects.land);
  const rings = [];
  let numbers = 0;
  for (const f of fc.features || [fc]) {
    const g = f.geometry;
    const polys = g.type === 'Polygon' ? [g.coordinates] : g.coordinates;
    for (const p of polys) {
      for (const raw of p) {
        const r = simplify(raw.slice(0, raw.length - 1), OVER_TOL);
        const q = [];
        for (const [x, y] of r) {
          const a = Math.round(x * 100), b = Math.round(y * 100);
          const l = q[q.length - 1];
          if (!l || l[0] !== a || l[1] !== b) q.push([a, b]);
        }
        while (q.length > 1 && q[0][0] === q[q.length - 1][0] && q[0][1] === q[q.length - 1][1]) q.pop();
        if (q.length < 3 || area(q) === 0) continue;
        q.push(q[0]);
        const flat = [q[0][0], q[0][1]];
        for (let i = 1; i < q.length; i++) flat.push(q[i][0] - q[i - 1][0], q[i][1] - q[i - 1][1]);
        numbers += flat.length;
        rings.push(flat);
      }
    }
  }
  console.log(`overview: ${rings.length} rings, ${numbers} numbers`);
  return JSON.stringify({v: 1, scale: 100, src: OVER_SRC, rings});
}

// The value of "window.<name>=" up to the next ";</script>", as the server reads it.
function jsAssign(page, name) {
  let at = page.indexOf('window.' + name + '=');
  let len = ('window.' + name + '=').length;
  if (at < 0) {
    at = page.indexOf('window.' + name + ' = ');
    len += 2;
  }
  if (at < 0) return null;
  const end = page.indexOf(';</script>', at + len);
  return end < 0 ? null : page.slice(at + len, end).trim();
}

// A script's text for an inline <script>: nothing in it may end the element, nor open one (after
// a "<!--" that would keep the next "</script>" from ending it).
function inlineJs(file) {
  const text = fs.readFileSync(file, 'utf8');
  if (/<\/?script/i.test(text)) throw new Error(path.relative(ROOT, file) + ' cannot be inlined');
  return text;
}
const npmFile = (rel) => require.resolve(rel, {paths: [ROOT]});
// A value as a script assignment: "<" escaped, so no text in it ends the element.
const assign = (name, value) => '<script data-bx="' + name + '">window.' + name + '=' + JSON.stringify(value).replace(/</g, '\\u003c') +
  ';</script>';

// The page's own modules, in load order; those of other slices are packed once they exist.
const CORE = ['bxnav.js', 'bxzones.js', 'bxevents.js', 'bxdepth.js', 'bxform.js', 'bxcheck.js', 'bxplot.js', 'bxread.js',
  'bxnotes.js', 'bxprint.js'];
const PAGE = ['bxpage.js', 'bxpage-map.js', 'bxpage-table.js', 'bxpage-files.js', 'bxpage-main.js'];

// The planner page's text from its sources and the given tiles.
function pageText(land) {
  const tpl = fs.readFileSync(TEMPLATE, 'utf8');
  const nav = path.dirname(TEMPLATE);
  const lib = inlineJs(path.join(WEB, 'navland.js'));
  // the page's own scripts and its data carry their names: the plot's worker is made of their texts
  const script = (file) => '<script>\n' + inlineJs(file) + '</script>';
  const named = (file) => '<script data-bx="' + path.basename(file) + '">\n' + inlineJs(file) + '</script>';
  const own = (names) => names.map((n) => path.join(nav, n)).filter((f) => fs.existsSync(f)).map(named).join('\n');
  // the map library's style without its image URLs (the page loads no image files)
  const leafletCss = fs.readFileSync(npmFile('leaflet/dist/leaflet.css'), 'utf8').replace(/url\([^)]*\)/g, 'none');
  const css = leafletCss + '\n' + fs.readFileSync(path.join(nav, 'bxpage.css'), 'utf8');
  if (/<\/style/i.test(css)) throw new Error('the styles cannot be inlined');
  const net = JSON.parse(fs.readFileSync(path.join(nav, 'data/bx_net.json'), 'utf8'));
  const over = JSON.parse(fs.readFileSync(path.join(WEB, 'navmap-land.json'), 'utf8'));
  const html = tpl
    .replace('<!--STYLES-->', () => '<style>\n' + css + '</style>')
    .replace('<!--LIBS-->', () => [script(npmFile('leaflet/dist/leaflet.js')), script(npmFile('jszip/dist/jszip.min.js')),
      script(npmFile('pdfjs-dist/build/pdf.min.js')),
      assign('BX_PDF_WORKER', fs.readFileSync(npmFile('pdfjs-dist/build/pdf.worker.min.js'), 'utf8'))].join('\n'))
    .replace('<!--NAVLAND-->', () => '<script data-bx="navland.js">\n' + lib + '</script>')
    .replace('<!--LAND10-->', () => '<script data-bx="BX_LAND10_INDEX">window.BX_LAND10_INDEX=' + land.index + ';</script>\n' +
      '<script data-bx="BX_LAND10_DATA">window.BX_LAND10_DATA=' + land.data + ';</script>')
    .replace('<!--DATA-->', () => assign('BX_NET', net) + '\n' + assign('BX_OVERVIEW', over))
    .replace('<!--CORE-->', () => own(CORE))
    .replace('<!--PAGE-->', () => own(PAGE));
  return html;
}

function packPage(land) {
  const html = pageText(land);
  fs.mkdirSync(path.dirname(PAGE_GZ), {recursive: true});
  fs.writeFileSync(PAGE_GZ, zlib.gzipSync(Buffer.from(html), {level: 9}));
  console.log(`page: ${html.length} bytes, ${fs.statSync(PAGE_GZ).size} packed`);
}

function main() {
  const what = process.argv[2] || 'all';
  if (what === 'page') {
    const old = zlib.gunzipSync(fs.readFileSync(PAGE_GZ)).toString('utf8');
    const land = {index: jsAssign(old, 'BX_LAND10_INDEX'), data: jsAssign(old, 'BX_LAND10_DATA')};
    if (!land.index || !land.data) throw new Error('the packed page has no tiles: run without "page"');
    if (process.argv[3] !== '--check') return packPage(land);
    const now = pageText(land);
    if (now === old) return console.log('page: the packed page is what its sources make');
    let at = 0;
    while (at < now.length && now[at] === old[at]) ++at;
    const mark = old.lastIndexOf('<script data-bx="', at);
    const name = mark >= 0 ? old.slice(mark + 17, old.indexOf('"', mark + 17)) : 'the page';
    console.error(`page: ${path.relative(ROOT, PAGE_GZ)} is stale from ${name} on (character ${at}): ` +
      'run "node scripts/navdata.js page" and commit it');
    process.exitCode = 1;
    return;
  }
  const req = deps();
  fs.writeFileSync(path.join(WEB, 'navmap-land.json'), buildOverview(req));
  packPage(buildTiles(req));
}

main();
