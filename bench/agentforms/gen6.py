#!/usr/bin/python3
"""Agent forms for measuring the fill, set 6: the kinds of blanks of set 4 in other agents'
wording (kept out of the tuning of the fill: a check on wording it was not made on); want.json
as in gen1.py and gen4.py."""
import json, os, sys
import docx, openpyxl
from openpyxl.styles import Border, Font, Side
OUT = sys.argv[1]; os.makedirs(OUT, exist_ok=True)
WANT = {}; B = "\u2610"
T = Side(style="thin"); GRID = Border(left=T, right=T, top=T, bottom=T)

def wdoc(title):
    d = docx.Document(); d.add_paragraph().add_run(title).bold = True; return d
def tab(d, rows):
    t = d.add_table(rows=len(rows), cols=max(len(r) for r in rows)); t.style = "Table Grid"
    for i, row in enumerate(rows):
        for j, x in enumerate(row): t.cell(i, j).text = x
    return t

def particulars():
    d = wdoc("VESSEL PRE-ARRIVAL PARTICULARS")
    rows = [("Vessel", "k:vessel.name"),
            ("Arrival date & time (LT)", "dt:voyage.eta"),
            ("Date and time of departure", "dt:voyage.etd"),
            ("Owner (name and address)", "k:owner.name&k:owner.address"),
            ("Ship manager's name and address", "k:manager.name&k:manager.address"),
            ("Berth / anchorage", "k:voyage.berth"),
            ("Security level in the previous port of call", "port:0:level"),
            ("Previous and next ports of call", "k:voyage.last_port&k:voyage.next_port"),
            ("Agent's remarks", "")]
    tab(d, [[l, ""] for l, _ in rows])
    WANT["s6_particulars.docx"] = [[f"t:0:{i}:1", w] for i, (_, w) in enumerate(rows)]
    d.save(f"{OUT}/s6_particulars.docx")

def checks():
    wb = openpyxl.Workbook(); ws = wb.active; ws["A1"] = "PORT STATE QUESTIONS"; ws["A1"].font = Font(bold=True)
    rows = [("Ship Security Plan approved and on board (Yes/No)", "=Yes"),
            ("ISSC valid (Yes/No)", "=Yes"),
            ("Ship Sanitation Certificate valid and on board (Yes/No)", "=No"),
            ("Has the vessel called at a port in an affected area? (Yes/No)", "=No"),
            ("ISPS level at last port", "port:0:level"),
            ("Anchorage or berth", "k:voyage.berth"),
            ("Fresh water required", "")]
    for i, (l, _) in enumerate(rows, start=3):
        ws.cell(row=i, column=1, value=l); ws.cell(row=i, column=2).border = GRID
    ws.column_dimensions["A"].width = 60
    WANT["s6_checks.xlsx"] = [[f"B{i}", w] for i, (_, w) in enumerate(rows, start=3)]
    wb.save(f"{OUT}/s6_checks.xlsx")

def certs():
    d = wdoc("HEALTH PARTICULARS")
    lines = [("Ship Sanitation Control Exemption Certificate issued at: ______________  "
              "date: ____________", ["k:health.ssc_place", "d:health.ssc_date"]),
             ("Date: ____________", ["d:doc.date"])]
    base = len(d.paragraphs)
    for x, _ in lines: d.add_paragraph(x)
    WANT["s6_certs.docx"] = [[f"p:{base + k}", "&".join(w)] for k, (_, w) in enumerate(lines)]
    d.save(f"{OUT}/s6_certs.docx")

def ru():
    wb = openpyxl.Workbook(); ws = wb.active; ws["A1"] = "ЗАЯВКА НА ЗАХОД"; ws["A1"].font = Font(bold=True)
    rows = [("Название судна", "k:vessel.name"), ("Дата и время прибытия", "dt:voyage.eta"),
            ("Судовладелец (наименование, адрес)", "k:owner.name&k:owner.address"),
            ("Место стоянки судна", "k:voyage.berth"),
            ("Уровень охраны в предыдущем порту", "port:0:level")]
    for i, (l, _) in enumerate(rows, start=3):
        ws.cell(row=i, column=1, value=l); ws.cell(row=i, column=2).border = GRID
    ws.column_dimensions["A"].width = 50
    WANT["s6_ru.xlsx"] = [[f"B{i}", w] for i, (_, w) in enumerate(rows, start=3)]
    wb.save(f"{OUT}/s6_ru.xlsx")

for fn in (particulars, checks, certs, ru): fn()
json.dump(WANT, open(f"{OUT}/want.json", "w"), indent=1, ensure_ascii=False)
print(len(WANT), "forms,", sum(len(v) for v in WANT.values()), "blanks")
