#!/bin/bash
# Starts the real program (`brinmar -demo -nobrowser -data <tmp>`) and takes files into the
# documents module with curl: a ZIP of one form beside macOS and Windows clutter, the same ZIP
# with a password, a text file and an Office owner file; then saves the form twice and checks
# the filled file with unzip and python-docx. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram docs_files "$bin"
command -v zip >/dev/null || { echo "docs_files: zip not found, skipped"; exit 0; }

scratch
data="$tmp/data"
forms="$(cd "$(dirname "$0")/.." && pwd)/brinmar-docs/forms/testdata"

startDemo docs_files "$bin"
api="$base/docs/api"
tk=(-H "X-BKX: $token")

mkdir -p "$tmp/z/__MACOSX"
cp "$forms/arrival_form.docx" "$tmp/z/Arrival form.docx"
printf 'apple' >"$tmp/z/__MACOSX/._Arrival form.docx"
printf 'thumbs' >"$tmp/z/Thumbs.db"
(cd "$tmp/z" && zip -q -r ../forms.zip . && zip -q -P secret ../locked.zip "Arrival form.docx")
printf 'just some notes\n' >"$tmp/notes.txt"
cp "$forms/arrival_form.docx" "$tmp/~\$x.docx"

# upload <file>: the reply in $tmp/body.
upload() {
  curl -s -o "$tmp/body" -w '%{http_code}' "${tk[@]}" -F "files=@$1" "$api/upload"
}

[[ "$(upload "$tmp/forms.zip")" == 200 ]] || failed "zip upload: $(cat "$tmp/body")"
check "zip of one form and clutter gives one docx" \
  'len(j["docs"]) == 1 and j["docs"][0]["format"] == "docx" and j["errors"] == []'
id=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["docs"][0]["id"])' "$tmp/body")
upload "$tmp/locked.zip" >/dev/null
check "a ZIP with a password" 'j["docs"] == [] and j["errors"][0]["code"] == "zip_password"'
upload "$tmp/notes.txt" >/dev/null
check "a text file" 'j["docs"][0]["format"] == "unsupported" and j["docs"][0]["warn"] == ["bad_file"]'
upload "$tmp/~\$x.docx" >/dev/null
check "an owner file" 'j["docs"] == [] and j["errors"] == [] and j["batch"] != ""'

curl -s -o "$tmp/state" "${tk[@]}" "$api/state"
root=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["root"])' "$tmp/state")
save() {
  curl -s -o "$tmp/body" "${tk[@]}" -H "Content-Type: application/json" \
    --data "{\"ids\":[\"$id\"]}" "$api/save"
  /usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0].get("path",""))' "$tmp/body"
}
# The demo ship holds no values yet: two are typed in, one of them also into the ship file.
for f in '{"id":"d2:0","value":"NORDIC STAR"}' '{"id":"d3:0","value":"9312345","ship":false}'; do
  probe "typed value" 200 - "${tk[@]}" -H "Content-Type: application/json" --data "$f" \
    "$api/doc/$id/field"
done
first=$(save)
/usr/bin/python3 - "$first" "$root" <<'PY' && echo "ok   saved under Filled/<date> <port>" || failed "saved at '$first'"
import os, re, sys
path, root = sys.argv[1], sys.argv[2]
folder = os.path.dirname(path)
sys.exit(0 if os.path.dirname(folder) == os.path.join(root, "Filled")
         and re.fullmatch(r"\d{4}-\d\d-\d\d .+", os.path.basename(folder)) else 1)
PY
unzip -tq "$first" >/dev/null && echo "ok   unzip -t" || failed "unzip -t $first"
# The document's values as the module holds them must all be in the file python-docx reads.
curl -s -o "$tmp/doc" "${tk[@]}" "$api/doc/$id"
/usr/bin/python3 - "$first" "$tmp/doc" <<'PY' && echo "ok   python-docx reads the values" || failed "python-docx on $first"
import docx, json, sys
d = docx.Document(sys.argv[1])
text = "\n".join([p.text for p in d.paragraphs] +
                 [c.text for t in d.tables for r in t.rows for c in r.cells])
values = [f["value"] for f in json.load(open(sys.argv[2]))["doc"]["fields"] if f.get("value")]
missing = [v for v in values if v not in text]
if missing: print("missing:", missing)
sys.exit(0 if values and not missing else 1)
PY
second=$(save)
[[ "$second" == "$first" ]] && echo "ok   a second save, the same path" || failed "second save at '$second'"

stopProgram "$pid"
pid=""
((fails == 0)) || { echo "docs_files: $fails failed"; exit 1; }
