#include "platform/deflate.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <random>
#include <string>

namespace brinmar {
namespace {

// zlib's raw stream at the settings ours follows, all input at once.
std::string zlibRaw(std::string_view in) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL,
                         Z_DEFAULT_STRATEGY),
            Z_OK);
  std::string out(deflateBound(&z, uLong(in.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string randomBytes(std::mt19937& g, size_t n, int alphabet = 256) {
  std::string s(n, '\0');
  std::uniform_int_distribution<int> d(0, alphabet - 1);
  for (char& c : s) c = char(d(g));
  return s;
}

// Rows as a workbook sheet writes them.
std::string sheetRows(int count, int from = 0) {
  std::string s = R"(<?xml version="1.0"?><worksheet><sheetData>)";
  for (int i = from; i < from + count; ++i)
    s += fmt::format(
        R"(<row r="{0}"><c r="A{0}" t="inlineStr"><is><t xml:space="preserve">2025-{1:02d}-{2:02d} 12:00</t></is></c>)"
        R"(<c r="B{0}"><v>{3}</v></c><c r="C{0}"><v>{4:.1f}</v></c></row>)",
        i + 2, 1 + i % 12, 1 + i % 28, 300 + (i * 7919) % 1000, 400.0 + i * 0.7);
  return s + "</sheetData></worksheet>";
}

// Bytes drawn with log-normal weights: trees whose code lengths zlib cuts to their limit.
std::string skewedBytes(std::mt19937& g, size_t n, double sigma) {
  std::normal_distribution<double> nd(0, sigma);
  std::vector<double> w(256);
  for (double& x : w) x = std::exp(nd(g));
  std::discrete_distribution<int> d(w.begin(), w.end());
  std::string s(n, '\0');
  for (char& c : s) c = char(d(g));
  return s;
}

// Pieces of random bytes, runs and copies of what came before, near and past the window.
std::string mixed(std::mt19937& g, size_t n) {
  std::string s;
  std::uniform_int_distribution<int> kind(0, 5);
  while (s.size() < n) {
    const size_t len = std::uniform_int_distribution<size_t>(1, 3000)(g);
    switch (kind(g)) {
      case 0:
        s += randomBytes(g, len);
        break;
      case 1:
        s += randomBytes(g, len, 4);
        break;
      case 2:
        s.append(len, char(g()));
        break;
      case 3:
        s += sheetRows(int(len / 200) + 1, int(g() % 1000));
        break;
      default:
        if (s.size() > 3) {
          const size_t back =
              std::uniform_int_distribution<size_t>(1, std::min<size_t>(s.size(), 40000))(g);
          for (size_t i = 0; i < len; ++i) s += s[s.size() - back];
        }
    }
  }
  s.resize(n);
  return s;
}

void expectSame(std::string_view in, const std::string& what) {
  const std::string want = zlibRaw(in);
  EXPECT_EQ(deflateRaw(in), want) << what << ", " << in.size() << " bytes";
  // Small pieces join many times, and now and then only after parsing on past the next piece.
  EXPECT_EQ(deflateEncode(in, deflateParsePieces(in, 6000)), want) << what << ", small pieces";
}

// The stream is zlib's byte for byte: stored, fixed and dynamic blocks, blocks cut at the
// symbol limit, the window sliding, matches at the ends of the input and of the window, code
// lengths cut to their limit, and large inputs parsed in pieces.
TEST(Deflate, SameBytesAsZlib) {
  std::mt19937 g(42);
  const std::string sheet = sheetRows(4000);
  const struct {
    const char* what;
    std::string in;
  } cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"two bytes", "xy"},
      {"three equal bytes", "aaa"},
      {"a short text", "abcabcabcabd abcabcabcabd hello hello hello"},
      {"a run", std::string(100000, 'a')},
      {"a run across pieces", std::string(300000, 'q') + randomBytes(g, 70000)},
      {"a run to the end", randomBytes(g, 20000) + std::string(250000, 'z')},
      {"random, one window", randomBytes(g, 32768)},
      {"random, about two windows", randomBytes(g, 65535)},
      {"random, two windows", randomBytes(g, 65536)},
      {"random, past two windows", randomBytes(g, 65537)},
      {"random, many windows", randomBytes(g, 200000)},
      {"four letters", randomBytes(g, 200000, 4)},
      {"literals past a block's limit", randomBytes(g, 98303, 2)},
      {"code lengths past their limit", skewedBytes(g, 9000, 1.0)},
      {"code lengths past their limit, longer", skewedBytes(g, 27000, 2.0)},
      {"a sheet", sheet},
      {"a sheet cut in the middle of a row", sheet.substr(0, 277777)},
      {"mixed", mixed(g, 300000)},
  };
  for (const auto& c : cases) expectSame(c.in, c.what);
}

// Generated inputs of every size up to a few pieces, each the same as zlib's.
TEST(Deflate, GeneratedInputsAsZlib) {
  std::mt19937 g(7);
  for (int i = 0; i < 40; ++i) {
    const size_t n = i < 15 ? size_t(i) * 37 : std::uniform_int_distribution<size_t>(0, 100000)(g);
    const std::string in = i % 3 == 0 ? randomBytes(g, n, 1 + int(g() % 8)) : mixed(g, n);
    expectSame(in, fmt::format("input {}", i));
    if (HasFailure()) break;
  }
}

// A parse and stream taken over from an input sharing leading bytes give the same stream, and
// take over only what no later byte decides.
TEST(Deflate, ParseAndStreamTakenOverFromSharedBytes) {
  std::mt19937 g(3);
  const std::string head = sheetRows(6000);
  const std::string base = head + randomBytes(g, 100000) + sheetRows(500);
  const std::vector<DeflateSym> prior = deflateParse(base);
  const DeflateStream priorOut = deflateStream(base, prior);
  ASSERT_GT(priorOut.ends.size(), 3u);
  std::string changed = base;
  changed[base.size() - 5000] ^= 1;
  const struct {
    const char* what;
    std::string in;
    size_t same;
  } cases[] = {
      {"rows appended", base + sheetRows(40, 6000), base.size()},
      {"a byte changed", changed, base.size() - 5000},
      {"cut short in the random bytes", base.substr(0, head.size() + 50000), head.size() + 50000},
      {"nothing shared", randomBytes(g, 300000), 0},
      {"shared less than a match reads", base, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DeflateTaken taken;
    const auto syms = deflateParse(c.in, &prior, c.same, &taken);
    const DeflateStream out = deflateStream(c.in, syms, &priorOut, taken.syms);
    EXPECT_EQ(out.data, zlibRaw(c.in));
    EXPECT_EQ(out.ends.size(), deflateStream(c.in, syms).ends.size());
    EXPECT_LE(taken.bytes + 262, std::max<size_t>(c.same, 262));
    if (c.same > 100000) {
      EXPECT_GT(taken.bytes, c.same - 70000);
    }
  }
}

}  // namespace
}  // namespace brinmar
