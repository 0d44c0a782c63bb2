/*
 * Checks the PDF writer on pictures made in memory and two from testdata. One test compares a
 * whole file with a PDF assembled by hand. The table test looks at the page box, the colour space
 * and the embedded bytes, decodes the embedded JPEG again, and runs the qpdf and pdfimages
 * programs on the written file, so both must be installed. The others open a result with openPDF
 * and go through the refusals.
 */
#include "pdf/image2pdf.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

#include "pdf/open.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/process.h"
#include "platform/test_dir.h"

namespace brinmar::docs {
namespace {

std::string fixture(const std::string& name) {
  // A file that cannot be read fails the test and comes back empty.
  auto b = readFile(std::string(BRINMAR_SOURCE_DIR) + "/brinmar-docs/pdf/testdata/" + name);
  EXPECT_TRUE(b);
  return b.value_or("");
}

// An image of w × h with `bands` channels (a gradient, alpha 0 in its left half when 2 or 4).
Image picture(int w, int h, int bands) {
  // The cast comes first so the product is computed as size_t, not int.
  std::string px(size_t(w) * h * bands, '\0');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int b = 0; b < bands; ++b) {
        const bool alpha = (bands == 2 || bands == 4) && b == bands - 1;
        // Colours stay below 200, so transparent pixels, which start out dark, can be told from
        // the white they must become.
        px[(size_t(y) * w + x) * bands + b] =
            char(alpha ? (x < w / 2 ? 0 : 255) : (x + y * b) % 200);
      }
  auto img = imageFromPixels(px, w, h, bands);
  EXPECT_TRUE(img) << img.error().text();
  return std::move(*img);
}

std::string jpegOf(int w, int h, int bands) {
  auto j = writeJPEG(picture(w, h, bands), 90);
  EXPECT_TRUE(j);
  return j.value_or("");
}

std::string pngOf(int w, int h, int bands) {
  auto p = writePNG(picture(w, h, bands));
  EXPECT_TRUE(p);
  return p.value_or("");
}

// The bytes of the image stream (object 4).
std::string_view imageStream(std::string_view pdf) {
  // The search starts at object 4 because the content stream has a /Length too. The stream is cut
  // by that length, as JPEG bytes may hold anything; stoul stops at the first character after the
  // digits.
  const size_t len = pdf.find("/Length ", pdf.find("4 0 obj"));
  const size_t start = pdf.find("stream\n", len) + 7;
  return pdf.substr(start, std::stoul(std::string(pdf.substr(len + 8, 12))));
}

TEST(ImageToPDF, WritesTheFileByteForByte) {
  const std::string jpeg = jpegOf(640, 480, 1);
  auto pdf = imageToPDF(jpeg);
  ASSERT_TRUE(pdf) << pdf.error().text();

  std::string want = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  // 9 bytes for the version line and 6 for the binary one, so object 1 must start at offset 15.
  ASSERT_EQ(want.size(), 15u);
  std::vector<size_t> at;
  // The offset is noted before the text is added, so it points at the object's first byte.
  auto add = [&](std::string_view s) {
    at.push_back(want.size());
    want += s;
  };
  add("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  add("2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n");
  add("3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 480.00 360.00] /Resources << "
      "/XObject << /Im1 4 0 R >> >> /Contents 5 0 R >>\nendobj\n");
  add(fmt::format("4 0 obj\n<< /Type /XObject /Subtype /Image /Width 640 /Height 480 /ColorSpace "
                  "/DeviceGray /BitsPerComponent 8 /Filter /DCTDecode /Length {} >>\nstream\n",
                  jpeg.size()) +
      jpeg + "\nendstream\nendobj\n");
  // The 37 bytes include the newline after Q.
  add("5 0 obj\n<< /Length 37 >>\nstream\nq 480.00 0 0 360.00 0 0 cm /Im1 Do Q\nendstream\n"
      "endobj\n");
  const size_t xref = want.size();
  want += "xref\n0 6\n0000000000 65535 f \n";
  for (size_t a : at) want += fmt::format("{:010d} 00000 n \n", a);
  want += fmt::format("trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", xref);
  // Compared with the JPEG's bytes taken out, so a difference reads as text.
  auto text = [&](std::string s) {
    // When the JPEG is not found the whole string is kept, so a PDF embedding other bytes still
    // fails the comparison.
    const size_t at = s.find(jpeg);
    return at == std::string::npos ? s : s.replace(at, jpeg.size(), "<jpeg>");
  };
  EXPECT_EQ(text(*pdf), text(want));
  EXPECT_EQ(pdf->size(), want.size());
}

TEST(ImageToPDF, PagesColoursAndEncodings) {
  // The box is the page size in points. For 800 × 60 the height is 60 × 595 / 800 = 44.625,
  // printed as 44.62. unchanged tells whether the input's own bytes must be embedded.
  struct Case {
    std::string name, image, box, space;
    int width, height;
    bool unchanged;
  } cases[] = {
      {"colour photo", jpegOf(1000, 1500, 3), "595.00 892.50", "DeviceRGB", 1000, 1500, true},
      {"grey jpeg", jpegOf(640, 480, 1), "480.00 360.00", "DeviceGray", 640, 480, true},
      {"800 wide", jpegOf(800, 60, 3), "595.00 44.62", "DeviceRGB", 800, 60, true},
      {"cmyk jpeg", fixture("cmyk.jpg"), "48.00 39.00", "DeviceRGB", 64, 52, false},
      {"16-bit tiff", fixture("photo.tif"), "52.50 45.00", "DeviceRGB", 70, 60, false},
      {"grey png", pngOf(96, 50, 1), "72.00 37.50", "DeviceRGB", 96, 50, false},
      {"transparent png", pngOf(120, 80, 4), "90.00 60.00", "DeviceRGB", 120, 80, false},
  };
  TestDir dir("img2pdf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pdf = imageToPDF(c.image);
    ASSERT_TRUE(pdf) << pdf.error().text();
    EXPECT_NE(pdf->find("/MediaBox [0 0 " + c.box + "]"), std::string::npos);
    EXPECT_NE(pdf->find("/ColorSpace /" + c.space + " "), std::string::npos);
    const std::string_view stream = imageStream(*pdf);
    EXPECT_EQ(stream == c.image, c.unchanged);

    // A new JPEG holds three channels of the picture's size, transparency over white.
    auto back = decodeImage(stream);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(back->width(), c.width);
    EXPECT_EQ(back->height(), c.height);
    // A JPEG embedded unchanged may have a single channel, as the grey one does.
    if (!c.unchanged) {
      EXPECT_EQ(back->bands(), 3);
    }
    if (c.name == "transparent png") {
      auto px = imagePixels(*back);
      ASSERT_TRUE(px);
      // The first pixel lies in the transparent left half; 250 rather than 255 leaves room for
      // JPEG loss.
      for (int b = 0; b < 3; ++b) EXPECT_GE(uint8_t((*px)[b]), 250);
    }

    const auto path = (dir / "out.pdf").string();
    ASSERT_TRUE(writeSync(path, *pdf));
    EXPECT_TRUE(runOutput({"qpdf", "--check", path}, 1 << 16));
    auto list = runOutput({"pdfimages", "-list", path}, 1 << 16);
    ASSERT_TRUE(list);
    // One row under the two heading lines: page, number, type, width, height, colour,
    // components, bits, encoding.
    std::istringstream rows(*list);
    std::string line, type, colour, enc;
    std::vector<std::string> lines;
    while (std::getline(rows, line)) lines.push_back(line);
    // Exactly one row after the headings: the file holds a single image.
    ASSERT_EQ(lines.size(), 3u) << *list;
    int page = 0, num = 0, w = 0, h = 0, comps = 0, bits = 0;
    // colour and comps are read only to reach the columns after them.
    std::istringstream(lines[2]) >> page >> num >> type >> w >> h >> colour >> comps >> bits >> enc;
    EXPECT_EQ(std::tuple(type, w, h, bits, enc), std::tuple("image", c.width, c.height, 8, "jpeg"))
        << lines[2];
  }
}

TEST(ImageToPDF, OpensAsAScan) {
  auto pdf = imageToPDF(jpegOf(1000, 1500, 3));
  ASSERT_TRUE(pdf);
  auto doc = openPDF(*pdf);
  ASSERT_TRUE(doc) << doc.error().text();
  EXPECT_TRUE(doc->scan);
  EXPECT_TRUE(doc->fspecs.empty());
  ASSERT_EQ(doc->pages.size(), 1u);
  // The size comes back in points: 1500 × 595 / 1000 = 892.5.
  EXPECT_DOUBLE_EQ(doc->pages[0].W, 595);
  EXPECT_DOUBLE_EQ(doc->pages[0].H, 892.5);
}

// The frame header of a JPEG of w × h with three components, and nothing after it.
std::string jpegHeader(int w, int h) {
  std::string s = "\xFF\xD8\xFF\xC0";
  // The segment length 0x11 is 17: eight fixed bytes and three for each of three components. The
  // last byte is the precision, 8 bits. The explicit size keeps the zero byte.
  s += std::string("\x00\x11\x08", 3);
  // A frame header stores the height before the width, each with the high byte first.
  for (int v : {h, w}) s += {char(v >> 8), char(v & 0xFF)};
  s += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  return s;
}

TEST(ImageToPDF, RefusesWhatItCannotWrap) {
  // An empty detail stands for the decoder's own text, which only has to be present and differ
  // from "image size". The 90,000,000-pixel case has no pixel data at all, so its refusal must
  // come from the header.
  struct Case {
    std::string name, image, detail;
  } cases[] = {
      {"49 wide", jpegOf(49, 300, 3), "image size"},
      {"49 high png", pngOf(300, 49, 3), "image size"},
      {"90,000,000 pixels", jpegHeader(10000, 9000), "image size"},
      {"no image", "plain text, not a picture", ""},
      {"broken png", pngOf(60, 60, 3).substr(0, 40), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pdf = imageToPDF(c.image);
    ASSERT_FALSE(pdf);
    EXPECT_EQ(pdf.error().code, "bad_file");
    if (c.detail.empty()) {
      EXPECT_FALSE(pdf.error().detail.empty());
      EXPECT_NE(pdf.error().detail, "image size");
    } else {
      EXPECT_EQ(pdf.error().detail, c.detail);
    }
  }
}

}  // namespace
}  // namespace brinmar::docs
