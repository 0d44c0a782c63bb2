#!/bin/bash
# Makes the outside writers' copies of particulars_sheet.html (a typed particulars sheet):
# LibreOffice headless writes it as DOCX and XLSX, and the DOCX as PDF (its HTML import would
# start the PDF with an empty page); poppler renders the PDF's page at 300 dpi
# (ImageMagick's policy refuses PDF) and ImageMagick makes it a grey scan with a little noise;
# Debian's tesseract reads the scan into TSV. The outputs but the scan
# picture are committed; run this again after changing the sheet.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
src=particulars_sheet.html
profile="-env:UserInstallation=file://$tmp/profile"
soffice "$profile" --headless --convert-to docx:"MS Word 2007 XML" --outdir "$tmp" "$src" >/dev/null
soffice "$profile" --headless --convert-to pdf:writer_pdf_Export --outdir "$tmp" \
  "$tmp/particulars_sheet.docx" >/dev/null
soffice "$profile" --headless --infilter="HTML (StarCalc)" --convert-to xlsx:"Calc MS Excel 2007 XML" \
  --outdir "$tmp" "$src" >/dev/null
cp "$tmp/particulars_sheet.docx" "$tmp/particulars_sheet.xlsx" "$tmp/particulars_sheet.pdf" .
pdftoppm -r 300 -gray -f 1 -l 1 particulars_sheet.pdf "$tmp/page"
convert "$tmp"/page-1.pgm -seed 7 -attenuate 0.03 +noise Gaussian -rotate 0.2 -background white -flatten \
  -depth 8 "$tmp/scan.png"
tesseract "$tmp/scan.png" particulars_scan -l eng tsv >/dev/null 2>&1
ls -l particulars_sheet.docx particulars_sheet.xlsx particulars_sheet.pdf particulars_scan.tsv
