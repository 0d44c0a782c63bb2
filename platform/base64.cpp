/*
 * Turns bytes into base64 text and strict base64 text back into bytes. Both public encoders share
 * one routine and differ only in alphabet and padding. Decoding looks characters up in a reverse
 * table built at compile time from the standard alphabet, four at a time, and gives up at the
 * first fault, so a caller gets the whole result or none of it.
 */
#include "platform/base64.h"

#include <array>
#include <cstdint>

namespace brinmar {
namespace {

constexpr std::string_view kStd =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kURL =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::string_view in, std::string_view alphabet, bool pad) {
  std::string out;
  // Rounds up to whole groups, so 4 bytes reserve 8 characters; without padding this is an upper
  // bound.
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    const uint32_t v =
        uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8 | uint8_t(in[i + 2]);
    out += alphabet[v >> 18 & 63];
    out += alphabet[v >> 12 & 63];
    out += alphabet[v >> 6 & 63];
    out += alphabet[v & 63];
  }
  const size_t rest = in.size() - i;
  if (rest > 0) {
    // Missing bytes count as zero bits: "M" (0x4D) gives sextets 19 and 16, so "TQ" and then "==".
    uint32_t v = uint32_t(uint8_t(in[i])) << 16;
    if (rest == 2) v |= uint32_t(uint8_t(in[i + 1])) << 8;
    out += alphabet[v >> 18 & 63];
    out += alphabet[v >> 12 & 63];
    if (rest == 2) out += alphabet[v >> 6 & 63];
    if (pad) out.append(rest == 1 ? "==" : "=");
  }
  return out;
}

constexpr std::array<int8_t, 256> decodeTable() {
  std::array<int8_t, 256> t{};
  // -1 marks characters outside the alphabet, "=" among them, because 0 is the value of "A".
  for (auto& v : t) v = -1;
  for (size_t i = 0; i < kStd.size(); ++i) t[uint8_t(kStd[i])] = int8_t(i);
  return t;
}
constexpr auto kDecode = decodeTable();

}  // namespace

std::string base64Encode(std::string_view bytes) { return encode(bytes, kStd, true); }

std::string base64URLEncode(std::string_view bytes) { return encode(bytes, kURL, false); }

std::optional<std::string> base64Decode(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text)
    if (c != '\r' && c != '\n') s += c;
  if (s.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(s.size() / 4 * 3);
  for (size_t i = 0; i < s.size(); i += 4) {
    const bool last = i + 4 == s.size();
    int v[4];
    int pads = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s[i + k];
      // Padding counts only in the last two places of the last group; elsewhere "=" reaches the
      // table and fails there.
      if (c == '=' && last && k >= 2) {
        ++pads;
        v[k] = 0;
        continue;
      }
      if (pads > 0) return std::nullopt;  // data after padding
      v[k] = kDecode[uint8_t(c)];
      if (v[k] < 0) return std::nullopt;
    }
    const uint32_t n = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | v[3];
    // Bits below the last byte must be zero, so one text has one meaning.
    if (pads == 2 && (n & 0xFFFF) != 0) return std::nullopt;
    // "TWE=" decodes to "Ma", but "TWF=" leaves 0x40 in the low byte and is refused.
    if (pads == 1 && (n & 0xFF) != 0) return std::nullopt;
    out += char(n >> 16);
    if (pads < 2) out += char(n >> 8 & 0xFF);
    if (pads < 1) out += char(n & 0xFF);
  }
  return out;
}

}  // namespace brinmar
