#!/bin/bash
# Builds the mail-file and unpacking fuzz target in the clang fuzz preset and runs it for a
# bounded time (seconds, default 300) on a corpus seeded from the test mails and archives.
# Crashes land in build/fuzz/mailfile_crashes/; replay one with: build/fuzz/mailfile_fuzz FILE
set -euo pipefail
cd "$(dirname "$0")/../.."
secs="${1:-300}"
[[ -f build/fuzz/build.ninja ]] || cmake --preset fuzz >/dev/null
cmake --build build/fuzz --target mailfile_fuzz -j "${JOBS:-4}"

corpus=build/fuzz/mailfile_corpus crashes=build/fuzz/mailfile_crashes
mkdir -p "$corpus" "$crashes"
# Seeds: Python's test mails for the .eml reader (first byte 0) and for unpacking as a mail
# inside an archive (first byte 2), the form fixtures as archives.
for f in /usr/lib/python3.11/test/test_email/data/msg_*.txt; do
  { printf '\0'; cat "$f"; } >"$corpus/eml_$(basename "$f" .txt)"
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp brinmar-docs/forms/testdata/*.docx "$tmp/"
cp /usr/lib/python3.11/test/test_email/data/msg_07.txt "$tmp/mail.eml"
(cd "$tmp" && zip -q forms.zip ./*.docx mail.eml)
{ printf '\2'; cat "$tmp/forms.zip"; } >"$corpus/zip_forms"

build/fuzz/mailfile_fuzz "$corpus" -max_total_time="$secs" -rss_limit_mb=4096 -max_len=262144 \
  -timeout=30 -artifact_prefix="$crashes/" -print_final_stats=1
