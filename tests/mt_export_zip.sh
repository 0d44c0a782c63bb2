#!/bin/bash
# The language-pack export of the real program (`brinmar -demo`) read by outside readers: two
# packs installed in the data folder are exported; `unzip -v` lists every entry "Stored" with
# "Brinmar-lang/<pair>/pack.json" first, Python's zipfile reads every entry back byte for byte,
# and an export of no pair or of built-in pairs only is a valid empty ZIP. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram mt_export_zip "$bin"
command -v unzip >/dev/null || { echo "mt_export_zip: unzip missing, skipped"; exit 0; }
scratch

for pair in de_en en_de; do
  d="$tmp/data/lang/$pair"
  mkdir -p "$d"
  head -c 70000 /dev/urandom >"$d/model.bin"
  printf 'LEX %s' "$pair" >"$d/lex.bin"
  printf 'VOCAB %s' "$pair" >"$d/vocab.spm"
  python3 - "$d" "${pair%_*}" "${pair#*_}" <<'PY'
import json, os, sys
d, f, t = sys.argv[1:4]
files = {k: {"name": n, "version": "2.1", "size": os.path.getsize(os.path.join(d, n))}
         for k, n in (("lex", "lex.bin"), ("model", "model.bin"), ("vocab", "vocab.spm"))}
json.dump({"pair": "", "from": f, "to": t, "files": files, "size": 0}, open(os.path.join(d, "pack.json"), "w"), indent=1)
PY
done
startDemo mt_export_zip "$bin"

curl -s -f -D "$tmp/head" -o "$tmp/x.zip" -H "X-BQX: $token" "$base/api/mt/export?pairs=en_ru,de_en,en_de" ||
  failed "the export failed"
grep -qi '^Content-Type: application/zip' "$tmp/head" || failed "Content-Type: $(grep -i content-type "$tmp/head")"
grep -q 'attachment; filename="Brinmar-Mail-languages.zip"' "$tmp/head" || failed "no attachment name"
unzip -v "$tmp/x.zip" >"$tmp/list"
first=$(awk 'NR == 4 {print $8}' "$tmp/list")
[[ "$first" == "Brinmar-lang/de_en/pack.json" ]] || failed "first entry $first"
stored=$(awk 'NR > 3 && NF == 8 && $2 == "Stored" {n++} END {print n + 0}' "$tmp/list")
[[ "$stored" == 8 ]] || failed "$stored of 8 entries Stored"
python3 - "$tmp/x.zip" "$tmp/data/lang" <<'PY' || failed "Python's zipfile disagrees"
import os, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
names = z.namelist()
assert len(names) == 8, names
for n in names:
    assert n.startswith("Brinmar-lang/"), n
    with open(os.path.join(sys.argv[2], n[len("Brinmar-lang/"):]), "rb") as f:
        assert z.read(n) == f.read(), n
PY
for q in "" "?pairs=en_ru,ru_en"; do
  curl -s -f -o "$tmp/e.zip" -H "X-BQX: $token" "$base/api/mt/export$q" || failed "empty export $q"
  python3 -c 'import sys, zipfile; assert zipfile.ZipFile(sys.argv[1]).namelist() == []' "$tmp/e.zip" ||
    failed "export '$q' is not an empty ZIP"
done
stopProgram "$pid"
pid=""
if ((fails > 0)); then
  echo "mt_export_zip: $fails failure(s)"
  exit 1
fi
echo "mt_export_zip: 8 entries Stored, read back by unzip and Python's zipfile; empty exports valid"
