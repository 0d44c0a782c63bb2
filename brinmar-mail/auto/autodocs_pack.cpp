/*
 * This code plans, draws and saves the set of documents sent ahead of a port call. prearrivalPlan
 * picks the files for which there is data, packSource gathers what drawing needs from the App, and
 * prearrivalWrite turns both into files without touching the App. The lists drawn here all go
 * through tablePDF, which handles column widths, page breaks and the signature. The remaining
 * functions close the tasks the pack answers and write the covering text.
 */
#include "auto/autodocs_pack.h"

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "bridge/eml_write.h"
#include "core/clock.h"
#include "core/state.h"
#include "crew/crew.h"
#include "platform/files.h"
#include "platform/text.h"
#include "reports/pdfgen.h"
#include "reports/portcalls.h"
#include "reports/report.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// The band with the column heads starts at 112 and is 20 high, so it ends at 132, where the first
// row begins. Moving one means moving the other.
constexpr double kMargin = 34, kRowH = 17, kFirstRow = 132;

// The page head: title, subtitle, the six boxes and the column heads.
void listHead(PDFDoc& d, const Profile& p, std::string_view title, std::string_view subtitle,
              const std::vector<std::string>& cols, const std::vector<double>& w,
              const FALHead& h) {
  // The head opens its own page, so callers use it for the first page and for each page break of
  // the table.
  d.Page();
  const double uw = d.W - 2 * kMargin;
  d.Text(kMargin, 46, 15, title, true);
  if (!subtitle.empty()) d.Text(kMargin, 62, 8.5, subtitle, false);
  const std::pair<const char*, std::string> boxes[] = {
      {"Name of ship", p.VesselFull()}, {"IMO number", p.imo},
      {"Call sign", toUpper(p.callSign)}, {"Flag", p.flag},
      {"Port", toUpper(h.port)},         {"Date", fmtDMY(h.date)}};
  // Each box is 5 narrower than its share, which makes the gap. In portrait the share is 527 / 6,
  // about 87.8. The value starts 5 inside the box and is fitted to the share less 14, leaving 4
  // free on the right.
  const double bw = uw / 6;
  for (size_t i = 0; i < 6; ++i) {
    const double x = kMargin + double(i) * bw;
    d.Rect(x, 74, bw - 5, 26, 0.96);
    d.Text(x + 5, 83, 6.5, boxes[i].first, false);
    d.Text(x + 5, 95, 9, fitText(boxes[i].second, 9, true, bw - 14), true);
  }
  d.Rect(kMargin, 112, uw, 20, 0.88);
  double x = kMargin;
  // The widths are read by the index of the column, so w needs at least as many entries as cols.
  for (size_t c = 0; c < cols.size(); ++c) {
    d.Text(x + 4, 125, 7.5, fitText(cols[c], 7.5, true, w[c] - 6), true);
    x += w[c];
  }
}

// Row numbers in the lists start at 1, so index 0 gives "1".
std::string num(size_t i) { return std::to_string(i + 1); }

// The file's label: [SHIP - ]title[ - port].
std::string label(std::string_view ship, std::string_view title, std::string_view port) {
  std::string s(title);
  if (!port.empty()) s += " - " + std::string(port);
  if (!ship.empty()) s = std::string(ship) + " - " + s;
  return s;
}

// The bytes of one planned file; empty when there is nothing to draw.
std::string draw(const PackSource& src, const packFile& f, const docs::PackData& pd) {
  // The kinds must match the words used in prearrivalPlan. An unknown kind gives no bytes, and
  // prearrivalWrite then passes over that file.
  const FALHead& h = src.head;
  if (f.kind == "crew") return CrewListPDF(src.profile, src.crew, h);
  if (f.kind == "crewx") return CrewListXLSX(src.profile, src.crew, h);
  if (f.kind == "certs") return certsListPDF(src.profile, src.certs, h);
  if (f.kind == "ports") return portsListPDF(src.profile, pd.Ports, h);
  if (f.kind == "particulars") return particularsPDF(src.profile, pd.Vals, h);
  if (f.kind == "stores") return storesPDF(src.profile, pd.Stores, h);
  if (f.kind == "effects") return effectsPDF(src.profile, pd.Effects, h);
  return {};
}

}  // namespace

// The path on disk is left out, so it does not reach whoever receives this JSON.
void to_json(Json& j, const packFile& f) {
  j = Json{{"kind", f.kind}, {"name", f.name}, {"rows", f.rows}};
}

