#!/usr/bin/python3
"""Agent forms for measuring the fill, set 3 (want.json as in gen1.py)."""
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
def book(title):
    wb = openpyxl.Workbook(); ws = wb.active; ws["A1"] = title; ws["A1"].font = Font(bold=True, size=13); return wb, ws

def fal1():  # labels on top, merged answer cell below
    wb, ws = book("GENERAL DECLARATION (FAL 1)")
    items = [("1.1 Name and type of ship", "k:vessel.name"), ("1.2 IMO number", "k:vessel.imo"),
             ("1.3 Call sign", "k:vessel.callsign"), ("2. Port of arrival", "k:voyage.port"),
             ("3. Date and time of arrival", "dt:voyage.eta"), ("4. Flag State of ship", "k:vessel.flag"),
             ("5. Name of master", "k:master.name"), ("6. Last port of call", "k:voyage.last_port"),
             ("9. Gross tonnage", "k:vessel.gt"), ("10. Net tonnage", "k:vessel.nt"),
             ("13. Number of crew", "k:voyage.crew_count"), ("14. Number of passengers", "k:voyage.pax_count")]
    want = []
    for k, (label, w) in enumerate(items):
        r = 3 + (k // 2) * 2; c = 1 + (k % 2) * 3
        ws.cell(row=r, column=c, value=label).font = Font(bold=True)
        ws.merge_cells(start_row=r + 1, start_column=c, end_row=r + 1, end_column=c + 1)
        ws.cell(row=r + 1, column=c).border = GRID; ws.cell(row=r + 1, column=c + 1).border = GRID
        want.append([ws.cell(row=r + 1, column=c).coordinate, w])
    wb.save(f"{OUT}/s3_fal1.xlsx"); WANT["s3_fal1.xlsx"] = want

def security():
    d = wdoc("SECURITY QUESTIONNAIRE")
    qs = [("Does the ship have a valid International Ship Security Certificate?", "=Yes"),
          ("Is an approved Ship Security Plan on board?", "=Yes"),
          ("Security level at which the ship is operating", "=1"),
          ("Were any special security measures taken during the last 10 port calls?", "=No"),
          ("Name of Ship Security Officer", "k:isps.sso"),
          ("Company Security Officer and 24 h contact", "k:isps.cso")]
    tab(d, [["Question", "Answer (Yes/No)"]] + [[q, ""] for q, _ in qs])
    WANT["s3_security.docx"] = [[f"t:0:{i + 1}:1", w] for i, (_, w) in enumerate(qs)]
    d.save(f"{OUT}/s3_security.docx")

def crew():
    wb, ws = book("CREW LIST")
    heads = ["Sr.", "Name", "Rank", "Nationality", "D.O.B.", "Passport No.", "Passport Expiry", "Seaman Book No."]
    for j, h in enumerate(heads, 1):
        c = ws.cell(row=3, column=j, value=h); c.font = Font(bold=True); c.border = GRID
    for i in range(22):
        for j in range(1, 9): ws.cell(row=4 + i, column=j).border = GRID
    want = []
    for i in range(3):
        r = 4 + i
        want += [[f"B{r}", f"crew:{i}:family"], [f"C{r}", f"crew:{i}:rank"], [f"D{r}", f"crew:{i}:nationality"],
                 [f"E{r}", f"crew:{i}:dob"], [f"F{r}", f"crew:{i}:docNo"], [f"G{r}", f"crew:{i}:docExp"],
                 [f"H{r}", f"crew:{i}:seamanBook"]]
    wb.save(f"{OUT}/s3_crew.xlsx"); WANT["s3_crew.xlsx"] = want

def vessel():
    d = wdoc("VESSEL PARTICULARS")
    rows = [("Vessel name:", "k:vessel.name"), ("Flag:", "k:vessel.flag"), ("LOA:", "k:vessel.loa"),
            ("Beam:", "k:vessel.breadth"), ("Summer DWT:", "k:vessel.dwt"), ("Summer draft:", "k:vessel.draft_summer"),
            ("Year built:", "k:vessel.year"), ("Class:", "k:vessel.class"), ("P&I:", "k:vessel.pi"),
            ("Owners:", "k:owner.name"), ("Managers:", "=Halvard Ship Management"), ("Agent remarks:", "")]
    tab(d, [[l, ""] for l, _ in rows])
    WANT["s3_vessel.docx"] = [[f"t:0:{i}:1", w] for i, (_, w) in enumerate(rows)]
    d.save(f"{OUT}/s3_vessel.docx")

def bw():
    d = wdoc("BALLAST WATER REPORTING FORM")
    lines = [("Vessel name: ____________________", "k:vessel.name"),
             ("IMO number: ____________________", "k:vessel.imo"),
             ("Total ballast water capacity: __________ m3", "k:bw.capacity"),
             ("Total ballast water on board: __________ m3", "k:bw.on_board"),
             ("Number of ballast tanks on board: __________", "k:bw.tanks_total"),
             ("Ballast water management system installed: ____________________", "k:bw.bwms"),
             ("Responsible officer: ____________________", "k:crew.responsible_officer")]
    base = len(d.paragraphs)
    for x, _ in lines: d.add_paragraph(x)
    WANT["s3_bw.docx"] = [[f"p:{base + k}", w] for k, (_, w) in enumerate(lines)]
    d.save(f"{OUT}/s3_bw.docx")

def health_ru():
    d = wdoc("МОРСКАЯ САНИТАРНАЯ ДЕКЛАРАЦИЯ")
    qs = ["Умер ли кто-либо на борту во время рейса не в результате несчастного случая?",
          "Имеются ли на борту случаи заболевания, которые вы подозреваете как инфекционные?",
          "Имеются ли на борту больные в настоящее время?",
          "Обнаружены ли на борту безбилетники?"]
    tab(d, [["Вопрос", "Да", "Нет"]] + [[q, "", ""] for q in qs])
    want = []
    for i in range(len(qs)):
        want += [[f"t:0:{i + 1}:1", ""], [f"t:0:{i + 1}:2", "x"]]
    WANT["s3_health_ru.docx"] = want
    d.save(f"{OUT}/s3_health_ru.docx")

def ports():
    d = wdoc("LAST TEN PORTS OF CALL")
    heads = ["Port / Country", "Date of arrival", "Date of departure", "ISPS security level", "Special measures"]
    tab(d, [heads] + [[""] * 5 for _ in range(10)])
    want = []
    for i in range(3):
        want += [[f"t:0:{i + 1}:0", f"port:{i}:port"], [f"t:0:{i + 1}:1", f"port:{i}:arr"],
                 [f"t:0:{i + 1}:2", f"port:{i}:dep"], [f"t:0:{i + 1}:3", f"port:{i}:level"]]
    WANT["s3_ports.docx"] = want
    d.save(f"{OUT}/s3_ports.docx")

def stores():
    wb, ws = book("BONDED STORES")
    for j, h in enumerate(["Article", "Unit", "Quantity"], 1):
        c = ws.cell(row=3, column=j, value=h); c.font = Font(bold=True)
    rows = [("Cigarettes", "pcs", "=3,600"), ("Spirits", "bottles", "=36"), ("Beer", "cans", "=480"),
            ("Wine", "bottles", "=24"), ("Tobacco", "kg", "")]
    for i, (a, u, _) in enumerate(rows, start=4):
        ws.cell(row=i, column=1, value=a); ws.cell(row=i, column=2, value=u); ws.cell(row=i, column=3).border = GRID
    wb.save(f"{OUT}/s3_stores.xlsx"); WANT["s3_stores.xlsx"] = [[f"C{i}", w] for i, (_, _, w) in enumerate(rows, start=4)]

def ru_xlsx():
    wb, ws = book("ПРЕДВАРИТЕЛЬНОЕ УВЕДОМЛЕНИЕ / PRE-ARRIVAL NOTICE")
    rows = [("Название судна / Vessel name", "k:vessel.name"), ("Флаг / Flag", "k:vessel.flag"),
            ("ИМО / IMO", "k:vessel.imo"), ("Капитан / Master", "k:master.name"),
            ("Порт назначения / Port of destination", "k:voyage.port"),
            ("Предыдущий порт / Previous port", "k:voyage.last_port"),
            ("Ожидаемое время прибытия / ETA", "dt:voyage.eta"),
            ("Экипаж, чел. / Crew, persons", "k:voyage.crew_count"),
            ("Опасные грузы / Dangerous goods", "=No"), ("Подпись / Signature", "")]
    for i, (l, _) in enumerate(rows, start=3):
        ws.cell(row=i, column=1, value=l); ws.cell(row=i, column=2).border = GRID
    wb.save(f"{OUT}/s3_ru.xlsx"); WANT["s3_ru.xlsx"] = [[f"B{i}", w] for i, (_, w) in enumerate(rows, start=3)]

def isps_boxes():
    d = wdoc("ISPS DECLARATION")
    lines = [(f"Does the ship have a valid ISSC?   {B} YES   {B} NO", "box:YES"),
             (f"Any stowaways on board?   {B} YES   {B} NO", "box:NO"),
             (f"Dangerous goods on board?   {B} YES   {B} NO", "box:NO"),
             (f"Security level:   {B} 1   {B} 2   {B} 3", "box:1")]
    base = len(d.paragraphs)
    for x, _ in lines: d.add_paragraph(x)
    WANT["s3_isps_boxes.docx"] = [[f"p:{base + k}", w] for k, (_, w) in enumerate(lines)]
    d.save(f"{OUT}/s3_isps_boxes.docx")

for fn in (fal1, security, crew, vessel, bw, health_ru, ports, stores, ru_xlsx, isps_boxes): fn()
json.dump(WANT, open(f"{OUT}/want.json", "w"), indent=1, ensure_ascii=False)
print(len(WANT), "forms,", sum(len(v) for v in WANT.values()), "blanks")
