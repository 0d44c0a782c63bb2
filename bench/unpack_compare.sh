#!/bin/bash
# Unpacking beside other unpackers: makes a ZIP of 500 PDFs of 100 KB, a ZIP with one
# 60 MiB entry and an .eml with a 50 MiB base64 attachment, then unpacks each with
# unpack_bench (optimised build, expandB as intake runs it) and with unzip -p, bsdtar -xOf,
# Python's email and munpack, printing wall time and peak resident memory of each run.
#
#   bench/unpack_compare.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
jobs=$(($(nproc) < 4 ? $(nproc) : 4))
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target unpack_bench >/dev/null

dir=$(mktemp -d /tmp/brinmar-unpack-XXXXXX)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 - "$dir" <<'PY'
import os, sys, email.message, email.policy
d = sys.argv[1]
os.makedirs(d + '/pdfs')
for i in range(500):
    with open(f'{d}/pdfs/form{i:03}.pdf', 'wb') as f:
        f.write(b'%PDF-1.4\n' + os.urandom(100 * 1024 - 9))
with open(d + '/big.pdf', 'wb') as f:
    f.write(b'%PDF-1.4\n' + os.urandom(60 * 1024 * 1024 - 9))
m = email.message.EmailMessage(policy=email.policy.SMTP)
m['From'] = 'Port Agent <agent@port.example>'
m['To'] = 'master@ship.example'
m['Subject'] = 'Forms'
m.set_content('Please fill.')
m.add_attachment(b'%PDF-1.4\n' + os.urandom(50 * 1024 * 1024 - 9), maintype='application',
                 subtype='pdf', filename='crew.pdf')
with open(d + '/big.eml', 'wb') as f:
    f.write(m.as_bytes())
PY
(cd "$dir/pdfs" && zip -q -0 ../pdfs.zip ./*.pdf)
(cd "$dir" && zip -q big.zip big.pdf)
ls -l "$dir"/*.zip "$dir"/big.eml | awk '{printf "%s %.1f MiB\n", $NF, $5 / 1048576}'

run() {  # label, command...
  local label=$1
  shift
  /usr/bin/time -f "$label: %e s, peak %M KB" "$@" >/dev/null 2>"$dir/time" || true
  tail -1 "$dir/time"
}
for zip in pdfs.zip big.zip; do
  echo "== $zip"
  "$build/unpack_bench" "$dir/$zip" >/dev/null  # warms the page cache
  "$build/unpack_bench" "$dir/$zip"
  run "expandB" "$build/unpack_bench" "$dir/$zip"
  run "unzip -p" unzip -p "$dir/$zip"
  run "bsdtar -xOf" bsdtar -xOf "$dir/$zip"
done
echo "== big.eml"
"$build/unpack_bench" "$dir/big.eml"
run "expandB" "$build/unpack_bench" "$dir/big.eml"
run "python email" /usr/bin/python3 -c "
import email, email.policy, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
print(sum(len(p.get_payload(decode=True)) for p in m.iter_attachments()))" "$dir/big.eml"
mkdir -p "$dir/munpack"
run "munpack" munpack -q -f -C "$dir/munpack" "$dir/big.eml"
