#!/bin/bash
# Makes the outside writers' PDFs the reader's table tests and tests/pdftext.sh read:
# texts_tex.pdf and form2col_tex.pdf with pdfLaTeX (Debian's texlive-latex-base: Computer
# Modern Type 1 fonts, the first without ToUnicode maps), texts_lo.pdf and form2col_lo.pdf
# with LibreOffice from the .fodt files (DejaVu Sans; Hebrew and Arabic lines).
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for f in texts_tex form2col_tex; do
  pdflatex -interaction=batchmode -output-directory="$tmp" "$f.tex" >/dev/null
  mv "$tmp/$f.pdf" .
done
for f in texts_lo form2col_lo; do
  soffice -env:UserInstallation="file://$tmp/profile" --headless --convert-to pdf \
    --outdir "$tmp/out" "$f.fodt" >/dev/null
  mv "$tmp/out/$f.pdf" .
done
