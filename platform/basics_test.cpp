/*
 * Checks the JSON, error, regex, text and time helpers through their public functions. The JSON
 * tests lean on the library as a reference: one helper rebuilds the expected output from the
 * library's dump, another compares parsed values or error messages, and both are fed fixed lists
 * as well as generated input. The generators start from constant seeds, so a failing case comes
 * back on the next run. The remaining tests compare against results written out by hand.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json.h"
#include "platform/regex.h"
#include "platform/result.h"
#include "platform/text.h"
#include "platform/time.h"

namespace brinmar {
namespace {

// The defaults are neither empty nor zero, so a member that decoding left alone can be told from
// one it cleared.
struct Rec {
  std::string name = "x";
  int n = 7;
  std::optional<std::vector<std::string>> list;
};
BRINMAR_JSON(Rec, name, n, list)

TEST(Json, DecodesOverDefaultsIgnoringCaseAndWritesGoText) {
  Rec r;
  // "NAME" has to land in name, while "other" matches no member and is passed over without an
  // error.
  from_json(*jsonParse(R"({"NAME":"a<b>&c","other":1,"list":["q"]})"), r);
  EXPECT_EQ(r.name, "a<b>&c");
  EXPECT_EQ(r.n, 7);  // absent member keeps its default
  ASSERT_TRUE(r.list);
  // Decodes into the same object again: null clears the list set before, and the absent name keeps
  // its value, as the text below shows.
  from_json(*jsonParse(R"({"list":null})"), r);
  EXPECT_FALSE(r.list);
  Json j = r;
  EXPECT_EQ(jsonText(j), R"({"name":"a\u003cb\u003e\u0026c","n":7,"list":null})");
  // 0xFF can't occur in UTF-8, so it is written as U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(jsonText(Json(std::string("bad\xff"))), "\"bad\xEF\xBF\xBD\"");
}

TEST(Json, IntegerMembersTakeOnlyWholeNumbersThatFit) {
  struct Case {
    const char* body;
    bool ok;
    int want;
  };
  // The limit is the value, not the spelling: 60.0 is whole and accepted, 60.5 is not.
  // 18446744073709551615 is 2^64 - 1, which a plain cast to int would turn into -1.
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
    // A fresh object for each case, so a value decoded earlier can't make a later case pass.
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
  // The limit is inclusive: 10000 open brackets still parse, and one more gives the error below.
  EXPECT_TRUE(jsonParse(nested(10000)));
  std::string why;
  EXPECT_FALSE(jsonParse(nested(10001), &why));
  EXPECT_EQ(why, "exceeded max depth");
  EXPECT_FALSE(jsonParse("{\"a\":" + nested(200000) + "}"));
  // Brackets inside strings, escaped quotes included, do not count.
  EXPECT_TRUE(jsonParse("[\"\\\"" + std::string(20000, '[') + "\"]"));
}

TEST(Json, WritesNumbersAndLayoutAsGo) {
  // Plain decimals run from 1e-6 up to below 1e21; outside that range the exponent form starts,
  // without a leading zero in the exponent ("1.5e-7"). NaN has no JSON form and becomes null.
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
  // The library would write 1.0 with its fraction, so its dump can't serve as the reference for
  // floats and the text is spelled out.
  EXPECT_EQ(jsonText(Json::array({1.0, Json::object({{"k", 2.5}})}), 2),
            "[\n  1,\n  {\n    \"k\": 2.5\n  }\n]");
}

// What jsonText wrote when it post-processed the library's text: the library's dump with the
// HTML characters and line separators escaped (exact for values without floats).
std::string libraryText(const Json& j, int indent) {
  // The replace handler turns invalid UTF-8 into U+FFFD; the default handler would throw. What
  // follows can therefore rely on valid UTF-8. The characters escaped below occur only inside
  // strings, never in JSON punctuation, so the whole text can be scanned without tracking quotes.
  const std::string raw = j.dump(indent, ' ', false, Json::error_handler_t::replace);
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '<' || raw[i] == '>' || raw[i] == '&') {
      out += fmt::format("\\u{:04x}", unsigned(raw[i]));
    } else if (raw.compare(i, 3, "\u2028") == 0 || raw.compare(i, 3, "\u2029") == 0) {
      // U+2028 is E2 80 A8 and U+2029 is E2 80 A9, so the third byte tells them apart. The index
      // then skips two bytes and the loop steps over the third.
      out += raw[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += raw[i];
    }
  }
  return out;
}

TEST(Json, WritesStringsAndNumbersAsTheLibraryDoes) {
  using namespace std::string_literals;
  // Besides plain text and escapes, the list holds broken UTF-8 of several kinds: lone bytes,
  // overlong forms, an encoded surrogate, a code point above U+10FFFF and sequences cut short.
  // Each kind must yield as many replacement characters as the library writes.
  const std::vector<std::string> texts = {"",
                                          "plain",
                                          "q\"uote\\back/slash",
                                          "\b\f\n\r\t",
                                          "\x01\x1f\x7f"s + '\0' + "z",
                                          "<a href='x'>&amp;</a>",
                                          "\u2028\u2029 \u2027\u202a",
                                          "Судно «Бринмар» ✓ 𝄞",
                                          "\xff",
                                          "a\x80z",
                                          "\xC0\xAF",
                                          "\xE0\x80\xAF",
                                          "\xED\xA0\x80",
                                          "\xF4\x90\x80\x80",
                                          "\xF0\x9F\x98",
                                          "\xE2\x80",
                                          "\xE2\x80\xA8\xE2",
                                          "\xC3\x28",
                                          "\xF8\x88\x80\x80\x80",
                                          "\xE2<\x80>&",
                                          "ok\xE2\x82\xAC\xC3\xA9\xF0\x9F\x98\x80"
                                          "end"};
  for (const std::string& t : texts) {
    // Each text is tried alone, as a member name and inside an array, since names need the same
    // escaping as values.
    const Json one(t), keyed = Json::object({{t, t}, {"n", Json::array({t, Json::object()})}});
    EXPECT_EQ(jsonText(one), libraryText(one, -1)) << testing::PrintToString(t);
    EXPECT_EQ(jsonText(keyed, 2), libraryText(keyed, 2)) << testing::PrintToString(t);
  }
  // Byte strings drawn from the tricky bytes, each compared whole.
  const std::string bytes = "a\"\\<>&\n\x01\x7f\x80\xA8\xA9\xBF\xC2\xE2\xED\xF0\xF4\xFF";
  uint32_t seed = 12345;
  for (int n = 0; n < 3000; ++n) {
    std::string t;
    // The length is 0 to 8 bytes; the first seed, 12345, leaves remainder 6, so the first string
    // has six.
    for (int k = int(seed % 9); k > 0; --k) {
      seed = seed * 1103515245 + 12345;
      // Takes the high bits, because the low bits of such a generator repeat after a short period.
      t += bytes[(seed >> 16) % bytes.size()];
    }
    // This extra step must stay: when seed % 9 is 0 the inner loop doesn't run, and an unchanged
    // seed would give the same empty string in every later round.
    seed = seed * 1103515245 + 12345;
    const Json j = Json::object({{t, Json::array({t})}});
    ASSERT_EQ(jsonText(j), libraryText(j, -1)) << testing::PrintToString(t);
  }
  // The smallest signed and largest unsigned 64-bit values must come out exact; passing through
  // double would round the second.
  const Json numbers = Json::object(
      {{"min", std::numeric_limits<int64_t>::min()},
       {"max", std::numeric_limits<uint64_t>::max()},
       {"neg", -42},
       {"zero", 0},
       {"flags", Json::array({true, false, nullptr})},
       {"empty", Json::object({{"o", Json::object()}, {"a", Json::array({Json::array()})}})}});
  EXPECT_EQ(jsonText(numbers), libraryText(numbers, -1));
  EXPECT_EQ(jsonText(numbers, 2), libraryText(numbers, 2));
  // Whole floats lose their fraction but negative zero keeps its sign, which is not how the
  // library dumps them, so the expected text is literal.
  EXPECT_EQ(jsonText(Json::array({-1.5e300, 1e21, -0.0, 3.0})), "[-1.5e+300,1e+21,-0,3]");
  EXPECT_EQ(jsonText(Json::binary({1, 2})), Json::binary({1, 2}).dump());
}

// Whether a and b are the same value with numbers of the same kinds, members in the same order.
bool sameValue(const Json& a, const Json& b) {
  // Compared first because the library's == treats 1 and 1.0 as equal, which would hide a number
  // read as the wrong kind.
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    // The loop tests only the first iterator against its end, so the sizes must match before it
    // starts.
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), k = b.begin(); i != a.end(); ++i, ++k)
      if (i.key() != k.key() || !sameValue(*i, *k)) return false;
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!sameValue(a[i], b[i])) return false;
    return true;
  }
  // -0.0 == 0.0 is true, so the sign bit is compared as well to catch a lost minus.
  if (a.is_number_float()) return std::signbit(a.get<double>()) == std::signbit(b.get<double>()) &&
                                  a.get<double>() == b.get<double>();
  return a == b;
}

// jsonParse gives the library's value, or the library's message, for every text.
void expectReadAsTheLibrary(const std::string& text) {
  SCOPED_TRACE(testing::PrintToString(text));
  std::string why;
  const auto ours = jsonParse(text, &why);
  try {
    // The library reports bad text by throwing, which moves control to the catch block; there
    // jsonParse must have returned empty with the same message, position included.
    const Json lib = Json::parse(text);
    // A failed ASSERT leaves only this helper, before ours is dereferenced, and the caller goes on
    // with its next text.
    ASSERT_TRUE(ours) << why;
    EXPECT_TRUE(sameValue(*ours, lib)) << ours->dump() << " vs " << lib.dump();
  } catch (const Json::exception& e) {
    EXPECT_FALSE(ours);
    EXPECT_EQ(why, e.what());
  }
}

TEST(Json, ReadsEveryTextAsTheLibraryDoes) {
  using namespace std::string_literals;
  // Texts with a NUL inside carry the s suffix, because a plain literal would end at the NUL and
  // test something else. The integers just past the 64-bit limits check the switch to floating
  // point, and the repeated members check which value survives in small and larger objects.
  const std::vector<std::string> texts = {
      // values
      R"({"a":1,"b":-1,"c":0,"d":-0,"e":1.5,"f":-0.0,"g":1e3,"h":2E-2,"i":1.25e+2})",
      R"([18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809])",
      R"([1e-400,5e-324,1.7976931348623157e308,123456789012345678901234567890])",
      R"( {"k" : [ true , false , null , {} , [] , "" ] } )",
      "\t\r\n[1]\n",
      R"(["\"\\\/\b\f\n\r\t","\u0041\u00e9\u20AC\u0000z","\ud834\udd1e","\u2028<&>"])",
      "[\"Судно «Бринмар» ✓ 𝄞\"]",
      R"({"x":1,"y":{"x":2},"x":3})",  // a repeated member
      R"({"k01":1,"k02":2,"k03":3,"k04":4,"k05":5,"k06":6,"k07":7,"k08":8,"k09":9,"k10":10,
          "k11":1,"k12":2,"k13":3,"k14":4,"k15":5,"k16":6,"k17":7,"k03":0})",
      "\xEF\xBB\xBF{\"bom\":1}",
      "\"top\"",
      "7",
      std::string(600, '[') + std::string(600, ']'),
      // errors
      "",
      " ",
      "{",
      "[1,]",
      "{\"a\":1,}",
      "{\"a\" 1}",
      "{a:1}",
      "[01]",
      "[-]",
      "[1.]",
      "[.5]",
      "[1e]",
      "[+1]",
      "[1e400]",
      "[-1e400]",
      "[NaN]",
      "[tru]",
      "[nulll]",
      "[1] x",
      "[1][2]",
      "\xEF\xBB{}",
      "[\"\\x\"]",
      "[\"\\u12G4\"]",
      "[\"\\ud834\"]",
      "[\"\\udd1e\"]",
      "[\"a\nb\"]",
      "[\"\x01\"]",
      "[\"a\xff\"]",
      "[\"\xC0\xAF\"]",
      "[\"\xED\xA0\x80\"]",
      "[\"\xF4\x90\x80\x80\"]",
      "[\"cut",
      "[\"x\"\0]"s,
      "{\"a\":1}\0"s,
      "// c\n{}",
  };
  for (const std::string& t : texts) expectReadAsTheLibrary(t);

  // Generated documents of every kind of value, written compact and indented.
  uint32_t seed = 7;
  // Returns 0 to n - 1, so n must not be zero. The seed is captured by reference, which lets all
  // draws share one sequence.
  const auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 8) % n;
  };
  const std::string bytes = "aZ \"\\/<>&\n\t\x01\x7f\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80";
  // A std::function, because the lambda calls itself by name.
  std::function<Json(int)> gen = [&](int depth) -> Json {
    // Beyond depth 4 only the five scalar kinds are drawn, so the recursion ends: containers sit
    // at depths 0 to 4 and their deepest members are scalars.
    switch (depth > 4 ? next(5) : next(7)) {
      case 0: {
        std::string s;
        for (uint32_t k = next(12); k > 0; --k) s += bytes[next(uint32_t(bytes.size()))];
        return s;  // may cut a UTF-8 sequence: written as U+FFFD
      }
      case 1:
        return int64_t(next(2000000)) - 1000000;
      case 2:
        // The divisor is 1 to 999, so the quotient is always finite and isn't written as null.
        return double(int64_t(next(2000000)) - 1000000) / double(1 + next(999));
      case 3:
        return next(2) == 0;
      case 4:
        return nullptr;
      case 5: {
        Json a = Json::array();
        for (uint32_t k = next(6); k > 0; --k) a.push_back(gen(depth + 1));
        return a;
      }
      default: {
        Json o = Json::object();
        // Names come from a pool of 40, so a repeat overwrites the earlier member and the object
        // may end up with fewer than were drawn.
        for (uint32_t k = next(6); k > 0; --k) o["m" + std::to_string(next(40))] = gen(depth + 1);
        return o;
      }
    }
  };
  for (int n = 0; n < 300; ++n) {
    const Json doc = gen(0);
    expectReadAsTheLibrary(jsonText(doc));
    expectReadAsTheLibrary(jsonText(doc, 2));
    expectReadAsTheLibrary(doc.dump(-1, ' ', true, Json::error_handler_t::replace));  // \u escapes
  }
}

// A long list near the top is cut into its items and read on several threads: strings that
// hold brackets, commas and escaped quotes, and broken lists, read as the library reads them.
TEST(Json, ReadsALongListAsTheLibraryDoes) {
  std::string items;
  const std::string pad(64, 'p');
  // Doubled braces are fmt's escape for single ones. The strings end in an even run of
  // backslashes, so the quote after them does close the string; a scan that looked at only one
  // preceding backslash would run on into the next member.
  for (int i = 0; i < 3000; ++i)
    items += fmt::format(
        R"({}{{"id":{},"t":"a]b,c}}{{\"q\\\\","n":[{},"\\"],"e":{{}},"p":"{}"}})",
        i ? "," : "", i, i % 7, pad);
  const std::string list = "{\"k\":1,\"list\":[" + items + "],\"after\":[1,2]}";
  // 3000 items of roughly 120 bytes pass 262144 bytes; should the items be shortened too far, the
  // test stops here instead of quietly checking a small list.
  ASSERT_GT(list.size(), 256u << 10);
  // The faults go in at item 1500, far from both ends of the list.
  const size_t mid = list.find("{\"id\":1500");
  std::string open = list, braced = list, extra = list, empty = list;
  open.erase(list.find("{}", mid) + 1, 1);  // an item's "e" object left open
  // Each edit works on its own copy with offsets found in the intact list: here the list's closing
  // bracket becomes a brace, next an item lacks its comma, then two commas enclose nothing.
  braced[list.find("],\"after\"")] = '}';
  extra.insert(mid, "1 ");
  empty.insert(mid, ",");
  // The last three are a text cut off halfway, the list as the top value, and the same with a
  // trailing comma.
  const std::string texts[] = {list, open, braced, extra, empty, list.substr(0, list.size() / 2),
                               "[" + items + "]", "[" + items + ",]"};
  for (const std::string& t : texts) expectReadAsTheLibrary(t);
}

TEST(BErr, OmitsEmptyMembers) {
  EXPECT_EQ(jsonText(Json(BErr{.code = "import_bad", .detail = "x"})),
            R"({"code":"import_bad","detail":"x"})");
  EXPECT_EQ(jsonText(Json(BErr{.code = "import_empty"})), R"({"code":"import_empty"})");
  EXPECT_EQ(jsonText(Json(BErr{.code = "com_error", .hr = "0x80004005"})),
            R"({"code":"com_error","hr":"0x80004005"})");
  EXPECT_EQ(BErr{.code = "import_empty"}.text(), "import_empty");
  // The extra parentheses are needed: braces don't shield the comma between the initializers from
  // the macro, which would see too many arguments.
  EXPECT_EQ((BErr{.code = "a", .detail = "b"}.text()), "a: b");
}

TEST(Regex, MatchesUnicodeAndReplaces) {
  const Regex words(R"(\pL+)");
  auto all = words.findAll("Имя судна: MV Ocean");
  // Cyrillic and Latin words both count as letters: Имя, судна, MV and Ocean, without the colon or
  // spaces.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1][0], "судна");
  // The pattern ignores case, but $1 inserts the text as it was matched, so "B" stays upper case.
  EXPECT_EQ(Regex("(?i)(b)").replaceAll("abcB", "[$1]"), "a[b]c[B]");
  EXPECT_TRUE(Regex(R"(\d+)").full("123"));
  EXPECT_FALSE(Regex(R"(\d+)").full("123a"));
  // compile reports a bad pattern by an empty result, which a caller can test.
  EXPECT_FALSE(Regex::compile("(", 0).has_value());
  EXPECT_FALSE(Regex("a").search("\xff\xfe"));  // invalid UTF-8 never throws
}

TEST(Regex, EmptyMatchesManyGroupsAndReuse) {
  // Empty matches, at the end too: one per character boundary, steps over whole UTF-8 characters.
  const Regex empty("x*");
  // Empty matches fall at byte offsets 0, 1 and 3; offset 2 lies inside the two-byte é and must be
  // skipped.
  EXPECT_EQ(empty.replaceAll("aé", "-"), "-a-é-");
  EXPECT_EQ(empty.findAll("ax").size(), 3u);  // "", "x", "" at the end
  EXPECT_EQ(Regex("$").replaceAll("ab", "!"), "ab!");
  // An empty match splits between characters but adds no empty piece at either end, whereas a real
  // separator at the end, as in the next check, does leave one.
  EXPECT_EQ(empty.split("ab"), (std::vector<std::string_view>{"a", "b"}));
  EXPECT_EQ(Regex(",").split("a,"), (std::vector<std::string_view>{"a", ""}));
  EXPECT_EQ(Regex("b").findAll("abbb", 2).size(), 2u);

  // More groups than a Match holds inline, the last ones unset; a copy keeps them.
  const Regex many("(a)(b)?(c)(d)(e)(f)?(g)?");
  auto m = many.find("xacdex");
  ASSERT_TRUE(m);
  const Match copy = *m;
  // The count follows the pattern, not the last group that matched: the whole match plus seven
  // groups, even with groups 6 and 7 unset.
  ASSERT_EQ(copy.groups.size(), 8u);
  EXPECT_EQ(copy[0], "acde");
  EXPECT_FALSE(copy.has(2));
  EXPECT_EQ(copy[5], "e");
  EXPECT_FALSE(copy.has(6));
  EXPECT_FALSE(copy.has(7));
  // Positions count from the start of the subject, not of the match: "acde" begins at 1, so "c" is
  // at 2.
  EXPECT_EQ(copy.groups[3].pos, 2u);
  // An unset group inserts nothing: the first match has a "g" and gives "eag", the second has none
  // and gives "ea".
  EXPECT_EQ(many.replaceAll("acdefgacde", "[$5$1${7}]"), "[eag][ea]");

  // One Match reused from a pattern of many groups to one of few, and back.
  Match r;
  ASSERT_TRUE(many.findInto("abcdef", 0, r));
  EXPECT_EQ(r[6], "f");
  ASSERT_TRUE(Regex("(b)").findInto("abc", 0, r));
  // Reuse must shrink the group list too, or has(2) below would answer from the previous match.
  EXPECT_EQ(r.groups.size(), 2u);
  EXPECT_EQ(r[1], "b");
  EXPECT_FALSE(r.has(2));
  ASSERT_TRUE(many.findInto("acde", 0, r));
  // Group 6 held "f" two searches ago; that must not show through now that it is unset.
  EXPECT_FALSE(r.has(6));
  // Start offset 5 is past the end of the four-byte subject and counts as no match.
  EXPECT_FALSE(many.findInto("acde", 5, r));

  std::string s = "a__b";
  // The return value says whether anything was replaced; without a match the string stays as it
  // was.
  EXPECT_FALSE(Regex("_{3}").replaceAllIn(s, " "));
  EXPECT_EQ(s, "a__b");
  EXPECT_TRUE(Regex("_+").replaceAllIn(s, "$0$0"));
  EXPECT_EQ(s, "a____b");
}

TEST(Regex, EndOnlyDollarAndAsciiSpace) {
  // By default $ also matches before a final newline. The flag removes that, yet under (?m) $
  // still matches at each line end.
  EXPECT_TRUE(Regex("a$").search("a\n"));
  EXPECT_FALSE(Regex("a$", Regex::kDollarEndOnly).search("a\n"));
  EXPECT_TRUE(Regex("(?m)a$", Regex::kDollarEndOnly).search("a\nb"));
  const uint32_t sp = Regex::kAsciiSpace;
  // \s normally includes the vertical tab; with the flag it covers just the five characters in the
  // loop below.
  EXPECT_TRUE(Regex("a\\sb").search("a\vb"));
  EXPECT_FALSE(Regex("a\\sb", sp).search("a\vb"));
  for (const char* s : {"a\tb", "a\nb", "a\fb", "a\rb", "a b"}) {
    EXPECT_TRUE(Regex("a\\sb", sp).search(s)) << s;
    EXPECT_TRUE(Regex("a[\\s,]b", sp).search(s)) << s;
    // \S has to change along with \s, so that each character belongs to exactly one of the two.
    EXPECT_FALSE(Regex("a\\Sb", sp).search(s)) << s;
  }
  EXPECT_FALSE(Regex("a[\\s,]b", sp).search("a\vb"));
  EXPECT_TRUE(Regex("a\\Sb", sp).search("a\vb"));
  EXPECT_TRUE(Regex("[[:alpha:]\\s]+x", sp).full("ab c x"));  // a POSIX class keeps its brackets
  // A "]" right after "[" is a literal member, so the \s behind it is still inside the class.
  EXPECT_TRUE(Regex("[]\\s]x", sp).full("]x"));
  EXPECT_TRUE(Regex("\\\\s", sp).full("\\s"));  // an escaped backslash stays one
}

TEST(Text, CaseSpaceAndCharsets) {
  EXPECT_EQ(toLower("ИМЯ Судна"), "имя судна");
  EXPECT_EQ(toUpper("имя Судна"), "ИМЯ СУДНА");
  std::string ascii;  // every ASCII byte, NUL too: cased as ICU cases it
  for (int c = 0; c < 128; ++c) ascii += char(c);
  // A to Z are codes 65 to 90, so only that slice changes and the bytes on both sides stay.
  EXPECT_EQ(toLower(ascii), ascii.substr(0, 65) + "abcdefghijklmnopqrstuvwxyz" + ascii.substr(91));
  EXPECT_EQ(toUpper(ascii), ascii.substr(0, 97) + "ABCDEFGHIJKLMNOPQRSTUVWXYZ" + ascii.substr(123));
  EXPECT_EQ(toLower("MV NORTHERN TERN ÄÖ"), "mv northern tern äö");
  // The no-break space takes two bytes in UTF-8 and is trimmed like an ASCII space, while the
  // space inside the text stays.
  EXPECT_EQ(trimSpace("\u00a0 x y \t"), "x y");
  EXPECT_EQ(*toUTF8("\xcf\xf0\xe8\xe2\xe5\xf2", "windows-1251"), "Привет");
  EXPECT_EQ(*toUTF8("\xf0\xd2\xc9\xd7\xc5\xd4", "KOI8-R"), "Привет");
  EXPECT_FALSE(toUTF8("x", "no-such-charset").has_value());
  // The limit counts characters, not bytes: two of them here take four bytes.
  EXPECT_EQ(firstRunes("жжж", 2), "жж");
  EXPECT_EQ(htmlEscape("a<b> & 'c' \"д\""), "a&lt;b&gt; &amp; &#39;c&#39; &#34;д&#34;");
  EXPECT_EQ(joined({"", "a", "", "b"}, "; "), "a; ; b");  // leading empty parts add no separator
}

// Multibyte and broken sequences stand before, between and after ASCII runs of eight or more
// letters, so a count that takes several bytes at once must agree with one that goes rune by rune.
TEST(Text, RuneCountAcrossAsciiBlocksAndBadBytes) {
  // A bad byte counts one rune, as nextRune steps over it.
  const std::pair<std::string_view, size_t> cases[] = {
      {"", 0},
      {"abcdefghij", 10},
      {"abcdefgh\u0436abcdefgh", 17},
      {"\u0436\u0436\u0436\u0436\u0436", 5},
      {"\xF0\x9F\x98\x80 abcdefgh", 10},
      {"\x80zbcdefgh", 9},
      {"abcdefg\xE2\x82zbcdefgh", 17},
      {"\xED\xA0\x80x", 4},  // an encoded surrogate: three bad bytes
  };
  // In the row with the cut sequence E2 82, seven letters, two bad bytes and eight letters make
  // 17.
  for (const auto& [s, n] : cases) EXPECT_EQ(runeCount(s), n) << s;
}

TEST(Time, FormatsAndParsesRFC3339) {
  // A default Time is the first instant of year 1, not the Unix epoch, and counts as zero.
  EXPECT_EQ(formatRFC3339(Time{}), "0001-01-01T00:00:00Z");
  EXPECT_TRUE(Time{}.isZero());
  const auto t = parseRFC3339("2025-03-14T08:30:00.120+03:00");
  ASSERT_TRUE(t);
  // The offset survives the round trip, and the fraction loses its trailing zero: .120 becomes
  // .12.
  EXPECT_EQ(formatRFC3339(*t), "2025-03-14T08:30:00.12+03:00");
  EXPECT_EQ(formatRFC3339(t->toUTC()), "2025-03-14T05:30:00.12Z");
  // 14 March 2025 is a Friday, which gives 5.
  EXPECT_EQ(t->civil().weekday, 5);
  // Parsing refuses a day the month doesn't have; it doesn't roll over into March.
  EXPECT_FALSE(parseRFC3339("2025-02-30T00:00:00Z"));
  EXPECT_FALSE(parseRFC3339("2025-02-03 00:00:00Z"));
  // fromCivil, unlike parsing, carries an overflowing month: month 13 of 2025 is January 2026. The
  // last argument is the offset in minutes, so -570 is -09:30.
  EXPECT_EQ(formatRFC3339(Time::fromCivil(2025, 13, 1, 0, 0, 0, 0, -570)),
            "2026-01-01T00:00:00-09:30");
}

}  // namespace
}  // namespace brinmar
