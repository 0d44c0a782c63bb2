"""Times Python's json load and dump (two-space indent, sorted keys) of a learning.json.

    learn_json.py LEARNING.json [ROUNDS]
"""
import json
import sys
import time

path = sys.argv[1]
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 50
data = open(path, "rb").read()


def times(fn):
    out = []
    for _ in range(rounds):
        t = time.perf_counter()
        fn()
        out.append((time.perf_counter() - t) * 1000)
    out.sort()
    return out[len(out) // 2], out[min(len(out) - 1, round(0.99 * (len(out) - 1)))]


doc = json.loads(data)
load = times(lambda: json.loads(data))
dump = times(lambda: json.dumps(doc, indent=2, sort_keys=True, ensure_ascii=False))
print(f"python json: {len(data)} bytes ({rounds} rounds)")
print(f"  load: p50 {load[0]:.2f} ms, p99 {load[1]:.2f} ms")
print(f"  dump: p50 {dump[0]:.2f} ms, p99 {dump[1]:.2f} ms")
