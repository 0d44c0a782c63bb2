'use strict';
// What the browser runner finds on a rendered page besides the words, from raw RGBA pixels:
//   node scanpage.js PAGE.rgba WIDTH HEIGHT DPI  -> {"boxes": [...], "rules": [...]}
// runner.js is loaded as the unit tests load it; its canvas copies are averaged here as a
// browser's drawImage scales them. `rules` is left out when the runner reports none.
const fs = require('node:fs');
const {load} = require('../../e2e/unit/load.js');

const [file, W, H, DPI] = process.argv.slice(2);
const w0 = Number(W), h0 = Number(H), dpi = Number(DPI);

function canvasOf(w, h, px) {
  const c = {width: w, height: h, px: px || new Uint8ClampedArray(w * h * 4).fill(255)};
  c.getContext = () => ({
    fillRect() {},
    drawImage(src, x, y, dw, dh) {
      const out = new Uint8ClampedArray(dw * dh * 4);
      const sx = src.width / dw, sy = src.height / dh;
      for (let j = 0; j < dh; j++) {
        const y0 = Math.floor(j * sy), y1 = Math.max(y0 + 1, Math.floor((j + 1) * sy));
        for (let i = 0; i < dw; i++) {
          const x0 = Math.floor(i * sx), x1 = Math.max(x0 + 1, Math.floor((i + 1) * sx));
          for (let k = 0; k < 4; k++) {
            let s = 0;
            for (let yy = y0; yy < y1; yy++)
              for (let xx = x0; xx < x1; xx++) s += src.px[(yy * src.width + xx) * 4 + k];
            out[(j * dw + i) * 4 + k] = s / ((y1 - y0) * (x1 - x0));
          }
        }
      }
      c.px = out;
    },
    getImageData: (x, y, gw, gh) => ({data: c.px}),
  });
  return c;
}

const ctx = load(['ocr/runner.js'], {web: 'docs'});
ctx.document.createElement = () => canvasOf(1, 1);
const page = canvasOf(w0, h0, new Uint8ClampedArray(fs.readFileSync(file)));
const out = {boxes: ctx.BXOCR.findBoxes(page, dpi)};
if (ctx.BXOCR.findRules) {
  const rules = ctx.BXOCR.findRules(page, dpi);
  if (rules.length) out.rules = rules;
}
process.stdout.write(JSON.stringify(out));
