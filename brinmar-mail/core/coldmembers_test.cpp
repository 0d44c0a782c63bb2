#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/coldrecs.h"
#include "core/store.h"
#include "platform/files.h"
#include "platform/store.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"

namespace brinmar {
namespace {

class ColdMembersTest : public testing::Test {
 protected:
  void SetUp() override {
    resetDataDirForTest((dir.path() / "data").string());
    (void)dataDir();  // made on the first call
  }
  void TearDown() override { resetDataDirForTest(""); }
  std::string path() const { return (dir.path() / "data" / "t.json").string(); }
  void put(const std::string& text) { ASSERT_TRUE(writeSync(path(), text)); }
  std::string file() const { return readFile(path()).value_or(""); }

  TestDir dir{"coldmembers"};
};

// Group keys with their left dates, as "p1:2020-01-01,2020-01-02;p2:...".
std::string index(const ColdMembers& c) {
  std::string out;
  for (const ColdMembers::Group& g : c.groups()) {
    if (!out.empty()) out += ';';
    out += g.key + ':';
    for (size_t i = 0; i < g.items.size(); ++i)
      out += (i ? "," : "") + std::string(g.items[i].key());
  }
  return out;
}

// Leaves the members of group p1 of `text` before 2025: each of `want` (its offset and text)
// indexed, and `held` the text decoded.
void expectLeft(const std::string& text, const std::vector<std::pair<size_t, std::string>>& want,
                const std::string& held) {
  ASSERT_TRUE(jsonParse(text)) << text;
  ColdMembers cold;
  const auto rest = cold.leave("t.json", text, "days", "2025-01-01");
  ASSERT_TRUE(rest);
  ASSERT_EQ(cold.size(), want.size());
  const std::vector<ColdMembers::Item>& items = cold.groups().at(0).items;
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(items[k].off, want[k].first) << k;
    EXPECT_EQ(text.substr(items[k].off, items[k].len), want[k].second) << k;
  }
  EXPECT_EQ(jsonParse(*rest), jsonParse(held));
}

TEST_F(ColdMembersTest, LeavesSortedHeadsOfDatesBeforeTheBound) {
  struct Case {
    const char* name;
    std::string text;
    std::string left;  // index(); empty: nothing left, the whole text is decoded
    std::string held;  // the returned text, decoded
  };
  const Case cases[] = {
      {"heads of two groups",
       R"({"a":1,"days":{"p1":{"2020-01-01":{"c":"x"},"2020-01-02":{"c":"y"},"2026-01-01":{"c":"z"}},)"
       R"("p2":{"2026-02-01":{}},"p3":{"2019-12-31" : {"c":"}\"{"}}},"b":[2]})",
       "p1:2020-01-01,2020-01-02;p3:2019-12-31",
       R"({"a":1,"days":{"p1":{"2026-01-01":{"c":"z"}},"p2":{"2026-02-01":{}},"p3":{}},"b":[2]})"},
      {"a group out of order keeps all",
       R"({"days":{"p1":{"2020-01-02":{},"2020-01-01":{}},)"
       R"("p2":{"2020-01-01":{}}}})",
       "p2:2020-01-01", R"({"days":{"p1":{"2020-01-02":{},"2020-01-01":{}},"p2":{}}})"},
      {"a key that is no date is held", R"({"days":{"p1":{"2020-01-01":{},"2020-1-2":{}}}})",
       "p1:2020-01-01", R"({"days":{"p1":{"2020-1-2":{}}}})"},
      {"an escaped key keeps the group", R"({"days":{"p\u0031":{"2020-01-01":{}}}})", "", ""},
      {"a repeated group", R"({"days":{"p1":{"2020-01-01":{}},"p1":{"2020-01-01":{}}}})", "", ""},
      {"a repeated member", R"({"days":{"p1":{"2020-01-01":{}}},"days":{}})", "", ""},
      {"no such member", R"({"day":{"p1":{"2020-01-01":{}}}})", "", ""},
      {"a null member", R"({"days":null})", "", ""},
      {"cut short", R"({"days":{"p1":{"2020-01-01":{"c":"x"})", "", ""},
      {"cut after a backslash", R"({"days":{"p1":{"2020-01-01":{"c":"x\)", "", ""},
      {"text after a value", R"({"days":{"p1":{"2020-01-01":{} x,"2020-01-02":{}}}})", "", ""},
      {"a string after a value", R"({"days":{"p1":{"2020-01-01":{} "x","2020-01-02":{}}}})", "",
       ""},
      {"no colon", R"({"days":{"p1":{"2020-01-01" {},"2020-01-02":{}}}})", "", ""},
      {"a comma too many", R"({"days":{"p1":{"2020-01-01":{},,"2020-01-02":{}}}})", "", ""},
      {"a number among objects",
       R"({"days":{"p1":{"2020-01-01":1,"2020-01-02":[{}],"2026-01-01":{}}}})",
       "p1:2020-01-01,2020-01-02", R"({"days":{"p1":{"2026-01-01":{}}}})"},
      {"a long value cut short",
       R"({"days":{"p1":{"2020-01-01":{"c":")" + std::string(150, 'x') + R"("}, "2020-01-02":{)",
       "", ""},
      {"a long string cut short",
       R"({"days":{"p1":{"2020-01-01":{"c":"{})" + std::string(150, 'x') + "}}}", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColdMembers cold;
    const auto held = cold.leave("t.json", c.text, "days", "2025-01-01");
    EXPECT_EQ(index(cold), c.left);
    ASSERT_EQ(held.has_value(), !c.left.empty());
    if (held) {
      EXPECT_EQ(jsonParse(*held), jsonParse(c.held));
    }
  }
}

