#!/bin/bash
# The safety registers against an outside computation: addMonthsClamp for every day of
# 2023-2025 and n from -13 to 13 against python3-dateutil's relativedelta, then the drill plan,
# the quarter-of-the-crew rule and the appliance register over generated registers against
# bench/safety_bench.py. $1: the build folder.
set -euo pipefail
build=$1
dir=$(mktemp -d /tmp/brinmar-safety-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$build/safety_bench" --months "$dir/months.txt"
/usr/bin/python3 - "$dir/months.txt" <<'PY'
import datetime, sys
from dateutil.relativedelta import relativedelta
n = 0
for line in open(sys.argv[1]):
    day, k, got = (line.rstrip("\n").split(" ") + [""])[:3]
    want = (datetime.date.fromisoformat(day) + relativedelta(months=int(k))).isoformat()
    assert got == want, f"{day} {k}: {got} (dateutil {want})"
    n += 1
assert n == 1096 * 27, n
print(f"ok   addMonthsClamp agrees with relativedelta on {n} dates")
PY
mkdir "$dir/regs"
"$build/safety_bench" --gen "$dir/regs" 600 300
for today in 2025-03-20 2024-02-29 2025-03-31; do
  "$build/safety_bench" --run "$dir/regs" "$today" >"$dir/program.json"
  /usr/bin/python3 "$(dirname "$0")/../bench/safety_bench.py" "$dir/regs" "$today" --check "$dir/program.json"
done
