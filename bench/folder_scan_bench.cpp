// The ship-folder scan as the folder grows: a folder of mixed files (PDF, DOCX, XLSX, CSV,
// images) made once, then its first scan, a rescan with nothing changed and one after every
// file's time was moved, and the preview of a crew-documents table of ROWS rows.
//
//   folder_scan_bench make DIR N      writes N mixed files into DIR (a fifth of each kind)
//   folder_scan_bench ship DIR N      writes N files as a ship keeps them into DIR: nested
//                                     folders of certificates (text and scans), seafarers'
//                                     documents, crew lists, registers, forms, agents'
//                                     instructions, particulars, maintenance and legacy files,
//                                     each with its own names, numbers and dates
//   folder_scan_bench scan DIR...     times the three scans of each DIR, one folder each, the
//                                     index holding the folders before it
//   folder_scan_bench preview ROWS    times the preview of a ROWS-row crew-documents table

#include <fmt/format.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "bench/timing.h"
#include "core/clock.h"
#include "core/demo.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "folders/folder_apply.h"
#include "folders/folder_demo.h"
#include "folders/folders.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"
#include "reports/pdfgen.h"
#include "reports/xlsx.h"
#include "shell/server.h"

using namespace brinmar;
namespace fs = std::filesystem;

namespace {

// Builds a one-page PDF in memory with qpdf. The text goes straight into a PDF string between
// parentheses, unescaped, so it must hold no backslash and no unpaired parenthesis; the sentence
// that make passes has neither.
std::string pdfOf(const std::string& text) {
  QPDF q;
  q.emptyPDF();
  QPDFObjectHandle page =
      q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
  page.replaceKey("/Contents",
                  QPDFObjectHandle::newStream(&q, "BT /F1 10 Tf 72 700 Td (" + text + ") Tj ET"));
  // The false appends the page at the end rather than putting it first. The document starts empty,
  // so this is its single page.
  QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
  QPDFWriter w(q);
  // Memory output has to be chosen before write(), and the buffer can be fetched once write() has
  // finished.
  w.setOutputMemory();
  w.write();
  std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
  // Copied by length, not as a C string, because PDF bytes may include zeros. The copy also lets
  // the result outlive the writer's buffer.
  return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

// Packs one XML part, word/document.xml, into a zip held in memory. The text is inserted as raw
// XML: a caller must escape plain text first, and docxText relies on this to pass paragraph tags
// through. If closing or reopening the archive fails, the result is an empty string.
std::string docxOf(const std::string& text) {
  const std::string xml =
      R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>)" +
      text + "</w:t></w:r></w:p></w:body></w:document>";
  zip_error_t err;
  zip_error_init(&err);
  // An empty in-memory source that libzip grows as it writes. ZIP_TRUNCATE below starts a new
  // archive in it instead of looking for an existing one.
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  // The archive owns the source once opened and drops its reference on zip_close. This extra
  // reference keeps src alive so the finished bytes can be read back, and zip_source_free below
  // gives it up.
  zip_source_keep(src);
  // The last 0 of zip_source_buffer tells libzip not to free the data. It is read when the archive
  // closes, so xml must stay alive and unchanged until then.
  zip_file_add(z, "word/document.xml", zip_source_buffer(z, xml.data(), xml.size(), 0), 0);
  std::string out;
  // zip_close is what writes the archive into src, so the reading has to come after it.
  if (zip_close(z) == 0 && zip_source_open(src) == 0) {
    char buf[8192];
    zip_int64_t n;
    while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    zip_source_close(src);
  }
  zip_source_free(src);
  return out;
}

// Writes plain, repeatable files: names and contents follow from i alone, with no random draws.
// Five kinds take turns by i % 5, so an n that is a multiple of 5 gives equal fifths. A failed
// write ends the program with status 1.
void make(const fs::path& dir, int n) {
  fs::create_directories(dir);
  for (int i = 0; i < n; ++i) {
    const std::string text = fmt::format(
        "Certificate no. C-{0:05} issued 01.02.2024 valid until 01.02.2029 for the vessel", i);
    // Because 50 is a multiple of 5, each dNN folder holds a single kind. Files 7, 57 and 107 all
    // go to d07, and all are workbooks, since each leaves 2 when divided by 5.
    const fs::path sub = dir / fmt::format("d{:02}", i % 50);
    fs::create_directories(sub);
    std::string name, bytes;
    switch (i % 5) {
      case 0:
        name = fmt::format("Cert {:05}.pdf", i), bytes = pdfOf(text);
        break;
      case 1:
        name = fmt::format("Letter {:05}.docx", i), bytes = docxOf(text);
        break;
      case 2:
        name = fmt::format("Jobs {:05}.xlsx", i);
        bytes = WriteXLSX({{.Name = "Jobs",
                            .Rows = {{"Job code", "Job title", "Component", "Due date"},
                                     {fmt::format("J-{}", i), "Overhaul", "Pump", "01.05.2026"}}}});
        break;
      case 3:
        name = fmt::format("Stores {:05}.csv", i);
        // Unlike the other kinds, these files have identical contents; only their names differ.
        bytes = "Item,Quantity,Unit\nRope,2,coil\nPaint,10,l\n";
        break;
      default:
        name = fmt::format("Photo {:05}.png", i);
        // The fill byte repeats after 251 photos, as 251 and 5 share no factor: files 4 and 1259
        // hold the same bytes under different names.
        bytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(20000, char(i % 251));
    }
    if (!writeSync((sub / name).string(), bytes)) std::exit(1);
  }
}

// A ship's folder: what the officers keep, with names, numbers and dates of their own per file.
struct ShipGen {
  // The one source of chance for the whole folder. Every draw moves it on, so adding, removing or
  // reordering a draw changes all that follows. Draws within the arguments of one function call
  // come in an order C++ leaves to the compiler, so a seed repeats its folder for a given build,
  // not necessarily across compilers.
  std::mt19937 rnd;
  explicit ShipGen(uint32_t seed) : rnd(seed) {}

