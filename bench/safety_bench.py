#!/usr/bin/python3
"""The drill plan, the quarter-of-the-crew rule and the appliance register as shown, computed
from crew.json, drills.json and lsa.json the way the program does, with dateutil's month
arithmetic.

  safety_bench.py DIR TODAY                 prints the answers as one JSON line
  safety_bench.py DIR TODAY --check FILE    compares them with the program's (safety_bench --run)
  safety_bench.py DIR TODAY --time          times the three computations
"""
import datetime
import json
import sys
import time

from dateutil.relativedelta import relativedelta

DRILL_RANK = {"overdue": 0, "due": 1, "never": 2, "ok": 3, "off": 4}
LSA_RANK = {"overdue": 0, "defect": 1, "due": 2, "ashore": 3, "nodate": 4, "ok": 5}


def ymd(s):
    try:
        if len(s) != 10:
            return None
        return datetime.date.fromisoformat(s)
    except ValueError:
        return None


def add_months(s, n):
    d = ymd(s)
    return "" if d is None else (d + relativedelta(months=n)).isoformat()


def days_between(a, b):
    da, db = ymd(a), ymd(b)
    return 0 if da is None or db is None else (db - da).days


def plan(drills, crew, today):
    latest = {}
    for r in drills["recs"]:
        l = latest.get(r["type"])
        if l is None or r["date"] > l["date"]:
            latest[r["type"]] = r
    rows = []
    for t in drills["types"]:
        row = {"key": t["key"], "level": "never", "last": "", "lastId": "", "next": "", "days": 0,
               "missed": []}
        r = latest.get(t["key"])
        if r is not None:
            row["last"], row["lastId"] = r["date"], r["id"]
            row["next"] = add_months(r["date"], t["months"])
            row["days"] = days_between(today, row["next"])
            near = 7 if t["months"] < 2 else 14
            row["level"] = "overdue" if row["days"] < 0 else "due" if row["days"] <= near else "ok"
            att = set(r["att"])
            row["missed"] = [m["id"] for m in crew if m["id"] not in att]
        if not t["on"]:
            row["level"] = "off"
        rows.append(row)
    rows.sort(key=lambda r: (DRILL_RANK[r["level"]], r["next"]))
    return rows


def rule25(drills, crew, today):
    cut = add_months(today, -1)
    latest = {}
    for r in drills["recs"]:
        if r["type"] not in ("abandon", "fire"):
            continue
        for p in r["att"]:
            d = latest.setdefault(p, {"abandon": "", "fire": ""})
            d[r["type"]] = max(d[r["type"]], r["date"])
    missed = []
    for m in crew:
        d = latest.get(m["id"])
        if d is None or d["abandon"] < cut or d["fire"] < cut:
            missed.append(m["id"])
    share = len(missed) / len(crew) if crew else 0
    return {"missed": missed, "share": share, "active": bool(drills["recs"]) and share > 0.25}


def due_level(today, nxt, months, soon):
    if not nxt:
        return "nodate"
    d = days_between(today, nxt)
    if d < 0:
        return "overdue"
    w = months * 30 // 6 if months > 0 else soon
    w = min(max(w, 7), soon)
    return "ok" if d > w else "due"


def items_out(lsa, today):
    out = []
    for it in lsa["items"]:
        o = {"id": it["id"], "name": it["name"], "level": "ok", "next": "", "days": 0, "tasks": []}
        for t in it["tasks"]:
            if t.get("due"):
                nxt = t["due"]
            elif t.get("last") and t["months"] > 0:
                nxt = add_months(t["last"], t["months"])
            else:
                nxt = ""
            level = due_level(today, nxt, t["months"], lsa["dueSoon"])
            days = days_between(today, nxt) if nxt else 0
            o["tasks"].append([level, nxt, days])
            if LSA_RANK[level] < LSA_RANK[o["level"]]:
                o["level"] = level
            if nxt and (not o["next"] or nxt < o["next"]):
                o["next"], o["days"] = nxt, days
        if it["status"] == "defect" and LSA_RANK["defect"] < LSA_RANK[o["level"]]:
            o["level"] = "defect"
        if it["status"] == "ashore" and LSA_RANK["ashore"] < LSA_RANK[o["level"]]:
            o["level"] = "ashore"
        out.append(o)
    # Equal nexts by name; set before empty; earlier first.
    out.sort(key=lambda o: (LSA_RANK[o["level"]], o["next"] == "", o["next"],
                            o["name"].encode()))
    for o in out:
        del o["name"]
    return out


def main():
    folder, today = sys.argv[1], sys.argv[2]
    load = lambda name: json.load(open(f"{folder}/{name}", encoding="utf-8"))
    crew, drills, lsa = load("crew.json"), load("drills.json"), load("lsa.json")
    if "--time" in sys.argv:
        for name, fn in (("plan", lambda: plan(drills, crew, today)),
                         ("rule25", lambda: rule25(drills, crew, today)),
                         ("itemsOut", lambda: items_out(lsa, today))):
            fn()
            n, t0 = 0, time.perf_counter()
            while time.perf_counter() - t0 < 1:
                fn()
                n += 1
            print(f"python {name}: {(time.perf_counter() - t0) / n * 1000:.2f} ms")
        return
    got = {"plan": plan(drills, crew, today), "rule25": rule25(drills, crew, today),
           "items": items_out(lsa, today)}
    if "--check" in sys.argv:
        want = json.load(open(sys.argv[sys.argv.index("--check") + 1], encoding="utf-8"))
        bad = [k for k in got if got[k] != want[k]]
        for k in bad:
            a, b = got[k], want[k]
            i = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), None) \
                if isinstance(a, list) else None
            print(f"{k} differs" + (f" first at {i}: python {a[i]} program {b[i]}" if i is not None else ""))
        if bad:
            sys.exit(1)
        print(f"ok   {len(got['plan'])} plan rows, {len(got['items'])} items and the rule agree")
        return
    print(json.dumps(got))


if __name__ == "__main__":
    main()
