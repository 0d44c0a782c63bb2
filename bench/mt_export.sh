#!/bin/bash
# The language-pack export: five stand-in packs of 70 MB each (random bytes, so nothing
# compresses) installed in a fresh data folder, exported by /api/mt/export (time, the program's
# peak resident memory before and after, the ZIP's size) beside `zip -0` of the same files
# (time and peak memory through /usr/bin/time). Then the ZIP is checked by `unzip -tq`.
#
#   bench/mt_export.sh [packs=5] [MB per pack=70]
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-5}
mb=${2:-70}
source bench/program.sh
program_build
tmp=$(mktemp -d)
cleanup() {
  program_stop
  rm -rf "$tmp"
}
trap cleanup EXIT

codes=(de fr es it nl pl ro uk sv da)
pairs=()
mkdir -p "$tmp/data/lang"
for ((i = 0; i < n; i++)); do
  pair="${codes[$i]}_en"
  pairs+=("$pair")
  d="$tmp/data/lang/$pair"
  mkdir -p "$d"
  head -c $(((mb - 5) * 1048576)) /dev/urandom >"$d/model.bin"
  head -c $((4 * 1048576)) /dev/urandom >"$d/lex.bin"
  head -c $((1 * 1048576)) /dev/urandom >"$d/vocab.spm"
  python3 - "$d" "${codes[$i]}" <<'PY'
import json, os, sys
d, code = sys.argv[1], sys.argv[2]
files = {t: {"name": f, "version": "2.1", "size": os.path.getsize(os.path.join(d, f))}
         for t, f in (("lex", "lex.bin"), ("model", "model.bin"), ("vocab", "vocab.spm"))}
json.dump({"pair": "", "from": code, "to": "en", "files": files, "size": 0},
          open(os.path.join(d, "pack.json"), "w"), indent=1)
PY
done
program_start "$tmp" -demo
hwm() { awk '/^VmHWM/ {print int($2 / 1024)}' "/proc/$pid/status"; }
rss() { awk '/^VmRSS/ {print int($2 / 1024)}' "/proc/$pid/status"; }
list=$(IFS=,; echo "${pairs[*]}")
listed=$(curl -s -H "X-BQX: $token" "$base/api/mt" | python3 -c 'import json,sys; print(len([p for p in json.load(sys.stdin)["packs"] if not p.get("builtin")]))')
[[ "$listed" == "$n" ]] || { echo "mt_export: $listed of $n packs listed" >&2; exit 1; }
before=$(hwm)
rss0=$(rss)
for run in 1 2 3; do
  t0=$(date +%s%N)
  curl -s -f -o "$tmp/export.zip" -H "X-BQX: $token" "$base/api/mt/export?pairs=$list"
  t1=$(date +%s%N)
  echo "mt_export: export run $run: $(((t1 - t0) / 1000000)) ms"
done
echo "mt_export: program peak RSS ${before} MB before, $(hwm) MB after (RSS ${rss0} MB before, $(rss) MB after)"
echo "mt_export: ZIP $(($(stat -c %s "$tmp/export.zip") / 1048576)) MB, $(unzip -l "$tmp/export.zip" | tail -1 | awk '{print $2}') entries"
unzip -tq "$tmp/export.zip" >/dev/null && echo "mt_export: unzip -tq: no errors"
unzip -v "$tmp/export.zip" | awk 'NR > 3 && $2 == "Stored" {s++} END {print "mt_export: " s " entries Stored"}'
rm -f "$tmp/export.zip"
for run in 1 2 3; do
  (cd "$tmp/data/lang" && /usr/bin/time -f "%e %M" -o "$tmp/ztime" zip -0 -q -r "$tmp/zip0.zip" "${pairs[@]}")
  read -r secs kb <"$tmp/ztime"
  echo "mt_export: zip -0 run $run: $(python3 -c "print(int(float('$secs') * 1000))") ms, peak RSS $((kb / 1024)) MB"
  rm -f "$tmp/zip0.zip"
done
