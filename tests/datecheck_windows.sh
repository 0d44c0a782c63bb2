#!/bin/bash
# The survey windows' calendar steps beside GNU date: for every day D of 2024-2028, the annual
# window around an anniversary D (D -3 months, D +3 months) and the intermediate window of an
# expiry D (D -3 years, D -2 years), as datecheck_bench computes them. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/datecheck_bench"
[[ -x "$bin" ]] || { echo "datecheck_windows: $bin missing"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$bin" windows > "$tmp/ours"
awk '{print $1}' "$tmp/ours" | while read -r d; do
  printf '%s -3 months\n%s +3 months\n%s -3 years\n%s -2 years\n' "$d" "$d" "$d" "$d"
done > "$tmp/exprs"
TZ=UTC date -f "$tmp/exprs" +%F | paste -d' ' - - - - > "$tmp/gnu"
awk '{print $1}' "$tmp/ours" | paste -d' ' - "$tmp/gnu" > "$tmp/want"
if ! diff -q "$tmp/want" "$tmp/ours" >/dev/null; then
  diff "$tmp/want" "$tmp/ours" | head -20
  echo "datecheck_windows: the windows differ from GNU date"
  exit 1
fi
echo "datecheck_windows: $(wc -l < "$tmp/ours") days agree with GNU date"
