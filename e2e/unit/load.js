// Loads page scripts into a fresh context with a minimal window, after the web kit as both pages
// load it, so their pure functions can be tested in node exactly as the browser loads them.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const WEB = path.join(__dirname, '..', '..', 'brinmar-mail', 'web');
const DOCS_WEB = path.join(__dirname, '..', '..', 'brinmar-docs', 'web');
const KIT_WEB = path.join(__dirname, '..', '..', 'platform', 'web');
// The web kit both pages load before their own scripts, read once for every context.
const KIT = fs.readFileSync(path.join(KIT_WEB, 'kit.js'), 'utf8');

function fakeStorage(init) {
  const m = new Map(Object.entries(init || {}));
  return {
    getItem: (k) => (m.has(k) ? m.get(k) : null),
    setItem: (k, v) => m.set(k, String(v)),
    removeItem: (k) => m.delete(k),
    map: m,
  };
}

// opts: web ('docs' for the documents module's folder), search (page URL query), hash, pathname,
// storage (initial entries), boot (window.BQX), bkx (window.BKX), parent (the window above a
// framed page), language (navigator.language), fetch.
function load(files, opts) {
  const o = opts || {};
  const noop = () => {};
  const listeners = {};
  const ctx = {
    console,
    URL,
    URLSearchParams,
    Intl,
    setTimeout,
    clearTimeout,
    setInterval: () => 0,
    clearInterval: noop,
    fetch: o.fetch || (() => Promise.reject(new Error('no network'))),
    navigator: {language: o.language || 'en-US'},
    localStorage: fakeStorage(o.storage),
    location: {search: o.search || '', hash: o.hash || '', pathname: o.pathname || '/',
      origin: 'http://127.0.0.1:8765'},
    history: {replaceState: noop},
    document: {
      addEventListener: noop,
      getElementById: () => null,
      querySelectorAll: () => [],
      documentElement: {dataset: {}, lang: ''},
    },
    addEventListener: (type, fn) => (listeners[type] = fn),
    removeEventListener: (type, fn) => listeners[type] === fn && delete listeners[type],
    scrollTo: noop,
  };
  if (o.boot) ctx.BQX = o.boot;
  if (o.bkx) ctx.BKX = o.bkx;
  ctx.window = ctx;
  if (o.parent) ctx.parent = o.parent;
  vm.createContext(ctx);
  vm.runInContext(KIT, ctx, {filename: 'kit/kit.js'});
  for (const f of [].concat(files)) {
    vm.runInContext(fs.readFileSync(path.join(o.web === 'docs' ? DOCS_WEB : WEB, f), 'utf8'), ctx, {filename: f});
  }
  ctx.listeners = listeners;
  // Runs an expression inside the page's scope (reaches its top-level const and let too).
  ctx.run = (code) => vm.runInContext(code, ctx);
  return ctx;
}

module.exports = {load, WEB, DOCS_WEB, KIT_WEB};
