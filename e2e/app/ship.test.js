'use strict';
// The ship page of Brinmar Docs in the real program (brinmar -demo -nobrowser) through Debian's
// chromium, on the module's own ship routes: a value edited, the crew saved (a host crew member's
// sex as an extra, else a row of the ship's own), a custom key added, markup values shown as
// text. Screenshots go to $BRINMAR_ARTEFACTS.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const {skipReason, watchedPage} = require('../browser.js');
const {noProgram, programAndBrowser, laterRoute404} = require('../program.js');

const skip = skipReason || noProgram;
const ARTEFACTS = process.env.BRINMAR_ARTEFACTS || '';

// A module route called from the page with its token, as the page's own calls are.
function docsApi(page, route, body) {
  return page.evaluate(async ([route, body]) => {
    const r = await fetch('/docs/api/' + route, {method: body ? 'POST' : 'GET',
      headers: {'X-BKX': window.BKX.token, 'Content-Type': 'application/json'}, body: body ? JSON.stringify(body) : undefined});
    return {status: r.status, json: await r.json()};
  }, [route, body]);
}

async function shipNow(page) {
  const r = await docsApi(page, 'ship');
  assert.equal(r.status, 200);
  return r.json;
}

const keyOf = (ship, k) => ship.keys.find((x) => x.key === k);

