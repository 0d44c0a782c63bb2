#!/bin/bash
# Builds the Word reader's fuzz target in the clang fuzz preset and runs it for a bounded
# time (seconds, default 300) on a corpus seeded from the form fixtures. Crashes land in
# build/fuzz/docx_crashes/; replay one with: build/fuzz/docx_fuzz FILE
set -euo pipefail
cd "$(dirname "$0")/../.."
secs="${1:-300}"
[[ -f build/fuzz/build.ninja ]] || cmake --preset fuzz >/dev/null
cmake --build build/fuzz --target docx_fuzz -j "${JOBS:-4}"

corpus=build/fuzz/docx_corpus crashes=build/fuzz/docx_crashes
mkdir -p "$corpus" "$crashes"
# Seeds: whole packages (first byte 0) and their document parts alone (first byte 1).
for f in brinmar-docs/forms/testdata/*.docx; do
  name=$(basename "$f" .docx)
  { printf '\0'; cat "$f"; } >"$corpus/pkg_$name"
  { printf '\1'; unzip -p "$f" word/document.xml; } >"$corpus/doc_$name"
  { printf '\2'; unzip -p "$f" word/document.xml; printf '\0'; unzip -p "$f" word/styles.xml; } \
    >"$corpus/styles_$name"
done

build/fuzz/docx_fuzz "$corpus" -dict=brinmar-docs/forms/docx_fuzz.dict -max_total_time="$secs" -rss_limit_mb=4096 -max_len=65536 \
  -timeout=30 -artifact_prefix="$crashes/" -print_final_stats=1
