#include "app/store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/testroot.h"
#include "fill/learn.h"
#include "platform/log.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

struct Rec {
  std::string name = "default";
  int count = 7;
  std::map<std::string, std::string> tags;
};
BRINMAR_JSON(Rec, name, count, tags)

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    out.push_back(it->path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = freshTestRoot();
    data = dataDir();
    setLogSink([this](std::string_view m) { logs.emplace_back(m); });
  }
  void TearDown() override {
    setLogSink(nullptr);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string root, data;
  std::vector<std::string> logs;
};

TEST_F(StoreTest, SavesSortedEscapedTextAndLoadsOverDefaults) {
  Rec r{.name = "<a&b>", .count = 3, .tags = {{"zeta", "1"}, {"alpha", "2"}}};
  ASSERT_TRUE(saveJSON("rec.json", r));
  EXPECT_EQ(readText(data + "/rec.json"),
            "{\n  \"name\": \"\\u003ca\\u0026b\\u003e\",\n  \"count\": 3,\n  \"tags\": {\n"
            "    \"alpha\": \"2\",\n    \"zeta\": \"1\"\n  }\n}");
  EXPECT_EQ(fs::status(data).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(fs::status(data + "/rec.json").permissions() & fs::perms::all, fs::perms(0600));

  writeText(data + "/part.json", R"({"NAME": "x"})");  // member case ignored, count absent
  Rec got;
  EXPECT_TRUE(loadJSON("part.json", got));
  EXPECT_EQ(got.name, "x");
  EXPECT_EQ(got.count, 7);

  Rec missing;
  EXPECT_FALSE(loadJSON("absent.json", missing));
  EXPECT_EQ(missing.name, "default");
}

TEST_F(StoreTest, BackupsEverySaveOfAReadableFileExceptDocumentRecords) {
  ASSERT_TRUE(saveJSON("settings.json", Rec{.name = "one"}));
  EXPECT_TRUE(filesIn(data + "/backups").empty()) << "a first save has nothing to back up";
  ASSERT_TRUE(saveJSON("settings.json", Rec{.name = "two"}));
  auto b = filesIn(data + "/backups");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_TRUE(b[0].starts_with("settings-")) << b[0];
  EXPECT_NE(readText(data + "/backups/" + b[0]).find("\"one\""), std::string::npos);

  ASSERT_TRUE(saveJSON("docs/0123456789abcdef.json", Rec{}));
  ASSERT_TRUE(saveJSON("docs/0123456789abcdef.json", Rec{.count = 1}));
  EXPECT_EQ(filesIn(data + "/backups").size(), 1u) << "document records have no backups";
  EXPECT_FALSE(fs::exists(data + "/docs/0123456789abcdef.json.tmp"));
}

TEST_F(StoreTest, PrunesToTheNewestThirtyOfOneStoreOnly) {
  const std::string bdir = sub(data, "backups");
  for (int i = 0; i < 30; ++i)
    writeText(fmt::format("{}/settings-20200101-0000{:02d}.000.json", bdir, i), "{}");
  writeText(bdir + "/settings-x-20200101-000000.000.json", "{}");  // another store's backup
  writeText(bdir + "/settings-notes.json", "{}");                  // not a backup at all
  writeText(data + "/settings.json", "{}");
  ASSERT_TRUE(saveJSON("settings.json", Rec{}));
  const auto names = filesIn(bdir);
  EXPECT_EQ(names.size(), 32u);
  EXPECT_EQ(std::count(names.begin(), names.end(), "settings-20200101-000000.000.json"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "settings-20200101-000001.000.json"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "settings-x-20200101-000000.000.json"), 1);
}

TEST_F(StoreTest, RepairsADamagedStoreFromTheNewestReadableBackup) {
  const std::string bdir = sub(data, "backups");
  writeText(bdir + "/shipfile-20240101-000000.000.json", R"({"name": "older"})");
  writeText(bdir + "/shipfile-20240102-000000.000.json", R"({"name": "newer"})");
  writeText(bdir + "/shipfile-20240103-000000.000.json", "  \n");  // newest, unreadable
  writeText(data + "/shipfile.json", " \n\t ");                    // white space only
  Rec r;
  ASSERT_TRUE(loadJSON("shipfile.json", r));
  EXPECT_EQ(r.name, "newer");
  EXPECT_NE(readText(data + "/shipfile.json").find("newer"), std::string::npos);
  const auto names = filesIn(data);
  EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& n) {
    return n.starts_with("shipfile.json.broken-");
  }));
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0],
            "store: shipfile.json was damaged — restored from shipfile-20240102-000000.000.json");
}

