/*
 * Picks one image out of a PDF page and returns it as JPEG bytes. pdfPageImages opens the document
 * from memory, finds the page's XObject dictionary and hands each image stream to imageJPEG, which
 * peels filters off one by one with pdfUnfilter until it holds either a stored JPEG or raw samples
 * to encode. An image that cannot be turned into a JPEG is passed over, while a document that
 * cannot be read fails the whole call. Nothing is kept between calls.
 */
#include "pdf/pageimage.h"

#include <fmt/format.h>
#include <zlib.h>

#include <cstdint>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <vector>

#include "pdf/objects.h"
#include "platform/jpeg.h"

namespace brinmar::docs {
namespace {

constexpr size_t kMaxInflate = 200u << 20;

Result<std::string> inflateCapped(std::string_view in) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return fail("bad_file", "flate: init failed");
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(std::min<size_t>(in.size(), UINT32_MAX));
  int rc = Z_OK;
  while (out.size() < kMaxInflate) {
    const size_t have = out.size();
    // Room doubles from 64 KiB (then 128, 256 and so on) up to the cap, so small streams stay
    // cheap and the output never passes kMaxInflate.
    out.resize(std::min(kMaxInflate, std::max<size_t>(have * 2, 1 << 16)));
    z.next_out = reinterpret_cast<Bytef*>(out.data() + have);
    z.avail_out = uInt(out.size() - have);
    rc = inflate(&z, Z_NO_FLUSH);
    out.resize(out.size() - z.avail_out);
    if (rc == Z_STREAM_END) break;
    // Empty input ends here too: inflate can make no progress and returns Z_BUF_ERROR.
    if (rc != Z_OK) {
      const std::string msg = z.msg ? z.msg : "damaged data";
      inflateEnd(&z);
      return fail("bad_file", "flate: " + msg);
    }
    if (z.avail_in == 0 && z.avail_out != 0) break;  // the data ends without its end mark
  }
  inflateEnd(&z);
  return out;
}

bool isWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0';
}

Result<std::string> ascii85(std::string_view in) {
  while (!in.empty() && isWhite(in.front())) in.remove_prefix(1);
  while (!in.empty() && isWhite(in.back())) in.remove_suffix(1);
  if (in.starts_with("<~")) in.remove_prefix(2);
  if (auto end = in.find("~>"); end != std::string_view::npos) in = in.substr(0, end);
  std::string out;
  out.reserve(in.size() / 5 * 4 + 8);
  // 64 bits wide because five digits reach 85^5 - 1 = 4437053124, past UINT32_MAX; a 32-bit group
  // would wrap and hide the overflow tested below.
  uint64_t group = 0;
  int n = 0;
  for (char c : in) {
    if (isWhite(c)) continue;
    // Shorthand for four zero bytes, valid only between groups; inside one, 'z' falls through to
    // the range check and fails.
    if (c == 'z' && n == 0) {
      out.append(4, '\0');
      continue;
    }
    if (c < '!' || c > 'u') return fail("bad_file", fmt::format("ascii85: bad byte {:#x}", c));
    group = group * 85 + uint64_t(c - '!');
    if (++n == 5) {
      if (group > UINT32_MAX) return fail("bad_file", "ascii85: group out of range");
      for (int k = 3; k >= 0; --k) out += char((group >> (8 * k)) & 0xFF);
      group = 0;
      n = 0;
    }
  }
  if (n == 1) return fail("bad_file", "ascii85: lone final byte");
  if (n > 1) {
    // Padding with the top digit 84 makes up for the cut low digits: "DZ" gives 1862641124, whose
    // top byte is 111, 'o'. Zero padding would give 110, 'n'.
    for (int k = n; k < 5; ++k) group = group * 85 + 84;
    if (group > UINT32_MAX) return fail("bad_file", "ascii85: group out of range");
    for (int k = 0; k < n - 1; ++k) out += char((group >> (8 * (3 - k))) & 0xFF);
  }
  return out;
}