  // Gives 0 to n - 1. n must be above zero, as it is the divisor.
  int pick(int n) { return int(rnd() % uint32_t(n)); }
  template <typename T, size_t N>
  const T& of(const T (&a)[N]) {
    // Returns a reference into the array. For the named tables that lasts for the whole run; for a
    // list written in the call, as in of({"Test", "Overhaul"}), it ends with the full expression,
    // so the result must be used there and not kept by reference.
    return a[pick(int(N))];
  }

  static constexpr const char* kFamily[] = {
      "Ivanov",   "Petrenko", "Santos",   "Reyes",    "Kowalski", "Novak",     "Horvat",
      "Popescu",  "Dimitrov", "Georgiou", "Mendoza",  "Garcia",   "Cruz",      "Bautista",
      "Smirnov",  "Kuznetsov", "Sokolov", "Lebedev",  "Kozlov",   "Morozov",   "Volkov",
      "Pavlov",   "Semenov",  "Bogdan",   "Melnyk",   "Shevchenko", "Bondar",  "Tkachenko",
      "Kravets",  "Oliveira", "Pereira",  "Ferreira", "Nguyen",   "Tran",      "Singh",
      "Kumar",    "Sharma",   "Patel",    "Das",      "Rahman",   "Hansen",    "Johansen",
      "Larsen",   "Nielsen",  "Andersen", "Jensen",   "Berg",     "Lind",      "Kaya",
      "Demir",    "Yilmaz",   "Celik",    "Aydin",    "Ozturk",   "Wong",      "Lim",
      "Tan",      "Lee",      "Chen",     "Wang"};
  static constexpr const char* kGiven[] = {
      "Petr",   "Ivan",   "Sergey", "Andriy",  "Oleksandr", "Jose",   "Juan",   "Marco",
      "Rogelio", "Ramon", "Piotr",  "Tomasz",  "Marek",     "Luka",   "Ivo",    "Mihai",
      "Andrei", "Georgi", "Nikos",  "Dmitry",  "Alexey",    "Pavel",  "Yuri",   "Vasyl",
      "Taras",  "Mykola", "Paulo",  "Tiago",   "Minh",      "Arjun",  "Rahul",  "Vikram",
      "Karim",  "Lars",   "Erik",   "Mads",    "Emre",      "Mehmet", "Wei",    "Jun"};
  static constexpr const char* kCert[] = {
      "Cargo Ship Safety Equipment Certificate",
      "Cargo Ship Safety Construction Certificate",
      "Cargo Ship Safety Radio Certificate",
      "International Load Line Certificate",
      "International Oil Pollution Prevention Certificate",
      "International Air Pollution Prevention Certificate",
      "International Ballast Water Management Certificate",
      "Certificate of Classification",
      "Document of Compliance",
      "Safety Management Certificate",
      "International Ship Security Certificate",
      "Maritime Labour Certificate",
      "International Sewage Pollution Prevention Certificate",
      "International Anti-fouling System Certificate",
      "International Energy Efficiency Certificate",
      "International Tonnage Certificate (1969)",
      "Certificate of Registry",
      "Minimum Safe Manning Document",
      "Ship Sanitation Control Exemption Certificate",
      "Certificate of Insurance (Civil Liability)"};
  static constexpr const char* kIssuer[] = {
      "Arcturus Classification Society", "Marshall Islands Maritime Administrator",
      "Liberian Registry", "Panama Maritime Authority", "Nordic Register of Shipping",
      "Hellenic Register"};
  static constexpr const char* kPort[] = {
      "Singapore", "Rotterdam", "Antwerp", "Santos",  "Durban",   "Busan",     "Piraeus",
      "Houston",   "Fujairah",  "Jebel Ali", "Port Said", "Gibraltar", "Algeciras", "Novorossiysk",
      "Ust-Luga",  "Qingdao",   "Ningbo",  "Kaohsiung", "Manila",   "Colombo",   "Hamburg"};
  static constexpr const char* kRank[] = {
      "Master", "Chief Officer", "2nd Officer", "3rd Officer", "Chief Engineer", "2nd Engineer",
      "3rd Engineer", "ETO", "Bosun", "AB", "OS", "Oiler", "Fitter", "Cook", "Messman",
      "Deck Cadet"};
  static constexpr const char* kNation[] = {"Philippines", "Ukraine", "Russia", "India",
                                            "Poland",      "Croatia", "Romania", "Bulgaria"};
  static constexpr const char* kMonth[] = {"January", "February", "March",     "April",
                                           "May",     "June",     "July",      "August",
                                           "September", "October", "November", "December"};

