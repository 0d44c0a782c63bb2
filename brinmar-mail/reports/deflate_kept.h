#pragma once
// A ZIP member's raw deflate (zlib level 9, memory level 9, a 32 KiB window: libzip's stream).
// A big member is deflated by our own zlib-exact deflate on several threads, and its parse is
// kept, so that a member repeating a kept one's leading bytes (a workbook exported again, a row
// appended) is parsed again only from near the end of what its bytes still share.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brinmar {

struct Deflated {
  std::string data;  // the raw deflate stream
  uint32_t crc = 0;  // CRC-32 of the input
};

// The member's bytes deflated, the same bytes whether or not a kept parse was used; empty when
// zlib fails. Any thread.
std::optional<Deflated> deflateMember(std::string_view in);

// Members from this size are kept; shared leading bytes are found in steps of kKeptStep.
inline constexpr size_t kKeptFrom = 256u << 10;
inline constexpr size_t kKeptStep = 4u << 10;

// How many of the input's bytes the last deflateMember call on this thread did not compress
// (taken from a kept parse or a kept member); for tests.
size_t lastDeflateReused();

// Lets go of every kept state and member (the idle give-back does it too).
void dropKeptDeflates();

}  // namespace brinmar
