#!/bin/bash
# Makes acroform.pdf, the interactive form the fill tests use, from acroform.fodt with
# LibreOffice: three text fields (one with MaxLen 8, read-only), a check box whose on-state is
# "On" and a radio group "Cleaned" of Yes and No; and radio_lo.pdf from radio_lo.fodt: two radio
# groups whose buttons have captions but no values, which LibreOffice writes as numbered states.
set -euo pipefail
cd "$(dirname "$0")"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
soffice -env:UserInstallation="file://$profile" --headless --convert-to pdf --outdir "$profile/out" \
  acroform.fodt radio_lo.fodt >/dev/null
mv "$profile/out/acroform.pdf" acroform.pdf
mv "$profile/out/radio_lo.pdf" radio_lo.pdf