  struct Day {
    int y, m, d;
  };
  // Both years are included: day(2019, 2025) has seven to choose from, and day(year, year) fixes
  // the year. Stopping at day 28 makes every date valid in every month, so February needs no
  // special case. The year must not run backwards, as pick would then get zero or less.
  Day day(int from, int to) { return {from + pick(to - from + 1), 1 + pick(12), 1 + pick(28)}; }
  // The date as the paper writes it: several ways a ship's papers do.
  std::string written(Day t) {
    // The style is drawn anew on each call, so two dates on one page may look different. 5 March
    // 2024 comes out as 05.03.2024, 5 March 2024, 2024-03-05 or 05 Mar 2024.
    switch (pick(4)) {
      case 0:
        return fmt::format("{:02}.{:02}.{}", t.d, t.m, t.y);
      case 1:
        return fmt::format("{} {} {}", t.d, kMonth[t.m - 1], t.y);
      case 2:
        return fmt::format("{}-{:02}-{:02}", t.y, t.m, t.d);
      default:
        return fmt::format("{:02} {} {}", t.d, std::string(kMonth[t.m - 1]).substr(0, 3), t.y);
    }
  }
  // One fixed style for file names, with no draw. Year first makes names sort by date, and there
  // is no slash to split the path.
  std::string stamp(Day t) { return fmt::format("{}-{:02}-{:02}", t.y, t.m, t.d); }
  std::string number(std::string_view prefix) {
    // The middle part runs from 18 to 26 and the last is padded to five digits, as in C-21-00042.
    return fmt::format("{}-{:02}-{:05}", prefix, 18 + pick(9), pick(100000));
  }
  std::string family() { return of(kFamily); }
  std::string given() { return of(kGiven); }
  // pick(5) reaches the five letters and stops short of the string's closing zero. Seven padded
  // digits follow, as in K0012345.
  std::string passportNo() { return fmt::format("{}{:07}", "PEKUX"[pick(5)], pick(10000000)); }

