// A stand-in for the program's page server, for testing the page scripts in a real browser:
// serves the web folder with the boot script under a fresh nonce and the page's policy, the
// packed font files, a test screen script, and canned answers for the API routes the frame
// calls. Every API call needs the token; calls are recorded.
'use strict';
const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const ROOT = path.join(__dirname, '..', '..');
const WEB = path.join(ROOT, 'brinmar-mail', 'web');
const KIT = path.join(ROOT, 'platform', 'web');

// The page's parts (each under its line <!--name-->) put into the kit's page, as the program
// serves them (platform/kit.cpp, kitPage) from the mail application's place.
function kitPage(parts) {
  const part = {};
  let into = null;
  for (const line of parts.split(/(?<=\n)/)) {
    const m = /^<!--([a-z]+)-->\r?\n?$/.exec(line);
    if (m) into = m[1];
    else if (into) part[into] = (part[into] || '') + line;
  }
  return fs.readFileSync(path.join(KIT, 'page.html'), 'utf8').split(/(?<=\n)/).map((line) => {
    const m = /^<!--([a-z]+)-->\r?\n?$/.exec(line);
    return m ? part[m[1]] || '' : line;
  }).join('');
}
const FONTS = path.join(ROOT, 'node_modules', '@fontsource');
const TYPES = {'.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.html': 'text/html; charset=utf-8', '.json': 'application/json', '.png': 'image/png',
  '.woff2': 'font/woff2', '.svg': 'image/svg+xml'};

function policy(nonce) {
  return ["default-src 'self'", `script-src 'self' 'nonce-${nonce}' 'wasm-unsafe-eval'`,
    "style-src 'self' 'unsafe-inline'", "img-src 'self' data: blob:", "font-src 'self' data:",
    "connect-src 'self'", "worker-src 'self' blob:", "frame-src 'self' blob:",
    "child-src 'self' blob:", "media-src 'self' blob: data:", "object-src 'none'",
    "base-uri 'none'", "form-action 'self'", "frame-ancestors 'none'"].join('; ');
}

const NOW = '2026-05-14T06:30:00Z';  // 12:30 on board at UTC+6

function demoState(prefs, docs) {
  return {
    profile: {vessel: 'Northern Star', prefix: 'MV', imo: '9412345', tz: 360, setupDone: true,
      account: 'master@ship.example'},
    version: '1.6.3', mock: true, demo: true, frozen: true, now: NOW,
    status: {mode: 'outlook', mock: true, installed: true, running: true, connected: true,
      version: '16.0', versionName: 'Outlook 2016',
      accounts: [{name: 'Office', smtp: 'office@ship.example'}, {name: 'Master', smtp: 'Master@ship.example'}]},
    docs: docs || {on: false}, hub: 'Brinmar', ui: prefs,
  };
}

