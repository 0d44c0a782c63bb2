#!/bin/bash
# The documents module's committed demo forms and sample particulars files: every listed file
# is there and not empty, the legacy pair are OLE compound files, every PDF passes qpdf --check
# and pdfinfo, the Q88 samples have two pages and the scans one, and every Office package opens
# in python-docx or openpyxl. $1: the build folder (unused).
set -euo pipefail
dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../brinmar-docs/demo" && pwd)"
for tool in qpdf pdfinfo file; do
  command -v "$tool" >/dev/null || { echo "demo_forms: $tool missing"; exit 1; }
done
fail=0
bad() { echo "demo_forms: $*"; fail=1; }

forms=(01_ship_particulars.xlsx 02_pre_arrival_notification.docx 03_isps_pre_arrival.docx
  04_fal1_general_declaration.pdf 05_fal5_crew_list.xlsx 06_fal3_ships_stores.xlsx
  07_fal4_crew_effects.docx 08_mdh_health.docx 09_eu_waste_notification.xlsx
  10_ballast_water_report.pdf 11_crew_list_agent.xls 12_vessel_info_request.doc
  13_scanned_pre_arrival_questionnaire.pdf twins/11_crew_list_agent.xlsx
  twins/12_vessel_info_request.docx)
files=()
for f in "${forms[@]}"; do files+=("$dir/demoforms/$f"); done
for f in "Northern Tern - Ship particulars (Q88).pdf" "Northern Tern - Ship particulars.xlsx" \
  "Northern Tern - Vessel data.docx" "Northern Tern - Ship particulars (scan).pdf" \
  "Aurora Gaz - Q88 (LPG carrier).pdf"; do files+=("$dir/testdata/particulars/$f"); done

for f in "${files[@]}"; do
  [[ -s "$f" ]] || { bad "missing or empty: $f"; continue; }
  case "$f" in
  *.xls | *.doc)
    file -b "$f" | grep -q '^Composite Document File V2' || bad "not a compound file: $f" ;;
  *.pdf)
    qpdf --check "$f" >/dev/null 2>&1 || bad "qpdf --check refuses $f"
    pages=$(pdfinfo "$f" 2>/dev/null | sed -n 's/^Pages: *//p')
    want=1
    [[ "$f" == *Q88* ]] && want=2
    [[ "$pages" == "$want" ]] || bad "$f: $pages pages, want $want" ;;
  esac
done

# Debian's Python, which python3-docx and python3-openpyxl install into.
/usr/bin/python3 - "${files[@]}" <<'PY' || fail=1
import sys, docx, openpyxl
ok = True
for f in sys.argv[1:]:
    try:
        if f.endswith(".docx"):
            assert docx.Document(f).paragraphs
        elif f.endswith(".xlsx"):
            wb = openpyxl.load_workbook(f)
            assert len(wb.worksheets) == 1
    except Exception as e:
        print("demo_forms: %s: %s" % (f, e)); ok = False
sys.exit(0 if ok else 1)
PY
# The fill-in form keeps its fields.
grep -aq '/AcroForm' "$dir/demoforms/04_fal1_general_declaration.pdf" || bad "FAL 1 has no form fields"
exit $fail
