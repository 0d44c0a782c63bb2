#!/bin/bash
# Node tests of the page scripts: their pure functions (formats, texts, routes, search) in node,
# then the page in Debian's chromium against a stand-in page server (skipped without chromium
# or playwright-core). $1: the build folder, where the first-screen screenshot is kept.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v node >/dev/null; then
  echo "web_unit: node not found, skipped"
  exit 0
fi
export BRINMAR_ARTEFACTS="${1:-}"
exec node --test e2e/unit/*.test.js e2e/page/*.test.js