// A kind with no data is not planned, and one named in covered is left out because it is provided
// for already. The order of the additions is the order of the files in the pack.
std::vector<packFile> prearrivalPlan(App& a, const std::set<std::string>& covered,
                                     const docs::PackData& pd) {
  std::string ship(trimSpace(a.profile.vessel));
  // The name in the profile wins; the one from the documents module only fills a blank.
  if (ship.empty()) ship = trimSpace(pd.Vessel);
  ship = toUpper(ship);
  const PortCall* call = currentPort(a);
  const std::string port = call ? call->port : pd.Port;
  std::vector<packFile> out;
  auto add = [&](const char* kind, const char* title, const char* ext, size_t rows) {
    // The extension is added after the name is cleaned, so cleaning cannot alter it.
    out.push_back({.kind = kind, .name = safeName(label(ship, title, port)) + ext,
                   .rows = int(rows)});
  };
  const auto open = [&](const char* kind) { return !covered.contains(kind); };
  // One entry "crew" in covered removes both the PDF and the spreadsheet.
  if (!crewOf(a).crew.empty() && open("crew")) {
    add("crew", "Crew list (FAL 5)", ".pdf", crewOf(a).crew.size());
    add("crewx", "Crew list (FAL 5)", ".xlsx", crewOf(a).crew.size());
  }
  if (!crewOf(a).certs.empty() && open("certs"))
    add("certs", "Ship's certificates", ".pdf", crewOf(a).certs.size());
  if (!pd.Ports.empty() && open("ports"))
    add("ports", "Last 10 ports of call", ".pdf", pd.Ports.size());
  // Three values or fewer give no sheet. This kind is not looked up in covered.
  if (pd.Vals.size() >= 4) add("particulars", "Ship particulars", ".pdf", pd.Vals.size());
  if (!pd.Stores.empty() && open("stores"))
    add("stores", "Ship's stores declaration (FAL 3)", ".pdf", pd.Stores.size());
  if (!pd.Effects.empty() && open("effects"))
    add("effects", "Crew's effects declaration (FAL 4)", ".pdf", pd.Effects.size());
  return out;
}

// The head is shared by all forms of the pack. Without a current port call, the port and date stay
// empty and arrival stays true.
FALHead falHead(App& a, const docs::PackData& pd) {
  FALHead h{.arrival = true};
  if (const PortCall* call = currentPort(a)) {
    h.port = call->port;
    h.arrival = call->status != "arrived";
    // The actual arrival goes before the estimate. The day is taken in the port's zone: 22:30 UTC
    // with an offset of 180 minutes falls on the next day. With neither time the date stays empty.
    const std::optional<Time>& when = call->ata ? call->ata : call->eta;
    if (when) h.date = formatDate(when->in(tzLoc(call->tz).offsetMin));
  }
  if (const Report* r = latestOf(reportsOf(a).reports, {"departure"})) {
    const fields f{r->fields};
    h.lastPort = f.s("port");
    h.voyage = f.s("voy");
  }
  // Only when the departure report gives no port is the first row of the port list used.
  if (h.lastPort.empty() && !pd.Ports.empty()) h.lastPort = pd.Ports.front().port;
  return h;
}

Result<std::string> prearrivalDir(const docs::PackData& pd) {
  // The folder's name may come from mail (the voyage port): one safe name right in the base.
  fs::path base = fs::path(pd.OutBase).lexically_normal();
  // A base written with a trailing slash, such as "/out/", has no last name after normalising; its
  // parent is "/out", which the comparison below needs.
  if (!base.has_filename()) base = base.parent_path();
  // With base "/out", the folder "/out/RIGA" gives "RIGA", which passes. "/out/a/b" has two parts
  // and "/other" starts with "..", so both are refused.
  const fs::path rel = fs::path(pd.OutDir).lexically_normal().lexically_relative(base);
  const std::string part = rel.string();
  const std::string folder = safeName(part);
  const fs::path dir = base / folder;
  // The cleaned name is tested again after joining, because cleaning may have changed it. All this
  // happens before any folder is made.
  if (base.empty() || part.empty() || part == "." || part.starts_with("..") ||
      std::distance(rel.begin(), rel.end()) != 1 || folder == "." || folder == ".." ||
      dir.lexically_normal().parent_path() != base)
    return fail("write_fail", "the output folder is not in the output base: " + pd.OutDir);
  return dir.string();
}

// Collecting this is the step that reads the App, so it belongs under the caller's lock, while the
// slow drawing and writing can follow without it.
PackSource packSource(App& a, const docs::PackData& pd) {
  return {.profile = a.profile,
          .crew = crewOf(a).crew,
          .certs = crewOf(a).certs,
          .head = falHead(a, pd)};
}

