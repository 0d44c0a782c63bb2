#!/bin/bash
# Self-update's costs, one run each, beside the outside tools: SHA256Hex of 100 MB beside
# sha256sum; Bspatch beside Debian's bspatch on a bsdiff patch between two 20 MB slices of this
# tree's programs (time and peak memory from /usr/bin/time -v); a 100 MB loopback download by
# updGet beside curl -o /dev/null, and a resume of its second half from a stand-in sending
# 20 MB/s. $1: the build folder (upd_bench and upd_standin in it). Scratch files go to a
# folder of their own under $TMPDIR and are removed.
set -euo pipefail
build="${1:?build folder}"
for p in bsdiff bspatch sha256sum curl /usr/bin/time; do
  command -v "$p" >/dev/null || { echo "update_bench: $p missing"; exit 1; }
done
tmp=$(mktemp -d)
standin=""
trap '[[ -n "$standin" ]] && kill "$standin" 2>/dev/null; rm -rf "$tmp"' EXIT

peak() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$1"; }
wall() { sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$1"; }

head -c 100M /dev/urandom >"$tmp/100M"
echo "== SHA-256 of 100 MB"
"$build/upd_bench" sha "$tmp/100M"
/usr/bin/time -f "sha256sum %e s" sha256sum "$tmp/100M" >/dev/null

echo "== patch (20 MB slices of two programs)"
head -c 20M "$build/brinmar" >"$tmp/old"
head -c 20M "$build/brinmar_mail_tests" >"$tmp/new"
bsdiff "$tmp/old" "$tmp/new" "$tmp/patch"
echo "patch file $(stat -c %s "$tmp/patch") bytes"
/usr/bin/time -v "$build/upd_bench" patch "$tmp/old" "$tmp/patch" "$tmp/out1" 2>"$tmp/t1"
/usr/bin/time -v bspatch "$tmp/old" "$tmp/out2" "$tmp/patch" 2>"$tmp/t2"
cmp "$tmp/out1" "$tmp/new" && cmp "$tmp/out2" "$tmp/new"
echo "Bspatch: $(wall "$tmp/t1") wall, peak $(peak "$tmp/t1") kB"
echo "bspatch: $(wall "$tmp/t2") wall, peak $(peak "$tmp/t2") kB"

echo "== loopback download of 100 MB"
mkdir "$tmp/srv"
mv "$tmp/100M" "$tmp/srv/full.bin"
start() {
  mkfifo "$tmp/port.$1"
  "$build/upd_standin" "${@:2}" "$tmp/srv" >"$tmp/port.$1" &
  standin=$!
  read -r _ port <"$tmp/port.$1"
}
start fast
/usr/bin/time -f "curl -o /dev/null %e s" curl -s -o /dev/null "http://127.0.0.1:$port/full.bin"
"$build/upd_bench" get "http://127.0.0.1:$port/full.bin" "$tmp/dl" 104857600
cmp "$tmp/dl" "$tmp/srv/full.bin"
kill "$standin"
wait "$standin" 2>/dev/null || true
start slow -rate 20000000
head -c 52428800 "$tmp/srv/full.bin" >"$tmp/dl"
echo -n "resume of the second 50 MB at 20 MB/s: "
"$build/upd_bench" get "http://127.0.0.1:$port/full.bin" "$tmp/dl" 104857600
cmp "$tmp/dl" "$tmp/srv/full.bin"
tail -1 "$tmp/srv/requests.log"
