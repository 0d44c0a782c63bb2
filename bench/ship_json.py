"""Times Python's json load and dump (two-space indent) of a ship bundle file.

    ship_json.py BUNDLE.json [ROUNDS]
"""
import json
import sys
import time

path = sys.argv[1]
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 50
data = open(path, "rb").read()


def best(fn):
    out = []
    for _ in range(rounds):
        t = time.perf_counter()
        fn()
        out.append(time.perf_counter() - t)
    return min(out) * 1000


doc = json.loads(data)
load = best(lambda: json.loads(data))
dump = best(lambda: json.dumps(doc, indent=2, ensure_ascii=False))
print(f"python json: {len(data)} bytes, load {load:.2f} ms, dump {dump:.2f} ms (best of {rounds})")
