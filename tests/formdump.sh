#!/bin/bash
# formdump on a Word form fixture: one JSON object with the title, date samples, places and
# tables; on a damaged file the error object and exit status 1. $1: the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$1/formdump"
fixtures=brinmar-docs/forms/testdata
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$bin" "$fixtures/arrival_form.docx" >"$tmp/arrival.json"
"$bin" "$fixtures/crew_declaration.docx" >"$tmp/crew.json"
head -c 3000 "$fixtures/arrival_form.docx" >"$tmp/cut.docx"
status=0
"$bin" "$tmp/cut.docx" >"$tmp/cut.json" || status=$?
[[ $status -eq 1 ]] || { echo "formdump: damaged file gave status $status"; exit 1; }
status=0
"$bin" "$tmp/missing.docx" >"$tmp/missing.json" || status=$?
[[ $status -eq 1 ]] || { echo "formdump: missing file gave status $status"; exit 1; }

python3 - "$tmp" <<'PY'
import json, sys
d = sys.argv[1]
a = json.load(open(d + "/arrival.json"))
assert a["title"] == "PRE-ARRIVAL NOTIFICATION", a["title"]
assert a["dateSamples"] == ["12.03.2024", "14 Mar 2025"], a["dateSamples"]
by = {p["id"]: p for p in a["places"]}
assert by["d2:0"] == {"id": "d2:0", "label": "Name of vessel", "section": "Vessel particulars",
                      "kind": "text", "options": [], "key": "vessel.name", "score": 1}, by["d2:0"]
assert by["d5:0"]["kind"] == "choice" and by["d5:0"]["options"] == ["Male", "Female"], by["d5:0"]
assert by["dc0:0:1"]["label"] == "Port of registry", by["dc0:0:1"]
assert a["tables"] == [], a["tables"]
c = json.load(open(d + "/crew.json"))
assert len(c["tables"]) == 1, c["tables"]
t = c["tables"][0]
assert t["kind"] == "crew" and t["rows"] > 0 and len(t["headers"]) >= 2, t
for name in ("cut", "missing"):
    e = json.load(open(d + "/" + name + ".json"))
    assert set(e) == {"error"} and set(e["error"]) == {"code", "detail"}, e
    assert e["error"]["detail"], e
assert json.load(open(d + "/cut.json"))["error"]["code"] == "bad_file"
print("formdump: ok")
PY
