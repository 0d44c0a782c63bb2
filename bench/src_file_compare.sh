#!/bin/bash
# The web-sources file route's cost: POST /api/sources/file of a 30 MB crew CSV and of a
# 5,000 × 200 workbook (python3-openpyxl), then the preview of the CSV's crew table, against the
# real program, beside `mlr --icsv cat` and Python's csv reader over the same CSV, in one run.
# Each figure is the median of 3 runs. $1: a build folder with brinmar (e.g. build/release:
# ninja -C build/release brinmar).
set -euo pipefail
build="${1:?build folder}"
tmp=$(mktemp -d)
pid=""
trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT

/usr/bin/python3 - "$tmp" <<'EOF'
import csv, sys, random
tmp = sys.argv[1]
random.seed(7)
ranks = ["Master", "Chief Officer", "2nd Officer", "Bosun", "AB", "Oiler", "Cook"]
with open(f"{tmp}/crew.csv", "w", newline="") as f:
    w = csv.writer(f)
    w.writerow(["Family name", "Given name", "Rank", "Nationality", "Date of birth", "Passport No",
                "Passport expiry", "Remarks"])
    i = 0
    while f.tell() < 30_000_000:
        w.writerow([f"Family{i}", f"Given{i % 997}", ranks[i % len(ranks)], "NO",
                    f"{1 + i % 28:02d}.{1 + i % 12:02d}.19{60 + i % 40}", f"P{i:08d}",
                    f"{1 + i % 28:02d}.{1 + i % 12:02d}.20{30 + i % 9}", "x" * 180])
        i += 1
from openpyxl import Workbook
wb = Workbook(write_only=True)
ws = wb.create_sheet("Jobs")
ws.append([f"Column {c}" for c in range(200)])
for r in range(5000):
    ws.append([f"r{r}c{c}" for c in range(200)])
wb.save(f"{tmp}/wide.xlsx")
EOF
echo "crew.csv: $(du -m "$tmp/crew.csv" | cut -f1) MB, wide.xlsx: $(du -m "$tmp/wide.xlsx" | cut -f1) MB"

median() { sort -n | awk '{v[NR]=$1} END {printf "%.0f ms", v[int((NR+1)/2)]}'; }
ms() { local t0; t0=$(date +%s%N); "$@" >/dev/null; echo $(( ($(date +%s%N) - t0) / 1000000 )); }

echo "mlr --icsv cat: $(for _ in 1 2 3; do ms mlr --icsv --ojson cat "$tmp/crew.csv"; done | median)"
echo "python3 csv.reader: $(for _ in 1 2 3; do ms /usr/bin/python3 -c 'import csv,sys; sum(1 for _ in csv.reader(open(sys.argv[1], newline="")))' "$tmp/crew.csv"; done | median)"

coproc APP { exec "$build/brinmar" -mock -nobrowser -data "$tmp/data" 2>"$tmp/stderr"; }
pid=$APP_PID
read -r -t 60 line <&"${APP[0]}" || true
[[ "$line" == *"listening on 127.0.0.1:"* ]] || { echo "no listening line: $line"; exit 1; }
read -r port token < <(/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$tmp/data/instance.json")
base="http://127.0.0.1:$port/api/sources"
upload() {
  curl -s -o "$tmp/reply.json" -w '%{time_total}\n' -H "X-BQX: $token" -F "file=@$1" "$base/file" |
    awk '{printf "%.0f\n", $1 * 1000}'
}
echo "POST /api/sources/file crew.csv: $(for _ in 1 2 3; do upload "$tmp/crew.csv"; done | median)"
key=$(/usr/bin/python3 -c 'import json,sys; j=json.load(open(sys.argv[1])); print(j["key"]); t=j["tables"][0]; print(len(t["rows"]), "rows, truncated", t["truncated"], file=sys.stderr)' "$tmp/reply.json")
echo "POST /api/sources/file wide.xlsx: $(for _ in 1 2 3; do upload "$tmp/wide.xlsx"; done | median)"
preview() {
  curl -s -o /dev/null -w '%{time_total}\n' -H "X-BQX: $token" -H 'Content-Type: application/json' \
    -d "{\"key\":\"$key\",\"table\":0,\"source\":{\"kind\":\"crew\"}}" "$base/preview" |
    awk '{printf "%.0f\n", $1 * 1000}'
}
echo "POST /api/sources/preview (crew, 5000 rows): $(for _ in 1 2 3; do preview; done | median)"
