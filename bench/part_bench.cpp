// The particulars import under load:
//   part_bench --make60 OUT        write a 60-page particulars PDF (40 label-value rows a page)
//   part_bench FILE ROUNDS         time partExtract of FILE (ms per run, peak memory)
//   part_bench --latency           /docs/api/ship latency of a mounted module while a 50 MiB
//                                  upload and then a folder fill of 20 PDFs are read
// The latency run mounts the module on a small host (app/testhost.h) on a fresh data folder.

#include <fmt/format.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>
#include <thread>
#include <vector>

#include "app/testhost.h"
#include "bench/peak.h"
#include "bench/timing.h"
#include "platform/files.h"
#include "ship/particulars.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kLabels[] = {"Vessel's name", "IMO number",       "Call sign",
                               "Flag",          "Port of registry", "Gross tonnage",
                               "Net tonnage",   "Deadweight (MT)",  "Length overall (m)",
                               "Breadth (m)"};
const char* const kValues[] = {"SEA BREEZE", "9876543", "9V2AB",  "Malta",  "Valletta",
                               "23,456",     "12,345",  "38,500", "199.90", "32.26"};

// `pages` pages of 40 rows: a label at 50 and its value at 300.
std::string makePDF(int pages) {
  QPDF q;
  q.emptyPDF();
  QPDFObjectHandle res = q.makeIndirectObject(QPDFObjectHandle::parse(
      &q,
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
      "/WinAnsiEncoding >> >> >>"));
  for (int page = 1; page <= pages; ++page) {
    std::string c = fmt::format("BT /F1 14 Tf 50 800 Td (SHIP PARTICULARS, page {}) Tj ET\n", page);
    for (int row = 0; row < 40; ++row) {
      const int y = 770 - row * 18;
      c += fmt::format("BT /F1 9 Tf 50 {} Td ({}) Tj ET\nBT /F1 9 Tf 300 {} Td ({}) Tj ET\n", y,
                       kLabels[row % 10], y, kValues[row % 10]);
    }
    QPDFObjectHandle p = q.makeIndirectObject(
        QPDFObjectHandle::parse(&q, "<< /Type /Page /MediaBox [0 0 595 842] >>"));
    p.replaceKey("/Resources", res);
    p.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, c));
    QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(p), false);
  }
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setCompressStreams(true);
  w.write();
  std::unique_ptr<Buffer> b(w.getBuffer());
  return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

void report(const char* what, const std::vector<double>& ms) {
  if (ms.empty()) return;
  std::printf("%s: %zu calls, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", what, ms.size(),
              brinmar::pct(ms, 0.5), brinmar::pct(ms, 0.99), brinmar::pct(ms, 1));
}

// Asks /docs/api/ship every 20 ms until `stop`; the times of the answers.
std::vector<double> poll(int port, const std::atomic<bool>& stop) {
  httplib::Client c("127.0.0.1", port);
  const httplib::Headers hd = {{"X-BKX", "tok"}};
  std::vector<double> ms;
  while (!stop) {
    const auto t0 = Clock::now();
    auto r = c.Get("/docs/api/ship", hd);
    if (r && r->status == 200)
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ms;
}

template <typename F>
void during(const char* what, int port, F&& work) {
  std::atomic<bool> stop{false};
  std::vector<double> ms;
  std::thread poller([&] { ms = poll(port, stop); });
  const auto t0 = Clock::now();
  work();
  const double took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  stop = true;
  poller.join();
  std::printf("%s took %.0f ms; ", what, took);
  report("/docs/api/ship", ms);
}

int latency() {
  namespace fs = std::filesystem;
  const std::string root = fs::temp_directory_path() / fmt::format("part-bench-{}", ::getpid());
  fs::create_directories(root);
  int rc = 0;
  {
    brinmar::docs::TestHost host({.DataDir = root, .Fresh = true, .Token = "tok"}, "");
    if (!host.ok()) {
      std::fprintf(stderr, "mount failed\n");
      return 1;
    }
    during("idle 2 s", host.port, [] { std::this_thread::sleep_for(std::chrono::seconds(2)); });
    // 50 MiB of particulars text: every byte is read by the extraction.
    std::string text;
    while (text.size() < (size_t(50) << 20) - 64) text += "Gross tonnage   23,456\nFlag | Malta\n";
    during("a 50 MiB upload", host.port, [&] {
      httplib::Client c("127.0.0.1", host.port);
      c.set_read_timeout(600);
      c.set_write_timeout(600);
      auto r = c.Post("/docs/api/ship/particulars/upload", {{"X-BKX", "tok"}},
                      httplib::MultipartFormDataItems{{"files", text, "particulars.txt", ""}});
      if (!r || r->status != 200) {
        std::fprintf(stderr, "upload failed: %s\n",
                     r ? r->body.substr(0, 200).c_str() : "no reply");
        rc = 1;
      }
    });
    std::vector<brinmar::docs::FillDoc> docs;
    for (int i = 0; i < 20; ++i)
      docs.push_back({fmt::format("particulars {}.pdf", i), fmt::format("ship/{}.pdf", i),
                      fmt::format("sig{}", i), makePDF(60)});
    during("a folder fill of 20 PDFs of 60 pages", host.port, [&] {
      const brinmar::docs::FillSummary s = host.module->ShipFill(docs);
      if (s.Files != 20) rc = 1;
    });
  }
  fs::remove_all(root);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string a1 = argc > 1 ? argv[1] : "";
  if (a1 == "--make60" && argc == 3) return brinmar::writeSync(argv[2], makePDF(60)) ? 0 : 1;
  if (a1 == "--latency") return latency();
  if (argc != 3) {
    std::fprintf(stderr, "usage: part_bench --make60 OUT | FILE ROUNDS | --latency\n");
    return 2;
  }
  auto data = brinmar::readFile(argv[1]);
  if (!data) return 1;
  size_t found = 0;
  const auto ms = brinmar::timeRounds(std::atoi(argv[2]), [&](int) {
    found = brinmar::docs::partExtract(argv[1], *data).cands.size();
  });
  std::printf("partExtract: %.2f ms per run (p50), %zu candidates, peak %.1f MiB\n",
              brinmar::pct(ms, 0.5), found, brinmar::peakMiB());
  return 0;
}
