#!/bin/bash
# Learning store benchmark: learn_store (optimised build) saving and loading a learning.json of
# 1,000 templates x 50 entries over its 30 backups, beside Python's json load and dump of the
# same bytes.
#
#   bench/learncompare.sh [ROUNDS=100]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-100}
build=build/bench
jobs=$(($(nproc) < 5 ? $(nproc) : 5))
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target learn_store >/dev/null

dir=$(mktemp -d /tmp/brinmar-learn-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$build/learn_store" --write "$dir/learning.json"
"$build/learn_store" "$rounds"
/usr/bin/python3 bench/learn_json.py "$dir/learning.json" "$rounds"