TEST_F(ColdMembersTest, IndexesMembersWhoseStringsHoldEscapesAndBrackets) {
  // Escaped quotes and backslashes, brackets and braces in comments, at every place of the
  // 16-byte steps the scan reads strings and white space in.
  const char* pieces[] = {R"(\")", R"(\\)", "}", "{", "]", "[", R"(\\\")", R"(\\\\\")"};
  std::string text = R"({"days":{"p1":{)";
  std::vector<std::pair<size_t, std::string>> want;  // each member's offset and text
  for (int k = 0; k < 40; ++k) {
    const std::string date = fmt::format("2020-{:02}-{:02}", 1 + k / 28, 1 + k % 28);
    const std::string member = fmt::format(
        R"("{}":{}{{"c": "x",{}"n": "{}{}{}"}})", date, std::string(k % 3, ' '),
        std::string(k % 17, ' '), std::string(k, 'a'), pieces[k % 8], std::string(k % 5, 'b'));
    want.emplace_back(text.size(), member);
    text += member + ",\n" + std::string(k % 4, ' ');
  }
  text += R"("2026-01-01":{"c":"}"}}}})";
  expectLeft(text, want, R"({"days":{"p1":{"2026-01-01":{"c":"}"}}}})");
}

TEST_F(ColdMembersTest, IndexesLongNestedValuesAtEveryPlaceOfTheirBlocks) {
  // Values longer than the 64-byte steps the scan counts brackets in, with brackets and braces
  // inside strings, strings and arrays crossing the steps' bounds, and now and then a
  // backslash some steps in, inside a string or outside one.
  for (const bool slashes : {false, true}) {
    SCOPED_TRACE(slashes ? "with backslashes" : "without");
    std::string text = R"({"days":{"p1":{)";
    std::vector<std::pair<size_t, std::string>> want;
    for (int k = 0; k < 90; ++k) {
      const std::string date = fmt::format("2020-{:02}-{:02}", 1 + k / 28, 1 + k % 28);
      const std::string slash = !slashes ? "" : k % 5 == 0 ? R"(\"})" : k % 5 == 1 ? R"(\\)" : "";
      const std::string member = fmt::format(
          R"("{}": {{"c": "{}]}}[{{", "l": [[{{"d": []}}], "{}{}"], "m": {{"n": ["{}{{"]}}}})",
          date, std::string(k, 'a'), std::string(k * 7 % 90, 'b'), slash,
          std::string(k * 13 % 70, '}'));
      want.emplace_back(text.size(), member);
      text += member + "," + std::string(k % 64, ' ');
    }
    text += R"("2026-01-01":{"c":"]"}}}})";
    expectLeft(text, want, R"({"days":{"p1":{"2026-01-01":{"c":"]"}}}})");
  }
}

