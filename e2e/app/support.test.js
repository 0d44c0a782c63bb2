'use strict';
// The support channel in Debian's chromium on the sample ship (-mock), its uploads going to an
// endpoint of this test on loopback: the header button and menu entry, the page's own
// screenshot (secret inputs dotted, blurred areas pixelated, its width and encoding), sending
// with its result, the cards of "My requests", and the message when no screenshot can be taken.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const {skipReason, launchChromium, strictPage} = require('../browser.js');
const {BIN, startProgram, stopProgram, laterRoute404, skipTips} = require('../program.js');

const skip = skipReason || (!BIN || !fs.existsSync(BIN) ? 'no program (BRINMAR_BIN)' : false);

// The maker's endpoint: keeps each upload's raw body and answers with a number and a key.
function endpoint() {
  const ep = {bodies: [], server: null, url: ''};
  ep.server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      if (req.method === 'POST') {
        ep.bodies.push(Buffer.concat(chunks));
        res.writeHead(201, {'Content-Type': 'application/json'});
        res.end(JSON.stringify({id: 'T-1', key: 'k1'}));
        return;
      }
      res.writeHead(200, {'Content-Type': 'application/json'});
      res.end(JSON.stringify({status: 'open', replies: []}));
    });
  });
  return new Promise((resolve) => ep.server.listen(0, '127.0.0.1', () => {
    ep.url = `http://127.0.0.1:${ep.server.address().port}`;
    resolve(ep);
  }));
}

