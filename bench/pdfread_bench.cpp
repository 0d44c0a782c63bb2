// The PDF content reader: openPDF and textLines over every page of a file, and a hostile file of
// form objects that draw each other (10^12 runs without the work budget).
//
//   pdfread_bench FILE [ROUNDS=10]   time per round, pages, items, lines, peak memory
//   pdfread_bench --make60 OUT       write a 60-page text form to OUT
//   pdfread_bench --hostile          time openPDF of the hostile file
//   pdfread_bench --make5000 OUT     write one page of 5,000 text items and 2,500 rules to OUT
//   pdfread_bench --lines FILE       print textLines of every page, a line's runs by two blanks
// Built in the test tree: a script test runs it.

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>

#include "bench/peak.h"
#include "pdf/open.h"
#include "platform/files.h"

namespace {

using Clock = std::chrono::steady_clock;
using brinmar::docs::pBudget;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

std::string written(QPDF& q) {
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setCompressStreams(true);
  w.write();
  std::unique_ptr<Buffer> b(w.getBuffer());
  return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

QPDFObjectHandle helvetica(QPDF& q) {
  return QPDFObjectHandle::parse(
      &q,
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
      "/WinAnsiEncoding >> >> >>");
}

void addPage(QPDF& q, QPDFObjectHandle res, const std::string& content) {
  QPDFObjectHandle p = q.makeIndirectObject(
      QPDFObjectHandle::parse(&q, "<< /Type /Page /MediaBox [0 0 595 842] >>"));
  p.replaceKey("/Resources", res);
  p.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, content));
  QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(p), false);
}

// 60 pages of 40 labelled rows each: label, filler rule, a boxed value.
std::string make60() {
  QPDF q;
  q.emptyPDF();
  QPDFObjectHandle res = q.makeIndirectObject(helvetica(q));
  for (int page = 1; page <= 60; ++page) {
    std::string c = fmt::format("BT /F1 16 Tf 50 800 Td (Pre-arrival form, page {}) Tj ET\n", page);
    for (int row = 0; row < 40; ++row) {
      const int y = 770 - row * 18;
      c += fmt::format(
          "BT /F1 9 Tf 50 {} Td (Item {}.{} Name of the port of call and agent) Tj ET\n"
          "300 {} m 420 {} l S 430 {} 110 14 re S\n"
          "BT /F1 9 Tf 435 {} Td [(Val) -20 (ue {})] TJ ET\n",
          y, page, row, y - 2, y - 2, y - 4, y, row);
    }
    addPage(q, res, c);
  }
  return written(q);
}

// One page of 125 rows of 40 words at size 5, each pair a label and a rule after it.
std::string make5000() {
  QPDF q;
  q.emptyPDF();
  QPDFObjectHandle res = q.makeIndirectObject(helvetica(q));
  std::string c;
  for (int row = 0; row < 125; ++row) {
    const double y = 820 - row * 6.4;
    for (int col = 0; col < 40; ++col) {
      const double x = 10 + col * 14.4;
      c += fmt::format("BT /F1 5 Tf {} {} Td (w{}) Tj ET\n", x, y, col % 2 ? "" : "L");
      if (col % 2 == 0) c += fmt::format("{} {} m {} {} l S\n", x + 7, y - 1, x + 14, y - 1);
    }
  }
  addPage(q, res, c);
  return written(q);
}

// One page drawing form F6, each Fk drawing F(k-1) 100 times, F0 showing text: 100^6 runs.
std::string hostile() {
  QPDF q;
  q.emptyPDF();
  QPDFObjectHandle font = helvetica(q).getKey("/Font");
  QPDFObjectHandle prev;
  std::string draws;
  for (int i = 0; i < 100; ++i) draws += "/N Do ";
  for (int k = 0; k <= 6; ++k) {
    QPDFObjectHandle s =
        QPDFObjectHandle::newStream(&q, k == 0 ? "BT /F1 10 Tf (deep) Tj ET" : draws);
    s.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    s.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
    res.replaceKey("/Font", font);
    if (k > 0) {
      QPDFObjectHandle xo = QPDFObjectHandle::newDictionary();
      xo.replaceKey("/N", prev);
      res.replaceKey("/XObject", xo);
    }
    s.getDict().replaceKey("/Resources", res);
    prev = s;
  }
  QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle xo = QPDFObjectHandle::newDictionary();
  xo.replaceKey("/N", prev);
  res.replaceKey("/XObject", xo);
  addPage(q, res, "/N Do");
  return written(q);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brinmar::docs;
  if (argc < 2) {
    std::fprintf(stderr, "usage: pdfread_bench FILE [ROUNDS] | --make60 OUT | --hostile\n");
    return 2;
  }
  const std::string arg = argv[1];
  if (arg == "--make60" && argc > 2) {
    std::ofstream(argv[2], std::ios::binary) << make60();
    return 0;
  }
  if (arg == "--make5000" && argc > 2) {
    std::ofstream(argv[2], std::ios::binary) << make5000();
    return 0;
  }
  if (arg == "--lines" && argc > 2) {
    auto bytes = brinmar::readFile(argv[2]);
    if (!bytes) {
      std::fprintf(stderr, "pdfread_bench: %s\n", bytes.error().detail.c_str());
      return 1;
    }
    auto doc = openPDF(*bytes);
    if (!doc) {
      std::fprintf(stderr, "pdfread_bench: %s\n", doc.error().detail.c_str());
      return 1;
    }
    for (const pPageInfo& p : doc->pages) {
      for (const pLine& l : textLines(p.Items)) {
        std::string out;
        for (const pText& t : l.Items) out += (out.empty() ? "" : "  ") + t.S;
        std::printf("%s\n", out.c_str());
      }
      std::printf("\f\n");
    }
    return 0;
  }
  std::string data;
  int rounds = 1;
  if (arg == "--hostile") {
    data = hostile();
    std::printf("hostile file: %zu bytes, budget %lld operators, %lld MiB\n", data.size(),
                static_cast<long long>(pBudget::kOps),
                static_cast<long long>(pBudget::kBytes >> 20));
  } else {
    auto bytes = brinmar::readFile(arg);
    if (!bytes) {
      std::fprintf(stderr, "pdfread_bench: %s\n", bytes.error().detail.c_str());
      return 1;
    }
    data = std::move(*bytes);
    rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  }
  size_t pages = 0, items = 0, lines = 0, places = 0;
  const auto start = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    auto doc = openPDF(data);
    if (!doc) {
      std::fprintf(stderr, "pdfread_bench: %s\n", doc.error().detail.c_str());
      return 1;
    }
    pages = doc->pages.size();
    places = doc->fspecs.size();
    items = lines = 0;
    for (const pPageInfo& p : doc->pages) {
      items += p.Items.size();
      lines += textLines(p.Items).size();
    }
  }
  std::printf(
      "openPDF+textLines: %.2f ms per round (%d rounds), %zu pages, %zu items, %zu lines, "
      "%zu places, peak %.1f MiB\n",
      msSince(start) / rounds, rounds, pages, items, lines, places, brinmar::peakMiB());
  return 0;
}
