#!/bin/bash
# Node tests of the page scripts' pure functions (formats, texts, routes, search).
# $1: the build folder (unused: the scripts are tested from the source tree).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v node >/dev/null; then
  echo "web_unit: node not found, skipped"
  exit 0
fi
exec node --test e2e/unit/*.test.js