test('support channel on the sample ship', {skip}, async (t) => {
  const ep = await endpoint();
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brinmar-e2e-'));
  const prog = startProgram(data, {BRINMAR_SUPPORT_URL: ep.url}, ['-now=2026-03-10T12:00Z'], '-mock');
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await stopProgram(prog);
    ep.server.close();
    fs.rmSync(data, {recursive: true, force: true});
  });
  const {page, problems} = await strictPage(browser);
  await skipTips(page);
  await page.goto(await prog.address);
  await page.waitForSelector('#btnSupport');

  await t.test('"Support" after the guide button, "My requests" after the connection check', async () => {
    const order = await page.evaluate(() => {
      const b = document.getElementById('btnSupport');
      return [b.previousElementSibling.contains(document.getElementById('btnHelp')), b.textContent,
        document.getElementById('miDiag').nextElementSibling.id, document.getElementById('miSupList').textContent];
    });
    assert.deepEqual(order, [true, 'Support', 'miSupList', 'My requests']);
  });

  await t.test('a key in a plain field is dotted; a password field too; other values stay', async () => {
    const vals = await page.evaluate(() => {
      const box = el('div', {},
        el('input', {name: 'apiKey', value: 'sk-live-123'}), el('input', {id: 'userPin', value: '1234'}),
        el('input', {type: 'password', value: 'x'}), el('input', {autocomplete: 'one-time-token', value: 'y'}),
        el('input', {name: 'vessel', value: 'TERN'}));
      document.body.appendChild(box);
      const c = supClone(box, []);
      box.remove();
      return Array.from(c.querySelectorAll('input')).map((i) => i.getAttribute('value'));
    });
    assert.deepEqual(vals, ['••••••••', '••••••••', '••••••••', '••••••••', 'TERN']);
  });

  await t.test('a blurred area is pixelated, the rest of the picture unchanged', async () => {
    const r = await page.evaluate(() => {
      const c = document.createElement('canvas');
      c.width = 120;
      c.height = 80;
      const ctx = c.getContext('2d');
      for (let x = 0; x < 120; x += 2) {
        ctx.fillStyle = x % 4 ? '#000' : '#fff';
        ctx.fillRect(x, 0, 2, 80);
      }
      const out = supBlurred(c, [{x: 20, y: 20, w: 40, h: 40}]).getContext('2d');
      const px = (g, x, y) => Array.from(g.getImageData(x, y, 1, 1).data).join(',');
      const inside = new Set();
      for (let x = 22; x < 58; x++) inside.add(px(out, x, 40));
      return {outside: px(out, 80, 40) === px(ctx, 80, 40) && px(out, 81, 40) === px(ctx, 81, 40),
        stripesGone: !inside.has('0,0,0,255') || !inside.has('255,255,255,255')};
    });
    assert.deepEqual(r, {outside: true, stripesGone: true});
  });

  await t.test('the picture is at most 1,920 px wide; a PNG over 1.5 MiB goes as JPEG', async () => {
    await page.setViewportSize({width: 2400, height: 900});
    const r = await page.evaluate(async () => {
      const shot = await supCapture();
      const noise = document.createElement('canvas');
      noise.width = 1200;
      noise.height = 900;
      const ctx = noise.getContext('2d');
      const img = ctx.createImageData(1200, 900);
      for (let i = 0; i < img.data.length; i++) img.data[i] = (i % 4 === 3) ? 255 : Math.floor(Math.random() * 256);
      ctx.putImageData(img, 0, 0);
      const small = document.createElement('canvas');
      small.width = small.height = 50;
      return [shot && shot.width, (await supEncode(noise)).type, (await supEncode(small)).type];
    });
    await page.setViewportSize({width: 1400, height: 900});
    assert.deepEqual(r, [1920, 'image/jpeg', 'image/png']);
  });

  await t.test('the picture keeps the page\'s colours', async () => {
    const [shot, page0] = await page.evaluate(async () => {
      const c = await supCapture();
      const side = getComputedStyle(document.getElementById('side')).backgroundColor;
      return [Array.from(c.getContext('2d').getImageData(3, 300, 1, 1).data).slice(0, 3), side];
    });
    assert.equal(`rgb(${shot.join(', ')})`, page0);
  });

  await t.test('the dialog takes the page\'s own screenshot; Send uploads it and shows the number', async () => {
    await page.click('#btnSupport');
    await page.waitForSelector('.sup-thumb[src^="blob:"]', {timeout: 15000});
    const w = await page.$eval('.sup-thumb', (i) => i.naturalWidth);
    assert.ok(w > 0 && w <= 1920, String(w));
    await page.fill('#supText', 'The noon report does not open');
    await page.click('#supSend');
    await page.waitForSelector('.sup-ok');
    assert.equal(await page.textContent('.sup-ok'), 'Request sent');
    assert.equal(await page.textContent('.sup-num'), 'T-1');
    assert.equal(ep.bodies.length, 1);
    const body = ep.bodies[0];
    const shotAt = body.indexOf('name="screenshot"');
    assert.ok(shotAt > 0);
    const start = body.indexOf('\r\n\r\n', shotAt) + 4;
    assert.equal(body.subarray(start, start + 4).toString('latin1'), '\x89PNG');
    const dir = process.env.BRINMAR_ARTEFACTS;
    if (dir) {
      fs.mkdirSync(dir, {recursive: true});
      const end = body.indexOf('\r\n--', start);
      fs.writeFileSync(path.join(dir, 'support-shot.png'), body.subarray(start, end));
    }
    assert.match(body.toString('utf8'), /name="page"\r\n\r\n[^\r]* — /);
    await page.click('.modal-foot .btn.primary');
  });

  await t.test('"My requests" lists the card; the states read as the view names them', async () => {
    await page.click('#btnHelp');
    await page.click('#miSupList');
    await page.waitForSelector('#supList .sup-card');
    assert.equal(await page.textContent('#supList .sup-card .sup-state'), 'Awaiting reply');
    const states = await page.evaluate(() => ['queued', 'sending', 'draft', 'failed'].map((s) => supState({state: s}))
      .concat([supState({state: 'sent', status: 'gone'}), supState({state: 'sent', status: 'x', replies: [{}]})]));
    assert.deepEqual(states, ['Waiting for connection', 'Sending', 'Draft in ship e-mail', 'Not accepted',
      'Not found on the server', 'Answered']);
    await page.click('.modal-foot .btn.primary');
  });

  await t.test('without a screenshot the dialog says so', async () => {
    await page.evaluate(() => {
      supRender = () => Promise.reject(new Error('no'));
    });
    await page.click('#btnSupport');
    await page.waitForSelector('.sup-shot .muted');
    assert.equal(await page.textContent('.sup-shot .muted'),
      'Could not take the screenshot — you can attach a file instead.');
  });

  await t.test('a program given no support mail address offers no e-mail draft, in both languages', async () => {
    const note = '.sup-note';
    await page.waitForFunction((s) => /not set up/.test(document.querySelector(s).textContent), note);
    assert.equal(await page.textContent(note),
      'Sending via ship e-mail is not set up in this program: the request goes directly only.');
    const mail = page.locator('.modal-foot button', {hasText: 'Via ship e-mail'});
    assert.equal(await mail.isDisabled(), true);
    assert.equal(await page.isDisabled('#supSend'), false);
    await page.click('.modal-foot button:has-text("Cancel")');
    await page.evaluate(() => setLang('ru'));
    await page.click('#btnSupport');
    await page.waitForFunction((s) => /не настроена/.test(document.querySelector(s).textContent), note);
    assert.equal(await page.textContent(note),
      'Отправка через судовую почту не настроена в этой программе: запрос уходит только напрямую.');
    assert.equal(await page.locator('.modal-foot button', {hasText: 'Через судовую почту'}).isDisabled(), true);
    const err = await page.evaluate(() => {
      const fd = new FormData();
      for (const [k, v] of [['type', 'problem'], ['text', 'x'], ['via', 'mail']]) fd.append(k, v);
      return api('/api/support/send', {form: fd}).then(() => 'sent', (e) => errText(e));
    });
    assert.equal(err, 'Связь с поддержкой Brinmar не настроена в этой программе.');
    await page.evaluate(() => setLang('en'));
  });

  // The refused draft above answers 400 on purpose.
  assert.deepEqual(problems.filter((p) => !laterRoute404(p) && p !== '400 /api/support/send' &&
    !/status of 400/.test(p)), []);
});