  // The number and both dates come from the caller, because the file's name uses the title, number
  // and issue date too and must agree with the page. The issuer, the port and the style of each
  // date are drawn here.
  std::string certPDF(const std::string& title, Day issued, Day expires, const std::string& no) {
    return SimplePDF(toUpper(title),
                     {"Issued under the provisions of the International Convention, as amended,",
                      fmt::format("under the authority of the Government by {}", of(kIssuer)),
                      "Name of ship: MV NORDIC STAR   IMO Number: 9412345   Call sign: V7AB3",
                      "Certificate No.: " + no,
                      "THIS IS TO CERTIFY that the ship has been surveyed as required.",
                      "This certificate is valid until " + written(expires),
                      fmt::format("Issued at {} on {}", of(kPort), written(issued))},
                     {});
  }

  // kind indexes kTitles and must be 0 to 3, in the same order as kDoc in file(), or a file's name
  // and its page would speak of different documents. Only kind 0 labels its number as a
  // passport's, though all four use the same number pattern.
  std::string crewDocPDF(const std::string& fam, const std::string& giv, int kind) {
    // The issue years end in 2025 and the expiry years start in 2026, so a document cannot expire
    // before it was issued.
    const Day birth = day(1965, 2003), issued = day(2018, 2025), exp = day(2026, 2034);
    static constexpr const char* kTitles[] = {"PASSPORT", "SEAMAN'S BOOK",
                                              "CERTIFICATE OF COMPETENCY",
                                              "MEDICAL CERTIFICATE FOR SERVICE AT SEA"};
    return SimplePDF(kTitles[kind],
                     {"Surname: " + toUpper(fam), "Given names: " + toUpper(giv),
                      "Nationality: " + std::string(of(kNation)),
                      "Date of birth: " + written(birth),
                      (kind == 0 ? "Passport No: " : "Document No: ") + passportNo(),
                      "Date of issue: " + written(issued), "Date of expiry: " + written(exp),
                      "Rank: " + std::string(of(kRank))},
                     {});
  }

  // Returns n + 1 rows, the headings first. The cells stand in a braced list, which C++ evaluates
  // from left to right, so the draws follow the columns; a new column must be added to both the
  // headings and the rows.
  std::vector<std::vector<std::string>> crewRows(int n) {
    std::vector<std::vector<std::string>> rows = {{"Family name", "Given names", "Rank",
                                                   "Nationality", "Date of birth", "Passport No",
                                                   "Passport expiry", "Seaman book",
                                                   "Seaman book expiry"}};
    for (int i = 0; i < n; ++i)
      rows.push_back({family(), given(), of(kRank), of(kNation), written(day(1965, 2003)),
                      passportNo(), written(day(2026, 2034)), number("SB"),
                      written(day(2026, 2032))});
    return rows;
  }

  std::string csvOf(const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    for (const auto& r : rows) {
      for (size_t i = 0; i < r.size(); ++i) {
        if (i) out += ',';
        // A cell is quoted when it holds a comma: a,b becomes "a,b". Quotes and line breaks inside
        // a cell are not escaped, so the rows passed in must have none.
        out += r[i].find(',') == std::string::npos ? r[i] : "\"" + r[i] + "\"";
      }
      out += '\n';
    }
    return out;
  }

  // Turns a list into paragraphs by closing the one docxOf has open and starting another before
  // each entry. For A and B the body is an empty paragraph, then A, then B, whose tags docxOf
  // closes. The entries are escaped here, since docxOf would take a bare & or < as markup.
  std::string docxText(const std::vector<std::string>& paras) {
    std::string text;
    for (const std::string& p : paras) text += "</w:t></w:r></w:p><w:p><w:r><w:t>" + xmlEsc(p);
    return docxOf(text);
  }

