#!/bin/bash
# How much of an agent's form the fill gets right: the three sets of bench/agentforms (Word
# and Excel forms laid out the way agents lay theirs out, each blank with the answer the demo
# ship's data gives) are taken in through the real program's upload on the demo ship, saved,
# and read back with python-docx and openpyxl: per form and per set, the blanks filled right,
# left empty and filled wrong, and the blanks that must stay empty but took a value.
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

for set in 1 2 3; do
  forms=$tmp/set$set filled=$tmp/set$set/filled
  mkdir -p "$filled"
  /usr/bin/python3 bench/agentforms/gen$set.py "$forms" >/dev/null
  for f in "$forms"/*.docx "$forms"/*.xlsx; do
    name=$(basename "$f")
    curl -s -o "$tmp/up.json" "${tk[@]}" -F "files=@$f" "$api/upload"
    id=$(field "$tmp/up.json" '["docs"][0]["id"]')
    curl -s -o "$tmp/save.json" "${tk[@]}" -H "Content-Type: application/json" \
      --data "{\"ids\":[\"$id\"]}" "$api/save"
    path=$(field "$tmp/save.json" '["results"][0].get("path", "")')
    if [[ -n "$path" ]]; then cp "$path" "$filled/$name"; else echo "$name: not saved"; fi
  done
  echo "== set $set"
  /usr/bin/python3 bench/agentforms/score.py "$forms" "$filled" "$tmp/ship.json" $verbose
done
