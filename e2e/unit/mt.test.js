'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

// The page scripts with a profile; `engine` stands in for the worker's "tr" (texts → outputs).
function page(profile, engine) {
  const c = load(['core.js', 'ui.js', 'mt.js']);
  c.STATE = {profile: profile || {}};
  c.SENT = [];
  if (engine) {
    c.run('mtLoad = async () => {};');
    c.ENGINE = (texts) => {
      c.SENT.push([...texts]);
      return engine(texts);
    };
    c.run('mtCall = async (m) => ({out: ENGINE(m.texts)});');
  }
  return c;
}

test('detectLang: script, peculiar letters and stop words', () => {
  const c = page();
  for (const [text, want] of [
    ['', 'en'], ['12:30 / 45.6 — 7', 'en'],
    ['Прошу подтвердить время прихода судна в порт.', 'ru'],
    ['Прошу підтвердити їхній прихід', 'uk'],  // і and ї, no ы э ъ
    ['Прошу підтвердити прихід, ы', 'ru'],
    ['Пацвярджаем ўсё', 'be'],
    ['Molim potvrdite, ђак', 'en'],  // Latin wins over one Cyrillic letter
    ['bitte sie die Ankunft', 'de'],
    ['Please confirm arrival', 'en'],  // one stop word
    ['confirmez arrivée', 'en'],
    ['到着予定時刻をお知らせください', 'ja'],
    ['請確認這個時間與船舶', 'zh-Hant'], ['请确认这个时间与船舶', 'zh-Hans'],
    ['Proszę potwierdzić przybycie statku do portu', 'pl'],
    ['Por favor confirme la llegada del buque', 'es'],
  ]) assert.equal(c.detectLang(text), want, text);
  // Only the first 4,000 characters are read.
  assert.equal(c.detectLang('Please confirm the ETA. '.repeat(170) + 'Прошу подтвердить прибытие '.repeat(200)), 'en');
  assert.equal(c.langName('xx'), 'xx');
  assert.equal(c.langShort('zh-Hant'), 'ZH');
  assert.equal(Object.keys(c.LANG_NAMES).length, 60);
  assert.equal(Object.keys(c.ABBR).length, 76);
  assert.equal(c.GLOSS_EN_RU.length, 80);
});

test('protect and unprotect: abbreviations, glossary terms and doubled placeholders', () => {
  const c = page({vessel: 'Nordic Star'});
  let p = c.protect('ETA 1400 LT at berth', 'en', 'ru', false);
  assert.equal(p.text, '{1} 1400 {2} at berth');
  assert.deepEqual([...p.kept], ['ETA', 'LT']);
  const u = c.unprotect('{1} 1400 {2} у причала', p.kept);
  assert.deepEqual({...u}, {text: 'ETA 1400 LT у причала', sound: true});

  p = c.protect('Loaded 2,500 MT on MV Nordic Star', 'en', 'ru', false);
  assert.deepEqual([...p.kept], ['MV NORDIC STAR', '\u00012,500 т']);
  assert.equal(c.unprotect('Погружено {2} на {1}', p.kept).text, 'Погружено 2,500 т на MV NORDIC STAR');

  const doubled = c.unprotect('{1} {2}, {3} {3} и {4}', ['a', 'b', 'c', 'd']);
  assert.deepEqual({...doubled}, {text: 'a b, c и d', sound: true});
  assert.equal(c.unprotect('{1} и { 7 }', ['a', 'b']).sound, false);
  assert.equal(c.unprotect('{1} и { 7 }', ['a', 'b']).text, 'a и { 7 }');

  p = c.protect('Dear All', 'en', 'ru', false);
  assert.equal(c.unprotect(p.text, p.kept).text, 'Уважаемый(ая) All');
  p = c.protect('DEAR ALL', 'en', 'ru', false);
  assert.equal(c.unprotect(p.text, p.kept).text, 'Уважаемые коллеги');
  p = c.protect('Kindly be advised that vsl ETB tmrw', 'en', 'ru', false);
  assert.equal(c.unprotect(p.text, p.kept).text, 'Сообщаем, что vessel ETB tomorrow');
  // Lite protection keeps only the time words.
  assert.deepEqual([...c.protect('ETA and ISPS from PSC', 'en', 'ru', true).kept], ['ETA']);
  // Russian capitals that spell a Latin abbreviation become it; a glossary term becomes English.
  p = c.protect('ЕТА по осадке судна носом', 'ru', 'en', false);
  assert.equal(c.unprotect(p.text, p.kept).text, 'ETA по draft fore');
});

