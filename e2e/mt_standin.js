'use strict';
// The translation packs' stand-ins under a BRINMAR_STANDIN folder: a catalogue whose `cdn` is
// a loopback file server of this process, the two built-in packs (en_ru, ru_en, gzipped as
// packed), and the packs a test installs in a data folder as a download leaves them.
const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');

// Word tables of the stand-in engine by pair (tests set them): a pair's model file holds its
// table as JSON.
const TABLES = {};

// The files of one direction: type → {name, bytes}; `scale` bytes of model, or the word table.
function packFiles(pair, scale = 3000) {
  const s = pair.replace('_', '');
  const model = TABLES[pair] ? Buffer.from(JSON.stringify(TABLES[pair])) : Buffer.alloc(scale, pair.charCodeAt(0));
  return {
    lex: {name: `lex.50.50.${s}.s2t.bin`, bytes: Buffer.from('LEX ' + pair)},
    model: {name: `model.${s}.intgemm.alphas.bin`, bytes: model},
    vocab: {name: `vocab.${s}.spm`, bytes: Buffer.from('VOCAB ' + pair)},
  };
}

function record(pair, files) {
  const [from, to] = pair.split('_');
  const meta = {};
  for (const [type, f] of Object.entries(files)) meta[type] = {name: f.name, version: '2.1', size: f.bytes.length};
  return JSON.stringify({pair: '', from, to, files: meta, size: 0}, null, 1);
}

// A file server for the catalogue's locations; a location in `hold` sends half its bytes and
// waits for release() before the rest.
async function startStore(files, hold = new Set()) {
  let release;
  const released = new Promise((r) => { release = r; });
  const srv = http.createServer(async (req, res) => {
    const loc = decodeURIComponent(req.url.slice(1));
    const b = files.get(loc);
    if (!b) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, {'Content-Length': b.length, 'Content-Type': 'application/octet-stream'});
    if (!hold.has(loc)) return res.end(b);
    const half = Math.floor(b.length / 2);
    res.write(b.subarray(0, half));
    await released;
    res.end(b.subarray(half));
  });
  await new Promise((r) => srv.listen(0, '127.0.0.1', r));
  return {base: `http://127.0.0.1:${srv.address().port}/`, release,
    close: () => { release(); return new Promise((r) => srv.close(r)); }};
}

// The stand-in engine (e2e/fixtures) in place of the packed one, under <standin>/mt.
function standinEngine(standin) {
  fs.mkdirSync(path.join(standin, 'mt'), {recursive: true});
  fs.copyFileSync(path.join(__dirname, 'fixtures', 'mt_engine_standin.js'),
    path.join(standin, 'mt', 'bergamot-translator.js'));
}

// Writes <standin>/mt: the built-in packs and a catalogue of `langs` (code → list of "fromEn",
// "toEn"; `scale` per code) served by `store`. Returns the locations' bytes for startStore.
function writeStandin(standin, cdn, langs, scale = {}) {
  const mt = path.join(standin, 'mt');
  for (const pair of ['en_ru', 'ru_en']) {
    const dir = path.join(mt, 'models', pair.replace('_', ''));
    fs.mkdirSync(dir, {recursive: true});
    const files = packFiles(pair);
    for (const f of Object.values(files)) fs.writeFileSync(path.join(dir, f.name + '.gz'), zlib.gzipSync(f.bytes));
    fs.writeFileSync(path.join(dir, 'pack.json'), record(pair, files));
  }
  const out = new Map();
  const cat = {source: '', cdn, langs: {}};
  for (const [code, dirs] of Object.entries(langs)) {
    cat.langs[code] = {};
    for (const d of dirs) {
      const pair = d === 'fromEn' ? 'en_' + code : code + '_en';
      const list = [];
      for (const [type, f] of Object.entries(packFiles(pair, scale[code]))) {
        const loc = `main-workspace/translations-models/${pair}-${type}.bin`;
        out.set(loc, f.bytes);
        list.push({type, name: f.name, size: f.bytes.length, sha256: crypto.createHash('sha256').update(f.bytes).digest('hex'), loc});
      }
      cat.langs[code][d] = {version: '2.1', files: list};
    }
  }
  fs.writeFileSync(path.join(mt, 'catalog.json'), JSON.stringify(cat));
  return out;
}

// Installs `pair` in <data>/lang as a download leaves it (the catalogue's files).
function installPack(data, pair, scale) {
  const dir = path.join(data, 'lang', pair);
  fs.mkdirSync(dir, {recursive: true});
  const files = packFiles(pair, scale);
  for (const f of Object.values(files)) fs.writeFileSync(path.join(dir, f.name), f.bytes);
  fs.writeFileSync(path.join(dir, 'pack.json'), record(pair, files));
}

// The bytes of a direction as the catalogue lists them.
function dirSize(pair, scale) {
  return Object.values(packFiles(pair, scale)).reduce((n, f) => n + f.bytes.length, 0);
}

module.exports = {TABLES, packFiles, startStore, writeStandin, standinEngine, installPack, dirSize};
