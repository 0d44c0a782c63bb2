#!/bin/bash
# The demo statement of facts as PDF and Word document against outside readers: qpdf --check and
# pdftotext -layout on the PDF (60 events run on under a repeated header band), unzip, LibreOffice
# and python3-docx on the Word document ("&", "<" and a line feed in the remarks come back).
# $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bench="$build/sof_bench"
[[ -x "$bench" ]] || { echo "sof_docs: $bench missing"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
fail() { echo "sof_docs: $*"; fails=$((fails + 1)); }

"$bench" docs "$tmp" >/dev/null
qpdf --check "$tmp/sof.pdf" >/dev/null || fail "qpdf --check refuses sof.pdf"
qpdf --check "$tmp/sof60.pdf" >/dev/null || fail "qpdf --check refuses sof60.pdf"
pdftotext -layout "$tmp/sof.pdf" "$tmp/sof.txt"
for want in "STATEMENT OF FACTS" "64,500 MT" "Local time UTC+2" "TIME SUMMARY" "REMARKS" \
  "Terminal / Shippers / Receivers" "1 d 08 h 57 min" "1 d 06 h 48 min"; do
  grep -qF -- "$want" "$tmp/sof.txt" || fail "sof.pdf lacks \"$want\""
done
grep -qE '21 FEB 2026 +1730 +1530 \(21 FEB\)' "$tmp/sof.txt" || fail "sof.pdf lacks the first event row"
pdftotext -layout "$tmp/sof60.pdf" "$tmp/sof60.txt"
pages=$(grep -c $'\f' "$tmp/sof60.txt" || true)
bands=$(grep -c 'Date (LT) .*Time LT .*Time UTC .*Event .*Remarks' "$tmp/sof60.txt" || true)
((pages >= 2)) || fail "sof60.pdf has $pages pages"
((bands >= 2)) || fail "sof60.pdf repeats the header band $bands times"
grep -qF "Shifting and waiting 59" "$tmp/sof60.txt" || fail "sof60.pdf lacks the last event"

[[ "$(unzip -Z1 "$tmp/sof.docx")" == $'[Content_Types].xml\n_rels/.rels\nword/document.xml' ]] ||
  fail "sof.docx entries: $(unzip -Z1 "$tmp/sof.docx" | tr '\n' ' ')"
export HOME="$tmp/home"
if soffice --headless --convert-to pdf --outdir "$tmp/lo" "$tmp/sof.docx" >/dev/null 2>&1 &&
  [[ -s "$tmp/lo/sof.pdf" ]]; then
  pdftotext "$tmp/lo/sof.pdf" - | grep -qF "STATEMENT OF FACTS" || fail "LibreOffice lost the title"
else
  fail "soffice cannot convert sof.docx"
fi
/usr/bin/python3 - "$tmp/sof.docx" "$tmp/marks.docx" <<'EOF' || fail "python3-docx disagrees"
import sys
from docx import Document
d = Document(sys.argv[1])
assert len(d.tables) == 4, len(d.tables)
assert len(d.tables[1].rows) == 20, len(d.tables[1].rows)
assert d.tables[1].rows[1].cells[0].text == "21 FEB 2026", d.tables[1].rows[1].cells[0].text
assert d.tables[0].rows[4].cells[3].text == "64,500 MT", d.tables[0].rows[4].cells[3].text
m = Document(sys.argv[2])
texts = [p.text for p in m.paragraphs]
assert "Draft A & B < 12.5 m\nSecond line" in texts, texts
EOF
((fails == 0)) || exit 1
echo "sof_docs: PDF and Word document pass the outside checks"
