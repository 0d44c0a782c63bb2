'use strict';
// The packed user guides in Debian's chromium on the demo ship: the Guide menu's entries with
// the version line and online links, the step-by-step window's buttons and note, and opening a
// guide (under -nobrowser the PC's viewer counts as opened).
const test = require('node:test');
const assert = require('node:assert/strict');

const {skipReason, strictPage} = require('../browser.js');
const {noProgram, programAndBrowser, laterRoute404, skipTips} = require('../program.js');

test('user guides', {skip: skipReason || noProgram}, async (t) => {
  const {launch, browser} = await programAndBrowser(t, ['-now=2026-03-10T12:00Z']);
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  await page.goto(launch);
  await page.waitForFunction(() => GUIDES_LIST !== null && !document.getElementById('miGuidesMeta').hidden);

  await t.test('the Guide menu offers both guides with their version and online links', async () => {
    await page.click('#btnHelp');
    assert.equal((await page.textContent('#miManual')).trim(), 'User guide (PDF)');
    assert.equal((await page.textContent('#miQuick')).trim(), 'Quick start (PDF)');
    // This build is given no online address: the menu says so and links nowhere.
    const meta = await page.textContent('#miGuidesMeta');
    assert.match(meta, /^Guide for version \S+ · \S+\u00a0\S+\u00a0\S+Online version: not set up in this program$/);
    assert.equal(await page.locator('#miGuidesMeta a').count(), 0);
    // With an address, both guides link to their online copies, in the interface language.
    await page.evaluate(() => {
      GUIDES_LIST.online = 'https://guides.test/';
      L = 'ru';
      guidesMenu();
    });
    const links = await page.$$eval('#miGuidesMeta a', (as) => as.map((a) => [a.getAttribute('href'), a.target]));
    assert.deepEqual(links, [['https://guides.test/brinmar-guide-ru.pdf', '_blank'],
      ['https://guides.test/brinmar-quickstart-ru.pdf', '_blank']]);
    await page.evaluate(() => {
      GUIDES_LIST.online = '';
      guidesMenu();
    });
    assert.match(await page.textContent('#miGuidesMeta'), /Онлайн-версия: не настроена в этой программе$/);
    await page.evaluate(() => {
      L = 'en';
      guidesMenu();
    });
  });

  await t.test('choosing a guide writes its copy and opens it', async () => {
    await page.click('#miQuick');
    await page.waitForSelector('.toast-msg');
    assert.match(await page.textContent('.toast-msg'), /^PDF opened: .*\/Guides\/brinmar-quickstart-en-\S+\.pdf$/);
    assert.equal(await page.isVisible('#helpMenu'), false);
  });

  await t.test('the step-by-step window lists the guides too', async () => {
    await page.evaluate(() => guideOpen('', 0));
    await page.waitForSelector('#gFoot .gd-btn');
    const btns = await page.$$eval('#gFoot .gd-btn', (bs) => bs.map((b) => b.textContent));
    assert.deepEqual(btns, ['Quick start (PDF)', 'User guide (PDF)']);
    assert.match(await page.textContent('#gBody .gd-note'),
      /^User guide and quick start: PDF files on this computer — open without internet · Guide for version /);
    await page.evaluate(() => guideClose());
  });

  await t.test('no console errors and no policy violations', () => {
    assert.deepEqual(problems.filter((p) => !laterRoute404(p)), []);
  });
});
