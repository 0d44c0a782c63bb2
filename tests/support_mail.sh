#!/bin/bash
# Support requests taken by curl -F on the real program (`brinmar -mock -mock-mode file`): the
# size and count limits, and a request sent via ship e-mail whose .eml Python's email module
# reads with its recipient, subject, lines and attachments in order. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram support_mail "$bin"

scratch
unset BRINMAR_SUPPORT_URL
export BRINMAR_SUPPORT_MAIL=support@brinmar.example
startProgram support_mail "$bin" -mock -mock-mode file

send() { curl -s -o "$tmp/body" -w '%{http_code}' -H "X-BQX: $token" "$@" "$base/api/support/send"; }

head -c 10485752 /dev/zero >"$tmp/big.pdf"  # with the 8 bytes of "It broke": exactly 10 MiB
got=$(send -F type=problem -F 'text=It broke' -F via=direct -F "files=@$tmp/big.pdf;filename=big.PDF")
[[ "$got" == 200 ]] && check "exactly 10 MiB is taken" 'j["item"]["bytes"] == 10485760' ||
  failed "exactly 10 MiB: status $got $(head -c 200 "$tmp/body")"
printf x >>"$tmp/big.pdf"
send -F type=problem -F 'text=It broke' -F via=direct -F "files=@$tmp/big.pdf" >/dev/null
check "one byte more is refused" 'j["error"]["code"] == "sup_big"'
args=()
printf x >"$tmp/f.exe"
for i in $(seq 11); do args+=(-F "files=@$tmp/f.exe;filename=f$i.exe"); done
send -F type=problem -F 'text=x' -F via=direct "${args[@]}" >/dev/null
check "eleven files are refused first" 'j["error"] == {"code": "sup_many", "detail": "10"}'

printf 'line one\n' >"$tmp/a.txt"
printf '\x89PNG\r\n\x1a\n0000' >"$tmp/s.png"
text="Reports screen freezes when I press Send on the noon report; then nothing happens at all"
got=$(send -F type=problem --form-string "text=$text" -F via=mail -F lang=en \
  --form-string 'page=/reports — Noon' -F email=cap@ship.example --form-string 'diag={"app":"x"}' \
  -F "screenshot=@$tmp/s.png" -F "files=@$tmp/a.txt")
[[ "$got" == 200 ]] || failed "mail draft: status $got $(head -c 300 "$tmp/body")"
check "the request is a draft" 'j["item"]["state"] == "draft" and j["draft"]["mode"] == "file"'

/usr/bin/python3 - "$tmp/body" <<'PY' || fails=$((fails + 1))
import email, json, sys
from email import policy

reply = json.load(open(sys.argv[1]))
with open(reply["draft"]["path"], "rb") as f:
    m = email.message_from_binary_file(f, policy=policy.default)
ok = True
def check(cond, why):
    global ok
    print(("ok   " if cond else "FAIL ") + why)
    ok = ok and cond
check(m["To"] == "support@brinmar.example", "the draft goes to the support address")
head = "Reports screen freezes when I press Send on the noon report;"
check(m["Subject"].endswith(" — Problem: " + head[:60] + "…"), "subject: type and a 60-character head")
body = m.get_body(preferencelist=("plain",)).get_content()
for line in ("Type: Problem", "Screen: /reports — Noon", "Reply to: cap@ship.example",
             "Program: Brinmar Mail ", "Screenshot: Brinmar-screen.png",
             "Technical details: Brinmar-details.txt"):
    check(line in body, line)
names = [p.get_filename() for p in m.iter_attachments()]
check(names == ["Brinmar-screen.png", "a.txt", "Brinmar-details.txt"], "attachments in order: %s" % names)
sys.exit(0 if ok else 1)
PY

stopProgram "$pid"
pid=""
[[ $fails == 0 ]] || { echo "support_mail: $fails failed"; exit 1; }
echo "support_mail: ok"
