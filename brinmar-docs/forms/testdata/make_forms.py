#!/usr/bin/python3
"""Builds the Word form fixtures of the forms tests and the benchmark.

Run with Debian's python3-docx and LibreOffice installed:
  /usr/bin/python3 make_forms.py [outdir]
Writes arrival_form.docx (python-docx), arrival_form_lo.docx (the same form saved
again by LibreOffice, whose packages use data descriptors), crew_declaration.docx
and form30.docx (a 30-page form for the benchmark).
"""
import os
import shutil
import subprocess
import sys
import tempfile

import docx
from docx.enum.text import WD_BREAK
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Pt

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))


def fixed(doc):
    """Stable metadata so that regenerating gives the same texts."""
    cp = doc.core_properties
    cp.author = "Port Agency"
    cp.title = ""
    import datetime
    cp.created = cp.modified = datetime.datetime(2024, 3, 1, 8, 0, 0)
    cp.last_modified_by = "Port Agency"
    cp.revision = 1


def sym(par, char):
    """A symbol-font check box (w:sym) in its own run."""
    run = par.add_run()
    s = OxmlElement("w:sym")
    s.set(qn("w:font"), "Wingdings")
    s.set(qn("w:char"), char)
    run._r.append(s)


def arrival(path):
    doc = docx.Document()
    fixed(doc)
    t = doc.add_paragraph()
    r = t.add_run("PRE-ARRIVAL NOTIFICATION")
    r.bold = True
    r.font.size = Pt(16)
    doc.add_heading("Vessel particulars", level=1)
    doc.add_paragraph("Name of vessel: ______________________")
    doc.add_paragraph("IMO number: __________\tCall sign: __________")
    doc.add_paragraph("Date of arrival (dd.mm.yyyy): ____________")
    doc.add_paragraph("Sex: \u2610 Male \u2610 Female")
    p = doc.add_paragraph()
    sym(p, "F0FE")
    p.add_run(" I confirm the above")
    doc.add_paragraph("Any stowaways on board? Yes / No")
    doc.add_paragraph("Master's name:")
    doc.add_heading("Voyage", level=1)
    doc.add_paragraph("Last port of call ........................")
    doc.add_paragraph("Issued at Rotterdam on 12.03.2024, valid until 14 Mar 2025.")
    tbl = doc.add_table(rows=3, cols=2)
    tbl.style = "Table Grid"
    tbl.cell(0, 0).text = "Port of registry"
    tbl.cell(0, 1).text = "__________"
    tbl.cell(1, 0).text = "Gross tonnage"
    tbl.cell(1, 1).text = ""
    tbl.cell(2, 0).text = "Remarks: ________"
    doc.save(path)


def crew(path):
    doc = docx.Document()
    fixed(doc)
    doc.add_heading("Crew declaration", level=0)
    doc.add_paragraph("Name of ship: ______________ Flag: ______________")
    doc.add_paragraph("Please list the crew:")
    doc.add_paragraph("- all persons on board", style="List Bullet")
    tbl = doc.add_table(rows=4, cols=4)
    tbl.style = "Table Grid"
    for i, h in enumerate(["No.", "Family name", "Given names", "Rank"]):
        tbl.cell(0, i).text = h
    for r in range(1, 4):
        tbl.cell(r, 0).text = str(r)
    doc.add_paragraph("Signature of master: ________________")
    doc.save(path)


def form30(path):
    doc = docx.Document()
    fixed(doc)
    t = doc.add_paragraph()
    r = t.add_run("PORT STATE INFORMATION PACKAGE")
    r.bold = True
    r.font.size = Pt(16)
    labels = ["Name of vessel", "IMO number", "Call sign", "Flag", "Port of registry",
              "Gross tonnage", "Net tonnage", "Date of arrival (dd.mm.yyyy)", "ETA", "ETD",
              "Last port", "Next port", "Master's name", "Agent", "Cargo on board"]
    for page in range(30):
        doc.add_heading(f"Section {page + 1}", level=1)
        for i, lab in enumerate(labels):
            doc.add_paragraph(f"{lab}: ______________________")
            if i % 5 == 4:
                doc.add_paragraph("Declared: \u2610 Yes \u2610 No")
        doc.add_paragraph("Any stowaways on board? Yes / No")
        doc.add_paragraph("Remarks:")
        doc.add_paragraph("The master shall report every change of the above particulars to the "
                          "port authority without delay, in writing, before the vessel sails.")
        tbl = doc.add_table(rows=4, cols=2)
        tbl.style = "Table Grid"
        for rr in range(4):
            tbl.cell(rr, 0).text = f"Item {rr + 1}"
            tbl.cell(rr, 1).text = "__________"
        p = doc.add_paragraph()
        p.add_run().add_break(WD_BREAK.PAGE)
    doc.save(path)


def libreoffice(src, dst):
    """Saves src again through LibreOffice (odt and back), in a private profile."""
    with tempfile.TemporaryDirectory() as tmp:
        env = ["-env:UserInstallation=file://" + tmp + "/profile"]
        subprocess.run(["soffice", "--headless", *env, "--convert-to", "odt", "--outdir", tmp, src],
                       check=True, capture_output=True)
        odt = os.path.join(tmp, os.path.splitext(os.path.basename(src))[0] + ".odt")
        subprocess.run(["soffice", "--headless", *env, "--convert-to", "docx:MS Word 2007 XML",
                        "--outdir", os.path.join(tmp, "out"), odt], check=True, capture_output=True)
        shutil.copy(os.path.join(tmp, "out", os.path.basename(odt)[:-4] + ".docx"), dst)


if __name__ == "__main__":
    arrival(os.path.join(OUT, "arrival_form.docx"))
    crew(os.path.join(OUT, "crew_declaration.docx"))
    form30(os.path.join(OUT, "form30.docx"))
    libreoffice(os.path.join(OUT, "arrival_form.docx"), os.path.join(OUT, "arrival_form_lo.docx"))