TEST_F(StoreTest, DamagedStoreWithoutBackupKeepsTheCallersValue) {
  // The first member decodes, the second has the wrong type: nothing may be installed.
  writeText(data + "/learning.json", R"({"name": "half", "count": "many"})");
  Rec r{.name = "prepared"};
  EXPECT_FALSE(loadJSON("learning.json", r));
  EXPECT_EQ(r.name, "prepared");
  EXPECT_EQ(r.count, 7);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0], "store: learning.json was damaged and no backup could be read");
  EXPECT_FALSE(fs::exists(data + "/learning.json"));

  writeText(data + "/list.json", "[1, 2]");  // valid JSON of the wrong shape is damage too
  EXPECT_FALSE(loadJSON("list.json", r));
  EXPECT_EQ(r.name, "prepared");
}

TEST_F(StoreTest, DamagedDocumentRecordIsNeverFilledFromAnotherStoresBackups) {
  // Document records have no backups; a store whose base name equals the id has.
  const std::string bdir = sub(data, "backups");
  writeText(bdir + "/learning-20240101-000000.000.json", R"({"name": "learned"})");
  writeText(data + "/docs/learning.json", "{cut off");
  Rec r{.name = "prepared"};
  EXPECT_FALSE(loadJSON("docs/learning.json", r));
  EXPECT_EQ(r.name, "prepared");
  EXPECT_FALSE(fs::exists(data + "/docs/learning.json"));
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0], "store: docs/learning.json was damaged and no backup could be read");
}

TEST_F(StoreTest, RefusesStoreNamesOutsideTheDataFolder) {
  for (const char* name : {"../evil.json", "/etc/x.json", "docs/../../x.json", "a/b/c.json", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(saveJSON(name, Rec{}));
    Rec r;
    EXPECT_FALSE(loadJSON(name, r));
  }
}

TEST_F(StoreTest, LogsEveryFailedSave) {
  std::filesystem::create_directories(dataDir() + "/learning.json.tmp");  // the write fails
  const Status st = saveJSON("learning.json", Rec{});
  ASSERT_FALSE(st);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0], "store: save learning.json: " + st.error().text());
}

// A learning store of every kind of member: texts with escapes and UTF-8, empty and left-out
// members, tables, loose entries, synonyms and answers; over 256 KiB of text, so its template
// list is read and decoded on several threads.
LearnStore generatedLearning() {
  const char* const texts[] = {"Port of call", "Name of ship / Имя судна", "Tab\there \"q\" <b>&",
                               "\\back\\slash", "line\nbreak\u2028", "✓ 𝄞", ""};
  const Time at = Time::fromUnix(1772000000);
  LearnStore s;
  for (int t = 0; t < 80; ++t) {
    Template tpl{.id = fmt::format("t{:03d}", t),
                 .name = fmt::format("Form {}.docx", t),
                 .title = t % 3 ? "" : texts[t % 7],
                 .files = {fmt::format("Form {}.docx", t)},
                 .format = t % 2 ? "d" : "x",
                 .fp = fmt::format("{:016x}", uint64_t(t) * 0x9E3779B97F4A7C15ull),
                 .dateFmt = t % 4 ? "" : "dd.mm.yyyy",
                 .added = at,
                 .updated = at.add(std::chrono::seconds(t)),
                 .uses = t * 3 - 7,
                 .deleted = t % 5 == 0,
                 .fleet = t % 7 == 0};
    for (int e = 0; e < 12; ++e) {
      TplEntry en{.label = fmt::format("{} {}", texts[(t + e) % 7], e),
                  .key = e % 4 ? "vessel.name" : "",
                  .skip = e % 6 == 0,
                  .constText = e % 5 ? "" : texts[e % 7],
                  .src = e % 3 ? "auto" : "master",
                  .at = at};
      tpl.labels.push_back(en.label);
      (e % 4 ? tpl.map : tpl.loose).emplace(fmt::format("p{}|{}|{}", e % 3, e, en.label), en);
    }
    tpl.tables["crew"] = TplTable{.headers = {"Name", "Rank"}, .keys = {"crew.name", ""}, .at = at};
    s.templates.push_back(std::move(tpl));
  }
  for (int i = 0; i < 20; ++i) {
    s.synonyms.push_back({.id = fmt::format("s{}", i), .label = texts[i % 7], .key = "voyage.eta",
                          .src = "master", .at = at, .uses = i});
    s.answers.push_back({.id = fmt::format("a{}", i), .label = texts[(i + 3) % 7],
                         .value = texts[i % 7], .from = "questionnaire", .at = at});
  }
  return s;
}

