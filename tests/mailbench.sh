#!/bin/bash
# mailbench over a small folder of mail files: one JSON line per .eml/.msg file
# (the mail as the routes send it, or the reader's error), other files passed
# over, and the figures line. $1: the build folder.
set -euo pipefail
build=$1
dir=$(mktemp -d /tmp/brinmar-mailbench-XXXXXX)
trap 'rm -rf "$dir"' EXIT

python3 - "$dir" <<'PY'
import pathlib, sys
d = pathlib.Path(sys.argv[1])
(d / "gen").mkdir()
(d / "a-cp1251.eml").write_bytes(
    b"From: =?windows-1251?b?yOLg7Q==?= <ivan@port.example>\r\n"
    b"To: Master <master@ship.example>\r\n"
    b"Subject: =?koi8-r?q?=EF=D4=DE=A3=D4?= & <ETA>\r\n"
    b"Date: Fri, 14 Mar 2025 09:30:00 +0400\r\n"
    b"Message-ID: <a1@port.example>\r\n"
    b"Importance: High\r\n"
    b"Content-Type: text/plain; charset=windows-1251\r\n"
    b"Content-Transfer-Encoding: quoted-printable\r\n\r\n"
    b"=CF=F0=E8=E2=E5=F2,=\r\n =EC=E8=F0\r\n")
(d / "B-attach.EML").write_bytes(
    b"Subject: plan\r\nContent-Type: multipart/mixed; boundary=q\r\n\r\n"
    b"--q\r\nContent-Type: text/html\r\n\r\n<p>see</p><p>plan</p>\r\n"
    b"--q\r\nContent-Type: application/pdf\r\n"
    b"Content-Disposition: attachment; filename*=utf-8''%D0%9F%D0%BB%D0%B0%D0%BD.pdf\r\n\r\n"
    b"JVBE\r\n--q--\r\n")
(d / "c-empty.eml").write_bytes(b"")
(d / "d-not-ole.msg").write_bytes(b"Subject: not a compound file\r\n\r\n")
(d / "notes.txt").write_bytes(b"Subject: not a mail file\r\n\r\n")
PY
"$build/mailgen" "$dir/gen" 30 5 >/dev/null
cp "$dir"/gen/*.msg "$dir/"  # Outlook files from the generator

"$build/mailbench" --json "$dir" >"$dir/out.jsonl" 2>"$dir/err.txt"

python3 - "$dir" <<'PY'
import hashlib, json, pathlib, sys
d = pathlib.Path(sys.argv[1])
lines = (d / "out.jsonl").read_text().splitlines()
recs = [json.loads(l) for l in lines]
msgs = sorted(p.name for p in d.glob("*.msg"))
names = [r["file"] for r in recs]
assert names == sorted(["a-cp1251.eml", "B-attach.EML", "c-empty.eml"] + msgs), names

def fid(name):
    return "f:" + hashlib.sha1((d / name).read_bytes()).hexdigest()[:16]

by = {r["file"]: r for r in recs}
want = {"id": fid("a-cp1251.eml"), "folder": "file", "subject": "Отчёт & <ETA>",
        "senderName": "Иван", "senderAddr": "ivan@port.example",
        "to": "Master <master@ship.example>", "received": "2025-03-14T09:30:00+04:00",
        "body": "Привет, мир\n", "unread": False, "importance": 2,
        "size": (d / "a-cp1251.eml").stat().st_size, "messageId": "<a1@port.example>",
        "source": "file"}
assert by["a-cp1251.eml"] == {"file": "a-cp1251.eml", "item": want, "attachSizes": []}, by["a-cp1251.eml"]
# The routes' escaping: no raw <, > or & on the line.
line = next(l for l in lines if '"a-cp1251.eml"' in l)
assert "\\u003cETA\\u003e" in line and "\\u0026" in line and "<" not in line, line
# Members in the record's order, empty ones left out.
assert list(by["a-cp1251.eml"]["item"]) == list(want), list(by["a-cp1251.eml"]["item"])

att = by["B-attach.EML"]["item"]
assert att["body"] == "see\nplan" and att["attach"] == ["План.pdf"], att
assert by["B-attach.EML"]["attachSizes"] == [4], by["B-attach.EML"]
assert att["received"] == "0001-01-01T00:00:00Z" and "to" not in att, att

assert by["c-empty.eml"]["error"]["code"] == "eml_bad", by["c-empty.eml"]
assert by["d-not-ole.msg"]["error"]["code"] == "msg_bad", by["d-not-ole.msg"]
assert by["d-not-ole.msg"]["error"]["detail"], by["d-not-ole.msg"]
good = [m for m in msgs if m != "d-not-ole.msg"]
assert good, "the generator wrote no .msg file"
for m in good:
    it = by[m]["item"]
    assert it["id"] == fid(m) and it["source"] == "file" and it["subject"], it
    assert it["senderAddr"].endswith("@port.example") and it["received"] != "0001-01-01T00:00:00Z", it
    assert len(by[m]["attachSizes"]) == len(it.get("attach", [])), by[m]

err = (d / "err.txt").read_text()
n = len(recs)
assert err.startswith(f"mailbench: {n} mails (3 eml, {len(msgs)} msg, 2 errors) in "), err
assert " threads: " in err and " mails/s, peak memory " in err, err
PY

# Without --json only the figures are printed.
out=$("$build/mailbench" "$dir/gen")
[[ $out =~ ^mailbench:\ 30\ mails\ \([0-9]+\ eml,\ [0-9]+\ msg,\ 0\ errors\)\ in\ .*\ mails/s,\ peak\ memory\ [0-9.]+\ MiB ]] || {
  echo "unexpected figures: $out"
  exit 1
}
# The program's loop on its threads for each kind, and one thread beside it.
for kind in eml msg; do
  [[ $out =~ mailbench\ $kind\ [0-9]+\ threads:\ whole\ loop\ [0-9]+\ mails/s ]] &&
    [[ $out =~ mailbench\ $kind\ one\ thread:\ parse\ only\ [0-9]+\ mails/s.*whole\ loop ]] || {
    echo "no $kind figures: $out"
    exit 1
  }
done
if "$build/mailbench" 2>/dev/null; then
  echo "mailbench without a folder must fail"
  exit 1
fi
echo "mailbench: ok"
