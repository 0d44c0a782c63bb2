/*
 * Turns encoded picture bytes into libvips images and back into JPEG or PNG, with turning,
 * cropping and shrinking between. libvips is reached through one table of function pointers,
 * filled once on first use; when that fails, the reason stays in the table and the decoders and
 * writers answer with it as an error. Operations pass their new image through one checking helper,
 * which wraps it in an owning Image or turns libvips' error text into a failure. BMP bytes take
 * another path: they become plain pixels first and are then copied into libvips. The EXIF
 * functions work on raw JPEG bytes and need no library.
 */
#include "platform/image.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/image_bmp.h"

namespace brinmar {
namespace {

// The part of libvips this file calls, resolved by name from libvips.so.42 on first use,
// so the program starts without it. Enum values are those of libvips 8.x.
using VImg = void;
constexpr int kAngleD90 = 1, kAngleD180 = 2, kAngleD270 = 3;
constexpr int kDirHorizontal = 0, kDirVertical = 1;
constexpr int kKernelCubic = 2;  // Catmull-Rom
constexpr int kFormatUchar = 0;
constexpr int kInterpBW = 1, kInterpSRGB = 22, kInterpGrey16 = 26;
constexpr int kFailOnTruncated = 1;
constexpr int64_t kMaxImagePixels = int64_t(1) << 28;

// The pointers may be called only while `missing` is empty, since an absent name leaves its field
// null. Callers therefore test `missing` once instead of each pointer.
struct Vips {
  int (*init)(const char*) = nullptr;
  const char* (*errorBuffer)() = nullptr;
  void (*errorClear)() = nullptr;
  void (*cacheSetMax)(int) = nullptr;
  void (*blockUntrusted)(int) = nullptr;
  void (*unref)(void*) = nullptr;  // g_object_unref
  void* (*ref)(void*) = nullptr;   // g_object_ref
  void (*gfree)(void*) = nullptr;  // g_free
  // The `...` takes libvips' optional arguments, name and value pairs that must end with a
  // nullptr. The pointer type has to be variadic too: calling a variadic function through another
  // type is undefined.
  int (*jpegload)(const void*, size_t, VImg**, ...) = nullptr;
  int (*pngload)(const void*, size_t, VImg**, ...) = nullptr;
  int (*gifload)(const void*, size_t, VImg**, ...) = nullptr;
  int (*tiffload)(const void*, size_t, VImg**, ...) = nullptr;
  int (*webpload)(const void*, size_t, VImg**, ...) = nullptr;
  VImg* (*fromMemoryCopy)(const void*, size_t, int, int, int, int) = nullptr;
  void* (*toMemory)(VImg*, size_t*) = nullptr;
  int (*width)(const VImg*) = nullptr;
  int (*height)(const VImg*) = nullptr;
  int (*bands)(const VImg*) = nullptr;
  int (*format)(const VImg*) = nullptr;
  int (*interpretation)(const VImg*) = nullptr;
  int (*hasAlpha)(VImg*) = nullptr;
  int (*rot)(VImg*, VImg**, int, ...) = nullptr;
  int (*flip)(VImg*, VImg**, int, ...) = nullptr;
  int (*flatten)(VImg*, VImg**, ...) = nullptr;
  int (*resize)(VImg*, VImg**, double, ...) = nullptr;
  int (*colourspace)(VImg*, VImg**, int, ...) = nullptr;
  int (*cast)(VImg*, VImg**, int, ...) = nullptr;
  int (*jpegsave)(VImg*, void**, size_t*, ...) = nullptr;
  int (*pngsave)(VImg*, void**, size_t*, ...) = nullptr;
  int (*extractArea)(VImg*, VImg**, int, int, int, int, ...) = nullptr;
  void* (*arrayDouble)(const double*, int) = nullptr;
  void (*areaUnref)(void*) = nullptr;
  std::string missing;  // why libvips cannot be used; empty when it can
};

// F is deduced from the field, so the symbol is cast to just the type the field declares; dlsym
// checks no signature. Only the first absent name is kept in `missing`.
template <typename F>
bool resolve(void* lib, const char* name, F& f, std::string& missing) {
  f = reinterpret_cast<F>(::dlsym(lib, name));
  if (!f && missing.empty()) missing = std::string("libvips lacks ") + name;
  return f != nullptr;
}

// call_once lets one thread fill the table while others wait, so afterwards it is read without a
// lock. A failed load is remembered too: later calls see the same `missing` and do not try again.
const Vips& lib() {
  static Vips v;
  static std::once_flag once;
  std::call_once(once, [] {
    void* lib = ::dlopen("libvips.so.42", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* e = ::dlerror();
      v.missing = e ? e : "libvips.so.42 not found";
      return;
    }
    std::string& m = v.missing;
    resolve(lib, "vips_init", v.init, m);
    resolve(lib, "vips_error_buffer", v.errorBuffer, m);
    resolve(lib, "vips_error_clear", v.errorClear, m);
    resolve(lib, "vips_cache_set_max", v.cacheSetMax, m);
    // The g_ functions belong to GLib; dlsym on this handle also searches the libraries libvips
    // depends on, so they are found through it.
    resolve(lib, "g_object_unref", v.unref, m);
    resolve(lib, "g_object_ref", v.ref, m);
    resolve(lib, "g_free", v.gfree, m);
    resolve(lib, "vips_jpegload_buffer", v.jpegload, m);
    resolve(lib, "vips_pngload_buffer", v.pngload, m);
    resolve(lib, "vips_gifload_buffer", v.gifload, m);
    resolve(lib, "vips_tiffload_buffer", v.tiffload, m);
    resolve(lib, "vips_webpload_buffer", v.webpload, m);
    resolve(lib, "vips_image_new_from_memory_copy", v.fromMemoryCopy, m);
    resolve(lib, "vips_image_write_to_memory", v.toMemory, m);
    resolve(lib, "vips_image_get_width", v.width, m);
    resolve(lib, "vips_image_get_height", v.height, m);
    resolve(lib, "vips_image_get_bands", v.bands, m);
    resolve(lib, "vips_image_get_format", v.format, m);
    resolve(lib, "vips_image_get_interpretation", v.interpretation, m);
    resolve(lib, "vips_image_hasalpha", v.hasAlpha, m);
    resolve(lib, "vips_rot", v.rot, m);
    resolve(lib, "vips_flip", v.flip, m);
    resolve(lib, "vips_flatten", v.flatten, m);
    resolve(lib, "vips_resize", v.resize, m);
    resolve(lib, "vips_colourspace", v.colourspace, m);
    resolve(lib, "vips_cast", v.cast, m);
    resolve(lib, "vips_jpegsave_buffer", v.jpegsave, m);
    resolve(lib, "vips_pngsave_buffer", v.pngsave, m);
    resolve(lib, "vips_extract_area", v.extractArea, m);
    resolve(lib, "vips_array_double_new", v.arrayDouble, m);
    resolve(lib, "vips_area_unref", v.areaUnref, m);
    // Any pointer may be null at this point, `init` included, so nothing is called before this
    // test.
    if (!m.empty()) return;
    if (v.init("brinmar") != 0) {
      m = "vips_init failed";
      return;
    }
    // Every image is worked on once: keeping results would only hold memory.
    v.cacheSetMax(0);
    // Loaders of other formats (magick, PDF, SVG, …) stay shut even if called by name.
    void* block = ::dlsym(lib, "vips_block_untrusted_set");
    // Looked up without resolve, so a libvips that lacks this function is still accepted.
    if (block) reinterpret_cast<void (*)(int)>(block)(1);
  });
  return v;
}

// libvips' last error as "image_bad", the buffer cleared for the next call.
std::unexpected<BErr> vipsFail(const Vips& v, std::string_view what) {
  std::string detail(what);
  if (v.errorBuffer) {
    // Copied before errorClear empties the buffer. With `what` as "decode" and the text "bad
    // header\n" the detail is "decode: bad header"; an empty buffer leaves just "decode".
    std::string e = v.errorBuffer();
    while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
    if (!e.empty()) detail += ": " + e;
    v.errorClear();
  }
  return fail("image_bad", detail);
}

// One step of a pipeline: `out` of an operation that answered `rc`. `out` is read only
// here, after the operation has set it.
Result<Image> step(const Vips& v, int rc, VImg* const& out, std::string_view what) {
  if (rc != 0 || !out) return vipsFail(v, what);
  // adopt adds no reference: the one the operation handed over in `out` is now the Image's to
  // release.
  return Image::adopt(out);
}

// The image as 8-bit sRGB or grey (`rgb`: always sRGB) with any transparency composited
// over white: what JPEG holds. An image that is so already comes back as a new reference
// to itself.
Result<Image> flatWhite(const Image& img, bool rgb = false) {
  const Vips& v = lib();
  if (!img || !v.missing.empty())
    return fail("image_bad", v.missing.empty() ? "no image" : v.missing);
  VImg* out = nullptr;
  Image cur;
  VImg* in = img.vips();
  // After each step `cur` owns the newest result and `in` points at it. Replacing `cur` drops our
  // reference to the step before, but libvips images hold references to their inputs, so the chain
  // stays alive.
  auto take = [&](int rc, std::string_view what) -> Status {
    auto r = step(v, rc, out, what);
    if (!r) return std::unexpected(r.error());
    cur = std::move(*r);
    in = cur.vips();
    return {};
  };
  const int interp = v.interpretation(in);
  // BW and sRGB pass unchanged, except BW when `rgb` is set. Of the rest, 16-bit grey and images
  // of one or two bands become BW; a four-band CMYK image becomes sRGB.
  if (interp != kInterpSRGB && (interp != kInterpBW || rgb)) {
    const bool grey = !rgb && (interp == kInterpGrey16 || v.bands(in) <= 2);
    if (auto st = take(v.colourspace(in, &out, grey ? kInterpBW : kInterpSRGB, nullptr), "colour");
        !st)
      return std::unexpected(st.error());
  }
  // This must precede the flattening, where 255 stands for white: that holds only on the 8-bit
  // scale.
  if (v.format(in) != kFormatUchar) {
    if (auto st = take(v.cast(in, &out, kFormatUchar, nullptr), "cast"); !st)
      return std::unexpected(st.error());
  }
  if (v.hasAlpha(in)) {
    const double white = 255;
    void* bg = v.arrayDouble(&white, 1);
    const int rc = v.flatten(in, &out, "background", bg, nullptr);
    // Our reference to the array is given back before `rc` is looked at, so a failed flatten does
    // not leak it.
    v.areaUnref(bg);
    if (auto st = take(rc, "flatten"); !st) return std::unexpected(st.error());
  }
  // No step ran. The caller's Image still owns its reference, so the result needs one of its own;
  // otherwise two Images would release the same one.
  if (in == img.vips()) {
    v.ref(in);
    return Image::adopt(in);
  }
  return cur;
}

}  // namespace

Image::~Image() {
  if (p_) lib().unref(p_);
}

Image& Image::operator=(Image&& o) noexcept {
  // Without this test a self-assignment would release the image and then null the only pointer to
  // it.
  if (this != &o) {
    if (p_) lib().unref(p_);
    p_ = o.p_;
    o.p_ = nullptr;
  }
  return *this;
}

int Image::width() const { return p_ ? lib().width(p_) : 0; }
int Image::height() const { return p_ ? lib().height(p_) : 0; }
int Image::bands() const { return p_ ? lib().bands(p_) : 0; }

ImageFormat sniffImage(std::string_view b) {
  // substr shortens at the end of the data, so input shorter than a signature compares unequal
  // instead of being read past its end.
  auto starts = [&](std::string_view p) { return b.substr(0, p.size()) == p; };
  if (starts("\xFF\xD8\xFF")) return ImageFormat::jpeg;
  if (starts("\x89PNG\r\n\x1A\n")) return ImageFormat::png;
  if (starts("GIF87a") || starts("GIF89a")) return ImageFormat::gif;
  // The lengths are given because the signatures contain a zero byte. As a plain literal "MM\0*"
  // would end after "MM" and match any data starting with those two letters.
  if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4)))
    return ImageFormat::tiff;
  if (starts("BM")) return ImageFormat::bmp;
  // RIFF also wraps other content, such as WAV sound, so the form name at bytes 8 to 11 decides.
  // The size test comes first because substr throws when it starts past the end.
  if (b.size() >= 12 && starts("RIFF") && b.substr(8, 4) == "WEBP") return ImageFormat::webp;
  return ImageFormat::none;
}

