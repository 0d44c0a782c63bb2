'use strict';
// The route planner page in headless chromium: "Plot route" Rotterdam → Singapore until
// "Route plotted", the page's JavaScript heap after it (after a collection), beside a plain
// shortest path over the same network in python3 (heapq), whose length is the yardstick for
// the planner's route before its tidy; and, once, one change's recompute and redraw on plans of
// about 50, 200 and 800 waypoints.
//   node bench/planner_plot.js [runs]
// Opens the packed page (web/navigator/brinmar-navigator.html.gz) from a file; prints the
// median and the spread of the runs (5 unless told).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const {execFileSync} = require('node:child_process');

const {launchChromium} = require('../e2e/browser.js');

const ROOT = path.resolve(__dirname, '..');
const RUNS = Number(process.argv[2]) || 5;
const NET = path.join(ROOT, 'brinmar-mail/navigator/data/bx_net.json');
const CLOSED = ['northwest', 'bering', 'chili', 'corinth'];  // a blank plan's closed passages

// Dijkstra with heapq on the network's edges (cost: great-circle length x factor, a lane one
// way), from the connected node nearest to each end; the length is the path's great-circle
// miles plus the ends' distances to the network.
const PY = String.raw`
import heapq, json, math, sys, time
net = json.load(open(sys.argv[1])); closed = set(json.loads(sys.argv[2]))
a = (float(sys.argv[3]), float(sys.argv[4])); b = (float(sys.argv[5]), float(sys.argv[6]))
R = 10800 / math.pi  # the program's sphere: a minute of arc is a nautical mile
def gc(p, q):
    la1, lo1, la2, lo2 = map(math.radians, (p[0], p[1], q[0], q[1]))
    dl = (lo2 - lo1 + math.pi) % (2 * math.pi) - math.pi
    h = math.sin((la2 - la1) / 2) ** 2 + math.cos(la1) * math.cos(la2) * math.sin(dl / 2) ** 2
    return 2 * R * math.asin(min(1, math.sqrt(h)))
t0 = time.perf_counter()
pas = net['pas']; n = [(y, x) for x, y in net['n']]
shut = {i + 1 for i, p in enumerate(pas) if p in closed}
adj = [[] for _ in n]
for e in net['e']:
    i, j, p = e[0], e[1], e[2]
    if p in shut: continue
    d = gc(n[i], n[j]); c = d * (e[4] if len(e) > 4 else 1)
    adj[i].append((j, c, d))
    if (e[3] if len(e) > 3 else 0) != 1: adj[j].append((i, c, d))
live = [i for i in range(len(n)) if adj[i]]
s = min(live, key=lambda i: gc(a, n[i])); t = min(live, key=lambda i: gc(b, n[i]))
dist = {s: 0.0}; length = {s: 0.0}; heap = [(0.0, s)]
while heap:
    c, u = heapq.heappop(heap)
    if u == t: break
    if c > dist[u]: continue
    for v, w, d in adj[u]:
        if c + w < dist.get(v, math.inf):
            dist[v] = c + w; length[v] = length[u] + d; heapq.heappush(heap, (c + w, v))
ms = (time.perf_counter() - t0) * 1000
print(json.dumps({'ms': ms, 'nm': length[t] + gc(a, n[s]) + gc(n[t], b), 'nodes': len(n)}))
`;

const median = (xs) => [...xs].sort((x, y) => x - y)[Math.floor(xs.length / 2)];
const spread = (xs) => Math.min(...xs).toFixed(1) + '–' + Math.max(...xs).toFixed(1);