test('the ship page', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const origin = new URL(launch).origin;
  const {page, problems} = await watchedPage(browser);
  assert.equal((await page.goto(launch)).status(), 200);
  await page.goto(origin + '/docs/?tour=0#/');
  await page.waitForFunction(() => window.BKX && window.BKX.token);
  // A value that is markup must show as text.
  for (const [key, v] of [['vessel.name', 'NORDIC STAR'], ['voyage.port', '<img src=x onerror=alert(1)>']])
    assert.equal((await docsApi(page, 'ship/set', {key, v})).status, 200);
  const before = await shipNow(page);
  await page.goto(origin + '/docs/?tour=0#/ship');
  await page.waitForSelector('#v-ship .sh-row[data-key="vessel.name"]');

  await t.test('groups with counts, values as text, derived keys read-only', async () => {
    assert.equal(await page.textContent('#pageTitle'), 'Ship file');
    assert.equal(await page.textContent('#shPct'), before.completeness.pct + '%');
    const own = before.keys.filter((k) => k.group === 'vessel' && !k.derived);
    assert.equal(await page.textContent('.sh-nav-i[data-sel="vessel"] .n'),
      own.filter((k) => k.v).length + '/' + own.length);
    assert.equal(await page.$('.sh-nav-i[data-sel="crew"]'), null);
    assert.equal(await page.$('.sh-nav-i[data-sel="custom"]'), null);
    assert.equal(await page.inputValue('.sh-row[data-key="vessel.name"] input'), 'NORDIC STAR');
    assert.ok(keyOf(before, 'vessel.gt_nt').derived);
    assert.equal(await page.getAttribute('.sh-row[data-key="vessel.gt_nt"] input', 'readonly'), '');
    assert.equal(await page.getAttribute('.sh-row[data-key="vessel.gt_nt"] input', 'placeholder'), 'calculated');
    await page.fill('#shSearch', 'port');
    await page.waitForSelector('.sh-row[data-key="voyage.port"]');
    assert.equal(await page.inputValue('.sh-row[data-key="voyage.port"] input'), '<img src=x onerror=alert(1)>');
    assert.equal(await page.$('#v-ship img'), null);
    await page.fill('#shSearch', 'zzzz');
    await page.waitForSelector('.sh-body .empty');
    assert.equal(await page.textContent('.sh-body .empty'), 'nothing found');
    // The search redraws the rows a moment after typing: wait for it before the next step.
    await page.fill('#shSearch', '');
    await page.waitForSelector('.sh-body .empty', {state: 'detached'});
    await page.click('.sh-nav-i[data-sel="vessel"]');
  });

  await t.test('a value typed is set', async () => {
    const own = before.keys.filter((k) => k.group === 'vessel' && !k.derived);
    await page.fill('.sh-row[data-key="vessel.gt"] input', ' 28450 ');
    // The demo's own value already shows its day: the save's reply is what to wait for.
    const saved = page.waitForResponse((r) => new URL(r.url()).pathname.endsWith('/api/ship/set'));
    await page.locator('.sh-row[data-key="vessel.gt"] input').blur();
    assert.equal((await saved).status(), 200);
    await page.waitForFunction(() => document.querySelector('.sh-row[data-key="vessel.gt"] .sh-day'));
    const gt = keyOf(await shipNow(page), 'vessel.gt');
    assert.equal(gt.v, '28450');
    assert.equal(gt.src, 'manual');
    // The answer's value, source and day are in the row; the group counts it.
    assert.equal(await page.inputValue('.sh-row[data-key="vessel.gt"] input'), '28450');
    assert.equal(await page.textContent('.sh-row[data-key="vessel.gt"] .badge'), 'from Ship file');
    assert.match(await page.textContent('.sh-row[data-key="vessel.gt"] .sh-day'), /^\d\d [A-Z][a-z]{2} \d{4}$/);
    assert.equal(await page.textContent('.sh-nav-i[data-sel="vessel"] .n'),
      own.filter((k) => k.v || k.key === 'vessel.gt').length + '/' + own.length);
  });

  await t.test('the crew is saved: a host crew member\'s sex as an extra, else the ship\'s own row', async () => {
    await page.click('.sh-nav-i[data-sel="t:crew"]');
    await page.waitForSelector('.sh-grid[data-kind="crew"]');
    if (before.crewSrc === 'mail' && before.crew.length > 0) {
      assert.equal(await page.textContent('.sh-table .note'),
        'from Brinmar Mail — edit it there; sex and effects can be added here');
      assert.equal(await page.getAttribute('.lg-row[data-i="0"] input[data-col="family"]', 'readonly'), '');
      assert.ok(await page.$('#shEditHere'));
      assert.equal(await page.$('#shAddRow'), null);
      await page.fill('.lg-row[data-i="0"] input[data-col="sex"]', 'M');
      await page.locator('.lg-row[data-i="0"] input[data-col="sex"]').blur();
      await page.waitForSelector('.toast');
      const now = await shipNow(page);
      assert.equal(now.crewSrc, 'mail');
      assert.equal(now.crew.length, before.crew.length);
      const first = now.crew.find((c) => c.id === before.crew[0].id);
      assert.equal(first.sex, 'M');
      assert.equal(first.family, before.crew[0].family);
    } else {
      // The new row comes after the ship's own crew (the demo ship has some).
      const n = before.crew.length;
      const row = `.lg-row[data-i="${n}"] input[data-col="family"]`;
      await page.click('#shAddRow');
      await page.fill(row, 'Petrov');
      await page.locator(row).blur();
      await page.waitForSelector('.toast');
      const now = await shipNow(page);
      assert.equal(now.crewSrc, 'manual');
      assert.equal(now.crew.length, n + 1);
      assert.equal(now.crew[n].family, 'Petrov');
      assert.ok(now.crew[n].id);
      await page.waitForSelector(row);
      assert.equal(await page.inputValue(row), 'Petrov');
    }
    await shot(page, 'docs-ship-crew.png');
  });

  await t.test('a custom key is added and shown in its group', async () => {
    await page.click('#shAddCustom');
    await page.fill('#shCustomLabel', 'Last garbage discharge port');
    await page.click('.modal-foot [data-primary]');
    await page.waitForSelector('.sh-row[data-key="custom.last_garbage_discharge_port"]');
    assert.ok((await shipNow(page)).custom.some((d) => d.key === 'custom.last_garbage_discharge_port' && d.custom));
    assert.ok(await page.$('.sh-nav-i[data-sel="custom"].on'));
    assert.ok(await page.$('.sh-row[data-key="custom.last_garbage_discharge_port"] .sh-del'));
    await page.click('.sh-nav-i[data-sel="t:waste"]');
    assert.equal(await page.locator('.sh-waste .lg-row[data-cat]').count(), 17);
    assert.equal(await page.locator('.sh-waste .lg-row[data-cat="sewage"] input').count(), 5);
    await page.click('.sh-nav-i[data-sel="vessel"]');
    await shot(page, 'docs-ship.png');
  });

  await t.test('no console errors', () => {
    // The launch page's Today may still ask routes not built yet before the ship page opens.
    assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
  });
});

async function shot(page, name) {
  if (!ARTEFACTS) return;
  fs.mkdirSync(ARTEFACTS, {recursive: true});
  await page.screenshot({path: path.join(ARTEFACTS, name)});
}
