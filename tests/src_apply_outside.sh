#!/bin/bash
# A crew table into the crew list on the real program (`-fresh -mock`) through the test-only
# route of src_routes_host: a CSV of two spellings of one Master previews as crew with the dates
# read day first, the two records merged into one and crew.json untouched, is accepted under the
# detected order as one member, and the same rows in a python3-openpyxl workbook (dates as text)
# preview alike.
# $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/src_routes_host"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram src_apply_outside "$bin"
/usr/bin/python3 -c 'import openpyxl' 2>/dev/null || { echo "src_apply_outside: python3-openpyxl missing"; exit 1; }

scratch
startProgram src_apply_outside "$bin" -fresh -mock
tk=(-H "X-BQX: $token")
table="$base/api/test/src/table"

cat >"$tmp/crew.csv" <<'CSV'
Name,Rank,Passport No,Passport expiry date
NORDBERG Karl Emil,Master,AB 123-45,13/04/2026
Karl Nordberg,Master,ab12345,03/04/2026
CSV
/usr/bin/python3 - "$tmp/crew.csv" "$tmp/crew.xlsx" <<'PY'
import csv, sys
import openpyxl
wb = openpyxl.Workbook()
ws = wb.active
for row in csv.reader(open(sys.argv[1], newline="")):
    ws.append(row)  # every cell text, the dates too
wb.save(sys.argv[2])
PY

crewFile() { cat "$tmp/data/crew.json" 2>/dev/null || echo absent; }
before=$(crewFile)
preview='(j["diff"]["target"] == "crew" and j["diff"]["rows"] == 2 and j["diff"]["added"] == 2
  and j["diff"].get("dup") == 1 and j["diff"]["dateOrder"] == "dmy" and j["diff"]["dateAmbig"] == 1
  and "dateWarn" not in j["diff"])'
probe "the CSV previewed" 200 - "${tk[@]}" --data-binary @"$tmp/crew.csv" "$table?name=crew.csv&kind=crew"
check "crew, 2 rows, 1 merged, day first, 1 ambiguous" "$preview"
[[ "$(crewFile)" == "$before" ]] && echo "ok   crew.json untouched by the preview" || failed "crew.json changed by a preview"
probe "the workbook previewed" 200 - "${tk[@]}" --data-binary @"$tmp/crew.xlsx" "$table?name=crew.xlsx&kind=crew"
check "the workbook previews alike" "$preview"

probe "the CSV accepted" 200 - "${tk[@]}" --data-binary @"$tmp/crew.csv" "$table?name=crew.csv&kind=crew&apply=1"
check "a new source with the detected order" 'len(j["source"]["id"]) == 16 and j["source"]["dateOrder"] == "dmy" and j["source"]["url"] == ""'
/usr/bin/python3 - "$tmp/data" <<'PY' || failed "the stored crew list and source"
import json, os, sys
d = sys.argv[1]
crew = json.load(open(os.path.join(d, "crew.json")))
karl = [m for m in crew if m.get("family") == "NORDBERG"]
assert len(crew) == 1 and karl and karl[0]["given"] == "Karl Emil" and karl[0]["docType"] == "Passport", crew
assert karl[0]["docExp"] == "2026-04-13", karl
srcs = json.load(open(os.path.join(d, "sources.json")))
assert len(srcs) == 1 and srcs[0]["kind"] == "crew", srcs
table = json.load(open(os.path.join(d, "srcdata-%s.json" % srcs[0]["id"])))
assert table["headers"][0] == "Name" and len(table["rows"]) == 2, table
print("ok   crew.json, sources.json and the stored table")
PY

stopProgram "$pid"
if ((fails)); then
  echo "src_apply_outside: $fails rows failed"
  exit 1
fi
echo "src_apply_outside: a crew table previewed, merged and accepted from CSV and XLSX"
