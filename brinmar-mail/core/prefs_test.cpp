#include "core/prefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/clock.h"
#include "core/store.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetDataDirForTest((dir.path() / "data").string());
    resetUIPrefsForTest();
    setClock(*parseRFC3339("2026-05-14T06:30:00Z"));
  }
  void TearDown() override {
    setClock(Time{});
    resetUIPrefsForTest();
    resetDataDirForTest("");
  }
  static UIPatch patch(std::string_view json) {
    UIPatch p;
    from_json(*jsonParse(json), p);
    return p;
  }
  std::string fileText() {
    std::ifstream in(dir.path() / "data" / "uiprefs.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  TestDir dir{"prefs"};
};

TEST_F(PrefsTest, FreshFolderGivesTheDefaults) {
  EXPECT_EQ(jsonText(uiPublic(uiGet())),
            R"({"role":"","pins":{},"unpins":{},"theme":"light","autoTheme":false,)"
            R"("nightAs":"night","toursSeen":{},"dismissed":{},"tabs":{}})");
}

TEST_F(PrefsTest, ValuesOutsideTheRulesAreDropped) {
  struct Case {
    std::string_view body;
    std::string_view want;  // the role, theme and nightAs after the patch
  };
  const Case cases[] = {
      {R"({"role":"co"})", "co light night"},
      {R"({"role":"bosun"})", "co light night"},  // unknown: unchanged
      {R"({"role":""})", " light night"},         // the empty role clears it
      {R"({"theme":"dark","nightAs":"dark"})", " dark dark"},
      {R"({"theme":"purple","nightAs":"light"})", " light night"},
      {R"({"THEME":"night"})", " night night"},  // member names ignore case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const UIPrefs p = *uiUpdate(patch(c.body));
    EXPECT_EQ(p.role + " " + p.theme + " " + p.nightAs, c.want);
  }
}

TEST_F(PrefsTest, PinListsAreCleanedPerKnownRole) {
  ASSERT_TRUE(uiUpdate(patch(R"({"pinsRole":"co","pins":["fuel"],"unpins":["sof"]})")));
  // Unknown role: nothing changes.
  UIPrefs p = *uiUpdate(patch(R"({"pinsRole":"cook","pins":["x"]})"));
  EXPECT_EQ(p.pins.size(), 1u);
  EXPECT_EQ(p.pins["co"], std::vector<std::string>{"fuel"});
  // Blanks, a 41-byte key and repeats: only the valid first occurrences stay.
  const std::string long41(41, 'k'), ok40(40, 'k');
  p = *uiUpdate(patch(R"({"pinsRole":"co","pins":["  crew ","",")" + long41 + R"(",")" + ok40 +
                      R"(","crew","   "]})"));
  EXPECT_EQ(p.pins["co"], (std::vector<std::string>{"crew", ok40}));
  EXPECT_EQ(p.unpins["co"], std::vector<std::string>{"sof"});  // absent: unchanged
  // An empty list empties the role's pins.
  p = *uiUpdate(patch(R"({"pinsRole":"co","pins":[]})"));
  EXPECT_TRUE(p.pins["co"].empty());

  std::vector<std::string> many;
  for (int i = 0; i < 70; ++i) many.push_back("k" + std::to_string(i));
  const auto kept = cleanKeys(many);
  ASSERT_EQ(kept.size(), 60u);
  EXPECT_EQ(kept.back(), "k59");
}

TEST_F(PrefsTest, TabsAreBoundedButKnownScreensStayChangeable) {
  UIPrefs p = *uiUpdate(patch(R"({"tabScreen":"Crew","tab":"docs"})"));  // capital letter
  EXPECT_TRUE(p.tabs.empty());
  p = *uiUpdate(patch(R"({"tabScreen":"crew","tab":"bad tab"})"));
  EXPECT_TRUE(p.tabs.empty());
  for (int i = 0; i < 60; ++i)
    p = *uiUpdate(patch(R"({"tabScreen":"s)" + std::to_string(i) + R"(","tab":"t"})"));
  ASSERT_EQ(p.tabs.size(), 60u);
  p = *uiUpdate(patch(R"({"tabScreen":"crew","tab":"docs"})"));  // a 61st screen
  EXPECT_FALSE(p.tabs.contains("crew"));
  p = *uiUpdate(patch(R"({"tabScreen":"s3","tab":"u"})"));
  EXPECT_EQ(p.tabs["s3"], "u");
  p = *uiUpdate(patch(R"({"tabScreen":"s3","tab":""})"));  // forgotten
  EXPECT_FALSE(p.tabs.contains("s3"));
  EXPECT_EQ(p.tabs.size(), 59u);
}

TEST_F(PrefsTest, ToursMarkSkipAndReset) {
  UIPrefs p = *uiUpdate(patch(R"({"tourSeen":" today ","tourSkip":"reports"})"));
  EXPECT_EQ(p.toursSeen["today"], BRINMAR_VERSION);
  EXPECT_EQ(p.toursSeen["reports"], "skip");
  p = *uiUpdate(patch(R"({"tourSeen":"attach","tourReset":true})"));
  EXPECT_TRUE(p.toursSeen.empty());
  p = *uiUpdate(patch(R"({"tourSeen":")" + std::string(41, 't') + R"("})"));
  EXPECT_TRUE(p.toursSeen.empty());
}

TEST_F(PrefsTest, DismissalsExpireAndAreBounded) {
  Json file = Json::object();
  for (int i = 1; i < 500; ++i) file["dismissed"]["c" + std::to_string(i)] = "2026-05-01T00:00:00Z";
  std::filesystem::create_directories(dir.path() / "data");
  std::ofstream(dir.path() / "data" / "uiprefs.json") << jsonText(file);
  UIPrefs p = *uiUpdate(patch(R"({"dismiss":" hello:v1 "})"));
  EXPECT_EQ(p.dismissed["hello:v1"], "2026-05-14T06:30:00Z");
  ASSERT_EQ(p.dismissed.size(), 500u);
  p = *uiUpdate(patch(R"({"dismiss":"one-more"})"));
  EXPECT_EQ(p.dismissed.size(), 500u);
  EXPECT_FALSE(p.dismissed.contains("one-more"));

  // 31 days later every dismissal is gone at the next load.
  setClock(*parseRFC3339("2026-06-14T06:30:01Z"));
  resetUIPrefsForTest();
  EXPECT_TRUE(uiGet().dismissed.empty());
}

TEST_F(PrefsTest, SeenIsKeptInTheFileButNeverSent) {
  std::filesystem::create_directories(dir.path() / "data");
  std::ofstream(dir.path() / "data" / "uiprefs.json")
      << R"({"role":"ce","seen":{"crew":{"at":5,"ids":{"a":4}}},"collapsed":true,)"
         R"("dismissed":{"old":"2026-04-01T00:00:00Z","bad":"yesterday","new":"2026-05-13T00:00:00Z"}})";
  UIPrefs p = uiGet();
  EXPECT_EQ(p.role, "ce");
  EXPECT_EQ(p.seen["crew"].at, 5);
  EXPECT_EQ(p.dismissed.size(), 1u);  // the old and the unreadable ones are dropped
  EXPECT_TRUE(p.dismissed.contains("new"));
  const Json pub = uiPublic(*uiUpdate(patch(R"({"moreOpen":true})")));
  EXPECT_FALSE(pub.contains("seen"));
  EXPECT_EQ(pub["collapsed"], true);
  EXPECT_EQ(pub["moreOpen"], true);
  EXPECT_NE(fileText().find("\"seen\""), std::string::npos);
}

}  // namespace
}  // namespace brinmar
