#!/bin/bash
# Positions from mail and statement-of-facts suggestions in a release tree: mailPosRun over 800
# mails of 20,000 characters beside ripgrep running the same patterns (rulepatterns) over the
# same bodies in one run, one mail of a 1 MB line of digits, and sofSuggest with 2,000 reports,
# 20,000 position-log records and 800 mails (p50/p95).
#
#   bench/sof.sh [build folder, default build/release] [MAILS=800] [CHARS=20000]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
mails=${2:-800}
chars=${3:-20000}
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j 4 --target sof_bench rulepatterns >/dev/null
command -v rg >/dev/null || { echo "sof: ripgrep missing (scripts/install-deps)"; exit 1; }

tmp=$(mktemp -d /tmp/brinmar-sof-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
"$build/sof_bench" mailpos "$tmp/mails" "$mails" "$chars"

names=(mpLatDMS mpLonDMS mpLatPre mpLonPre mpLatDec mpLonDec mpLatCmp mpLonCmp mpLatLbl mpLonLbl
  mpPairRe mpCardRe mpKeyRe mpOwnRe mpNoonRe mpElseRe mpPlaceRe mpShipRe mpRepHead mpCSRe mpCrsRe
  mpSpdRe mpTimeRe mpISORe mpTZRe mpYMDRe mpDMonRe mpMonDRe mpDMYRe)
mapfile -t pats < <("$build/rulepatterns" "${names[@]}" | cut -f2-)
start=$(date +%s%N)
hits=0
for p in "${pats[@]}"; do
  # rg answers 1 when nothing matches, 2 on an error.
  n=$( (rg --no-config -c --no-filename -e "$p" "$tmp/mails" || (($? == 1))) |
    awk '{s += $1} END {print s + 0}') || { echo "sof: rg failed on $p"; exit 1; }
  hits=$((hits + n))
done
echo "sof: rg, ${#pats[@]} position patterns over the same $mails bodies: $((($(date +%s%N) - start) / 1000000)) ms in all ($hits matching lines)"

"$build/sof_bench" suggest 40
