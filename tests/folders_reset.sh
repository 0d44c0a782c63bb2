#!/bin/bash
# Starts the real program (`brinmar -demo -nobrowser -data <tmp>`, which registers the demo ship
# folder) and resets all data through the sample mailbox's route: the three ship-folder files are
# written empty through the store, an unchanged one not backed up again; a reseed registers the
# demo folder once again;
# with the store's test switch in the stand-in folder each failed save is logged and the reset
# answers the first ("write_fail"); a start with -fresh while saves fail says so and stops.
# $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram folders_reset "$bin"
scratch
mkdir -p "$tmp/standin"
data="$tmp/data"

coproc APP { BRINMAR_STANDIN="$tmp/standin" exec "$bin" -demo -nobrowser -data "$data" 2>"$tmp/stderr"; }
pid=$APP_PID
line=""
read -r -t 60 line <&"${APP[0]}" || true
[[ "$line" == "Brinmar "*" listening on 127.0.0.1:"* ]] ||
  { echo "folders_reset: no listening line: '$line'"; cat "$tmp/stderr"; exit 1; }
read -r port token < <(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$data/instance.json")
base="http://127.0.0.1:$port"
tk=(-H "X-BQX: $token" -H "Content-Type: application/json")

# same <file> <want text>
same() {
  if [[ "$(cat "$data/$1" 2>/dev/null)" == "$2" ]]; then echo "ok   $1"; else failed "$1: $(head -c 200 "$data/$1" 2>/dev/null)"; fi
}

probe "a fresh reset" 200 '{"ok":true}' "${tk[@]}" -X POST --data '{"fresh":true}' "$base/api/mock/set"
same folders.json '[]'
same folderindex.json $'{\n  "entries": {}\n}'
same datecheck.json $'{\n  "portDays": 7,\n  "resolved": {}\n}'
# The demo start registered the demo folder: that list is the one backup the reset makes.
[[ $(ls "$data/backups" 2>/dev/null | grep -c '^folders-') == 1 ]] &&
  grep -q '"demo-folder"' "$data"/backups/folders-* || failed "the demo folder's list was not backed up once"
probe "a second fresh reset" 200 '{"ok":true}' "${tk[@]}" -X POST --data '{"fresh":true}' "$base/api/mock/set"
[[ $(ls "$data/backups" 2>/dev/null | grep -c '^folders-') == 1 ]] || failed "an unchanged folders.json was backed up"

# Reseeding registers the demo folder again, once, after the application lock is let go.
probe "a reseed" 200 '{"ok":true}' "${tk[@]}" -X POST --data '{"seed":true}' "$base/api/mock/set"
probe "a second reseed" 200 '{"ok":true}' "${tk[@]}" -X POST --data '{"seed":true}' "$base/api/mock/set"
[[ $(grep -c '"id": "demo-folder"' "$data/folders.json") == 1 ]] || failed "folders.json: $(head -c 300 "$data/folders.json")"
[[ -f "$data/Demo ship folder/Certificates/Cargo Ship Safety Radio Certificate.pdf" ]] || failed "no demo folder files"
probe "the folder list after the reseed" 200 - "${tk[@]}" "$base/api/folders"

touch "$tmp/standin/store-save-fails"
probe "a fresh reset while saves fail" 400 - "${tk[@]}" -X POST --data '{"fresh":true}' "$base/api/mock/set"
grep -q '"code":"write_fail"' "$tmp/body" || failed "a fresh reset while saves fail: $(head -c 200 "$tmp/body")"
rm "$tmp/standin/store-save-fails"
for f in folders.json folderindex.json datecheck.json; do
  grep -q "folders: save $f: write_fail: store saves fail (test switch)" "$data/log.txt" ||
    failed "no log line for $f"
done
probe "the program still answers" 200 - "${tk[@]}" "$base/api/state"

stopProgram "$pid"
pid=""
[[ $stopped == 0 ]] || failed "SIGTERM: status $stopped"

# A start afresh whose saves fail says so and does not serve.
touch "$tmp/standin/store-save-fails"
status=0
BRINMAR_STANDIN="$tmp/standin" timeout 60 "$bin" -fresh -nobrowser -data "$data" \
  >"$tmp/fresh.out" 2>"$tmp/fresh.err" || status=$?
rm "$tmp/standin/store-save-fails"
[[ $status == 1 ]] || failed "a fresh start while saves fail: status $status"
grep -q "Couldn't start with fresh data: write_fail" "$tmp/fresh.err" ||
  failed "a fresh start while saves fail: $(head -c 300 "$tmp/fresh.err")"
grep -q "listening on" "$tmp/fresh.out" && failed "a fresh start while saves fail was served"
if ((fails)); then
  echo "folders_reset: $fails rows failed"
  exit 1
fi
echo "folders_reset: the reset writes the folder files, logs each failed save and answers the first; a fresh start that cannot save stops"
