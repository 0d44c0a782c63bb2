/*
 * Runs newApp() over a prepared data folder and checks what is loaded, repaired, merged, written
 * back and logged. Tests that need files write them before that call, then compare both the state
 * in memory and the bytes on disk. The fixture gives each test its own folder and log capture, and
 * afterwards undoes the process-wide settings a test may have changed. The last two tests go on to
 * use the state: one saves the profile, the other switches the mail bridge's mode.
 */
#include "shell/app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>

#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "mailwork/mailwork_state.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/test_dir.h"
#include "platform/test_log.h"
#include "reports/report.h"
#include "sources/sources.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A fresh data folder per test and the log lines written meanwhile.
class AppStateTest : public ::testing::Test {
 protected:
  // The capture starts last, so a test that expects no log lines judges only what is logged after
  // the folder is in place.
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    data = (dir.path() / "data").string();
    resetDataDirForTest(data);
    ASSERT_EQ(dataDir(), data);
    capture.emplace();
  }
  // The merge function, the clock and the data folder are set outside any App and would carry over
  // into the next test. StartMergesOnePersonWrittenTwice, for one, sets no merge function and
  // would otherwise run with sameNames.
  void TearDown() override {
    capture.reset();
    setDedupeCrewForTest(nullptr);
    setClock(Time{});
    resetDataDirForTest("");
  }

  std::string file(const std::string& name) const { return data + "/" + name; }
  // A file that cannot be read gives a marker instead of an empty string, so a missing file never
  // compares equal to an empty one.
  std::string read(const std::string& name) const {
    return readFile(file(name)).value_or("<absent>");
  }
  // Makes the parent folders too, so files under work/ can be placed before the first start. A
  // failed ASSERT leaves only this helper: the test is marked failed but runs on.
  void write(const std::string& name, std::string_view bytes) {
    ASSERT_TRUE(makeDirs(fs::path(file(name)).parent_path().string(), 0700));
    ASSERT_TRUE(writeSync(file(name), bytes));
  }
  // Every *.json file directly in the data folder.
  std::vector<std::string> jsonFiles() const {
    std::vector<std::string> out;
    // The iterator does not descend, so work/att.json is not listed although a start in an empty
    // folder writes it. Its order is unspecified, hence the sort.
    for (const auto& e : fs::directory_iterator(data))
      if (e.path().extension() == ".json") out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  TestDir dir{"state"};
  std::string data;
  std::optional<LogCapture> capture;
};

TEST_F(AppStateTest, EmptyFolderGivesDefaultsAndWritesNothing) {
  auto a = newApp();
  // The expected profile is normalised as well, because the one in the App has been through that
  // step. Comparing as Json covers every field that is serialised.
  EXPECT_EQ(Json(a->profile), Json([] {
              Profile p = defaultProfile();
              p.normalize();
              return p;
            }()));
  EXPECT_EQ(Json(a->templates), Json(builtinTemplates()));
  EXPECT_THAT(reportsOf(*a).reports, IsEmpty());
  EXPECT_THAT(mailworkOf(*a).tasks, IsEmpty());
  EXPECT_THAT(crewOf(*a).crew, IsEmpty());
  EXPECT_THAT(sourcesOf(*a).sources, IsEmpty());
  EXPECT_EQ(mailOf(*a).bridge, nullptr);
  EXPECT_EQ(a->profileGen, 0);
  EXPECT_EQ(mailworkOf(*a).attDir, data + "/work/att");
  // Only the peers' key and the phone link's pairing code are made and stored at once.
  EXPECT_EQ(jsonFiles(), (std::vector<std::string>{"peer.json", "phone.json"}));
  EXPECT_THAT(capture->take(), IsEmpty());
}

// The workshop's kept set is written at start only when the set restored reads otherwise than
// the file: an unchanged file keeps its time.
TEST_F(AppStateTest, StartRewritesTheWorkshopSetOnlyWhenItChanged) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // nullopt: absent
    bool rewritten;
  };
  const Case cases[] = {
      {"the empty set as written", "[]", false},
      {"no file", std::nullopt, true},
      {"the same set written otherwise", "[ ]", true},
      {"a damaged file", "not json", true},
  };
  // Far enough in the past that a file written during the test cannot carry the same time by
  // chance.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(file("work/att.json"), ec);
    if (c.file) {
      write("work/att.json", *c.file);
      fs::last_write_time(file("work/att.json"), old);
    }
    auto a = newApp();
    // Every case ends with the same bytes, so the content cannot tell a rewrite from an untouched
    // file; only the time below can.
    EXPECT_EQ(read("work/att.json"), "[]");
    EXPECT_EQ(fs::last_write_time(file("work/att.json"), ec) != old, c.rewritten);
  }
}

