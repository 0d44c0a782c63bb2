#!/bin/bash
# Mail readers' benchmark: generates COUNT mails (mixed plain, HTML, attachments,
# utf-8/windows-1251/KOI8-R, one in ten an Outlook .msg), then reads the folder
# with mailbench (optimised build) and its .eml files with GMime (bench/mail_gmime.c,
# where libgmime-3.0-dev is installed) and Python's email package, ROUNDS times each
# side by side, printing mails per second and peak memory of each run and the median
# of the rounds (the .eml figures of mailbench are the ones to set beside the others:
# they read the same files). Given a folder of outside
# mails too, it reads that folder with both readers and prints how alike they
# read it (bench/mail_agree.py).
#
#   bench/mailcompare.sh [COUNT=10000] [OUTSIDE_FOLDER] [ROUNDS=5]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-10000}
outside=${2:-}
rounds=${3:-5}
build=build/bench
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target mailgen mailbench >/dev/null
gmime=""
cmake --build "$build" -j "$jobs" --target mail_gmime >/dev/null 2>&1 && gmime=$build/mail_gmime
[[ -n $gmime ]] || echo "GMime not found (libgmime-3.0-dev): its figures are left out"

dir=$(mktemp -d /tmp/brinmar-mails-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$build/mailgen" "$dir" "$count"
echo "folder: $(du -sh "$dir" | cut -f1)"
# Each reader once to warm the page cache, then the rounds, the readers in turn.
"$build/mailbench" "$dir" >/dev/null
[[ -z $gmime ]] || "$gmime" "$dir" >/dev/null
for ((r = 1; r <= rounds; r++)); do
  "$build/mailbench" "$dir"
  [[ -z $gmime ]] || "$gmime" "$dir"
  python3 bench/mail_py.py "$dir"
done | tee "$dir/runs.txt"
echo "median of $rounds rounds:"
python3 - "$dir/runs.txt" <<'PY'
import re, statistics, sys
runs = {}
for line in open(sys.argv[1]):
    who = line.split(":")[0]
    m = re.search(r"in [0-9.]+ s: ([0-9]+) mails/s, peak memory ([0-9.]+) MiB", line)
    if m:
        runs.setdefault((who, "all"), []).append((float(m[1]), float(m[2])))
    for kind, rate in re.findall(r"(parse only|whole loop):? ([0-9]+) mails/s", line):
        if " eml " in line:
            runs.setdefault((who, "eml " + kind), []).append((float(rate), None))
for (who, what), vals in runs.items():
    rate = statistics.median(v[0] for v in vals)
    mem = [v[1] for v in vals if v[1] is not None]
    extra = f", peak memory {statistics.median(mem):.1f} MiB" if mem else ""
    print(f"  {who} {what}: {rate:.0f} mails/s{extra}")
PY
if [[ -n $outside ]]; then
  "$build/mailbench" --json "$outside" >"$dir/ours.jsonl"
  python3 bench/mail_py.py --json "$outside" >"$dir/py.jsonl"
  python3 bench/mail_agree.py "$dir/ours.jsonl" "$dir/py.jsonl"
fi
