#!/usr/bin/python3
"""Agent forms for measuring the fill, set 1: each laid out the way port agents lay out
their own Word and Excel forms, with the answer each blank should get on the demo ship.

  gen1.py OUTDIR  -> OUTDIR/<form>.docx|xlsx and OUTDIR/want.json

want.json: form -> list of [locator, want]. Locators: "t:T:R:C" a Word table cell, "p:N" a
Word body paragraph, "A1" an Excel cell. want: "" stays as printed; "=text" that text;
"k:KEY" the ship value of KEY; "d:KEY" the date of KEY; "dt:KEY" its date and time;
"box:OPT" the box of OPT ticked, the others not; "x" a mark (X, ☒, ✓); "crew:I:FIELD", "port:I:FIELD",
"cert:NAME:FIELD" a list row's member; "x:yes|no" an X in the Yes or No column cell.
"""
import json
import os
import sys

import docx
import openpyxl
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Pt
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side

OUT = sys.argv[1]
os.makedirs(OUT, exist_ok=True)
WANT = {}
BOX = "\u2610"
THIN = Side(style="thin")
GRID = Border(left=THIN, right=THIN, top=THIN, bottom=THIN)


def shade(cell, hexcolor="D9D9D9"):
    tcPr = cell._tc.get_or_add_tcPr()
    shd = OxmlElement("w:shd")
    shd.set(qn("w:val"), "clear")
    shd.set(qn("w:color"), "auto")
    shd.set(qn("w:fill"), hexcolor)
    tcPr.append(shd)


def wdoc(title, sub=None):
    d = docx.Document()
    d.core_properties.author = "Agency"
    p = d.add_paragraph()
    p.alignment = WD_ALIGN_PARAGRAPH.CENTER
    r = p.add_run(title)
    r.bold = True
    r.font.size = Pt(14)
    if sub:
        d.add_paragraph(sub)
    return d


def table(d, rows, shade_first_col=False, header=False):
    t = d.add_table(rows=len(rows), cols=max(len(r) for r in rows))
    t.style = "Table Grid"
    for i, row in enumerate(rows):
        for j, text in enumerate(row):
            t.cell(i, j).text = text
            if (shade_first_col and j % 2 == 0 and text) or (header and i == 0):
                shade(t.cell(i, j))
                for r in t.cell(i, j).paragraphs[0].runs:
                    r.bold = True
    return t


# 1. Pre-arrival notice of a port agency: label | blank | label | blank, shaded labels.
def pre_arrival():
    d = wdoc("PRE-ARRIVAL NOTIFICATION", "To be returned to the agent 72 hours before arrival.")
    rows = [
        ["Vessel's name", "", "IMO No.", ""],
        ["Call sign", "", "Flag", ""],
        ["GRT", "", "NRT", ""],
        ["LOA (m)", "", "Beam (m)", ""],
        ["ETA (date / time LT)", "", "Last port", ""],
        ["Next port", "", "Master's name", ""],
        ["Number of crew", "", "Number of passengers", ""],
        ["Agent's ref.", "", "Remarks", ""],
    ]
    table(d, rows, shade_first_col=True)
    d.add_paragraph("")
    d.add_paragraph("Master's signature: ____________________")
    d.save(f"{OUT}/pre_arrival.docx")
    k = ["vessel.name", "vessel.imo", "vessel.callsign", "vessel.flag", "vessel.gt", "vessel.nt",
         "vessel.loa", "vessel.breadth", None, "voyage.last_port", "voyage.next_port",
         "master.name", "voyage.crew_count", "voyage.pax_count", "", ""]
    want = []
    for i, key in enumerate(k):
        r, c = i // 2, 1 + 2 * (i % 2)
        if key is None:
            want.append([f"t:0:{r}:{c}", "dt:voyage.eta"])
        else:
            want.append([f"t:0:{r}:{c}", f"k:{key}" if key else ""])
    WANT["pre_arrival.docx"] = want


