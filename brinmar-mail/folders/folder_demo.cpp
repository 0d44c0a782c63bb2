/*
 * Builds a folder of sample ship's documents on disk and enters it in the shared folder state.
 * seedDemoFolder has the builders make each file's bytes in memory from the crew list, the ship
 * profile and fixed tables, and put writes and dates them one by one. registerDemoFolder then
 * replaces the folder's registration in fst under its mutex and saves it. Dates given as day
 * offsets move with the `now` passed in, while dates written as literals stay put. A few values
 * differ on purpose between the files and the crew list, and the tests check those exact values.
 */
#include "folders/folder_demo.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <filesystem>
#include <mutex>

#include "core/clock.h"
#include "core/demo.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "folders/folders.h"
#include "module/module.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"
#include "reports/pdfgen.h"
#include "reports/xlsx.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// Printed in both the register and the radio certificate, so the two papers name the same issuer.
constexpr std::string_view kSociety = "Arcturus Classification Society";
constexpr std::string_view kFlagAdmin = "Marshall Islands Maritime Administrator";
constexpr std::string_view kAgent = "Straits Meridian Agencies";

// Writes one file of the folder and dates it `age` days before `now`; fails as the write (an
// undated file is still read).
[[nodiscard]] Status put(const fs::path& root, std::string_view rel, std::string_view bytes,
                         const Time& now, int age) {
  const fs::path p = root / fs::path(std::string(rel)).make_preferred();
  std::error_code ec;
  // `ec` is not looked at: if the directory can't be made, the write below fails and reports it.
  fs::create_directories(p.parent_path(), ec);
  if (auto st = writeSync(p.string(), bytes); !st) return st;
  (void)::chmod(p.c_str(), 0644);
  // The count is taken as microseconds, and the split below rests on that: 1'500'000 becomes 1 s
  // and 500'000'000 ns. An age is a number of 24-hour spans, so age 2 at 06:00 UTC gives 06:00 UTC
  // two days earlier.
  const int64_t us = now.add(-std::chrono::hours(24 * age)).utc.time_since_epoch().count();
  const timespec t{.tv_sec = us / 1'000'000, .tv_nsec = long(us % 1'000'000) * 1000};
  // utimensat takes the access time first and the modification time second; both get the same
  // moment.
  const timespec both[2] = {t, t};
  (void)::utimensat(AT_FDCWD, p.c_str(), both, 0);  // an undated file is still read
  return {};
}

// The demo's calendar day moved by `days`, as YYYY-MM-DD.
std::string iso(const Time& now, int days) { return docs::demoDayDate(clockLocal(now), days); }

// A YYYY-MM-DD date as DD.MM.YYYY; any other text unchanged.
std::string dmyOf(std::string_view d) {
  // Only the length and the two dashes are tested, so "2026-05-17" becomes "17.05.2026" while an
  // empty date or a word passes through as it is.
  if (d.size() != 10 || d[4] != '-' || d[7] != '-') return std::string(d);
  return fmt::format("{}.{}.{}", d.substr(8, 2), d.substr(5, 2), d.substr(0, 4));
}
std::string dmy(const Time& now, int days) { return dmyOf(iso(now, days)); }

