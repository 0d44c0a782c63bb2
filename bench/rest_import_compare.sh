#!/bin/bash
# The rest-sheet import of a 5,000 × 50 sheet (date, name and 48 half-hour cells) beside
# Python's csv reading the same CSV and xlsx2csv converting the same workbook (written by
# python3-openpyxl): rest_import_bench reads and parses both.
#
#   bench/rest_import_compare.sh [build folder, default build/test]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
cmake --build "$build" --target rest_import_bench >/dev/null
dir=$(mktemp -d /tmp/brinmar-restimp-XXXXXX)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 - "$dir" <<'PY'
import csv, random, sys, openpyxl
d = sys.argv[1]
random.seed(7)
head = ["Date", "Name"] + ["%02d:%02d" % (i // 2, i % 2 * 30) for i in range(48)]
rows = [head]
for i in range(5000):
    day = 1 + i % 31
    rows.append(["2024-05-%02d" % min(day, 31), "Seafarer %d" % (i // 31)] +
                [random.choice(["", "", "X", "R", "SW", "DR"]) for _ in range(48)])
with open(d + "/sheet.csv", "w", newline="") as f:
    csv.writer(f).writerows(rows)
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Rest")
for r in rows:
    ws.append(r)
wb.save(d + "/sheet.xlsx")
PY
"$build/rest_import_bench" --rounds 10 "$dir/sheet.csv" "$dir/sheet.xlsx"
/usr/bin/python3 - "$dir/sheet.csv" <<'PY'
import csv, statistics, sys, time
ms = []
for _ in range(10):
    t = time.perf_counter()
    with open(sys.argv[1], newline="") as f:
        rows = list(csv.reader(f))
    ms.append((time.perf_counter() - t) * 1000)
print("python csv: %d rows, read %.1f ms (median)" % (len(rows), statistics.median(ms)))
PY
t0=$(date +%s%N)
xlsx2csv "$dir/sheet.xlsx" "$dir/x2c.csv"
t1=$(date +%s%N)
echo "xlsx2csv: $(wc -l <"$dir/x2c.csv") lines, $(((t1 - t0) / 1000000)) ms (one run)"
