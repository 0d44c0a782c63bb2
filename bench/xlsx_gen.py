#!/usr/bin/python3
"""Builds the large Excel form of the workbook benchmark with Debian's python3-openpyxl:

  /usr/bin/python3 bench/xlsx_gen.py OUT.xlsx [ROWS=2000] [COLS=50]

One sheet of ROWS x COLS used cells: a bold title, a block of labels with bordered blanks,
a merged heading, then a filled bordered list whose rows mix names, whole and decimal
numbers, dates and port names, with a merged row every 50 rows; a second sheet repeats the
labels in Russian.
"""
import datetime
import random
import sys

import openpyxl
from openpyxl.styles import Border, Font, PatternFill, Side

out = sys.argv[1]
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
cols = int(sys.argv[3]) if len(sys.argv) > 3 else 50
rnd = random.Random(7)

LABELS = ["Name of vessel:", "IMO number", "Call sign", "Flag", "Port of registry",
          "Gross tonnage", "Date of arrival", "ETA (LT)", "Last port of call", "Master's name"]
LABELS_RU = ["Название судна:", "Номер ИМО", "Позывной", "Флаг", "Порт приписки"]
NAMES = ["Ivanov", "Petrov", "Smith", "Garcia", "Nakamura", "Olsen", "Kowalski", "Silva"]
thin = Side(style="thin")
box = Border(left=thin, right=thin, top=thin, bottom=thin)
fill = PatternFill("solid", fgColor="FFFF99")

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Arrival"
ws["A1"] = "Pre-arrival notification"
ws["A1"].font = Font(bold=True, size=14)
for i, label in enumerate(LABELS):
    ws.cell(row=3 + i, column=1, value=label)
    ws.cell(row=3 + i, column=2).border = box
head = 3 + len(LABELS) + 1
ws.merge_cells(start_row=head, start_column=1, end_row=head, end_column=6)
ws.cell(row=head, column=1, value="VOYAGE RECORD").font = Font(bold=True)
for c in range(1, cols + 1):
    cell = ws.cell(row=head + 1, column=c, value=f"Column {c}")
    cell.border = box
    cell.fill = fill
start = datetime.date(2024, 1, 1)
for r in range(head + 2, rows + 1):
    for c in range(1, cols + 1):
        kind = (r * 7 + c) % 5
        cell = ws.cell(row=r, column=c)
        if kind == 0:
            cell.value = rnd.choice(NAMES)
        elif kind == 1:
            cell.value = rnd.randint(1, 100000)
            cell.number_format = "#,##0"
        elif kind == 2:
            cell.value = round(rnd.uniform(0, 1000), 3)
        elif kind == 3:
            cell.value = start + datetime.timedelta(days=rnd.randint(0, 900))
            cell.number_format = "dd.mm.yyyy"
        else:
            cell.value = f"Port {rnd.randint(1, 400)}"
        cell.border = box
    if r % 50 == 0:
        ws.merge_cells(start_row=r, start_column=1, end_row=r, end_column=3)
ru = wb.create_sheet("Прибытие")
for i, label in enumerate(LABELS_RU):
    ru.cell(row=2 + i, column=1, value=label)
    ru.cell(row=2 + i, column=2).border = box
wb.save(out)
