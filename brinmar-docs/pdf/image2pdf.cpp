/*
 * Turns a picture into a PDF by writing the objects out as text, without a PDF library. The
 * picture function first settles which JPEG to embed: the input itself when its frame header shows
 * 8-bit grey or colour, else a new one made from the decoded pixels. imageToPDF then writes five
 * objects in number order and notes where each begins, because the cross-reference table at the
 * end lists those byte offsets.
 */
#include "pdf/image2pdf.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>

#include "platform/image.h"

namespace brinmar::docs {
namespace {

constexpr int kMinSide = 50;
constexpr int64_t kMaxPixels = 80'000'000;
constexpr int kQuality = 88;

// What a JPEG's frame header says.
struct JpegFrame {
  int width = 0, height = 0, components = 0, precision = 0;
};

// The first frame header (SOF0-SOF15 but DHT, JPG and DAC) before the scan; false when the
// markers end first or run past the data.
bool jpegFrame(std::string_view d, JpegFrame& f) {
  // Goes through unsigned char because a plain char may be signed, and 0xFF would then never
  // compare equal.
  auto u8 = [&](size_t i) { return unsigned(static_cast<unsigned char>(d[i])); };
  if (d.size() < 4 || u8(0) != 0xFF || u8(1) != 0xD8) return false;
  size_t off = 2;
  while (off + 4 <= d.size()) {
    if (u8(off) != 0xFF) return false;
    const unsigned m = u8(off + 1);
    if (m == 0xFF) {  // fill byte
      ++off;
      continue;
    }
    // Reading a length here would take the next marker's bytes for one.
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {  // markers without a length
      off += 2;
      continue;
    }
    if (m == 0xDA || m == 0xD9) return false;
    // The length counts its own two bytes but not the marker's, so a segment of length 17 puts the
    // next marker 19 bytes on.
    const size_t len = (u8(off + 2) << 8) | u8(off + 3);
    if (len < 2 || off + 2 + len > d.size()) return false;
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      // Length, precision, height, width and component count take 2 + 1 + 2 + 2 + 1 = 8 bytes, so
      // the reads up to off + 9 stay inside the data.
      if (len < 8) return false;
      f.precision = int(u8(off + 4));
      f.height = int((u8(off + 5) << 8) | u8(off + 6));
      f.width = int((u8(off + 7) << 8) | u8(off + 8));
      f.components = int(u8(off + 9));
      return f.width > 0 && f.height > 0;
    }
    off += 2 + len;
  }
  return false;
}

// The sides are 64-bit because a JPEG header can claim 65535 × 65535, whose product overflows an
// int.
bool sizeOK(int64_t w, int64_t h) { return w >= kMinSide && h >= kMinSide && w * h <= kMaxPixels; }

// The picture's JPEG bytes as the PDF embeds them.
struct Picture {
  std::string own;        // a new JPEG, when the input is not embedded as it is
  // Views either own or the caller's input, so whichever holds the bytes must stay alive while
  // this is read.
  std::string_view jpeg;  // the bytes embedded
  int width = 0, height = 0;
  const char* space = "DeviceRGB";
};

Result<Picture> picture(std::string_view image) {
  Picture p;
  JpegFrame f;
  if (sniffImage(image) == ImageFormat::jpeg && jpegFrame(image, f)) {
    // Checked on the header, before any pixel is decoded.
    if (!sizeOK(f.width, f.height)) return fail("bad_file", "image size");
    // Other JPEGs, such as CMYK or 12-bit ones, go on to the decoder below.
    if (f.precision == 8 && (f.components == 1 || f.components == 3)) {
      p.jpeg = image;
      p.width = f.width;
      p.height = f.height;
      p.space = f.components == 1 ? "DeviceGray" : "DeviceRGB";
      return p;
    }
  }
  auto img = decodeImage(image);
  if (!img) {
    if (img.error().detail == "image too large") return fail("bad_file", "image size");
    return fail("bad_file", img.error().detail);
  }
  if (!sizeOK(img->width(), img->height())) return fail("bad_file", "image size");
  auto jpeg = writeJPEG(*img, kQuality, true);
  if (!jpeg) return fail("bad_file", jpeg.error().detail);
  p.own = std::move(*jpeg);
  p.jpeg = p.own;
  // space stays DeviceRGB: the new JPEG has three channels even for a grey input.
  p.width = img->width();
  p.height = img->height();
  return p;
}

}  // namespace

Result<std::string> imageToPDF(std::string_view image) {
  auto pic = picture(image);
  if (!pic) return std::unexpected(pic.error());
  // 640 × 480 pixels give 480 × 360 points, and 1000 × 1500 give 595 × 892.5.
  const double pw = pic->width >= 800 ? 595.0 : 72.0 * pic->width / 96.0;
  const double ph = pic->height * pw / pic->width;

  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  out.reserve(pic->jpeg.size() + 1024);
  // Indexed by object number; slot 0 stays unused.
  std::array<size_t, 6> at{};
  auto object = [&](int n, std::string_view dict) {
    at[n] = out.size();
    fmt::format_to(std::back_inserter(out), "{} 0 obj\n{}\nendobj\n", n, dict);
  };
  object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object(3, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {:.2f} {:.2f}] /Resources "
                        "<< /XObject << /Im1 4 0 R >> >> /Contents 5 0 R >>",
                        pw, ph));
  at[4] = out.size();
  fmt::format_to(std::back_inserter(out),
                 "4 0 obj\n<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /{} "
                 "/BitsPerComponent 8 /Filter /DCTDecode /Length {} >>\nstream\n",
                 pic->width, pic->height, pic->space, pic->jpeg.size());
  out += pic->jpeg;
  out += "\nendstream\nendobj\n";
  // PDF draws an image into a unit square, so the matrix scales it to the page.
  const std::string content = fmt::format("q {:.2f} 0 0 {:.2f} 0 0 cm /Im1 Do Q\n", pw, ph);
  at[5] = out.size();
  fmt::format_to(std::back_inserter(out),
                 "5 0 obj\n<< /Length {} >>\nstream\n{}endstream\nendobj\n", content.size(),
                 content);
  const size_t xref = out.size();
  out += "xref\n0 6\n0000000000 65535 f \n";
  // Each entry must be exactly 20 bytes, which the space before the newline completes.
  for (int n = 1; n <= 5; ++n) fmt::format_to(std::back_inserter(out), "{:010d} 00000 n \n", at[n]);
  fmt::format_to(std::back_inserter(out),
                 "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", xref);
  return out;
}

}  // namespace brinmar::docs