# 2. Security information: inline blanks in paragraphs, boxes after the words, ports table.
def security():
    d = wdoc("SHIP PRE-ARRIVAL SECURITY INFORMATION FORM")
    paras = [
        ("Name of ship: ______________________", "k:vessel.name"),
        ("IMO Number: ______________________", "k:vessel.imo"),
        ("Flag State: ______________________", "k:vessel.flag"),
        ("Name of Company Security Officer: ______________________", "k:isps.cso"),
        ("24-hour telephone of CSO: ______________________", "k:isps.cso_phone"),
        ("Ship Security Officer: ______________________", "k:isps.sso"),
    ]
    want = []
    base = len(d.paragraphs)
    for i, (text, w) in enumerate(paras):
        d.add_paragraph(text)
        want.append([f"p:{base + i}", w])
    t = table(d, [
        ["Does the ship have an approved Ship Security Plan on board?", f"Yes {BOX}   No {BOX}"],
        ["Current security level of the ship", f"{BOX} 1   {BOX} 2   {BOX} 3"],
        ["Any ship-to-ship activity during the last 10 port calls?", f"Yes {BOX}   No {BOX}"],
        ["Any security incidents during the last 10 port calls?", f"Yes {BOX}   No {BOX}"],
        ["Any stowaways on board?", f"Yes {BOX}   No {BOX}"],
    ])
    want += [["t:0:0:1", "box:Yes"], ["t:0:1:1", "box:1"], ["t:0:2:1", "box:No"],
             ["t:0:3:1", "box:No"], ["t:0:4:1", "box:No"]]
    d.add_paragraph("Last 10 ports of call (latest first):")
    heads = ["No.", "Port", "Country", "Arrival", "Departure", "Security level"]
    table(d, [heads] + [[""] * 6 for _ in range(10)], header=True)
    for i in range(3):
        want += [[f"t:1:{i + 1}:1", f"port:{i}:port"], [f"t:1:{i + 1}:2", f"port:{i}:country"],
                 [f"t:1:{i + 1}:3", f"port:{i}:arr"], [f"t:1:{i + 1}:4", f"port:{i}:dep"],
                 [f"t:1:{i + 1}:5", f"port:{i}:level"]]
    d.save(f"{OUT}/security.docx")
    WANT["security.docx"] = want


# 3. Crew list in Excel, header block of merged cells, crew table below.
def crew_xlsx():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Crew list"
    ws.merge_cells("A1:G1")
    ws["A1"] = "CREW LIST"
    ws["A1"].font = Font(bold=True, size=14)
    ws["A1"].alignment = Alignment(horizontal="center")
    head = [("A3", "B3", "1.1 Name of ship", "C3", "D3"), ("E3", "E3", "1.2 IMO number", "F3", "G3"),
            ("A4", "B4", "1.3 Call sign", "C4", "D4"), ("E4", "E4", "2. Port of arrival", "F4", "G4"),
            ("A5", "B5", "4. Flag State of ship", "C5", "D5"), ("E5", "E5", "5. Last port of call", "F5", "G5")]
    for a, b, label, c, e in head:
        if a != b:
            ws.merge_cells(f"{a}:{b}")
        ws[a] = label
        ws.merge_cells(f"{c}:{e}")
        ws[c].border = GRID
    heads = ["No.", "Family name", "Given names", "Rank or rating", "Nationality",
             "Date of birth", "Passport No."]
    for j, h in enumerate(heads):
        c = ws.cell(row=7, column=1 + j, value=h)
        c.font = Font(bold=True)
        c.border = GRID
        c.fill = PatternFill("solid", fgColor="DDDDDD")
    for i in range(25):
        for j in range(len(heads)):
            ws.cell(row=8 + i, column=1 + j).border = GRID
    for col, w in zip("ABCDEFG", (6, 18, 18, 22, 14, 14, 16)):
        ws.column_dimensions[col].width = w
    wb.save(f"{OUT}/crew_list.xlsx")
    want = [["C3", "k:vessel.name"], ["F3", "k:vessel.imo"], ["C4", "k:vessel.callsign"],
            ["F4", "k:voyage.port"], ["C5", "k:vessel.flag"], ["F5", "k:voyage.last_port"]]
    for i in range(4):
        r = 8 + i
        want += [[f"B{r}", f"crew:{i}:family"], [f"C{r}", f"crew:{i}:given"],
                 [f"D{r}", f"crew:{i}:rank"], [f"E{r}", f"crew:{i}:nationality"],
                 [f"F{r}", f"crew:{i}:dob"], [f"G{r}", f"crew:{i}:docNo"]]
    WANT["crew_list.xlsx"] = want