// Quotes a field only when it holds a comma, a quote or a line break, and doubles each inner
// quote: a"b becomes "a""b", while a plain name stays bare.
std::string csvField(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

// Each row ends in a line feed, the last one too; no rows give an empty string.
std::string csv(const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  for (const auto& r : rows) {
    for (size_t i = 0; i < r.size(); ++i) {
      if (i) out += ',';
      out += csvField(r[i]);
    }
    out += '\n';
  }
  return out;
}

// The trim removes the stray blank left when either the given or the family name is empty.
std::string fullName(const CrewMember& m) {
  return std::string(trimSpace(m.given + " " + m.family));
}

// The demo crew member of `rank` (the `nth` of that rank), matched by the family name the demo
// crew table gives it, so a crew list edited since still finds its man.
const CrewMember* byRank(const std::vector<CrewMember>& crew, std::string_view rank, int nth = 0) {
  for (const docs::DemoCrewRow& r : docs::demoCrewRows()) {
    // `nth` counts down only on rows of the right rank, because || skips the decrement for the
    // others. With nth = 1 the first match is passed over and the second is taken.
    if (r.rank != rank || nth-- > 0) continue;
    for (const CrewMember& m : crew)
      if (m.family == r.family) return &m;
    // The table's man is not in the list: the search ends here instead of falling back to another
    // holder of the rank.
    return nullptr;
  }
  return nullptr;
}

// One row per crew member in list order under a bold header, then one extra row. The Chief
// Officer's seaman book expiry is replaced, so the workbook disagrees with the crew list on that
// one cell.
std::string crewWorkbook(const std::vector<CrewMember>& crew, const Time& now) {
  Sheet s{.Name = "Crew", .Bold = {{0, true}}};
  s.Rows.push_back({"Family name", "Given names", "Rank", "Nationality", "Date of birth",
                    "Place of birth", "Passport No", "Passport expiry", "Seaman book",
                    "Seaman book expiry", "CoC", "CoC expiry"});
  // Points into `crew` itself, which is what lets the loop compare addresses. If the man isn't
  // found this is null, no row matches, and the list's own value is used.
  const CrewMember* co = byRank(crew, "Chief Officer");
  for (const CrewMember& m : crew) {
    s.Rows.push_back({m.family, m.given, m.rank, m.nationality, m.dob, m.pob, m.docNo, m.docExp,
                      m.seamanBook, &m == co ? iso(now, 1500) : m.sbExp, m.coc, m.cocExp});
  }
  // A cadet added whatever the crew list holds, with both CoC columns empty.
  s.Rows.push_back({"Horak", "Matej", "Deck Cadet", "Czech", "2004-04-11", "Brno", "45120988",
                    iso(now, 2900), "CZ 004412", iso(now, 1600), "", ""});
  return WriteXLSX({s});
}

// The same crew as the workbook in fewer columns, with dates as DD.MM.YYYY. Two cells depart from
// the crew list: the 2nd Engineer's date of birth and the Chief Engineer's passport expiry, the
// latter 374 days from `now`.
std::string agentCrewList(const std::vector<CrewMember>& crew, const Time& now) {
  std::vector<std::vector<std::string>> rows = {
      {"Surname", "Name", "Rank", "Date of birth", "Passport No", "Passport expiry"}};
  const CrewMember* ce = byRank(crew, "Chief Engineer");
  const CrewMember* se = byRank(crew, "2nd Engineer");
  for (const CrewMember& m : crew) {
    // Kept in YYYY-MM-DD like the crew list's dates, so that dmyOf below turns both the same way;
    // here it prints 06.09.1985.
    const std::string dob = &m == se ? "1985-09-06" : m.dob;
    const std::string exp = &m == ce ? iso(now, 374) : m.docExp;
    rows.push_back({m.family, m.given, m.rank, dmyOf(dob), m.docNo, dmyOf(exp)});
  }
  return csv(rows);
}

std::string crewDocuments(const std::vector<CrewMember>& crew, const Time& now) {
  struct Row {
    std::string_view rank, doc, number;
    int issued, expires;
  };
  // `issued` and `expires` are days from `now`, negative for the past. With `now` on 2026-05-08
  // the first row runs from 20.05.2025 (-353) to 20.05.2026 (+12).
  static constexpr Row kRows[] = {
      {"2nd Officer", "Medical certificate (ILO/IMO)", "MED-RY-2291", -353, 12},
      {"3rd Officer", "Medical certificate (ILO/IMO)", "MED-SH-1180", -325, 40},
      {"Chief Engineer", "Medical certificate (ILO/IMO)", "MED-OZ-0712", -165, 200},
      {"AB", "US C1/D visa", "C1D-882104", -1820, 5},
      {"Chief Officer", "Medical certificate (ILO/IMO)", "MED-KW-3307", -200, 530},
  };
  std::vector<std::vector<std::string>> rows = {
      {"Seafarer", "Rank", "Document", "Document No", "Issue date", "Expiry date"}};
  for (const Row& r : kRows) {
    // Rows are tied to a rank, not a name. If nobody is found the row is still written, with an
    // empty name.
    const CrewMember* m = byRank(crew, r.rank);
    rows.push_back({m ? fullName(*m) : "", std::string(r.rank), std::string(r.doc),
                    std::string(r.number), dmy(now, r.issued), dmy(now, r.expires)});
  }
  return csv(rows);
}

std::string certRegister(const Time& now) {
  const std::string soc(kSociety), adm(kFlagAdmin);
  Sheet s{.Name = "Certificates", .Bold = {{0, true}}};
  // Holds ordinary rows beside odd ones: an expiry of 31.02.2029, which no calendar has, an expiry
  // of 09.05.2024 before its issue on 10.05.2025, and the word "Permanent" instead of a date.
  // These are literals, so they read the same at every seeding.
  s.Rows = {
      {"Certificate", "Certificate No", "Issued by", "Issue Date", "Expiry Date",
       "Annual survey window"},
      {"Cargo Ship Safety Equipment Certificate", "SE-24-5522", soc, dmy(now, -700), dmy(now, 25),
       ""},
      {"International Load Line Certificate", "LL-24-5523", soc, dmy(now, -1000), dmy(now, 58), ""},
      {"Cargo Ship Safety Radio Certificate", "SR-23-0815", soc, "20.01.2023", "20.01.2027", ""},
      {"International Air Pollution Prevention Certificate", "IAPP-24-5526", soc, dmy(now, -640),
       "31.02.2029", ""},
      {"International Ballast Water Management Certificate", "BWM-25-0117", soc, "10.05.2025",
       "09.05.2024", ""},
      {"International Tonnage Certificate (1969)", "ITC-4471", adm, dmy(now, -900), "Permanent",
       ""},
      {"Certificate of Insurance (CLC Bunker)", "CLC-26-0442", adm, dmy(now, -77), dmy(now, 106),
       ""},
  };
  return WriteXLSX({s});
}

// Takes no `now`: the certificate's dates are all fixed text, in several styles (20 JAN 2028,
// 20/01/2023, 12 Feb 2024). Its number is the register's SR-23-0815, but it is valid until 2028
// where the register says 20.01.2027.
std::string radioCertificate(const Profile& p) {
  // 595 by 842 points is an A4 page in portrait.
  PDFDoc d = NewPDF(595, 842);
  const auto line = [&d](double y, double size, std::string_view s, bool bold = false) {
    d.Text(60, y, size, s, bold);
  };
  // Blanks that keep several label and value pairs apart on one printed line.
  const std::string gap(8, ' ');
  line(80, 15, "CARGO SHIP SAFETY RADIO CERTIFICATE", true);
  line(100, 8,
       "Issued under the provisions of the International Convention for the Safety of Life at "
       "Sea, 1974, as modified by the Protocol of 1988");
  line(112, 8,
       "under the authority of the Government of the Marshall Islands by " + std::string(kSociety));
  line(140, 10, "Certificate No.: SR-23-0815");
  line(160, 9,
       "Name of ship: " + toUpper(p.vessel) + gap + "Distinctive number or letters: " + p.callSign +
           gap + "IMO Number: " + p.imo);
  line(174, 9, "Port of registry: Majuro" + gap + "Gross tonnage: 36,412");
  line(200, 9,
       "THIS IS TO CERTIFY that the ship has been surveyed in accordance with the requirements "
       "of regulation I/9 of the Convention.");
  line(214, 9,
       "This certificate is valid until 20 JAN 2028 subject to the periodical surveys in "
       "accordance with regulation I/9.");
  line(228, 9, "Completion date of the survey on which this certificate is based: 18/01/2023");
  line(242, 9, "Issued at Piraeus on 20/01/2023");
  line(280, 11, "ENDORSEMENT FOR PERIODICAL SURVEYS", true);
  line(304, 9, "1st periodical survey   Signed: ............   Place: Busan   Date: 12 Feb 2024");
  line(324, 9, "2nd periodical survey   Signed: ............   Place: Santos   Date: 04 Dec 2024");
  line(344, 9, "3rd periodical survey   Signed: ............   Place: Durban   Date: 27 Jan 2026");
  return d.Bytes();
}

std::string portInformation(const Profile& p) {
  PDFDoc d = NewPDF(595, 842);
  d.Text(60, 80, 15, "PORT INFORMATION - SINGAPORE", true);
  d.Text(60, 100, 9,
         std::string(kAgent) + " - Pre-arrival instructions for MV " + toUpper(p.vessel), false);
  const char* lines[] = {
      "Please send the following documents 72 hours before ETA:",
      "- Pre-arrival information form (attached), completed and signed by the Master",
      "- Copies of the Certificate of Registry, Safety Management Certificate (SMC) and ISSC",
      "- International Load Line Certificate and IOPP Certificate",
      "- Ship Sanitation Control Exemption Certificate",
      "- Last 10 port calls and the security level",
      "Kindly advise any defects affecting manoeuvrability.",
  };
  // y grows down the page: the seven lines start at 130 and step by 16, so the last one sits at
  // 226.
  double y = 130;
  for (const char* s : lines) {
    d.Text(60, y, 10, s, false);
    y += 16;
  }
  return d.Bytes();
}

// A paragraph of one run: bold or not, its size in half-points, blanks preserved.
std::string para(std::string_view text, int size, bool bold, bool centred = false) {
  std::string out = "<w:p>";
  if (centred) out += R"(<w:pPr><w:jc w:val="center"/></w:pPr>)";
  out += "<w:r><w:rPr>";
  if (bold) out += "<w:b/>";
  // Size 0 leaves the element out, so the reader's default size applies; 28 means 14 points.
  if (size) out += fmt::format(R"(<w:sz w:val="{}"/>)", size);
  out += "</w:rPr>";
  // The text is escaped here, so callers pass plain text, not markup.
  out += R"(<w:t xml:space="preserve">)" + xmlEsc(text) + "</w:t></w:r></w:p>";
  return out;
}

// `content` goes in as raw markup and must hold at least one paragraph, since a Word table cell
// may not be empty. `width` is in twentieths of a point, so 3600 is 180 points.
std::string cell(int width, std::string_view content) {
  return fmt::format(R"(<w:tc><w:tcPr><w:tcW w:w="{}" w:type="dxa"/></w:tcPr>{}</w:tc>)", width,
                     content);
}

}  // namespace

