'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

function ask() {
  return load(['core.js', 'ui.js', 'v-ask.js']);
}

test('the index line counts what was read, the meaning search and the failures', () => {
  const c = ask();
  const line = (index) => c.askIndexText(index);
  assert.equal(line({folders: 2, docs: 12, bad: 2, chunks: 400, vec: 399, busy: true}),
    'Documents read: 10 · meaning search ready for 99% · reading the folders… · unreadable: 2');
  assert.equal(line({folders: 1, docs: -1, bad: 0, chunks: 0, vec: 0}), 'Documents read: …');
  assert.equal(line({folders: 1, docs: 3, bad: 0, chunks: 5, vec: 5}), 'Documents read: 3');
  assert.equal(line({folders: 0, docs: 0}), '');  // the page says no folder is chosen
});

test('an answer shows markup as text and links only the sources it names', () => {
  const c = ask();
  const html = c.askAnswerHTML('Limit <b>15</b> ppm [1, 3].\nSee [2]', [{n: 1}, {n: 2}]);
  assert.equal(html, 'Limit &lt;b&gt;15&lt;/b&gt; ppm <a href="#" class="ask-cite" data-n="1">[1]</a>[3].<br>' +
    'See <a href="#" class="ask-cite" data-n="2">[2]</a>');
  assert.deepEqual([...c.askCited('a [2] b [1, 3] c')], [2, 1, 3]);
});

test('engine errors read in the page\'s words, others as they came', () => {
  const c = ask();
  assert.equal(c.laiErr('lai_start: timeout'),
    'The assistant did not start (timeout). Memory may be short — close other programs.');
  assert.equal(c.laiErr('lai_cancel'), 'Stopped.');
  assert.equal(c.laiErr('lai_job'), 'This question is no longer tracked — ask it again.');
  assert.equal(c.laiErr('lai_nosrc'),
    'Downloading is not set up in this program — install the assistant from a folder or a USB stick.');
  assert.equal(c.laiErr('lai_new_code'), 'lai_new_code');
  assert.equal(c.laiErr('context deadline exceeded'), 'context deadline exceeded');
});

test('the slow-computer note shows unless six cores, AVX2 and FMA and 12 GB or unknown memory', () => {
  const c = ask();
  const gb = 1073741824;
  assert.equal(c.askSlowText({cores: 6, fast: true, ram: 12 * gb}), '');
  assert.equal(c.askSlowText({cores: 8, fast: true, ram: 0}), '');
  assert.equal(c.askSlowText({cores: 8, fast: false, ram: 0}),
    'This computer has 8 CPU cores — an answer may take 1–3 minutes.');
  assert.equal(c.askSlowText({cores: 4, fast: true, ram: 8 * gb}),
    'This computer has 4 CPU cores and 8 GB of memory — an answer may take 1–3 minutes.');
  assert.equal(c.askSlowText({cores: 0, fast: false}),
    'This computer has ? CPU cores — an answer may take 1–3 minutes.');
});
