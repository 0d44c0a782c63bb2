#!/bin/bash
# The safety routes on the real demo ship (`brinmar -demo -now 2025-03-20T10:00Z`): the verdicts
# of /api/rest/check for each rest rule, stored nothing; /api/rest/save refusing a 47-cell day
# beside a valid one; the LSA register workbook as python3-openpyxl reads it; a rest sheet
# written by openpyxl and the CSV LibreOffice makes of it giving the same days; the record of a
# filled month with a clock change as PDF (qpdf, pdfinfo, pdftotext), workbook (openpyxl) and
# CSV (Python's csv), and the summary workbook. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram safety_demo "$bin"

scratch
startProgram safety_demo "$bin" -demo -now 2025-03-20T10:00Z
tk=(-H "X-BQX: $token")
js=(-H "Content-Type: application/json")
restSum() { sha1sum "$tmp/data/rest.json" 2>/dev/null || echo none; }
before=$(restSum)

# A draft of crew-05 for 2025-03-10..16 from a work string per day (Python, printed as JSON).
draft() {
  /usr/bin/python3 - "$1" <<'PY'
import json, sys
spans = json.loads(sys.argv[1])
days = {}
for i in range(7):
    c = ["0"] * 48
    for a, b in spans[i % len(spans)]:
        for k in range(a, b):
            c[k] = "1"
    days["2025-03-%02d" % (10 + i)] = {"c": "".join(c)}
print(json.dumps({"crew": "crew-05", "month": "2025-03", "days": days, "fix": True}))
PY
}
# rules <why> <spans per day> <python expression over rules (the set of rules found) and j>
rules() {
  probe "check: $1" 200 - "${tk[@]}" "${js[@]}" -X POST --data "$(draft "$2")" "$base/api/rest/check"
  check "check: $1" "(lambda rules: $3)({i['rule'] for i in j['issues'] if i['date'] <= '2025-03-16'})"
}
rules "rest within every rule" '[[[16, 24], [26, 34]]]' 'rules == set()'
rules "9.5 h of rest in 24 h" '[[[0, 0]], [[16, 45]], [[0, 0]]]' '"r24" in rules and "r7" not in rules'
rules "a 14.5 h stretch of work" '[[[0, 0]], [[16, 45]], [[0, 0]]]' \
  'any(i["rule"] == "gap" and i["val"] == 14.5 for i in j["issues"])'
rules "no rest period of 6 h" '[[[0, 2], [10, 12], [20, 22], [30, 32], [40, 42]]]' '"long" in rules'
# The demo's advanced clocks shorten its week, so the 7-day breach is booked on the 17th.
rules "08:00-22:30 all week" '[[[16, 45]]]' \
  '{"r24", "gap"} <= rules and any(i["rule"] == "r7" for i in j["issues"]) and j["fixes"] != {}'
[[ "$(restSum)" == "$before" ]] && echo "ok   check stores nothing" || failed "check wrote rest.json"

c47=$(printf '0%.0s' {1..47})
c48="${c47}0"
probe "save refuses a 47-cell day" 400 - "${tk[@]}" "${js[@]}" -X POST \
  --data "{\"crew\":\"crew-05\",\"days\":{\"2025-03-18\":{\"c\":\"$c48\"},\"2025-03-19\":{\"c\":\"$c47\"}}}" \
  "$base/api/rest/save"
check "save: the date of the bad day" 'j["error"]["code"] == "bad_request" and j["error"]["detail"] == "2025-03-19"'
probe "save: 2025-02-30" 400 - "${tk[@]}" "${js[@]}" -X POST \
  --data "{\"crew\":\"crew-05\",\"days\":{\"2025-02-30\":{\"c\":\"$c48\"}}}" "$base/api/rest/save"
check "save: that key" 'j["error"]["detail"] == "2025-02-30"'
probe "the stored month" 200 - "${tk[@]}" "$base/api/rest?month=2024-02"
check "february 2024: 29 dates, nothing stored" \
  'len(j["dates"]) == 29 and all(p["days"] == {} and p["missing"] == [] and p["issues"] == [] for p in j["people"])'

probe "LSA: the demo register" 200 - "${tk[@]}" "$base/api/lsa"
check "LSA: lines, inspections, templates" \
  'len(j["items"]) == 28 and len(j["weekly"]) == 5 and len(j["monthly"]) == 12 and j["insp"]["weekly"]["level"] == "due" and j["insp"]["monthly"]["level"] == "overdue" and len(j["templates"]) == 26'
