#!/bin/bash
# How much of an agent's form the fill gets right: the sets of bench/agentforms (Word and
# Excel forms laid out the way agents lay theirs out, and scans of such forms, each blank with
# the answer the demo ship's data gives) are taken in through the real program's upload on the
# demo ship (a scan with the page records the browser runner would post), saved, and read back
# with python-docx, openpyxl and pdftotext: per form and per set, the blanks filled right, left
# empty and filled wrong, and the blanks that must stay empty but took a value.
#
#   bench/agentforms.sh [BIN=build/release/brinmar] [-v]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/release/brinmar}
verbose=${2:-}
tmp=$(mktemp -d /tmp/brinmar-agentforms-XXXXXX)
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

coproc APP { exec "$bin" -demo -nobrowser -data "$tmp/data" 2>"$tmp/stderr"; }
pid=$APP_PID
line=""
read -r -t 90 line <&"${APP[0]}" || true
[[ "$line" == *"listening on 127.0.0.1:"* ]] || { echo "no listening line: $line"; cat "$tmp/stderr"; exit 1; }
read -r port token < <(/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$tmp/data/instance.json")
api="http://127.0.0.1:$port/docs/api"
tk=(-H "X-BKX: $token")
curl -s "${tk[@]}" "$api/ship" >"$tmp/ship.json"
field() { /usr/bin/python3 -c "import json,sys; print(eval('json.load(open(sys.argv[1]))' + sys.argv[2]))" "$@"; }

for gen in bench/agentforms/gen[0-9]*.py; do
  set=${gen#bench/agentforms/gen}
  set=${set%.py}
  forms=$tmp/set$set filled=$tmp/set$set/filled
  mkdir -p "$filled"
  /usr/bin/python3 bench/agentforms/gen$set.py "$forms" >/dev/null
  for f in "$forms"/*.docx "$forms"/*.xlsx "$forms"/*.pdf; do
    [[ -f "$f" ]] || continue
    name=$(basename "$f")
    curl -s -o "$tmp/up.json" "${tk[@]}" -F "files=@$f" "$api/upload"
    id=$(field "$tmp/up.json" '["docs"][0]["id"]')
    if [[ "$f" == *.pdf ]]; then
      curl -s -o /dev/null "${tk[@]}" "$api/ocr/next?id=$id"
      /usr/bin/python3 -c 'import json,sys; print(json.dumps({"id": sys.argv[1], "err": "",
        "pages": json.load(open(sys.argv[2]))}))' "$id" "${f%.pdf}.pages.json" >"$tmp/ocr.json"
      curl -s -o /dev/null "${tk[@]}" -H "Content-Type: application/json" \
        --data @"$tmp/ocr.json" "$api/ocr/result"
    fi
    curl -s -o "$tmp/save.json" "${tk[@]}" -H "Content-Type: application/json" \
      --data "{\"ids\":[\"$id\"]}" "$api/save"
    path=$(field "$tmp/save.json" '["results"][0].get("path", "")')
    if [[ -n "$path" ]]; then cp "$path" "$filled/$name"; else echo "$name: not saved"; fi
  done
  echo "== set $set"
  /usr/bin/python3 bench/agentforms/score.py "$forms" "$filled" "$tmp/ship.json" $verbose
done
