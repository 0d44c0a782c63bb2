#!/usr/bin/python3
"""Builds the demo forms, their converted twins and the sample particulars files.

Run with Debian's python3-docx, python3-openpyxl, python3-reportlab, python3-img2pdf,
python3-pil and LibreOffice installed:
  /usr/bin/python3 make_demo.py [outdir]
Writes demoforms/01..13 (the legacy pair 11 and 12 by LibreOffice headless, a fresh profile per
run), demoforms/twins/ (the pair converted back) and testdata/particulars/.
"""
import datetime
import io
import os
import random
import shutil
import subprocess
import sys
import tempfile

import docx
import img2pdf
import openpyxl
from docx.shared import Pt
from openpyxl.styles import Border, Font, Side
from PIL import Image, ImageDraw, ImageFilter, ImageFont
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
FORMS = os.path.join(OUT, "demoforms")
TWINS = os.path.join(FORMS, "twins")
SAMPLES = os.path.join(OUT, "testdata", "particulars")
SHIP = "Northern Tern"
LPG = "Aurora Gaz"
STAMP = datetime.datetime(2026, 1, 5, 8, 0, 0)
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

THIN = Side(style="thin")
BOX = Border(left=THIN, right=THIN, top=THIN, bottom=THIN)
BLANK = "______________________________"
DOTS = "...................................."


# ---------- Word ----------

def new_doc(title, author="Straits Meridian Agencies"):
    doc = docx.Document()
    cp = doc.core_properties
    cp.author = cp.last_modified_by = author
    cp.title = title
    cp.created = cp.modified = STAMP
    cp.revision = 1
    r = doc.add_paragraph().add_run(title)
    r.bold = True
    r.font.size = Pt(15)
    return doc


def grid(doc, rows, cols):
    t = doc.add_table(rows=rows, cols=cols)
    t.style = "Table Grid"
    return t


def pre_arrival(path):
    doc = new_doc("PRE-ARRIVAL NOTIFICATION - PORT OF SINGAPORE")
    doc.add_paragraph("To be returned to the agent not later than 24 hours before arrival.")
    doc.add_heading("Vessel", level=1)
    t = grid(doc, 9, 2)
    for i, lab in enumerate(["Name of vessel", "IMO number", "Call sign", "Flag",
                             "Port of registry", "Gross tonnage", "Net tonnage",
                             "Deadweight", "Length overall (m)"]):
        t.cell(i, 0).text = lab
    doc.add_heading("Voyage", level=1)
    for lab in ["Last port of call", "Next port of call", "ETA (date and time)",
                "Purpose of call", "Arrival draft forward (m)", "Arrival draft aft (m)",
                "Cargo description", "Quantity of cargo", "Dangerous goods on board (Yes/No)"]:
        doc.add_paragraph(lab + ": " + BLANK)
    doc.add_heading("Bunkers on arrival", level=1)
    t = grid(doc, 4, 2)
    for i, lab in enumerate(["VLSFO (MT)", "MGO (MT)", "Lube oil (L)", "Fresh water (MT)"]):
        t.cell(i, 0).text = lab
    doc.add_paragraph("Name of Master: " + BLANK)
    doc.add_paragraph("Signature and ship's stamp: " + BLANK)
    doc.save(path)


def isps(path):
    doc = new_doc("SHIP PRE-ARRIVAL SECURITY INFORMATION (ISPS)")
    for lab in ["Name of ship", "IMO number", "Call sign", "Flag State",
                "ISSC issued by", "ISSC expiry date", "Current security level",
                "Ship Security Officer (SSO)", "Company Security Officer (CSO)",
                "CSO 24-hour telephone", "CSO e-mail",
                "Approved Ship Security Plan on board (Yes/No)",
                "Special or additional security measures",
                "Security incidents during the last ten calls",
                "Ship-to-ship activities during the last ten calls"]:
        doc.add_paragraph(lab + ": " + BLANK)
    doc.add_heading("Last ten ports of call", level=1)
    t = grid(doc, 11, 5)
    for i, h in enumerate(["Port", "Country", "Arrival", "Departure", "Security level"]):
        t.cell(0, i).text = h
    doc.save(path)


def fal4(path):
    doc = new_doc("IMO FAL FORM 4 - CREW'S EFFECTS DECLARATION")
    doc.add_paragraph("Name of ship: " + BLANK + "   Flag State of ship: " + BLANK)
    t = grid(doc, 19, 5)
    for i, h in enumerate(["No.", "Family name, given names", "Rank or rating",
                           "Effects ineligible for relief from customs duties", "Signature"]):
        t.cell(0, i).text = h
    doc.add_paragraph("Date and signature by Master: " + BLANK)
    doc.save(path)


