#!/bin/bash
# The odd mail files of tests/mailfiles read by Python's email package as their
# table expect.json says (the table the readers' unit test holds ParseEML to), and
# by mailbench the same; bench/mail_agree.py finds the two readers alike on them.
# An entry's "python" member gives what Python reads otherwise (Python's email lists
# no file uuencoded into a plain text); such files are left out of the agreement.
# $1: the build folder.
set -euo pipefail
build=$1
src=$(cd "$(dirname "$0")/.." && pwd)
files=$src/tests/mailfiles
dir=$(mktemp -d /tmp/brinmar-mailfiles-XXXXXX)
trap 'rm -rf "$dir"' EXIT

python3 "$src/bench/mail_py.py" --json "$files" >"$dir/py.jsonl" 2>/dev/null
"$build/mailbench" --json "$files" >"$dir/ours.jsonl" 2>/dev/null

python3 - "$files/expect.json" "$dir/py.jsonl" "$dir/ours.jsonl" <<'PY'
import datetime, json, sys
table = json.load(open(sys.argv[1], encoding="utf-8"))

def when(s):
    if not s or s.startswith("0001-01-01"):
        return None
    d = datetime.datetime.fromisoformat(s)
    return d.timestamp(), d.utcoffset()

def check(reader, path, sizes_of):
    recs = {r["file"]: r for r in map(json.loads, open(path, encoding="utf-8"))}
    assert sorted(recs) == sorted(table), (reader, sorted(recs))
    for name, want in table.items():
        if reader == "python email":
            want = dict(want, **want.get("python", {}))
        r = recs[name]
        assert "item" in r, (reader, name, r)
        it = r["item"]
        got = {
            "subject": it.get("subject", ""),
            "senderName": it.get("senderName", ""),
            "senderAddr": it.get("senderAddr", ""),
            "received": when(it.get("received", "")),
            "attach": [list(a) for a in zip(it.get("attach", []), sizes_of(r))],
        }
        exp = dict(want, received=when(want["received"]))
        for k, v in got.items():
            assert v == exp[k], (reader, name, k, v, exp[k])
        assert it.get("body", "").startswith(want["bodyStart"]), (reader, name, it.get("body"))

check("python email", sys.argv[2], lambda r: r["item"]["attachSizes"])
check("mailbench", sys.argv[3], lambda r: r["attachSizes"])
PY

# The files both readers read alike, for the agreement.
n=$(python3 - "$files/expect.json" "$dir" <<'PY'
import json, sys
alike = {f for f, w in json.load(open(sys.argv[1], encoding="utf-8")).items() if "python" not in w}
for f in ("ours", "py"):
    with open(f"{sys.argv[2]}/{f}.jsonl", encoding="utf-8") as src, \
         open(f"{sys.argv[2]}/{f}.alike.jsonl", "w", encoding="utf-8") as dst:
        dst.writelines(line for line in src if json.loads(line)["file"] in alike)
print(len(alike))
PY
)
out=$(python3 "$src/bench/mail_agree.py" "$dir/ours.alike.jsonl" "$dir/py.alike.jsonl")
grep -q "^agree: $n mails in both lists$" <<<"$out" || { echo "$out"; exit 1; }
grep -q "^agree: 0 refused by the program, read by Python$" <<<"$out" || { echo "$out"; exit 1; }
if grep "differ:" <<<"$out"; then
  exit 1
fi
echo "mailfiles: ok ($(ls "$files"/*.eml | wc -l) files, $n read alike)"
