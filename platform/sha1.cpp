/*
 * Computes SHA-1 digests through one of two interchangeable block functions, one in plain C++ and
 * one using the x86 SHA instructions. digest sets the starting state, feeds the whole 64-byte
 * blocks straight from the input, then a padded tail, and writes the state out in big-endian
 * order. Both block functions update the same five words in place and must give identical results.
 * sha1 chooses between them once per process, while sha1Portable stays with the plain one.
 */
#include "platform/sha1.h"

#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace brinmar {
namespace {

using Blocks = void (*)(uint32_t* st, const uint8_t* p, size_t n);

// `n` must lie between 1 and 31, since 0 would shift by 32, which is undefined. The calls here use
// 1, 5 and 30.
uint32_t rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

void blocksPortable(uint32_t* st, const uint8_t* p, size_t n) {
  for (; n; --n, p += 64) {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t)
      w[t] = uint32_t(p[4 * t]) << 24 | uint32_t(p[4 * t + 1]) << 16 |
             uint32_t(p[4 * t + 2]) << 8 | uint32_t(p[4 * t + 3]);
    for (int t = 16; t < 80; ++t) w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = st[0], b = st[1], c = st[2], d = st[3], e = st[4];
    for (int t = 0; t < 80; ++t) {
      uint32_t f, k;
      if (t < 20) {
        f = (b & c) | (~b & d), k = 0x5A827999;
      } else if (t < 40) {
        f = b ^ c ^ d, k = 0x6ED9EBA1;
      } else if (t < 60) {
        f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d, k = 0xCA62C1D6;
      }
      const uint32_t next = rotl(a, 5) + f + e + k + w[t];
      // The order matters: each variable takes its neighbour's old value before that neighbour is
      // overwritten, and `next` was computed from the old values above.
      e = d, d = c, c = rotl(b, 30), b = a, a = next;
    }
    st[0] += a, st[1] += b, st[2] += c, st[3] += d, st[4] += e;
  }
}

#if defined(__x86_64__)
// Group `g` of twenty (four rounds; the round function changes every five groups) with the
// words in w[g % 4], which then become those of group g + 4. `prev` is the ABCD before it.
template <int g>
__attribute__((target("sha,sse4.1"))) inline void group(__m128i& abcd, __m128i& e,
                                                        __m128i& prev, __m128i* w) {
  // Group 0 is left out because its caller has already added w[0] to E. Later groups derive E from
  // the A of four rounds earlier and add their words in the same step.
  if constexpr (g > 0) e = _mm_sha1nexte_epu32(prev, w[g & 3]);
  prev = abcd;
  abcd = _mm_sha1rnds4_epu32(abcd, e, g / 5);
  // Groups 16 to 19 make no new words, as the last group is 19 and nothing would use them.
  if constexpr (g + 4 < 20)
    w[g & 3] = _mm_sha1msg2_epu32(
        _mm_xor_si128(_mm_sha1msg1_epu32(w[g & 3], w[(g + 1) & 3]), w[(g + 2) & 3]),
        w[(g + 3) & 3]);
}

// The comma fold runs the groups strictly from 0 to 19, which is required because each one uses
// the state and words left by those before it.
template <int... G>
__attribute__((target("sha,sse4.1"))) inline __m128i groups(__m128i& abcd, __m128i e,
                                                            __m128i* w,
                                                            std::integer_sequence<int, G...>) {
  __m128i prev = abcd;
  (group<G>(abcd, e, prev, w), ...);
  return prev;  // the ABCD before the last four rounds, whose A makes the next E
}

__attribute__((target("sha,sse4.1"))) void blocksSHA(uint32_t* st, const uint8_t* p, size_t n) {
  // Reverses all 16 bytes, which turns the big-endian input into native words and puts the first
  // word in the top lane, where the instructions expect it.
  const __m128i order = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  // 0x1B reverses the four words so that A is in the top lane; the same shuffle undoes this before
  // the state is stored.
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(st)), 0x1B);
  __m128i e0 = _mm_set_epi32(int(st[4]), 0, 0, 0);
  for (; n; --n, p += 64) {
    const __m128i abcdSaved = abcd, e0Saved = e0;
    __m128i w[4];
    for (int i = 0; i < 4; ++i)
      w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), order);
    const __m128i last = groups(abcd, _mm_add_epi32(e0, w[0]), w, std::make_integer_sequence<int, 20>{});
    // Rotates the A from before the last four rounds into the new E and adds the block's starting
    // E in one step.
    e0 = _mm_sha1nexte_epu32(last, e0Saved);
    abcd = _mm_add_epi32(abcd, abcdSaved);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(st), _mm_shuffle_epi32(abcd, 0x1B));
  st[4] = uint32_t(_mm_extract_epi32(e0, 3));
}

// All three features are needed: SHA for the rounds, SSSE3 for the byte shuffle and SSE4.1 for the
// extract. Running blocksSHA on a processor without them would raise an illegal instruction.
bool hasSHA() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d) || !(b & (1u << 29))) return false;  // SHA
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  return (c & (1u << 19)) && (c & (1u << 9));  // SSE4.1, SSSE3
}
#endif

Sha1Digest digest(std::string_view s, Blocks blocks) {
  uint32_t st[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const size_t whole = s.size() / 64;
  // Input shorter than 64 bytes gives a count of zero, and the state stays as it was.
  blocks(st, p, whole);
  // The rest, the 0x80 byte, zeros and the length in bits: one or two blocks.
  uint8_t tail[128] = {};
  const size_t rest = s.size() % 64;
  if (rest) std::memcpy(tail, p + 64 * whole, rest);
  tail[rest] = 0x80;
  // The 0x80 byte and the 8-byte length need 9 bytes. With 55 left over, 55 + 9 = 64 still fits
  // one block; with 56 a second is needed.
  const size_t end = rest < 56 ? 64 : 128;
  const uint64_t bits = uint64_t(s.size()) * 8;
  // Stores the length with its lowest byte last: "abc" has 24 bits, so tail[63] is 24 and the
  // seven bytes before it are 0.
  for (int i = 0; i < 8; ++i) tail[end - 1 - i] = uint8_t(bits >> (8 * i));
  blocks(st, tail, end / 64);
  Sha1Digest out;
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 4; ++k) out[size_t(4 * i + k)] = uint8_t(st[i] >> (24 - 8 * k));
  return out;
}

}  // namespace

Sha1Digest sha1(std::string_view s) {
#if defined(__x86_64__)
  // A function-local static is initialised once, even with several threads calling, so the
  // processor is not queried for each digest.
  static const Blocks blocks = hasSHA() ? blocksSHA : blocksPortable;
#else
  static const Blocks blocks = blocksPortable;
#endif
  return digest(s, blocks);
}

Sha1Digest sha1Portable(std::string_view s) { return digest(s, blocksPortable); }

}  // namespace brinmar
