#!/bin/bash
# The date check on the real program (`brinmar -demo -nobrowser -now 2025-03-20T10:00Z`): the
# demo ship's findings and next port, the brief form, the port margin refused and stored, and
# the two exports named after the ship and the day, checked with qpdf and python3-openpyxl.
# $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram datecheck_demo "$bin"

scratch
startProgram datecheck_demo "$bin" -demo -now 2025-03-20T10:00Z
tk=(-H "X-BQX: $token")
json=(-H "Content-Type: application/json")

probe "the report" 200 - "${tk[@]}" "$base/api/datecheck"
check "the port call" 'j["port"] == "Singapore"'
check "findings of the demo certificates" '
(lambda by: by["c:cert-09"]["level"] == "bad" and by["c:cert-09"]["days"] == -2
  and by["c:cert-09"]["msg"]["en"] == "Expired 2 days ago"
  and by["c:cert-05"]["level"] == "bad" and by["c:cert-05"]["days"] == 25
  and by["c:cert-06"]["level"] == "warn" and by["c:cert-07"]["level"] == "warn"
  and "cn:cert-01" in by and not any("cert-10" in k for k in by))({i["id"]: i for i in j["items"]})'
probe "the brief form" 200 - "${tk[@]}" "$base/api/datecheck?brief=1"
check "brief keys" 'sorted(j) == ["counts","eta","folders","items","port","portTz"]'
check "brief items are bad and warn only" 'j["items"] and all(i["level"] in ("bad","warn") for i in j["items"])'

cp "$tmp/data/datecheck.json" "$tmp/dc-before.json" 2>/dev/null || echo absent > "$tmp/dc-before.json"
probe "a margin of 91" 400 - "${tk[@]}" "${json[@]}" -X POST --data '{"portDays":91}' "$base/api/datecheck/conf"
check "refused as portDays" 'j["error"]["code"] == "bad_request" and j["error"]["detail"] == "portDays"'
{ cat "$tmp/data/datecheck.json" 2>/dev/null || echo absent; } | cmp -s - "$tmp/dc-before.json" ||
  failed "datecheck.json changed by a refused margin"
probe "a margin of 14" 200 - "${tk[@]}" "${json[@]}" -X POST --data '{"portDays":14}' "$base/api/datecheck/conf"
check "the reply has it" 'j["portDays"] == 14'
/usr/bin/python3 -c 'import json,sys; sys.exit(0 if json.load(open(sys.argv[1]))["portDays"] == 14 else 1)' \
  "$tmp/data/datecheck.json" || failed "datecheck.json lacks portDays 14"

name="Date_check_Northern_Tern_2025-03-20"
probe "the PDF" 200 - "${tk[@]}" -D "$tmp/head" "$base/api/datecheck/export.pdf"
cp "$tmp/body" "$tmp/dc.pdf"
grep -qi "^content-type: application/pdf" "$tmp/head" || failed "PDF: $(grep -i content-type "$tmp/head")"
grep -qi "^content-disposition: inline; filename\*=UTF-8''$name.pdf" "$tmp/head" || failed "PDF: not inline as $name.pdf"
qpdf --check "$tmp/dc.pdf" >/dev/null && echo "ok   qpdf --check" || failed "qpdf --check"
probe "the PDF to download" 200 - "${tk[@]}" -D "$tmp/head" "$base/api/datecheck/export.pdf?download=1"
grep -qi "^content-disposition: attachment;.*$name.pdf" "$tmp/head" || failed "PDF: no attachment"
probe "the workbook" 200 - "${tk[@]}" -D "$tmp/head" "$base/api/datecheck/export.xlsx"
cp "$tmp/body" "$tmp/dc.xlsx"
grep -qi "^content-disposition: attachment;.*$name.xlsx" "$tmp/head" || failed "XLSX: not an attachment as $name.xlsx"
/usr/bin/python3 - "$tmp/dc.xlsx" <<'PY' || failed "python3-openpyxl"
import sys
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
cells = [str(c.value) for row in ws.iter_rows() for c in row if c.value is not None]
assert "Ship Sanitation Control Exemption Certificate" in cells, cells[:20]
assert "Expired 2 days ago" in cells, cells[:20]
print("ok   python3-openpyxl reads the findings")
PY

stopProgram "$pid"
pid=""
[[ $stopped == 0 ]] || failed "SIGTERM: status $stopped"
if ((fails)); then
  echo "datecheck_demo: $fails rows failed"
  exit 1
fi
echo "datecheck_demo: the date check of the demo ship, its margin and its exports"