Result<Image> decodeImage(std::string_view bytes, ImageFormat* format) {
  const ImageFormat f = sniffImage(bytes);
  if (format) *format = f;
  if (f == ImageFormat::none) return fail("image_bad", "not a JPEG, PNG, GIF, TIFF, BMP or WebP");
  if (f == ImageFormat::bmp) {
    auto px = decodeBMP(bytes);
    if (!px) return std::unexpected(px.error());
    // The pixels are copied into libvips, so a BMP image needs neither `px` nor `bytes` after the
    // return.
    return imageFromPixels(px->pixels, px->width, px->height, px->bands);
  }
  const Vips& v = lib();
  if (!v.missing.empty()) return fail("image_bad", v.missing);
  using Load = int (*)(const void*, size_t, VImg**, ...);
  Load load = f == ImageFormat::jpeg   ? v.jpegload
              : f == ImageFormat::png  ? v.pngload
              : f == ImageFormat::gif  ? v.gifload
              : f == ImageFormat::tiff ? v.tiffload
                                       : v.webpload;
  VImg* out = nullptr;
  // With this fail_on level a file that is cut short fails when its pixels are read, instead of
  // giving a picture with a part missing.
  const int rc = load(bytes.data(), bytes.size(), &out, "fail_on", kFailOnTruncated, nullptr);
  auto img = step(v, rc, out, "decode");
  // The header is read, the pixels are not: a size no camera makes is refused before
  // they take the memory.
  if (img && int64_t(img->width()) * img->height() > kMaxImagePixels)
    return fail("image_bad", "image too large");
  return img;
}