std::string demoFolderPath() { return (fs::path(dataDir()) / "Demo ship folder").string(); }

std::string demoFormDocx(std::string_view title, const std::vector<std::string>& labels) {
  const std::string types =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
      R"(</Types>)";
  // The target must match the part name in `types` and in the zip list below, or Word can't find
  // the document.
  const std::string rels =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
      R"(</Relationships>)";
  std::string body = para(title, 28, true, true);
  body += para("To be completed by the Master and returned to the agent 72 hours before arrival.",
               18, false);
  std::string borders;
  // The sides follow the order the schema sets for table borders; the two inside ones draw the
  // lines between rows and columns.
  for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
    borders += fmt::format(R"(<w:{} w:val="single" w:sz="4" w:space="0" w:color="000000"/>)", side);
  // The column widths 3600 and 5400 add up to the table's 9000, and the cells below repeat them.
  body += R"(<w:tbl><w:tblPr><w:tblW w:w="9000" w:type="dxa"/><w:tblBorders>)" + borders +
          R"(</w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w="3600"/><w:gridCol w:w="5400"/>)"
          R"(</w:tblGrid>)";
  for (const std::string& label : labels) {
    body += R"(<w:tr><w:trPr><w:trHeight w:val="420"/></w:trPr>)";
    body += cell(3600, para(label, 20, true));
    // An empty paragraph: the answer cell stays blank but valid.
    body += cell(5400, "<w:p/>");
    body += "</w:tr>";
  }
  body += "</w:tbl>";
  body += para("Signature of Master: ____________________", 0, false);
  // The section settings have to come last in the body. The page is A4 with margins of 1134
  // twentieths of a point, about 20 mm, which leaves 9638 across for the 9000 table.
  body +=
      R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1134" w:right="1134")"
      R"( w:bottom="1134" w:left="1134" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>)";
  const std::string doc =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
      R"(<w:body>)" +
      body + "</w:body></w:document>";
  return zipParts(
      {{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {"word/document.xml", doc}});
}

Status seedDemoFolder(App& a, const Time& now) {
  const fs::path root = demoFolderPath();
  std::error_code ec;
  Status first;
  // Remembers the first failure and ignores later ones, so one bad file doesn't stop the rest from
  // being written.
  const auto keep = [&first](Status st) {
    if (first && !st) first = std::move(st);
  };
  // Clears the old folder first, so files that are no longer part of the demo, or were added by
  // hand, don't survive a new seeding.
  fs::remove_all(root, ec);
  for (const char* sub : {"Crew", "Certificates", "Port calls/Singapore"})
    fs::create_directories(root / fs::path(sub).make_preferred(), ec);

  keep(put(root, "Crew/Crew list - Nov 2026.xlsx", crewWorkbook(crewOf(a).crew, now), now, 2));
  keep(put(root, "Crew/Crew list for Singapore agent.csv", agentCrewList(crewOf(a).crew, now), now,
           20));
  keep(put(root, "Crew/Crew documents.csv", crewDocuments(crewOf(a).crew, now), now, 6));
  keep(put(root, "Certificates/Ship certificates register.xlsx", certRegister(now), now, 30));
  keep(put(root, "Certificates/Cargo Ship Safety Radio Certificate.pdf",
           radioCertificate(a.profile), now, 5));
  keep(put(root, "Port calls/Singapore/Port information - Singapore.pdf",
           portInformation(a.profile), now, 3));
  keep(put(
      root, "Port calls/Singapore/Pre-arrival information form.docx",
      demoFormDocx("PRE-ARRIVAL INFORMATION \u2014 SINGAPORE",
                   {"Name of vessel", "IMO number", "Call sign", "Flag", "Name of Master", "ETA",
                    "Last port of call", "Next port of call", "Number of crew", "Cargo on board"}),
      now, 3));
  // Without a Chief Engineer, or with his given name empty, there is no initial for the file name
  // and the scan is left out. Janis Ozols gives "J. Ozols".
  if (const CrewMember* ce = byRank(crewOf(a).crew, "Chief Engineer"); ce && !ce->given.empty()) {
    keep(put(root,
             fmt::format("Crew/Scan - Medical certificate {}. {}.jpg", ce->given.substr(0, 1),
                         ce->family),
             scanJPEG(440, 620, 7), now, 1));
  }
  fs::create_directories(root / "Ship particulars", ec);
  for (const auto& [name, bytes] : docs::SampleParticulars())
    keep(put(root, "Ship particulars/" + name, bytes, now, 4));
  return first;
}

void registerDemoFolder(const Time& now) {
  std::lock_guard lock(fst.mu);
  // Comes before the changes, so that folders and entries already saved are in memory and the save
  // below keeps them.
  fload();
  // Removing and then appending leaves a single registration however often this runs, and puts the
  // demo folder last in the list.
  std::erase_if(fst.folders, [](const ShipFolder& f) { return f.id == kDemoFolderId; });
  fst.folders.push_back(ShipFolder{.id = std::string(kDemoFolderId),
                                   .path = demoFolderPath(),
                                   .subdirs = true,
                                   .onStart = true,
                                   .everyMin = 30,
                                   .forms = true,
                                   .useAI = true,
                                   .created = now});
  // Index entries of the earlier files go too, while those of other folders stay; null entries are
  // passed over.
  std::erase_if(fst.entries,
                [](const auto& kv) { return kv.second && kv.second->folder == kDemoFolderId; });
  // Puts the date check back to its defaults for the whole state, so answers recorded under
  // `resolved` are gone as well.
  fst.dc = DCConf{};
  fst.last.erase(std::string(kDemoFolderId));  // the next loop pass reads the new files
  (void)fsave({kFoldersFile, kFolderIndexFile, kDateCheckFile});  // failures are logged
}

}  // namespace brinmar