probe "LSA: a nameless item" 400 - "${tk[@]}" "${js[@]}" -X POST --data '{"item":{"name":"   "}}' "$base/api/lsa/item"
check "LSA: lsa_name" 'j["error"]["code"] == "lsa_name"'
probe "LSA: dueSoon 181" 200 - "${tk[@]}" "${js[@]}" -X POST --data '{"dueSoon":181}' "$base/api/lsa/settings"
check "LSA: dueSoon 30" 'j["dueSoon"] == 30'
probe "LSA: an item" 200 - "${tk[@]}" "${js[@]}" -X POST \
  --data '{"item":{"name":"Liferaft 1","tasks":[{"name":"Service","months":12,"last":"2024-04-10"}]}}' "$base/api/lsa/item"
curl -s -D "$tmp/head" -o "$tmp/register.xlsx" "${tk[@]}" "$base/api/lsa/register.xlsx"
grep -qi "filename\*=UTF-8''LSA_FFE_register_Northern_Tern_2025-03-20.xlsx" "$tmp/head" &&
  echo "ok   LSA: the workbook's name" || failed "LSA: $(grep -i disposition "$tmp/head")"
/usr/bin/python3 - "$tmp/register.xlsx" <<'PY' || failed "LSA: openpyxl"
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
assert wb.sheetnames == ["LSA FFE register"], wb.sheetnames
ws = wb.active
heads = [c.value for c in ws[4]]
assert heads == ["Category", "Item", "Location", "Serial / ID", "Qty", "Status", "Task",
                 "Interval (months)", "Last done", "Next due / expiry", "Days left", "Due status",
                 "Reference"], heads
rows = [[c.value for c in r] for r in ws.iter_rows(min_row=5)]
mine = [r for r in rows if r[1] == "Liferaft 1"]
assert len(rows) > 28 and len(mine) == 1 and mine[0][11] == "DUE", mine
print("ok   LSA: openpyxl reads one sheet with the 13 heads in row 4")
PY

# The same sheet as a workbook and as the CSV LibreOffice makes of it.
/usr/bin/python3 - "$tmp/sheet.xlsx" <<'PY'
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["Date", "From", "To", "From", "To"])
for d, s1, e1, s2, e2 in [(1, "08:00", "12:00", "13:00", "17:00"), (2, "22:00", "06:00", "", ""),
                          (3, "0800", "1200", "", "")]:
    ws.append([datetime.date(2025, 3, d), s1, e1, s2, e2])
    ws.cell(row=ws.max_row, column=1).number_format = "yyyy-mm-dd"
wb.save(sys.argv[1])
PY
probe "import: the workbook" 200 - "${tk[@]}" -F "file=@$tmp/sheet.xlsx" -F month=2025-03 -F crew=crew-05 "$base/api/rest/import"
cp "$tmp/body" "$tmp/import_xlsx.json"
check "import: three days in times mode" 'j["map"]["mode"] == "times" and len(j["days"]) == 3 and j["skipped"] == []'
if command -v soffice >/dev/null; then
  HOME="$tmp" soffice --headless --convert-to csv --outdir "$tmp/csv" "$tmp/sheet.xlsx" >/dev/null 2>&1 || true
  if [[ -s "$tmp/csv/sheet.csv" ]]; then
    probe "import: LibreOffice's CSV" 200 - "${tk[@]}" -F "file=@$tmp/csv/sheet.csv" -F month=2025-03 -F crew=crew-05 "$base/api/rest/import"
    check "import: the same days" "j['days'] == json.load(open('$tmp/import_xlsx.json'))['days']"
  else
    failed "LibreOffice made no CSV of the sheet"
  fi
else
  echo "safety_demo: soffice not found, the CSV import is not checked"
fi
probe "import: not multipart" 400 - "${tk[@]}" "${js[@]}" -X POST --data '{}' "$base/api/rest/import"
check "import: bad_request" 'j["error"]["code"] == "bad_request"'
[[ "$(restSum)" == "$before" ]] && echo "ok   nothing stored" || failed "the routes above wrote rest.json"

# The documents of a filled month: every member from their own template, the clocks advanced
# 1 h at 01:00 on the 8th.
probe "rest: the people" 200 - "${tk[@]}" "$base/api/rest?month=2025-03"
ids=$(/usr/bin/python3 -c 'import json,sys; print(json.dumps([p["id"] for p in json.load(open(sys.argv[1]))["people"]]))' "$tmp/body")
n=$(/usr/bin/python3 -c 'import json,sys; print(len(json.loads(sys.argv[1])))' "$ids")
probe "rest: apply every member" 200 - "${tk[@]}" "${js[@]}" -X POST \
  --data "{\"crew\":$ids,\"from\":\"2025-03-01\",\"to\":\"2025-03-20\",\"tpl\":\"*\",\"overwrite\":true}" "$base/api/rest/apply"
