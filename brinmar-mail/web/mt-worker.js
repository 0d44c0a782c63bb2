// The translation worker: the engine script (mt/engine.js) in this thread, one model per pair,
// and the page's "init", "load" and "tr" requests, each answered with its id.
'use strict';

// The engine script is an Emscripten build that reads its options from the global `Module`
// and links the matrix products it imports under "wasm_gemm" to its own fallbacks.
var Module;
var GEMM_FALLBACK = {
  int8_prepare_a: 'int8PrepareAFallback',
  int8_prepare_b: 'int8PrepareBFallback',
  int8_prepare_b_from_transposed: 'int8PrepareBFromTransposedFallback',
  int8_prepare_b_from_quantized_transposed: 'int8PrepareBFromQuantizedTransposedFallback',
  int8_prepare_bias: 'int8PrepareBiasFallback',
  int8_multiply_and_add_bias: 'int8MultiplyAndAddBiasFallback',
  int8_select_columns_of_b: 'int8SelectColumnsOfBFallback',
};

// The engine module from its bytes; settles once its run time has started or it aborted.
function loadBergamot(opts) {
  return new Promise((resolve, reject) => {
    const wasm = opts.wasmBinary;
    Module = self.Module = {
      INITIAL_MEMORY: opts.initialMemory,
      print: opts.print,
      printErr: opts.printErr,
      wasmBinary: wasm,
      onAbort: (why) => {
        if (opts.onAbort) opts.onAbort(why);
        reject(new Error('wasm abort'));
      },
      instantiateWasm(info, accept) {
        const gemm = {};
        for (const [name, fallback] of Object.entries(GEMM_FALLBACK)) gemm[name] = (...a) => Module.asm[fallback](...a);
        WebAssembly.instantiate(wasm, {...info, wasm_gemm: gemm}).then((r) => accept(r.instance), reject);
        return {};
      },
      onRuntimeInitialized: () => resolve(Module),
    };
    try {
      importScripts('mt/engine.js');
    } catch (e) {
      reject(new Error('engine'));
    }
  });
}

var CONFIG = [['beam-size', '1'], ['normalize', '1.0'], ['word-penalty', '0'], ['max-length-break', '128'],
  ['mini-batch-words', '1024'], ['workspace', '128'], ['max-length-factor', '2.0'], ['skip-cost', 'true'],
  ['cpu-threads', '0'], ['quiet', 'true'], ['quiet-translation', 'true'], ['gemm-precision', 'int8shiftAlphaAll'],
  ['alignment', 'soft']];
var CONFIG_TEXT = '\n' + CONFIG.map(([k, v]) => ' '.repeat(12) + k + ': ' + v + '\n').join('') + ' '.repeat(12);

var E = {module: null, service: null, starting: null, models: {}};

function aligned(bytes, align) {
  const mem = new E.module.AlignedMemory(bytes.byteLength, align);
  mem.getByteArrayView().set(new Uint8Array(bytes));
  return mem;
}

async function init(msg) {
  if (E.service) return;
  if (!E.starting) {
    E.starting = (async () => {
      const noop = () => {};
      E.module = await loadBergamot({initialMemory: 41943040, print: noop, printErr: noop,
        onAbort: noop, wasmBinary: msg.wasm});
      E.service = new E.module.BlockingService({cacheSize: 0});
    })();
    E.starting.catch(() => { E.starting = null; });
  }
  await E.starting;
}

function load(msg) {
  if (E.models[msg.key]) return;
  const f = msg.files || {};
  const model = aligned(f.model, 256);
  const lex = f.lex ? aligned(f.lex, 64) : null;
  const vocabs = new E.module.AlignedMemoryList();
  for (const v of f.vocab ? [f.vocab] : [f.srcvocab, f.trgvocab]) vocabs.push_back(aligned(v, 64));
  E.models[msg.key] = new E.module.TranslationModel(CONFIG_TEXT, model, lex, vocabs, null);
}

function translate(msg) {
  const model = E.models[msg.key];
  if (!model) throw new Error('model not loaded: ' + msg.key);
  const t0 = Date.now();
  const input = new E.module.VectorString();
  const options = new E.module.VectorResponseOptions();
  for (const s of msg.texts || []) {
    input.push_back(s);
    options.push_back({qualityScores: false, alignment: false, html: false});
  }
  const res = E.service.translate(model, input, options);
  const out = [];
  for (let i = 0; i < res.size(); i++) out.push(res.get(i).getTranslatedText());
  res.delete();
  input.delete();
  options.delete();
  return {out, ms: Date.now() - t0};
}

self.onmessage = async (e) => {
  const msg = e.data || {};
  try {
    if (msg.type === 'init') {
      await init(msg);
      self.postMessage({id: msg.id, ok: true});
    } else if (msg.type === 'load') {
      if (!E.service) throw new Error('engine');
      load(msg);
      self.postMessage({id: msg.id, ok: true});
    } else if (msg.type === 'tr') {
      self.postMessage({id: msg.id, ok: true, ...translate(msg)});
    }
  } catch (err) {
    self.postMessage({id: msg.id, ok: false, error: String((err && err.message) || err)});
  }
};