def mdh(path):
    doc = new_doc("MARITIME DECLARATION OF HEALTH", author="Port Health Office")
    for lab in ["Submitted at the port of", "Date", "Name of ship", "IMO number",
                "Arriving from", "Sailing to", "Nationality (flag) of vessel",
                "Name of Master", "Gross tonnage",
                "Valid Sanitation Control Exemption/Control Certificate carried on board? Yes/No",
                "Issued at", "Date of issue", "Re-inspection required? Yes/No",
                "Has any person died on board during the voyage otherwise than as a result "
                "of accident? Yes/No",
                "Is there on board or has there been during the voyage any case of disease "
                "which you suspect to be of an infectious nature? Yes/No",
                "Has the total number of ill passengers during the voyage been greater than "
                "normal/expected? Yes/No",
                "Is there any ill person on board now? Yes/No",
                "Was a medical practitioner consulted? Yes/No",
                "Are you aware of any condition on board which may lead to infection or "
                "spread of disease? Yes/No",
                "Has any sanitary measure been applied on board? Yes/No",
                "Have any stowaways been found on board? Yes/No",
                "Is there a sick animal or pet on board? Yes/No"]:
        doc.add_paragraph(lab + " " + DOTS)
    doc.add_paragraph("Signature of Master " + DOTS)
    doc.save(path)


def vessel_info(path):
    doc = new_doc("VESSEL INFORMATION REQUEST - BERTH PLANNING", author="Jurong Bulk Terminal")
    t = grid(doc, 12, 2)
    for i, lab in enumerate(["Vessel name", "IMO No.", "Call sign", "Flag", "LOA (m)",
                             "Beam (m)", "Summer draft (m)", "Air draft (m)", "DWT",
                             "Number of holds / hatches", "Cargo gear", "ETA"]):
        t.cell(i, 0).text = lab
    doc.add_paragraph("Berth requested: " + BLANK)
    doc.save(path)


def vessel_data(path):
    doc = new_doc(SHIP + " - Vessel data / Данные судна", author="Halvard Ship Management")
    rows = [("Name of vessel / Название судна", SHIP), ("IMO number / Номер ИМО", "9472153"),
            ("Call sign / Позывной", "V7NT4"), ("Flag / Флаг", "Marshall Islands"),
            ("Port of registry / Порт приписки", "Majuro"), ("Type / Тип", "Bulk carrier"),
            ("Gross tonnage / Валовая вместимость", "43,012"),
            ("Net tonnage / Чистая вместимость", "27,268"),
            ("Deadweight / Дедвейт", "81,600"), ("Length overall / Длина наибольшая", "229.00"),
            ("Breadth / Ширина", "32.26"), ("Year built / Год постройки", "2012"),
            ("Classification society / Классификационное общество",
             "Arcturus Classification Society")]
    t = grid(doc, len(rows), 2)
    for i, (a, b) in enumerate(rows):
        t.cell(i, 0).text = a
        t.cell(i, 1).text = b
    doc.save(path)


# ---------- Excel ----------

def new_book(title):
    wb = openpyxl.Workbook()
    wb.properties.creator = "Straits Meridian Agencies"
    wb.properties.created = wb.properties.modified = STAMP
    ws = wb.active
    ws.title = title[:31]
    ws.column_dimensions["A"].width = 34
    ws.column_dimensions["B"].width = 30
    return wb, ws


def box(ws, row, col, value=None):
    c = ws.cell(row=row, column=col, value=value)
    c.border = BOX
    return c


def head(ws, row, text):
    ws.cell(row=row, column=1, value=text).font = Font(bold=True, size=13)


def particulars_sheet(path, values=None):
    wb, ws = new_book("Ship particulars")
    head(ws, 1, "SHIP PARTICULARS")
    labs = ["Name of vessel", "IMO number", "Call sign", "Flag", "Port of registry",
            "Type of vessel", "Gross tonnage", "Net tonnage", "Deadweight (MT)",
            "Length overall (m)", "Breadth (m)", "Depth (m)", "Summer draft (m)",
            "Year built", "Builder", "Classification society", "Main engine",
            "P&I club", "Registered owner", "Ship manager (ISM)"]
    for i, lab in enumerate(labs):
        ws.cell(row=3 + i, column=1, value=lab)
        box(ws, 3 + i, 2, values.get(lab) if values else None)
    wb.save(path)


