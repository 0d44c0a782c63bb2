#!/usr/bin/python3
"""Agent forms for measuring the fill, set 4: the wording agents use for what a blank asks
(date and time, name and address, Yes/No questions the registers answer, a certificate's
"Issued at / date" line, the port call and the voyage); want.json as in gen1.py, and a want
"A&B" needs both A and B in the blank."""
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

def notice():  # label | answer, the wording of a port agency's pre-arrival notice
    d = wdoc("PRE-ARRIVAL NOTICE")
    rows = [("Name of ship", "k:vessel.name"),
            ("Date and time of arrival", "dt:voyage.eta"),
            ("Expected date and time of departure", "dt:voyage.etd"),
            ("Name and address of the owner", "k:owner.name&k:owner.address"),
            ("Name and address of the operator", "k:manager.name&k:manager.address"),
            ("Position of the ship in the port (berth or anchorage)", "k:voyage.berth"),
            ("Brief particulars of voyage (previous and next ports of call)",
             "k:voyage.last_port&k:voyage.next_port"),
            ("Security level at last port of call", "port:0:level"),
            ("Remarks", "")]
    tab(d, [[l, ""] for l, _ in rows])
    WANT["s4_notice.docx"] = [[f"t:0:{i}:1", w] for i, (_, w) in enumerate(rows)]
    d.save(f"{OUT}/s4_notice.docx")

def notice_ru():  # the bilingual wording in Excel
    wb = openpyxl.Workbook(); ws = wb.active
    ws["A1"] = "УВЕДОМЛЕНИЕ О ПРИХОДЕ / NOTICE OF ARRIVAL"; ws["A1"].font = Font(bold=True)
    rows = [("Название судна / Name of vessel", "k:vessel.name"),
            ("Дата и время прихода (ETA)", "dt:voyage.eta"),
            ("Дата и время отхода (ETD)", "dt:voyage.etd"),
            ("Наименование и адрес судовладельца / Name and address of owner",
             "k:owner.name&k:owner.address"),
            ("Место стоянки (причал или якорная стоянка) / Berth or anchorage", "k:voyage.berth"),
            ("Уровень охраны в последнем порту захода / Security level at last port of call",
             "port:0:level"),
            ("Подпись / Signature", "")]
    for i, (l, _) in enumerate(rows, start=3):
        ws.cell(row=i, column=1, value=l); ws.cell(row=i, column=2).border = GRID
    ws.column_dimensions["A"].width = 60
    WANT["s4_notice_ru.xlsx"] = [[f"B{i}", w] for i, (_, w) in enumerate(rows, start=3)]
    wb.save(f"{OUT}/s4_notice_ru.xlsx")

def questions():  # Yes/No questions the registers answer, boxes after the question
    d = wdoc("SECURITY AND HEALTH QUESTIONNAIRE")
    qs = [(f"Is there an approved SSP on board?   {B} Yes   {B} No", "box:Yes"),
          (f"Does the ship carry a valid ISSC on board?   {B} Yes   {B} No", "box:Yes"),
          (f"Is a valid sanitation certificate carried on board?   {B} Yes   {B} No", "box:No"),
          (f"Has the ship visited an affected area during the voyage?   {B} Yes   {B} No",
           "box:No")]
    base = len(d.paragraphs)
    for x, _ in qs: d.add_paragraph(x)
    WANT["s4_questions.docx"] = [[f"p:{base + k}", w] for k, (_, w) in enumerate(qs)]
    d.save(f"{OUT}/s4_questions.docx")

def questions_xlsx():  # the same questions answered as text in column B
    wb = openpyxl.Workbook(); ws = wb.active; ws["A1"] = "ISPS / HEALTH"; ws["A1"].font = Font(bold=True)
    rows = [("Approved ship security plan (SSP) on board?", "=Yes"),
            ("Valid International Ship Security Certificate on board?", "=Yes"),
            ("Valid ship sanitation certificate carried?", "=No"),
            ("Visit to an affected area within the last 30 days?", "=No")]
    for i, (l, _) in enumerate(rows, start=3):
        ws.cell(row=i, column=1, value=l); ws.cell(row=i, column=2).border = GRID
    ws.column_dimensions["A"].width = 60
    WANT["s4_questions.xlsx"] = [[f"B{i}", w] for i, (_, w) in enumerate(rows, start=3)]
    wb.save(f"{OUT}/s4_questions.xlsx")

def cert_line():  # a certificate named on its line, "Issued at:" and a bare "date:"
    d = wdoc("MARITIME DECLARATION OF HEALTH (EXTRACT)")
    tab(d, [["Name of ship", "", "Port of arrival", ""],
            ["Ship Sanitation Control Exemption Certificate issued at:", "", "date:", ""],
            ["International Ship Security Certificate issued at:", "", "date:", ""],
            ["Date of this declaration", "", "", ""]])
    WANT["s4_certline.docx"] = [
        ["t:0:0:1", "k:vessel.name"], ["t:0:0:3", "k:voyage.port"],
        ["t:0:1:1", "k:health.ssc_place"], ["t:0:1:3", "d:health.ssc_date"],
        ["t:0:2:1", ""], ["t:0:2:3", "d:isps.issc_issued"],
        ["t:0:3:1", "d:doc.date"]]
    d.save(f"{OUT}/s4_certline.docx")

for fn in (notice, notice_ru, questions, questions_xlsx, cert_line): fn()
json.dump(WANT, open(f"{OUT}/want.json", "w"), indent=1, ensure_ascii=False)
print(len(WANT), "forms,", sum(len(v) for v in WANT.values()), "blanks")