Result<Image> imageFromPixels(std::string_view px, int width, int height, int bands) {
  // The signs are tested before the casts, since a negative number would become a huge size_t. A 2
  // by 3 image of 3 bands must bring exactly 18 bytes.
  if (width <= 0 || height <= 0 || bands < 1 || bands > 4 ||
      px.size() != size_t(width) * size_t(height) * size_t(bands))
    return fail("image_bad", "pixel buffer does not match its size");
  const Vips& v = lib();
  if (!v.missing.empty()) return fail("image_bad", v.missing);
  VImg* out = v.fromMemoryCopy(px.data(), px.size(), width, height, bands, kFormatUchar);
  // This libvips call answers with a pointer alone, so a null is turned into the failing code that
  // step expects.
  return step(v, out ? 0 : -1, out, "pixels");
}

Result<std::string> imagePixels(const Image& img) {
  const Vips& v = lib();
  if (!img || !v.missing.empty()) return fail("image_bad", "no image");
  size_t n = 0;
  void* mem = v.toMemory(img.vips(), &n);
  if (!mem) return vipsFail(v, "pixels");
  std::string out(static_cast<const char*>(mem), n);
  v.gfree(mem);
  return out;
}

Result<Image> orient(Image img, int o) {
  if (o < 2 || o > 8) return img;
  const Vips& v = lib();
  VImg* out = nullptr;
  auto rot = [&](const Image& in, int angle) {
    return step(v, v.rot(in.vips(), &out, angle, nullptr), out, "rotate");
  };
  auto flip = [&](const Image& in, int dir) {
    return step(v, v.flip(in.vips(), &out, dir, nullptr), out, "flip");
  };
  switch (o) {
    case 2:
      return flip(img, kDirHorizontal);
    case 3:
      return rot(img, kAngleD180);
    case 4:
      return flip(img, kDirVertical);
    case 6:
      return rot(img, kAngleD90);
    case 8:
      return rot(img, kAngleD270);
    default: {  // 5 and 7: a quarter turn clockwise, then mirrored
      auto turned = rot(img, kAngleD90);
      if (!turned) return turned;
      // In an image W wide and H high the turn moves (x, y) to (H-1-y, x). Mirroring left to right
      // then gives (y, x), which is 5; top to bottom gives (H-1-y, W-1-x), which is 7.
      return flip(*turned, o == 5 ? kDirHorizontal : kDirVertical);
    }
  }
}

