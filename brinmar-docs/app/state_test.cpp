#include "app/state.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "app/seams.h"
#include "app/testroot.h"
#include "fill/keys.h"
#include "platform/log.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

class StateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = freshTestRoot();
    data = dataDir();
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setLogSink([this](std::string_view m) { logs.emplace_back(m); });
  }
  void TearDown() override {
    setLogSink(nullptr);
    ::unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  Json settingsFile() { return *jsonParse(readText(data + "/settings.json")); }
  std::string root, data;
  std::vector<std::string> logs;
};

TEST_F(StateTest, SettingsDefaultToTheTable) {
  auto a = newApp();
  Json j = a->set;
  EXPECT_EQ(jsonText(j),
            R"({"dateStyle":"auto","dateDefault":"dd-Mmm-yyyy","timeStyle":"HH:MM","mailDir":"",)"
            R"("mailImport":true,"outDir":"","nameSuffix":true,"learn":true,"ai":{"enabled":false,)"
            R"("key":"","model":"claude-sonnet-5-5","baseUrl":"","images":false,"priceIn":2,)"
            R"("priceOut":10,"timeoutSec":45},"linkKbps":2000,"tariffPerMB":0,)"
            R"("currency":"USD","legacyMode":"same","updated":"0001-01-01T00:00:00Z"})");
}

TEST_F(StateTest, NormalizeRepairsStoredSettings) {
  struct Case {
    std::string file;
    std::string member;  // JSON pointer into the loaded settings
    Json want;
  };
  const Case cases[] = {
      {R"({"ai":{"timeoutSec":900}})", "/ai/timeoutSec", 45},
      {R"({"ai":{"timeoutSec":300}})", "/ai/timeoutSec", 300},
      {R"({"ai":{"timeoutSec":900}})", "/ai/model", "claude-sonnet-5-5"},  // defaults kept
      {R"({"legacyMode":"X"})", "/legacyMode", "same"},
      {R"({"legacyMode":"x"})", "/legacyMode", "x"},
      {R"({"dateStyle":"","currency":""})", "/dateStyle", "auto"},
      {R"({"ai":{"priceIn":0,"priceOut":-1}})", "/ai/priceOut", 10.0},
      {R"({"linkKbps":-5,"tariffPerMB":-2})", "/linkKbps", 2000},
      {R"({"linkKbps":-5,"tariffPerMB":-2})", "/tariffPerMB", -2.0},  // left as it is
      {R"({"LEARN":false})", "/learn", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.member);
    writeText(data + "/settings.json", c.file);
    auto a = newApp();
    Json j = a->set;
    EXPECT_EQ(j.at(Json::json_pointer(c.member)), c.want);
  }
}

TEST_F(StateTest, TheAIKeyIsStoredOnlyProtected) {
  {
    auto a = newApp();
    a->set.ai.key = "sk-test-0123456789abcdef";
    ASSERT_TRUE(saveSettings(*a));
    EXPECT_EQ(a->set.ai.key, "sk-test-0123456789abcdef") << "memory keeps the plain key";
  }
  const std::string text = readText(data + "/settings.json");
  EXPECT_EQ(text.find("0123456789abcdef"), std::string::npos);
  Json j = settingsFile();
  EXPECT_EQ(j["ai"]["key"], "");
  ASSERT_TRUE(j["ai"]["keyEnc"].get<std::string>().starts_with("dpapi:"));

  auto b = newApp();
  EXPECT_EQ(b->set.ai.key, "sk-test-0123456789abcdef");
  EXPECT_EQ(b->set.ai.keyEnc, "");

  b->set.ai.key.clear();
  ASSERT_TRUE(saveSettings(*b));
  EXPECT_FALSE(settingsFile()["ai"].contains("keyEnc"));
}

