#!/usr/bin/python3
"""Builds the agents' form layouts of the fill table test: one small Word or Excel form per
layout, as agents lay them out.

Run with Debian's python3-docx and python3-openpyxl installed:
  /usr/bin/python3 make_agent_forms.py [outdir]
Writes the forms named in agent_forms.json (whose expectations the C++ test and the script
test both read) beside this file.
"""
import datetime
import os
import sys

import docx
import openpyxl
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from openpyxl.styles import Border, Font, Side

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))

THIN = Side(style="thin")
BOX = Border(left=THIN, right=THIN, top=THIN, bottom=THIN)
STAMP = datetime.datetime(2024, 3, 1, 8, 0, 0)


def word(title):
    doc = docx.Document()
    cp = doc.core_properties
    cp.author = cp.last_modified_by = "Port Agency"
    cp.title = ""
    cp.created = cp.modified = STAMP
    cp.revision = 1
    doc.add_paragraph().add_run(title).bold = True
    return doc


def grid(doc, rows, cols):
    t = doc.add_table(rows=rows, cols=cols)
    t.style = "Table Grid"
    return t


def rows_table(doc, rows):
    """A table of the given rows of cell texts."""
    t = grid(doc, len(rows), len(rows[0]))
    for i, row in enumerate(rows):
        for j, text in enumerate(row):
            t.cell(i, j).text = text
    return t


def dot_leader(path):
    doc = word("PRE-ARRIVAL INFORMATION")
    rows_table(doc, [
        ["1.1 Name of ship ..........", ""],
        ["1.2 IMO No. ..........", ""],
        ["1.3 Call sign ________", ""],
        ["1.4 Flag ..........", ""],
        ["1.5 Gross tonnage ..........", ""],
    ])
    doc.save(path)


