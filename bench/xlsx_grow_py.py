#!/usr/bin/python3
"""Generates the table-growth workbooks and times openpyxl on them: a crew list of ten
numbered rows (4-13) above N rows of formulas and merges, grown to 500 rows with
insert_rows and saved.

  /usr/bin/python3 bench/xlsx_grow_py.py DIR [ROUNDS]   writes DIR/grow20000.xlsx and
  DIR/grow40000.xlsx, then prints openpyxl's times and peak memory for each
"""
import os
import resource
import sys
import time

import openpyxl
from openpyxl.styles import Border, Side

HEADS = ["No.", "Family name", "Given names", "Rank", "Nationality", "Date of birth"]


def build(path, below):
    wb = openpyxl.Workbook(write_only=False)
    ws = wb.active
    ws.title = "Crew"
    ws["A1"] = "CREW LIST"
    box = Border(*(Side(style="thin"),) * 4)
    for j, h in enumerate(HEADS, start=1):
        ws.cell(row=3, column=j, value=h).border = box
    for i in range(10):
        for j in range(1, 7):
            ws.cell(row=4 + i, column=j).border = box
        ws.cell(row=4 + i, column=1, value=i + 1)
    for r in range(15, 15 + below):
        ws.cell(row=r, column=1, value=r)
        ws.cell(row=r, column=2, value=f"=A{r}*2+$A$15")
        ws.cell(row=r, column=3, value=f"row {r}")
        if r % 10 == 0:
            ws.merge_cells(start_row=r, start_column=4, end_row=r, end_column=6)
    wb.save(path)


def grow(path, out):
    wb = openpyxl.load_workbook(path)
    ws = wb["Crew"]
    ws.insert_rows(14, 490)
    for i in range(10, 500):
        ws.cell(row=4 + i, column=1, value=i + 1)
        ws.cell(row=4 + i, column=2, value=f"FAMILY{i}")
    wb.save(out)


def main():
    d = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    for below in (20000, 40000):
        path = os.path.join(d, f"grow{below}.xlsx")
        if not os.path.exists(path):
            build(path, below)
    for below in (20000, 40000):
        path = os.path.join(d, f"grow{below}.xlsx")
        times = []
        for _ in range(rounds):
            t0 = time.perf_counter()
            grow(path, os.path.join(d, "py-out.xlsx"))
            times.append(time.perf_counter() - t0)
        times.sort()
        peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
        print(f"openpyxl load+insert_rows+save, {below} rows below: best {times[0]*1000:.0f} ms, "
              f"median {times[len(times)//2]*1000:.0f} ms, peak RSS {peak:.0f} MiB")


if __name__ == "__main__":
    main()