TEST_F(StateTest, AKeyThatCannotBeOpenedIsKeptUntilANewOneIsTyped) {
  // Protected under another user's key: it cannot be opened here, and must not be lost.
  {
    auto a = newApp();
    a->set.ai.key = "sk-other-machine-0123456789";
    ASSERT_TRUE(saveSettings(*a));
  }
  const std::string stored = settingsFile()["ai"]["keyEnc"];
  ASSERT_TRUE(stored.starts_with("dpapi:"));
  ::setenv("XDG_CONFIG_HOME", (root + "/other-user").c_str(), 1);

  auto b = newApp();
  EXPECT_EQ(b->set.ai.key, "");
  b->set.dateStyle = "iso";  // any other change of the settings
  ASSERT_TRUE(saveSettings(*b));
  EXPECT_EQ(settingsFile()["ai"]["keyEnc"], stored);
  EXPECT_EQ(settingsFile()["dateStyle"], "iso");

  b->set.ai.key = "sk-typed-here-0123456789";
  ASSERT_TRUE(saveSettings(*b));
  const std::string typed = settingsFile()["ai"]["keyEnc"];
  EXPECT_NE(typed, stored);
  EXPECT_EQ(newApp()->set.ai.key, "sk-typed-here-0123456789");
}

TEST_F(StateTest, AFailedProtectionWritesNoKey) {
  writeText(root + "/notafolder", "x");
  ::setenv("XDG_CONFIG_HOME", (root + "/notafolder").c_str(), 1);
  auto a = newApp();
  a->set.ai.key = "sk-secret-value-123456";
  ASSERT_TRUE(saveSettings(*a));
  EXPECT_EQ(readText(data + "/settings.json").find("sk-secret"), std::string::npos);
  Json j = settingsFile();
  EXPECT_EQ(j["ai"]["key"], "");
  EXPECT_FALSE(j["ai"].contains("keyEnc"));
  EXPECT_EQ(a->set.ai.key, "sk-secret-value-123456");
}

TEST(MaskKey, ShowsAtMostTheLastFourOfLongKeys) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"abcde", "••••"},
      {"0123456789abcdef", "••••"},  // 16 characters: nothing of it
      {"0123456789abcdefghi", "••••"},
      {"0123456789abcdefghij", "••••ghij"},
      {"sk-ant-api03-0123456789-XYZW", "••••XYZW"},
      {"ключ-ключ-ключ-ключ-ключ", "••••ключ"},  // characters, not bytes
  };
  for (const auto& [key, want] : cases) EXPECT_EQ(maskKey(key), want) << key;
}

TEST_F(StateTest, LoadsDocumentsAndSetsDamagedOrUnsafeRecordsAside) {
  writeText(data + "/docs/0123456789abcdef.json",
            R"({"id":"0123456789abcdef","name":"Crew list.docx","format":"docx"})");
  writeText(data + "/docs/aaaa.json", R"({"id":"../../etc","name":"evil"})");
  writeText(data + "/docs/bbbb.json", R"({"id":"","name":"no id"})");
  writeText(data + "/docs/cccc.json", R"({"id":"cccc","name":)");  // cut short
  writeText(data + "/files/cccc/orig.pdf", "%PDF");
  auto a = newApp();
  ASSERT_EQ(a->docs.size(), 1u);
  EXPECT_EQ(a->docs.begin()->second.name, "Crew list.docx");
  EXPECT_EQ(logs.size(), 3u);
  for (const char* f : {"aaaa.json", "bbbb.json", "cccc.json"}) {
    EXPECT_FALSE(fs::exists(data + "/docs/" + f)) << f;
    bool aside = false;
    for (const auto& e : fs::directory_iterator(data + "/docs"))
      aside |= e.path().filename().string().starts_with(std::string(f) + ".broken-");
    EXPECT_TRUE(aside) << f;
  }
  EXPECT_TRUE(fs::exists(data + "/files/cccc/orig.pdf")) << "a damaged record keeps its files";
}

