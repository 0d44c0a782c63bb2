#!/usr/bin/python3
"""Recounts the hours of rest of `rest_bench --dump` months with numpy and compares them with
the program's evaluation: per-day rest, 7-day rest and length, and the 24-hour and 7-day
non-conformities (date, worst window, value, exception). The timeline across clock changes is
built here anew from the stored days.

    rest_recount.py FILE [--time]     exit 1 naming the first month that differs
"""
import datetime
import json
import sys
import time

import numpy as np


def dates(lo, hi):
    a = datetime.date.fromisoformat(lo) - datetime.timedelta(days=8)
    b = datetime.date.fromisoformat(hi) + datetime.timedelta(days=1)
    out = []
    while a <= b:
        out.append(a.isoformat())
        a += datetime.timedelta(days=1)
    return out


def clock_ok(changes):
    changes = sorted(changes, key=lambda c: c["at"])  # stable, as the stored order on ties
    end = -1
    for c in changes:
        m, at = c["min"], c["at"]
        if m == 0 or m % 30 or not -120 <= m <= 120:
            return None
        k = int(m / 30)
        if (k > 0 and not (at >= 0 and at + k <= 48)) or (k < 0 and not (at + k >= 0 and at <= 48)):
            return None
        if at < end:
            return None
        end = at + k if k > 0 else at
    return changes


