#!/usr/bin/python3
"""Builds the large Word forms of the form benchmark with Debian's python3-docx:

  /usr/bin/python3 bench/formgen.py OUTDIR

form200.docx: a 200-page form of about 6,700 paragraphs (label lines, tick boxes, prose,
English and Russian), a label/value table and a crew table per page; picture.docx: a short
form holding a 50 MB picture.
"""
import os
import random
import sys

import docx
from docx.enum.text import WD_BREAK
from docx.shared import Pt

out = sys.argv[1]
rnd = random.Random(7)

LABELS_EN = ["Name of vessel", "IMO number", "Call sign", "Flag", "Port of registry",
             "Gross tonnage", "Net tonnage", "Date of arrival (dd.mm.yyyy)", "ETA (LT)", "ETD",
             "Last port of call", "Next port", "Master's name", "Agent", "Cargo on board",
             "Number of crew", "Number of passengers", "Draft fore", "Draft aft",
             "Purpose of call"]
LABELS_RU = ["Название судна", "Номер ИМО", "Позывной", "Флаг", "Порт приписки",
             "Валовая вместимость", "Дата прихода (дд.мм.гггг)", "Капитан", "Агент",
             "Последний порт захода"]


def form200(path):
    doc = docx.Document()
    cp = doc.core_properties
    cp.author = "Port Agency"
    t = doc.add_paragraph()
    r = t.add_run("PORT STATE INFORMATION PACKAGE / ПАКЕТ ДОКУМЕНТОВ")
    r.bold = True
    r.font.size = Pt(16)
    for page in range(200):
        doc.add_heading(f"Section {page + 1}", level=1)
        labels = LABELS_RU if page % 4 == 3 else LABELS_EN
        for i in range(26):
            lab = labels[(page + i) % len(labels)]
            doc.add_paragraph(f"{lab}: ______________________")
            if i % 6 == 5:
                doc.add_paragraph("Declared: \u2610 Yes \u2610 No")
        doc.add_paragraph("Any stowaways on board? Yes / No")
        doc.add_paragraph("The master shall report every change of the above particulars to the "
                          "port authority without delay, in writing, before the vessel sails.")
        tbl = doc.add_table(rows=3, cols=2)
        tbl.style = "Table Grid"
        for rr, lab in enumerate(rnd.sample(LABELS_EN, 3)):
            tbl.cell(rr, 0).text = lab
        crew = doc.add_table(rows=4, cols=4)
        crew.style = "Table Grid"
        for i, h in enumerate(["No.", "Family name", "Given names", "Rank"]):
            crew.cell(0, i).text = h
        for rr in range(1, 4):
            crew.cell(rr, 0).text = f"{rr}."
        doc.add_paragraph().add_run().add_break(WD_BREAK.PAGE)
    doc.save(path)


def picture(path):
    import struct
    import zlib
    # A 50 MB PNG of noise: stored as it is, never recompressed by the writer.
    w, h = 4096, 4096
    raw = bytearray()
    row = w * 3
    noise = os.urandom(row * 64)
    for y in range(h):
        raw.append(0)
        off = (y * 7919 % 64) * row
        raw += noise[off:off + row]
    data = zlib.compress(bytes(raw), 0)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", data) + chunk(b"IEND", b"")
    img = os.path.join(os.path.dirname(path), "noise.png")
    open(img, "wb").write(png)
    doc = docx.Document()
    doc.add_paragraph("Name of vessel: ______________________")
    doc.add_paragraph("Master's name: ______________________")
    doc.add_picture(img)
    doc.save(path)
    os.remove(img)


form200(os.path.join(out, "form200.docx"))
picture(os.path.join(out, "picture.docx"))
