'use strict';
// Brinmar Docs inside the mail application's frame and its PDF preview, in the real program
// (brinmar -demo -nobrowser) through Debian's chromium at 1400 × 900: one title, one language
// switch and one help button per screen (the host's), the frame above the status bar with the
// module's toasts in view, the web kit at one address for both pages, and each value of the
// demo's FAL 1 form inside its field's rectangle.
const test = require('node:test');
const assert = require('node:assert/strict');

const {skipReason, strictPage} = require('../browser.js');
const {noProgram, programAndBrowser, laterRoute404, remindersAnnounced, skipTips} = require('../program.js');

const skip = skipReason || noProgram;

// What a frame or page shows of its chrome: visible titles, language switches and "?" buttons.
const chrome = () => {
  const shown = (n) => n.getClientRects().length > 0 && getComputedStyle(n).visibility !== 'hidden';
  const count = (sel) => [...document.querySelectorAll(sel)].filter(shown).length;
  return {titles: count('h1'), switches: count('.lang-sw'), help: count('#btnHelp')};
};

// A box inside another, to the pixel.
const inside = (a, b) => a.x >= b.x - 1 && a.y >= b.y - 1 && a.x + a.width <= b.x + b.width + 1 &&
  a.y + a.height <= b.y + b.height + 1;

test('Brinmar Docs in the mail application\'s frame', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const origin = new URL(launch).origin;
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  await page.addInitScript(() => {
    for (const s of ['home', 'doc', 'ship']) localStorage.setItem('bkx-tour-' + s, '1');
  });
  assert.equal((await page.goto(launch)).status(), 200);
  await page.waitForFunction(() => typeof STATE !== 'undefined' && !!STATE);
  await remindersAnnounced(page);

  const frameAt = async (hash, ready) => {
    await page.goto(origin + '/' + hash);
    const frame = await (await page.waitForSelector('#docsFrame')).contentFrame();
    await frame.waitForFunction(() => typeof ROUTE !== 'undefined' && !!STATE);
    await frame.waitForSelector(ready);
    return frame;
  };

  await t.test('one title, one language switch and one "?" on each documents screen', async () => {
    for (const [hash, ready] of [['#/docs/home', '#v-home'], ['#/docs/ship', '#v-ship .sh-row'],
      ['#/docs/doc/demo-fal1', '#dvSave']]) {
      const frame = await frameAt(hash, ready);
      const host = await page.evaluate(chrome), inner = await frame.evaluate(chrome);
      assert.deepEqual(host, {titles: 1, switches: 1, help: 1}, hash + ' host');
      assert.deepEqual(inner, {titles: 0, switches: 0, help: 0}, hash + ' frame');
      // The host's title is the frame's route title.
      assert.equal(await page.textContent('#pageTitle'), await frame.evaluate(() => setTitle().title));
    }
    // The stand-alone page keeps its own.
    await page.goto(origin + '/docs/?tour=0#/home');
    await page.waitForSelector('#v-home');
    assert.deepEqual(await page.evaluate(chrome), {titles: 1, switches: 1, help: 1});
  });

  await t.test('both pages load the web kit from one address', async () => {
    const frame = await frameAt('#/docs/home', '#v-home');
    const kit = () => [...document.querySelectorAll('script[src*="kit/"], link[href*="kit/"]')]
      .map((n) => new URL(n.src || n.href, location.href).pathname);
    const host = await page.evaluate(kit);
    assert.deepEqual(host, ['/kit/fonts.css', '/kit/kit.css', '/kit/kit.js']);
    assert.deepEqual(await frame.evaluate(kit), host);
    // The second page's request of a kit file is answered "not modified".
    const tag = await page.evaluate(async () => (await fetch('/kit/kit.js')).headers.get('ETag'));
    assert.ok(tag);
    assert.equal(await page.evaluate(async (t) => (await fetch('/kit/kit.js', {headers: {'If-None-Match': t},
      cache: 'no-store'})).status, tag), 304);
  });

  await t.test('the frame ends above the status bar and its toast is in view after "Save filled"', async () => {
    const frame = await frameAt('#/docs/doc/demo-fal1', '#dvSave:not([disabled])');
    const box = await (await page.$('#docsFrame')).boundingBox(), bar = await (await page.$('#statusBar')).boundingBox();
    assert.ok(box.y + box.height <= bar.y + 0.5, `frame ends at ${box.y + box.height}, status bar at ${bar.y}`);
    await frame.click('#dvSave');
    const toast = await (await frame.waitForSelector('.toast')).boundingBox();
    assert.ok(toast.height > 0);
    assert.ok(inside(toast, {x: 0, y: 0, width: 1400, height: bar.y}), JSON.stringify(toast));
  });

  await t.test('the PDF preview puts each value inside its field\'s rectangle', async () => {
    await page.goto(origin + '/docs/?tour=0#/doc/demo-fal1');
    await page.waitForSelector('.pdfprev .pp canvas');
    // The fields' rectangles come from the form itself, read by the page's PDF renderer.
    const spans = await page.evaluate(async () => {
      const pdf = await (await dvPdfjs()).getDocument({url: apiURL('/api/doc/demo-fal1/file'),
        httpHeaders: {'X-BKX': BKX.token}, isEvalSupported: false}).promise;
      const out = [];
      for (const box of document.querySelectorAll('.pdfprev .pp')) {
        const pg = await pdf.getPage(Number(box.dataset.page));
        const b = box.getBoundingClientRect();
        const vp = pg.getViewport({scale: b.width / pg.getViewport({scale: 1}).width});
        const rects = (await pg.getAnnotations()).filter((a) => a.subtype === 'Widget').map((a) => {
          const [x1, y1, x2, y2] = vp.convertToViewportRectangle(a.rect);
          return {x: Math.min(x1, x2), y: Math.min(y1, y2), width: Math.abs(x2 - x1), height: Math.abs(y2 - y1)};
        });
        for (const s of box.querySelectorAll('.pov > [data-fid]')) {
          const r = s.getBoundingClientRect();
          out.push({fid: s.dataset.fid, text: s.textContent, rects,
            box: {x: r.left - b.left, y: r.top - b.top, width: r.width, height: r.height}});
        }
      }
      return out;
    });
    assert.ok(spans.filter((s) => s.text).length >= 10, `${spans.length} values`);
    for (const s of spans) {
      assert.ok(s.box.width > 0 && s.box.height > 0, s.fid);
      assert.ok(s.rects.some((r) => inside(s.box, r)), `${s.fid} "${s.text}" at ${JSON.stringify(s.box)}`);
    }
    // No two values share a place.
    assert.equal(new Set(spans.map((s) => Math.round(s.box.x) + ',' + Math.round(s.box.y))).size, spans.length);
  });

  await t.test('no console error, no failed reply, no policy violation', () => {
    assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
  });
});
