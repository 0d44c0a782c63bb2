# Sourced by the benchmark scripts: the program to measure and its start on a data folder of
# its own.
#
#   program_build          sets bin: BRINMAR_BIN, else the release build (built first)
#   program_start DIR ARG… starts "$bin" -nobrowser -data DIR/data ARG…, waits for its listening
#                          line and sets pid, port, token and base (http://127.0.0.1:PORT);
#                          its standard error goes to DIR/err
#   program_stop           ends it (SIGTERM) and waits
program_build() {
  bin=${BRINMAR_BIN:-}
  if [[ -z "$bin" ]]; then
    local jobs=$(($(nproc) < 5 ? $(nproc) : 5))
    make -s build/release/build.ninja >/dev/null
    cmake --build build/release -j "$jobs" --target brinmar >/dev/null
    bin=build/release/brinmar
  fi
}

program_start() {
  local dir=$1
  shift
  coproc APP { exec "$bin" -nobrowser -data "$dir/data" "$@" 2>"$dir/err"; }
  pid=$APP_PID
  local line=""
  read -r -t 60 line <&"${APP[0]}" || true
  [[ "$line" == *"listening on 127.0.0.1:"* ]] || { echo "no listening line: $line" >&2; cat "$dir/err" >&2; return 1; }
  read -r port token < <(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$dir/data/instance.json")
  base="http://127.0.0.1:$port"
}

program_stop() {
  [[ -n "${pid:-}" ]] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  pid=""
}
