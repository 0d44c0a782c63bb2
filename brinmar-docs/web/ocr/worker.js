// The recognition worker: Tesseract's WebAssembly build (LSTM only) with the trained data next to
// it, one recogniser kept for the language set last asked for. Requests are served one after
// another; the engine and the English data start loading as soon as the worker does.
'use strict';

importScripts('tess.js');

const TW = {core: null, api: null, lang: '', have: new Set()};

async function ensure(lang) {
  if (!TW.core) {
    TW.core = await TesseractCore({
      locateFile: (name, dir) => dir + 'tess.wasm',
      print() {},
      printErr() {},
    });
  }
  if (TW.api && TW.lang === lang) return;
  for (const code of lang.split('+')) {
    if (TW.have.has(code)) continue;
    const res = await fetch(code + '.traineddata.gz');
    if (!res.ok || !res.body) throw new Error('HTTP ' + res.status + ' ' + code);
    const data = await new Response(res.body.pipeThrough(new DecompressionStream('gzip'))).arrayBuffer();
    TW.core.FS.writeFile('./' + code + '.traineddata', new Uint8Array(data));
    TW.have.add(code);
  }
  if (TW.api) {
    try {
      TW.api.End();
    } catch (e) {
      // the old recogniser is dropped either way
    }
  }
  TW.api = null;
  TW.lang = '';
  const api = new TW.core.TessBaseAPI();
  if (api.Init(null, lang, 1) !== 0) throw new Error('init ' + lang);
  api.SetVariable('tessedit_pageseg_mode', '3');
  TW.api = api;
  TW.lang = lang;
}

async function serve(m) {
  try {
    const lang = m.lang || 'eng';
    await ensure(lang);
    TW.core.FS.writeFile('/input', new Uint8Array(m.png));
    TW.api.SetVariable('user_defined_dpi', String(m.dpi));
    if (TW.api.SetImageFile() === 1) throw new Error('image');
    TW.api.Recognize(null);
    const tsv = TW.api.GetTSVText(0);
    let conf = 0;
    try {
      conf = TW.api.MeanTextConf();
    } catch (err) {
      conf = 0;
    }
    self.postMessage({id: m.id, tsv, conf, lang});
  } catch (err) {
    self.postMessage({id: m.id, error: String((err && err.message) || err)});
  }
}

// A failure of the early load comes again with the first request, which answers it.
let turn = ensure('eng').catch(() => {});
self.onmessage = (e) => {
  const m = (e && e.data) || {};
  turn = turn.then(() => serve(m));
};
