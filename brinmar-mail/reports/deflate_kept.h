#pragma once
// A ZIP member's raw deflate (zlib level 9, memory level 9, a 32 KiB window: libzip's stream)
// that keeps, for big members, the compressor's state at boundaries near their end, so that a
// member repeating a kept one's leading bytes (a workbook exported again, a row appended) is
// compressed again only from the last boundary its bytes still share.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brinmar {

struct Deflated {
  std::string data;  // the raw deflate stream
  uint32_t crc = 0;  // CRC-32 of the input
};

// The member's bytes deflated, the same bytes whether or not a kept state was used; empty when
// zlib fails. Any thread.
std::optional<Deflated> deflateMember(std::string_view in);

// Members from this size are kept; states are kept at multiples of kKeptStep.
inline constexpr size_t kKeptFrom = 256u << 10;
inline constexpr size_t kKeptStep = 64u << 10;

// How many of the input's bytes the last deflateMember call on this thread did not compress
// (taken from a kept state or a kept member); for tests.
size_t lastDeflateReused();

// Lets go of every kept state and member (the idle give-back does it too).
void dropKeptDeflates();

}  // namespace brinmar