def cell_top(path):
    """General declaration: each cell a label on top with room (or a rule) below it."""
    doc = word("GENERAL DECLARATION")
    t = grid(doc, 3, 2)
    cells = [
        ("1.1 Name of ship", ["", ""]),
        ("1.2 IMO number", ["", ""]),
        ("2. Port of arrival", ["", ""]),
        ("3. Flag State of ship", ["__________________"]),
        ("4. Name of master", ["", ""]),
        ("5. Call sign", [""]),
    ]
    for i, (label, below) in enumerate(cells):
        c = t.cell(i // 2, i % 2)
        c.text = label
        for b in below:
            c.add_paragraph(b)
    doc.save(path)


def colon(path):
    doc = word("VESSEL DETAILS")
    rows_table(doc, [
        ["Vessel name", ":", ""],
        ["IMO number", ":", ""],
        ["Call sign", ":", ""],
        ["Port of registry", ":", ""],
        ["Net tonnage", ":", ""],
    ])
    doc.save(path)


def certs(path):
    doc = word("SHIP'S CERTIFICATES")
    heads = ["Certificate", "Number", "Date of issue", "Place of issue", "Issued by", "Valid until"]
    rows_table(doc, [heads] + [[""] * len(heads) for _ in range(10)])
    doc.add_paragraph("Dates as dd.mm.yyyy, e.g. 01.02.2024")
    doc.save(path)


def yes_no(path):
    doc = word("SECURITY AND HEALTH QUESTIONS")
    rows_table(doc, [
        ["Is any person on board ill?", "\u2610 Yes \u2610 No"],
        ["Security level of the ship", "\u2610 1 \u2610 2 \u2610 3"],
        ["Ship-to-ship activity during the last 10 calls", "\u2610 Yes \u2610 No"],
        ["Dangerous goods on board", "\u2610 Yes \u2610 No"],
        ["Repairs planned during the port stay", "\u2610 Yes \u2610 No"],
    ])
    doc.save(path)


def labels(path):
    doc = word("VESSEL PARTICULARS")
    rows_table(doc, [
        ["AGENT'S REF. NO.", ""],
        ["Agent's remarks", ""],
        ["Security level at last port of call", ""],
        ["Ожидаемое время прибытия (ETA)", ""],
        ["Name and address of owner", ""],
        ["Name of master", ""],
        ["Nationality", ""],
        ["Дедвейт, т", ""],
        ["Signature of master", ""],
        ["Ship's stamp", ""],
        ["Name and address of ISM manager", ""],
        ["Date and time of arrival", ""],
        ["Date of issue", ""],
        ["Fresh water required, t", ""],
        ["Crew changes", ""],
    ])
    doc.save(path)


def cert_rows(path):
    """A certificates list that names the certificates asked for in its rows."""
    doc = word("LIST OF CERTIFICATES")
    heads = ["No.", "Certificate", "Number", "Place of issue", "Issued by", "Date of issue",
             "Valid until"]
    names = ["Certificate of Registry", "International Tonnage Certificate",
             "Safety Management Certificate", "Ship Sanitation Control Exemption Certificate"]
    rows_table(doc, [heads] + [[str(i + 1), n] + [""] * 5 for i, n in enumerate(names)])
    doc.save(path)


def boxes_after(path):
    """Boxes after their options, in a cell beside the question and inline after it."""
    doc = word("PRE-ARRIVAL QUESTIONS")
    rows_table(doc, [
        ["Does the ship have an approved Ship Security Plan?", "Yes \u2610   No \u2610"],
        ["Any ship-to-ship activity during the last 10 port calls?", "Yes \u2610   No \u2610"],
        ["Repairs planned during the port stay", "Yes \u2610   No \u2610"],
    ])
    doc.add_paragraph("Any stowaways on board?  Yes \u2610  No \u2610")
    doc.save(path)


def stores(path):
    """A bonded-stores block: a header row over article | quantity rows."""
    doc = word("SHIP'S STORES DECLARATION")
    rows_table(doc, [["Item", "Quantity"], ["Cigarettes (pcs)", ""], ["Spirits (bottles)", ""],
                     ["Beer (cans)", ""], ["Wine (bottles)", ""], ["Cigars (pcs)", ""]])
    doc.save(path)


def book(title):
    wb = openpyxl.Workbook()
    wb.properties.creator = "Port Agency"
    wb.properties.created = wb.properties.modified = STAMP
    ws = wb.active
    ws.title = "Form"
    ws["A1"] = title
    ws["A1"].font = Font(bold=True, size=14)
    ws.column_dimensions["A"].width = 40
    ws.column_dimensions["C"].width = 30
    return wb, ws


def units(path):
    wb, ws = book("VESSEL PARTICULARS")
    ws["A3"], ws["B3"], ws["C3"] = "Item", "Unit", "Answer"
    for c in ("A3", "B3", "C3"):
        ws[c].font = Font(bold=True)
    rows = [
        ("Name of vessel", ""),
        ("Deadweight", "mt"),
        ("Length overall", "m"),
        ("Main engine power", "kW"),
        ("Date of arrival", "dd.mm.yyyy"),
        ("Dangerous goods on board", "Yes/No"),
        ("Breadth", "m"),
    ]
    for i, (label, unit) in enumerate(rows, start=4):
        ws.cell(row=i, column=1, value=label)
        if unit:
            ws.cell(row=i, column=2, value=unit)
        ws.cell(row=i, column=3).border = BOX
    wb.save(path)


def xcerts(path):
    wb, ws = book("CERTIFICATES")
    heads = ["Certificate", "Number", "Date of issue", "Issued by", "Valid until"]
    for j, h in enumerate(heads, start=1):
        c = ws.cell(row=3, column=j, value=h)
        c.font = Font(bold=True)
        c.border = BOX
    for i in range(10):
        for j in range(1, len(heads) + 1):
            ws.cell(row=4 + i, column=j).border = BOX
    wb.save(path)


def xboxes(path):
    wb, ws = book("PRE-ARRIVAL QUESTIONS")
    rows = [
        ("Is any person on board ill?", "\u2610 Yes \u2610 No", None),
        ("Security level of the ship", "\u2610 1 \u2610 2 \u2610 3", None),
        ("Repairs planned during the port stay", "\u2610 Yes \u2610 No", None),
        ("Vessel name", ":", ""),
        ("Дедвейт, т", None, None),
        ("Length overall, m", None, None),
        ("Мощность главного двигателя, кВт", None, None),
    ]
    for i, (label, b, c) in enumerate(rows, start=3):
        ws.cell(row=i, column=1, value=label)
        if b is not None:
            ws.cell(row=i, column=2, value=b)
        if b is None or c is not None:
            ws.cell(row=i, column=3 if c is not None else 2).border = BOX
    wb.save(path)


def xcert_rows(path):
    """The certificates list of certs.xlsx with the certificates named in its rows."""
    wb, ws = book("CERTIFICATES")
    heads = ["Certificate", "Number", "Date of issue", "Expiry date"]
    for j, h in enumerate(heads, start=1):
        c = ws.cell(row=3, column=j, value=h)
        c.font = Font(bold=True)
        c.border = BOX
    names = ["Certificate of Registry", "Safety Management Certificate",
             "International Tonnage Certificate", "Maritime Labour Certificate"]
    for i, name in enumerate(names, start=4):
        ws.cell(row=i, column=1, value=name).border = BOX
        for j in range(2, len(heads) + 1):
            ws.cell(row=i, column=j).border = BOX
    wb.save(path)


def crew_ru(path):
    """A crew list whose headers are in two languages, its numbers' header a sign."""
    doc = word("СУДОВАЯ РОЛЬ / CREW LIST")
    heads = ["№", "Фамилия, имя / Surname, name", "Должность / Rank", "Гражданство / Nationality"]
    rows_table(doc, [heads] + [[""] * len(heads) for _ in range(5)])
    doc.save(path)


def xstores(path):
    """Bonded stores with a unit column of the stores' own units."""
    wb, ws = book("BONDED STORES")
    ws["A3"], ws["B3"], ws["C3"] = "Article", "Unit", "Quantity"
    for i, (article, unit) in enumerate(
            [("Cigarettes", "pcs"), ("Spirits", "bottles"), ("Beer", "cans"), ("Tobacco", "kg")],
            start=4):
        ws.cell(row=i, column=1, value=article)
        ws.cell(row=i, column=2, value=unit)
        ws.cell(row=i, column=3).border = BOX
    wb.save(path)


def reply_sheet(path, title, heads, rows):
    """A header row naming the reply column, a bordered grid, and between question and reply
    a column of units or hints left empty on some rows."""
    wb, ws = book(title)
    for j, h in enumerate(heads, start=1):
        c = ws.cell(row=3, column=j, value=h)
        c.font = Font(bold=True)
        c.border = BOX
    for i, (label, hint) in enumerate(rows, start=4):
        ws.cell(row=i, column=1, value=label).border = BOX
        ws.cell(row=i, column=2, value=hint or None).border = BOX
        ws.cell(row=i, column=3).border = BOX
    wb.save(path)


def reply_hints(path):
    reply_sheet(path, "PRE-ARRIVAL QUESTIONNAIRE", ["Question", "Unit / format", "Your reply"], [
        ("Name of vessel", ""),
        ("IMO number", "7 digits"),
        ("Deadweight", "mt"),
        ("Flag", ""),
        ("Date of arrival", "dd.mm.yyyy"),
        ("Call sign", ""),
    ])


def reply_ru(path):
    reply_sheet(path, "АНКЕТА СУДНА", ["Вопрос", "Ед. изм.", "Ответ"], [
        ("Название судна", ""),
        ("Номер ИМО", ""),
        ("Дедвейт", "т"),
        ("Флаг", ""),
        ("Длина", "м"),
        ("Позывной", ""),
    ])


FORMS = {
    "dot_leader.docx": dot_leader,
    "cell_top.docx": cell_top,
    "colon.docx": colon,
    "certs.docx": certs,
    "yes_no.docx": yes_no,
    "labels.docx": labels,
    "units.xlsx": units,
    "certs.xlsx": xcerts,
    "boxes.xlsx": xboxes,
    "cert_rows.docx": cert_rows,
    "boxes_after.docx": boxes_after,
    "stores.docx": stores,
    "cert_rows.xlsx": xcert_rows,
    "crew_ru.docx": crew_ru,
    "stores.xlsx": xstores,
    "reply_hints.xlsx": reply_hints,
    "reply_ru.xlsx": reply_ru,
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, make in FORMS.items():
        make(os.path.join(OUT, name))
