#!/usr/bin/python3
"""Agent forms for measuring the fill, set 2 (want.json as in gen1.py)."""
import json, os, sys
import docx, openpyxl
from docx.shared import Pt
from openpyxl.styles import Border, Font, Side, PatternFill
OUT = sys.argv[1]
os.makedirs(OUT, exist_ok=True)
WANT = {}
B = "\u2610"
THIN = Side(style="thin")
GRID = Border(left=THIN, right=THIN, top=THIN, bottom=THIN)

def wdoc(title):
    d = docx.Document()
    r = d.add_paragraph().add_run(title); r.bold = True; r.font.size = Pt(13)
    return d

def tab(d, rows):
    t = d.add_table(rows=len(rows), cols=max(len(r) for r in rows)); t.style = "Table Grid"
    for i, row in enumerate(rows):
        for j, x in enumerate(row): t.cell(i, j).text = x
    return t

# a. Excel pre-arrival notification, two label/value pairs side by side.
def a():
    wb = openpyxl.Workbook(); ws = wb.active; ws["A1"] = "PRE-ARRIVAL NOTIFICATION"; ws["A1"].font = Font(bold=True, size=14)
    pairs = [("Ship name", "k:vessel.name", "IMO number", "k:vessel.imo"),
             ("Call sign", "k:vessel.callsign", "MMSI", "k:vessel.mmsi"),
             ("Flag", "k:vessel.flag", "Port of registry", "k:vessel.port_reg"),
             ("Gross tonnage", "k:vessel.gt", "Deadweight", "k:vessel.dwt"),
             ("Length overall", "k:vessel.loa", "Beam", "k:vessel.breadth"),
             ("ETA", "dt:voyage.eta", "ETD", "dt:voyage.etd"),
             ("Previous port", "k:voyage.last_port", "Next port", "k:voyage.next_port"),
             ("Cargo on board", "k:voyage.cargo", "Crew on board", "k:voyage.crew_count"),
             ("Agent", "k:agent.name", "Agency reference", "")]
    want = []
    for i, (l1, w1, l2, w2) in enumerate(pairs, start=3):
        ws.cell(row=i, column=1, value=l1); ws.cell(row=i, column=2).border = GRID
        ws.cell(row=i, column=4, value=l2); ws.cell(row=i, column=5).border = GRID
        want += [[f"B{i}", w1], [f"E{i}", w2]]
    wb.save(f"{OUT}/a_prearrival.xlsx"); WANT["a_prearrival.xlsx"] = want

# b. ISPS questionnaire: No. | Question | Answer.
def b():
    d = wdoc("ISPS PRE-ARRIVAL INFORMATION")
    qs = [("Name of ship", "k:vessel.name"), ("IMO number", "k:vessel.imo"),
          ("Port of registry", "k:vessel.port_reg"), ("Current security level", "=1"),
          ("Last port of call", "k:voyage.last_port"),
          ("Date of departure from last port", "d:voyage.last_port_dep"),
          ("Valid ISSC on board (Yes/No)", "=Yes"), ("ISSC issued by", "k:isps.issc_issuer"),
          ("ISSC expiry date", "d:isps.issc_expiry"), ("Name of SSO", "k:isps.sso"),
          ("Name of CSO", "k:isps.cso"), ("Security incidents during last 10 calls", "=No")]
    tab(d, [["No.", "Question", "Answer"]] + [[str(i + 1), q, ""] for i, (q, _) in enumerate(qs)])
    WANT["b_isps.docx"] = [[f"t:0:{i + 1}:2", w] for i, (_, w) in enumerate(qs)]
    d.save(f"{OUT}/b_isps.docx")

# c. Bilingual crew list.
def c():
    d = wdoc("СУДОВАЯ РОЛЬ / CREW LIST")
    heads = ["№", "Фамилия, имя / Surname, name", "Должность / Rank", "Гражданство / Nationality",
             "Дата рождения / Date of birth", "№ паспорта / Passport No."]
    tab(d, [heads] + [[""] * 6 for _ in range(20)])
    want = []
    for i in range(3):
        want += [[f"t:0:{i + 1}:1", f"crew:{i}:family"], [f"t:0:{i + 1}:2", f"crew:{i}:rank"],
                 [f"t:0:{i + 1}:3", f"crew:{i}:nationality"], [f"t:0:{i + 1}:4", f"crew:{i}:dob"],
                 [f"t:0:{i + 1}:5", f"crew:{i}:docNo"]]
    WANT["c_crew_ru.docx"] = want
    d.save(f"{OUT}/c_crew_ru.docx")