// The image as a JPEG file; none when it is not one the reader can give.
std::optional<std::string> imageJPEG(QPDFObjectHandle im) {
  QPDFObjectHandle dict = im.getDict();
  std::vector<std::string> filters;
  QPDFObjectHandle f = dict.getKey("/Filter");
  if (f.isName()) {
    filters.push_back(pdfName(f));
  } else if (f.isArray()) {
    for (int i = 0, n = f.getArrayNItems(); i < n; ++i)
      filters.push_back(pdfName(f.getArrayItem(i)));
  }
  // Raw bytes, since the loop below has to stop in front of DCTDecode and keep the JPEG exactly as
  // stored.
  std::shared_ptr<Buffer> raw = im.getRawStreamData();
  std::string data(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
  size_t i = 0;
  for (; i < filters.size() && filters[i] != "DCTDecode"; ++i) {
    auto d = pdfUnfilter(filters[i], data);
    if (!d) return std::nullopt;
    data = std::move(*d);
  }
  if (i < filters.size()) {
    if (i + 1 == filters.size()) return data;  // DCTDecode alone remains: a JPEG file
    return std::nullopt;
  }
  QPDFObjectHandle w = dict.getKey("/Width"), h = dict.getKey("/Height");
  QPDFObjectHandle bpc = dict.getKey("/BitsPerComponent");
  const std::string cs = pdfName(dict.getKey("/ColorSpace"));
  if (!w.isInteger() || !h.isInteger() || !bpc.isInteger() || bpc.getIntValue() != 8)
    return std::nullopt;
  const int samples = cs == "DeviceRGB" ? 3 : cs == "DeviceGray" ? 1 : 0;
  const long long width = w.getIntValue(), height = h.getIntValue();
  // These bounds keep the later casts to int exact and the size product under 2^64, even at three
  // samples a pixel.
  if (samples == 0 || width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
    return std::nullopt;
  // In 64 bits: a 32-bit product wraps and would pass a short buffer.
  const uint64_t need = uint64_t(width) * uint64_t(height) * uint64_t(samples);
  if (need > data.size()) return std::nullopt;
  std::string rgb;
  if (samples == 3) {
    rgb = data.substr(0, need);
  } else {
    rgb.resize(need * 3);
    // The encoder is given three bytes a pixel, so each grey sample is repeated.
    for (uint64_t p = 0; p < need; ++p) rgb[3 * p] = rgb[3 * p + 1] = rgb[3 * p + 2] = data[p];
  }
  auto jpeg = encodeJPEG(rgb, int(width), int(height), 80);
  if (!jpeg) return std::nullopt;
  return std::move(*jpeg);
}

}  // namespace

Result<std::string> pdfUnfilter(std::string_view filter, std::string_view data) {
  if (filter == "FlateDecode") return inflateCapped(data);
  if (filter == "ASCII85Decode") return ascii85(data);
  return fail("bad_file", fmt::format("filter {}", filter));
}

Result<pImage> pdfPageImages(std::string_view pdf, int page) {
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    q.setAttemptRecovery(true);
    // qpdf reads the caller's bytes without copying them, so `pdf` has to stay valid while q
    // lives.
    q.processMemoryFile("scan.pdf", pdf.data(), pdf.size());
    std::vector<QPDFObjectHandle> all = q.getAllPages();
    if (page < 1 || size_t(page) > all.size()) return fail("bad_file", "page");
    QPDFPageObjectHelper ph(all[size_t(page) - 1]);
    QPDFObjectHandle res = all[size_t(page) - 1].getKey("/Resources");
    // /Resources may be inherited from a parent node of the page tree.
    if (!res.isDictionary()) res = ph.getAttribute("/Resources", false);
    QPDFObjectHandle xo = pdfKey(res, "XObject");
    std::optional<std::string> best;
    if (xo.isDictionary()) {
      for (const std::string& key : xo.getKeys()) {
        QPDFObjectHandle im = xo.getKey(key);
        // The inner try confines an exception to one image; the outer one would lose a best
        // already found.
        try {
          if (!im.isStream() || pdfName(im.getDict().getKey("/Subtype")) != "Image") continue;
          auto jpeg = imageJPEG(im);
          // Compares JPEG byte counts, not pixel sizes; on a tie the earlier key stays.
          if (jpeg && (!best || jpeg->size() > best->size())) best = std::move(jpeg);
        } catch (const std::exception&) {
          // a damaged image is skipped
        }
      }
    }
    if (!best) return fail("no_image");
    return pImage{.data = std::move(*best)};
  } catch (const std::exception& e) {
    return fail("bad_file", e.what());
  }
}

}  // namespace brinmar::docs
