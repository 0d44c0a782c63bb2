/*
 * Tests the choice of a page's image and the single stream filters on data built in memory.
 * noiseJPEG, deflated and a85 make stream bytes, and pagePDF wraps them as image XObjects on page
 * 1 of a two-page document. Two tables of cases then drive pdfPageImages and pdfUnfilter, each
 * case with its expected result or error.
 */
#include "pdf/pageimage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <random>

#include "pdf/testpdf.h"
#include "platform/jpeg.h"

namespace brinmar::docs {
namespace {

std::string deflated(std::string_view s) {
  // compressBound gives the worst-case size; compress then puts the real size into n, to which the
  // buffer is cut.
  uLongf n = compressBound(uLong(s.size()));
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(s.data()),
           uLong(s.size()));
  out.resize(n);
  return out;
}

// Four bytes become five digits; a tail of n bytes is padded with zeros and keeps n + 1 digits.
// The last "o" of "Hello" is 111 << 24 = 1862270976, whose first two digits are 35 and 57, written
// "DZ".
std::string a85(std::string_view s) {
  std::string out = "<~";
  for (size_t i = 0; i < s.size(); i += 4) {
    const size_t n = std::min<size_t>(4, s.size() - i);
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) v = v << 8 | (k < n ? uint8_t(s[i + k]) : 0);
    char g[5];
    // The remainder yields the lowest digit first, so the group is filled from its end.
    for (int k = 4; k >= 0; --k, v /= 85) g[k] = char('!' + v % 85);
    out.append(g, n + 1);
  }
  return out + "~>";
}

// A JPEG of w × h noise: its size grows with the pixels.
std::string noiseJPEG(int w, int h) {
  // Seeded by the area, so one size gives the same pixels on each run.
  std::mt19937 rng(uint32_t(w * h));
  std::string rgb(size_t(w) * size_t(h) * 3, '\0');
  for (char& c : rgb) c = char(rng());
  return *encodeJPEG(rgb, w, h, 90);
}

// An image stream: its raw (already filtered) data and dictionary entries.
struct Img {
  std::string raw, dict;
};

// Two pages; page 1 places the given images.
std::string pagePDF(const std::vector<Img>& images) {
  QPDF q;
  q.emptyPDF();
  QPDFObjectHandle xo = QPDFObjectHandle::newDictionary();
  for (size_t i = 0; i < images.size(); ++i) {
    QPDFObjectHandle s = QPDFObjectHandle::newStream(&q);
    QPDFObjectHandle d =
        QPDFObjectHandle::parse(&q, "<< /Type /XObject /Subtype /Image " + images[i].dict + " >>");
    // The bytes are already filtered; the /Filter passed along only labels them.
    s.replaceStreamData(images[i].raw, d.getKey("/Filter"), QPDFObjectHandle::newNull());
    for (auto& [k, v] : d.getDictAsMap())
      if (k != "/Filter") s.getDict().replaceKey(k, v);
    xo.replaceKey("/Im" + std::to_string(i), s);
  }
  for (int p = 0; p < 2; ++p) {
    QPDFObjectHandle page = q.makeIndirectObject(
        QPDFObjectHandle::parse(&q, "<< /Type /Page /MediaBox [0 0 595 842] >>"));
    QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
    // Page 2 keeps an empty resource dictionary: a page that exists but has no image.
    if (p == 0) res.replaceKey("/XObject", xo);
    page.replaceKey("/Resources", res);
    // Both pages draw /Im0, though page 2 has none; pdfPageImages goes by the resources and does
    // not read the content.
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, "q 500 0 0 700 0 0 cm /Im0 Do Q"));
    QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
  }
  // Without these settings the writer could recompress or decode the streams, and the reader would
  // not meet the filters each case names.
  return pdfBytes(q, [](QPDFWriter& w) {
    w.setCompressStreams(false);
    w.setDecodeLevel(qpdf_dl_none);
  });
}

