#include "platform/jpeg.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

namespace brinmar {
namespace {

// One encoding. The library reports a failure through error_exit, which must not return: it
// jumps back into compress with the message kept. Everything the jump crosses lives here, in
// the caller's frame, never in the frame that called setjmp.
struct Job {
  jpeg_compress_struct c{};
  jpeg_error_mgr mgr{};
  std::jmp_buf back;
  char text[JMSG_LENGTH_MAX] = {};
  unsigned char* out = nullptr;
  unsigned long len = 0;
};

[[noreturn]] void onError(j_common_ptr c) {
  Job* j = static_cast<Job*>(c->client_data);
  (*c->err->format_message)(c, j->text);
  std::longjmp(j->back, 1);
}

bool compress(Job& j, std::string_view rgb, int width, int height, int quality) {
  j.c.err = jpeg_std_error(&j.mgr);
  j.mgr.error_exit = onError;
  j.c.client_data = &j;
  if (setjmp(j.back)) return false;
  jpeg_create_compress(&j.c);
  jpeg_mem_dest(&j.c, &j.out, &j.len);
  j.c.image_width = JDIMENSION(width);
  j.c.image_height = JDIMENSION(height);
  j.c.input_components = 3;
  j.c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&j.c);
  j.c.optimize_coding = FALSE;
  j.c.write_JFIF_header = FALSE;
  jpeg_set_quality(&j.c, quality, TRUE);
  jpeg_start_compress(&j.c, TRUE);
  const size_t stride = size_t(width) * 3;
  while (j.c.next_scanline < j.c.image_height) {
    auto* row = reinterpret_cast<JSAMPROW>(const_cast<char*>(rgb.data()) +
                                           size_t(j.c.next_scanline) * stride);
    jpeg_write_scanlines(&j.c, &row, 1);
  }
  jpeg_finish_compress(&j.c);
  return true;
}

}  // namespace

Result<std::string> encodeJPEG(std::string_view rgb, int width, int height, int quality) {
  if (width <= 0 || height <= 0 || quality < 1 || quality > 100 ||
      rgb.size() != size_t(width) * size_t(height) * 3)
    return fail("bad_request", "jpeg: the pixels do not match the size");
  Job j;
  const bool ok = compress(j, rgb, width, height, quality);
  Result<std::string> r =
      ok ? Result<std::string>(std::string(reinterpret_cast<const char*>(j.out), j.len))
         : fail("image_fail", std::string("jpeg: ") + j.text);
  jpeg_destroy_compress(&j.c);
  std::free(j.out);
  return r;
}

}  // namespace brinmar
