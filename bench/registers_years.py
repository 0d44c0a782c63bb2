#!/usr/bin/env python3
"""Makes a register data folder of many years from the demo ship's folder.

Every register of the demo (sounding rounds, Oil Record Book, counter readings, daily fuel
log, drills, hours of rest, position log) is copied back in time, one copy per span of its own
records (rounded up to whole weeks), until it reaches YEARS years before its newest record; so a
register keeps the demo's density over the whole period. Copies get ids of their own and their
dates and instants moved back (the rounds every three days, about one a day); counter readings go down with the machine's running rate, so
each machine's counter still only grows. Every other file is copied as it is.

    registers_years.py DEMO_DATA_FOLDER OUT_FOLDER YEARS
"""

import datetime as dt
import json
import os
import re
import shutil
import sys

DAY = re.compile(r"^\d{4}-\d{2}-\d{2}$")
INSTANT = re.compile(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}")


def parse_instant(s):
    s = s.replace("Z", "+00:00").replace("z", "+00:00")
    return dt.datetime.fromisoformat(s)


def shift_text(s, days):
    """A day or an instant `days` earlier; any other text as it is."""
    if DAY.match(s):
        return (dt.date.fromisoformat(s) - dt.timedelta(days=days)).isoformat()
    if INSTANT.match(s):
        try:
            t = parse_instant(s)
        except ValueError:
            return s
        if t.year < 1000:  # the zero time stays the zero time
            return s
        out = (t - dt.timedelta(days=days)).isoformat()
        return out.replace("+00:00", "Z")
    return s


def shift(v, days):
    """Every day and instant in `v` (map keys too) moved `days` back."""
    if isinstance(v, str):
        return shift_text(v, days)
    if isinstance(v, list):
        return [shift(x, days) for x in v]
    if isinstance(v, dict):
        return {shift_text(k, days): shift(x, days) for k, x in v.items()}
    return v


def first_day(v):
    """All days of `v` (map keys too) as dates."""
    out = []
    if isinstance(v, str):
        if DAY.match(v):
            out.append(dt.date.fromisoformat(v))
        elif INSTANT.match(v):
            try:
                t = parse_instant(v)
                if t.year >= 1000:
                    out.append(t.date())
            except ValueError:
                pass
    elif isinstance(v, list):
        for x in v:
            out += first_day(x)
    elif isinstance(v, dict):
        for k, x in v.items():
            out += first_day(k) + first_day(x)
    return out


def span_of(days):
    """The copy step: the records' span in days, rounded up to whole weeks."""
    if not days:
        return 7
    n = (max(days) - min(days)).days + 1
    return max(7, -(-n // 7) * 7)


def steps(newest, step, years):
    """The shifts of the copies: step, 2·step, … while the copy stays within the years."""
    oldest = newest - dt.timedelta(days=round(years * 365.25))
    k = 1
    while newest - dt.timedelta(days=k * step) >= oldest:
        yield k, k * step
        k += 1


def copy_records(recs, date_of, years, ident="id", step=None):
    """The records with their copies, each copy's id suffixed by its number; `step` days apart,
    else the records' span."""
    dates = [d for r in recs for d in date_of(r)]
    if not dates:
        return list(recs)
    step, newest = step or span_of(dates), max(dates)
    out = list(recs)
    for k, days in steps(newest, step, years):
        for r in recs:
            c = shift(r, days)
            if ident and isinstance(c, dict) and c.get(ident):
                c[ident] = f"{c[ident]}-y{k}"
            out.append(c)
    return out


def load(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def save(folder, name, value):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        json.dump(value, f, ensure_ascii=False, indent=1)


def instant_key(s):
    try:
        return parse_instant(s).timestamp()
    except (TypeError, ValueError):
        return float("-inf")


def rounds(v, years):
    # The demo's three rounds every three days: about one round a day, as ships sound.
    out = copy_records(v, lambda r: first_day(r.get("date", "")), years, step=3)
    out.sort(key=lambda r: instant_key(r.get("when")), reverse=True)  # newest first
    return out


def orb(v, years):
    entries = v.get("entries") or []
    v["entries"] = copy_records(entries, lambda e: first_day(e.get("date", "")), years)
    days = [d for e in v["entries"] for d in first_day(e.get("date", ""))]
    if days and v.get("openDate"):
        v["openDate"] = min(days).isoformat()
    return v


def machinery(v, years):
    readings = v.get("readings") or []
    by_machine = {}
    for r in readings:
        by_machine.setdefault(r["m"], []).append(r)
    out = []
    for m, rs in by_machine.items():
        rs.sort(key=lambda r: r["date"])
        first, last = rs[0], rs[-1]
        days = (dt.date.fromisoformat(last["date"]) - dt.date.fromisoformat(first["date"])).days
        rate = (last["hours"] - first["hours"]) / days if days > 0 else 12.0
        rate = min(24.0, max(1.0, rate))
        dates = [dt.date.fromisoformat(r["date"]) for r in rs]
        step, newest = span_of(dates), max(dates)
        out += rs
        for _, back in steps(newest, step, years):
            for r in rs:
                c = dict(r)
                c["date"] = shift_text(r["date"], back)
                c["hours"] = round(max(0.0, r["hours"] - rate * back), 1)
                out.append(c)
    v["readings"] = out
    return v


def fuellog(v, years):
    days = copy_records(v.get("days") or [], lambda d: first_day(d.get("date", "")), years)
    days.sort(key=lambda d: instant_key(d.get("when")))  # earliest first
    v["days"] = days
    return v


def drills(v, years):
    recs = copy_records(v.get("recs") or [], lambda r: first_day(r.get("date", "")), years)
    recs.sort(key=lambda r: r.get("date", ""), reverse=True)  # newest first
    v["recs"] = recs
    return v


def rest(v, years):
    """Each seafarer's days (days: crew id → date → day) copied back; the people, templates,
    clock changes and remarks as they are."""
    for crew, days in (v.get("days") or {}).items():
        if not isinstance(days, dict) or not days:
            continue
        keys = [dt.date.fromisoformat(k) for k in days if DAY.match(k)]
        if not keys:
            continue
        step, newest = span_of(keys), max(keys)
        grown = dict(days)
        for _, back in steps(newest, step, years):
            for k, d in days.items():
                if DAY.match(k):
                    grown.setdefault(shift_text(k, back), d)
        v["days"][crew] = dict(sorted(grown.items()))
    return v


def poslog(v, years):
    recs = v if isinstance(v, list) else v.get("recs") or v.get("log") or []
    out = copy_records(recs, lambda r: first_day(r.get("t", "")), years, ident=None)
    out.sort(key=lambda r: instant_key(r.get("t")))
    if isinstance(v, list):
        return out
    for key in ("recs", "log"):
        if key in v:
            v[key] = out
    return v


REGISTERS = {
    "soundings.json": rounds,
    "orb.json": orb,
    "machinery.json": machinery,
    "fuellog.json": fuellog,
    "drills.json": drills,
    "rest.json": rest,
    "poslog.json": poslog,
}


def main():
    src, out, years = sys.argv[1], sys.argv[2], float(sys.argv[3])
    if os.path.exists(out):
        shutil.rmtree(out)
    shutil.copytree(src, out, ignore=shutil.ignore_patterns("instance.json", "backups", "*.lock"))
    for name, grow in REGISTERS.items():
        v = load(src, name)
        if v is None:
            print(f"{name}: not in the demo folder", file=sys.stderr)
            continue
        save(out, name, grow(v, years))
        print(f"{name}: {os.path.getsize(os.path.join(out, name)) / 1e6:.2f} MB")


if __name__ == "__main__":
    main()