def fal5(path, title="IMO FAL FORM 5 - CREW LIST"):
    wb, ws = new_book("Crew list")
    head(ws, 1, title)
    for r, (a, b) in enumerate([("Name of ship", "IMO number"),
                                ("Port of arrival", "Date of arrival"),
                                ("Flag State of ship", "Last port of call")], start=3):
        ws.cell(row=r, column=1, value=a)
        box(ws, r, 2)
        ws.cell(row=r, column=4, value=b)
        box(ws, r, 5)
    cols = ["No.", "Family name", "Given names", "Rank or rating", "Nationality",
            "Date of birth", "Place of birth", "Nature of identity document",
            "Number of identity document", "Expiry date of identity document"]
    for i, h in enumerate(cols):
        box(ws, 7, 1 + i, h).font = Font(bold=True)
    for r in range(18):
        box(ws, 8 + r, 1, r + 1)
        for j in range(2, len(cols) + 1):
            box(ws, 8 + r, j)
    wb.save(path)


def fal3(path):
    wb, ws = new_book("Ship's stores")
    head(ws, 1, "IMO FAL FORM 3 - SHIP'S STORES DECLARATION")
    for r, lab in enumerate(["Name of ship", "Port of arrival", "Date of arrival",
                             "Number of persons on board"], start=3):
        ws.cell(row=r, column=1, value=lab)
        box(ws, r, 2)
    for i, h in enumerate(["Name of article", "Quantity", "Location on board"]):
        box(ws, 8, 1 + i, h).font = Font(bold=True)
    for r in range(9, 21):
        for j in range(1, 4):
            box(ws, r, j)
    wb.save(path)


def waste(path):
    wb, ws = new_book("Waste notification")
    head(ws, 1, "ADVANCE NOTIFICATION FORM FOR WASTE DELIVERY TO PORT RECEPTION FACILITIES")
    labs = ["Name of ship", "IMO number", "Flag State", "ETA", "ETD", "Last port of call",
            "Next port of call", "Last port where ship-generated waste was delivered",
            "Date of last delivery", "Are you delivering all, some or none of your waste?"]
    for i, lab in enumerate(labs):
        ws.cell(row=3 + i, column=1, value=lab)
        box(ws, 3 + i, 2)
    hdr = 3 + len(labs) + 1
    cols = ["Type of waste", "Waste to be delivered (m3)", "Maximum dedicated storage "
            "capacity (m3)", "Amount of waste retained on board (m3)",
            "Port at which remaining waste will be delivered",
            "Estimated amount of waste generated until next port (m3)"]
    for i, h in enumerate(cols):
        box(ws, hdr, 1 + i, h).font = Font(bold=True)
    for i, t in enumerate(["Oily bilge water", "Oily residues (sludge)", "Sewage",
                           "Plastics", "Food waste", "Domestic wastes", "Cooking oil",
                           "Incinerator ashes", "Operational wastes", "Fishing gear"]):
        box(ws, hdr + 1 + i, 1, t)
        for j in range(2, len(cols) + 1):
            box(ws, hdr + 1 + i, j)
    wb.save(path)


def crew_agent(path):
    fal5(path, "CREW LIST (AGENT'S FORM)")


# ---------- PDF ----------

def pdf_canvas(path, title):
    c = canvas.Canvas(path, pagesize=A4, invariant=1)
    c.setTitle(title)
    c.setAuthor("Straits Meridian Agencies")
    c.setFont("Helvetica-Bold", 14)
    c.drawString(50, 800, title)
    return c


def fal1(path):
    c = pdf_canvas(path, "IMO FAL FORM 1 - GENERAL DECLARATION")
    c.setFont("Helvetica", 10)
    y = 760
    for name, lab in [("ship_name", "1.1 Name of ship"), ("imo", "1.2 IMO number"),
                      ("call_sign", "1.3 Call sign"), ("voyage", "1.4 Voyage number"),
                      ("port", "2. Port of arrival"), ("arrival", "3. Date and time of arrival"),
                      ("flag", "4. Flag State of ship"), ("master", "5. Name of Master"),
                      ("last_port", "6. Last port of call"), ("next_port", "6. Next port of call"),
                      ("registry", "7. Certificate of registry (port; date; number)"),
                      ("gt", "9. Gross tonnage"), ("nt", "10. Net tonnage"),
                      ("berth", "11. Position of the ship in the port"),
                      ("cargo", "13. Brief description of the cargo"),
                      ("crew_count", "14. Number of crew"),
                      ("pax_count", "15. Number of passengers")]:
        c.drawString(50, y + 4, lab)
        c.acroForm.textfield(name=name, tooltip=lab, x=300, y=y, width=240, height=16,
                             borderWidth=1, fontSize=9)
        y -= 30
    c.showPage()
    c.save()