# d. Health questions in Excel, answer as text in column B.
def dd():
    wb = openpyxl.Workbook(); ws = wb.active; ws["A1"] = "HEALTH DECLARATION"; ws["A1"].font = Font(bold=True)
    rows = [("Name of ship", "k:vessel.name"), ("Port of arrival", "k:voyage.port"),
            ("Any person died on board during the voyage?", "=No"),
            ("Any case of infectious disease on board?", "=No"),
            ("Any ill person on board now?", "=No"),
            ("Was a medical practitioner consulted?", "=No"),
            ("Any stowaways found on board?", "=No"),
            ("Sick animal or pet on board?", "=No"),
            ("Ship Sanitation Certificate issued at", "k:health.ssc_place"),
            ("Ship Sanitation Certificate date of issue", "d:health.ssc_date"),
            ("Ports visited within last 30 days", "k:voyage.last_port")]
    for i, (l, w) in enumerate(rows, start=3):
        ws.cell(row=i, column=1, value=l); ws.cell(row=i, column=2).border = GRID
    ws.column_dimensions["A"].width = 50
    WANT["d_health.xlsx"] = [[f"B{i}", w] for i, (_, w) in enumerate(rows, start=3)]
    wb.save(f"{OUT}/d_health.xlsx")

# e. One-column table whose cells hold "Label: ______".
def e():
    d = wdoc("SHIP'S PARTICULARS")
    lines = [("Name of vessel: ______________________", "k:vessel.name"),
             ("Type of vessel: ______________________", "k:vessel.type"),
             ("Year of build: ______________________", "k:vessel.year"),
             ("Classification society: ______________________", "k:vessel.class"),
             ("P&I Club: ______________________", "k:vessel.pi"),
             ("Main engine make/type: ______________________", "k:vessel.engine"),
             ("Owner's e-mail: ______________________", "k:owner.email"),
             ("Master's e-mail: ______________________", "k:vessel.email")]
    t = d.add_table(rows=len(lines), cols=1); t.style = "Table Grid"
    for i, (x, _) in enumerate(lines): t.cell(i, 0).text = x
    WANT["e_particulars.docx"] = [[f"t:0:{i}:0", w] for i, (_, w) in enumerate(lines)]
    d.save(f"{OUT}/e_particulars.docx")

# f. Last ports in Excel.
def f():
    wb = openpyxl.Workbook(); ws = wb.active; ws["A1"] = "LAST 10 PORTS OF CALL"; ws["A1"].font = Font(bold=True)
    heads = ["No.", "Port", "Country", "Arrival date", "Departure date", "Security level"]
    for j, h in enumerate(heads, 1):
        c = ws.cell(row=3, column=j, value=h); c.font = Font(bold=True); c.border = GRID
    for i in range(10):
        for j in range(1, 7): ws.cell(row=4 + i, column=j).border = GRID
    want = []
    for i in range(3):
        r = 4 + i
        want += [[f"B{r}", f"port:{i}:port"], [f"C{r}", f"port:{i}:country"], [f"D{r}", f"port:{i}:arr"],
                 [f"E{r}", f"port:{i}:dep"], [f"F{r}", f"port:{i}:level"]]
    WANT["f_ports.xlsx"] = want
    wb.save(f"{OUT}/f_ports.xlsx")

# g. Arrival report: ROB and drafts.
def g():
    d = wdoc("ARRIVAL REPORT")
    rows = [("Vessel", "k:vessel.name"), ("VLSFO ROB (mt)", "k:rob.vlsfo"), ("MGO ROB (mt)", "k:rob.mgo"),
            ("Fresh water ROB (mt)", "k:rob.fw"), ("Lube oil ROB (L)", "=3912"),
            ("Arrival draft fwd (m)", "k:rob.draft_fwd"), ("Arrival draft aft (m)", "k:rob.draft_aft"),
            ("Bunkers required (mt)", ""), ("Master's remarks", "")]
    tab(d, [[l, ""] for l, _ in rows])
    WANT["g_arrival.docx"] = [[f"t:0:{i}:1", w] for i, (_, w) in enumerate(rows)]
    d.save(f"{OUT}/g_arrival.docx")

