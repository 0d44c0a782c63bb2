#!/usr/bin/env python3
"""Reads every .eml file of a folder with Python's email package, doing the work the
program's reader does (headers, date, importance and bulk marks, body text, attachment
names and sizes), and prints mails per second and peak memory in mailbench's form; with
--json, one line per file instead: {"file":…,"item":{…}} or {"file":…,"error":"…"}, the
item with mailbench's member names where they mean the same.

    python3 bench/mail_py.py [--json] FOLDER
"""
import email
import email.policy
import email.utils
import json
import os
import resource
import sys
import time


def read(data):
    m = email.message_from_bytes(data, policy=email.policy.default)
    item = {
        "subject": str(m.get("subject", "")),
        "to": str(m.get("to", "")),
        "cc": str(m.get("cc", "")),
        "messageId": str(m.get("message-id", "")).strip(),
        "importance": 2 if str(m.get("importance", "")).lower().startswith("high")
        or str(m.get("x-priority", "")).startswith("1") else 1,
        "bulk": bool(m.get("list-unsubscribe") or m.get("list-id")),
        "senderName": "",
        "senderAddr": "",
    }
    sender = m.get("from")
    addrs = getattr(sender, "addresses", ()) if sender is not None else ()
    if addrs:
        item["senderName"], item["senderAddr"] = addrs[0].display_name, addrs[0].addr_spec
        if item["senderAddr"] == "<>":  # an empty address (a null return path)
            item["senderAddr"] = ""
    elif sender is not None:
        item["senderName"] = str(sender)
    try:
        d = email.utils.parsedate_to_datetime(str(m["date"])) if m["date"] else None
        item["received"] = d.isoformat() if d else ""
    except (TypeError, ValueError):
        item["received"] = ""
    body = m.get_body(preferencelist=("plain", "html"))
    text = ""
    if body is not None:
        try:
            text = body.get_content()
        except (LookupError, UnicodeError):
            text = ""
    item["body"] = text.replace("\r\n", "\n")[:20000]
    item["bodyType"] = body.get_content_type() if body is not None else ""
    item["attach"] = []
    item["attachSizes"] = []
    for a in m.iter_attachments():
        item["attach"].append(a.get_filename() or "attachment")
        payload = a.get_payload(decode=True)
        item["attachSizes"].append(len(payload) if isinstance(payload, bytes) else 0)
    return item


def main():
    args = sys.argv[1:]
    as_json = bool(args) and args[0] == "--json"
    if as_json:
        args = args[1:]
    if len(args) != 1:
        print("usage: mail_py.py [--json] FOLDER", file=sys.stderr)
        return 2
    folder = args[0]
    names = sorted(n for n in os.listdir(folder) if n.lower().endswith(".eml"))
    errors = 0
    parse = 0.0
    start = time.perf_counter()
    for n in names:
        with open(os.path.join(folder, n), "rb") as f:
            data = f.read()
        t = time.perf_counter()
        try:
            item = read(data)
            line = {"file": n, "item": item}
        except Exception as e:  # a reader that gives up on a mail counts it as an error
            errors += 1
            line = {"file": n, "error": repr(e)}
        parse += time.perf_counter() - t
        if as_json:
            print(json.dumps(line))
    total = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    rate = len(names) / total if total > 0 else 0.0
    # With --json the figures go to standard error, as mailbench's do.
    out = sys.stderr if as_json else sys.stdout
    print(f"python email: {len(names)} mails ({len(names)} eml, {errors} errors) in {total:.3f} s: "
          f"{rate:.0f} mails/s, peak memory {peak:.1f} MiB", file=out)
    if names:
        print(f"python email: eml parse only: {len(names) / parse:.0f} mails/s "
              f"({1e6 * parse / len(names):.1f} µs a mail)", file=out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
