#!/bin/bash
# The Word reader against python3-docx on files written by python3-docx itself and by
# LibreOffice headless: tab stops, tabs, breaks, trailing blanks and plain tables; the lines and
# the tables of `folder_text_bench docxjson` equal what python3-docx reads from the same file.
# $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bench="$build/folder_text_bench"
[[ -x "$bench" ]] || { echo "folder_docx_outside: $bench missing"; exit 1; }
/usr/bin/python3 -c 'import docx' 2>/dev/null || { echo "folder_docx_outside: python3-docx missing, skipped"; exit 0; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/lo" "$tmp/profile"

/usr/bin/python3 - "$tmp" <<'EOF'
import sys
from docx import Document
from docx.shared import Inches
out = sys.argv[1]
d = Document()
d.add_heading("PRE-ARRIVAL INFORMATION", 1)
p = d.add_paragraph()
p.paragraph_format.tab_stops.add_tab_stop(Inches(2))
p.paragraph_format.tab_stops.add_tab_stop(Inches(4))
p.add_run("Name of vessel\t")
p.add_run("NORDIC STAR")
p = d.add_paragraph("Port:\tSingapore\tETA:\t12.05.2026")
p = d.add_paragraph()
r = p.add_run("First line")
r.add_break()
r.add_text("second line   ")
d.add_paragraph("   ")
d.add_paragraph("Signature of the Master: ________")
t = d.add_table(rows=3, cols=3)
for i, row in enumerate([["Name", "Rank", "Nationality"], ["NORDBERG Karl", "Master", ""],
                         ["Иванов Пётр", "C/O", "RUS"]]):
    for j, v in enumerate(row):
        t.cell(i, j).text = v
d.add_paragraph("Kindly advise any defects.")
d.save(out + "/python.docx")
EOF

# LibreOffice writes the same document again as its own DOCX.
if command -v soffice >/dev/null; then
  soffice -env:UserInstallation="file://$tmp/profile" --headless --convert-to 'docx:MS Word 2007 XML' \
    --outdir "$tmp/lo" "$tmp/python.docx" >/dev/null 2>&1 || true
fi
files=("$tmp/python.docx")
if [[ -s "$tmp/lo/python.docx" ]]; then files+=("$tmp/lo/python.docx"); else echo "folder_docx_outside: no LibreOffice copy"; exit 1; fi

fails=0
for f in "${files[@]}"; do
  "$bench" docxjson "$f" >"$tmp/ours.json"
  /usr/bin/python3 - "$f" "$tmp/ours.json" <<'EOF' || fails=$((fails + 1))
import json, sys
from docx import Document
from docx.oxml.ns import qn
from docx.table import Table
from docx.text.paragraph import Paragraph
doc = Document(sys.argv[1])
lines, tables = [], []
for el in doc.element.body.iterchildren():
    if el.tag == qn("w:p"):
        lines.extend(Paragraph(el, doc).text.rstrip(" ").split("\n"))  # a break ends a line too
    elif el.tag == qn("w:tbl"):
        rows = [[c.text.strip() for c in r.cells] for r in Table(el, doc).rows]
        tables.append(rows)
        lines.extend("\n".join("\t".join(r) for r in rows).split("\n"))
ours = json.load(open(sys.argv[2]))
want = {"lines": lines, "tables": tables}
got = {"lines": ours.get("lines"), "tables": ours.get("tables")}
if got != want:
    print("FAIL", sys.argv[1], "\n ours:", json.dumps(got, ensure_ascii=False), "\n python3-docx:",
          json.dumps(want, ensure_ascii=False))
    sys.exit(1)
print("ok  ", sys.argv[1].rsplit("/", 2)[-2] + "/" + sys.argv[1].rsplit("/", 1)[-1], len(lines), "lines")
EOF
done
[[ $fails -eq 0 ]] || { echo "folder_docx_outside: $fails file(s) differ"; exit 1; }
echo "folder_docx_outside: ${#files[@]} files agree"