# 4. Maritime declaration of health: header lines, questions with Yes / No columns marked X.
def health():
    d = wdoc("MARITIME DECLARATION OF HEALTH")
    t0 = table(d, [
        ["Submitted at the port of", "", "Date", ""],
        ["Name of ship", "", "IMO No.", ""],
        ["Arriving from", "", "Sailing to", ""],
        ["Nationality (flag) of ship", "", "Name of master", ""],
        ["Gross tonnage", "", "Number of crew on board", ""],
    ])
    want = [["t:0:0:1", "k:voyage.port"], ["t:0:0:3", "d:doc.date"], ["t:0:1:1", "k:vessel.name"],
            ["t:0:1:3", "k:vessel.imo"], ["t:0:2:1", "k:voyage.last_port"],
            ["t:0:2:3", "k:voyage.next_port"], ["t:0:3:1", "k:vessel.flag"],
            ["t:0:3:3", "k:master.name"], ["t:0:4:1", "k:vessel.gt"],
            ["t:0:4:3", "k:voyage.crew_count"]]
    d.add_paragraph("Health questions")
    qs = [
        "1. Has any person died on board during the voyage otherwise than as a result of accident?",
        "2. Is there on board or has there been during the voyage any case of disease which you suspect to be of an infectious nature?",
        "3. Has the total number of ill passengers during the voyage been greater than normal/expected?",
        "4. Is there any ill person on board now?",
        "5. Was a medical practitioner consulted?",
        "6. Are you aware of any condition on board which may lead to infection or spread of disease?",
        "7. Has any sanitary measure (e.g. quarantine, isolation, disinfection) been applied on board?",
        "8. Have any stowaways been found on board?",
        "9. Is there a sick animal or pet on board?",
    ]
    table(d, [["Question", "Yes", "No"]] + [[q, "", ""] for q in qs], header=True)
    for i in range(len(qs)):
        want.append([f"t:1:{i + 1}:1", ""])
        want.append([f"t:1:{i + 1}:2", "x"])
    d.add_paragraph("Signature of master: ____________________   Date: ____________")
    d.save(f"{OUT}/health.docx")
    WANT["health.docx"] = want


# 5. Certificates list with the certificates printed in the rows.
def certs():
    d = wdoc("LIST OF SHIP'S CERTIFICATES")
    names = ["Certificate of Registry", "International Tonnage Certificate",
             "Safety Management Certificate", "International Ship Security Certificate",
             "International Load Line Certificate", "IOPP Certificate",
             "Maritime Labour Certificate", "Ship Sanitation Control Exemption Certificate"]
    keyof = ["Certificate of Registry", None, "Safety Management Certificate (SMC)",
             "International Ship Security Certificate (ISSC)", "International Load Line Certificate",
             "IOPP Certificate", "Maritime Labour Certificate (MLC)",
             "Ship Sanitation Control Exemption Certificate"]
    heads = ["No.", "Certificate", "Number", "Issued by", "Date of issue", "Expiry date"]
    rows = [heads] + [[str(i + 1), n, "", "", "", ""] for i, n in enumerate(names)]
    table(d, rows, header=True)
    want = []
    for i, k in enumerate(keyof):
        r = i + 1
        for c, f in ((2, "number"), (3, "issuer"), (4, "issued"), (5, "expires")):
            want.append([f"t:0:{r}:{c}", f"cert:{k}:{f}" if k else ""])
    d.save(f"{OUT}/certs_list.docx")
    WANT["certs_list.docx"] = want