TEST_F(ColdMembersTest, SaveCopiesLeftMembersAndReadsThemBack) {
  // Old members in a layout the writer would not make: they must come back as they were.
  const std::string old1 = R"("2020-01-01" :{"c":"a",  "n":"é"})";
  const std::string old2 = R"("2020-01-02":{"c":"b"})";
  const std::string old3 = R"("2019-05-05":{ "c":"q" })";
  put(R"({"days":{"p1":{)" + old1 + "," + old2 + R"(,"2026-01-01":{"c":"z"}},"p9":{)" + old3 +
      R"(}},"v":1})");
  ColdMembers cold;
  const auto held = cold.leave("t.json", file(), "days", "2025-01-01");
  ASSERT_TRUE(held);
  Json v = jsonParse(*held).value();
  v["days"]["p1"]["2026-01-01"]["c"] = "changed";
  v["days"]["p0"] = Json{{"2026-03-01", {{"c", "new"}}}};
  v["days"].erase("p9");  // a group with only left members: put back in key order
  ASSERT_TRUE(cold.save("t.json", v, "days"));

  const std::string text = file();
  EXPECT_NE(text.find(old1 + "," + old2), std::string::npos) << text;
  EXPECT_NE(text.find(old3), std::string::npos) << text;
  Json want = jsonParse(R"({"days":{"p0":{"2026-03-01":{"c":"new"}},"p1":{"2020-01-01":{"c":"a",)"
                        R"("n":"é"},"2020-01-02":{"c":"b"},"2026-01-01":{"c":"changed"}},)"
                        R"("p9":{"2019-05-05":{"c":"q"}}},"v":1})")
                  .value();
  EXPECT_EQ(jsonParse(text), want);  // in order: groups by key, left members first

  // The index follows the new file: the members read back from it, and a second save keeps
  // the same bytes.
  auto got = cold.read<Json>("2020-01-02");
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_EQ(Json(*got), jsonParse(R"({"p1":{"2020-01-02":{"c":"b"}}})").value());
  got = cold.read<Json>("");
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)["p1"]["2020-01-01"]["n"], "é");
  EXPECT_EQ((*got)["p9"].size(), 1u);
  ASSERT_TRUE(cold.save("t.json", v, "days"));
  EXPECT_EQ(file(), text);
}

TEST_F(ColdMembersTest, DroppedMembersMoveTheBound) {
  put(R"({"days":{"p1":{"2020-01-01":{},"2020-03-01":{}},"p2":{"2020-02-01":{}}}})");
  ColdMembers cold;
  ASSERT_TRUE(cold.leave("t.json", file(), "days", "2025-01-01"));
  EXPECT_TRUE(cold.reaches("2024-12-31"));
  EXPECT_FALSE(cold.reaches("2025-01-01"));
  cold.drop("2020-02-01");
  EXPECT_EQ(index(cold), "p1:2020-01-01");
  EXPECT_TRUE(cold.reaches("2020-01-31"));
  EXPECT_FALSE(cold.reaches("2020-02-01"));
  cold.drop("2019-01-01");
  EXPECT_TRUE(cold.empty());
  EXPECT_FALSE(cold.reaches("2000-01-01"));
}

TEST_F(ColdMembersTest, ADamagedFileOrAFailedSaveLeavesFileAndIndex) {
  const std::string text = R"({"days":{"p1":{"2020-01-01":{"c":"a"},"2026-01-01":{"c":"z"}}}})";
  put(text);
  ColdMembers cold;
  const auto held = cold.leave("t.json", file(), "days", "2025-01-01");
  ASSERT_TRUE(held);
  const Json v = jsonParse(*held).value();

  // The save switch refuses the write: the file and the index stay as they were.
  {
    TestDir standin{"standin"};
    EnvGuard env;
    env.set("BRINMAR_STANDIN", standin.path().string());
    ASSERT_TRUE(writeSync((standin.path() / std::string(kStoreFailSwitch)).string(), ""));
    const Status st = cold.save("t.json", v, "days");
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().code, "write_fail");
  }
  EXPECT_EQ(file(), text);
  ASSERT_TRUE(cold.read<Json>(""));

  // Changed under the index: reads and saves fail rather than write a file without them.
  const char* const damages[] = {
      R"({"days":{"p1":{"2020-01-09":{"c":"a"},"2026-01-01":{"c":"z"}}}})",  // another date
      R"({"days":{"p1":{"2020-01-01":["c","a"],"2026-01-01":{"c":"z"}}}})",  // no object
      R"({"days":{"p1":{)",                                                  // cut short
  };
  for (const std::string damaged : damages) {
    SCOPED_TRACE(damaged);
    put(damaged);
    auto got = cold.read<Json>("");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().code, "read_fail");
    const Status st = cold.save("t.json", v, "days");
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().code, "read_fail");
    EXPECT_EQ(file(), damaged);
  }
}

}  // namespace
}  // namespace brinmar
