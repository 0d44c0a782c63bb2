#!/usr/bin/env python3
"""Compares what two mail readers read from one folder: mailbench --json (the program's
readers) and mail_py.py --json (Python's email package), file by file, and prints how
many mails each read or refused and, field by field, how many read alike, naming the
files that differ.

    python3 bench/mail_agree.py MAILBENCH.jsonl PYTHON.jsonl [--show N]
"""
import datetime
import json
import sys


def load(path):
    with open(path, encoding="utf-8") as f:
        return {r["file"]: r for r in map(json.loads, f) if r.get("file", "").lower().endswith(".eml")}


def when(s):
    if not s or s.startswith("0001-01-01"):
        return None
    d = datetime.datetime.fromisoformat(s)
    return (d.timestamp(), d.utcoffset()) if d.tzinfo else (d.replace(tzinfo=datetime.timezone.utc).timestamp(), None)


def start(text):
    return " ".join(text.split())[:40]


def fields(ours, py):
    """Pairs (ours, Python's) per field for one mail both read."""
    o, p = ours["item"], py["item"]
    out = {
        "subject": (" ".join(o.get("subject", "").split()), " ".join(p["subject"].split())),
        "sender name": (o.get("senderName", ""), p["senderName"]),
        "sender address": (o.get("senderAddr", "").lower(), p["senderAddr"].lower()),
        "date": (when(o.get("received", "")), when(p["received"])),
        "attachment names": (o.get("attach", []), p["attach"]),
        "attachment sizes": (ours.get("attachSizes", []), p["attachSizes"]),
    }
    # Python gives an HTML body as its source, the program as text.
    if p.get("bodyType") != "text/html":
        out["body start"] = (start(o.get("body", "")), start(p["body"]))
    return out


def main():
    args = sys.argv[1:]
    show = 5
    if "--show" in args:
        i = args.index("--show")
        show = int(args[i + 1])
        del args[i : i + 2]
    if len(args) != 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    ours, py = load(args[0]), load(args[1])
    files = sorted(set(ours) & set(py))
    print(f"agree: {len(files)} mails in both lists")
    refused = {
        "refused by the program, read by Python": [f for f in files if "error" in ours[f] and "item" in py[f]],
        "refused by Python, read by the program": [f for f in files if "error" in py[f] and "item" in ours[f]],
    }
    for what, names in refused.items():
        print(f"agree: {len(names)} {what}" + (f": {', '.join(names[:show])}" if names else ""))
    both = [f for f in files if "item" in ours[f] and "item" in py[f]]
    same, differ = {}, {}
    for f in both:
        for name, (a, b) in fields(ours[f], py[f]).items():
            if a == b:
                same[name] = same.get(name, 0) + 1
            else:
                differ.setdefault(name, []).append(f)
    for name in ("subject", "sender name", "sender address", "date", "attachment names",
                 "attachment sizes", "body start"):
        bad = differ.get(name, [])
        total = same.get(name, 0) + len(bad)
        print(f"agree: {name}: {same.get(name, 0)} of {total} alike"
              + (f"; differ: {', '.join(bad[:show])}" if bad else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
