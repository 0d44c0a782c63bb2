#!/bin/bash
# Browser test of the real program: brinmar -demo in Debian's chromium through playwright-core
# (skipped without node, chromium or playwright-core). $1: the build folder, where the
# first-screen screenshot is kept under e2e/.
set -euo pipefail
build="$(cd "${1:?build folder}" && pwd)"
cd "$(dirname "$0")/.."
if ! command -v node >/dev/null; then
  echo "e2e: node not found, skipped"
  exit 0
fi
export BRINMAR_BIN="$build/brinmar"
export BRINMAR_ARTEFACTS="$build/e2e"
# Each file runs the sanitizer build of the program and a chromium of its own, beside the rest of
# the suite: a few files at a time, so that a loaded machine answers late rather than not at all.
conc=$(( $(nproc) / 3 ))
((conc < 2)) && conc=2
((conc > 6)) && conc=6
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
set +e
node --test --test-concurrency="$conc" e2e/app/*.test.js | tee "$out"
rc=${PIPESTATUS[0]}
set -e
# The failures again at the end, each with its error, where a log cut to its tail still shows them.
if ((rc != 0)); then
  echo "e2e: what failed"
  awk '
    /^ *not ok / { t = $0; sub(/^ */, "", t); loc = ""; n = 0; inerr = 0; next }
    t != "" && /^ *location: / { loc = $2 }
    t != "" && /^ *error: / { if ($0 ~ /subtests? failed/) { t = ""; next } print t " " loc; print "    " $0; inerr = 1; next }
    inerr && /^ *(code|name|expected|actual|operator|stack|failureType):|^ *\.\.\.$/ { inerr = 0; t = ""; next }
    inerr && n++ < 14 { print "    " $0 }
  ' "$out"
fi
exit "$rc"
