#!/bin/bash
# formdump --ship --out on the Word form fixtures, checked by outside readers: only
# word/document.xml changes (every other entry byte for byte, local header included), two
# writes give the same part, xmllint accepts it, python-docx reads the values, and
# LibreOffice's PDF of it shows them. $1: the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$1/formdump"
fixtures=brinmar-docs/forms/testdata
ship="$fixtures/shipfile.json"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for form in arrival_form arrival_form_lo crew_declaration; do
  "$bin" --ship "$ship" --out "$tmp/$form.docx" "$fixtures/$form.docx" >"$tmp/$form.json"
  "$bin" --ship "$ship" --out "$tmp/$form-again.docx" "$fixtures/$form.docx" >/dev/null
done

# Writing over an existing file into a folder that is gone fails and says so.
status=0
"$bin" --ship "$ship" --out "$tmp/none/x.docx" "$fixtures/arrival_form.docx" >"$tmp/fail.json" ||
  status=$?
[[ $status -eq 1 ]] || { echo "formdump: a failed write gave status $status"; exit 1; }

/usr/bin/python3 - "$tmp" "$fixtures" <<'PY'
import json, struct, sys, zipfile
tmp, fixtures = sys.argv[1], sys.argv[2]

def raw_entries(path):
    data = open(path, "rb").read()
    out = {}
    with zipfile.ZipFile(path) as z:
        for i in z.infolist():
            at = i.header_offset
            n, m = struct.unpack("<HH", data[at + 26:at + 30])
            end = at + 30 + n + m + i.compress_size
            if i.flag_bits & 8:
                end += 16 if data[end:end + 4] == b"PK\x07\x08" else 12
            out[i.filename] = data[at:end]
    return out

for form in ("arrival_form", "arrival_form_lo", "crew_declaration"):
    before = raw_entries(f"{fixtures}/{form}.docx")
    after = raw_entries(f"{tmp}/{form}.docx")
    assert list(before) == list(after), (form, list(before), list(after))
    changed = [n for n in before if before[n] != after[n]]
    assert changed == ["word/document.xml"], (form, changed)
    with zipfile.ZipFile(f"{tmp}/{form}.docx") as a, zipfile.ZipFile(f"{tmp}/{form}-again.docx") as b:
        assert a.testzip() is None, form
        part = a.read("word/document.xml")
        assert part == b.read("word/document.xml"), form + ": two writes differ"
        open(f"{tmp}/{form}.xml", "wb").write(part)

places = {p["id"]: p for p in json.load(open(f"{tmp}/arrival_form.json"))["places"]}
assert places["d2:0"]["value"] == "NORDIC STAR" and places["d2:0"]["conf"] == "green", places["d2:0"]
assert places["d2:0"]["why"] == "dict", places["d2:0"]
assert places["d4:0"]["value"] == "16.03.2025", places["d4:0"]
assert places["dc0:2:1"]["conf"] == "red" and places["dc0:2:1"]["why"] == "unknown", places["dc0:2:1"]
fail = json.load(open(f"{tmp}/fail.json"))
assert fail["error"]["code"] == "write_fail" and fail["error"]["detail"], fail

import docx
d = docx.Document(f"{tmp}/arrival_form.docx")
text = [p.text for p in d.paragraphs]
assert "Name of vessel: NORDIC STAR" in text, text
assert "Date of arrival (dd.mm.yyyy): 16.03.2025" in text, text
assert "Any stowaways on board? No" in text, text
cells = [[c.text for c in r.cells] for t in d.tables for r in t.rows]
assert ["Port of registry", "Valletta & Co <Reg>"] in cells, cells
c = docx.Document(f"{tmp}/crew_declaration.docx")
assert any("NORDIC STAR" in p.text for p in c.paragraphs), [p.text for p in c.paragraphs]
PY

for form in arrival_form arrival_form_lo crew_declaration; do
  xmllint --noout "$tmp/$form.xml"
done

soffice -env:UserInstallation="file://$tmp/lo" --headless --convert-to pdf --outdir "$tmp" \
  "$tmp/arrival_form.docx" >/dev/null 2>&1
pdftotext "$tmp/arrival_form.pdf" "$tmp/arrival_form.txt"
for want in "NORDIC STAR" "9312345" "16.03.2025" "Ivan PETROV" "Valletta & Co <Reg>"; do
  grep -qF "$want" "$tmp/arrival_form.txt" || { echo "pdf lacks $want"; cat "$tmp/arrival_form.txt"; exit 1; }
done
echo "formdump_fill: ok"
