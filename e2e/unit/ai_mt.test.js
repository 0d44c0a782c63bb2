'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

// The page scripts with a server whose routes answer from `replies` (path → JSON), recording
// each request's path.
function page(replies) {
  const asked = [];
  const fetch = async (path) => {
    asked.push(path);
    const v = replies[path];
    return {status: v ? 200 : 404, text: async () => (v ? JSON.stringify(v) : '')};
  };
  const c = load(['core.js', 'ui.js', 'mt.js', 'ai.js'], {fetch});
  c.STATE = {profile: {}};
  c.asked = asked;
  c.run('var OFF = 0; aiOffModal = () => { OFF++; };');
  return c;
}

test('AI off: aiRun shows the AI-off dialog, sends no task and gives nothing', async () => {
  const c = page({'/api/ai': {enabled: false}});
  assert.equal(await c.aiRun('reply', {id: 'm1'}, null), null);
  assert.equal(c.run('OFF'), 1);
  assert.deepEqual([...c.asked], ['/api/ai']);
  assert.deepEqual({...c.aiData(null)}, {});
  assert.deepEqual({...c.aiData({res: {data: {subject: 'x'}}})}, {subject: 'x'});
});

test('aiBtnHTML escapes its label and id', () => {
  const c = page({});
  const h = c.aiBtnHTML('a"b', '<img src=x>', 'sm');
  assert.match(h, /class="btn ai sm" id="a&quot;b"/);
  assert.match(h, /&lt;img src=x&gt;/);
});

test('mtTranslate fails "nopack" with the pairs a translation needs', async () => {
  const c = page({});
  for (const [text, from, to, missing, src] of [
    ['Прошу подтвердить ETA', 'auto', 'en', ['ru_en'], 'ru'],
    ['Please confirm ETA', '', 'ru', ['en_ru'], 'en'],
    ['Bitte bestätigen', 'de', 'ru', ['de_en', 'en_ru'], 'de'],
  ]) {
    await assert.rejects(c.mtTranslate(text, from, to), (e) => {
      assert.equal(e.message, 'nopack');
      assert.deepEqual([...e.missing], missing);
      assert.equal(e.from, src);
      return true;
    });
  }
  assert.deepEqual({...(await c.mtTranslate('same', 'en', 'en'))}, {text: 'same'});
});