def ballast(path):
    c = pdf_canvas(path, "BALLAST WATER REPORTING FORM")
    c.setFont("Helvetica", 10)
    y = 760
    for lab in ["Vessel name", "IMO number", "Flag", "Arrival port", "Arrival date",
                "Total ballast water capacity (m3)", "Total number of tanks on board",
                "Total ballast water on board (m3)", "Number of tanks in ballast",
                "Was ballast water exchange conducted? (Yes/No)", "Method",
                "Ballast water management system", "Ballast water management plan on board",
                "Ballast water to be discharged (m3)", "Source of ballast water"]:
        c.drawString(50, y, lab)
        c.line(300, y - 2, 545, y - 2)
        y -= 28
    c.drawString(50, y - 10, "Responsible officer's name and title")
    c.line(300, y - 12, 545, y - 12)
    c.showPage()
    c.save()


def q88(path, ship, lpg=False):
    c = pdf_canvas(path, "VESSEL PARTICULARS QUESTIONNAIRE (Q88) - " + ship.upper())
    c.setFont("Helvetica", 10)
    base = [("1.1 Vessel's name", ship), ("1.2 IMO number", "9316822" if lpg else "9472153"),
            ("1.3 Call sign", "C6VX2" if lpg else "V7NT4"),
            ("1.4 Flag", "Bahamas" if lpg else "Marshall Islands"),
            ("1.5 Port of registry", "Nassau" if lpg else "Majuro"),
            ("1.6 Type of vessel", "LPG carrier (fully refrigerated)" if lpg else "Bulk carrier"),
            ("1.7 Year built", "2006" if lpg else "2012"),
            ("1.8 Builder", "Kyoei Shipyard, Onomichi" if lpg
             else "Hanseong Heavy Industries, Geoje"),
            ("1.9 Classification society", "Arcturus Classification Society"),
            ("2.1 Gross tonnage", "46,781" if lpg else "43,012"),
            ("2.2 Net tonnage", "14,034" if lpg else "27,268"),
            ("2.3 Deadweight", "54,910" if lpg else "81,600"),
            ("2.4 Length overall (m)", "225.00" if lpg else "229.00"),
            ("2.5 Breadth (m)", "36.60" if lpg else "32.26"),
            ("2.6 Summer draft (m)", "12.10" if lpg else "14.45")]
    more = [("3.1 Registered owner", "Aurora Gas Shipping Ltd" if lpg else "Tern Navigation Inc."),
            ("3.2 Ship manager", "Halvard Ship Management"),
            ("3.3 P&I club", "North Cape Mutual P&I Association"),
            ("4.1 Main engine", "Mitsubishi 7UEC60LS" if lpg else "MAN B&W 6S60MC-C8"),
            ("4.2 Service speed", "16.5 knots" if lpg else "14.0 knots"),
            ("5.1 Cargo capacity", "82,200 m3 in 4 tanks" if lpg else "7 holds / 7 hatches")]
    for page in (base, more):
        c.setFont("Helvetica", 10)
        y = 760
        for lab, val in page:
            c.drawString(50, y, lab)
            c.drawString(300, y, val)
            y -= 24
        c.showPage()
    c.save()


def scan_pdf(path, title, lines, seed):
    """One grey page image with text, slightly rotated and noisy, as a PDF."""
    rnd = random.Random(seed)
    img = Image.new("L", (1240, 1754), 244)
    d = ImageDraw.Draw(img)
    big = ImageFont.truetype(FONT, 38)
    small = ImageFont.truetype(FONT, 27)
    d.text((90, 100), title, font=big, fill=25)
    y = 220
    for lab, val in lines:
        d.text((90, y), lab, font=small, fill=35)
        if val:
            d.text((700, y), val, font=small, fill=35)
        else:
            d.line((700, y + 32, 1150, y + 32), fill=60, width=2)
        y += 62
    for _ in range(3500):
        x, yy = rnd.randrange(1240), rnd.randrange(1754)
        img.putpixel((x, yy), rnd.randrange(120, 230))
    img = img.rotate(0.6, fillcolor=244).filter(ImageFilter.GaussianBlur(0.6))
    buf = io.BytesIO()
    img.save(buf, "JPEG", quality=78, dpi=(150, 150))
    with open(path, "wb") as f:
        f.write(img2pdf.convert(buf.getvalue()))


