'use strict';
// The attachment editor on the demo ship's sample set in Debian's chromium: a page plan that
// cancels out keeps Apply off, moves, removals and a left turn (sent as 270) land in the file;
// the survey PDF's page is turned on its 200-pixel thumbnail and restored; the EXIF-turned photo
// is turned again, cropped to a dragged box and recompressed at a chosen quality; names without
// a stem are refused in the editor's words; an outside editor's save is announced once; without
// the PDF library the note shows and Apply still works. The edited files pass qpdf --check,
// pdfinfo and exiftool; no console error or policy violation on the way.
const test = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, launchChromium, watchedPage} = require('../browser.js');
const {noProgram, startProgram, stopProgram, laterRoute404, skipTips} = require('../program.js');

const have = (cmd) => {
  try {
    execFileSync(cmd, ['-v'], {stdio: 'ignore'});
    return true;
  } catch (e) {
    return e.code !== 'ENOENT';
  }
};
const skip = skipReason || noProgram ||
  (!['qpdf', 'pdfinfo', 'exiftool'].every(have) && 'qpdf, pdfinfo or exiftool missing');

const PDF = 'Class_survey_report.pdf';
const PHOTO = 'Hatch_No3_damage_02.jpg';
const PHOTO1 = 'Hatch_No3_damage_01.jpg';
const LOG = 'Engine_log_October.csv';
const THREE = 'Survey three pages.pdf';

const run = (cmd, args) => execFileSync(cmd, args, {encoding: 'utf8'});

