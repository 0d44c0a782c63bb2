'use strict';
// The form preview tests' shared steps: a package built by python3's zipfile, taken in by the
// module's start page and previewed, and the preview set into that page as the review view does.
const {execFileSync} = require('node:child_process');

const {watchedPage} = require('./browser.js');
const {programAndBrowser, laterRoute404} = require('./program.js');

// The ZIP of `parts` (name → text) in base64.
function packed(parts) {
  const py = 'import base64, io, json, sys, zipfile\n' +
    'b = io.BytesIO()\n' +
    'with zipfile.ZipFile(b, "w", zipfile.ZIP_DEFLATED) as z:\n' +
    '    for name, text in json.load(sys.stdin).items():\n' +
    '        z.writestr(name, text)\n' +
    'print(base64.b64encode(b.getvalue()).decode())\n';
  return execFileSync('python3', ['-c', py], {input: JSON.stringify(parts)}).toString().trim();
}

// The demo program's module start page, ready for api(); its console errors and failed
// responses (but later routes' 404s) collect in `problems()`.
async function docsPage(t) {
  const {launch, browser} = await programAndBrowser(t);
  const {page, problems} = await watchedPage(browser);
  page.on('response', (r) => r.status() >= 400 && problems.push(r.status() + ' ' + new URL(r.url()).pathname));
  const first = await page.goto(launch);
  if (first.status() !== 200) throw new Error('launch page: ' + first.status());
  await page.goto(new URL(launch).origin + '/docs/?tour=0');
  await page.waitForFunction(() => typeof api === 'function' && window.BKX && BKX.token);
  return {page, problems: () => problems.filter((p) => !laterRoute404(p))};
}

// Uploads the file (base64) under `name` and fetches its preview route.
function previewOf(page, b64, name) {
  return page.evaluate(async ([b64, name]) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const form = new FormData();
    form.append('files', new Blob([bytes]), name);
    const up = await api('/api/upload', {form});
    const r = await api('/api/doc/' + up.docs[0].id + '/preview', {raw: true});
    return {format: up.docs[0].format, status: r.status, type: r.headers.get('content-type'),
      cache: r.headers.get('cache-control'), html: await r.text()};
  }, [b64, name]);
}

// Sets the fragment into the page and counts the elements each selector of `counts` finds,
// with `injected`: elements a hostile file could have slipped in.
function countsIn(page, html, counts) {
  return page.evaluate(([html, counts]) => {
    const box = document.createElement('div');
    document.body.append(box);
    box.innerHTML = html;
    const out = {injected: box.querySelectorAll('img, script, [onerror], [src]').length};
    for (const [name, sel] of Object.entries(counts)) out[name] = box.querySelectorAll(sel).length;
    return out;
  }, [html, counts]);
}

module.exports = {packed, docsPage, previewOf, countsIn};