# 6. General declaration: a grid of cells, each a label with room below.
def gen_decl():
    d = wdoc("GENERAL DECLARATION")
    cells = [
        ("1.1 Name and type of ship", "k:vessel.name"), ("1.2 IMO number", "k:vessel.imo"),
        ("1.3 Call sign", "k:vessel.callsign"), ("1.4 Voyage number", "k:voyage.no"),
        ("2. Port of arrival / departure", "k:voyage.port"), ("3. Date - time of arrival / departure", "dt:voyage.eta"),
        ("4. Flag State of ship", "k:vessel.flag"), ("5. Name of master", "k:master.name"),
        ("6. Last port of call / next port of call", "k:voyage.last_port"), ("7. Certificate of registry (port; date; number)", "k:vessel.port_reg"),
        ("9. Gross tonnage", "k:vessel.gt"), ("10. Net tonnage", "k:vessel.nt"),
        ("13. Number of crew", "k:voyage.crew_count"), ("14. Number of passengers", "k:voyage.pax_count"),
        ("15. Remarks", ""), ("16. Signature by master, authorized agent or officer", ""),
    ]
    t = d.add_table(rows=len(cells) // 2, cols=2)
    t.style = "Table Grid"
    want = []
    for i, (label, w) in enumerate(cells):
        c = t.cell(i // 2, i % 2)
        c.text = label
        c.add_paragraph("")
        want.append([f"t:0:{i // 2}:{i % 2}", w])
    d.save(f"{OUT}/gen_decl.docx")
    WANT["gen_decl.docx"] = want


# 7. Ballast water reporting form in Excel: label in A, answer in B, units in the labels.
def ballast():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "BWRF"
    ws["A1"] = "BALLAST WATER REPORTING FORM"
    ws["A1"].font = Font(bold=True, size=13)
    rows = [
        ("1. VESSEL INFORMATION", None),
        ("Vessel name", "k:vessel.name"), ("IMO number", "k:vessel.imo"),
        ("Flag", "k:vessel.flag"), ("Call sign", "k:vessel.callsign"),
        ("Gross tonnage", "k:vessel.gt"), ("Owner", "k:owner.name"),
        ("Arrival port", "k:voyage.port"), ("Arrival date", "d:voyage.eta"),
        ("2. BALLAST WATER", None),
        ("Total ballast water capacity (m3)", "k:bw.capacity"),
        ("Total number of ballast tanks on board", "k:bw.tanks_total"),
        ("Total ballast water on board (m3)", "k:bw.on_board"),
        ("Number of tanks in ballast", "k:bw.tanks_ballast"),
        ("Ballast water management plan on board (Yes/No)", "k:bw.bwmp"),
        ("Ballast water management system (make and model)", "k:bw.bwms"),
        ("Responsible officer's name and title", "k:crew.responsible_officer"),
    ]
    want = []
    for i, (label, w) in enumerate(rows, start=3):
        c = ws.cell(row=i, column=1, value=label)
        if w is None:
            c.font = Font(bold=True)
            continue
        ws.cell(row=i, column=2).border = GRID
        want.append([f"B{i}", w])
    ws.column_dimensions["A"].width = 50
    ws.column_dimensions["B"].width = 35
    wb.save(f"{OUT}/ballast.xlsx")
    WANT["ballast.xlsx"] = want


# 8. Bilingual Russian / English questionnaire of a Russian port's agent.
def ru_en():
    d = wdoc("АНКЕТА СУДНА / SHIP'S QUESTIONNAIRE")
    rows = [
        ("Название судна / Name of vessel", "k:vessel.name"),
        ("Флаг / Flag", "k:vessel.flag"),
        ("Порт регистрации / Port of registry", "k:vessel.port_reg"),
        ("Номер ИМО / IMO No.", "k:vessel.imo"),
        ("Позывной / Call sign", "k:vessel.callsign"),
        ("Валовая вместимость / Gross tonnage", "k:vessel.gt"),
        ("Дедвейт, т / Deadweight, t", "k:vessel.dwt"),
        ("Длина, м / LOA, m", "k:vessel.loa"),
        ("Капитан / Master", "k:master.name"),
        ("Судовладелец / Owner", "k:owner.name"),
        ("Ожидаемое время прибытия / ETA", "dt:voyage.eta"),
        ("Последний порт захода / Last port of call", "k:voyage.last_port"),
        ("Количество членов экипажа / Number of crew", "k:voyage.crew_count"),
        ("Примечания / Remarks", ""),
    ]
    table(d, [[l, ""] for l, _ in rows], shade_first_col=True)
    d.save(f"{OUT}/ru_en.docx")
    WANT["ru_en.docx"] = [[f"t:0:{i}:1", w] for i, (_, w) in enumerate(rows)]


# 9. The agent's vessel information sheet: merged labels A:B, a ":" column, answers D:E.
def info_xlsx():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Vessel info"
    ws.merge_cells("A1:E1")
    ws["A1"] = "VESSEL INFORMATION REQUEST"
    ws["A1"].font = Font(bold=True, size=14)
    rows = [
        ("Vessel name", "k:vessel.name"), ("IMO number", "k:vessel.imo"),
        ("MMSI", "k:vessel.mmsi"), ("Call sign", "k:vessel.callsign"),
        ("Flag", "k:vessel.flag"), ("Year built", "k:vessel.year"),
        ("Classification society", "k:vessel.class"), ("P&I club", "k:vessel.pi"),
        ("Owners", "k:owner.name"), ("Owners' address", "k:owner.address"),
        ("DPA name and phone", "k:company.dpa"), ("Deadweight (mt)", "k:vessel.dwt"),
        ("Summer draft (m)", "k:vessel.draft_summer"), ("Air draft (m)", "k:vessel.air_draft"),
        ("LOA (m)", "k:vessel.loa"), ("Breadth (m)", "k:vessel.breadth"),
        ("Number of holds / hatches", "k:vessel.holds"), ("Cargo gear", "k:vessel.gear"),
        ("Main engine", "k:vessel.engine"), ("Service speed (knots)", "=14.0"),
        ("Agent's remarks", ""),
    ]
    want = []
    for i, (label, w) in enumerate(rows, start=3):
        ws.merge_cells(f"A{i}:B{i}")
        ws[f"A{i}"] = label
        ws[f"C{i}"] = ":"
        ws.merge_cells(f"D{i}:E{i}")
        ws[f"D{i}"].border = GRID
        want.append([f"D{i}", w])
    ws.column_dimensions["A"].width = 28
    ws.column_dimensions["D"].width = 40
    wb.save(f"{OUT}/vessel_info.xlsx")
    WANT["vessel_info.xlsx"] = want


# 10. Ship's stores declaration with a bonded-stores block.
def stores():
    d = wdoc("SHIP'S STORES DECLARATION")
    table(d, [["Name of ship", "", "Port of arrival", ""],
              ["Flag State of ship", "", "Date of arrival", ""]], shade_first_col=True)
    d.add_paragraph("Bonded stores")
    table(d, [["Item", "Quantity"], ["Cigarettes (pcs)", ""], ["Spirits (bottles)", ""],
              ["Beer (cans)", ""], ["Wine (bottles)", ""], ["Cigars (pcs)", ""]], header=True)
    d.save(f"{OUT}/stores.docx")
    WANT["stores.docx"] = [
        ["t:0:0:1", "k:vessel.name"], ["t:0:0:3", "k:voyage.port"], ["t:0:1:1", "k:vessel.flag"],
        ["t:0:1:3", "d:voyage.eta"],
        ["t:1:1:1", "=3,600"], ["t:1:2:1", "=36"], ["t:1:3:1", "=480"], ["t:1:4:1", "=24"],
        ["t:1:5:1", ""]]


# 11. Crew list in Word: header lines as paragraphs, a crew table with passport columns.
def crew_docx():
    d = wdoc("CREW LIST")
    base = len(d.paragraphs)
    lines = [("Name of vessel: ____________________", "k:vessel.name"),
             ("Port of arrival: ____________________", "k:voyage.port"),
             ("Date of arrival: ____________________", "d:voyage.eta")]
    want = []
    for i, (text, w) in enumerate(lines):
        d.add_paragraph(text)
        want.append([f"p:{base + i}", w])
    heads = ["S/N", "Surname", "Given name(s)", "Rank", "Nationality", "Date of birth",
             "Place of birth", "Passport No.", "Passport expiry"]
    table(d, [heads] + [[""] * len(heads) for _ in range(20)], header=True)
    for i in range(3):
        r = i + 1
        for c, f in ((1, "family"), (2, "given"), (3, "rank"), (4, "nationality"), (5, "dob"),
                     (6, "pob"), (7, "docNo"), (8, "docExp")):
            want.append([f"t:0:{r}:{c}", f"crew:{i}:{f}"])
    d.save(f"{OUT}/crew_list.docx")
    WANT["crew_list.docx"] = want


# 12. Husbandry / arrival checklist: label with colon in the cell and the blank beside it,
# with check-box rows in between.
def arrival_check():
    d = wdoc("ARRIVAL CHECKLIST")
    rows = [
        ("Vessel:", "k:vessel.name"), ("ETA:", "dt:voyage.eta"), ("ETB:", "dt:voyage.etb"),
        ("ETD:", "dt:voyage.etd"), ("Purpose of call:", "k:voyage.purpose"),
        ("Cargo B/L number:", "k:voyage.cargo_bl"), ("Shipper:", "k:voyage.shipper"),
        ("Consignee:", "k:voyage.consignee"), ("Dangerous goods on board:", f"box:No"),
        ("Fresh water required (t):", ""), ("Crew changes:", ""),
    ]
    cells = []
    for label, w in rows:
        v = f"{BOX} Yes  {BOX} No" if w.startswith("box:") else ""
        cells.append([label, v])
    table(d, cells)
    d.save(f"{OUT}/arrival_check.docx")
    WANT["arrival_check.docx"] = [[f"t:0:{i}:1", w] for i, (_, w) in enumerate(rows)]


for make in (pre_arrival, security, crew_xlsx, health, certs, gen_decl, ballast, ru_en,
             info_xlsx, stores, crew_docx, arrival_check):
    make()
json.dump(WANT, open(f"{OUT}/want.json", "w"), indent=1, ensure_ascii=False)
print(len(WANT), "forms,", sum(len(v) for v in WANT.values()), "blanks")
