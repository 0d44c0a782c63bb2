'use strict';
// A real start (no demo) on an empty data folder, as a new ship meets the program: every screen
// and tab of both pages in both languages draws without a console error or a failed request,
// shows no raw error code, and nothing that works offline is shown as offline or failed.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, launchChromium, strictPage} = require('../browser.js');
const {noProgram, startProgram, stopProgram, skipTips} = require('../program.js');
const {walkMail, walkDocs} = require('../walk.js');

const skip = skipReason || noProgram;

// Error codes as the program names them ("upd_net", "write_fail"), where the user reads them; a
// dotted field key ("vessel.gt_nt") is a name, not a code.
function rawCodes() {
  return [...new Set(document.body.innerText.match(/(?<![\w.])[a-z]{2,}(?:_[a-z]+)+(?![\w.])/g) || [])];
}

test('a real start on an empty folder', {skip}, async (t) => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data, {}, [], '');
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const launch = await prog.address;
  const origin = new URL(launch).origin;
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  await page.goto(launch);
  await page.waitForFunction(() => typeof STATE !== 'undefined' && STATE && STATE.profile);

  const codes = [];
  const look = async (where) => {
    for (const c of await page.evaluate(rawCodes)) codes.push(`${where}: ${c}`);
    if (where === '#/outlook') {
      assert.match(await page.textContent('#view'), /Outlook (is not connected|не подключён)/);
    }
  };
  for (const lang of ['en', 'ru']) {
    await t.test(`the mail application's screens (${lang})`, async () => {
      assert.ok((await walkMail(page, lang, look)) > 20);
    });
    await t.test(`the documents page's screens (${lang})`, async () => {
      assert.ok((await walkDocs(page, origin, lang, look)) > 4);
      await page.goto(launch);
      await page.waitForFunction(() => typeof STATE !== 'undefined' && STATE && STATE.profile);
    });
  }

  await t.test('no raw error code was shown, nothing failed, the ship is not called offline', async () => {
    assert.deepEqual(codes, []);
    // With no Outlook on the machine the documents page's "From Outlook" asks and is told so
    // ("no_outlook"), which it shows as the screen's own state.
    const noOutlook = (p) => p === '400 /docs/api/outlook/list' || /status of 400 \(Bad Request\)/.test(p);
    assert.equal(problems.filter(noOutlook).length, 4);  // its reply and the console's line, per language
    assert.deepEqual(problems.filter((p) => !noOutlook(p)), []);
    const status = await page.evaluate(() => api('/api/ui/status'));
    assert.notEqual(status.net, 'off');
  });
});
