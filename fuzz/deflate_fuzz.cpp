// libFuzzer target: our own deflate on any bytes must give zlib's level-9 raw stream byte for
// byte, parsed whole and in small pieces (the first byte sets their size, so pieces meet or
// miss each other often). Run it with fuzz/run deflate_fuzz.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/deflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 64 + size_t(data[0]) * 16;
  const std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return 0;
  std::string want(deflateBound(&z, uLong(in.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(want.data());
  z.avail_out = uInt(want.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  want.resize(z.total_out);
  deflateEnd(&z);
  if (brinmar::deflateRaw(in) != want) std::abort();
  if (brinmar::deflateEncode(in, brinmar::deflateParsePieces(in, piece)) != want) std::abort();
  return 0;
}