# h. Russian-only questionnaire in Excel.
def h():
    wb = openpyxl.Workbook(); ws = wb.active; ws["A1"] = "АНКЕТА СУДНА"; ws["A1"].font = Font(bold=True)
    rows = [("Название судна", "k:vessel.name"), ("Флаг", "k:vessel.flag"), ("Номер ИМО", "k:vessel.imo"),
            ("Позывной", "k:vessel.callsign"), ("Год постройки", "k:vessel.year"),
            ("Валовая вместимость", "k:vessel.gt"), ("Чистая вместимость", "k:vessel.nt"),
            ("Дедвейт, т", "k:vessel.dwt"), ("Длина, м", "k:vessel.loa"), ("Ширина, м", "k:vessel.breadth"),
            ("Судовладелец", "k:owner.name"), ("Капитан", "k:master.name"),
            ("Количество членов экипажа", "k:voyage.crew_count"), ("Порт прибытия", "k:voyage.port"),
            ("Ожидаемая дата и время прибытия", "dt:voyage.eta"), ("Примечания", "")]
    for i, (l, w) in enumerate(rows, start=3):
        ws.cell(row=i, column=1, value=l); ws.cell(row=i, column=2).border = GRID
    WANT["h_anketa.xlsx"] = [[f"B{i}", w] for i, (_, w) in enumerate(rows, start=3)]
    wb.save(f"{OUT}/h_anketa.xlsx")

# i. Body paragraphs with dot leaders.
def i_():
    d = wdoc("NOTICE OF ARRIVAL")
    lines = [("Name of ship ........................................", "k:vessel.name"),
             ("Flag ........................................", "k:vessel.flag"),
             ("Expected time of arrival ........................................", "dt:voyage.eta"),
             ("Berth ........................................", "k:voyage.berth"),
             ("Purpose of call ........................................", "k:voyage.purpose"),
             ("Persons on board ........................................", "k:voyage.pob"),
             ("Signature ........................................", "")]
    base = len(d.paragraphs)
    for x, _ in lines: d.add_paragraph(x)
    WANT["i_notice.docx"] = [[f"p:{base + k}", w] for k, (_, w) in enumerate(lines)]
    d.save(f"{OUT}/i_notice.docx")

# j. Crew effects declaration.
def j():
    d = wdoc("CREW'S EFFECTS DECLARATION")
    tab(d, [["Name of ship", "", "Flag State of ship", ""]])
    d.add_paragraph("")
    tab(d, [["No.", "Family name, given names", "Rank or rating", "Effects ineligible for relief from customs duties"]]
        + [[""] * 4 for _ in range(20)])
    want = [["t:0:0:1", "k:vessel.name"], ["t:0:0:3", "k:vessel.flag"]]
    for k in range(3):
        want += [[f"t:1:{k + 1}:1", f"crew:{k}:family"], [f"t:1:{k + 1}:2", f"crew:{k}:rank"],
                 [f"t:1:{k + 1}:3", f"crew:{k}:effects"]]
    WANT["j_effects.docx"] = want
    d.save(f"{OUT}/j_effects.docx")

# k. Certificates in Excel with the names printed in the rows.
def k():
    wb = openpyxl.Workbook(); ws = wb.active; ws["A1"] = "SHIP'S CERTIFICATES"; ws["A1"].font = Font(bold=True)
    heads = ["Certificate", "Number", "Date of issue", "Expiry date"]
    for jj, hh in enumerate(heads, 1):
        c = ws.cell(row=3, column=jj, value=hh); c.font = Font(bold=True); c.border = GRID
    names = [("Certificate of Registry", "Certificate of Registry"),
             ("Safety Management Certificate", "Safety Management Certificate (SMC)"),
             ("International Ship Security Certificate", "International Ship Security Certificate (ISSC)"),
             ("Maritime Labour Certificate", "Maritime Labour Certificate (MLC)")]
    want = []
    for ii, (n, key) in enumerate(names, start=4):
        ws.cell(row=ii, column=1, value=n).border = GRID
        for jj in range(2, 5): ws.cell(row=ii, column=jj).border = GRID
        want += [[f"B{ii}", f"cert:{key}:number"], [f"C{ii}", f"cert:{key}:issued"], [f"D{ii}", f"cert:{key}:expires"]]
    WANT["k_certs.xlsx"] = want
    wb.save(f"{OUT}/k_certs.xlsx")

for fn in (a, b, c, dd, e, f, g, h, i_, j, k): fn()
json.dump(WANT, open(f"{OUT}/want.json", "w"), indent=1, ensure_ascii=False)
print(len(WANT), "forms,", sum(len(v) for v in WANT.values()), "blanks")
