// The ship-folder scan as the folder grows: a folder of mixed files (PDF, DOCX, XLSX, CSV,
// images) made once, then its first scan, a rescan with nothing changed and one after every
// file's time was moved, and the preview of a crew-documents table of ROWS rows.
//
//   folder_scan_bench make DIR N      writes N mixed files into DIR (a fifth of each kind)
//   folder_scan_bench scan DIR        times the three scans of DIR
//   folder_scan_bench preview ROWS    times the preview of a ROWS-row crew-documents table

#include <fmt/format.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/timing.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "folders/folder_apply.h"
#include "folders/folders.h"
#include "platform/files.h"
#include "platform/log.h"
#include "reports/xlsx.h"
#include "shell/server.h"

using namespace brinmar;
namespace fs = std::filesystem;

namespace {

std::string pdfOf(const std::string& text) {
  QPDF q;
  q.emptyPDF();
  QPDFObjectHandle page =
      q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
  page.replaceKey("/Contents",
                  QPDFObjectHandle::newStream(&q, "BT /F1 10 Tf 72 700 Td (" + text + ") Tj ET"));
  QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
  QPDFWriter w(q);
  w.setOutputMemory();
  w.write();
  std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

std::string docxOf(const std::string& text) {
  const std::string xml =
      R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>)" +
      text + "</w:t></w:r></w:p></w:body></w:document>";
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  zip_source_keep(src);
  zip_file_add(z, "word/document.xml", zip_source_buffer(z, xml.data(), xml.size(), 0), 0);
  std::string out;
  if (zip_close(z) == 0 && zip_source_open(src) == 0) {
    char buf[8192];
    zip_int64_t n;
    while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    zip_source_close(src);
  }
  zip_source_free(src);
  return out;
}

void make(const fs::path& dir, int n) {
  fs::create_directories(dir);
  for (int i = 0; i < n; ++i) {
    const std::string text = fmt::format(
        "Certificate no. C-{0:05} issued 01.02.2024 valid until 01.02.2029 for the vessel", i);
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
        bytes = "Item,Quantity,Unit\nRope,2,coil\nPaint,10,l\n";
        break;
      default:
        name = fmt::format("Photo {:05}.png", i);
        bytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(20000, char(i % 251));
    }
    if (!writeSync((sub / name).string(), bytes)) std::exit(1);
  }
}

struct Host {
  std::unique_ptr<App> app;
  std::unique_ptr<server> s;
  explicit Host(const fs::path& data) {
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
  setLogSink([](std::string_view) {});
  if (mode == "make" && argc == 4) {
    make(argv[2], std::atoi(argv[3]));
    return 0;
  }
  const fs::path data = fs::temp_directory_path() / fmt::format("brinmar-scanbench-{}", ::getpid());
  if (mode == "scan" && argc == 3) {
    Host h(data);
    {
      std::lock_guard lock(fst.mu);
      fst.folders.push_back(ShipFolder{.id = "f1", .path = argv[2], .subdirs = true});
    }
    const auto one = [&](const char* what) {
      const double ms = timeRounds(1, [&](int) { (void)folderScan(*h.s, "f1"); })[0];
      std::lock_guard lock(fst.mu);
      report(what, ms);
      fmt::print("  entries {}\n", fst.entries.size());
    };
    one("first scan");
    one("rescan, nothing changed");
    const auto later = fs::file_time_type::clock::now() + std::chrono::seconds(5);
    for (const auto& f : fs::recursive_directory_iterator(argv[2]))
      if (f.is_regular_file()) fs::last_write_time(f.path(), later);
    one("rescan after touch");
    fs::remove_all(data);
    return 0;
  }
  if (mode == "preview" && argc == 3) {
    Host h(data);
    const int rows = std::atoi(argv[2]);
    const fs::path ship = data / "ship";
    std::string csv = "Name,Document,Number,Expiry date\n";
    for (int i = 0; i < rows; ++i) {
      const std::string name = fmt::format("Seafarer{} Person{}", i, i % 97);
      h.app->crew.push_back(CrewMember{.id = fmt::format("m{}", i),
                                       .family = fmt::format("Seafarer{}", i),
                                       .given = fmt::format("Person{}", i % 97),
                                       .docNo = fmt::format("P{:07}", i)});
      csv += fmt::format("{},Passport,P{:07},01.0{}.2030\n", name, i, 1 + i % 9);
    }
    fs::create_directories(ship);
    if (!writeSync((ship / "Crew documents.csv").string(), csv)) return 1;
    {
      std::lock_guard lock(fst.mu);
      fst.folders.push_back(ShipFolder{.id = "f1", .path = ship.string()});
    }
    report("scan of the table", timeRounds(1, [&](int) { (void)folderScan(*h.s, "f1"); })[0]);
    FPreview p;
    const std::vector<double> ms =
        timeRounds(5, [&](int) { p = folderPreview(*h.s, "f1", std::nullopt); });
    fmt::print("preview of {} rows: median {:.1f} ms, p90 {:.1f} ms ({} changes)\n", rows,
               pct(ms, 0.5), pct(ms, 0.9), p.docs.size());
    fs::remove_all(data);
    return 0;
  }
  std::fprintf(stderr, "usage: folder_scan_bench make DIR N | scan DIR | preview ROWS\n");
  return 2;
}