TEST_F(StateTest, SavesDocumentRecordsInTheirShape) {
  auto a = newApp();
  Doc d{.id = "0123456789abcdef", .name = "a.pdf", .ext = ".pdf", .format = "pdf-form"};
  d.audit.push_back(Audit{.at = *parseClock("2025-03-14"), .action = "save"});
  ASSERT_TRUE(saveDoc(*a, d));
  EXPECT_EQ(readText(data + "/docs/0123456789abcdef.json"),
            "{\n  \"id\": \"0123456789abcdef\",\n  \"name\": \"a.pdf\",\n  \"ext\": \".pdf\",\n"
            "  \"format\": \"pdf-form\",\n  \"size\": 0,\n"
            "  \"added\": \"0001-01-01T00:00:00Z\",\n  \"batch\": \"\",\n  \"fields\": [],\n"
            "  \"tables\": [],\n  \"fromMemory\": false,\n  \"dateFmt\": \"\",\n"
            "  \"counts\": {\n    \"green\": 0,\n    \"yellow\": 0,\n    \"red\": 0,\n"
            "    \"skip\": 0,\n    \"total\": 0\n  },\n  \"audit\": [\n    {\n"
            "      \"at\": \"2025-03-14T00:00:00Z\",\n      \"action\": \"save\"\n    }\n  ],\n"
            "  \"ms\": 0\n}");
  Doc bad{.id = "../x"};
  EXPECT_EQ(saveDoc(*a, bad).error().code, "bad_id");
  EXPECT_FALSE(fs::exists(data + "/x.json"));
  EXPECT_EQ(logs.back(), "save doc ../x: bad id");
}

TEST_F(StateTest, FilledFieldsAndTablesReadBackUnchanged) {
  const std::string stored = R"({"id":"0123456789abcdef","fields":[
    {"id":"d2:0","label":"Name of vessel","section":"Ship","kind":"choice","opts":["A","B"],
     "hint":"dd.mm.yyyy","existing":"x","keyHint":"vessel.name","hintSc":0.5,"order":3,"max":10,
     "key":"vessel.name","value":"NORDIC STAR","conf":"green","learned":true,"why":"dict",
     "src":"manual","score":0.99,"cands":[{"key":"vessel.name","score":0.99,"via":"dict",
     "syn":"name of vessel"}],"remember":true,"edited":true,"fmt":"f","aiKey":"k","first":"v",
     "from":"crew list"}],
    "tables":[{"id":"t0","kind":"crew","title":"Crew","headers":["Name"],"rows":3,"order":4,
     "cols":[{"header":"Name","key":"crew.full_name","score":1,"learned":false,"edited":true}],
     "data":[["SMITH John"]],"src":"mail","conf":"green","learned":true,"addRows":1,
     "remember":true}]})";
  Doc d = brinmar::Json::parse(stored).get<Doc>();
  ASSERT_EQ(d.fields.size(), 1u);
  EXPECT_EQ(d.fields[0].cands.at(0).syn, "name of vessel");
  EXPECT_EQ(d.tables.at(0).cols.at(0).key, "crew.full_name");
  const brinmar::Json in = brinmar::Json::parse(stored);
  const brinmar::Json out = d;
  EXPECT_EQ(out["fields"], in["fields"]);
  EXPECT_EQ(out["tables"], in["tables"]);
}

TEST_F(StateTest, PathsOfADocument) {
  Doc pdf{.id = "0123456789abcdef", .ext = ".PDF"};
  EXPECT_EQ(*origPath(pdf), data + "/files/0123456789abcdef/orig.pdf");
  EXPECT_EQ(*workPath(pdf), *origPath(pdf));
  Doc xls{.id = "0123456789abcdef", .ext = ".xls", .legacy = "xls"};
  EXPECT_EQ(*workPath(xls), data + "/files/0123456789abcdef/work.xlsx");
  EXPECT_TRUE(fs::is_directory(data + "/files/0123456789abcdef"));
  for (const char* id : {"", "..", "a/b", "ABC", "a b"}) EXPECT_FALSE(docDir(id)) << id;
  EXPECT_FALSE(origPath(Doc{.id = "abc", .ext = "/../../x"}));
}

