#!/bin/bash
# formdump --ship --out on the Excel form fixtures (made by openpyxl and by LibreOffice), checked
# by outside readers: only the sheets and the workbook part change (every other entry byte for
# byte), two writes give the same bytes, openpyxl reads the typed cells and the grown crew list
# with everything below it moved, and LibreOffice's CSV of each sheet shows the values.
# $1: the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$1/formdump"
fixtures=brinmar-docs/forms/testdata
ship="$fixtures/shipfile_crew.json"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

forms="arrival_form arrival_form_lo"
for form in $forms; do
  "$bin" --ship "$ship" --out "$tmp/$form.xlsx" "$fixtures/$form.xlsx" >"$tmp/$form.json"
  "$bin" --ship "$ship" --out "$tmp/$form-again.xlsx" "$fixtures/$form.xlsx" >/dev/null
  cmp -s <(unzip -p "$tmp/$form.xlsx" 'xl/*') <(unzip -p "$tmp/$form-again.xlsx" 'xl/*') ||
    { echo "$form: two writes differ"; exit 1; }
done

soffice -env:UserInstallation="file://$tmp/lo" --headless \
  --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1' \
  --outdir "$tmp" "$tmp/arrival_form.xlsx" "$tmp/arrival_form_lo.xlsx" >/dev/null 2>&1

/usr/bin/python3 - "$tmp" "$fixtures" <<'PY'
import csv, datetime, json, sys, zipfile
import openpyxl
tmp, fixtures = sys.argv[1], sys.argv[2]

def raw_entries(path):
    """Each entry's bytes as they lie in the file: local header, data and any descriptor."""
    data = open(path, "rb").read()
    with zipfile.ZipFile(path) as z:
        infos = sorted(z.infolist(), key=lambda i: i.header_offset)
        ends = [i.header_offset for i in infos[1:]] + [z.start_dir]
    return {i.filename: data[i.header_offset:e] for i, e in zip(infos, ends)}

sheets = {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml"}
for form in ("arrival_form", "arrival_form_lo"):
    before = raw_entries(f"{fixtures}/{form}.xlsx")
    after = raw_entries(f"{tmp}/{form}.xlsx")
    assert list(before) == list(after), (form, list(before), list(after))
    changed = {n for n in before if before[n] != after[n]}
    # The arrival sheet, the grown crew list, the summary that refers to it, the defined names.
    assert changed == sheets | {"xl/workbook.xml"}, (form, changed)
    with zipfile.ZipFile(f"{tmp}/{form}.xlsx") as z:
        assert z.testzip() is None, form
        assert b'fullCalcOnLoad="1"' in z.read("xl/workbook.xml"), form

    places = {p["id"]: p for p in json.load(open(f"{tmp}/{form}.json"))["places"]}
    assert places["x0:B3"]["value"] == "NORDIC STAR", places

    wb = openpyxl.load_workbook(f"{tmp}/{form}.xlsx")
    a = wb["Arrival"]
    assert a["B3"].value == "NORDIC STAR", a["B3"].value
    assert a["B4"].value == "9312345", repr(a["B4"].value)  # General: the IMO number stays text
    assert a["B5"].value == 28450 and type(a["B5"].value) is int, repr(a["B5"].value)
    assert a["B6"].value == datetime.datetime(2025, 3, 16), repr(a["B6"].value)
    c = wb["Crew list"]
    rows = [[x.value for x in r] for r in c.iter_rows(min_row=4, max_row=11, max_col=6)]
    names = ["PETROV", "SMIRNOV", "BORG", "SANTOS", "KOVAL", "REYES", "NOWAK", "DELA CRUZ"]
    assert [r[1] for r in rows] == names, rows
    assert [r[0] for r in rows] == list(range(1, 9)), rows
    assert rows[0][5] == datetime.datetime(1975, 4, 12) and rows[7][5] == datetime.datetime(1979, 12, 31), rows
    assert all(x.border.bottom.style == "thin" for x in c[11][:6]), form + ": new rows lost the borders"
    # Below the list everything moved by three rows; the total keeps the form's own range.
    assert c["A13"].value == "Total crew:" and c["B13"].value == "=COUNTA(B4:B8)", c["B13"].value
    assert c["B14"].value == "=$B$13*2", c["B14"].value
    assert c["A15"].value == "Signature of master", c["A15"].value
    assert [str(m) for m in c.merged_cells.ranges] == ["A15:F16"], c.merged_cells.ranges
    assert c.print_area == ["$A$1:$F$16"] or c.print_area == "'Crew list'!$A$1:$F$16", c.print_area
    assert wb.defined_names["CrewTotal"].attr_text == "'Crew list'!$B$13", wb.defined_names["CrewTotal"].attr_text
    s = wb["Summary"]
    assert s["B1"].value == "='Crew list'!B13" and s["B2"].value == "=ROW('Crew list'!A15)", (s["B1"].value, s["B2"].value)

    def sheet_csv(name):
        return list(csv.reader(open(f"{tmp}/{form}-{name}.csv", encoding="utf-8")))
    ac = sheet_csv("Arrival")
    assert ac[2][1] == "NORDIC STAR" and ac[3][1] == "9312345" and ac[4][1] == "28,450", ac
    assert ac[5][1] in ("3/16/2025", "03-16-25", "16/03/2025"), ac[5]
    cc = sheet_csv("Crew list")
    assert [r[1] for r in cc[3:11]] == names, cc
    assert cc[10][0] == "8" and cc[10][5] == "31.12.1979", cc[10]
    assert cc[12][0] == "Total crew:" and cc[14][0] == "Signature of master", cc
    if form == "arrival_form":  # LibreOffice keeps its own cached results and does not recount
        assert cc[12][1] == "5" and sheet_csv("Summary")[1][1] == "15", (cc[12], sheet_csv("Summary"))
PY
echo "formdump_xlsx: ok"