TEST_F(AppStateTest, LoadsOverDefaultsAndRepairsNulls) {
  write("profile.json", R"({"vessel":"Ocean Star","scanDays":500})");
  // An empty list counts as no templates and gives the built-in ones, whereas a list with one
  // entry replaces them, as the next test shows.
  write("templates.json", "[]");
  write("tasks.json", "null");
  write("reminders.json", "null");
  write("crew.json", R"([{"id":"c1","family":"IVANOV","given":"Petr"}])");
  write("sources.json", "null");
  // Leftovers of an earlier run. No work/att.json names left.pdf, so the start drops it, and it
  // removes the crew and samples folders whole, while work/ itself must remain.
  write("work/att/left.pdf", "old");
  write("work/crew/Crew_list_draft_20260101.pdf", "old");
  write("work/samples/notes.txt", "old");

  auto a = newApp();
  EXPECT_EQ(a->profile.vessel, "Ocean Star");
  EXPECT_TRUE(a->profile.briefOn);     // absent from the file: default kept
  EXPECT_EQ(a->profile.prefix, "MV");  // likewise
  EXPECT_EQ(a->profile.scanDays, 14);  // out of range: normalised
  EXPECT_EQ(Json(a->templates), Json(builtinTemplates()));
  EXPECT_EQ(read("templates.json"), "[]");  // not written back
  EXPECT_THAT(mailworkOf(*a).tasks, IsEmpty());
  ASSERT_EQ(crewOf(*a).crew.size(), 1u);
  EXPECT_EQ(crewOf(*a).crew[0].given, "Petr");
  for (const char* sub : {"/work/crew", "/work/samples"})  // made again as needed
    EXPECT_FALSE(fs::exists(data + sub)) << sub;
  EXPECT_FALSE(fs::exists(data + "/work/att/left.pdf"));  // of no kept record
  EXPECT_TRUE(mailworkOf(*a).att.empty());
  EXPECT_TRUE(fs::is_directory(data + "/work"));
}

TEST_F(AppStateTest, TemplatesOfTheFileAreKept) {
  write("templates.json", R"([{"id":"mine","titleRu":"Моё","titleEn":"Mine","text":"Hi"}])");
  auto a = newApp();
  ASSERT_EQ(a->templates.size(), 1u);
  EXPECT_EQ(a->templates[0].id, "mine");
}

// Merges records with the same names, noting "FAMILY Given → FAMILY Given".
CrewMerge sameNames(const std::vector<CrewMember>& crew) {
  // The first record of a name stays in place with its id; later ones only add to it and leave one
  // note each, so three records alike give one member and two notes.
  CrewMerge m;
  for (const CrewMember& c : crew) {
    auto it = std::find_if(m.crew.begin(), m.crew.end(), [&](const CrewMember& k) {
      return k.family == c.family && k.given == c.given;
    });
    if (it == m.crew.end()) {
      m.crew.push_back(c);
      continue;
    }
    // Fills a gap but never replaces a number: in the test below "a" has none and takes "7001"
    // from "b".
    if (it->docNo.empty()) it->docNo = c.docNo;
    m.notes.push_back(it->family + " " + it->given + " → " + c.family + " " + c.given);
  }
  return m;
}

