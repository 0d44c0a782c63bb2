#!/usr/bin/env python3
"""Reads every .eml file of a folder with Python's email package, doing the work the
program's reader does (headers, date, importance and bulk marks, body text, attachment
names), and prints mails per second and peak memory in mailbench's form.

    python3 bench/mail_py.py FOLDER
"""
import email
import email.policy
import email.utils
import os
import resource
import sys
import time


def read(data):
    m = email.message_from_bytes(data, policy=email.policy.default)
    item = {
        "subject": str(m.get("subject", "")),
        "from": str(m.get("from", "")),
        "to": str(m.get("to", "")),
        "cc": str(m.get("cc", "")),
        "messageId": str(m.get("message-id", "")).strip(),
        "importance": 2 if str(m.get("importance", "")).lower().startswith("high")
        or str(m.get("x-priority", "")).startswith("1") else 1,
        "bulk": bool(m.get("list-unsubscribe") or m.get("list-id")),
    }
    try:
        item["received"] = email.utils.parsedate_to_datetime(str(m["date"])) if m["date"] else None
    except (TypeError, ValueError):
        item["received"] = None
    body = m.get_body(preferencelist=("plain", "html"))
    text = ""
    if body is not None:
        try:
            text = body.get_content()
        except (LookupError, UnicodeError):
            text = ""
    item["body"] = text.replace("\r\n", "\n")[:20000]
    item["attach"] = [a.get_filename() or "attachment" for a in m.iter_attachments()]
    return item


def main():
    if len(sys.argv) != 2:
        print("usage: mail_py.py FOLDER", file=sys.stderr)
        return 2
    folder = sys.argv[1]
    names = sorted(n for n in os.listdir(folder) if n.lower().endswith(".eml"))
    errors = 0
    parse = 0.0
    start = time.perf_counter()
    for n in names:
        with open(os.path.join(folder, n), "rb") as f:
            data = f.read()
        t = time.perf_counter()
        try:
            read(data)
        except Exception:  # a reader that gives up on a mail counts it as an error
            errors += 1
        parse += time.perf_counter() - t
    total = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    rate = len(names) / total if total > 0 else 0.0
    print(f"python email: {len(names)} mails ({len(names)} eml, {errors} errors) in {total:.3f} s: "
          f"{rate:.0f} mails/s, peak memory {peak:.1f} MiB")
    if names:
        print(f"python email: eml parse only: {len(names) / parse:.0f} mails/s "
              f"({1e6 * parse / len(names):.1f} µs a mail)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