async function main() {
  const net = JSON.parse(fs.readFileSync(NET, 'utf8'));
  const port = (name) => {
    const p = net.p.find((x) => x[0] === name);
    return {name: p[0], code: p[1], cty: p[2], lat: p[4], lon: p[3]};
  };
  const from = port('Rotterdam');
  const to = port('Singapore');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bxplot-'));
  const file = path.join(dir, 'page.html');
  fs.writeFileSync(file, zlib.gunzipSync(fs.readFileSync(path.join(ROOT, 'brinmar-mail/web/navigator/brinmar-navigator.html.gz'))));
  const browser = await launchChromium();
  const runs = [];
  try {
    for (let i = 0; i < RUNS; i++) {
      const context = await browser.newContext({viewport: {width: 1400, height: 900}});
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Performance.enable');
      const t0 = Date.now();
      await page.goto('file://' + file);
      await page.waitForSelector('html[data-ready]');
      const loadMs = Date.now() - t0;
      const r = await page.evaluate(async ([a, b]) => {
        BXP.plan.from = a;
        BXP.plan.to = b;
        const msg = document.getElementById('msg');
        const done = new Promise((res) => new MutationObserver(() => {
          if (/^Route plotted/.test(msg.textContent)) res();
        }).observe(msg, {childList: true, characterData: true, subtree: true}));
        const t = performance.now();
        document.getElementById('plotBtn').click();
        await done;
        const ms = performance.now() - t;
        // the router's own route before the tidy, with the page's options
        const raw = BXNav.planRoute(BXP.graph, BXP.coarse, a, b, {avoid: BXP.plan.avoid, schemes: BXP.schemes});
        return {ms, text: msg.textContent, wps: BXP.plan.wps.length, total: BXP.calc.table.total,
          raw: BXNav.legs(raw.wps, 0, 12).total, rawWps: raw.wps.length};
      }, [from, to]);
      await cdp.send('HeapProfiler.collectGarbage');
      const m = Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((x) => [x.name, x.value]));
      if (i === RUNS - 1) {
        // one change's recompute and redraw as the plan grows: the route's legs cut into n pieces
        r.grow = await page.evaluate(async () => {
          const base = BXP.plan.wps.map((w) => ({...w}));
          const out = [];
          for (const n of [50, 200, 800]) {
            const wps = [];
            const per = Math.ceil(n / (base.length - 1));
            for (let k = 1; k < base.length; k++) {
              for (let j = 0; j < per; j++) {
                const t = j / per;
                wps.push({lat: base[k - 1].lat + t * (base[k].lat - base[k - 1].lat),
                  lon: base[k - 1].lon + t * BXNav.dLon(base[k - 1].lon, base[k].lon)});
              }
            }
            wps.push(base[base.length - 1]);
            BXP.plan.wps = wps;
            BXP.recompute({save: false});
            if (window.BXCheck) await Promise.all(BXCheck.needTiles(wps, BXP.land10).map((k) => BXP.land10.load(k)));
            const t = performance.now();
            BXP.recompute({save: false});
            out.push([wps.length, performance.now() - t]);
          }
          return out;
        });
      }
      runs.push({...r, loadMs, heapMB: m.JSHeapUsedSize / 1048576, totalMB: m.JSHeapTotalSize / 1048576});
      await context.close();
    }
  } finally {
    await browser.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
  const py = JSON.parse(execFileSync('python3', ['-c', PY, NET, JSON.stringify(CLOSED), from.lat, from.lon, to.lat, to.lon].map(String),
    {encoding: 'utf8'}));
  const last = runs[runs.length - 1];
  console.log(`planner page, Rotterdam → Singapore, ${RUNS} runs in headless chromium`);
  console.log(`  page ready:        ${median(runs.map((r) => r.loadMs))} ms (${spread(runs.map((r) => r.loadMs))})`);
  console.log(`  Plot route → Route plotted: ${median(runs.map((r) => r.ms)).toFixed(1)} ms (${spread(runs.map((r) => r.ms))})`);
  console.log(`  JS heap after plot: ${median(runs.map((r) => r.heapMB)).toFixed(1)} MB used, ${median(runs.map((r) => r.totalMB)).toFixed(1)} MB allocated`);
  console.log(`  route: ${last.wps} waypoints, ${last.total.toFixed(1)} NM after tidy; before tidy ${last.rawWps} waypoints, ${last.raw.toFixed(1)} NM`);
  console.log(`  "${last.text}"`);
  console.log(`  one change, recompute and redraw: ${last.grow.map(([n, ms]) => n + ' waypoints ' + ms.toFixed(0) + ' ms').join(', ')}`);
  console.log(`python3 heapq over the same network (${py.nodes} nodes): ${py.nm.toFixed(1)} NM in ${py.ms.toFixed(1)} ms`);
  console.log(`  planner before tidy / shortest path: ${(last.raw / py.nm).toFixed(4)}`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
