#!/bin/bash
# Server under load: the release brinmar on its demo ship and a minimal server of the same
# HTTP library (the floor), 8 and 64 clients on kept-alive connections, SECONDS per route,
# printing requests per second and p50/p99 latency side by side (serverload.cpp).
#
#   bench/serverload.sh [SECONDS=20]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
jobs=${JOBS:-5}
make -s build/release/build.ninja >/dev/null
cmake --build build/release -j "$jobs" --target brinmar >/dev/null
build=build/bench
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target serverload >/dev/null
"$build/serverload" -seconds "$seconds" build/release/brinmar
