#!/bin/bash
# The workbooks of tests/xlsxfiles (each a kind other writers make) read by both of our
# readers (bench/xlsxcells: the form reader's sheets, the table reader's rows) and by
# openpyxl, cell by cell: every cell must agree. With a folder as $2 it reports the
# agreement over that folder's workbooks instead and fails on nothing.
# $1: the build folder.
set -euo pipefail
build=$1
src=$(cd "$(dirname "$0")/.." && pwd)
folder=${2:-$src/tests/xlsxfiles}
strict=$([[ $# -ge 2 ]] && echo 0 || echo 1)
dir=$(mktemp -d /tmp/brinmar-xlsxfiles-XXXXXX)
trap 'rm -rf "$dir"' EXIT

mapfile -t files < <(find "$folder" -type f \( -iname '*.xlsx' -o -iname '*.xlsm' \) | sort)
((${#files[@]})) || { echo "no workbooks in $folder"; exit 1; }
for f in "${files[@]}"; do "$build/xlsxcells" "$f"; done >"$dir/ours.jsonl"
printf '%s\n' "${files[@]}" >"$dir/files"

/usr/bin/python3 - "$dir/ours.jsonl" "$dir/files" "$strict" <<'PY'
import datetime, json, os, sys, warnings
warnings.simplefilter("ignore")
import openpyxl
from openpyxl.utils import get_column_letter

ours = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
paths = [l.rstrip("\n") for l in open(sys.argv[2], encoding="utf-8")]
strict = sys.argv[3] == "1"

def theirs(v):
    if v is None or v == "":
        return None
    if isinstance(v, bool):
        return ("b", v)
    if isinstance(v, (int, float)):
        return ("n", float(v))
    if isinstance(v, datetime.datetime):
        return ("d", v.date().isoformat())
    if isinstance(v, datetime.date):
        return ("d", v.isoformat())
    return ("s", str(v))

def num(s):
    try:
        return float(s)
    except ValueError:
        return None

def same_form(o, t):
    kind, value = o
    if t[0] == "s":
        return kind == "s" and value == t[1]
    if t[0] == "n":
        return kind == "n" and num(value) == t[1]
    if t[0] == "b":
        return value == ("TRUE" if t[1] else "FALSE")
    return kind == "d" and value == t[1]

def same_table(o, t):
    if t[0] == "s":
        return o == t[1]
    if t[0] == "n":
        return num(o) == t[1]
    if t[0] == "b":
        return o == ("1" if t[1] else "0")
    return o == t[1]

stats = {k: [0, 0, 0, 0] for k in ("open", "table")}  # files read, refused, cells agreeing, cells
bad = []
for rec, path in zip(ours, paths):
    name = rec["file"]
    try:
        wb = openpyxl.load_workbook(path, data_only=True)
    except Exception as e:  # openpyxl refuses it: nothing to set beside ours
        print(f"{name}: openpyxl refuses it ({type(e).__name__})")
        continue
    sheets = {ws.title: {f"{get_column_letter(c.column)}{c.row}": theirs(c.value)
                         for row in ws.iter_rows() for c in row} for ws in wb.worksheets}
    for k in sheets:
        sheets[k] = {ref: v for ref, v in sheets[k].items() if v is not None}
    form = rec.get("open", {})
    s = stats["open"]
    if "error" in form:
        s[1] += 1
        s[3] += sum(len(v) for v in sheets.values())
        bad.append(f"{name}: form reader refuses it: {form['error']}")
    else:
        s[0] += 1
        for sh in form["sheets"]:
            got = {ref: (kind, value) for ref, kind, value in sh["cells"]}
            want = sheets.get(sh["name"], {})
            for ref in sorted(set(got) | set(want)):
                s[3] += 1
                o, t = got.get(ref, ("s", "")), want.get(ref)
                if (t is None and o[1] == "") or (t is not None and same_form(o, t)):
                    s[2] += 1
                else:
                    bad.append(f"{name} {sh['name']}!{ref}: form reader {o}, openpyxl {t}")
    # The table reader gives one row per row element: its rows with a value are set beside
    # openpyxl's rows with a value, in order.
    table = rec.get("table", {})
    s = stats["table"]
    first = [[theirs(v) for v in row] for row in wb.worksheets[0].iter_rows(values_only=True)] \
        if wb.worksheets else []
    first = [row for row in first if any(v is not None for v in row)]
    if isinstance(table, dict):
        s[1] += 1
        s[3] += sum(1 for row in first for v in row if v is not None)
        bad.append(f"{name}: table reader refuses it: {table['error']}")
    else:
        s[0] += 1
        got = [row for row in table if any(v != "" for v in row)]
        for r in range(max(len(got), len(first))):
            o_row = got[r] if r < len(got) else []
            t_row = first[r] if r < len(first) else []
            for c in range(max(len(o_row), len(t_row))):
                o = o_row[c] if c < len(o_row) else ""
                t = t_row[c] if c < len(t_row) else None
                if o == "" and t is None:
                    continue
                s[3] += 1
                if t is not None and same_table(o, t):
                    s[2] += 1
                else:
                    bad.append(f"{name} row {r + 1} col {c + 1}: table reader {o!r}, openpyxl {t}")

for k, (read, refused, agree, cells) in stats.items():
    pct = 100.0 * agree / cells if cells else 100.0
    print(f"{k}: {read} workbooks read, {refused} refused; cells agreeing with openpyxl "
          f"{agree}/{cells} ({pct:.2f} %)")
if bad:
    print("\n".join(bad[:40]))
if strict and bad:
    sys.exit(1)
PY
