#!/usr/bin/python3
"""Scores filled forms against want.json: score.py BLANKDIR FILLEDDIR SHIP.json [-v]"""
import datetime
import json
import re
import sys

import docx
import openpyxl

blank_dir, filled_dir, ship_path = sys.argv[1:4]
verbose = "-v" in sys.argv
ship = json.load(open(ship_path))
want = json.load(open(f"{blank_dir}/want.json"))

vals = {k["key"]: k.get("v", "") for k in ship["keys"]}
MON = "jan feb mar apr may jun jul aug sep oct nov dec".split()


def dates_in(text):
    out = set()
    t = text.lower()
    for m in re.finditer(r"(\d{4})-(\d\d)-(\d\d)", t):
        out.add((int(m[1]), int(m[2]), int(m[3])))
    for m in re.finditer(r"\b(\d{1,2})[./](\d{1,2})[./](\d{2,4})\b", t):
        y = int(m[3]) + (2000 if len(m[3]) == 2 else 0)
        out.add((y, int(m[2]), int(m[1])))
    for m in re.finditer(r"\b(\d{1,2})[ -]([a-z]{3})[a-z]*[ ,-]+(\d{4})\b", t):
        if m[2] in MON:
            out.add((int(m[3]), MON.index(m[2]) + 1, int(m[1])))
    return out


def val(key):
    v = vals.get(key)
    if isinstance(v, dict):
        v = v.get("v", "")
    return v or ""


def resolve(w):
    """(kind, expected) for a want."""
    if w.startswith("="):
        return "text", w[1:]
    if w.startswith("k:"):
        return "text", val(w[2:])
    if w.startswith("d:") or w.startswith("dt:"):
        v = val(w.split(":", 1)[1])
        return ("date" if w.startswith("d:") else "datetime"), v
    if w.startswith("crew:") or w.startswith("port:") or w.startswith("cert:"):
        kind, idx, field = w.split(":")
        rows = {"crew": ship.get("crew", []), "port": ship.get("ports", []),
                "cert": ship.get("certs", [])}[kind]
        if kind == "cert":
            row = next((r for r in rows if r.get("name") == idx), {})
        else:
            row = rows[int(idx)] if int(idx) < len(rows) else {}
        v = row.get(field, "")
        if re.fullmatch(r"\d{4}-\d\d-\d\d", v or ""):
            return "date", v
        return "text", v
    if w.startswith("box:"):
        return "box", w[4:]
    if w == "x":
        return "mark", ""
    raise ValueError(w)


def norm(s):
    return re.sub(r"[\s,]+", " ", s).strip().lower()


def matches(kind, exp, got):
    if not exp and kind in ("text", "date", "datetime"):
        return None  # the ship has no value: nothing to find
    if kind == "text":
        return norm(exp) in norm(got) or norm(exp).replace(" ", "") in norm(got).replace(" ", "")
    if kind in ("date", "datetime"):
        m = re.match(r"(\d{4})-(\d\d)-(\d\d)(?:[ T](\d\d):(\d\d))?", exp)
        if not m:
            return norm(exp) in norm(got)
        ok = (int(m[1]), int(m[2]), int(m[3])) in dates_in(got)
        if kind == "datetime" and m[4]:
            ok = ok and f"{m[4]}:{m[5]}" in got
        return ok
    if kind == "mark":
        return bool(re.search(r"[xX\u2612\u2713\u2714\u25a0]", got))
    if kind == "box":
        return box_ticked(got) == exp
    return False


def box_ticked(text):
    """The option whose box is ticked, or "" / "many"."""
    glyph = "\u2610\u2612\u2611"
    # Boxes before their options unless nothing follows the last box.
    before = text.rstrip()[-1:] not in glyph
    parts = re.findall(r"([\u2610\u2612\u2611])|([^\u2610\u2612\u2611\s]+)", text)
    seq = [(g, w) for g, w in parts]
    ticked = []
    for i, (g, w) in enumerate(seq):
        if not g:
            continue
        j = i + 1 if before else i - 1
        word = seq[j][1] if 0 <= j < len(seq) else ""
        if g in "\u2612\u2611":
            ticked.append(word)
    return ticked[0] if len(ticked) == 1 else ("many" if ticked else "")


