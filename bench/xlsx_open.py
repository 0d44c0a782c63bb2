#!/usr/bin/python3
"""openpyxl opening the same workbook as xlsx_open, for comparison: the time of load_workbook
(wall clock and CPU) and the process's peak resident memory after it.

  /usr/bin/python3 bench/xlsx_open.py FILE.xlsx [ROUNDS]
"""
import resource
import sys
import time

import openpyxl

path = sys.argv[1]
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
times, cpu = [], []
for _ in range(rounds):
    t0, c0 = time.perf_counter(), time.process_time()
    wb = openpyxl.load_workbook(path)
    times.append(time.perf_counter() - t0)
    cpu.append(time.process_time() - c0)
    del wb
times.sort()
cpu.sort()
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
print(f"openpyxl {openpyxl.__version__} load_workbook: best {times[0] * 1000:.1f} ms, "
      f"median {times[len(times) // 2] * 1000:.1f} ms, CPU best {cpu[0] * 1000:.1f} ms, "
      f"peak RSS {peak:.1f} MiB")