Result<std::vector<packFile>> prearrivalWrite(const PackSource& src,
                                              const std::vector<packFile>& plan,
                                              const docs::PackData& pd) {
  auto dir = prearrivalDir(pd);
  if (!dir) return std::unexpected(dir.error());
  // An output folder that cannot be made ends the run before anything is drawn.
  if (auto st = makeDirs(*dir, 0755); !st) return std::unexpected(st.error());
  std::vector<packFile> out;
  for (const packFile& f : plan) {
    const std::string bytes = draw(src, f, pd);
    if (bytes.empty()) continue;
    const std::string path = (fs::path(*dir) / f.name).string();
    // The file of an earlier pack stays whole until the new one is on disk.
    const std::string tmp = path + ".tmp";
    Status st = writeSync(tmp, bytes);
    // The temporary file lies in the same folder as the target, so the rename stays on one volume
    // and replaces the old file in one step.
    if (st) st = renameRetry(tmp, path);
    if (!st) {
      // The error code overload keeps a failed removal from throwing, so the caller gets the error
      // of the write or rename. Files finished earlier in the loop stay on disk, though they are
      // not returned.
      std::error_code ec;
      fs::remove(tmp, ec);  // a partial temporary file is of no use
      return std::unexpected(st.error());
    }
    // The path is set on a copy, so the plan stays as it was and the result lists only files that
    // were written.
    packFile w = f;
    w.path = path;
    out.push_back(std::move(w));
  }
  return out;
}

// The keys come from outside, so only those among the offered tasks are accepted; blank and
// unknown ones are passed over without an error.
std::vector<std::string> closePackTasks(App& a, const std::vector<Task>& offered,
                                        const std::vector<std::string>& keys) {
  std::set<std::string> open;
  for (const Task& t : offered) open.insert(t.key);
  std::vector<std::string> closed;
  for (const std::string& k : keys) {
    if (k.empty() || !open.contains(k)) continue;
    // An empty return means that no task was marked, so only keys that were really closed are
    // reported.
    if (std::string key = markTaskAnswered(a, k, "draft", "", {}); !key.empty())
      closed.push_back(std::move(key));
  }
  return closed;
}

// A missing ship or port drops just its phrase. With "STAR" and "RIGA" the sentence ends
// "documents of STAR for our call at RIGA:".
std::string prearrivalText(std::string_view ship, std::string_view port,
                           const std::vector<std::string>& names) {
  std::string s = "Dear Sirs,\n\nGood day.\n\nPlease find attached the pre-arrival documents";
  if (!ship.empty()) s += " of " + std::string(ship);
  if (!port.empty()) s += " for our call at " + std::string(port);
  s += ":\n";
  for (const std::string& n : names) s += "  - " + n + "\n";
  s += "\nKindly advise if anything further is required.\n\nBest regards,";
  return s;
}

// The widths are proportions, not points, so the same figures fit either page format. Even with no
// rows, the head and the signature are drawn.
std::string tablePDF(const Profile& p, std::string_view title, std::string_view subtitle,
                     const std::vector<std::string>& cols, bool landscape, const FALHead& h,
                     const std::vector<double>& widths,
                     const std::vector<std::vector<std::string>>& rows) {
  PDFDoc d = landscape ? NewPDF(842, 595) : NewPDF(595, 842);
  const double uw = d.W - 2 * kMargin;
  const double sum = std::accumulate(widths.begin(), widths.end(), 0.0);
  std::vector<double> w(cols.size(), 0);
  // For the certificates the widths add up to 616 and the landscape page offers 842 − 68 = 774, so
  // the column of 210 becomes about 264. A column without a width stays at 0, and a sum of 0 is
  // not divided by.
  for (size_t c = 0; c < cols.size() && c < widths.size(); ++c)
    w[c] = sum > 0 ? widths[c] * uw / sum : 0;
  listHead(d, p, title, subtitle, cols, w, h);
  double y = kFirstRow;
  for (size_t r = 0; r < rows.size(); ++r) {
    // The last 80 points are kept free. In landscape the limit is 515, which allows 23 rows on a
    // page; in portrait it is 762, which allows 38.
    if (y > d.H - 80) {
      listHead(d, p, title, subtitle, cols, w, h);
      y = kFirstRow;
    }
    if (r % 2 == 1) d.Rect(kMargin, y, uw, kRowH, 0.975);
    double x = kMargin;
    // Cells beyond the number of columns are dropped, as w has no entry for them. A short row
    // leaves the rest blank.
    for (size_t c = 0; c < rows[r].size() && c < cols.size(); ++c) {
      // The second column holds the name or term of the row, which is why the particulars keep an
      // empty first column.
      const bool bold = c == 1;
      d.Text(x + 4, y + 11.5, 8.5, fitText(rows[r][c], 8.5, bold, w[c] - 7), bold);
      x += w[c];
    }
    y += kRowH;
    d.Line(kMargin, y, d.W - kMargin, y, 0.3);
  }
  y += 30;
  // After a full landscape page of 23 rows y is 523 + 30 = 553, past the limit of 545, so the
  // signature moves to a page of its own without the table head. After 22 rows it is 536 and still
  // fits.
  if (y > d.H - 50) {
    d.Page();
    y = 70;
  }
  d.Text(kMargin, y, 8.5, "Date and signature by master:", false);
  d.Line(164, y + 2, 364, y + 2, 0.6);
  d.Text(164, y + 14, 8, "Capt. " + p.master + ", Master", false);
  return d.Bytes();
}

