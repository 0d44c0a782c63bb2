// The raw level-9 deflate of a noon-report sheet's XML (as the reports workbook writes it, at
// 2,000 and 20,000 reports): zlib, our own deflate parsing in one piece, and our own in pieces
// on the shared threads; median of RUNS each, and whether the streams are the same bytes. With
// DIR, the two sheets are also written there (DIR/sheet2000.xml, DIR/sheet20000.xml) for a
// script to time other compressors on them.
//
//   deflate_bench [RUNS=7] [DIR]

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/deflate.h"
#include "timing.h"

namespace {

using namespace brinmar;

std::string noonSheet(int count) {
  std::string s =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
  for (int i = 0; i < count; ++i) {
    const int day = 1 + i % 28, month = 1 + (i / 28) % 12;
    s += fmt::format(
        R"(<row r="{0}"><c r="A{0}" t="inlineStr"><is><t xml:space="preserve">2025-{1:02d}-{2:02d} 12:00</t></is></c>)"
        R"(<c r="B{0}" t="inlineStr"><is><t xml:space="preserve">{3:02d}-{4}.5N</t></is></c>)"
        R"(<c r="C{0}" t="inlineStr"><is><t xml:space="preserve">{5}-12.0E</t></is></c>)"
        R"(<c r="D{0}"><v>245</v></c><c r="E{0}"><v>{6}</v></c>)"
        R"(<c r="F{0}" t="inlineStr"><is><t xml:space="preserve">SW</t></is></c><c r="G{0}"><v>5</v></c>)"
        R"(<c r="H{0}"><v>{7:.1f}</v></c><c r="I{0}"><v>92.1</v></c><c r="J{0}"><v>1180</v></c>)"
        R"(<c r="K{0}"><v>145</v></c><c r="L{0}" t="inlineStr"><is><t xml:space="preserve">r{8:05d}</t></is></c></row>)",
        i + 2, month, day, 1 + i % 20, i % 60, 100 + i % 40, 4000 - i, 400.0 + i * 0.7, i);
  }
  return s + "</sheetData></worksheet>";
}

std::string zlibRaw(const std::string& in) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, uLong(in.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::string dir = argc > 2 ? argv[2] : "";
  bool same = true;
  for (const int count : {2000, 20000}) {
    const std::string in = noonSheet(count);
    if (!dir.empty()) std::ofstream(fmt::format("{}/sheet{}.xml", dir, count)) << in;
    std::string z, one, par;
    const double tz = pct(timeRounds(runs, [&](int) { z = zlibRaw(in); }), 0.5);
    const double t1 = pct(
        timeRounds(runs, [&](int) { one = deflateEncode(in, deflateParsePieces(in, in.size())); }),
        0.5);
    const double tp = pct(timeRounds(runs, [&](int) { par = deflateRaw(in); }), 0.5);
    same = same && one == z && par == z;
    fmt::print(
        "{} reports, {} bytes of XML -> {} bytes: zlib {:.1f} ms, own in one piece {:.1f} ms, "
        "own in pieces {:.1f} ms{}\n",
        count, in.size(), z.size(), tz, t1, tp, one == z && par == z ? "" : "  STREAMS DIFFER");
  }
  return same ? 0 : 1;
}
