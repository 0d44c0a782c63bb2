#!/bin/bash
# formdump's output (places, keys, fills and the written document part or sheets) on the
# committed fixtures, a generated 200-page form and a generated 2000 x 50 workbook, saved under
# DIR or compared with what DIR holds: a speed change to the Word or Excel reader or the matcher
# must leave every byte as it was.
#
#   bench/formdump_same.sh BUILD save|check DIR
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$1/formdump" mode="$2" dir="$3"
fixtures=brinmar-docs/forms/testdata
ship=$fixtures/shipfile.json
tmp=$(mktemp -d /tmp/brinmar-same-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 bench/formgen.py "$tmp" >/dev/null
/usr/bin/python3 bench/xlsx_gen.py "$tmp/wb2000x50.xlsx" 2000 50
mkdir -p "$dir"
out=$tmp/out
mkdir -p "$out"
for form in "$fixtures"/*.docx "$tmp/form200.docx"; do
  name=$(basename "$form" .docx)
  "$bin" "$form" >"$out/$name.json" || true
  "$bin" --ship "$ship" --out "$tmp/$name.filled.docx" "$form" >"$out/$name.fill.json" || true
  if [[ -f $tmp/$name.filled.docx ]]; then
    unzip -p "$tmp/$name.filled.docx" word/document.xml >"$out/$name.document.xml"
  fi
done
for form in "$fixtures"/*.xlsx "$tmp/wb2000x50.xlsx"; do
  name=$(basename "$form" .xlsx).xlsx
  "$bin" "$form" >"$out/$name.json" || true
  "$bin" --ship "$ship" --out "$tmp/$name.filled.xlsx" "$form" >"$out/$name.fill.json" || true
  if [[ -f $tmp/$name.filled.xlsx ]]; then
    unzip -p "$tmp/$name.filled.xlsx" 'xl/worksheets/*.xml' >"$out/$name.sheets.xml"
  fi
done
if [[ $mode == save ]]; then
  cp "$out"/* "$dir"/
  echo "formdump_same: saved $(ls "$out" | wc -l) outputs in $dir"
else
  diff -r "$dir" "$out" >/dev/null || { diff -r "$dir" "$out" | head -20; exit 1; }
  echo "formdump_same: $(ls "$out" | wc -l) outputs unchanged"
fi