// extra: {screens: text of a script inserted before shell.js, boot: false to leave the marker,
// reminders: the reminder list to answer, news: the first answer of the news route,
// update: (path) -> the update state to answer, else the idle state of a fresh installation,
// docs: the documents module's state (off when none), api: further routes, path -> (body) -> reply}
function start(extra) {
  const o = extra || {};
  const token = crypto.randomBytes(24).toString('hex');
  const calls = [];
  let prefs = {role: '', pins: {}, unpins: {}, theme: 'light', autoTheme: false, nightAs: 'night',
    toursSeen: {}, dismissed: {}, tabs: {}};
  let news = o.news || {items: [], count: {}, fade: {}};
  const upd = (p) => (o.update ? o.update(p)
    : {current: '1.6.3', phase: 'idle', done: 0, total: 0, checked: 0, err: '', auto: true, store: false});
  const tickets = new Set();
  const api = {
    '/api/state': () => demoState(prefs, o.docs),
    '/api/status': () => demoState(prefs, o.docs).status,
    '/api/templates': () => [{id: 'a'}, {id: 'b'}],
    '/api/ai': () => ({enabled: true}),
    '/api/ping': () => ({ok: true}),
    '/api/guides': () => ({version: '1.6', date: '2026-12-27', online: '', app: '1.6.3', items: [
      {id: 'manual', lang: 'en', file: 'brinmar-guide-en.pdf', title: 'User guide', pages: 42, size: 1},
      {id: 'quick', lang: 'en', file: 'brinmar-quickstart-en.pdf', title: 'Quick start', pages: 2, size: 1}]}),
    '/api/support/list': () => ({unread: 0, pending: 0, count: 0}),
    '/api/ui/lang': (b) => ({lang: (b && b.lang) || 'en'}),
    '/api/ui/status': () => ({now: NOW, pos: {lat: 1.2644, lon: 103.822, src: 'usb', ageMin: 4},
      next: {kind: 'noon', at: '2026-05-15T06:00:00Z', due: false}, net: 'on', netAt: NOW}),
    '/api/ui/news': () => news,
    '/api/ui/seen': (b) => {
      const key = (b && b.key) || '';
      news = {items: news.items.filter((it) => (it.tab ? it.screen + '/' + it.tab : it.screen) !== key),
        count: {}, fade: {}};
      for (const it of news.items) {
        news.count[it.screen] = (news.count[it.screen] || 0) + 1;
        if (it.tab) news.count[it.screen + '/' + it.tab] = (news.count[it.screen + '/' + it.tab] || 0) + 1;
      }
      return news;
    },
    '/api/reminders': () => o.reminders || [{id: 'od:1', kind: 'overdue', code: 'r.overdue',
      args: ['Crew list to agent'], due: NOW, action: '#/deadlines', level: 'bad', new: false}],
    '/api/ui/prefs': (b) => {
      if (b && b.tabScreen) prefs.tabs[b.tabScreen] = b.tab;
      if (b && b.role !== undefined) prefs.role = b.role;
      if (b && b.tourSeen) prefs.toursSeen[b.tourSeen] = '1.6.3';
      if (b && b.tourSkip) prefs.toursSeen[b.tourSkip] = 'skip';
      return prefs;
    },
    '/api/update': () => upd('/api/update'),
    '/api/update/check': () => upd('/api/update/check'),
    '/api/update/download': () => upd('/api/update/download'),
    '/api/find': (b, q) => ({hits: /ivan/i.test(q.get('q') || '')
      ? [{type: 'crew', id: 'c1', title: 'IVANOV Ivan', sub: 'Chief Officer', href: '#/crew?id=c1'}] : []}),
    '/api/dl': () => {
      const dl = crypto.randomBytes(16).toString('hex');
      tickets.add(dl);
      return {dl};
    },
    ...(o.api || {}),
  };
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    const p = url.pathname;
    if (p.startsWith('/api/')) {
      let body = '';
      req.on('data', (d) => (body += d));
      req.on('end', () => {
        calls.push({method: req.method, path: p, query: url.search, body});
        // As the program: the token as the header, or a one-use ticket on a GET link.
        const dl = url.searchParams.get('dl');
        const admitted = req.headers['x-bqx'] ? req.headers['x-bqx'] === token
          : (req.method === 'GET' || req.method === 'HEAD') && !!dl && tickets.delete(dl);
        if (!admitted) {
          res.writeHead(403, {'Content-Type': 'text/plain'});
          return res.end('forbidden\n');
        }
        const fn = api[p];
        if (!fn) {
          res.writeHead(400, {'Content-Type': 'application/json'});
          return res.end(JSON.stringify({error: {code: 'unknown_route', detail: p}}));
        }
        let parsed = null;
        try {
          parsed = body ? JSON.parse(body) : null;
        } catch (e) {
          parsed = null;
        }
        res.writeHead(200, {'Content-Type': 'application/json', 'Cache-Control': 'no-store'});
        res.end(JSON.stringify(fn(parsed, url.searchParams)) + '\n');
      });
      return;
    }
    const rel = p === '/' ? 'index.html' : p.slice(1);
    if (rel === 'index.html') {
      const nonce = crypto.randomBytes(18).toString('base64');
      let html = kitPage(fs.readFileSync(path.join(WEB, 'index.html'), 'utf8'));
      const boot = JSON.stringify({demo: true, lang: 'en', mock: true, token, version: '1.6.3'});
      if (o.boot !== false) html = html.replace('<!--BOOT-->', `<script nonce="${nonce}">window.BQX=${boot};</script>`);
      if (o.screens) html = html.replace('<script src="shell.js">', '<script src="test-screens.js"></script>\n<script src="shell.js">');
      res.writeHead(200, {'Content-Type': TYPES['.html'], 'Cache-Control': 'no-store',
        'X-Frame-Options': 'DENY', 'Content-Security-Policy': policy(nonce)});
      return res.end(html);
    }
    if (rel === 'test-screens.js' && o.screens) {
      res.writeHead(200, {'Content-Type': TYPES['.js']});
      return res.end(o.screens);
    }
    let file = null;
    const m = /^kit\/fonts\/([a-z-]+)\/([a-z0-9-]+\.woff2)$/.exec(rel);
    if (m) file = path.join(FONTS, m[1], 'files', m[2]);
    else if (rel.includes('..')) file = null;
    else if (rel.startsWith('kit/')) file = path.join(KIT, rel.slice(4));
    else file = path.join(WEB, rel);
    if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404, {'Content-Type': 'text/plain'});
      return res.end('404 page not found\n');
    }
    res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache'});
    res.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const base = `http://127.0.0.1:${server.address().port}/`;
      resolve({base, token, calls, close: () => new Promise((r) => server.close(r))});
    });
  });
}

module.exports = {start, NOW};