TEST(PdfPageImages, Choice) {
  const std::string scan = noiseJPEG(300, 300), logo = noiseJPEG(20, 20);
  const std::string grey(100 * 140, '\x80');
  // The false 1 × 1 size does no harm: imageJPEG returns a stored JPEG before it looks at the
  // dimensions.
  const std::string dct = "/Filter /DCTDecode /Width 1 /Height 1";
  const std::string gray8 = "/Width 100 /Height 140 /BitsPerComponent 8 /ColorSpace /DeviceGray";
  struct Case {
    std::string name;
    std::vector<Img> images;
    std::string want;  // "=scan" the scan as stored, "jpeg" a new JPEG, else the error code
  };
  // Several sizes are picked to slip past a weaker check. 65536 × 65536 × 3 wraps to 0 in 32 bits,
  // -2 × -2 is 4, just the length of "abcd", and 100 × 139 bytes fall one row short of the 14000
  // needed.
  const Case cases[] = {
      {"the largest JPEG", {{logo, dct}, {scan, dct}}, "=scan"},
      {"ASCII85 over DCT", {{a85(scan), "/Filter [/ASCII85Decode /DCTDecode]"}}, "=scan"},
      {"Flate grey 8-bit", {{deflated(grey), "/Filter /FlateDecode " + gray8}}, "jpeg"},
      {"plain RGB",
       {{std::string(4 * 3 * 3, 'x'),
         "/Width 4 /Height 3 /BitsPerComponent 8 /ColorSpace /DeviceRGB"}},
       "jpeg"},
      {"1-bit grey",
       {{std::string(2000, 'x'),
         "/Width 100 /Height 140 /BitsPerComponent 1 /ColorSpace /DeviceGray"}},
       "no_image"},
      {"damaged Flate", {{"not flate data", "/Filter /FlateDecode " + gray8}}, "no_image"},
      {"short data", {{std::string(100 * 139, 'x'), gray8}}, "no_image"},
      {"sizes past 32 bits",
       {{"abcd", "/Width 65536 /Height 65536 /BitsPerComponent 8 /ColorSpace /DeviceRGB"}},
       "no_image"},
      {"negative size",
       {{"abcd", "/Width -2 /Height -2 /BitsPerComponent 8 /ColorSpace /DeviceGray"}},
       "no_image"},
      {"other colour space",
       {{std::string(16, 'x'), "/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceCMYK"}},
       "no_image"},
      {"other filter left",
       {{"xx",
         "/Filter /LZWDecode /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray"}},
       "no_image"},
      {"no images", {}, "no_image"},
  };
  for (const Case& c : cases) {
    auto got = pdfPageImages(pagePDF(c.images), 1);
    if (c.want == "=scan" || c.want == "jpeg") {
      ASSERT_TRUE(got) << c.name << ": " << got.error().code;
      EXPECT_EQ(got->mime, "image/jpeg");
      if (c.want == "=scan") {
        EXPECT_EQ(got->data, scan) << c.name;
      } else {
        // A new encoding has no fixed bytes to compare, so only the JPEG start marker is checked.
        EXPECT_TRUE(got->data.starts_with("\xFF\xD8\xFF")) << c.name;
      }
    } else {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(got.error().code, c.want) << c.name;
    }
  }
  const std::string two = pagePDF({{scan, dct}});
  // The document has two pages, so 0 and 3 lie just outside either end.
  for (int page : {0, 3}) {
    auto past = pdfPageImages(two, page);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().code, "bad_file");
    EXPECT_EQ(past.error().detail, "page");
  }
  EXPECT_EQ(pdfPageImages(two, 2).error().code, "no_image");
  EXPECT_EQ(pdfPageImages("no pdf", 1).error().code, "bad_file");
}

TEST(PdfPageImages, Unfilter) {
  struct Case {
    std::string filter, in, want;  // want "!" + detail for an error
  };
  // "uuuuu" is five top digits, 4437053124, which overflows 32 bits, and 'v' is one past the
  // highest digit. In "z@:B" the 'z' gives four zero bytes and the three-digit tail gives two
  // more.
  const Case cases[] = {
      {"FlateDecode", deflated("Hello"), "Hello"},
      {"FlateDecode", "garbage", "!"},
      {"ASCII85Decode", "  <~87cURDZ~>  ", "Hello"},
      {"ASCII85Decode", "<~z@:B~>", std::string("\0\0\0\0ab", 6)},
      {"ASCII85Decode", "87cU RDZ", "Hello"},
      {"ASCII85Decode", "87cURDZ~>trailing", "Hello"},
      {"ASCII85Decode", "87cUv", "!"},
      {"ASCII85Decode", "uuuuu", "!"},
      {"LZWDecode", "x", "!filter LZWDecode"},
  };
  for (const Case& c : cases) {
    auto got = pdfUnfilter(c.filter, c.in);
    if (c.want.starts_with("!")) {
      ASSERT_FALSE(got) << c.filter << " " << c.in;
      // A bare "!" asks only for a failure, whatever its detail.
      if (c.want.size() > 1) {
        EXPECT_EQ(got.error().detail, c.want.substr(1));
      }
    } else {
      ASSERT_TRUE(got) << c.filter << " " << c.in << ": " << got.error().detail;
      EXPECT_EQ(*got, c.want) << c.filter;
    }
  }
}

}  // namespace
}  // namespace brinmar::docs
