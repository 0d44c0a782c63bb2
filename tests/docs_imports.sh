#!/bin/bash
# The documents module's imports on the real program (`brinmar -demo -nobrowser -data <tmp>`):
# a ship file and a learning file of several MiB (a ship that learned hundreds of forms) are
# taken; a body past 64 MiB is "too_large" and changes nothing. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram docs_imports "$bin"
scratch

data="$tmp/data"
coproc APP { exec "$bin" -demo -nobrowser -data "$data" 2>"$tmp/stderr"; }
pid=$APP_PID
line=""
read -r -t 60 line <&"${APP[0]}" || true
[[ "$line" == "Brinmar "*" listening on 127.0.0.1:"* ]] || { echo "docs_imports: no listening line: '$line'"; exit 1; }
read -r port token < <(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$data/instance.json")
api="http://127.0.0.1:$port/docs/api"
tk=(-H "X-BKX: $token")

# padded <file in> <file out> <MiB>: the same JSON with that many MiB of blanks before its end.
padded() { python3 -c 'import sys; t=open(sys.argv[1]).read().rstrip(); open(sys.argv[2],"w").write(t[:-1] + " " * (int(sys.argv[3]) << 20) + "}")' "$@"; }

curl -s "${tk[@]}" -o "$tmp/ship.json" "$api/ship/export"
curl -s "${tk[@]}" -o "$tmp/learn.json" "$api/learned/export"
padded "$tmp/ship.json" "$tmp/ship3.json" 3
padded "$tmp/learn.json" "$tmp/learn3.json" 3
probe "a 3 MiB ship file is imported" 200 - "${tk[@]}" -H "Content-Type: application/json" \
  --data-binary "@$tmp/ship3.json" "$api/ship/import"
probe "a 3 MiB learning file is imported" 200 - "${tk[@]}" -H "Content-Type: application/json" \
  --data-binary "@$tmp/learn3.json" "$api/learned/import"

before=$(cat "$data/Docs/Data/shipfile.json")
padded "$tmp/ship.json" "$tmp/ship65.json" 65
probe "a 65 MiB ship file is too large" 400 - "${tk[@]}" -H "Content-Type: application/json" \
  --data-binary "@$tmp/ship65.json" "$api/ship/import"
grep -q '"code":"too_large"' "$tmp/body" || failed "65 MiB: $(head -c 200 "$tmp/body")"
[[ "$(cat "$data/Docs/Data/shipfile.json")" == "$before" ]] || failed "65 MiB: shipfile.json changed"

stopProgram "$pid"
pid=""
[[ $stopped == 0 ]] || failed "SIGTERM: status $stopped"
exit $((fails > 0))