# ---------- LibreOffice ----------

def soffice(src, fmt, outdir):
    """Converts src into outdir with a fresh profile; returns the new file's path."""
    with tempfile.TemporaryDirectory(prefix="bkx-demo-") as tmp:
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + tmp + "/p",
                        "--convert-to", fmt, "--outdir", tmp, src],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        base = os.path.splitext(os.path.basename(src))[0]
        ext = fmt.split(":")[0]
        dst = os.path.join(outdir, base + "." + ext)
        shutil.move(os.path.join(tmp, base + "." + ext), dst)
        return dst


def legacy_pair():
    with tempfile.TemporaryDirectory(prefix="bkx-demo-src-") as tmp:
        xlsx = os.path.join(tmp, "11_crew_list_agent.xlsx")
        crew_agent(xlsx)
        xls = soffice(xlsx, 'xls:MS Excel 97', FORMS)
        soffice(xls, "xlsx:Calc MS Excel 2007 XML", TWINS)
        dx = os.path.join(tmp, "12_vessel_info_request.docx")
        vessel_info(dx)
        doc = soffice(dx, "doc:MS Word 97", FORMS)
        soffice(doc, "docx:MS Word 2007 XML", TWINS)


def main():
    for d in (FORMS, TWINS, SAMPLES):
        os.makedirs(d, exist_ok=True)
    f = lambda n: os.path.join(FORMS, n)
    particulars_sheet(f("01_ship_particulars.xlsx"))
    pre_arrival(f("02_pre_arrival_notification.docx"))
    isps(f("03_isps_pre_arrival.docx"))
    fal1(f("04_fal1_general_declaration.pdf"))
    fal5(f("05_fal5_crew_list.xlsx"))
    fal3(f("06_fal3_ships_stores.xlsx"))
    fal4(f("07_fal4_crew_effects.docx"))
    mdh(f("08_mdh_health.docx"))
    waste(f("09_eu_waste_notification.xlsx"))
    ballast(f("10_ballast_water_report.pdf"))
    legacy_pair()
    scan_pdf(f("13_scanned_pre_arrival_questionnaire.pdf"), "PRE-ARRIVAL QUESTIONNAIRE",
             [(lab, "") for lab in ["Name of ship", "IMO number", "Call sign", "Flag",
                                    "Last port of call", "ETA", "Name of Master",
                                    "Number of crew", "Number of passengers",
                                    "Cargo on board", "Security level",
                                    "Any stowaways on board (Yes/No)"]], seed=13)

    s = lambda n: os.path.join(SAMPLES, n)
    q88(s(SHIP + " - Ship particulars (Q88).pdf"), SHIP)
    particulars_sheet(s(SHIP + " - Ship particulars.xlsx"), {
        "Name of vessel": SHIP, "IMO number": "9472153", "Call sign": "V7NT4",
        "Flag": "Marshall Islands", "Port of registry": "Majuro", "Type of vessel": "Bulk carrier",
        "Gross tonnage": "43,012", "Net tonnage": "27,268", "Deadweight (MT)": "81,600",
        "Length overall (m)": "229.00", "Breadth (m)": "32.26", "Depth (m)": "20.05",
        "Summer draft (m)": "14.45", "Year built": "2012",
        "Builder": "Hanseong Heavy Industries, Geoje",
        "Classification society": "Arcturus Classification Society",
        "Main engine": "MAN B&W 6S60MC-C8", "P&I club": "North Cape Mutual P&I Association",
        "Registered owner": "Tern Navigation Inc.",
        "Ship manager (ISM)": "Halvard Ship Management"})
    vessel_data(s(SHIP + " - Vessel data.docx"))
    scan_pdf(s(SHIP + " - Ship particulars (scan).pdf"), "SHIP PARTICULARS - " + SHIP.upper(),
             [("Name of vessel", SHIP), ("IMO number", "9472153"), ("Call sign", "V7NT4"),
              ("Flag", "Marshall Islands"), ("Port of registry", "Majuro"),
              ("Gross tonnage", "43,012"), ("Net tonnage", "27,268"),
              ("Deadweight", "81,600"), ("Length overall", "229.00 m"),
              ("Breadth", "32.26 m"), ("Year built", "2012")], seed=5)
    q88(s(LPG + " - Q88 (LPG carrier).pdf"), LPG, lpg=True)


if __name__ == "__main__":
    main()
