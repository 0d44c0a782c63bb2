#include <gtest/gtest.h>

#include "platform/json.h"
#include "platform/regex.h"
#include "platform/result.h"
#include "platform/text.h"
#include "platform/time.h"

namespace brinmar {
namespace {

struct Rec {
  std::string name = "x";
  int n = 7;
  std::optional<std::vector<std::string>> list;
};
BRINMAR_JSON(Rec, name, n, list)

TEST(Json, DecodesOverDefaultsIgnoringCaseAndWritesGoText) {
  Rec r;
  from_json(*jsonParse(R"({"NAME":"a<b>&c","other":1,"list":["q"]})"), r);
  EXPECT_EQ(r.name, "a<b>&c");
  EXPECT_EQ(r.n, 7);  // absent member keeps its default
  ASSERT_TRUE(r.list);
  from_json(*jsonParse(R"({"list":null})"), r);
  EXPECT_FALSE(r.list);
  Json j = r;
  EXPECT_EQ(jsonText(j), R"({"name":"a\u003cb\u003e\u0026c","n":7,"list":null})");
  EXPECT_EQ(jsonText(Json(std::string("bad\xff"))), "\"bad\xEF\xBF\xBD\"");
}

TEST(Json, IntegerMembersTakeOnlyWholeNumbersThatFit) {
  struct Case {
    const char* body;
    bool ok;
    int want;
  };
  const Case cases[] = {
      {R"({"n":60})", true, 60},
      {R"({"n":-2147483648})", true, -2147483648},
      {R"({"n":60.0})", true, 60},
      {R"({"n":4294967356})", false, 0},  // would be cut to 60
      {R"({"n":18446744073709551615})", false, 0},
      {R"({"n":60.5})", false, 0},
      {R"({"n":1e300})", false, 0},
      {R"({"n":"5"})", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Rec r;
    if (c.ok) {
      from_json(*jsonParse(c.body), r);
      EXPECT_EQ(r.n, c.want);
    } else {
      EXPECT_THROW(from_json(*jsonParse(c.body), r), Json::exception);
    }
  }
}

TEST(Json, RefusesValuesNestedTooDeep) {
  const auto nested = [](int levels) {
    return std::string(size_t(levels), '[') + std::string(size_t(levels), ']');
  };
  EXPECT_TRUE(jsonParse(nested(10000)));
  std::string why;
  EXPECT_FALSE(jsonParse(nested(10001), &why));
  EXPECT_EQ(why, "exceeded max depth");
  EXPECT_FALSE(jsonParse("{\"a\":" + nested(200000) + "}"));
  // Brackets inside strings, escaped quotes included, do not count.
  EXPECT_TRUE(jsonParse("[\"\\\"" + std::string(20000, '[') + "\"]"));
}

TEST(Json, WritesNumbersAndLayoutAsGo) {
  const std::pair<double, std::string_view> floats[] = {
      {2.0, "2"},
      {0, "0"},
      {-0.5, "-0.5"},
      {0.1, "0.1"},
      {1e-6, "0.000001"},
      {1.5e-7, "1.5e-7"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {123456.789, "123456.789"},
      {std::nan(""), "null"},
  };
  for (const auto& [f, want] : floats) EXPECT_EQ(jsonText(Json(f)), want) << f;

  const auto doc = jsonParse(R"({"a":[1,{"b":[],"c":{}},"x"],"d":{"e":true,"f":null},"g":-7})");
  ASSERT_TRUE(doc);
  EXPECT_EQ(jsonText(*doc), doc->dump());  // integer-only text as the library writes it
  EXPECT_EQ(jsonText(*doc, 2), doc->dump(2));
  EXPECT_EQ(jsonText(Json::array({1.0, Json::object({{"k", 2.5}})}), 2),
            "[\n  1,\n  {\n    \"k\": 2.5\n  }\n]");
}

TEST(BErr, OmitsEmptyMembers) {
  EXPECT_EQ(jsonText(Json(BErr{.code = "import_bad", .detail = "x"})),
            R"({"code":"import_bad","detail":"x"})");
  EXPECT_EQ(jsonText(Json(BErr{.code = "import_empty"})), R"({"code":"import_empty"})");
  EXPECT_EQ(jsonText(Json(BErr{.code = "com_error", .hr = "0x80004005"})),
            R"({"code":"com_error","hr":"0x80004005"})");
  EXPECT_EQ(BErr{.code = "import_empty"}.text(), "import_empty");
  EXPECT_EQ((BErr{.code = "a", .detail = "b"}.text()), "a: b");
}

TEST(Regex, MatchesUnicodeAndReplaces) {
  const Regex words(R"(\pL+)");
  auto all = words.findAll("Имя судна: MV Ocean");
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1][0], "судна");
  EXPECT_EQ(Regex("(?i)(b)").replaceAll("abcB", "[$1]"), "a[b]c[B]");
  EXPECT_TRUE(Regex(R"(\d+)").full("123"));
  EXPECT_FALSE(Regex(R"(\d+)").full("123a"));
  EXPECT_FALSE(Regex::compile("(", 0).has_value());
  EXPECT_FALSE(Regex("a").search("\xff\xfe"));  // invalid UTF-8 never throws
}

TEST(Regex, EndOnlyDollarAndAsciiSpace) {
  EXPECT_TRUE(Regex("a$").search("a\n"));
  EXPECT_FALSE(Regex("a$", Regex::kDollarEndOnly).search("a\n"));
  EXPECT_TRUE(Regex("(?m)a$", Regex::kDollarEndOnly).search("a\nb"));
  const uint32_t sp = Regex::kAsciiSpace;
  EXPECT_TRUE(Regex("a\\sb").search("a\vb"));
  EXPECT_FALSE(Regex("a\\sb", sp).search("a\vb"));
  for (const char* s : {"a\tb", "a\nb", "a\fb", "a\rb", "a b"}) {
    EXPECT_TRUE(Regex("a\\sb", sp).search(s)) << s;
    EXPECT_TRUE(Regex("a[\\s,]b", sp).search(s)) << s;
    EXPECT_FALSE(Regex("a\\Sb", sp).search(s)) << s;
  }
  EXPECT_FALSE(Regex("a[\\s,]b", sp).search("a\vb"));
  EXPECT_TRUE(Regex("a\\Sb", sp).search("a\vb"));
  EXPECT_TRUE(Regex("[[:alpha:]\\s]+x", sp).full("ab c x"));  // a POSIX class keeps its brackets
  EXPECT_TRUE(Regex("[]\\s]x", sp).full("]x"));
  EXPECT_TRUE(Regex("\\\\s", sp).full("\\s"));  // an escaped backslash stays one
}

TEST(Text, CaseSpaceAndCharsets) {
  EXPECT_EQ(toLower("ИМЯ Судна"), "имя судна");
  EXPECT_EQ(trimSpace("\u00a0 x y \t"), "x y");
  EXPECT_EQ(*toUTF8("\xcf\xf0\xe8\xe2\xe5\xf2", "windows-1251"), "Привет");
  EXPECT_EQ(*toUTF8("\xf0\xd2\xc9\xd7\xc5\xd4", "KOI8-R"), "Привет");
  EXPECT_FALSE(toUTF8("x", "no-such-charset").has_value());
  EXPECT_EQ(firstRunes("жжж", 2), "жж");
  EXPECT_EQ(htmlEscape("a<b> & 'c' \"д\""), "a&lt;b&gt; &amp; &#39;c&#39; &#34;д&#34;");
  EXPECT_EQ(joined({"", "a", "", "b"}, "; "), "a; ; b");  // leading empty parts add no separator
}

TEST(Time, FormatsAndParsesRFC3339) {
  EXPECT_EQ(formatRFC3339(Time{}), "0001-01-01T00:00:00Z");
  EXPECT_TRUE(Time{}.isZero());
  const auto t = parseRFC3339("2025-03-14T08:30:00.120+03:00");
  ASSERT_TRUE(t);
  EXPECT_EQ(formatRFC3339(*t), "2025-03-14T08:30:00.12+03:00");
  EXPECT_EQ(formatRFC3339(t->toUTC()), "2025-03-14T05:30:00.12Z");
  EXPECT_EQ(t->civil().weekday, 5);
  EXPECT_FALSE(parseRFC3339("2025-02-30T00:00:00Z"));
  EXPECT_FALSE(parseRFC3339("2025-02-03 00:00:00Z"));
  EXPECT_EQ(formatRFC3339(Time::fromCivil(2025, 13, 1, 0, 0, 0, 0, -570)),
            "2026-01-01T00:00:00-09:30");
}

}  // namespace
}  // namespace brinmar
