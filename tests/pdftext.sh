#!/bin/bash
# The PDF reader's words beside pdftotext -layout's on the outside writers' PDFs of
# brinmar-docs/pdf/testdata (pdfLaTeX's Computer Modern Type 1 fonts with and without
# ToUnicode maps, LibreOffice's with Hebrew and Arabic lines) and the demo forms: at least
# 99 % of each file's words alike (bench/pdf_agree.py). $1: the build folder.
set -euo pipefail
build=$1
src=$(cd "$(dirname "$0")/.." && pwd)
python3 "$src/bench/pdf_agree.py" "$build/pdfread_bench" --min 0.99 --show \
  "$src/brinmar-docs/pdf/testdata" "$src/brinmar-docs/demo/demoforms"
