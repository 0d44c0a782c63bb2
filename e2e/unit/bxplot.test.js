'use strict';
// The plot as the page's worker runs it: handed the texts of the packed page's data scripts, it
// answers a job with the stages in order and the route the same plot gives in the page itself.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const X = require('../../brinmar-mail/navigator/bxplot.js');

const page = zlib.gunzipSync(fs.readFileSync(path.join(__dirname, '../../brinmar-mail/web/navigator/brinmar-navigator.html.gz')))
  .toString('utf8');
// a data script's text as the page's worker reads it (script.text)
const scriptText = (name) => {
  const m = new RegExp('<script data-bx="' + name + '">([^]*?)</script>').exec(page);
  assert.ok(m, name);
  return m[1];
};
const NAMES = ['BX_NET', 'BX_OVERVIEW', 'BX_LAND10_INDEX', 'BX_LAND10_DATA'];
const texts = Object.fromEntries(NAMES.map((n) => [n, scriptText(n)]));
const value = (n) => JSON.parse(texts[n].slice(texts[n].indexOf('=') + 1, texts[n].lastIndexOf(';')));
const data = {net: value('BX_NET'), overview: value('BX_OVERVIEW'), land: {index: value('BX_LAND10_INDEX'), data: value('BX_LAND10_DATA')}};
const port = (code) => {
  const [name, , , lon, lat] = data.net.p.find((p) => p[1] === code);
  return {lat, lon, name};
};
const STAGES = ['net', 'lanes', 'depth', 'reduce', 'coast'];

// A stand-in for the worker's scope: what it posts, and a promise of its answer to the job.
function workerScope() {
  const scope = {posted: []};
  let answered = null;
  scope.postMessage = (m) => {
    scope.posted.push(m);
    if ('done' in m || 'error' in m) answered(m);
  };
  scope.answer = new Promise((r) => { answered = r; });
  X.serve(scope);
  return scope;
}

test('the worker plots from the page data scripts as the page does', async (t) => {
  const cases = [
    ['Rotterdam → Singapore (Dover and Singapore Strait schemes, Suez)', 'NLRTM', 'SGSIN', []],
    ['Houston → Yokohama, Panama closed', 'USHOU', 'JPYOK', ['panama']],
  ];
  for (const [name, a, b, avoid] of cases) {
    await t.test(name, async () => {
      const job = {from: port(a), to: port(b), avoid: ['northwest', 'bering', 'chili', 'corinth', ...avoid], safety: 10, offing: 2};
      const scope = workerScope();
      await scope.onmessage({data: {init: {texts}}});
      await scope.onmessage({data: {id: 7, job, have: []}});
      const m = await scope.answer;
      assert.equal(m.id, 7);
      assert.ok(m.done, JSON.stringify(m.error));
      const here = await X.plot(X.context(data), job);
      assert.deepEqual(m.done, here);
      assert.equal(m.done.wps[0].name, port(a).name);
      assert.equal(m.done.wps.at(-1).name, port(b).name);
      assert.ok(m.done.wps.every((w) => !('tss' in w)));
      // the stages come in order, each from 0 and never back; tiles only for jobs that lack them
      const stages = scope.posted.filter((p) => 'stage' in p);
      assert.ok(stages.every((p) => p.id === 7 && p.f >= 0 && p.f <= 1));
      const order = stages.map((p) => STAGES.indexOf(p.stage));
      assert.deepEqual(order, [...order].sort((x, y) => x - y));
      for (const s of new Set(stages.map((p) => p.stage))) {
        const fr = stages.filter((p) => p.stage === s).map((p) => p.f);
        assert.equal(fr[0], 0, s);
        assert.deepEqual(fr, [...fr].sort((x, y) => x - y), s);
      }
      assert.deepEqual([...new Set(stages.map((p) => p.stage))].filter((s) => s !== 'depth'), ['net', 'lanes', 'reduce', 'coast']);
      const tiles = scope.posted.filter((p) => 'tile' in p).map((p) => p.key);
      assert.ok(tiles.length > 0);
      const again = workerScope();
      await again.onmessage({data: {init: {texts}}});
      await again.onmessage({data: {id: 8, job, have: tiles}});
      await again.answer;
      assert.deepEqual(again.posted.filter((p) => 'tile' in p), []);
    });
  }
});
