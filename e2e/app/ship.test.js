'use strict';
// The ship page of Brinmar Docs in the real program (brinmar -demo -nobrowser) through Debian's
// chromium, its ship routes answered by the browser's request routing: a value edited, the sex
// of a host crew member saved as an extra, a custom key added, values from documents shown as
// text. Screenshots go to $BRINMAR_ARTEFACTS.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const {skipReason, watchedPage} = require('../browser.js');
const {noProgram, programAndBrowser, laterRoute404} = require('../program.js');

const skip = skipReason || noProgram;
const ARTEFACTS = process.env.BRINMAR_ARTEFACTS || '';

const AT = '2025-06-01T12:00:00Z';  // the same day in every zone the browser may use
const ZERO = '0001-01-01T00:00:00Z';
const key = (k, group, en, ru, v, src, more) =>
  Object.assign({key: k, group, en, ru, type: 'text', v, src, at: v ? AT : ZERO, freq: 5}, more || {});

// What GET /api/ship answers; a value that is markup must show as text.
function shipData(custom) {
  const keys = [
    key('vessel.name', 'vessel', 'Name of vessel', 'Название судна', 'NORDIC STAR', 'manual',
      {mailV: '<b>NORDIC</b>', from: 'q88.pdf'}),
    key('vessel.imo', 'vessel', 'IMO number', 'Номер ИМО', '9312345', 'mail'),
    key('vessel.gt', 'vessel', 'Gross tonnage', 'Валовая вместимость', '', ''),
    key('vessel.gt_nt', 'vessel', 'GT / NT', 'GT / NT', '', '', {derived: true}),
    key('voyage.port', 'voyage', 'Port', 'Порт', '<img src=x onerror=alert(1)>', 'doc'),
    key('waste.sewage.deliver', 'waste', 'Sewage — to be delivered', 'Сточные воды — к сдаче', '', ''),
  ];
  if (custom) keys.push(key('custom.last_garbage_discharge_port', 'custom', custom, custom, '', '', {custom: true}));
  return {
    keys,
    completeness: {pct: 40, filled: 3, total: 10, fromMail: 1, mailPct: 10},
    mail: {found: true, dir: '/home/master/.brinmar', at: AT, crew: 2},
    crew: [{id: 'c1', family: 'Petrov', given: 'Ivan', rank: 'Master', docType: 'PP', docNo: '1'},
      {id: 'c2', family: 'Berg', given: 'Anna', rank: 'AB'}],
    crewSrc: 'mail', crewAt: AT,
    ports: [], portsSrc: '', certs: [], certsSrc: 'manual', stores: [],
  };
}

async function routeShip(page) {
  const calls = [];
  let custom = '';
  const json = (route, v) => route.fulfill({status: 200, contentType: 'application/json', body: JSON.stringify(v)});
  await page.route((u) => u.pathname.startsWith('/docs/api/ship') || u.pathname === '/docs/api/mail/import',
    (route) => {
      const p = new URL(route.request().url()).pathname.replace('/docs/api/', '');
      const body = route.request().postDataJSON && route.request().method() === 'POST'
        ? route.request().postDataJSON() : null;
      calls.push([p, body]);
      if (p === 'ship/custom' && body && body.label) custom = body.label;
      if (p === 'ship') return json(route, shipData(custom));
      if (p === 'ship/set') {
        return json(route, {key: body.key, v: body.v.trim(), src: 'manual', at: AT,
          completeness: {pct: 50, filled: 4, total: 10, fromMail: 1, mailPct: 10}});
      }
      return json(route, {ok: true, completeness: {}});
    });
  return calls;
}

