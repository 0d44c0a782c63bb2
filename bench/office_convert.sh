#!/bin/bash
# Legacy .doc to .docx: 10 conversions in a row and 4 at once through the module's converter
# (each in its own folder and profile), beside plain soffice --headless --convert-to docx with
# the user's shared profile, on the demo vessel-information form.
#
#   bench/office_convert.sh [build folder, default build/test]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
jobs=$(($(nproc) < 4 ? $(nproc) : 4))
cmake --build "$build" -j "$jobs" --target office_convert >/dev/null
command -v soffice >/dev/null || { echo "soffice is not installed" >&2; exit 1; }

dir=$(mktemp -d /tmp/brinmar-office-XXXXXX)
trap 'rm -rf "$dir"' EXIT
src=$dir/form.doc
cp brinmar-docs/demo/demoforms/12_vessel_info_request.doc "$src"
mkdir "$dir/conv" "$dir/plain"

"$build/office_convert" "$src" "$dir/conv" docx 10 4

export HOME=$dir/home  # plain runs share one fresh profile of their own
soffice --headless --convert-to docx --outdir "$dir/plain" "$src" >/dev/null 2>&1  # make it
start=$(date +%s.%N)
for i in $(seq 10); do
  soffice --headless --convert-to docx --outdir "$dir/plain" "$src" >/dev/null 2>&1
done
end=$(date +%s.%N)
echo "plain soffice, 10 in a row: $(echo "$end - $start" | bc) s"
start=$(date +%s.%N)
for i in $(seq 4); do
  mkdir -p "$dir/plain$i"
  soffice --headless --convert-to docx --outdir "$dir/plain$i" "$src" >/dev/null 2>&1 &
done
wait
end=$(date +%s.%N)
ok=$(ls "$dir"/plain[1-4]/form.docx 2>/dev/null | wc -l)
echo "plain soffice, 4 at once (one shared profile): $(echo "$end - $start" | bc) s, $ok of 4 written"