def expand(c, x, changes):
    extra = sum(-ch["min"] // 30 for ch in changes if ch["min"] < 0)
    if len(x) != extra:
        default = "".join(c[ch["at"] + ch["min"] // 30:ch["at"]] for ch in changes
                          if ch["min"] < 0 and ch["at"] + ch["min"] // 30 >= 0 and ch["at"] <= len(c))
        if len(default) > len(x):
            x += default[len(x):]
    v, slot, rep = [], [], []
    xi = 0
    nxt = 0

    def repeat(ch):
        nonlocal xi
        k = -ch["min"] // 30
        for j in range(k):
            v.append(x[xi] if xi < len(x) else "0")
            xi += 1
            slot.append(max(0, ch["at"] - k + j))
            rep.append(True)

    i = 0
    while i < 48:
        moved = False
        while nxt < len(changes) and changes[nxt]["at"] <= i:
            ch = changes[nxt]
            nxt += 1
            if ch["min"] > 0:
                if i < ch["at"] + ch["min"] // 30:
                    i = ch["at"] + ch["min"] // 30
                    moved = True
                    break
            else:
                repeat(ch)
        if moved:
            continue
        v.append(c[i])
        slot.append(i)
        rep.append(False)
        i += 1
    for ch in changes[nxt:]:
        if ch["min"] < 0 and ch["at"] == 48:
            repeat(ch)
    return v, slot, rep


def recount(m):
    rules, lo, hi = m["rules"], m["lo"], m["hi"]
    ds = dates(lo, hi)
    v, slot, rep, di, st, has = [], [], [], [], [], []
    for k, d in enumerate(ds):
        st.append(len(v))
        day = m["days"].get(d)
        ok = day is not None and len(day["c"]) == 48
        has.append(ok)
        changes = clock_ok(m["clock"].get(d, [])) or []
        extra = sum(-ch["min"] // 30 for ch in changes if ch["min"] < 0)
        c, x = (day["c"], day.get("x", "")) if ok else ("u" * 48, "u" * extra)
        cv, cs, cr = expand(c, x, changes)
        v += cv
        slot += cs
        rep += cr
        di += [k] * len(cv)
    st.append(len(v))
    cells = np.array(v)
    rest = (cells == "0") | (cells == "u")
    exc = rest | ((cells == "2") & rules["excuseDrills"]) | ((cells == "3") & rules["excuseEmerg"])
    P = np.concatenate([[0], np.cumsum(rest)])
    PE = np.concatenate([[0], np.cumsum(exc)])
    U = np.concatenate([[0], np.cumsum(cells == "u")])

    def label(i):
        if i >= len(v):
            return ds[-1] + " 24:00"
        return "%s %02d:%02d%s" % (ds[di[i]], slot[i] // 2, slot[i] % 2 * 30, "*" if rep[i] else "")

    out = {"Rest": {}, "Rest7": {}, "Len": {}}
    for k, d in enumerate(ds):
        if not lo <= d <= hi:
            continue
        a, b = st[k], st[k + 1]
        out["Len"][d] = (b - a) / 2
        if has[k]:
            out["Rest"][d] = int(P[b] - P[a]) / 2
            out["Rest7"][d] = int(P[b] - P[b - 336]) / 2 if b >= 336 and U[b] == U[b - 336] else -1

    issues = []
    ends = np.concatenate([np.arange(st[k] + 1, st[k + 1] + 1) for k in range(len(ds)) if has[k]] or [[]]).astype(int)
    for rule, w, lim in (("r24", 48, rules["min24"]), ("r7", 336, rules["min7"])):
        lc = int(lim * 2)
        e = ends[ends >= w]
        val = P[e] - P[e - w]
        fail = val < lc
        excused = (PE[e] - PE[e - w]) >= lc
        inc = None

        def close():
            if inc and inc["any"]:
                worst = inc["worst"]
                a = worst - w
                if rule == "r7":
                    k = di[worst - 1]
                else:
                    counts = {}
                    for kk in range(di[a], di[worst - 1] + 1):
                        counts[kk] = min(worst, st[kk + 1]) - max(a, st[kk])
                    k = max(counts, key=lambda kk: (counts[kk], kk))
                name = ""
                if inc["allExc"]:
                    span = cells[inc["a"]:inc["b"]]
                    drill = rules["excuseDrills"] and bool((span == "2").any())
                    emerg = rules["excuseEmerg"] and bool((span == "3").any())
                    name = "drill+emerg" if drill and emerg else "drill" if drill else "emerg" if emerg else ""
                issues.append((max(ds[k], lo), label(a), rule, label(worst), inc["val"] / 2, lim, name))

        for idx in range(len(e)):
            ee = int(e[idx])
            if not fail[idx]:
                close()
                inc = None
                continue
            if inc is None or inc["last"] != ee - 1:
                close()
                inc = {"worst": ee, "val": int(val[idx]), "allExc": True, "a": ee - w, "any": False}
            inc["last"] = inc["b"] = ee
            inc["allExc"] = inc["allExc"] and bool(excused[idx])
            if lo <= ds[di[ee - 1]] <= hi and (not inc["any"] or val[idx] < inc["val"]):
                inc.update(any=True, worst=ee, val=int(val[idx]))
        close()
    out["issues"] = sorted(issues)
    return out


def main():
    path = sys.argv[1]
    months = [json.loads(l) for l in open(path, encoding="utf-8")]
    t0 = time.perf_counter()
    got = [recount(m) for m in months]
    spent = time.perf_counter() - t0
    n_issues = 0
    for i, (m, g) in enumerate(zip(months, got)):
        theirs = sorted((x["date"], x["from"], x["rule"], x["to"], x["val"], x["lim"], x.get("exc", ""))
                        for x in m["issues"])
        n_issues += len(theirs)
        for key in ("Rest", "Rest7", "Len"):
            if g[key] != m[key]:
                diff = {d: (g[key].get(d), m[key].get(d)) for d in set(g[key]) | set(m[key])
                        if g[key].get(d) != m[key].get(d)}
                sys.exit(f"month {i}: {key} differs (recount, program): {sorted(diff.items())[:5]}")
        if g["issues"] != theirs:
            sys.exit(f"month {i}: issues differ\n recount {g['issues']}\n program {theirs}")
    if "--time" in sys.argv:
        print(f"  numpy recount: {len(months)} months in {spent * 1000:.1f} ms, "
              f"{spent * 1e6 / len(months):.0f} us per month")
    print(f"rest_recount: {len(months)} months agree ({n_issues} r24/r7 issues)")


if __name__ == "__main__":
    main()
