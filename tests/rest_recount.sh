#!/bin/bash
# The hours-of-rest evaluation against an outside recount: rest_bench writes 1,000 random months
# with random clock changes and their evaluation; bench/rest_recount.py rebuilds each timeline
# and recounts every 48- and 336-cell window with numpy. $1: the build folder.
set -euo pipefail
build=$1
dir=$(mktemp -d /tmp/brinmar-rest-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$build/rest_bench" --dump 1000 57 "$dir/months.jsonl"
/usr/bin/python3 "$(dirname "$0")/../bench/rest_recount.py" "$dir/months.jsonl"
