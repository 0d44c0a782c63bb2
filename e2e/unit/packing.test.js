'use strict';
// The pages' scripts are packed with each line that holds only a // comment left empty
// (cmake/strip_comments.cmake): such a line must be code's comment, never text inside a template
// literal or a continued string, where emptying it would change what the script says.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const ROOT = path.join(__dirname, '..', '..');
const FOLDERS = ['brinmar-mail/web', 'brinmar-docs/web', 'brinmar-docs/web/ocr', 'platform/web'];

test('every whole-line // comment of the pages\' scripts is a comment of the code', () => {
  let checked = 0;
  for (const dir of FOLDERS) {
    for (const name of fs.readdirSync(path.join(ROOT, dir)).filter((n) => n.endsWith('.js'))) {
      const file = dir + '/' + name;
      const lines = fs.readFileSync(path.join(ROOT, file), 'utf8').split('\n');
      assert.doesNotThrow(() => new vm.Script(lines.join('\n')), file);
      lines.forEach((line, i) => {
        if (!/^\s*\/\//.test(line)) return;
        checked++;
        // Out of a comment, "@" is no code: only text around it lets the script compile.
        const probe = lines.slice(0, i).concat('@', lines.slice(i + 1)).join('\n');
        assert.throws(() => new vm.Script(probe), SyntaxError, `${file}:${i + 1} lies inside a text`);
      });
    }
  }
  assert.ok(checked > 0);
});