std::string certsListPDF(const Profile& p, const std::vector<Cert>& certs, const FALHead& h) {
  // A copy is sorted, so the caller's list keeps its order. Certificates of the same name stay in
  // the order they came in.
  std::vector<Cert> sorted = certs;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Cert& x, const Cert& y) { return x.name < y.name; });
  std::vector<std::vector<std::string>> rows;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const Cert& c = sorted[i];
    // A given expiry date wins over the permanent mark, and the dash is used only when neither is
    // set.
    const std::string until = !c.expires.empty() ? fmtDMY(c.expires)
                              : c.permanent      ? "Permanent"
                                                 : "—";
    rows.push_back({num(i), c.name, c.number, c.issuer, fmtDMY(c.issued), until});
  }
  return tablePDF(p, "LIST OF SHIP'S CERTIFICATES", "Certificates on board, numbers and validity",
                  {"No.", "Certificate", "Number", "Issued by", "Date of issue", "Valid until"},
                  true, h, {26, 210, 90, 150, 70, 70}, rows);
}

std::string portsListPDF(const Profile& p, const std::vector<docs::PortRow>& ports,
                         const FALHead& h) {
  std::vector<std::vector<std::string>> rows;
  // The title promises ten ports, so later rows are cut off. The order is kept as given.
  for (size_t i = 0; i < ports.size() && i < 10; ++i) {
    const docs::PortRow& r = ports[i];
    rows.push_back({num(i), r.port, r.country, r.locode, fmtDMY(r.arr), fmtDMY(r.dep), r.level,
                    r.facility});
  }
  return tablePDF(p, "LAST 10 PORTS OF CALL",
                  "Ports of call and ship-to-ship activities (ISPS Code, SOLAS XI-2/9)",
                  {"No.", "Port", "Country", "UN/LOCODE", "Arrival", "Departure", "Security level",
                   "Port facility"},
                  true, h, {26, 110, 90, 60, 70, 70, 60, 170}, rows);
}

std::string particularsPDF(const Profile& p,
                           const std::vector<std::pair<std::string, std::string>>& vals,
                           const FALHead& h) {
  std::vector<std::vector<std::string>> rows;
  // The empty first cell puts the term into the second column, which tablePDF prints in bold.
  for (const auto& [k, v] : vals) rows.push_back({"", k, v});
  return tablePDF(p, "SHIP PARTICULARS", "", {"", "Particular", "Value"}, false, h,
                  {8, 200, 320}, rows);
}

std::string storesPDF(const Profile& p, const std::vector<docs::StoreRow>& stores,
                      const FALHead& h) {
  std::vector<std::vector<std::string>> rows;
  // There is no cap here, as tablePDF carries a long list on to further pages.
  for (size_t i = 0; i < stores.size(); ++i)
    rows.push_back({num(i), stores[i].item, stores[i].qty, stores[i].location});
  return tablePDF(p, "SHIP'S STORES DECLARATION", "IMO FAL Form 3",
                  {"No.", "Name of article", "Quantity", "Location on board"}, false, h,
                  {26, 260, 110, 130}, rows);
}

std::string effectsPDF(const Profile& p,
                       const std::vector<std::pair<std::string, std::string>>& effects,
                       const FALHead& h) {
  std::vector<std::vector<std::string>> rows;
  // The first of each pair goes under the heading with name and rank, the second under the
  // effects.
  for (size_t i = 0; i < effects.size(); ++i)
    rows.push_back({num(i), effects[i].first, effects[i].second});
  return tablePDF(p, "CREW'S EFFECTS DECLARATION",
                  "IMO FAL Form 4 — effects ineligible for relief from customs duties and taxes "
                  "or subject to prohibitions or restrictions",
                  {"No.", "Family name, given names, rank", "Effects"}, false, h,
                  {26, 220, 280}, rows);
}

}  // namespace brinmar