test('the ship page', {skip}, async (t) => {
  const {launch, browser} = await programAndBrowser(t);
  const origin = new URL(launch).origin;
  const {page, problems} = await watchedPage(browser);
  assert.equal((await page.goto(launch)).status(), 200);
  const calls = await routeShip(page);
  await page.goto(origin + '/docs/?tour=0#/ship');
  await page.waitForSelector('#v-ship .sh-row[data-key="vessel.name"]');

  await t.test('groups with counts, values as text, derived keys read-only, the restore button', async () => {
    assert.equal(await page.textContent('#pageTitle'), 'Ship file');
    assert.equal(await page.textContent('#shPct'), '40%');
    const vessel = await page.textContent('.sh-nav-i[data-sel="vessel"] .n');
    assert.equal(vessel, '2/3');
    assert.equal(await page.$('.sh-nav-i[data-sel="crew"]'), null);
    assert.equal(await page.$('.sh-nav-i[data-sel="custom"]'), null);
    const restore = page.locator('.sh-row[data-key="vessel.name"] .sh-restore');
    assert.equal(await restore.getAttribute('title'), 'in Brinmar Mail: <b>NORDIC</b>');
    assert.equal(await page.getAttribute('.sh-row[data-key="vessel.gt_nt"] input', 'readonly'), '');
    assert.equal(await page.getAttribute('.sh-row[data-key="vessel.gt_nt"] input', 'placeholder'), 'calculated');
    await page.fill('#shSearch', 'port');
    await page.waitForSelector('.sh-row[data-key="voyage.port"]');
    assert.equal(await page.inputValue('.sh-row[data-key="voyage.port"] input'), '<img src=x onerror=alert(1)>');
    assert.equal(await page.$('#v-ship img'), null);
    await page.fill('#shSearch', 'zzzz');
    await page.waitForSelector('.sh-body .empty');
    assert.equal(await page.textContent('.sh-body .empty'), 'nothing found');
    await page.fill('#shSearch', '');
    await page.click('.sh-nav-i[data-sel="vessel"]');
  });

  await t.test('a value typed is set', async () => {
    await page.fill('.sh-row[data-key="vessel.gt"] input', ' 28450 ');
    await page.locator('.sh-row[data-key="vessel.gt"] input').blur();
    await page.waitForFunction(() => document.querySelector('#shPct').textContent === '50%');
    const set = calls.find(([p]) => p === 'ship/set');
    assert.deepEqual(set, ['ship/set', {key: 'vessel.gt', v: ' 28450 '}]);
    // The answer's value, source and day are in the row; the group counts it.
    assert.equal(await page.inputValue('.sh-row[data-key="vessel.gt"] input'), '28450');
    assert.equal(await page.textContent('.sh-row[data-key="vessel.gt"] .badge'), 'from Ship file');
    assert.equal(await page.textContent('.sh-row[data-key="vessel.gt"] .sh-day'), '01 Jun 2025');
    assert.equal(await page.textContent('.sh-nav-i[data-sel="vessel"] .n'), '3/3');
  });

  await t.test('a host crew member\'s sex is saved as an extra, hidden members kept', async () => {
    await page.click('.sh-nav-i[data-sel="t:crew"]');
    await page.waitForSelector('.sh-grid[data-kind="crew"]');
    assert.equal(await page.textContent('.sh-table .note'),
      'from Brinmar Mail — edit it there; sex and effects can be added here');
    assert.equal(await page.getAttribute('.lg-row[data-i="0"] input[data-col="family"]', 'readonly'), '');
    assert.ok(await page.$('#shEditHere'));
    assert.equal(await page.$('#shAddRow'), null);
    await page.fill('.lg-row[data-i="0"] input[data-col="sex"]', 'M');
    await page.locator('.lg-row[data-i="0"] input[data-col="sex"]').blur();
    await page.waitForSelector('.toast');
    const save = calls.find(([p]) => p === 'ship/table');
    assert.equal(save[1].kind, 'crew');
    assert.equal(save[1].extras, true);
    assert.equal(save[1].rows.length, 2);
    assert.equal(save[1].rows[0].id, 'c1');
    assert.equal(save[1].rows[0].sex, 'M');
    assert.equal(save[1].rows[0].docType, 'PP');
    await shot(page, 'docs-ship-crew.png');
  });

  await t.test('a custom key is added and shown in its group', async () => {
    await page.click('#shAddCustom');
    await page.fill('#shCustomLabel', 'Last garbage discharge port');
    await page.click('.modal-foot [data-primary]');
    await page.waitForSelector('.sh-row[data-key="custom.last_garbage_discharge_port"]');
    assert.deepEqual(calls.find(([p]) => p === 'ship/custom'),
      ['ship/custom', {label: 'Last garbage discharge port'}]);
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