Result<std::string> writeJPEG(const Image& img, int q, bool rgb) {
  auto flat = flatWhite(img, rgb);
  if (!flat) return std::unexpected(flat.error());
  // The table needs no test of `missing` here, as flatWhite has succeeded only if libvips is
  // usable.
  const Vips& v = lib();
  void* buf = nullptr;
  size_t len = 0;
  if (v.jpegsave(flat->vips(), &buf, &len, "Q", q, "strip", 1, nullptr) != 0 || !buf)
    return vipsFail(v, "encode");
  std::string jpeg(static_cast<const char*>(buf), len);
  v.gfree(buf);
  return jpeg;
}

Result<std::string> writePNG(const Image& img) {
  const Vips& v = lib();
  if (!img || !v.missing.empty())
    return fail("image_bad", v.missing.empty() ? "no image" : v.missing);
  // The image is not passed through flatWhite: PNG can hold alpha and 16-bit samples, so they are
  // kept.
  void* buf = nullptr;
  size_t len = 0;
  if (v.pngsave(img.vips(), &buf, &len, "strip", 1, nullptr) != 0 || !buf)
    return vipsFail(v, "encode");
  std::string png(static_cast<const char*>(buf), len);
  v.gfree(buf);
  return png;
}

Result<Image> cropImage(const Image& img, int left, int top, int width, int height) {
  const Vips& v = lib();
  if (!img || !v.missing.empty())
    return fail("image_bad", v.missing.empty() ? "no image" : v.missing);
  VImg* out = nullptr;
  // libvips itself checks the rectangle; one reaching outside the image comes back as "image_bad".
  return step(v, v.extractArea(img.vips(), &out, left, top, width, height, nullptr), out, "crop");
}

