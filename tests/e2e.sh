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
exec node --test e2e/app/*.test.js
