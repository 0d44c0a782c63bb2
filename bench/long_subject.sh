#!/bin/bash
# Times the list routes of the demo program before and after one imported mail whose subject
# is SIZE_MB megabytes (Search, Today, Deadlines, the inbox lists, the find), each the best
# of three, with the size of its reply.
#
#   bench/long_subject.sh BUILD_FOLDER [SIZE_MB=30]
set -euo pipefail
bin="${1:?build folder}/brinmar"
mb=${2:-30}
tmp=$(mktemp -d /tmp/brinmar-long-XXXXXX)
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

coproc APP { exec "$bin" -demo -nobrowser -data "$tmp/data" 2>"$tmp/stderr"; }
pid=$APP_PID
read -r -t 120 line <&"${APP[0]}" || { echo "no listening line"; cat "$tmp/stderr"; exit 1; }
read -r port token < <(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$tmp/data/instance.json")
base="http://127.0.0.1:$port"

times() {
  for route in "/api/search?q=berth" "/api/today" "/api/tasks" "/api/inbox/list" "/api/inbox/files" \
    "/api/find?q=berth"; do
    best=""
    for _ in 1 2 3; do
      t=$(curl -s -o "$tmp/out" -w '%{time_total}' -H "X-BQX: $token" "$base$route")
      best=$(python3 -c "import sys; a=sys.argv[1]; b=float(sys.argv[2]); print(b if not a else min(float(a), b))" "$best" "$t")
    done
    printf '  %-22s %8.0f ms  %10d bytes\n' "$route" "$(python3 -c "print(float('$best')*1000)")" "$(stat -c %s "$tmp/out")"
  done
}

echo "$1: without the mail"
times
python3 - "$tmp/long.eml" "$mb" <<'PY'
import sys
words = "Berth window confirmation for the next call "
n = int(sys.argv[2]) << 20
subject = (words * (n // len(words) + 1))[:n]
with open(sys.argv[1], "w") as f:
    f.write("From: Port Agent <agent@port.example>\nSubject: " + subject +
            "\nDate: Tue, 10 Mar 2026 09:00:00 +0000\n\nPlease confirm the berth window ASAP.\n")
PY
curl -s -o /dev/null -H "X-BQX: $token" -F "file=@$tmp/long.eml" "$base/api/inbox/import"
echo "$1: with one mail of a $mb MB subject"
times
