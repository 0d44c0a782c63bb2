// formdump: opens a form file and prints what its reader found as one JSON object:
// the title, the date samples, every place with the best dictionary key of its label, and
// every list table with its column keys. With --ship the form is filled from that ship file
// (a shipfile.json) and every place also shows its value, colour and reason; with --out the
// filled form is written there. A file that cannot be read or written prints
// {"error":{"code":…,"detail":…}} and exits 1.
//
//   formdump [--ship SHIPFILE.json] [--out FILLED] FILE.docx|FILE.xlsx|FILE.xlsm|FILE.pdf
// Built in the test tree: a script test runs it.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/state.h"
#include "fill/engine.h"
#include "fill/match.h"
#include "fill/table.h"
#include "forms/docx.h"
#include "forms/xlsx.h"
#include "pdf/open.h"
#include "pdf/pdffonts.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/json.h"
#include "platform/text.h"

namespace {

using brinmar::Json;
using namespace brinmar::docs;

// Larger files are no forms an agent sends; the package limits apply after this.
constexpr size_t kMaxFile = 512u << 20;

int printError(const brinmar::BErr& e) {
  Json j = Json::object();
  j["error"] = Json::object();
  j["error"]["code"] = e.code;
  j["error"]["detail"] = e.detail;
  std::printf("%s\n", brinmar::jsonText(j, 2).c_str());
  return 1;
}

// The reader for the file's extension.
brinmar::Result<std::unique_ptr<Layout>> openForm(const std::string& path, std::string bytes) {
  const std::string lower = brinmar::asciiLower(path);
  if (lower.ends_with(".docx") || lower.ends_with(".docm")) {
    auto d = openDOCX(std::move(bytes));
    if (!d) return std::unexpected(d.error());
    return std::unique_ptr<Layout>(std::move(*d));
  }
  if (lower.ends_with(".xlsx") || lower.ends_with(".xlsm")) {
    auto d = openXLSX(std::move(bytes));
    if (!d) return std::unexpected(d.error());
    return std::unique_ptr<Layout>(std::move(*d));
  }
  if (lower.ends_with(".pdf")) {
    auto d = openPDF(bytes);
    if (!d) return std::unexpected(d.error());
    return std::unique_ptr<Layout>(std::make_unique<PdfDoc>(std::move(*d)));
  }
  return brinmar::fail("bad_file", "no reader for this kind of file: " + path);
}

// One place as formdump prints it.
Json placeJson(const FieldSpec& f) {
  Json p = Json::object();
  p["id"] = f.id;
  p["label"] = f.label;
  p["section"] = f.section;
  p["kind"] = f.kind;
  p["options"] = f.opts;
  // The best key for the label in its section; empty and 0 when nothing scores.
  const std::vector<Cand> cands = matchLabel(f.label, f.section);
  p["key"] = cands.empty() ? std::string() : cands[0].key;
  p["score"] = cands.empty() ? 0.0 : cands[0].score;
  return p;
}

Json tableJson(const TableSpec& t) {
  Json j = Json::object();
  j["id"] = t.id;
  j["kind"] = t.kind;
  j["title"] = t.title;
  j["headers"] = t.headers;
  j["rows"] = t.rows;  // blank data rows the form provides
  // The column key of each header as a fill maps it without learning; empty where unmapped.
  j["keys"] = Json::array();
  for (const TableCol& c : matchTable(nullptr, "", t, {}).cols) j["keys"].push_back(c.key);
  return j;
}

int usage() {
  std::fprintf(
      stderr, "usage: formdump [--ship SHIPFILE.json] [--out FILLED] FILE.docx|.xlsx|.xlsm|.pdf\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  brinmar::fewHeaps();
  brinmar::keepFreedMemory();
  std::string path, shipPath, outPath;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if ((a == "--ship" || a == "--out") && i + 1 < argc) {
      (a == "--ship" ? shipPath : outPath) = argv[++i];
    } else if (a.starts_with("--") || !path.empty()) {
      return usage();
    } else {
      path = a;
    }
  }
  if (path.empty() || (!outPath.empty() && shipPath.empty())) return usage();
  auto bytes = brinmar::readFile(path, kMaxFile + 1);
  if (!bytes) return printError(bytes.error());
  if (bytes->size() > kMaxFile) return printError({.code = "bad_file", .detail = "file too large"});
  auto form = openForm(path, std::move(*bytes));
  if (!form) return printError(form.error());
  const Layout& l = **form;
  const SpecLists specs = l.specs();
  Json out = Json::object();
  out["title"] = l.title();
  out["dateSamples"] = l.dateSamples();
  out["places"] = Json::array();
  out["tables"] = Json::array();
  if (shipPath.empty()) {
    for (const FieldSpec& f : specs.fields) out["places"].push_back(placeJson(f));
    for (const TableSpec& t : specs.tables) out["tables"].push_back(tableJson(t));
    std::printf("%s\n", brinmar::jsonText(out, 2).c_str());
    return 0;
  }

  std::string fontDir;  // removed again at the end
  struct RemoveDir {
    const std::string& dir;
    ~RemoveDir() {
      std::error_code ec;
      if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
  } removeFonts{fontDir};
  auto shipText = brinmar::readFile(shipPath, 64u << 20);
  if (!shipText) return printError(shipText.error());
  App app;
  try {
    app.ship = brinmar::Json::parse(*shipText).get<ShipFile>();
  } catch (const brinmar::Json::exception& e) {
    return printError({.code = "bad_file", .detail = shipPath + ": " + e.what()});
  }
  app.ship.normalize();
  indexShipKeys(app);
  const size_t slash = path.find_last_of('/');
  const std::string lower = brinmar::asciiLower(path);
  std::string format = lower.ends_with(".docx") || lower.ends_with(".docm") ? "docx" : "xlsx";
  if (const auto* pdf = dynamic_cast<const PdfDoc*>(&l)) {
    format = pdf->scan ? "scan" : pdf->flat ? "pdf-flat" : "pdf-form";
    // The filler's user fonts, in a folder of this run's own.
    std::string fonts = (std::filesystem::temp_directory_path() / "formdump-XXXXXX").string();
    if (::mkdtemp(fonts.data())) {
      preparePDFFonts(fonts);
      fontDir = fonts;
    }
  }
  Doc d{.id = "formdump",
        .name = path.substr(slash == std::string::npos ? 0 : slash + 1),
        .format = format};
  fillDoc(app, d, l, false);
  std::map<std::string, Field> fields;
  for (const Field& f : d.fields) {
    Json p = placeJson(f);
    p["key"] = f.key;
    p["score"] = f.score;
    p["value"] = f.value;
    p["conf"] = f.conf;
    p["why"] = f.why;
    out["places"].push_back(std::move(p));
    fields.emplace(f.id, f);
  }
  std::map<std::string, Table> tables;
  for (const Table& t : d.tables) {
    Json j = tableJson(t);
    j["conf"] = t.conf;
    j["data"] = t.data;
    out["tables"].push_back(std::move(j));
    tables.emplace(t.id, t);
  }
  out["counts"] = d.counts;
  out["dateFmt"] = d.dateFmt;
  if (!outPath.empty()) {
    auto filled = l.write(fields, tables, d.dateFmt);
    if (!filled) return printError({.code = "write_fail", .detail = filled.error().text()});
    if (auto st = writeFileAtomic(outPath, *filled); !st)
      return printError({.code = "write_fail", .detail = st.error().text()});
  }
  std::printf("%s\n", brinmar::jsonText(out, 2).c_str());
  return 0;
}