test('numCheck, findAbbr and quotes', () => {
  const c = page();
  assert.equal(JSON.stringify(c.numCheck('2,500 MT and 3.5 m at 0800', '2500 т, 3,5 м')),
    '{"total":3,"miss":["800"]}');
  assert.deepEqual([...c.numCheck('1 1 2', '1 2').miss], ['1']);
  const many = 'ETA ETB ETD ETC ATA ATB ATD NOR ROB POB EOSP COSP SOF B/L LT UTC';
  assert.deepEqual([...c.findAbbr('PORTLAND ETA, then ETA again; ' + many)],
    ['ETA', 'ETB', 'ETD', 'ETC', 'ATA', 'ATB', 'ATD', 'NOR', 'ROB', 'POB', 'EOSP', 'COSP', 'SOF', 'B/L']);
  const q = c.splitQuote('Noted.\r\nRegards\n\nOn Mon, 9 Mar 2026 the agent wrote:\n> ETA?');
  assert.deepEqual({...q}, {main: 'Noted.\nRegards', quote: 'On Mon, 9 Mar 2026 the agent wrote:\n> ETA?'});
  assert.deepEqual([...c.mtLines('We confirm that the vessel will arrive at the\nouter anchorage tomorrow.\nRegards')],
    ['We confirm that the vessel will arrive at the outer anchorage tomorrow.', 'Regards']);
});

test('mtStep: fixed lines, unsent lines, retries and the rough mark', async () => {
  // A word table that drops the placeholder {1} the first time it sees a text.
  const seen = new Set();
  const c = page({}, (texts) => texts.map((s) => {
    const first = !seen.has(s);
    seen.add(s);
    return s.replace('Прибытие', 'Arrival').replace('подтвердите', 'confirm').replace(first ? /\{1\}/ : /^$/, '');
  }));
  const out = await c.mtStep(['С уважением,', '12.03.2026', 'Прибытие подтвердите ЕТА', '—'], 'ru', 'en');
  assert.deepEqual([...out], ['Best regards,', '12.03.2026', 'Arrival confirm ETA', '—']);
  assert.equal(c.MT.lastRough, false);
  // The fixed line and the unsent ones never reached the engine; the lost ETA was asked again.
  assert.deepEqual(c.SENT.map((s) => [...s]), [['Прибытие подтвердите {1}'], ['Прибытие подтвердите {1}']]);

  const none = page({}, () => assert.fail('no engine call'));
  assert.deepEqual([...(await none.mtStep(['С уважением,'], 'ru', 'en'))], ['Best regards,']);

  // An engine that always loses the placeholder: the line goes unprotected and is rough.
  const lossy = page({}, (texts) => texts.map((s) => s.replace(/\{\d\}/g, '')));
  const r = await lossy.mtStep(['Confirm ETA please'], 'en', 'ru');
  assert.deepEqual([...r], ['Confirm ETA please']);
  assert.equal(lossy.MT.lastRough, true);

  // The closing formula is translated; the name and rank after it are not.
  const echo = page({}, (texts) => texts.map((s) => '[' + s + ']'));
  assert.deepEqual([...(await echo.mtStep(['Best regards', 'John Smith', 'Master'], 'en', 'de'))],
    ['[Best regards]', 'John Smith', 'Master']);
});

test('the Translate page\'s helpers: language order, checks, summary lines', async () => {
  const c = load(['core.js', 'ui.js', 'mt.js', 'ai.js', 'v-translate.js']);
  c.STATE = {profile: {}};
  c.run('el = (tag, attrs) => attrs;');  // no document here: the options' attributes
  const codes = c.langOpts('ru', true).map((o) => o.value);
  assert.deepEqual([...codes.slice(0, 3)], ['auto', 'en', 'ru']);
  assert.equal(codes.length, 61);
  const h = c.checksHTML({nums: 3, miss: ['800', '2.5'], rough: true, abbr: ['ETA', 'B/L']});
  assert.match(h, /Check the numbers — not found in the translation: 800, 2\.5/);
  assert.match(h, /translated without the maritime glossary/);
  assert.match(h, /<span class="chip" title="estimated time of arrival"><b>ETA<\/b> estimated time of arrival<\/span>/);
  assert.match(c.checksHTML({nums: 2, miss: [], abbr: []}), /Numbers checked: 2 of 2 in place/);
  // An offline translation that loses a line break is done again line by line.
  c.run(`mtMissing = async () => [];
    mtTranslate = async (text) => ({text: text.includes('\\n') ? 'joined' : '<' + text + '>'});`);
  assert.equal(JSON.stringify(await c.sumTranslate(['a', '', 'b'], 'en', 'ru')),
    '{"lines":["<a>","","<b>"],"eng":"mt"}');
  assert.equal(JSON.stringify(await c.sumTranslate(['a'], 'ru', 'ru')), '{"lines":["a"],"same":true}');
  c.run(`mtMissing = async () => ['en_xx']; aiState = async () => ({}); aiOn = () => false;`);
  assert.equal(JSON.stringify(await c.sumTranslate(['a'], 'en', 'xx')), '{"lines":["a"],"none":true}');
  assert.equal(c.sumDocName('Crew list'), 'Crew list');  // English interface
});
