#!/usr/bin/python3
"""Builds the Excel form fixtures of the forms tests.

Run with Debian's python3-openpyxl and LibreOffice installed:
  /usr/bin/python3 make_xlsx_forms.py [outdir]
Writes arrival_form.xlsx (openpyxl: an arrival sheet with typed input cells, a crew list
of five numbered rows with a total and a merged signature block below it, a summary sheet
that refers to the crew list, a print area) and arrival_form_lo.xlsx (the same workbook
saved again by LibreOffice, with shared strings and its own styles).
"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl
from openpyxl.styles import Border, Font, Side
from openpyxl.workbook.defined_name import DefinedName

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))

THIN = Side(style="thin")
BOX = Border(left=THIN, right=THIN, top=THIN, bottom=THIN)


def arrival(ws):
    ws["A1"] = "PRE-ARRIVAL NOTIFICATION"
    ws["A1"].font = Font(bold=True, size=14)
    rows = [
        ("Name of vessel:", "General"),
        ("IMO number:", "General"),
        ("Gross tonnage:", "#,##0"),
        ("Date of arrival:", "mm-dd-yy"),
        ("Call sign:", "General"),
    ]
    for i, (label, fmt) in enumerate(rows, start=3):
        ws.cell(row=i, column=1, value=label)
        c = ws.cell(row=i, column=2)
        c.border = BOX
        c.number_format = fmt
    ws["D10"] = "=LEN(B3)"
    ws.column_dimensions["A"].width = 22
    ws.column_dimensions["B"].width = 24


def crew(ws):
    ws["A1"] = "CREW LIST"
    ws["A1"].font = Font(bold=True, size=14)
    heads = ["No.", "Family name", "Given names", "Rank", "Nationality", "Date of birth"]
    for j, h in enumerate(heads, start=1):
        c = ws.cell(row=3, column=j, value=h)
        c.font = Font(bold=True)
        c.border = BOX
    for i in range(5):
        r = 4 + i
        for j in range(1, len(heads) + 1):
            c = ws.cell(row=r, column=j)
            c.border = BOX
        ws.cell(row=r, column=1, value=i + 1).number_format = "0"
        ws.cell(row=r, column=6).number_format = "dd.mm.yyyy"
    ws["A10"] = "Total crew:"
    ws["B10"] = "=COUNTA(B4:B8)"
    ws["B11"] = "=$B$10*2"
    ws["A12"] = "Signature of master"
    ws.merge_cells("A12:F13")
    for j, w in enumerate([6, 18, 18, 12, 14, 14], start=1):
        ws.column_dimensions[openpyxl.utils.get_column_letter(j)].width = w


def build(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Arrival"
    arrival(ws)
    cl = wb.create_sheet("Crew list")
    crew(cl)
    sm = wb.create_sheet("Summary")
    sm["A1"] = "Crew on board"
    sm["B1"] = "='Crew list'!B10"
    sm["A2"] = "Signature row"
    sm["B2"] = "=ROW('Crew list'!A12)"
    cl.print_area = "A1:F13"
    wb.defined_names.append(DefinedName("CrewTotal", attr_text="'Crew list'!$B$10"))
    wb.properties.creator = "Port Agency"
    wb.properties.created = wb.properties.modified = datetime.datetime(2024, 3, 1, 8, 0, 0)
    wb.save(path)


def main():
    os.makedirs(OUT, exist_ok=True)
    base = os.path.join(OUT, "arrival_form.xlsx")
    build(base)
    tmp = tempfile.mkdtemp()
    try:
        src = os.path.join(tmp, "in", "arrival_form_lo.xlsx")
        os.makedirs(os.path.dirname(src))
        shutil.copy(base, src)
        subprocess.run(
            ["soffice", f"-env:UserInstallation=file://{tmp}/profile", "--headless",
             "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", tmp, src],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.copy(os.path.join(tmp, "arrival_form_lo.xlsx"),
                    os.path.join(OUT, "arrival_form_lo.xlsx"))
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
