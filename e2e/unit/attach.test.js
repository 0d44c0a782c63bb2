'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

const GROUPS = [{id: 'g-co', kind: 'company', emails: ['ops@owner.example']},
  {id: 'g-co2', kind: 'company', emails: ['hseq@owner.example']},
  {id: 'g-sin', kind: 'agent', port: 'Singapore', emails: ['sin@agent.example']},
  {id: 'g-rb', kind: 'agent', port: 'Richards Bay', emails: ['rb@agent.example']}];

function page(profile) {
  const c = load(['core.js', 'ui.js', 'v-attach.js']);
  c.STATE = {profile: Object.assign({vessel: 'Northern Tern', prefix: 'MT', groups: GROUPS}, profile || {}),
    tokens: {SIGNATURE: 'Master\nMT NORTHERN TERN'}};
  return c;
}
const plain = (v) => JSON.parse(JSON.stringify(v));

test('default subject, text and recipients of each kind and port', () => {
  for (const [kind, port, profile, subj, lead, rcp] of [
    ['crew', 'Singapore', {}, 'MT NORTHERN TERN / Crew list / SINGAPORE',
      'Please find attached the crew list (IMO FAL Form 5) for our call at Singapore, in PDF and Excel format.',
      {to: ['g-sin'], cc: ['g-co']}],
    ['crew', '', {}, 'MT NORTHERN TERN / Crew list /',
      'Please find attached the crew list (IMO FAL Form 5) for our call at {PORT}, in PDF and Excel format.',
      {to: [], cc: ['g-co']}],
    ['certs', 'richards bay', {prefix: ''}, "NORTHERN TERN / Ship's certificates / RICHARDS BAY",
      "Please find attached copies of the ship's certificates for our call at richards bay.",
      {to: ['g-rb'], cc: ['g-co']}],
    ['attach', 'Singapore', {vessel: ''}, 'VESSEL / Documents', 'Please find attached the documents listed below.',
      {to: [], cc: []}],
  ]) {
    const c = page(profile);
    c.ATT.kind = kind;
    c.ATT.port = port;
    assert.equal(c.attDefSubj(), subj, kind + '/' + port);
    assert.equal(c.attDefBody(), ['Dear Sirs,', '', lead, '', 'Kindly acknowledge receipt.', '', 'Best regards,',
      'Master\nMT NORTHERN TERN'].join('\n'));
    assert.deepEqual(plain(c.attDefRcp()), rcp, kind + '/' + port);
  }
});

test('texts with numbers in both languages', () => {
  const c = page();
  for (const [key, n, en, ru] of [
    ['att.create', 1, 'Create draft', 'Создать черновик'],
    ['att.create', 3, 'Create 3 drafts', 'Создать 3 черновика'],
    ['att.create', 11, 'Create 11 drafts', 'Создать 11 черновиков'],
    ['att.planN', 1, '1 e-mail', 'Будет 1 письмо'],
    ['att.planN', 22, '22 e-mails', 'Будет 22 письма'],
    ['att.planN', 5, '5 e-mails', 'Будет 5 писем'],
    ['att.splitOk', 21, 'Split into 21 e-mails, each under 2.0 MB', 'Разложено на 21 письмо, каждое меньше 2.0 MB'],
  ]) {
    c.run("L = 'en'");
    assert.equal(c.t(key, n, '2.0 MB'), en, key + ' ' + n);
    c.run("L = 'ru'");
    assert.equal(c.t(key, n, '2.0 MB'), ru, key + ' ' + n);
  }
});

test('a file\'s badge and its compression state', () => {
  const c = page();
  for (const [name, badge] of [['Scan 01.PDF', 'PDF'], ['log.jpeg', 'JPEG'], ['data.tiff2', 'TIFF'],
    ['README', 'READ'], ['a.', ''], ['archive.tar.gz', 'GZ']]) assert.equal(c.attExtBadge(name), badge, name);
  for (const [f, want] of [
    [{done: false, action: 'zip'}, 'not compressed yet'],
    [{done: true, action: 'kept', note: 'packed'}, 'already compressed format'],
    [{done: true, action: '', note: 'packed'}, 'already compressed format'],
    [{done: true, action: 'kept'}, 'kept as is — compression did not help'],
    [{done: true, action: 'resized'}, 'resized to 1600 px, JPEG'],
    [{done: true, action: 'error', note: 'decode'}, 'could not read'],
    [{done: true, action: 'unknown'}, 'kept as is — compression did not help'],
  ]) assert.equal(c.attStateText(f), want, JSON.stringify(f));
  for (const [kbps, want] of [[400, '0.4 Mbps'], [2000, '2 Mbps'], [20000, '20 Mbps']]) assert.equal(c.attMbps(kbps), want);
});