  // One file: its path under the root and its bytes.
  std::pair<std::string, std::string> file(int i) {
    // Year, port, month, name and k are drawn for every file, even where its kind leaves some
    // unused. The years run from 2019 to 2026.
    const int year = 2019 + pick(8);
    const std::string port = of(kPort);
    const std::string voyage = fmt::format("Port calls/{}/{:02} {}", year, 1 + pick(12), port);
    const std::string fam = family(), giv = given();
    const std::string person = fmt::format("Crew/Seafarers/{} {}", fam, giv);
    // One draw from 0 to 99 settles the kind. The tests below rise and each branch returns, so a
    // kind's share is its limit less the one before: 18 in 100 are text certificates, then 6 are
    // photographs (18 to 23) and 4 are scanned PDFs (24 to 27). Moving a limit changes the shares
    // on both sides of it.
    const int k = pick(100);
    if (k < 18) {  // a certificate with its text
      // Title, dates and number are drawn once into locals because the path and the page both use
      // them. The folder takes the issue year, not the year drawn above.
      const std::string title = of(kCert);
      const Day issued = day(2019, 2025), exp = day(2025, 2031);
      const std::string no = number("C");
      return {fmt::format("Certificates/{}/{}/{} {} {}.pdf", pick(2) ? "Statutory" : "Class",
                          issued.y, title, no, stamp(issued)),
              certPDF(title, issued, exp, no)};
    }
    // The name has no file number in it, so the same certificate and day can come up twice;
    // makeShip deals with that by drawing again.
    if (k < 24)  // a certificate photographed
      return {fmt::format("Certificates/Scans/{}/Scan {} {}.jpg", year, of(kCert), stamp(day(2019, 2026))),
              scanJPEG(300 + pick(200), 420 + pick(200), uint32_t(i))};
    // No title or lines are passed, just the picture, so the certificate's wording is found in the
    // file name alone.
    if (k < 28)  // a certificate scanned into a PDF
      return {fmt::format("Certificates/Scans/{}/{} scan {}.pdf", year, of(kCert), i),
              SimplePDF("", {}, {scanJPEG(300, 420, uint32_t(i))})};
    if (k < 42) {  // a seafarer's document
      static constexpr const char* kDoc[] = {"Passport", "Seaman book", "CoC", "Medical"};
      // One draw picks both the word in the file name and the kind of page: 2 gives CoC and
      // CERTIFICATE OF COMPETENCY. The date in the name is a separate draw and need not match a
      // date on the page.
      const int d = pick(4);
      return {fmt::format("{}/{} {} {} {}.pdf", person, kDoc[d], fam, giv, stamp(day(2018, 2026))),
              crewDocPDF(fam, giv, d)};
    }
    // The person's name is shared by the folder, the file name and the text, while the birth date,
    // number and expiry are drawn for this page alone.
    if (k < 48)  // an endorsement typed in Word
      return {fmt::format("{}/Endorsement {} {}.docx", person, fam, i),
              docxText({"ENDORSEMENT ATTESTING THE RECOGNITION OF A CERTIFICATE",
                        "Certificate of competency of " + giv + " " + fam,
                        "Date of birth: " + written(day(1965, 2003)),
                        "Document No: " + passportNo(),
                        "Date of expiry: " + written(day(2026, 2032))})};
    if (k < 52) {  // a crew list workbook
      // 18 to 25 seafarers below the heading, which is row 0 and the one set bold.
      Sheet sh{.Name = "Crew", .Rows = crewRows(18 + pick(8)), .Bold = {{0, true}}};
      return {fmt::format("Crew/Crew lists/{}/Crew list {} {}.xlsx", year, port, stamp(day(year, year))),
              WriteXLSX({sh})};
    }
    // Here a seafarer is one line of running text, not cells: a number, the family name in
    // capitals, the given name, rank and passport. A reader has no columns to go by.
    if (k < 55) {  // a crew list as text
      std::vector<std::string> lines = {"Name of ship: MV NORDIC STAR", "Port of arrival: " + port};
      for (int n = 0; n < 12; ++n)
        lines.push_back(fmt::format("{}. {} {} {} Passport No {}", n + 1, toUpper(family()),
                                    given(), of(kRank), passportNo()));
      return {fmt::format("Crew/Crew lists/{}/Crew list {} {}.pdf", year, port, i),
              SimplePDF("CREW LIST", lines, {})};
    }
    if (k < 58) {  // the documents of several seafarers
      // The seafarer's full name shares one cell, given name first, where crewRows keeps family
      // and given names apart.
      std::vector<std::vector<std::string>> rows = {
          {"Seafarer", "Rank", "Document", "Document No", "Issue date", "Expiry date"}};
      for (int n = 0; n < 8; ++n)
        rows.push_back({given() + " " + family(), of(kRank), pick(2) ? "Medical certificate" : "Passport",
                        number("D"), written(day(2019, 2025)), written(day(2026, 2031))});
      return {fmt::format("Crew/Documents {} {}.csv", port, stamp(day(year, year))), csvOf(rows)};
    }
    if (k < 61) {  // a certificates register
      Sheet sh{.Name = "Certificates", .Bold = {{0, true}}};
      sh.Rows.push_back({"Certificate", "Certificate No", "Issued by", "Issue Date", "Expiry Date"});
      // Twelve independent draws from 20 titles, so a certificate may appear more than once in a
      // register, with another number and other dates.
      for (int n = 0; n < 12; ++n)
        sh.Rows.push_back({of(kCert), number("R"), of(kIssuer), written(day(2019, 2025)),
                           written(day(2025, 2031))});
      return {fmt::format("Certificates/Register {} {}.xlsx", year, i), WriteXLSX({sh})};
    }
    // The labels are the same for all these forms; the port and the file number set the headings
    // apart.
    if (k < 69)  // an agent's form to fill
      return {fmt::format("{}/Agent/{} form {} {}.docx", voyage,
                          of({"Pre-arrival", "Security", "Health declaration", "Crew effects",
                              "Ship stores", "Waste notification"}),
                          port, i),
              demoFormDocx(toUpper(port) + " PRE-ARRIVAL " + std::to_string(i),
                           {"Name of vessel", "IMO number", "Call sign", "Flag", "Name of Master",
                            "ETA", "Last port of call", "Next port of call", "Number of crew"})};
    // The page names several certificates although it is not one itself, so the words alone do not
    // tell its kind.
    if (k < 74)  // an agent's instructions
      return {fmt::format("{}/Agent/Port information {} {}.pdf", voyage, port, i),
              SimplePDF("PORT INFORMATION - " + toUpper(port),
                        {"Pre-arrival instructions for MV NORDIC STAR, voyage " + std::to_string(i),
                         "Please send the following documents 72 hours before ETA:",
                         "- Copies of the Certificate of Registry, SMC and ISSC",
                         "- International Load Line Certificate and IOPP Certificate",
                         "- Last 10 port calls and the security level",
                         "Kindly advise any defects by " + written(day(year, year))},
                        {})};
    // Everything but the build year, 2008 to 2011, is fixed, and the ship's name, IMO number and
    // call sign agree with those on the certificates.
    if (k < 77)  // ship particulars
      return {fmt::format("Ship particulars/Q88 {} {}.docx", year, i),
              docxText({"SHIP PARTICULARS", "Name of ship: NORDIC STAR", "IMO number: 9412345",
                        "Call sign: V7AB3", "Gross tonnage: 36,412", "Net tonnage: 21,004",
                        "Deadweight: 58,120", "Flag: Marshall Islands",
                        "Built: " + std::to_string(2008 + pick(4))})};
    if (k < 83) {  // maintenance and requisitions
      Sheet sh{.Name = "Jobs", .Bold = {{0, true}}};
      sh.Rows.push_back({"Job code", "Job title", "Component", "Interval", "Last done", "Due date"});
      for (int n = 0; n < 15; ++n)
        sh.Rows.push_back({fmt::format("J-{}-{}", i, n), of({"Overhaul", "Inspect", "Renew filter", "Test"}),
                           of({"Main engine", "Aux engine 1", "Purifier", "Boiler", "Steering gear"}),
                           "6 months", written(day(2024, 2025)), written(day(2025, 2026))});
      // The port in the name is a new draw, not the one used for port calls. The file number keeps
      // names apart when year and port repeat.
      return {fmt::format("Engine/PMS/{}/Jobs {} {}.xlsx", year, of(kPort), i), WriteXLSX({sh})};
    }
    // The name in the file name and the one that signs the letter are separate draws.
    if (k < 89)  // letters
      return {fmt::format("{}/Letters/Letter {} {} {}.docx", voyage, fam, giv, i),
              docxText({"Dear Sirs,", "We refer to the call of MV NORDIC STAR at " + port + " on " +
                                          written(day(year, year)) + ".",
                        "Kindly find attached our statement regarding the bunkers received.",
                        "Best regards, Master " + given() + " " + family()})};
    // Eight leading bytes and 4000 to 7999 filler characters, with no document inside. The
    // extension is drawn on its own and the contents do not depend on it.
    if (k < 93)  // old Office formats
      return {fmt::format("{}/Old/{} {}.{}", voyage, of({"Declaration", "Report", "List", "Note"}), i,
                          pick(2) ? "doc" : "xls"),
              std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + std::string(4000 + pick(4000), 'x')};
    if (k < 97)  // notes
      return {fmt::format("{}/Notes {}.txt", voyage, i),
              fmt::format("Arrival {} pilot on board {}. Draft fwd 9.8 aft 10.2. Agent {} {}.\n", port,
                          written(day(year, year)), given(), family())};
    // What is left, k from 97 to 99. The size varies from 8008 to 16007 bytes.
    return {fmt::format("{}/Photos/IMG_{:05}.png", voyage, i),
            std::string("\x89PNG\r\n\x1a\n", 8) + std::string(8000 + pick(8000), char(i % 251))};
  }
};

void makeShip(const fs::path& dir, int n) {
  // The seed comes from n alone, and the product wraps within 32 bits. The same n therefore
  // repeats the same sequence, while another n gives a different folder, not a longer version of
  // the first.
  ShipGen g(uint32_t(n) * 2654435761u);
  for (int i = 0; i < n; ++i) {
    auto [rel, bytes] = g.file(i);
    const fs::path p = dir / rel;
    fs::create_directories(p.parent_path());
    // Checks the disk, so files from an earlier run count as taken too: running again on the same
    // folder adds n more files and overwrites none of these.
    if (fs::exists(p)) {
      // This cancels the loop's ++i, so 7 becomes 6 and then 7 again. The generator has moved on
      // by then, so the retry draws a new kind and name for the same number, and the folder still
      // ends up with n new files.
      --i;  // a name drawn twice: draw again
      continue;
    }
    if (!writeSync(p.string(), bytes)) std::exit(1);
  }
}

// The app and server a scan needs, on a data folder of their own. The server is built on *app, so
// app is declared first: members are destroyed in reverse order, and the server goes before the
// app.
struct Host {
  std::unique_ptr<App> app;
  std::unique_ptr<server> s;
  explicit Host(const fs::path& data) {
    // The data folder is set before newApp(), so the app starts on the bench's folder.
    resetDataDirForTest(data.string());
    app = newApp();
    s = std::make_unique<server>(*app, std::string(48, 'c'), 0, false, "key");
    folderReset();
  }
};

void report(const char* what, double ms) { fmt::print("{}: {:.1f} ms\n", what, ms); }

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  // An empty sink drops the log lines, which keeps them out of the printed results.
  setLogSink([](std::string_view) {});
  if (mode == "make" && argc == 4) {
    // atoi gives 0 for text that is not a number, so a mistyped N writes no files and still
    // returns 0.
    make(argv[2], std::atoi(argv[3]));
    return 0;
  }
  if (mode == "ship" && argc == 4) {
    makeShip(argv[2], std::atoi(argv[3]));
    return 0;
  }
  // The process id in the name gives runs going on at the same time separate data folders.
  const fs::path data = fs::temp_directory_path() / fmt::format("brinmar-scanbench-{}", ::getpid());
  if (mode == "scan" && argc >= 3) {
    Host h(data);
    for (int k = 2; k < argc; ++k) {
      // Arguments start at 2 and ids at f1, so the first DIR is f1 and the second f2. All share
      // one Host, which is why later folders meet a fuller index.
      const std::string id = fmt::format("f{}", k - 1);
      {
        // The inner block ends the lock before the first scan: one() takes fst.mu itself to read
        // the count.
        std::lock_guard lock(fst.mu);
        fst.folders.push_back(ShipFolder{.id = id, .path = argv[k], .subdirs = true});
      }
      fmt::print("== {}\n", argv[k]);
      const auto one = [&](const char* what) {
        // A single round, because a scan changes what the next one finds; a median would mix first
        // scans with rescans. The scan runs before this function takes the lock, so the time
        // includes no wait for it.
        const double ms = timeRounds(1, [&](int) { (void)folderScan(*h.s, id); })[0];
        std::lock_guard lock(fst.mu);
        report(what, ms);
        // Counts the whole index, including the folders scanned earlier in this run.
        fmt::print("  entries {}\n", fst.entries.size());
      };
      one("first scan");
      one("rescan, nothing changed");
      // One time for all files, five seconds ahead, so it differs from a time just written even
      // where the file system keeps coarse times. Contents and sizes stay as they were. The files
      // of DIR keep this new time after the run.
      const auto later = fs::file_time_type::clock::now() + std::chrono::seconds(5);
      for (const auto& f : fs::recursive_directory_iterator(argv[k]))
        if (f.is_regular_file()) fs::last_write_time(f.path(), later);
      one("rescan after touch");
    }
    fs::remove_all(data);
    return 0;
  }
  if (mode == "preview" && argc == 3) {
    Host h(data);
    const int rows = std::atoi(argv[2]);
    // The table lies inside the data folder, so the one remove_all at the end clears it too.
    const fs::path ship = data / "ship";
    std::string csv = "Name,Document,Number,Expiry date\n";
    for (int i = 0; i < rows; ++i) {
      // Each row names a crew member added below, with the same document number. For i = 100 both
      // have Seafarer100 Person3 and P0000100. The member gets no expiry date here, while the row
      // carries one.
      const std::string name = fmt::format("Seafarer{} Person{}", i, i % 97);
      crewOf(*h.app).crew.push_back(CrewMember{.id = fmt::format("m{}", i),
                                               .family = fmt::format("Seafarer{}", i),
                                               .given = fmt::format("Person{}", i % 97),
                                               .docNo = fmt::format("P{:07}", i)});
      // 1 + i % 9 stays between 1 and 9, so the 0 written before it gives a valid month: i = 100
      // yields 01.02.2030.
      csv += fmt::format("{},Passport,P{:07},01.0{}.2030\n", name, i, 1 + i % 9);
    }
    fs::create_directories(ship);
    if (!writeSync((ship / "Crew documents.csv").string(), csv)) return 1;
    {
      std::lock_guard lock(fst.mu);
      fst.folders.push_back(ShipFolder{.id = "f1", .path = ship.string()});
    }
    // Scanned once before the previews and timed apart, so the preview figures leave out the
    // reading of the table.
    report("scan of the table", timeRounds(1, [&](int) { (void)folderScan(*h.s, "f1"); })[0]);
    FPreview p;
    // Five rounds over the same scanned table. p is overwritten each time, so the number of
    // changes printed is that of the last round.
    const std::vector<double> ms =
        timeRounds(5, [&](int) { p = folderPreview(*h.s, "f1", std::nullopt); });
    fmt::print("preview of {} rows: median {:.1f} ms, p90 {:.1f} ms ({} changes)\n", rows,
               pct(ms, 0.5), pct(ms, 0.9), p.docs.size());
    fs::remove_all(data);
    return 0;
  }
  // Reached for an unknown mode and also for a known one with the wrong number of arguments.
  // Status 2 sets this apart from a failed write, which gives 1.
  std::fprintf(stderr, "usage: folder_scan_bench make DIR N | ship DIR N | scan DIR... | preview ROWS\n");
  return 2;
}
