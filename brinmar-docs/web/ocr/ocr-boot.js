// The runner's own page, for a host that loads it in a frame as ocr.html#t=<token>: recognises
// every waiting scan and tells the host window what happens, addressed to this page's origin.
'use strict';

(() => {
  const p = new URLSearchParams(location.hash.slice(1));
  const on = (m) => {
    try {
      window.parent.postMessage(m, location.origin);
    } catch (e) {
      // no host to tell
    }
  };
  window.BXOCR.start({base: '../', token: p.get('t') || '', on});
})();
