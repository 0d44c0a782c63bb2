#pragma once
// Photos and scans of the attachments workshop and the documents module: decoding six
// formats, turning upright by the EXIF orientation, scaling and writing JPEG. libvips is
// loaded on first use, never at start, and only its loaders of these formats see outside
// bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace brinmar {

// A decoded image (a libvips image; pixels are made when first needed). Move-only.
class Image {
 public:
  Image() = default;
  ~Image();
  Image(Image&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  Image& operator=(Image&& o) noexcept;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  int width() const;
  int height() const;
  int bands() const;
  explicit operator bool() const { return p_ != nullptr; }
  void* vips() const { return p_; }  // the VipsImage, for this unit's own code
  static Image adopt(void* vipsImage) {
    Image i;
    i.p_ = vipsImage;
    return i;
  }

 private:
  void* p_ = nullptr;
};

// The formats decodeImage reads, told by their leading bytes.
enum class ImageFormat { none, jpeg, png, gif, tiff, bmp, webp };
ImageFormat sniffImage(std::string_view bytes);

// The image of JPEG, PNG, GIF, TIFF, BMP or WebP bytes, each through its own loader after
// a look at the leading bytes. libvips reads pixels when they are first needed, so `bytes`
// must outlive the image. Fails "image_bad": an other format, a damaged header, more than
// 2^28 pixels, or libvips missing; damage further in fails the step that reads the pixels.
[[nodiscard]] Result<Image> decodeImage(std::string_view bytes, ImageFormat* format = nullptr);

// An 8-bit image of `bands` (1 to 4) from interleaved rows; tests and the BMP reader.
[[nodiscard]] Result<Image> imageFromPixels(std::string_view px, int width, int height, int bands);
// The interleaved 8-bit pixels of an image. Fails "image_bad".
[[nodiscard]] Result<std::string> imagePixels(const Image& img);

// The image turned upright for EXIF orientation `o` (2-8); other values return it as is.
[[nodiscard]] Result<Image> orient(Image img, int o);

// JPEG at quality `q`, sRGB or grey (`rgb`: grey too as sRGB), transparency over white, no
// metadata.
[[nodiscard]] Result<std::string> writeJPEG(const Image& img, int q, bool rgb = false);

// PNG of the image as it is, no metadata. Fails "image_bad".
[[nodiscard]] Result<std::string> writePNG(const Image& img);

// The rectangle of `img` at left, top of width × height pixels (inside the image).
[[nodiscard]] Result<Image> cropImage(const Image& img, int left, int top, int width, int height);

// The EXIF orientation (1-8) of JPEG bytes; 1 when there is none or it is unreadable.
int exifOrientation(std::string_view jpeg);

// The JPEG with a 36-byte EXIF segment holding orientation `o` right after its start
// marker. `jpeg` begins with FF D8.
std::string withExifOrientation(std::string_view jpeg, int o);

// A photo made smaller: decoded, turned upright (JPEG), shrunk with the Catmull-Rom kernel
// to a longest side of `maxSide` (0: 1600, negative: no limit) over white, written as JPEG
// at `quality` (outside 1-99: 75). action "resized", "jpeg", or "skipped" (a GIF; no bytes).
// Fails "image_bad" when the bytes do not decode or encode.
struct ImageResult {
  std::string jpeg;
  std::string action;
};
[[nodiscard]] Result<ImageResult> compressImageQ(std::string_view bytes, int quality, int maxSide);

}  // namespace brinmar
