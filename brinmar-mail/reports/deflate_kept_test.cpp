#include "reports/deflate_kept.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace brinmar {
namespace {

// The raw level-9 stream of `in` fed to zlib in pieces of `piece` bytes (0: all at once).
std::string streamOf(std::string_view in, size_t piece = 0) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL,
                         Z_DEFAULT_STRATEGY),
            Z_OK);
  std::string out(deflateBound(&z, uLong(in.size())), '\0');
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  for (size_t at = 0;;) {
    const size_t n = piece ? std::min(piece, in.size() - at) : in.size() - at;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data() + at));
    z.avail_in = uInt(n);
    at += n;
    const bool last = at == in.size();
    const int rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
    if (last) {
      EXPECT_EQ(rc, Z_STREAM_END);
      break;
    }
    EXPECT_EQ(z.avail_in, 0u);
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Rows as the reports workbook's noon sheet writes them, from report `from` on.
std::string rows(int from, int count) {
  std::string s;
  for (int i = from; i < from + count; ++i)
    s += fmt::format(
        R"(<row r="{0}"><c r="A{0}" t="inlineStr"><is><t xml:space="preserve">2025-{1:02d}-{2:02d} 12:00</t></is></c>)"
        R"(<c r="B{0}"><v>{3}</v></c><c r="C{0}" t="inlineStr"><is><t xml:space="preserve">{4}-{5}.5N</t></is></c>)"
        R"(<c r="N{0}"><v>{6:.1f}</v></c></row>)",
        i + 2, 1 + i % 12, 1 + i % 28, 300 + i % 17, 1 + i % 20, i % 60, 400.0 + i * 0.7);
  return s;
}

const std::string kHead = R"(<worksheet><sheetData>)", kTail = "</sheetData></worksheet>";

std::string sheet(int count) { return kHead + rows(0, count) + kTail; }

// zlib's stream is the same however its input is split into calls without a flush,
// as libzip does: the stream of a member fed at once is the one to match.
TEST(DeflateMember, ZlibStreamDoesNotDependOnHowInputIsSplit) {
  const std::string s = sheet(3000);
  const std::string whole = streamOf(s);
  for (const size_t piece : {size_t(1) << 20, size_t(65536), size_t(4099), size_t(61)})
    EXPECT_EQ(streamOf(s, piece), whole) << piece;
}

// Whatever was kept before, a member deflates to the stream of its bytes fed at once, with the
// CRC of its bytes; a kept parse is taken only where the leading bytes are the same.
TEST(DeflateMember, KeptStatesGiveTheSameStream) {
  const std::string base = sheet(4000);
  ASSERT_GT(base.size(), 3 * kKeptStep + kKeptFrom);
  std::string early = base, late = base;
  early[kHead.size() + 10] ^= 1;
  late[base.size() - kTail.size() - 40] ^= 1;
  const std::string appended = kHead + rows(0, 4000) + rows(4000, 3) + kTail;
  const std::string appendedTwice = kHead + rows(0, 4000) + rows(4000, 400) + kTail;
  const struct {
    const char* what;
    std::vector<std::string> before;  // deflated first, in order
    std::string member;
    bool reuses;  // part of the member comes from a kept parse or member
  } cases[] = {
      {"nothing kept", {}, base, false},
      {"the same bytes again", {base}, base, true},
      {"rows appended", {base}, appended, true},
      {"rows appended twice", {base, appended}, appendedTwice, true},
      {"a byte changed near the end", {base}, late, true},
      {"a byte changed at the start", {base}, early, false},
      {"cut short", {appended}, base, true},
      {"cut far before the kept member's end", {base}, base.substr(0, kKeptFrom + 100), true},
      {"another member kept last", {base, sheet(2500)}, appended, true},
      {"a small member", {base}, base.substr(0, kKeptFrom - 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dropKeptDeflates();
    for (const std::string& b : c.before) ASSERT_TRUE(deflateMember(b));
    const auto got = deflateMember(c.member);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->data, streamOf(c.member));
    EXPECT_EQ(got->crc,
              crc32(0, reinterpret_cast<const Bytef*>(c.member.data()), uInt(c.member.size())));
    EXPECT_EQ(lastDeflateReused() > 0, c.reuses) << lastDeflateReused();
    EXPECT_LE(lastDeflateReused(), c.member.size());
  }
  dropKeptDeflates();
}

}  // namespace
}  // namespace brinmar
