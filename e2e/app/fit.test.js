'use strict';
// Every screen and every tab of both pages on the demo ship, in English and Russian at 1400 × 900:
// the page never scrolls sideways and no text is cut by its box.
const test = require('node:test');
const assert = require('node:assert/strict');

const {skipReason, strictPage} = require('../browser.js');
const {noProgram, programAndBrowser, laterRoute404, skipTips} = require('../program.js');
const {walkMail, walkDocs} = require('../walk.js');

const skip = skipReason || noProgram;

// What does not fit on the page as it is drawn now, one line each. A box whose text is wider than
// the box counts when it clips the text (unless its title holds the whole text, a deliberate cut
// of a long entry) and, for cells, buttons, labels and headings, when the text spills out. A box
// that scrolls sideways counts when it is a table whose first column does not stay in view.
function misfits() {
  const out = [];
  const de = document.documentElement;
  if (de.scrollWidth > de.clientWidth + 1) out.push(`the page is ${de.scrollWidth} px wide in ${de.clientWidth}`);
  const skipTags = new Set(['INPUT', 'SELECT', 'TEXTAREA', 'svg', 'CANVAS', 'IFRAME', 'IMG', 'PRE']);
  const spillTags = new Set(['TD', 'TH', 'BUTTON', 'LABEL', 'H1', 'H2', 'H3', 'H4']);
  const name = (n) => n.tagName.toLowerCase() + (n.id ? '#' + n.id : '') +
    (typeof n.className === 'string' && n.className.trim() ? '.' + n.className.trim().split(/\s+/).join('.') : '');
  for (const n of document.querySelectorAll('body *')) {
    if (skipTags.has(n.tagName) || n.clientWidth === 0 || n.scrollWidth <= n.clientWidth + 1) continue;
    const r = n.getBoundingClientRect();
    const cs = getComputedStyle(n);
    if (r.width <= 2 || r.height <= 2 || cs.visibility === 'hidden' || n.closest('[hidden], .sr-only, .offscreen')) continue;
    const text = (n.textContent || '').trim().replace(/\s+/g, ' ');
    if (!text) continue;
    const what = `${name(n)} "${text.slice(0, 60)}" (${n.scrollWidth} px in ${n.clientWidth})`;
    if (cs.overflowX === 'auto' || cs.overflowX === 'scroll') {
      const cell = n.querySelector('table tbody tr > *');
      if (cell && getComputedStyle(cell).position !== 'sticky') out.push('scrolls sideways without a fixed first column: ' + what);
      continue;
    }
    if (cs.overflowX === 'visible') {
      if (!spillTags.has(n.tagName)) continue;
      // A badge placed over the box's corner is no spill.
      const inFlow = [...n.children].some((c) => !['absolute', 'fixed'].includes(getComputedStyle(c).position) &&
        c.getBoundingClientRect().right > r.right + 1);
      const ownText = [...n.childNodes].some((c) => c.nodeType === 3 && c.textContent.trim());
      if (inFlow || ownText) out.push('spills out: ' + what);
      continue;
    }
    if (n.title && n.title.replace(/\s+/g, ' ').trim() === text) continue;
    out.push('cut: ' + what);
  }
  return out;
}

test('every screen fits at 1400 × 900 in both languages', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const origin = new URL(launch).origin;
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  await page.goto(launch);
  await page.waitForFunction(() => typeof STATE !== 'undefined' && STATE && STATE.profile);

  for (const lang of ['en', 'ru']) {
    await t.test(`the mail application's screens (${lang})`, async () => {
      const found = [];
      const n = await walkMail(page, lang, async (where) => {
        for (const m of await page.evaluate(misfits)) found.push(`${where}: ${m}`);
      });
      assert.ok(n > 25, String(n));
      assert.deepEqual(found, []);
    });
  }

  for (const lang of ['en', 'ru']) {
    await t.test(`the documents page's screens (${lang})`, async () => {
      const found = [];
      const n = await walkDocs(page, origin, lang, async (where) => {
        for (const m of await page.evaluate(misfits)) found.push(`${where}: ${m}`);
      });
      assert.ok(n > 5, String(n));
      assert.deepEqual(found, []);
    });
  }

  await t.test('nothing logged an error', () => {
    assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
  });
});
