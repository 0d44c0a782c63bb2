#!/bin/bash
# The safety files on the real program: `-fresh` writes rest.json, lsa.json and drills.json with
# their defaults, a plain start on an empty folder writes none of them, and a change of the
# ship's zone on the demo ship records one automatic clock change in rest.json (the same zone
# again leaves the file as it is). $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram safety_start "$bin"
command -v jq >/dev/null || { echo "safety_start: jq not found, skipped"; exit 0; }

scratch
# jqok <why> <file> <jq filter giving true>
jqok() {
  if [[ "$(jq -e "$3" "$2" 2>&1)" == true ]]; then echo "ok   $1"; else failed "$1: $(head -c 300 "$2")"; fi
}

startProgram safety_start "$bin"
stopProgram "$pid"
pid=""
for f in rest.json lsa.json drills.json; do
  [[ ! -e "$tmp/data/$f" ]] && echo "ok   a plain start writes no $f" || failed "a plain start wrote $f"
done

rm -rf "$tmp/data"
startProgram safety_start "$bin" -fresh
stopProgram "$pid"
pid=""
jqok "lsa.json: checklists and dueSoon" "$tmp/data/lsa.json" \
  '(.weekly | length) == 5 and (.monthly | length) == 12 and .dueSoon == 30 and .items == [] and .logs == []'
jqok "drills.json: the ten kinds, freefall and mob off" "$tmp/data/drills.json" \
  '[.types[].key] == ["abandon","fire","enclosed","lifeboat","freefall","rescue","steering","security","sopep","mob"]
   and [.types[] | select(.on | not) | .key] == ["freefall","mob"] and .recs == []'
jqok "rest.json: version 2, seven templates" "$tmp/data/rest.json" '.ver == 2 and (.templates | length) == 7'

rm -rf "$tmp/data"
startProgram safety_start "$bin" -demo -now 2025-03-20T10:00Z
tk=(-H "X-BQX: $token" -H "Content-Type: application/json")
probe "the zone to +420" 200 '{"tz":420}' "${tk[@]}" -X POST --data '{"tz":420}' "$base/api/profile/tz"
jqok "one automatic change of 60 minutes" "$tmp/data/rest.json" \
  '.clock["2025-03-20"] | length == 1 and .[0].min == 60 and .[0].auto == true'
before=$(sha256sum "$tmp/data/rest.json")
probe "the zone to +420 again" 200 '{"tz":420}' "${tk[@]}" -X POST --data '{"tz":420}' "$base/api/profile/tz"
[[ "$(sha256sum "$tmp/data/rest.json")" == "$before" ]] && echo "ok   the same zone leaves rest.json" ||
  failed "the same zone rewrote rest.json"
stopProgram "$pid"
pid=""

if ((fails)); then
  echo "safety_start: $fails rows failed"
  exit 1
fi
echo "safety_start: the safety files are written by -fresh and by a zone change only"
