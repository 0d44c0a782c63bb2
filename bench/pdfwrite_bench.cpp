// The PDF writers of the documents module, one run each, printing the time and the peak
// memory; bench/pdfwrite_compare.sh sets them beside img2pdf and qpdf --overlay.
//
//   pdfwrite_bench photo W H OUT.jpg          a photo-like JPEG (gradients and grain)
//   pdfwrite_bench form OUT.pdf PAGES MB      a form of PAGES pages, about MB megabytes
//   pdfwrite_bench image IN OUT.pdf           imageToPDF
//   pdfwrite_bench overlay IN.pdf OUT.pdf N   N values drawn over IN's pages
//   pdfwrite_bench layer IN.pdf OUT.pdf N     the same drawing over blank pages of IN's count
//                                             (what qpdf --overlay lays over IN)

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <random>
#include <string>
#include <vector>

#include "bench/peak.h"
#include "pdf/image2pdf.h"
#include "pdf/overlay.h"
#include "platform/files.h"
#include "platform/jpeg.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

int failed(const std::string& what) {
  std::fprintf(stderr, "pdfwrite_bench: %s\n", what.c_str());
  return 1;
}

std::string photo(int w, int h) {
  std::mt19937 rng(7);
  std::normal_distribution<double> grain(0, 8);
  std::string px(size_t(w) * h * 3, '\0');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double wave = std::sin(x * 0.011 + y * 0.017) * 40;
      const double base[3] = {110 + wave, 140 + wave * 0.6, 190 - wave * 0.4};
      for (int c = 0; c < 3; ++c)
        px[(size_t(y) * w + x) * 3 + c] = char(std::clamp(base[c] + grain(rng), 0.0, 255.0));
    }
  return brinmar::encodeJPEG(px, w, h, 90).value_or("");
}

std::string written(QPDF& q) {
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setCompressStreams(false);
  w.write();
  std::unique_ptr<Buffer> b(w.getBuffer());
  return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

// A form of `pages` A4 pages: 40 lines of text each and a picture of noise that brings the
// file to about `mb` megabytes; `blank` leaves out text and pictures.
std::string form(int pages, double mb, bool blank) {
  QPDF q;
  q.emptyPDF();
  QPDFPageDocumentHelper doc(q);
  QPDFObjectHandle font = q.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"));
  const size_t side = size_t(std::sqrt(mb * 1e6 / pages / 3));
  std::mt19937 rng(11);
  for (int p = 0; p < pages; ++p) {
    std::string content;
    QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
    if (!blank) {
      std::string px(side * side * 3, '\0');
      for (char& c : px) c = char(rng());
      QPDFObjectHandle img = QPDFObjectHandle::newStream(&q, px);
      img.replaceDict(QPDFObjectHandle::parse(fmt::format(
          "<< /Type /XObject /Subtype /Image /Width {0} /Height {0} /ColorSpace /DeviceRGB "
          "/BitsPerComponent 8 >>",
          side)));
      res = QPDFObjectHandle::parse("<< >>");
      res.replaceKey("/Font", QPDFObjectHandle::newDictionary());
      res.getKey("/Font").replaceKey("/F0", font);
      res.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
      res.getKey("/XObject").replaceKey("/Im0", img);
      content = "q 120 0 0 120 440 700 cm /Im0 Do Q\n";
      for (int l = 0; l < 40; ++l)
        content += fmt::format("BT /F0 10 Tf 40 {} Td (Line {} of page {}: ______________) Tj ET\n",
                               800 - 18 * l, l + 1, p + 1);
    }
    QPDFObjectHandle page =
        q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>"));
    page.replaceKey("/Resources", res);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, content));
    doc.addPage(QPDFPageObjectHelper(page), false);
  }
  return written(q);
}

// `n` places spread over the pages, each with a value.
void places(int n, int pages, std::map<std::string, brinmar::docs::pAnchor>& out,
            std::map<std::string, brinmar::docs::Field>& values) {
  for (int i = 0; i < n; ++i) {
    const std::string id = fmt::format("q{}", i + 1);
    const int line = (i / pages) % 40;
    const double y = 800 - 18 * line;
    out[id] = {.Page = i % pages + 1, .Rect = {300, y - 3, 540, y + 9}};
    values[id].value = fmt::format("Value {} — Ёлкин", i + 1);
    values[id].conf = "green";
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 4 && a[0] == "photo") {
    const std::string jpeg = photo(std::stoi(a[1]), std::stoi(a[2]));
    if (jpeg.empty() || !brinmar::writeSync(a[3], jpeg)) return failed("photo");
    return 0;
  }
  if (a.size() == 4 && a[0] == "form") {
    if (!brinmar::writeSync(a[1], form(std::stoi(a[2]), std::stod(a[3]), false)))
      return failed("form");
    return 0;
  }
  if (a.size() == 3 && a[0] == "image") {
    auto in = brinmar::readFile(a[1]);
    if (!in) return failed(in.error().text());
    const auto t = Clock::now();
    auto pdf = brinmar::docs::imageToPDF(*in);
    const double ms = msSince(t);
    if (!pdf) return failed(pdf.error().text());
    if (!brinmar::writeSync(a[2], *pdf)) return failed("write");
    fmt::print("imageToPDF      {:8.1f} ms  peak {:6.1f} MiB  {} bytes\n", ms, brinmar::peakMiB(),
               pdf->size());
    return 0;
  }
  if (a.size() == 4 && (a[0] == "overlay" || a[0] == "layer")) {
    auto in = brinmar::readFile(a[1]);
    if (!in) return failed(in.error().text());
    QPDF q;
    q.setSuppressWarnings(true);
    q.processMemoryFile("in.pdf", in->data(), in->size());
    const int pages = int(QPDFPageDocumentHelper(q).getAllPages().size());
    std::map<std::string, brinmar::docs::pAnchor> list;
    std::map<std::string, brinmar::docs::Field> values;
    places(std::stoi(a[3]), pages, list, values);
    if (a[0] == "layer") {
      auto layer = brinmar::docs::writeOverlay(form(pages, 0, true), list, values);
      if (!layer || !brinmar::writeSync(a[2], *layer)) return failed("layer");
      return 0;
    }
    const auto t = Clock::now();
    auto out = brinmar::docs::writeOverlay(*in, list, values);
    const double ms = msSince(t);
    if (!out) return failed(out.error().text());
    if (!brinmar::writeSync(a[2], *out)) return failed("write");
    fmt::print("writeOverlay    {:8.1f} ms  peak {:6.1f} MiB  {} values on {} pages, {} bytes\n",
               ms, brinmar::peakMiB(), list.size(), pages, out->size());
    return 0;
  }
  return failed("usage: see the head of bench/pdfwrite_bench.cpp");
}
