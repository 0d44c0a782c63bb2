#!/bin/bash
# The offline language detector held to Debian's manpages-de/-fr/-es/-it/-nl/-pl/-ro/-uk and its
# language codes to iso-codes (skipped without node or those packages). $1: the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v node >/dev/null || ! command -v groff >/dev/null || [[ ! -f /usr/share/iso-codes/json/iso_639-2.json ]]; then
  echo "mt_detect: node, groff or iso-codes missing, skipped"
  exit 0
fi
for l in de fr es it nl pl ro uk; do
  if ! dpkg -s "manpages-$l" >/dev/null 2>&1; then
    echo "mt_detect: manpages-$l not installed (scripts/install-deps), skipped"
    exit 0
  fi
done
exec node tests/mt_detect_outside.js 0.6 0.1 300
