#include "platform/mime_text.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/charset_tables.h"
#include "platform/json.h"
#include "platform/mail_file.h"
#include "platform/process.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// The labels python3-webencodings puts together name one encoding here too, and a text
// Python's codec writes in it reads back.
TEST(CharsetReader, EveryWebLabelAsWebencodingsNamesIt) {
  auto py = runOutput({"/usr/bin/python3", "-c", R"(
import json, webencodings
out = {}
samples = ['\u041f\u0440\u0438 ok', '\u00dcn\u00efc\u00f6d\u00e9 ok', '\u65e5\u672c ok',
           '\u0391\u03b8 ok', '\u05e9 ok', '\u0e01 ok', 'ok']
for label, name in webencodings.LABELS.items():
    out[label] = [name, None, None]
    for t in samples:
        try:
            out[label] = [name, t, t.encode(webencodings.lookup(label).codec_info.name).hex()]
            break
        except Exception: pass
print(json.dumps(out))
)"},
                      1 << 20);
  if (!py && py.error().code == "spawn_fail") GTEST_SKIP() << "python3 is not installed";
  ASSERT_TRUE(py) << py.error().text();
  auto j = jsonParse(*py);
  ASSERT_TRUE(j && j->size() > 200);
  int decoded = 0;
  std::map<std::string, std::string> byName;  // webencodings' name → the encoding here
  for (const auto& [label, v] : j->items()) {
    SCOPED_TRACE(label);
    const std::string name = v[0].get<std::string>();
    auto e = encodingForLabel(label);
    // utf-16 and x-user-defined are no mail charsets; ICU has no iso-8859-16 table.
    if (name.starts_with("utf-16") || name == "x-user-defined" || name == "iso-8859-16") continue;
    if (!e) {
      ADD_FAILURE() << "unknown label";
      continue;
    }
    auto [it, fresh] = byName.emplace(name, std::string(*e));
    EXPECT_EQ(it->second, *e) << name;
    // us-ascii passes the bytes; the standard now reads hz-gb-2312 and iso-2022-kr as the
    // replacement encoding, which Python's older list still decodes.
    if (v[1].is_null() || label == "us-ascii" || *e == "replacement") continue;
    std::string bytes;
    const std::string hex = v[2].get<std::string>();
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    EXPECT_EQ(charsetReader(bytes, label), v[1].get<std::string>());
    ++decoded;
  }
  EXPECT_GT(decoded, 50);
}

TEST(CharsetReader, SingleByteTextKeepsItsAsciiAndLineEnds) {
  // windows-1251 and KOI8-R "Счёт" between ASCII, a long run over any small buffer.
  const std::string cp1251 = "No \xD1\xF7\xB8\xF2\r\n", koi8 = "No \xF3\xDE\xA3\xD4\r\n";
  const std::string want = "No \u0421\u0447\u0451\u0442\r\n";
  EXPECT_EQ(charsetReader(cp1251, "windows-1251"), want);
  EXPECT_EQ(charsetReader(koi8, " KOI8-R "), want);
  std::string many, manyWant;
  for (int i = 0; i < 5000; ++i) many += cp1251, manyWant += want;
  EXPECT_EQ(charsetReader(many, "cp1251"), manyWant);
  EXPECT_EQ(charsetReader("", "windows-1251"), "");
}

TEST(CharsetTables, EveryByteAsIcuReadsIt) {
  for (const char* name : kSingleByteNames) {
    const char16_t* chars = singleByteChars(name);
    ASSERT_NE(chars, nullptr) << name;
    for (int b = 0; b < 256; ++b) {
      std::string mine;
      appendRune(mine, chars[b]);
      EXPECT_EQ(mine, toUTF8(std::string(1, char(b)), name).value_or("?")) << name << " " << b;
    }
  }
  EXPECT_EQ(singleByteChars("UTF-8"), nullptr);
}

TEST(QpDecode, EscapesSoftBreaksAndTrailingBlanks) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"=D0=A1=d1=87\r\n", "\xD0\xA1\xD1\x87\r\n"},  // either case of hex, CR LF kept
      {"soft=\r\nbreak=\nend", "softbreakend"},
      {"blanks  \t\nkept =20\n", "blanks\nkept  \n"},  // trailing blanks go, encoded ones stay
      {"bad=G1 =4", "bad=G1 =4"},                          // no escape: the sign stays
      {"==41=", "=A"},                                      // a last '=' is a soft break
      {"no line end", "no line end"},
      {"\n\n", "\n\n"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(qpDecode(in), want) << in;
}

TEST(ShortHash, FirstEightBytesOfTheSha1InHex) {
  EXPECT_EQ(shortHash(""), "da39a3ee5e6b4b0d");
  EXPECT_EQ(shortHash("abc"), "a9993e364706816a");
  EXPECT_EQ(shortHash("The quick brown fox jumps over the lazy dog"), "2fd4e1c67a2d28fc");
  EXPECT_EQ(shortHash(std::string(1000000, 'a')), "34aa973cd4c4daa4");
}

TEST(SplitAddrs, FirstSpellingOfEachAddress) {
  EXPECT_EQ(splitAddrs("Ops <OPS@line.example>; ops@LINE.example, agent@port.example"),
            (std::vector<std::string>{"OPS@line.example", "agent@port.example"}));
  EXPECT_TRUE(splitAddrs("Master, Chief Officer").empty());
}

TEST(ParseMediaType, LongSectionNumbersArePassedOver) {
  const MediaType t = parseMediaType("application/pdf; name*99999999999999=x; name=crew.pdf");
  EXPECT_EQ(t.type, "application/pdf");
  EXPECT_EQ(t.params.at("name"), "crew.pdf");
}

}  // namespace
}  // namespace brinmar
