// Seam: the OCR subsystem replaces this file.
// The recognition runner's page global: `start` ({base, token, only, on}) recognises nothing yet
// and ends at once, so waiting scans stay waiting.
'use strict';

window.BXOCR = {
  start() {
    return Promise.resolve();
  },
};