test('the attachment editor on the demo ship', {skip}, async (t) => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data);
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const launch = await prog.address;
  const replies = [];  // the refusals' bodies, to name them when one is a fault
  // The attachments page, with the samples when `demo`; `before` runs on the page before it
  // loads. TOASTS collects every notice shown.
  const attachPage = async (demo, before) => {
    const w = await watchedPage(browser);
    const pg = w.page;
    pg.setDefaultTimeout(180000);  // the sample set is made and the thumbnails drawn on a loaded machine
    pg.on('response', (r) => {
      if (r.status() < 400) return;
      const where = r.status() + ' ' + new URL(r.url()).pathname;
      w.problems.push(where);
      r.text().then((b) => replies.push(where + ': ' + b.slice(0, 300))).catch(() => {});
    });
    await skipTips(pg);
    await pg.addInitScript(() => {
      localStorage.setItem('bqx-tour-attach', 'skip');
      document.addEventListener('securitypolicyviolation', (e) => {
        console.error('CSP violation: ' + e.violatedDirective + ' ' + e.blockedURI);
      });
    });
    if (before) await before(pg);
    await pg.goto(launch);
    await pg.waitForSelector('#tdActions');
    await pg.evaluate(() => {
      window.TOASTS = [];
      new MutationObserver(() => {
        const m = document.querySelector('#toastRoot .toast-msg');
        if (m) TOASTS.push(m.textContent);
      }).observe(document.getElementById('toastRoot'), {childList: true});
    });
    await pg.evaluate((h) => go(h), demo ? '#/attach?demo=1' : '#/attach');
    await pg.waitForFunction(() => document.querySelector('#v-attach #attList .att-row') && ATT.st && ATT.st.plan);
    return w;
  };
  const {page, problems} = await attachPage(true);

  const fileOf = (name) => page.evaluate((n) => ATT.st.files.find((f) => f.name === n || f.name.startsWith(n)), name);
  const workCopy = async (id) => {
    const dir = path.join(data, 'work', 'att', id, 'orig');
    return path.join(dir, fs.readdirSync(dir)[0]);
  };
  const openEditor = async (name, pg = page) => {
    const id = await pg.evaluate((n) => ATT.st.files.find((f) => f.name === n).id, name);
    await pg.click(`#attList .att-row[data-id="${id}"] .att-edit`);
    await pg.waitForSelector(`#ate[data-id="${id}"]`);
  };
  // The number of notices so far, and a wait for one of them shown after such a mark.
  const mark = () => page.evaluate(() => TOASTS.length);
  const toastSeen = (text, from) => page.waitForFunction(([s, i]) => TOASTS.slice(i).includes(s), [text, from]);
  const applyState = () => page.$eval('#ateApply', (b) => [b.disabled, b.textContent]);
  const tileBtn = (i, act) => page.click(`#ateTiles .ate-tile:nth-child(${i}) [data-act="${act}"]`);

  await t.test('a page plan that cancels out keeps Apply off; moves, removals and a left turn are sent', async () => {
    const three = path.join(data, THREE);
    run('qpdf', ['--empty', '--pages', ...Array(3).fill(path.join(data, 'work', 'samples', PDF)), '--', three]);
    await page.setInputFiles('#attInput', three);
    await page.waitForFunction((n) => ATT.st.files.some((f) => f.name === n) && !ATT.adding && ATT.st.plan, THREE);
    await openEditor(THREE);
    assert.equal(await page.textContent('#ate h3'), 'Edit: ' + THREE);
    assert.equal(await page.$('#ateRevert'), null);
    assert.equal(await page.textContent('#ate .ate-sec .fld-l'), 'Pages — 3');
    assert.equal(await page.locator('#ateTiles .ate-tile').count(), 3);
    assert.deepEqual(await page.$$eval('#ateTiles .ate-tile', (ts) => ts.map((x) =>
      [x.querySelector('[data-act="left"]').disabled, x.querySelector('[data-act="right"]').disabled])),
    [[true, false], [false, false], [false, true]]);
    assert.deepEqual(await applyState(), [true, 'Apply']);
    const cases = [
      ['four right turns', async () => {
        for (let i = 0; i < 4; i++) await tileBtn(1, 'rotR');
      }],
      ['a page moved later and back', async () => {
        await tileBtn(1, 'right');
        assert.deepEqual(await applyState(), [false, 'Apply · 3 p.']);
        await tileBtn(2, 'left');
      }],
      ['a page removed and restored', async () => {
        await tileBtn(2, 'del');
        assert.match(await page.textContent('#ateTiles .ate-tile:nth-child(2) .ate-cap'), /^p\. 2 · removed$/);
        await tileBtn(2, 'undel');
      }],
    ];
    for (const [what, steps] of cases) {
      await steps();
      assert.deepEqual(await applyState(), [true, 'Apply'], what);
      assert.equal(await page.isDisabled('#ateReset'), true, what);
    }
    for (let i = 1; i <= 3; i++) await tileBtn(i, 'del');
    assert.deepEqual(await applyState(), [true, 'Apply'], 'every page removed');
    await page.click('#ateReset');
    assert.equal(await page.locator('#ateTiles .ate-tile.del').count(), 0);
    // Page 3 first, page 2 removed, page 1 turned left once.
    await tileBtn(3, 'left');
    await tileBtn(2, 'left');
    await tileBtn(3, 'del');
    await tileBtn(2, 'rotL');
    assert.deepEqual(await page.$$eval('#ateTiles .ate-cap', (cs) => cs.map((c) => c.textContent)),
      ['p. 3', 'p. 1', 'p. 2 · removed']);
    assert.deepEqual(await applyState(), [false, 'Apply · 2 p.']);
    const f = await fileOf(THREE);
    const m = await mark();
    const [req] = await Promise.all([page.waitForRequest('**/api/att/pdf'), page.click('#ateApply')]);
    assert.deepEqual(req.postDataJSON(), {id: f.id, order: [3, 1], rotate: {1: 270}});
    await toastSeen('Changes applied', m);
    await page.waitForSelector('#ateRevert');
    assert.equal(await page.locator('#ateTiles .ate-tile').count(), 2);
    assert.equal(await page.isDisabled('#ateApply'), true);
    const file = await workCopy(f.id);
    assert.match(run('pdfinfo', ['-f', '1', '-l', '2', file]), /^Pages: +2$[^]*^Page +1 rot: +0$[^]*^Page +2 rot: +270$/m);
    await page.click('#ateClose');
    assert.equal(await page.$('#ate'), null);
  });

  await t.test("the survey PDF's page turned on its thumbnail, then restored", async () => {
    await openEditor(PDF);
    const f = await fileOf(PDF);
    assert.equal(f.pages, 1);
    await page.waitForFunction(() => document.querySelector('#ateNoPreview') || document.querySelector('#ateTiles img'));
    assert.equal(await page.$('#ateNoPreview'), null);
    assert.deepEqual(await page.$eval('#ateTiles img', (i) => [Math.max(i.naturalWidth, i.naturalHeight),
      i.getBoundingClientRect().width <= 100]), [200, true]);
    await tileBtn(1, 'rotL');
    assert.equal(await page.$eval('#ateTiles img', (i) => i.style.transform), 'rotate(-90deg)');
    const m = await mark();
    const [req] = await Promise.all([page.waitForRequest('**/api/att/pdf'), page.click('#ateApply')]);
    assert.deepEqual(req.postDataJSON(), {id: f.id, order: [1], rotate: {1: 270}});
    await toastSeen('Changes applied', m);
    const file = await workCopy(f.id);
    run('qpdf', ['--check', file]);
    assert.match(run('pdfinfo', ['-f', '1', '-l', '1', file]), /^Pages: +1$[^]*^Page +1 rot: +270$/m);
    const m2 = await mark();
    await page.click('#ateRevert');
    await toastSeen('Original file restored', m2);
    await page.waitForFunction(() => !document.querySelector('#ateRevert'));
    assert.match(run('pdfinfo', ['-f', '1', '-l', '1', await workCopy(f.id)]), /^Page +1 rot: +0$/m);
  });

  await t.test('the turned photo turned again and cropped to a dragged box', async () => {
    await openEditor(PHOTO);
    const f = await fileOf(PHOTO);
    const toasts = await mark();
    await Promise.all([page.waitForResponse('**/api/att/image'), page.click('#ateRotR')]);
    // The reply and then the plan are drawn; the box is dragged once both are.
    await page.waitForFunction((v) => ATT.st.plan && ATT.st.files.some((g) => g.ver > v && g.name === 'Hatch_No3_damage_02.jpg'),
      f.ver);
    await page.waitForFunction(() => document.querySelector('#ateImg').complete &&
      document.querySelector('#ateImg').naturalWidth > 0);
    assert.equal(await mark(), toasts, 'a turn shows no notice');
    const rect = await page.$eval('#ateImg', (i) => {
      i.scrollIntoView({block: 'center'});
      const r = i.getBoundingClientRect();
      return {x: r.left, y: r.top, w: r.width, h: r.height};
    });
    const drag = async (x0, y0, x1, y1) => {
      await page.mouse.move(rect.x + rect.w * x0, rect.y + rect.h * y0);
      await page.mouse.down();
      await page.mouse.move(rect.x + rect.w * x1, rect.y + rect.h * y1, {steps: 4});
      await page.mouse.up();
    };
    await drag(0.5, 0.5, 0.505, 0.7);
    assert.equal(await page.isDisabled('#ateCrop'), true, 'a box 1 % wide is none');
    await drag(0.8, 0.7, 0.2, 0.1);
    assert.equal(await page.isDisabled('#ateCrop'), false);
    const [req] = await Promise.all([page.waitForRequest('**/api/att/image'), page.click('#ateCrop')]);
    const crop = req.postDataJSON().crop;
    assert.equal(crop.length, 4);
    await toastSeen('Changes applied', toasts);
    assert.equal(await page.isDisabled('#ateCrop'), true);
    // Shown 4000 × 3000 after its EXIF turn, 3000 × 4000 after the turn to the right.
    const [W, H] = [3000, 4000];
    const c = (v) => Math.min(1, Math.max(0, v));
    const edge = (n, v) => Math.floor(n * c(v) + 0.5);
    const want = [edge(W, crop[0] + crop[2]) - edge(W, crop[0]), edge(H, crop[1] + crop[3]) - edge(H, crop[1])];
    const g = await fileOf('Hatch_No3_damage_02');
    assert.equal(g.name, PHOTO);
    const [info] = JSON.parse(run('exiftool', ['-j', '-n', '-ImageWidth', '-ImageHeight', '-Orientation',
      '-EXIF:all', await workCopy(g.id)]));
    assert.deepEqual([info.ImageWidth, info.ImageHeight], want);
    assert.equal(info.Orientation, undefined);
    assert.deepEqual(Object.keys(info).filter((k) => !['SourceFile', 'ImageWidth', 'ImageHeight'].includes(k)), []);
    await page.$eval('#ateQ', (q) => {
      q.value = '60';
      q.dispatchEvent(new Event('input'));
    });
    assert.equal(await page.textContent('label[for="ateQ"]'), 'JPEG quality: 60');
    await page.selectOption('#ateSide', '1024');
    // A redraw before Apply (the crop's plan answering late) keeps the choice.
    await page.evaluate(() => attRedraw());
    assert.deepEqual([await page.textContent('label[for="ateQ"]'), await page.inputValue('#ateSide')],
      ['JPEG quality: 60', '1024']);
    const m = await mark();
    const [qreq] = await Promise.all([page.waitForRequest('**/api/att/image'), page.click('#ateApplyQ')]);
    assert.deepEqual(qreq.postDataJSON(), {id: g.id, quality: 60, maxSide: 1024});
    await toastSeen('Changes applied', m);
    const h = await fileOf(PHOTO);
    assert.deepEqual([h.quality, h.maxSide, h.done], [60, 1024, true]);
    assert.deepEqual([await page.inputValue('#ateQ'), await page.inputValue('#ateSide')], ['60', '1024']);
  });

  await t.test('names: the same stem or an empty field sends nothing, a name without a stem is refused', async () => {
    await openEditor(PDF);
    let sent = 0;
    const count = (r) => r.url().includes('/api/att/rename') && sent++;
    page.on('request', count);
    const cases = [
      ['Class_survey_report', null],
      ['   ', null],
      ['...', 'Enter a file name.'],
      ['Hatch cover', 'Renamed'],
    ];
    for (const [typed, notice] of cases) {
      const before = sent, m = await mark();
      await page.fill('#ateName', typed);
      if (notice) {
        await Promise.all([page.waitForResponse('**/api/att/rename'), page.press('#ateName', 'Enter')]);
        await toastSeen(notice, m);
      } else {
        await page.click('#ateRename');
      }
      assert.equal(sent - before, notice ? 1 : 0, typed);
    }
    page.off('request', count);
    await page.waitForFunction(() => document.querySelector('#ate h3').textContent === 'Edit: Hatch cover.pdf');
    assert.equal(await page.inputValue('#ateName'), 'Hatch cover');
  });

  await t.test('an outside save of a watched file is announced once', async () => {
    await openEditor(LOG);
    assert.equal(await page.textContent('#ateSys'), 'Open in Excel');
    await page.click('#ateSys');
    await page.waitForSelector('#ateWatch');
    assert.equal(await page.textContent('#ateWatch .ate-info-t'),
      'Waiting for Excel to save… I will pick up the changes.');
    const f = await fileOf(LOG);
    fs.appendFileSync(await workCopy(f.id), '2026-10-31 23:59,90,75,340,27,1.150\n');
    const notice = `Changes in “${LOG}” picked up`;
    await toastSeen(notice, 0);
    // Two more polls answered: the second comes only after the first was handled.
    for (let i = 0; i < 2; i++) await page.waitForResponse((r) => new URL(r.url()).pathname === '/api/att');
    assert.equal(await page.evaluate((s) => TOASTS.filter((x) => x === s).length, notice), 1);
    await page.click('#ateStop');
    await page.waitForFunction(() => !document.querySelector('#ateWatch'));
    assert.equal((await fileOf(LOG)).watch, undefined);
  });

  await t.test("the page's own edit of a watched photo is not announced", async () => {
    const f = await fileOf(PHOTO1);
    await page.evaluate(async (id) => attDone(await api('/api/att/open', {body: {id, with: 'system'}})), f.id);
    await openEditor(PHOTO1);
    assert.equal(await page.textContent('#ateWatch .ate-info-t'),
      'Waiting for the Windows program to save… I will pick up the changes.');
    await page.click('#ateRotL');
    // The reply itself takes the turned file over as a change.
    await page.waitForFunction(([n, v]) => ATT.st.files.some((g) => g.name === n && g.ver > v && g.pickedAt),
      [PHOTO1, f.ver]);
    for (let i = 0; i < 2; i++) await page.waitForResponse((r) => new URL(r.url()).pathname === '/api/att');
    assert.deepEqual(await page.evaluate(() => TOASTS.filter((x) => /picked up/.test(x))), [`Changes in “${LOG}” picked up`]);
    await page.click('#ateStop');
    await page.waitForFunction(() => !document.querySelector('#ateWatch'));
  });

  await t.test('without the PDF library the tiles, the note and Apply still work', async () => {
    const {page: p} = await attachPage(false, (pg) => pg.route('**/docs/pdfjs/pdf.min.js', (r) => r.abort()));
    await openEditor(THREE, p);
    await p.waitForSelector('#ateNoPreview');
    assert.equal(await p.textContent('#ateNoPreview'),
      'Page preview is not available — the buttons still work by page number.');
    assert.deepEqual(await p.$$eval('#ateTiles .ate-cap', (cs) => cs.map((c) => c.textContent)), ['p. 1', 'p. 2']);
    await p.click('#ateTiles .ate-tile:nth-child(1) [data-act="rotR"]');
    const [req] = await Promise.all([p.waitForResponse('**/api/att/pdf'), p.click('#ateApply')]);
    assert.equal(req.status(), 200);
    const file = await workCopy((await fileOf(THREE)).id);
    run('qpdf', ['--check', file]);
    assert.match(run('pdfinfo', ['-f', '1', '-l', '2', file]), /^Page +1 rot: +90$[^]*^Page +2 rot: +270$/m);
    await p.close();
  });

  // The refused name's own reports (its response, the browser's line, the editor's log) are no fault.
  const refusal = (p) => /^400 \/api\/att\/rename$|status of 400 \(Bad Request\)$|^Error: att_name\b/.test(p);
  assert.deepEqual(problems.filter((p) => !laterRoute404(p) && !refusal(p)), [], replies.join('\n'));
});
