'use strict';
// The offline language detector of the mail pages held to outside texts: paragraphs of 30 or
// more words from the manual pages of Debian's manpages-<lang> packages (rendered by groff),
// and the language codes to Debian's iso-codes. Prints per package the share detected as its
// language, as English (the packages keep some paragraphs untranslated) and as any other; fails
// when its language is below `floor` or another language passes `worst`.
// Usage: node tests/mt_detect_outside.js <floor 0..1> <worst 0..1> [paragraphs per package]
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const {load} = require('../e2e/unit/load.js');

const floor = Number(process.argv[2] || '0.6');
const worst = Number(process.argv[3] || '0.1');
const per = Number(process.argv[4] || '300');
const c = load(['core.js', 'mt.js']);
c.STATE = {profile: {}};
let bad = 0;

// Every code of the names table but the two Chinese scripts is an ISO 639-1 code.
const iso = JSON.parse(fs.readFileSync('/usr/share/iso-codes/json/iso_639-2.json', 'utf8'))['639-2'];
const alpha2 = new Set(iso.map((r) => r.alpha_2).filter(Boolean));
for (const code of Object.keys(c.LANG_NAMES)) {
  if (code === 'zh-Hans' || code === 'zh-Hant') continue;
  if (!alpha2.has(code)) {
    console.log(`mt_detect: ${code} is not an ISO 639-1 code of iso-codes`);
    bad++;
  }
}
console.log(`mt_detect: ${Object.keys(c.LANG_NAMES).length - 2} codes checked against iso-codes`);

// The paragraphs of 30 or more words of a package's manual pages, in file order.
function paragraphs(pkg) {
  const files = execFileSync('dpkg', ['-L', pkg], {encoding: 'utf8'}).split('\n')
    .filter((f) => /\/man\/[^/]+\/man\d\/[^/]+\.gz$/.test(f)).sort();
  const out = [];
  for (const f of files) {
    if (out.length >= per) break;
    let text;
    try {
      const roff = execFileSync('zcat', [f], {maxBuffer: 1 << 26});
      text = execFileSync('groff', ['-k', '-Kutf8', '-mandoc', '-Tutf8', '-P-cbou'], {input: roff, encoding: 'utf8',
        maxBuffer: 1 << 26, stdio: ['pipe', 'pipe', 'ignore']});
    } catch (e) {
      continue;
    }
    for (const p of text.split(/\n\s*\n/)) {
      const joined = p.replace(/\s+/g, ' ').trim();
      if (joined.split(' ').length >= 30) out.push(joined);
      if (out.length >= per) break;
    }
  }
  return out;
}

for (const lang of ['de', 'fr', 'es', 'it', 'nl', 'pl', 'ro', 'uk']) {
  const pkg = 'manpages-' + lang;
  let paras;
  try {
    paras = paragraphs(pkg);
  } catch (e) {
    console.log(`mt_detect: ${pkg} not installed (scripts/install-deps)`);
    bad++;
    continue;
  }
  const got = {};
  for (const p of paras) {
    const d = c.detectLang(p);
    got[d] = (got[d] || 0) + 1;
  }
  const n = paras.length || 1;
  const rate = (got[lang] || 0) / n, en = (got.en || 0) / n, other = 1 - rate - en;
  const others = Object.entries(got).filter(([k]) => k !== lang && k !== 'en').sort((a, b) => b[1] - a[1]).slice(0, 3)
    .map(([k, m]) => `${k} ${m}`).join(', ');
  const pct = (x) => (100 * x).toFixed(1) + '%';
  console.log(`mt_detect: ${pkg}: ${paras.length} paragraphs: ${pct(rate)} ${lang}, ${pct(en)} en, ` +
    `${pct(other)} other${others ? ' (' + others + ')' : ''}`);
  if (!paras.length || rate < floor || other > worst) bad++;
}
process.exit(bad ? 1 : 0);
