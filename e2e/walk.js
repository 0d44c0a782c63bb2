'use strict';
// Every screen and every tab of both pages, for tests that look at each of them as drawn.

// Waits until the page has drawn what it asked for: no request in flight for a while.
async function settled(page) {
  await page.waitForLoadState('networkidle');
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// Calls `look(label)` on the screen as drawn, then on each of its tabs.
async function eachTab(page, where, look) {
  await settled(page);
  await look(where);
  const tabs = await page.$$eval('[role=tab]', (ts) => ts.map((x) => x.textContent.trim()));
  for (let i = 1; i < tabs.length; i++) {
    const tab = (await page.$$('[role=tab]'))[i];
    if (!tab || !(await tab.isVisible())) continue;
    await tab.click();
    await settled(page);
    await look(`${where} › ${tabs[i]}`);
  }
}

// The mail application's screens in language `lang`, from its menu; the page is the
// application's, already loaded. Returns how many screens were walked.
async function walkMail(page, lang, look) {
  await page.evaluate((l) => setLang(l), lang);
  const screens = await page.evaluate(() => NAV.filter((k) => !k.startsWith('s:')).map(navInfo)
    .filter((n) => n && !n.href.startsWith('#/docs/')).map((n) => n.href));
  for (const href of screens) {
    await page.evaluate((h) => go(h), href);
    await page.waitForFunction((h) => location.hash === h && !document.querySelector('#view > .spinner'), href);
    await eachTab(page, href, look);
  }
  return screens.length;
}

// The documents page's screens in language `lang`, from its menu, and the first demo document's
// editor when there is one. Returns how many screens were walked.
async function walkDocs(page, origin, lang, look) {
  await page.goto(`${origin}/docs/?tour=0&lang=${lang}#/home`);
  await page.waitForSelector('#nav [data-nav]');
  const screens = await page.$$eval('#nav [data-nav]', (ns) => ns.map((n) => n.getAttribute('href')));
  const doc = await page.evaluate(async () => (await api('/api/docs')).find((d) => d.batch === 'demo'));
  if (doc) screens.push('#/doc/' + encodeURIComponent(doc.id));
  for (const hash of screens) {
    await page.goto(`${origin}/docs/?tour=0&lang=${lang}${hash}`);
    await page.waitForSelector('#view > *:not(.spinner)');
    await eachTab(page, hash, look);
  }
  return screens.length;
}

module.exports = {settled, walkMail, walkDocs};