TEST_F(StateTest, PendingCountsOnlyOpenForms) {
  auto a = newApp();
  auto add = [&](std::string id, std::string format, bool fields, bool saved) {
    Doc d{.id = id, .format = format};
    if (fields) d.fields.push_back(Field{});
    if (saved) d.savedAt = now();
    a->docs[id] = d;
  };
  add("a", "docx", true, false);  // counted
  add("b", "docx", true, true);   // saved
  add("c", "scan", true, false);
  add("d", "legacy", true, false);
  add("e", "unsupported", true, false);
  add("f", "pdf-form", false, false);  // nothing to fill
  EXPECT_EQ(pendingCount(*a), 1);
  a->docs["f"].tables.push_back(Table{});
  EXPECT_EQ(pendingCount(*a), 2);
}

TEST_F(StateTest, ResetAllStartsOverButKeepsBackups) {
  {
    auto a = newApp();
    const std::string key = a->ship.AddCustom("Agent's PIN", "manual");
    EXPECT_EQ(key, "custom.agent_s_pin");
    EXPECT_TRUE(keyDef(key));
    a->ship.Set(key, "  1234 ", "manual");
    ASSERT_TRUE(saveShip(*a));
    ASSERT_TRUE(saveShip(*a));  // leaves a backup
    ASSERT_TRUE(saveDoc(*a, Doc{.id = "abc"}));
    a->docs["abc"] = Doc{.id = "abc"};
    resetAll(*a);
    EXPECT_FALSE(keyDef(key));
    EXPECT_TRUE(a->docs.empty());
    EXPECT_TRUE(a->ship.vals.empty());
  }
  EXPECT_FALSE(fs::exists(data + "/shipfile.json"));
  EXPECT_FALSE(fs::exists(data + "/docs"));
  EXPECT_FALSE(fs::is_empty(data + "/backups"));
  auto b = newApp();
  EXPECT_TRUE(b->docs.empty());
}

TEST_F(StateTest, ShipFileKeepsMembersItDoesNotModel) {
  writeText(data + "/shipfile.json",
            R"({"vals":{"vessel.name":{"v":"Aurora","src":"manual","at":"2025-01-01T00:00:00Z"},)"
            R"("vessel.imo":{"v":"  ","src":"manual","at":"2025-01-01T00:00:00Z"}},)"
            R"("crew":[{"family":"Ivanov"}],"mail":{"at":"2025-01-02T00:00:00Z",)"
            R"("vals":{"voyage.port":{"v":"Rotterdam","src":"mail","at":"2025-01-02T00:00:00Z"}},)"
            R"("groups":[1]}})");
  auto a = newApp();
  EXPECT_EQ(a->ship.vals.count("vessel.imo"), 0u) << "blank values are dropped";
  EXPECT_EQ(a->ship.Get("voyage.port").v, "Rotterdam");
  EXPECT_EQ(a->ship.Get("voyage.port").src, "mail");
  a->ship.mail->crew.resize(2);
  a->ship.mail->ports.resize(1);
  const MailInfo info = mailInfo(*a);
  EXPECT_EQ(info.keys, 1);
  EXPECT_EQ(info.crew, 2);
  EXPECT_EQ(info.ports, 1);
  EXPECT_EQ(info.certs, 0);
  ASSERT_TRUE(saveShip(*a));
  Json j = *jsonParse(readText(data + "/shipfile.json"));
  EXPECT_EQ(j["crew"][0]["family"], "Ivanov");
  EXPECT_EQ(j["mail"]["groups"][0], 1);
  EXPECT_EQ(j["vals"]["vessel.name"]["v"], "Aurora");
}

TEST(Slug, MakesKeyNames) {
  EXPECT_EQ(slug("  Agent's PIN (No.) "), "agent_s_pin_no");
  EXPECT_EQ(slug("ETA—Port 2"), "eta_port_2");
  const std::string s = slug("Имя");
  EXPECT_TRUE(s.starts_with("field_")) << s;
  EXPECT_EQ(s.size(), 12u);
}

}  // namespace
}  // namespace brinmar::docs
