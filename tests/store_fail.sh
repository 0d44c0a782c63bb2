#!/bin/bash
# Starts the real program (`brinmar -demo -nobrowser -data <tmp>`) and makes its saves fail: on a
# small file system filled to the last byte (when this machine lets the test mount one), then
# through the store's test switch in the stand-in folder. Each route that saves must answer
# "write_fail" and leave the data file as it was; once the fault is gone the same request saves.
# $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram store_fail "$bin"

tmp=$(mktemp -d)
small="$tmp/small"
mounted=""
pid=""
cleanup() {
  if [[ -n "$pid" ]]; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  [[ -n "$mounted" ]] && umount "$small" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

mkdir -p "$small" "$tmp/standin"
if [[ $(id -u) == 0 ]] && mount -t tmpfs -o size=8m,mode=0700 tmpfs "$small" 2>/dev/null; then
  mounted=1
else
  echo "store_fail: no small file system can be mounted here; the test switch alone is checked"
fi
data="$small/data"

coproc APP { BRINMAR_STANDIN="$tmp/standin" exec "$bin" -demo -nobrowser -data "$data" 2>"$tmp/stderr"; }
pid=$APP_PID
line=""
read -r -t 60 line <&"${APP[0]}" || true
[[ "$line" == "Brinmar "*" listening on 127.0.0.1:"* ]] ||
  { echo "store_fail: no listening line: '$line'"; cat "$tmp/stderr"; exit 1; }
read -r port token < <(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$data/instance.json")
base="http://127.0.0.1:$port"
tk=(-H "X-BQX: $token" -H "Content-Type: application/json")

# post <why> <want status> <want body or -> <path> <body>
post() { probe "$1" "$2" "$3" "${tk[@]}" -X POST --data "$5" "$base$4"; }
tzOnDisk() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["tz"])' "$data/profile.json"; }

post "a save that works" 200 '{"tz":180}' /api/profile/tz '{"tz":180}'
[[ "$(tzOnDisk)" == 180 ]] || failed "profile.json does not hold the saved tz"

if [[ -n "$mounted" ]]; then
  dd if=/dev/zero of="$small/fill" bs=64k 2>/dev/null || true  # ends when the disk is full
  post "full disk: the tz save fails" 400 - /api/profile/tz '{"tz":120}'
  grep -q '"code":"write_fail"' "$tmp/body" && grep -q 'No space left on device' "$tmp/body" ||
    failed "full disk: reply $(head -c 200 "$tmp/body")"
  [[ "$(tzOnDisk)" == 180 ]] || failed "full disk: profile.json changed"
  printf 'label: ____\n' >"$tmp/form.txt"
  # The program's own background writes give back the blocks of a failed temporary file now and
  # then; an upload that found such blocks is tried again on a disk filled once more.
  for try in 1 2 3 4 5; do
    dd if=/dev/zero of="$small/fill$try" bs=4k 2>/dev/null || true
    probe "full disk: a form upload is refused" 200 - -H "X-BKX: $token" -F "files=@$tmp/form.txt;filename=form.docx" \
      "$base/docs/api/upload"
    grep -q 'write_fail' "$tmp/body" && break
  done
  grep -q 'write_fail' "$tmp/body" || failed "full disk: upload reply $(head -c 200 "$tmp/body")"
  left=$(find "$data/Docs" -name 'orig*' -size 0 | head -3)
  [[ -z "$left" ]] || failed "full disk: an empty copy is left: $left"
  rm -f "$small"/fill*
  post "room again: the tz save works" 200 '{"tz":120}' /api/profile/tz '{"tz":120}'
fi

switched='{"error":{"code":"write_fail","detail":"store saves fail (test switch)"}}'
before=$(cat "$data/profile.json")
touch "$tmp/standin/store-save-fails"
post "switch: the tz save fails" 400 "$switched" /api/profile/tz '{"tz":60}'
post "switch: a task action fails" 400 "$switched" /api/tasks '{"key":"mail:x","action":"done"}'
[[ "$(cat "$data/profile.json")" == "$before" ]] || failed "switch: profile.json changed"
[[ ! -e "$data/tasks.json" ]] || ! grep -q 'mail:x' "$data/tasks.json" ||
  failed "switch: tasks.json holds the failed action"
# The engine records (the demo's, and the fuel log): a refused save keeps nothing in memory, so
# a retry stores one round.
engCount() { curl -s "${tk[@]}" "$base$1" | python3 -c 'import json,sys; print(len(json.load(sys.stdin)[sys.argv[1]]))' "$2"; }
engCounts() { echo "$(engCount /api/eng/tanks tanks)/$(engCount /api/eng/rounds rounds)/$(engCount /api/eng/bunkers list)/$(engCount /api/fuel/days days)"; }
counts=$(engCounts)
for f in tanks.json soundings.json bunkercheck.json fuellog.json; do cp "$data/$f" "$tmp/$f.before"; done
round='{"round":{"date":"2026-03-10","time":"08:00","lines":[{"tank":"t1","reading":50}]}}'
post "switch: a tank save fails" 400 "$switched" /api/eng/tanks '{"tank":{"name":"HFO 1P","grade":"hfo"}}'
post "switch: a round save fails" 400 "$switched" /api/eng/rounds "$round"
post "switch: a bunker check fails" 400 "$switched" /api/eng/bunkers '{"check":{"grade":"hfo","date":"2026-03-10"}}'
post "switch: a fuel-log entry fails" 400 "$switched" /api/fuel/days '{"lng":true,"day":{"date":"2026-03-10"}}'
[[ "$(engCounts)" == "$counts" ]] || failed "switch: an engine record stayed in memory: $(engCounts), not $counts"
for f in tanks.json soundings.json bunkercheck.json fuellog.json; do
  cmp -s "$data/$f" "$tmp/$f.before" || failed "switch: $f changed"
done
rm "$tmp/standin/store-save-fails"
post "switch off: the tz save works" 200 '{"tz":60}' /api/profile/tz '{"tz":60}'
[[ "$(tzOnDisk)" == 60 ]] || failed "switch off: profile.json does not hold the saved tz"
rounds=$(engCount /api/eng/rounds rounds)
post "switch off: the round saves" 200 - /api/eng/rounds "$round"
[[ "$(engCount /api/eng/rounds rounds)" == $((rounds + 1)) ]] || failed "switch off: not one round more after the retry"

# The documents module: a failed save answers write_fail and keeps nothing the disk lacks.
docs="$base/docs/api"
flagOf() { curl -s "${tk[@]}" "$docs/ship" | python3 -c 'import json,sys; print([k["v"] for k in json.load(sys.stdin)["keys"] if k["key"] == "vessel.flag"][0])'; }
customs() { curl -s "${tk[@]}" "$docs/ship" | python3 -c 'import json,sys; print(len(json.load(sys.stdin).get("custom") or []))'; }
flag=$(flagOf)
nCustom=$(customs)
shipBefore=$(cat "$data/Docs/Data/shipfile.json")
learnBefore=$(cat "$data/Docs/Data/learning.json" 2>/dev/null || true)
touch "$tmp/standin/store-save-fails"
post "switch: a ship value fails" 400 "$switched" /docs/api/ship/set '{"key":"vessel.flag","v":"Atlantis"}'
post "switch: a custom value fails" 400 "$switched" /docs/api/ship/custom '{"label":"Hull colour","v":"grey"}'
post "switch: a crew table fails" 400 "$switched" /docs/api/ship/table '{"kind":"crew","reset":true}'
post "switch: a learning delete fails" 400 "$switched" /docs/api/learned/delete '{"kind":"synonym","id":"x"}'
[[ "$(flagOf)" == "$flag" ]] || failed "switch: the flag changed in memory: $(flagOf)"
[[ "$(customs)" == "$nCustom" ]] || failed "switch: a custom key stayed in memory"
[[ "$(cat "$data/Docs/Data/shipfile.json")" == "$shipBefore" ]] || failed "switch: shipfile.json changed"
[[ "$(cat "$data/Docs/Data/learning.json" 2>/dev/null || true)" == "$learnBefore" ]] ||
  failed "switch: learning.json changed"
rm "$tmp/standin/store-save-fails"
post "switch off: a ship value saves" 200 - /docs/api/ship/set '{"key":"vessel.flag","v":"Atlantis"}'
[[ "$(flagOf)" == Atlantis ]] || failed "switch off: the flag was not kept"

stopProgram "$pid"
pid=""
[[ $stopped == 0 ]] || failed "SIGTERM: status $stopped"

if ((fails)); then
  echo "store_fail: $fails rows failed"
  exit 1
fi
echo "store_fail: failed saves answer write_fail and keep the files"