TEST_F(StoreTest, LearningStoreReadsAndWritesTheSameBytesAsTheLibrary) {
  const LearnStore made = generatedLearning();
  const std::string text = *storeText(made);
  ASSERT_TRUE(saveJSON("learning.json", made));
  EXPECT_EQ(readText(data + "/learning.json"), text);
  // The bytes the library writes itself, with the store's HTML escapes.
  std::string lib = Json(made).dump(2, ' ', false, Json::error_handler_t::replace);
  for (auto [from, to] : {std::pair{"<", "\\u003c"}, {">", "\\u003e"}, {"&", "\\u0026"},
                          {"\u2028", "\\u2028"}})
    for (size_t at = lib.find(from); at != lib.npos; at = lib.find(from, at + 1))
      lib.replace(at, std::string_view(from).size(), to);
  EXPECT_EQ(text, lib);

  // Read back, by the store and by the library's parser, it writes the same bytes again.
  LearnStore loaded, byLibrary;
  ASSERT_TRUE(loadJSON("learning.json", loaded));
  EXPECT_EQ(*storeText(loaded), text);
  from_json(Json::parse(text), byLibrary);
  EXPECT_EQ(*storeText(byLibrary), text);

  // The next save keeps these bytes as its backup.
  loaded.templates.pop_back();
  ASSERT_TRUE(saveJSON("learning.json", loaded));
  const auto backups = filesIn(data + "/backups");
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(readText(data + "/backups/" + backups[0]), text);
  EXPECT_EQ(readText(data + "/learning.json"), *storeText(loaded));

  // A damaged copy is refused whole, with the library's message, and the store repaired.
  ASSERT_GT(text.size(), 256u << 10);
  // The template list's last item left open, and the list closed by a brace.
  const size_t close = text.rfind(']', text.rfind("\"synonyms\""));
  std::string unclosed = text, braced = text;
  unclosed.erase(text.rfind('}', close), 1);
  braced[close] = '}';
  for (const std::string& bad :
       {text.substr(0, text.size() / 2), text + ",", "\xEF" + text, unclosed, braced}) {
    std::string why;
    EXPECT_FALSE(jsonParse(bad, &why));
    try {
      (void)Json::parse(bad);
      ADD_FAILURE() << "the library reads it";
    } catch (const Json::exception& e) {
      EXPECT_EQ(why, e.what());
    }
    writeText(data + "/learning.json", bad);
    LearnStore repaired;
    ASSERT_TRUE(loadJSON("learning.json", repaired));
    EXPECT_EQ(*storeText(repaired), text);  // from the backup
  }
  // So is one whose template far down the list does not decode.
  std::string wrong = text;
  const size_t uses = wrong.find("\"uses\": ", wrong.find("\"t070\""));
  ASSERT_NE(uses, std::string::npos);
  wrong.insert(uses + 8, "\"x\", \"was\": ");
  ASSERT_TRUE(jsonParse(wrong));
  writeText(data + "/learning.json", wrong);
  LearnStore repaired;
  ASSERT_TRUE(loadJSON("learning.json", repaired));
  EXPECT_EQ(*storeText(repaired), text);
}

TEST(HumanSize, WritesSizesForPeople) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0 B"},           {1023, "1023 B"},    {1024, "1 KB"},         {1536, "2 KB"},
      {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {1073741824, "1.0 GB"}, {5368709120, "5.0 GB"},
  };
  for (auto [n, want] : cases) EXPECT_EQ(humanSize(n), want) << n;
}

}  // namespace
}  // namespace brinmar::docs
