#!/bin/bash
# The attachments workshop on the real program (`brinmar -demo -nobrowser`): the demo set,
# every file compressed, a plan at 2048 KiB and its drafts through the sample mailbox. Every
# planned mail fits the limit, the split recorder data joins back byte for byte, the PDFs pass
# qpdf and the crew workbook opens in openpyxl; the demo's certificates join the set; a draft written as a mail file carries every
# attachment byte for byte. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram att_demo "$bin"
for tool in qpdf pdftotext 7zz unzip; do
  command -v "$tool" >/dev/null || { echo "att_demo: $tool missing"; exit 1; }
done

scratch
startDemo att_demo "$bin"

# Debian's Python, which python3-openpyxl installs into.
/usr/bin/python3 - "$base" "$token" "$tmp/data" <<'PY'
import email, glob, json, os, subprocess, sys, urllib.request
from email import policy

base, token, data = sys.argv[1:4]
fails = 0

def check(ok, why):
    global fails
    print(("ok   " if ok else "FAIL ") + why)
    if not ok:
        fails += 1

def api(path, body=None):
    req = urllib.request.Request(base + path, method="POST" if body is not None else "GET",
                                 data=None if body is None else json.dumps(body).encode(),
                                 headers={"X-BQX": token, "Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(req, timeout=600) as r:
            return json.load(r)
    except urllib.error.HTTPError as e:
        return json.load(e)

def run(*cmd):
    return subprocess.run(cmd, capture_output=True)

ws = api("/api/att/demo", {})
names = [f["name"] for f in ws["files"]]
check(len(names) == 6 and names[-1] == "VDR_data_export.bin", "the demo set holds six samples")
for f in ws["files"]:
    ws = api("/api/att/compress", {"id": f["id"]})
check(all(f["done"] for f in ws["files"]), "every file compressed once")

ws = api("/api/att/plan", {"limitKB": 2048})
plan = ws.get("plan") or {}
mails = plan.get("mails", [])
check(len(mails) > 1 and all(m["wire"] <= 2097152 for m in mails),
      "every planned mail fits 2048 KiB (%d mails)" % len(mails))
check("VDR_data_export.bin" in plan.get("split", []), "the recorder data is split")

res = api("/api/att/draft", {"to": ["office@owner.example"], "subject": "Hatch survey", "kind": "attach"})
check(len(res.get("results", [])) == len(mails) and res.get("mails") == len(mails), "one draft per mail")
recs = [r for r in api("/api/mock/records") if r["kind"] == "draft"]
check(len(recs) == len(mails), "the sample mailbox recorded each draft")
n = len(mails)
check(all(r["draft"]["subject"] == "Hatch survey (Part %d/%d)" % (i + 1, n) for i, r in enumerate(recs)),
      "subjects numbered")

vdr = next(f for f in ws["files"] if f["name"] == "VDR_data_export.bin")
parts = sorted(glob.glob(os.path.join(data, "work", "att", vdr["id"], "parts", "*.zip.[0-9][0-9][0-9]")))
joined = os.path.join(data, "joined.zip")
with open(joined, "wb") as out:
    for p in parts:
        out.write(open(p, "rb").read())
check(len(parts) > 1 and run("7zz", "t", joined).returncode == 0, "the joined parts test whole in 7-Zip")
orig = open(os.path.join(data, "work", "samples", "VDR_data_export.bin"), "rb").read()
check(run("unzip", "-p", joined).stdout == orig, "the joined archive holds the recorder data byte for byte")

def pdfOK(path, text):
    if run("qpdf", "--check", path).returncode != 0:
        return False
    return text in run("pdftotext", path, "-").stdout.decode()

survey = next(f for f in ws["files"] if f["name"] == "Class_survey_report.pdf")
sdir = os.path.join(data, "work", "att", survey["id"])
spaths = glob.glob(os.path.join(sdir, "orig", "*.pdf")) + glob.glob(os.path.join(sdir, "out", "*.pdf"))
check(spaths and all(pdfOK(p, "Class survey report") for p in spaths), "the survey report passes qpdf")

ws = api("/api/att/crew", {"port": "Port Said", "arrival": True, "clear": True})
gen = [f for f in ws["files"] if f.get("gen")]
check(len(gen) == 2 and len(ws["files"]) == 2, "the crew list as PDF and workbook")
for f in gen:
    path = glob.glob(os.path.join(data, "work", "att", f["id"], "orig", "*"))[0]
    if path.endswith(".pdf"):
        check(pdfOK(path, "CREW LIST"), "the crew list PDF passes qpdf")
    else:
        r = run(sys.executable, "-c", "import openpyxl,sys; wb=openpyxl.load_workbook(sys.argv[1]); "
                "print(wb.active['A1'].value)", path)
        check(r.returncode == 0 and r.stdout.decode().strip() == "CREW LIST (IMO FAL Form 5) - Arrival", "the crew workbook opens in openpyxl")

certs = [c for c in json.load(open(os.path.join(data, "certs.json"))) if c.get("fileRel")]
ws2 = api("/api/att/certs", {"ids": [c["id"] for c in certs]})
added = [f for f in ws2["files"] if f.get("certId")]
check(len(certs) > 0 and [f["certId"] for f in added] == [c["id"] for c in certs] and
      all(f["kind"] == "pdf" and f.get("pages", 0) >= 1 for f in added), "the demo's certificates added")
ws = api("/api/att/remove", {"id": "*"})
ws = api("/api/att/crew", {"port": "Port Said", "arrival": True})

# A draft in file mode is a mail file whose attachments are the set's files byte for byte.
api("/api/mock/set", {"mode": "file"})
res = api("/api/att/draft", {"to": ["agent@port.example"], "subject": "Crew list", "kind": "crew"})
path = (res.get("results") or [{}])[0].get("path", "")
check(path.endswith(".eml"), "the file-mode draft is a mail file")
if path:
    msg = email.message_from_bytes(open(path, "rb").read(), policy=policy.default)
    got = {p.get_filename(): p.get_content() for p in msg.iter_attachments()}
    want = {}
    for f in ws["files"]:
        p = glob.glob(os.path.join(data, "work", "att", f["id"], "orig", "*"))[0]
        want[f["name"]] = open(p, "rb").read()
    check(got == want, "every attachment byte for byte in Python's email")
sys.exit(1 if fails else 0)
PY
