// Offline translation in the page: language names, the user's language, a script-based language
// guess, the pack list and the offer of a missing pack.
// Seam: the translation engine replaces this file; no pack is installed, so `mtTranslate` fails
// "nopack" and the pages show the missing-pack offer.
'use strict';

var MT = {packs: null, ready: false, loaded: {}, loading: {}};

var LANG_NAMES = {
  en: ['английский', 'English'], ru: ['русский', 'Russian'], uk: ['украинский', 'Ukrainian'],
  de: ['немецкий', 'German'], fr: ['французский', 'French'], es: ['испанский', 'Spanish'],
  pt: ['португальский', 'Portuguese'], it: ['итальянский', 'Italian'], nl: ['нидерландский', 'Dutch'],
  pl: ['польский', 'Polish'], tr: ['турецкий', 'Turkish'], el: ['греческий', 'Greek'],
  'zh-Hans': ['китайский (упрощ.)', 'Chinese (Simplified)'], 'zh-Hant': ['китайский (традиц.)', 'Chinese (Traditional)'],
  ja: ['японский', 'Japanese'], ko: ['корейский', 'Korean'], tl: ['филиппинский', 'Filipino'],
};

function langName(code) {
  const n = LANG_NAMES[code];
  return n ? n[L === 'ru' ? 0 : 1] : String(code || '');
}

function langShort(code) {
  const c = String(code || '');
  return c.startsWith('zh') ? 'ZH' : c.slice(0, 2).toUpperCase();
}

// The profile's own language, else the interface language.
function myLang() {
  return P().myLang || L;
}

// The language of a text by its letters: Cyrillic (Ukrainian by its own letters), Greek, else
// Latin text counts as English; '' without letters.
function detectLang(text) {
  const s = String(text || '');
  const cyr = (s.match(/[\u0400-\u04ff]/g) || []).length;
  const lat = (s.match(/[A-Za-z]/g) || []).length;
  const gr = (s.match(/[\u0370-\u03ff]/g) || []).length;
  if (!cyr && !lat && !gr) return '';
  if (gr > cyr && gr > lat) return 'el';
  if (cyr > lat) return /[іїєґ]/i.test(s) ? 'uk' : 'ru';
  return 'en';
}

async function mtPacks(force) {
  if (!MT.packs || force) MT.packs = {packs: [], catalog: [], jobs: [], myLang: P().myLang || '', autoTr: !!P().autoTr};
  return MT.packs;
}

function mtHas(pair) {
  return !!(MT.packs && MT.packs.packs.some((p) => p && p.pair === pair));
}

// The pairs a translation needs: one, or two through English.
function mtRoute(from, to) {
  if (!from || !to || from === to) return [];
  if (from === 'en' || to === 'en') return [from + '_' + to];
  return [from + '_en', 'en_' + to];
}

async function mtMissing(from, to) {
  await mtPacks(false);
  return mtRoute(from, to).filter((p) => !mtHas(p));
}

// Fails "nopack" with the missing pairs and the source language while no pack is installed.
async function mtTranslate(text, from, to) {
  const src = !from || from === 'auto' ? detectLang(text) || 'en' : from;
  if (src === to) return {text: String(text || '')};
  const missing = await mtMissing(src, to);
  const e = new Error('nopack');
  e.missing = missing.length ? missing : mtRoute(src, to);
  e.from = src;
  throw e;
}

// The offer of a missing pack in `box`: the languages, the AI instead, the settings' packs.
function noPackBox(box, err, from, to, onReady, onAI) {
  const pairs = (err && err.missing) || [];
  const names = pairs.map((p) => p.split('_').map(langName).join(' → ')).join(', ');
  const src = (err && err.from) || from;
  put(box, el('div', {class: 'card warn mt-nopack'},
    el('p', {text: t('mt.need', langName(src), langName(to), names)}),
    el('p', {class: 'muted', text: t('mt.noCat')}),
    el('div', {class: 'row'},
      onAI ? el('button', {type: 'button', class: 'btn ai', text: t('mt.useAI'), onclick: () => onAI()}) : null,
      el('a', {href: '#/settings?lang=1', class: 'btn ghost', text: t('mt.packs')}))));
}

addI18n({
  'mt.need': ['Чтобы переводить {0} → {1} без интернета, нужен языковой пакет: {2}.',
    'To translate {0} → {1} offline, a language pack is needed: {2}.'],
  'mt.noCat': ['Этого языка нет в офлайн-каталоге — используйте ИИ.', 'This language is not in the offline catalogue — use AI.'],
  'mt.useAI': ['Перевести с ИИ', 'Translate with AI'],
  'mt.packs': ['Языковые пакеты', 'Language packs'],
});
