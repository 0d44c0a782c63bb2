#!/usr/bin/python3
"""openpyxl opening the same workbook as xlsx_open, for comparison: the time of load_workbook
alone and of load_workbook with every cell's value read (wall clock and CPU), and the
process's peak resident memory after them.

  /usr/bin/python3 bench/xlsx_open.py FILE.xlsx [ROUNDS]
"""
import resource
import sys
import time

import openpyxl

path = sys.argv[1]
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5


def read_all(wb):
    n = 0
    for ws in wb.worksheets:
        for row in ws.iter_rows(values_only=True):
            n += sum(v is not None for v in row)
    return n


def timed(fn):
    times, cpu = [], []
    for _ in range(rounds):
        t0, c0 = time.perf_counter(), time.process_time()
        fn()
        times.append(time.perf_counter() - t0)
        cpu.append(time.process_time() - c0)
    times.sort()
    cpu.sort()
    return (f"best {times[0] * 1000:.1f} ms, median {times[len(times) // 2] * 1000:.1f} ms, "
            f"CPU best {cpu[0] * 1000:.1f} ms")


load = timed(lambda: openpyxl.load_workbook(path))
both = timed(lambda: read_all(openpyxl.load_workbook(path)))
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
print(f"openpyxl {openpyxl.__version__} load_workbook: {load}")
print(f"openpyxl load_workbook + every cell read: {both}, peak RSS {peak:.1f} MiB")