probe "rest: clocks +60 at 01:00" 200 - "${tk[@]}" "${js[@]}" -X POST \
  --data '{"date":"2025-03-08","changes":[{"min":60,"at":2}]}' "$base/api/rest/clock"
curl -s -D "$tmp/head" -o "$tmp/record.pdf" -H "X-BQX: $token" "$base/api/rest/record?crew=all&format=pdf"
grep -qi "^content-disposition" "$tmp/head" && failed "record PDF: sent as an attachment" || echo "ok   record PDF: shown in place"
qpdf --check "$tmp/record.pdf" >/dev/null 2>&1 && echo "ok   record PDF: qpdf --check" || failed "record PDF: qpdf --check"
pages=$(pdfinfo "$tmp/record.pdf" | awk '/^Pages:/ {print $2}')
size=$(pdfinfo "$tmp/record.pdf" | awk '/^Page size:/ {print $3 "x" $5}')
[[ "$pages" == "$n" && "$size" == "842x595" ]] && echo "ok   record PDF: $pages pages of 842 x 595" || failed "record PDF: $pages pages of $size for $n people"
pdftotext -layout "$tmp/record.pdf" "$tmp/record.txt"
[[ $(grep -c "RECORD OF HOURS OF REST" "$tmp/record.txt") == "$n" ]] && echo "ok   record PDF: a head per page" || failed "record PDF: heads"
# The demo's four advances (the 8th among them) on every page.
[[ $(grep -c "Clocks advanced 1 h at 01:00 (23 h day)" "$tmp/record.txt") == "$((4 * n))" ]] && echo "ok   record PDF: the clock changes on every page" || failed "record PDF: $(grep -c "Clocks advanced" "$tmp/record.txt") clock lines"
curl -s -D "$tmp/head" -o "$tmp/record.xlsx" -H "X-BQX: $token" "$base/api/rest/record?crew=all&format=xlsx"
grep -qi "filename\*=UTF-8''Hours_of_rest_Northern_Tern_2025-03.xlsx" "$tmp/head" && echo "ok   record workbook: its name" || failed "record workbook: $(grep -i disposition "$tmp/head")"
/usr/bin/python3 - "$tmp/record.xlsx" "$n" <<'PY' || failed "record workbook: openpyxl"
import sys, warnings, openpyxl
warnings.simplefilter("error")
wb = openpyxl.load_workbook(sys.argv[1])
assert len(wb.sheetnames) == int(sys.argv[2]), wb.sheetnames
for ws in wb.worksheets:
    assert "B6:C6" in [str(r) for r in ws.merged_cells.ranges], ws.title
    assert ws["AZ6"].value == "Comments", ws["AZ6"].value
print("ok   record workbook: %s sheets with B6:C6 merged and AZ6 Comments" % sys.argv[2])
PY
curl -s -o "$tmp/record.csv" -H "X-BQX: $token" "$base/api/rest/record?crew=all&format=csv"
/usr/bin/python3 - "$tmp/record.csv" <<'PY' || failed "record CSV"
import csv, sys
raw = open(sys.argv[1], "rb").read()
assert raw.startswith(b"\xef\xbb\xbf"), raw[:10]
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8-sig", newline="")))
head = rows[0]
assert len(head) == 56 and head[:4] == ["Seafarer", "Rank", "Date", "00:00"] and head[-1] == "Comments", head
day = [r for r in rows[1:] if r[2] == "2025-03-08"]
assert day and all(float(r[51]) + float(r[52]) == 23 for r in day), day[:1]
print("ok   record CSV: the 56 heads and a 23 h day on the 8th")
PY
curl -s -o "$tmp/summary.xlsx" -H "X-BQX: $token" "$base/api/rest/summary?format=xlsx"
/usr/bin/python3 -c 'import sys, openpyxl; n = openpyxl.load_workbook(sys.argv[1]).sheetnames; assert n == ["Summary", "Non-conformities"], n' "$tmp/summary.xlsx" &&
  echo "ok   summary workbook: its two sheets" || failed "summary workbook"

stopProgram "$pid"
pid=""
if ((fails)); then
  echo "safety_demo: $fails rows failed"
  exit 1
fi
echo "safety_demo: rest check and save, the LSA register and the sheet import work on the demo ship"
