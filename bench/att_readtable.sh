#!/bin/bash
# ReadTable of two 100,000 × 20 workbooks (numbers; half texts) beside xlsx2csv of the same file: time and peak memory
# of each, the reader's own figures from inside and both runs' from /usr/bin/time.
#
#   bench/att_readtable.sh [BUILD=build/release]
set -euo pipefail
build=${1:-build/release}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for kind in numbers mixed; do
  flag=--write
  [[ $kind == mixed ]] && flag=--write-mixed
  "$build/att_readtable" "$flag" "$tmp/$kind.xlsx"
  echo "== $kind: $(du -k "$tmp/$kind.xlsx" | cut -f1) KiB, sheet $(unzip -l "$tmp/$kind.xlsx" | awk '/sheet1.xml/ {print $1}') bytes"
  /usr/bin/time -f 'att_readtable: %e s, peak %M KiB' "$build/att_readtable" "$tmp/$kind.xlsx" || true
  /usr/bin/time -f 'xlsx2csv: %e s, peak %M KiB' xlsx2csv "$tmp/$kind.xlsx" "$tmp/$kind.csv"
  echo "csv: $(wc -l <"$tmp/$kind.csv") lines"
done