TEST_F(AppStateTest, DuplicateCrewIsMergedOnceWithACopyOfTheOldFile) {
  const std::string before = R"([{"id":"a","family":"IVANOV","given":"Petr"},)"
                             R"({"id":"b","family":"IVANOV","given":"Petr","docNo":"7001"},)"
                             R"({"id":"c","family":"LEE","given":"Min"}])";
  write("crew.json", before);
  setDedupeCrewForTest(sameNames);

  auto a = newApp();
  ASSERT_EQ(crewOf(*a).crew.size(), 2u);
  EXPECT_EQ(crewOf(*a).crew[0].id, "a");
  EXPECT_EQ(crewOf(*a).crew[0].docNo, "7001");
  // The copy must match the old file byte for byte, so it is compared as text and not as parsed
  // JSON.
  EXPECT_EQ(read("crew-before-dedupe.json"), before);
  // Crew data is personal, so the copy must have mode 0600: read and write for the owner, nothing
  // for others.
  EXPECT_EQ(fs::status(file("crew-before-dedupe.json")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  auto saved = jsonParse(read("crew.json"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->size(), 2u);
  EXPECT_THAT(capture->take(),
              Contains("crew: merged 1 duplicates on start: IVANOV Petr → IVANOV Petr"));

  // A second start finds nothing to merge and leaves both files alone.
  const std::string merged = read("crew.json");
  // The same merge function is still set, so this start merges nothing because the saved list
  // holds no duplicates any more. The capture was emptied above, so the last check sees this
  // start's lines alone.
  auto again = newApp();
  EXPECT_EQ(crewOf(*again).crew.size(), 2u);
  EXPECT_EQ(read("crew.json"), merged);
  EXPECT_EQ(read("crew-before-dedupe.json"), before);
  EXPECT_THAT(capture->take(), IsEmpty());
}

// Sets no merge function, so the built-in one decides. It must match "SMITH" with "Smith" and
// "John" with "J."; the first record keeps its id and gains the second's document number.
TEST_F(AppStateTest, StartMergesOnePersonWrittenTwice) {
  write("crew.json", R"([{"id":"a","family":"SMITH","given":"John","rank":"C/O"},)"
                     R"({"id":"b","family":"Smith","given":"J.","rank":"Chief Officer",)"
                     R"("dob":"1980-01-02","docNo":"123456789"}])");
  auto a = newApp();
  ASSERT_EQ(crewOf(*a).crew.size(), 1u);
  EXPECT_EQ(crewOf(*a).crew[0].id, "a");
  EXPECT_EQ(crewOf(*a).crew[0].docNo, "123456789");
  EXPECT_THAT(capture->take(),
              Contains("crew: merged 1 duplicates on start: SMITH John → Smith J."));
}

TEST_F(AppStateTest, MergeWaitsWhenTheOldFileCannotBeCopied) {
  const std::string before =
      R"([{"id":"a","family":"IVANOV","given":"Petr"},{"id":"b","family":"IVANOV","given":"Petr"}])";
  write("crew.json", before);
  // A folder in the file's place makes the write fail even for root, whom permission bits would
  // not stop.
  ASSERT_TRUE(makeDirs(file("crew-before-dedupe.json"), 0700));  // no file can be written there
  setDedupeCrewForTest(sameNames);

  auto a = newApp();
  // The copy is the only way back to the unmerged list, so when it fails both the list in memory
  // and crew.json stay as they were.
  EXPECT_EQ(crewOf(*a).crew.size(), 2u);  // nothing merged without a copy
  EXPECT_EQ(read("crew.json"), before);
  const auto logs = capture->take();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_THAT(logs[0], HasSubstr("crew: 1 duplicates not merged on start: write_fail"));
}

TEST_F(AppStateTest, ProfileSaveStampsTheClockAndRaisesTheGeneration) {
  auto frozen = parseRFC3339("2026-03-10T12:00:00Z");
  ASSERT_TRUE(frozen);
  setClock(*frozen);
  auto a = newApp();
  std::lock_guard lock(a->mu);
  ASSERT_TRUE(a->save("profile.json"));
  ASSERT_TRUE(a->save("profile.json"));
  // The count starts at 0 and rises with each save, even though nothing in the profile changed
  // between the two.
  EXPECT_EQ(a->profileGen, 2);
  EXPECT_EQ(a->profile.updated, *frozen);
  auto saved = jsonParse(read("profile.json"));
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)["updated"], "2026-03-10T12:00:00Z");
}

TEST_F(AppStateTest, BridgeIsKeptUntilTheModeChanges) {
  auto a = newApp();
  auto first = getBridge(*a);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(getBridge(*a), first);  // same mode: same bridge
  EXPECT_EQ(mailOf(*a).bmode, "auto");
  {
    // The lock covers only the change of the profile and is released before getBridge is called
    // again.
    std::lock_guard lock(a->mu);
    a->profile.outlookMode = "file";
  }
  auto second = getBridge(*a);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->Name(), "file");
  EXPECT_EQ(second->Status(false).reason, "setting");
  // The replacement is kept in its turn: only a change of mode makes a new bridge, not each call
  // after one.
  EXPECT_EQ(getBridge(*a), second);
}

}  // namespace
}  // namespace brinmar
