'use strict';
// The safety reminders of the real demo ship (20 March 2025) in Debian's chromium: after every
// seafarer's month is filled from their own templates and four of them lose yesterday's record,
// the notification centre names the missing records in words, never by the bare code.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {skipReason, launchChromium, strictPage} = require('../browser.js');
const {noProgram, startProgram, stopProgram, laterRoute404, skipTips, remindersAnnounced} =
  require('../program.js');

const skip = skipReason || noProgram;

test('safety reminders on the demo ship', {skip}, async (t) => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data, {}, ['-now=2025-03-20T10:00Z']);
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    fs.rmSync(data, {recursive: true, force: true});
  });
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  await page.goto(await prog.address);
  await page.waitForSelector('#tdActions .td-card');
  await remindersAnnounced(page);

  const people = await page.evaluate(async () => {
    const v = await api('/api/rest?month=2025-03');
    const ids = v.people.map((p) => p.id);
    await api('/api/rest/apply', {body: {crew: ids, from: '2025-03-01', to: '2025-03-20', tpl: '*', overwrite: true}});
    for (const id of ids.slice(0, 4)) await api('/api/rest/day', {body: {crew: id, date: '2025-03-19', del: true}});
    return v.people;
  });
  assert.ok(people.length > 4, 'the demo crew');
  await pollAndOpen(page);
  const texts = await page.$$eval('#ncPanel .rem-t', (ns) => ns.map((n) => n.textContent));
  const miss = texts.find((s) => s.startsWith('Hours of rest: no record for yesterday — 4 ('));
  assert.ok(miss, texts.join(' | '));
  const names = people.slice(0, 3).map((p) => p.name).join(', ');
  assert.equal(miss, `Hours of rest: no record for yesterday — 4 (${names}…)`);
  assert.ok(!texts.some((s) => /^r\.\w+$/.test(s)), texts.join(' | '));
  assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
});

// Reads the reminders anew and opens the notification centre.
async function pollAndOpen(page) {
  await page.evaluate(() => pollReminders());
  await page.click('#btnBell');
  await page.waitForSelector('#ncPanel .rem-t');
}
