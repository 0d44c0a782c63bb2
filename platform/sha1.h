#pragma once
// SHA-1 of a byte string, with the processor's SHA instructions where it has them.

#include <array>
#include <cstdint>
#include <string_view>

namespace brinmar {

using Sha1Digest = std::array<uint8_t, 20>;

Sha1Digest sha1(std::string_view s);
// The same digest without the SHA instructions, on every processor.
Sha1Digest sha1Portable(std::string_view s);

}  // namespace brinmar
