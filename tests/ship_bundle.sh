#!/bin/bash
# The ship export read by Python's json: ship_bench --write gives the bundle of a ship file of
# 200 custom keys and 100 crew; its envelope, custom keys, crew and values read back, and
# Python's two-space dump of it is the same text. $1: the build folder.
set -euo pipefail
bin="${1:?build folder}/ship_bench"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$bin" --write "$tmp/bundle.json"
/usr/bin/python3 - "$tmp/bundle.json" <<'PY'
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
b = json.loads(text)
assert list(b)[:4] == ["app", "kind", "format", "exported"], list(b)
assert (b["app"], b["kind"], b["format"]) == ("Brinmar Docs", "shipfile", 1), b["app"]
assert "learn" not in b
ship = b["ship"]
assert len(ship["crew"]) == 100 and len(ship["custom"]) == 200, (len(ship["crew"]), len(ship["custom"]))
assert ship["customSyn"]["custom.custom_question_7"] == ["Custom question 7"]
assert ship["vals"]["custom.custom_question_7"]["v"] == "Answer 7"
assert ship["mail"]["vals"]["vessel.name"]["v"] == "NORDIC STAR"
assert json.dumps(b, indent=2, ensure_ascii=False) == text
PY
echo "ship_bundle: ok"
