'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

// The page scripts with a server whose routes answer from `replies` (path → JSON, or
// {status, body} for another status), recording each request's path.
function page(replies) {
  const asked = [];
  const fetch = async (path) => {
    asked.push(path);
    const v = replies[path];
    const status = v ? v.status || 200 : 404;
    const body = v ? v.status ? v.body : v : '';
    return {status, text: async () => (v ? JSON.stringify(body) : '')};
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

const MODELS = [{id: 'claude-sonnet-5-5', name: 'Claude Sonnet 5.5', provider: 'anthropic', in: 2, out: 10},
  {id: 'gemini-3.8-flash', name: 'Gemini 3.8 Flash', provider: 'gemini', in: 0, out: 0, free: true}];

test('aiMetaHTML: model, time or demo, cost, traffic and the caution', () => {
  const c = page({});
  c.run('AIST = null');
  assert.equal(c.aiMetaHTML(null), '');
  c.AIST_SET = (v) => c.run('AIST = ' + JSON.stringify(v));
  c.AIST_SET({models: MODELS});
  const line = (res) => /<span>([^<]*)<\/span>/.exec(c.aiMetaHTML(res))[1];
  for (const [res, want] of [
    [{model: 'gemini-3.8-flash', demo: true, ms: 0}, 'Gemini 3.8 Flash · demo answer (no key)'],
    [{model: 'claude-sonnet-5-5', ms: 2345, usd: 0.0042, bytes: 2048}, 'Claude Sonnet 5.5 · 2.3 s · ≈ $0.0042 · 2.0 KB'],
    [{model: 'claude-sonnet-5-5', ms: 1000, usd: 0.125}, 'Claude Sonnet 5.5 · 1 s · ≈ $0.13'],
    [{model: 'gemini-3.8-flash', ms: 800, usd: 0, bytes: 0}, 'Gemini 3.8 Flash · 0.8 s · free'],
    [{model: 'some-<b>model', usd: 0}, 'some-&lt;b&gt;model · ≈ $0'],  // not in the table: its id, escaped
  ]) assert.equal(line(res), want, JSON.stringify(res));
  assert.match(c.aiMetaHTML({model: 'x'}), /class="muted ai-check">Check before sending — AI can make mistakes\.</);
});

test('aiRun: a failure becomes the code\'s toast, with the settings action where it helps', async () => {
  const ready = {ready: true, enabled: true, provider: 'anthropic', hasKey: true, models: MODELS,
    server: {ok: true, left: 9}};
  for (const [code, detail, want, action] of [
    ['ai_key', 'invalid x-api-key', 'The AI key was rejected — check it in Settings.', true],
    ['ai_net', '', 'Cannot reach the AI server. Check the internet connection (and the proxy in AI settings).', true],
    ['ai_budget', '5.00', 'The monthly AI budget ($5.00) is used up — raise it in Settings.', true],
    ['ai_bad', 'no JSON', 'The AI answer could not be read — try again.', false],
    ['ai_blocked', 'SAFETY', 'The AI refused to process this text.', false],
    ['ai_input', '', 'Nothing to send to the AI — type some text first.', false],
    ['ai_noport', '', 'Add a port call first.', false],
    ['ai_daily', '', 'Today’s AI request limit for this ship is used up — it resets tomorrow.', false],
  ]) {
    const c = page({'/api/ai': ready, '/api/ai/run': {status: 400, body: {error: {code, detail}}}});
    c.run('var TOASTS = []; toast = (m, o) => TOASTS.push([m, o]); console.error = () => {};');
    assert.equal(await c.aiRun('en_text', {text: 'x'}, null), null, code);
    const [[msg, o]] = c.run('TOASTS');
    assert.equal(msg, want, code);
    assert.equal(o.ms, 9000);
    assert.equal(!!o.action, action, code);
    if (code === 'ai_daily') assert.equal(c.run('AIST.server.left'), 0);
  }
  const c = page({'/api/ai': ready, '/api/ai/run': {status: 400, body: {error: {code: 'ai_off'}}}});
  assert.equal(await c.aiRun('en_text', {text: 'x'}, null), null);
  assert.equal(c.run('OFF'), 1);  // the AI-off dialog, no toast
});

test('aiBtnHTML escapes its label and id', () => {
  const c = page({});
  const h = c.aiBtnHTML('a"b', '<img src=x>', 'sm');
  assert.match(h, /class="btn ai sm" id="a&quot;b"/);
  assert.match(h, /&lt;img src=x&gt;/);
});

test('mtTranslate fails "nopack" with the pairs a translation needs, and a same-language text is kept', async () => {
  const c = page({'/api/mt': {packs: [{pair: 'en_ru', from: 'en', to: 'ru', builtin: true}], catalog: [], jobs: []}});
  for (const [text, from, to, missing, src] of [
    ['Прошу подтвердить ETA', 'auto', 'en', ['ru_en'], 'ru'],
    ['Please confirm ETA', '', 'de', ['en_de'], 'en'],
    ['Bitte bestätigen', 'de', 'ru', ['de_en'], 'de'],
  ]) {
    await assert.rejects(c.mtTranslate(text, from, to), (e) => {
      assert.equal(e.message, 'nopack');
      assert.deepEqual([...e.missing], missing);
      assert.equal(e.from, src);
      return true;
    });
  }
  const same = await c.mtTranslate('Please confirm ETA', 'auto', 'en');
  assert.equal(same.same, true);
  assert.equal(same.text, 'Please confirm ETA');
  assert.deepEqual([...same.abbr], ['ETA']);
  assert.deepEqual([...c.asked], ['/api/mt']);  // the pack list once
});
