# Sourced by the script tests that start a program and ask it over HTTP with curl.

# needProgram <test name> <program>: skips the test without curl, fails it without the program.
needProgram() {
  if ! command -v curl >/dev/null; then
    echo "$1: curl not found, skipped"
    exit 0
  fi
  [[ -x "$2" ]] || { echo "$1: $2 missing"; exit 1; }
}

fails=0
# failed <text>: reports one failed row and counts it.
failed() {
  echo "FAIL $*"
  fails=$((fails + 1))
}

# probe <why> <want status> <want body or -> curl arguments…
# The answer's body stays in $tmp/body.
probe() {
  local why="$1" want="$2" body="$3"
  shift 3
  local got
  got=$(curl -s -o "$tmp/body" -w '%{http_code}' --path-as-is "$@") || got="curl-failed"
  if [[ "$got" != "$want" ]] || { [[ "$body" != "-" ]] && [[ "$(cat "$tmp/body")" != "$body" ]]; }; then
    failed "$why: status $got (want $want), body: $(head -c 200 "$tmp/body")"
  else
    echo "ok   $why"
  fi
}

# check <why> <python expression over j, the JSON reply in $tmp/body>
check() {
  if /usr/bin/python3 -c 'import json,sys; j=json.load(open(sys.argv[1])); sys.exit(0 if eval(sys.argv[2]) else 1)' \
    "$tmp/body" "$2"; then
    echo "ok   $1"
  else
    failed "$1: $(head -c 300 "$tmp/body")"
  fi
}

# stopProgram <pid>: ends it with SIGTERM and waits; the exit status is left in $stopped.
stopProgram() {
  kill -TERM "$1"
  set +e
  wait "$1"
  stopped=$?
  set -e
}

# scratch: a fresh folder in $tmp, removed at exit with the program in $pid (if any) killed;
# a script's own `scratchEnd` function, when it has one, runs first.
scratch() {
  tmp=$(mktemp -d)
  pid=""
  trap scratchCleanup EXIT
}
scratchCleanup() {
  if [[ -n "$pid" ]]; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  if declare -F scratchEnd >/dev/null; then scratchEnd; fi
  rm -rf "$tmp"
}

# startProgram <test name> <program> <arguments…>: starts `<program> <arguments…> -nobrowser
# -data $tmp/data` in the caller's environment and waits for its listening line; sets pid (the
# process to stop), prog (the program's own process, whose memory and threads are looked at),
# port, token and base.
startProgram() {
  local name="$1"
  shift
  coproc APP { echo "$BASHPID"; exec "$@" -nobrowser -data "$tmp/data" 2>"$tmp/stderr"; }
  pid=$APP_PID
  read -r -t 10 prog <&"${APP[0]}"
  awaitListening "$name"
}

# startDemo <test name> <program>: startProgram with -demo.
startDemo() { startProgram "$1" "$2" -demo; }

# awaitListening <test name>: waits for the listening line of the program in coproc APP and
# reads its port and token from $tmp/data/instance.json; sets port, token and base.
awaitListening() {
  local line=""
  read -r -t 60 line <&"${APP[0]}" || true
  [[ "$line" == "Brinmar "*" listening on 127.0.0.1:"* ]] ||
    { echo "$1: no listening line: '$line'"; cat "$tmp/stderr"; exit 1; }
  read -r port token < <(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$tmp/data/instance.json")
  base="http://127.0.0.1:$port"
}

# hwmKB: the peak resident memory of the program's process so far, in kB.
hwmKB() { awk '/^VmHWM:/ {print $2}' "/proc/$prog/status"; }