def pdf_words(path):
    """The words of page 1 with their boxes (points, top left), in reading order."""
    import subprocess
    import xml.etree.ElementTree as ET
    out = subprocess.run(["pdftotext", "-bbox", "-f", "1", "-l", "1", path, "-"],
                         capture_output=True, text=True).stdout
    words = []
    for w in ET.fromstring(re.sub(r"<!DOCTYPE[^>]*>", "", out)).iter("{http://www.w3.org/1999/xhtml}word"):
        x1, y1, x2, y2 = (float(w.get(k)) for k in ("xMin", "yMin", "xMax", "yMax"))
        words.append((x1, (y1 + y2) / 2, w.text or ""))
    return sorted(words, key=lambda w: (round(w[1]), w[0]))


def reader(path):
    if path.endswith(".pdf"):
        words = pdf_words(path)

        def text(at):
            kind, nums = at.split(":")
            v = [float(x) for x in nums.split(",")]
            if kind == "r":
                return " ".join(t for x, y, t in words if v[0] <= x <= v[2] and v[1] <= y <= v[3])
            lines = []
            for x, y, t in words:
                if not (v[0] <= x < v[1] and y > v[2]):
                    continue
                if lines and abs(lines[-1][0] - y) <= 3:
                    lines[-1][1].append(t)
                else:
                    lines.append((y, [t]))
            i = int(v[3])
            return " ".join(lines[i][1]) if i < len(lines) else ""
        return text
    if path.endswith(".docx"):
        d = docx.Document(path)

        def text(at):
            parts = at.split(":")
            if parts[0] == "p":
                return d.paragraphs[int(parts[1])].text
            t, r, c = (int(x) for x in parts[1:])
            return d.tables[t].rows[r].cells[c].text
        return text
    ws = openpyxl.load_workbook(path).worksheets[0]

    def text(at):
        v = ws[at].value
        if isinstance(v, datetime.datetime):
            return v.strftime("%Y-%m-%d %H:%M")
        return "" if v is None else str(v)
    return text


tot = {"right": 0, "missed": 0, "wrong": 0, "noanswer": 0, "spurious": 0, "kept": 0}
per = {}
for form, items in want.items():
    b = reader(f"{blank_dir}/{form}")
    try:
        f = reader(f"{filled_dir}/{form}")
    except Exception as e:
        print(form, "not filled:", e)
        f = b
    pf = {"right": 0, "missed": 0, "wrong": 0, "noanswer": 0, "spurious": 0, "kept": 0}
    for at, w in items:
        orig, got = b(at), f(at)
        if w == "":
            outcome = "kept" if got == orig else "spurious"
        else:
            parts = [resolve(x) for x in w.split("&")]
            ms = [matches(kind, exp, got) for kind, exp in parts]
            m = None if any(x is None for x in ms) else all(ms)
            if m is None:
                outcome = "kept" if got == orig else "spurious"
                w += " (ship has none)"
            elif got == orig:
                outcome = "missed"
            else:
                outcome = "right" if m else "wrong"
        pf[outcome] += 1
        if verbose and outcome not in ("right", "kept"):
            print(f"  {form} {at} {outcome}: want {w!r} got {got!r}")
    per[form] = pf
    for k in tot:
        tot[k] += pf[k]
ans = tot["right"] + tot["missed"] + tot["wrong"]
empty = tot["kept"] + tot["spurious"]
for form, pf in per.items():
    print(f"{form:22s} right {pf['right']:3d} missed {pf['missed']:3d} wrong {pf['wrong']:3d}"
          f"  | to stay: kept {pf['kept']:3d} filled {pf['spurious']:3d}")
print(f"answerable {ans}: right {tot['right']} ({100 * tot['right'] / ans:.1f} %), missed "
      f"{tot['missed']} ({100 * tot['missed'] / ans:.1f} %), wrong {tot['wrong']} "
      f"({100 * tot['wrong'] / ans:.1f} %)")
print(f"to stay empty {empty}: filled {tot['spurious']};  wrong or filled where nothing belongs: "
      f"{tot['wrong'] + tot['spurious']} of {ans + empty} "
      f"({100 * (tot['wrong'] + tot['spurious']) / (ans + empty):.1f} %)")
