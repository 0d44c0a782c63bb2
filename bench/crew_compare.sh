#!/bin/bash
# The crew service at size in one run: dedupeCrew of 2,000 records (10 % repeats), and ImportCrew
# of a 100,000-row crew table from CSV and from XLSX beside xlsx2csv of the workbook and Python's
# csv module reading the CSV; time and peak memory of each from /usr/bin/time.
#
#   bench/crew_compare.sh [BUILD=build/release]
set -euo pipefail
build=${1:-build/release}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
bin="$build/crew_bench"
"$bin" --write-csv "$tmp/crew.csv"
"$bin" --write-xlsx "$tmp/crew.xlsx"
echo "== files: crew.csv $(du -k "$tmp/crew.csv" | cut -f1) KiB, crew.xlsx $(du -k "$tmp/crew.xlsx" | cut -f1) KiB"
/usr/bin/time -f 'crew_bench dedupe: %e s, peak %M KiB' "$bin" dedupe
/usr/bin/time -f 'crew_bench import csv: %e s, peak %M KiB' "$bin" import "$tmp/crew.csv"
/usr/bin/time -f 'crew_bench import xlsx: %e s, peak %M KiB' "$bin" import "$tmp/crew.xlsx"
/usr/bin/time -f 'xlsx2csv: %e s, peak %M KiB' xlsx2csv "$tmp/crew.xlsx" "$tmp/out.csv"
echo "xlsx2csv: $(wc -l <"$tmp/out.csv") lines"
/usr/bin/time -f 'python3 csv: %e s, peak %M KiB' /usr/bin/python3 -c '
import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline="", encoding="utf-8")))
print("python3 csv: %d rows" % len(rows))' "$tmp/crew.csv"
