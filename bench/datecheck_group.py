#!/usr/bin/python3
"""Groups the date check's observations as datecheck_bench writes them: certificate numbers by
their number key, persons linked by name, passport and seaman's book keys, and the document
groups of each person with more than one date, timed beside the program's own grouping.

  datecheck_group.py OBS.json [ROUNDS]
"""
import json
import re
import sys
import time

PLACEHOLDERS = {"nil", "tba", "tbc", "none", "null", "нет", "unknown", "notapplicable", "отсутствует"}
NONWORD = re.compile(r"[^\w]|_")
ISO = re.compile(r"^\d{4}-\d{2}-\d{2}$")


def key_norm(s):
    return NONWORD.sub("", s or "").lower()


def doc_key(s):
    k = key_norm(s)
    if len(k) <= 3 or not k.strip("0") or k in PLACEHOLDERS:
        return ""
    return k


def name_set_key(family, given):
    words = [key_norm(w) for part in (family or "", given or "") for w in part.split()]
    return " ".join(sorted(w for w in words if w))


def person_keys(o):
    keys = set()
    if "crew" in o:
        m = o["crew"]
        n, pp, sb = name_set_key(m.get("family"), m.get("given")), doc_key(m.get("docNo")), doc_key(m.get("seamanBook"))
    else:
        d = o["doc"]
        n = name_set_key(d.get("family"), d.get("given")) or name_set_key(d.get("person"), "")
        num = d.get("number", "")
        pp = doc_key(num) if num and d.get("doc") == "passport" else ""
        sb = doc_key(num) if num and d.get("doc") == "seamanBook" else ""
    for prefix, k in (("n:", n), ("pp:", pp), ("sb:", sb)):
        if k:
            keys.add(prefix + k)
    return keys


def group(obs):
    certs = {}
    for o in obs:
        c = o.get("cert")
        if not c:
            continue
        k = doc_key(c.get("number"))
        if k and ISO.match(c.get("expires", "")):
            certs.setdefault(k, set()).add(c["expires"])
    out = sum(1 for v in certs.values() if len(v) > 1)
    people, by_key = [], {}
    for o in obs:
        if "crew" not in o and "doc" not in o:
            continue
        keys = person_keys(o)
        if not keys:
            continue
        found = []
        for k in keys:
            p = by_key.get(k)
            if p is not None and p not in found:
                found.append(p)
        if found:
            who = found[0]
            for other in found[1:]:
                who["keys"] |= other["keys"]
                who["obs"] += other["obs"]
                other["gone"] = True
                for k in other["keys"]:
                    by_key[k] = who
        else:
            who = {"keys": set(), "obs": [], "gone": False}
            people.append(who)
        who["keys"] |= keys
        for k in keys:
            by_key[k] = who
        who["obs"].append(o)
    for p in people:
        if p["gone"]:
            continue
        groups = {}
        for o in p["obs"]:
            vals = []
            if "crew" in o:
                m = o["crew"]
                vals = [("passport", m.get("docExp")), ("seamanBook", m.get("sbExp")), ("coc", m.get("cocExp")), ("dob", m.get("dob"))]
            else:
                d = o["doc"]
                g = d.get("doc") or "other"
                if g in ("other", "visa"):
                    g += ":" + key_norm(d.get("title"))
                vals = [(g, d.get("expiry")), ("dob", d.get("dob"))]
            for g, v in vals:
                if v and ISO.match(v):
                    groups.setdefault(g, set()).add(v)
        out += sum(1 for v in groups.values() if len(v) > 1)
    return out


def main():
    obs = json.load(open(sys.argv[1], encoding="utf-8"))
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    times, n = [], 0
    for _ in range(rounds):
        t0 = time.perf_counter()
        n = group(obs)
        times.append((time.perf_counter() - t0) * 1000)
    times.sort()
    print(f"python: observations {len(obs)} conflicts {n}, median {times[len(times) // 2]:.1f} ms")


main()
