#!/bin/bash
# The driven browser's reading and learning: the time to the 5,000-row cap on an 8,000-row grid
# of the ag-grid-community package (rows a second, beside the rows it draws per view); learning
# a 4 MiB JSON reply beside `jq . >/dev/null` on the same file; events dropped while a page sends
# 200 XHRs a second to the recorder. Needs Debian's chromium and jq.
# $1: a build folder with srcread_bench (e.g. build/release: ninja -C build/release srcread_bench).
set -euo pipefail
build="${1:?build folder}"
root="$(cd "$(dirname "$0")/.." && pwd)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$build/srcread_bench" grid "$root/node_modules/ag-grid-community/dist/ag-grid-community.min.js" 8000
"$build/srcread_bench" write "$tmp/reply.json" 4
"$build/srcread_bench" learn "$tmp/reply.json" 10
best=""
for _ in 1 2 3 4 5; do
  t0=$(date +%s%N)
  jq . "$tmp/reply.json" >/dev/null
  ms=$(( ($(date +%s%N) - t0) / 1000000 ))
  [[ -z "$best" || $ms -lt $best ]] && best=$ms
done
echo "jq . on the same reply: best of 5 $best ms"
"$build/srcread_bench" flood 200 5
