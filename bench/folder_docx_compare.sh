#!/bin/bash
# The ship folders' Word reader and classifier beside their peers (optimised build): readDocx of
# a 30-page DOCX written by python3-docx beside python3-docx reading its text and tables, then
# fileClass plus extractCert over 60 KB of English and Russian certificate text beside ripgrep
# running the same field patterns.
#
#   bench/folder_docx_compare.sh [ROUNDS=5 in the environment]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-5}
build=build/bench
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j 6 --target folder_text_bench >/dev/null
bench=$build/folder_text_bench

dir=$(mktemp -d /tmp/brinmar-folderdocx-XXXXXX)
trap 'rm -rf "$dir"' EXIT

# peer <name> command…: milliseconds per run over the rounds.
peer() {
  local name=$1 t0 t1
  shift
  t0=$(date +%s%N)
  for ((i = 0; i < rounds; i++)); do "$@" >/dev/null; done
  t1=$(date +%s%N)
  awk -v n="$name" -v ns=$(((t1 - t0) / rounds)) 'BEGIN { printf "%s: %.1f ms per run\n", n, ns / 1e6 }'
}

# 30 pages: per page a heading, tab-stop lines, paragraphs and a crew table of 20 rows.
/usr/bin/python3 - "$dir/30pages.docx" <<'EOF'
import random, sys
from docx import Document
from docx.enum.text import WD_BREAK
from docx.shared import Inches
rnd = random.Random(5)
words = "vessel master crew certificate survey valid until port arrival documents passport".split()
d = Document()
for page in range(30):
    d.add_heading(f"Section {page + 1}: crew and certificates", 1)
    for k in range(6):
        p = d.add_paragraph()
        p.paragraph_format.tab_stops.add_tab_stop(Inches(2.5))
        p.add_run(f"Item {k}:\t" + " ".join(rnd.choice(words) for _ in range(8)))
    for k in range(4):
        d.add_paragraph(" ".join(rnd.choice(words) for _ in range(40)))
    t = d.add_table(rows=21, cols=6)
    for j, h in enumerate(["Name", "Rank", "Nationality", "Date of birth", "Passport No", "Expiry"]):
        t.cell(0, j).text = h
    for i in range(1, 21):
        for j, v in enumerate([f"SEAFARER{i} Name", "AB", "NOR", f"{rnd.randint(1, 28):02d}.05.1980",
                               f"P{rnd.randint(1000000, 9999999)}", "01.02.2030"]):
            t.cell(i, j).text = v
    d.add_paragraph().add_run().add_break(WD_BREAK.PAGE)
d.save(sys.argv[1])
EOF
cat >"$dir/pydocx.py" <<'EOF'
import sys
from docx import Document
from docx.oxml.ns import qn
from docx.table import Table
from docx.text.paragraph import Paragraph
doc = Document(sys.argv[1])
lines, tables = [], []
for el in doc.element.body.iterchildren():
    if el.tag == qn("w:p"):
        lines.append(Paragraph(el, doc).text)
    elif el.tag == qn("w:tbl"):
        rows = [[c.text.strip() for c in r.cells] for r in Table(el, doc).rows]
        tables.append(rows)
print(len(lines), len(tables))
EOF
echo "== $(stat -c %s "$dir/30pages.docx") bytes of DOCX, 30 pages"
"$bench" docx "$dir/30pages.docx" "$((rounds * 4))"
peer "python3-docx text and tables" /usr/bin/python3 "$dir/pydocx.py" "$dir/30pages.docx"

# 60 KB of certificate text in both languages.
/usr/bin/python3 - "$dir/certs.txt" <<'EOF'
import random, sys
rnd = random.Random(11)
en = ["CARGO SHIP SAFETY RADIO CERTIFICATE", "Certificate No.: SR-{n}-{m:02d}{d:02d}",
      "This certificate is valid until {d} {mon} {y}", "Issued at Piraeus on {d:02d}/{m:02d}/{y}",
      "ENDORSEMENT FOR PERIODICAL SURVEYS", "{k} periodical survey   Place: Busan   Date: {d} {mon} {y}",
      "IMO Number: 98{n}43  Distinctive number or letters: Z7UZ3", "Anniversary date: {d} {month}",
      "under the authority of the Government of the Marshall Islands by Nordic Register",
      "Gross tonnage: 36,412  Port of registry: Majuro"]
ru = ["СВИДЕТЕЛЬСТВО О ПРАВЕ ПЛАВАНИЯ ПОД ГОСУДАРСТВЕННЫМ ФЛАГОМ", "Действительно до {d:02d}.{m:02d}.{y}",
      "Дата выдачи {d} {rmon} {y} г.", "Свидетельство № МК-{n}", "годовщина {d} {rmon}",
      "Капитан порта подтверждает соответствие требованиям конвенции"]
mons = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
months = ["January", "February", "March", "April", "May", "June", "July", "August", "September",
          "October", "November", "December"]
rmons = ["января", "февраля", "марта", "апреля", "мая", "июня", "июля", "августа", "сентября",
         "октября", "ноября", "декабря"]
out = []
while sum(len(s.encode()) + 1 for s in out) < 60_000:
    m = rnd.randint(1, 12)
    v = dict(d=rnd.randint(1, 28), m=m, y=rnd.randint(2020, 2032), n=rnd.randint(100, 999),
             mon=mons[m - 1], month=months[m - 1], rmon=rmons[m - 1], k=rnd.choice(["1st", "2nd", "3rd"]))
    out.append(rnd.choice(en + ru).format(**v))
open(sys.argv[1], "w").write("\n".join(out))
EOF
echo "== fileClass + extractCert over $(stat -c %s "$dir/certs.txt") bytes of English and Russian text"
"$bench" extract "$dir/certs.txt" "$((rounds * 4))"
mapfile -t pats < <("$bench" fieldpatterns)
args=()
for p in "${pats[@]}"; do args+=(-e "$p"); done
echo "ripgrep: $(rg --count-matches "${args[@]}" "$dir/certs.txt") matches of the ${#pats[@]} field patterns"
peer "rg --count-matches (the ${#pats[@]} field patterns)" rg --count-matches "${args[@]}" "$dir/certs.txt"
