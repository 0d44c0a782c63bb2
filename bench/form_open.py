#!/usr/bin/python3
"""python-docx opening the same form as form_bench, for comparison: the time to open the
file, to open it and have it freed by the cycle collector, to open it and read every paragraph
and table cell text, and to open and save it.

  /usr/bin/python3 bench/form_open.py [FILE.docx] [ROUNDS]
"""
import gc
import io
import os
import sys
import time

import docx

here = os.path.dirname(os.path.abspath(__file__))
path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    here, "..", "brinmar-docs", "forms", "testdata", "form30.docx")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 50


def read_all(d):
    n = 0
    for p in d.paragraphs:
        n += len(p.text)
    for t in d.tables:
        for row in t.rows:
            for c in row.cells:
                n += len(c.text)
    return n


def best(fn):
    times = []
    for _ in range(rounds):
        t0 = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t0)
    times.sort()
    return times[0] * 1000, times[len(times) // 2] * 1000


open_best, open_med = best(lambda: docx.Document(path))


def open_collect():
    d = docx.Document(path)
    del d
    gc.collect()


# The document's parts refer to each other: its tree is freed by the cycle collector, later.
collect_best, collect_med = best(open_collect)
read_best, read_med = best(lambda: read_all(docx.Document(path)))
save_best, save_med = best(lambda: docx.Document(path).save(io.BytesIO()))
print(f"python-docx {docx.__version__ if hasattr(docx, '__version__') else ''} on {path}")
print(f"open:        best {open_best:.2f} ms, median {open_med:.2f} ms")
print(f"open + collect: best {collect_best:.2f} ms, median {collect_med:.2f} ms")
print(f"open + read: best {read_best:.2f} ms, median {read_med:.2f} ms")
print(f"open + save: best {save_best:.2f} ms, median {save_med:.2f} ms")
