#!/bin/bash
# The agents' form layouts of brinmar-docs/forms/testdata/agent as a reader of the filled files
# sees them: the C++ test AgentForms fills each form through the intake on the demo ship and
# copies the filled files out; python-docx and openpyxl read every cell agent_forms.json
# names and find the text it lists there. $1: the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
BRINMAR_SOURCE_DIR=$PWD BRINMAR_AGENT_OUT="$tmp" "$1/brinmar_docs_tests" \
  --gtest_filter='AgentForms.*' >"$tmp/gtest.log" 2>&1 || { cat "$tmp/gtest.log"; exit 1; }

/usr/bin/python3 - "$tmp" brinmar-docs/forms/testdata/agent/agent_forms.json <<'PY'
import json, sys
import docx, openpyxl

tmp, spec = sys.argv[1], json.load(open(sys.argv[2]))
bad = []
for name, form in spec.items():
    path = f"{tmp}/{name}"
    if name.endswith(".docx"):
        d = docx.Document(path)
        def text(at):
            t, r, c = (int(x) for x in at.split(":"))
            return d.tables[t].rows[r].cells[c].text
    else:
        ws = openpyxl.load_workbook(path).worksheets[0]
        def text(at):
            v = ws[at].value
            return "" if v is None else str(v)
    for cell in form.get("cells", []):
        got = text(cell["at"])
        if got != cell["text"]:
            bad.append(f"{name} {cell['at']}: {got!r}, want {cell['text']!r}")
if bad:
    print("agent_forms:\n  " + "\n  ".join(bad))
    sys.exit(1)
print("agent_forms: %d cells as listed" % sum(len(f.get("cells", [])) for f in spec.values()))
PY