// Walks the JPEG segments from the start marker until an Exif one turns up. Every length and
// offset comes from the data, so each is checked against the size before it is used, and whatever
// does not fit gives 1.
int exifOrientation(std::string_view d) {
  auto u8 = [&](size_t i) { return unsigned(static_cast<unsigned char>(d[i])); };
  if (d.size() < 4 || u8(0) != 0xFF || u8(1) != 0xD8) return 1;
  size_t off = 2;
  while (off + 4 <= d.size()) {
    if (u8(off) != 0xFF) return 1;
    const unsigned marker = u8(off + 1);
    // Start of scan or end of image: compressed data follows, or nothing, so the walk ends.
    if (marker == 0xDA || marker == 0xD9) return 1;
    const size_t len = (u8(off + 2) << 8) | u8(off + 3);
    // The length counts its own two bytes. Below 2, `len - 2` would wrap to a huge number.
    if (len < 2 || off + 2 + len > d.size()) return 1;
    const std::string_view payload = d.substr(off + 4, len - 2);
    // Six bytes of "Exif" header and eight of TIFF header must fit, which covers the reads up to
    // u32(4). Other APP1 segments, such as XMP, are stepped over.
    if (marker == 0xE1 && payload.size() > 14 &&
        payload.substr(0, 6) == std::string_view("Exif\0\0", 6)) {
      const std::string_view t = payload.substr(6);
      bool le;
      if (t.substr(0, 2) == "II") {
        le = true;
      } else if (t.substr(0, 2) == "MM") {
        le = false;
      } else {
        return 1;
      }
      auto b = [&](size_t i) { return uint32_t(static_cast<unsigned char>(t[i])); };
      auto u16 = [&](size_t i) { return le ? b(i) | b(i + 1) << 8 : b(i) << 8 | b(i + 1); };
      auto u32 = [&](size_t i) {
        return le ? b(i) | b(i + 1) << 8 | b(i + 2) << 16 | b(i + 3) << 24
                  : b(i) << 24 | b(i + 1) << 16 | b(i + 2) << 8 | b(i + 3);
      };
      // Offsets in the TIFF part count from its byte-order mark, the start of `t`, not from the
      // start of the file.
      const size_t ifd = u32(4);
      if (ifd + 2 > t.size()) return 1;
      const size_t count = u16(ifd);
      for (size_t k = 0; k < count; ++k) {
        // An entry is 12 bytes: tag 2, type 2, count 4, value 4. The test below bounds the loop
        // even when `count` claims more entries than there are.
        const size_t e = ifd + 2 + 12 * k;
        if (e + 12 > t.size()) return 1;
        if (u16(e) == 0x0112) {
          // A 16-bit value sits in the first two bytes of the value field in either byte order: 06
          // 00 under "II" and 00 06 under "MM" both read 6.
          const uint32_t o = u16(e + 8);
          return o >= 1 && o <= 8 ? int(o) : 1;
        }
      }
      return 1;
    }
    off += 2 + len;
  }
  return 1;
}

