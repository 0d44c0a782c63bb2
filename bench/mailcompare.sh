#!/bin/bash
# Mail readers' benchmark: generates COUNT mails (mixed plain, HTML, attachments,
# utf-8/windows-1251/KOI8-R, one in ten an Outlook .msg), then reads the folder
# with mailbench (optimised build) and its .eml files with Python's email package,
# printing mails per second and peak memory of both. Given a folder of outside
# mails too, it reads that folder with both readers and prints how alike they
# read it (bench/mail_agree.py).
#
#   bench/mailcompare.sh [COUNT=10000] [OUTSIDE_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-10000}
outside=${2:-}
build=build/bench
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target mailgen mailbench >/dev/null

dir=$(mktemp -d /tmp/brinmar-mails-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$build/mailgen" "$dir" "$count"
echo "folder: $(du -sh "$dir" | cut -f1)"
# Each reader once to warm the page cache, then the timed runs.
"$build/mailbench" "$dir" >/dev/null
"$build/mailbench" "$dir"
python3 bench/mail_py.py "$dir"
if [[ -n $outside ]]; then
  "$build/mailbench" --json "$outside" >"$dir/ours.jsonl"
  python3 bench/mail_py.py --json "$outside" >"$dir/py.jsonl"
  python3 bench/mail_agree.py "$dir/ours.jsonl" "$dir/py.jsonl"
fi