std::string withExifOrientation(std::string_view jpeg, int o) {
  // The length 0x22 is 34: its own 2 bytes, 6 of "Exif" header, 8 of TIFF header, 2 of entry
  // count, one 12-byte entry and a 4-byte zero for no further directory.
  static constexpr unsigned char head[] = {
      0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0x00, 0x00, 'I',
      'I',  0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x12, 0x01, 0x03, 0x00,
      0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  std::string out(reinterpret_cast<const char*>(head), sizeof head);
  // The TIFF part starts at byte 12, its entry at 12 + 8 + 2 = 22, and the entry's value at 22 + 8
  // = 30; little-endian, so the low byte comes first.
  out[30] = char(uint8_t(o));
  out.append(jpeg.size() >= 2 ? jpeg.substr(2) : std::string_view());
  return out;
}

Result<ImageResult> compressImageQ(std::string_view bytes, int quality, int maxSide) {
  // 2^30 exceeds any side a decoded image can have, as its pixels number at most 2^28, so a
  // negative `maxSide` never shrinks.
  const int64_t side = maxSide == 0 ? 1600 : maxSide < 0 ? int64_t(1) << 30 : maxSide;
  const int q = quality >= 1 && quality <= 99 ? quality : 75;
  ImageFormat f = ImageFormat::none;
  auto img = decodeImage(bytes, &f);
  if (!img) return std::unexpected(img.error());
  // Tested after decoding, so a GIF whose header is damaged fails instead of being skipped.
  if (f == ImageFormat::gif) return ImageResult{.action = "skipped"};
  if (f == ImageFormat::jpeg) {
    // The turn comes before the measuring below, because a quarter turn swaps width and height.
    auto up = orient(std::move(*img), exifOrientation(bytes));
    if (!up) return std::unexpected(up.error());
    img = std::move(up);
  }
  const int w = img->width(), h = img->height();
  std::string action = "jpeg";
  if (w > side || h > side) {
    // 4000 by 3000 at side 1600 has scale 0.4 and gives 1600 by 1200. At 5000 by 1 the height
    // rounds to 0 and is raised to 1.
    const double scale = double(side) / double(std::max(w, h));
    const long nw = std::max(1L, std::lround(w * scale)), nh = std::max(1L, std::lround(h * scale));
    auto flat = flatWhite(*img);  // over white before the kernel mixes the edges
    if (!flat) return std::unexpected(flat.error());
    const Vips& v = lib();
    VImg* out = nullptr;
    // The kernel spans the whole reduction; past a hundredfold (no photo) a box filter
    // takes the first steps, as the kernel alone would need too many points.
    const double gap = double(std::max(w, h)) / side > 100 ? 2.0 : 0.0;
    // Each axis gets its own factor from the rounded sizes, so the result meets nw and nh rather
    // than a single shared scale.
    const int rc = v.resize(flat->vips(), &out, double(nw) / w, "vscale", double(nh) / h, "kernel",
                            kKernelCubic, "gap", gap, nullptr);
    auto r = step(v, rc, out, "resize");
    if (!r) return std::unexpected(r.error());
    img = std::move(*r);
    action = "resized";
  }
  auto jpeg = writeJPEG(*img, q);
  if (!jpeg) return std::unexpected(jpeg.error());
  return ImageResult{.jpeg = std::move(*jpeg), .action = action};
}

}  // namespace brinmar
