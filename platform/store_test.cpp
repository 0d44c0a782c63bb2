#include "platform/store.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "platform/files.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"
#include "platform/test_log.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::IsEmpty;

std::string folder;  // the folder of the test policy
std::string folderNow() { return folder; }
std::mutex testMu;
const StorePolicy kTest{.dir = &folderNow, .mu = &testMu};
StoreOrder testOrder;
const StorePolicy kOrdered{.dir = &folderNow, .mu = &testMu, .order = &testOrder};

// The local wall-clock stamp of `t`, as the store names backups ("20250314-093005.123") and
// broken copies (without the milliseconds).
std::string stampAt(std::chrono::system_clock::time_point t, bool millis) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch());
  const std::string secs =
      fmt::format("{:%Y%m%d-%H%M%S}", fmt::localtime(std::chrono::system_clock::to_time_t(t)));
  return millis ? fmt::format("{}.{:03d}", secs, ms.count() % 1000) : secs;
}

// Every file in `dir` with the given prefix and its bytes, by name.
std::map<std::string, std::string> filesOf(const std::string& dir, std::string_view prefix) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string n = e.path().filename();
    if (n.starts_with(prefix)) out[n] = readFile(e.path()).value_or("<unreadable>");
  }
  return out;
}

// The path behind an open descriptor.
std::string pathOf(int fd) {
  std::error_code ec;
  return fs::read_symlink(fmt::format("/proc/self/fd/{}", fd), ec).string();
}

class PlatformStore : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = dir.path().string();
    env.set("BRINMAR_STANDIN", nullptr);
  }
  void TearDown() override { setFsyncForTest(nullptr); }

  TestDir dir{"pstore"};
  EnvGuard env;
  LogCapture log;
};

TEST_F(PlatformStore, SweepRemovesOnlyLeftoverTemporariesOfTheNamedFolders) {
  ASSERT_TRUE(makeDirs(folder + "/backups", 0700));
  ASSERT_TRUE(makeDirs(folder + "/docs", 0700));
  ASSERT_TRUE(makeDirs(folder + "/files", 0700));
  for (const char* name : {"rec.json.tmp", "rec.json", "backups/rec-1.json.tmp", "docs/d.json.tmp",
                           "docs/d.json", "files/0123456789abcdef.tmp", ".tmp", "tmp"})
    std::ofstream(folder + "/" + name) << "x";
  storeSweepTemps(kTest, {"", "backups", "docs", "missing"});
  for (const char* gone : {"rec.json.tmp", "backups/rec-1.json.tmp", "docs/d.json.tmp"})
    EXPECT_FALSE(fs::exists(folder + "/" + gone)) << gone;
  // Saved files, a folder the store does not write through temporaries, and names that are
  // only the suffix stay.
  for (const char* kept : {"rec.json", "docs/d.json", "files/0123456789abcdef.tmp", ".tmp", "tmp"})
    EXPECT_TRUE(fs::exists(folder + "/" + kept)) << kept;
  auto lines = log.take();
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "store: removed backups/rec-1.json.tmp, left by an interrupted save",
                       "store: removed docs/d.json.tmp, left by an interrupted save",
                       "store: removed rec.json.tmp, left by an interrupted save"}));
}

TEST_F(PlatformStore, SavesInOneStepKeepEveryBackupInTheirOrder) {
  // The names of the current half second are taken already, as by saves a moment ago.
  const std::string backups = folder + "/backups";
  ASSERT_TRUE(makeDirs(backups, 0700));
  const auto start = std::chrono::system_clock::now();
  std::set<std::string> taken;
  for (int ms = 0; ms < 500; ++ms) {
    const std::string name = "rec-" + stampAt(start + std::chrono::milliseconds(ms), true);
    if (taken.insert(name).second) std::ofstream(backups + "/" + name + ".json") << "taken";
  }
  ASSERT_TRUE(storeSave(kTest, "rec.json", "v1"));
  ASSERT_TRUE(storeSave(kTest, "rec.json", "v2"));
  ASSERT_TRUE(storeSave(kTest, "rec.json", "v3"));

  const auto kept = filesOf(backups, "rec-");
  ASSERT_EQ(kept.size(), 30u);  // pruned to the 30 newest, ours the newest two
  auto it = kept.rbegin();
  EXPECT_EQ(it->second, "v2");
  EXPECT_EQ((++it)->second, "v1");
  for (++it; it != kept.rend(); ++it) EXPECT_EQ(it->second, "taken") << it->first;
  EXPECT_THAT(log.take(), IsEmpty());
}

TEST_F(PlatformStore, DamageWithinOneSecondKeepsEveryBrokenCopy) {
  // The broken-copy names of this second and the next are taken by earlier damage.
  const auto start = std::chrono::system_clock::now();
  for (int s = 0; s < 2; ++s)
    ASSERT_TRUE(writeSync(
        folder + "/rec.json.broken-" + stampAt(start + std::chrono::seconds(s), false), "earlier"));
  auto refuse = [](std::string_view) { return false; };
  for (const char* damage : {"{cut", "{cut again"}) {
    ASSERT_TRUE(writeSync(folder + "/rec.json", damage));
    EXPECT_FALSE(storeLoad(kTest, "rec.json", refuse));
  }
  std::multiset<std::string> bytes;
  for (const auto& [name, text] : filesOf(folder, "rec.json.broken-")) {
    EXPECT_THAT(name, ::testing::MatchesRegex(R"(rec\.json\.broken-[0-9]{8}-[0-9]{6})"));
    bytes.insert(text);
  }
  EXPECT_EQ(bytes, (std::multiset<std::string>{"earlier", "earlier", "{cut", "{cut again"}));
}

TEST_F(PlatformStore, SavesAndNewFilesAreFlushedWithTheirFolderBeforeSuccess) {
  std::vector<std::string> synced;
  std::string failOn;  // a path whose flush fails
  setFsyncForTest([&](int fd) {
    const std::string p = pathOf(fd);
    synced.push_back(p);
    return p == failOn ? EIO : 0;
  });
  ASSERT_TRUE(storeSave(kTest, "rec.json", "one"));
  ASSERT_TRUE(storeSave(kTest, "rec.json", "two"));  // with a backup
  EXPECT_THAT(synced, Contains(folder + "/rec.json.tmp"));
  EXPECT_THAT(synced, Contains(folder));
  EXPECT_THAT(synced, Contains(folder + "/backups"));
  synced.clear();
  // A folder made for the save is flushed in its parent too.
  ASSERT_TRUE(storeSave(kTest, "docs/a.json", "x"));
  EXPECT_THAT(synced, Contains(folder + "/docs"));
  EXPECT_THAT(synced, Contains(folder));
  synced.clear();
  ASSERT_EQ(writeNew(folder + "/draft.eml", "mail"), 0);
  EXPECT_EQ(synced, (std::vector<std::string>{folder + "/draft.eml", folder}));

  // A flush that fails is a failed save or write, never a success.
  struct Case {
    std::string why, failOn;
  };
  const Case cases[] = {
      {"the file", folder + "/rec.json.tmp"},
      {"its folder", folder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    failOn = c.failOn;
    auto st = storeSave(kTest, "rec.json", "three " + c.why);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().code, "write_fail");
  }
  failOn = folder + "/new.eml";
  EXPECT_EQ(writeNew(folder + "/new.eml", "mail"), EIO);
  EXPECT_FALSE(fs::exists(folder + "/new.eml"));  // no file that may not last
  failOn = folder;
  EXPECT_EQ(writeNew(folder + "/other.eml", "mail"), EIO);
  EXPECT_FALSE(fs::exists(folder + "/other.eml"));
}

TEST_F(PlatformStore, LateSavesLandInTheOrderOfTheirTicketsAndNeverUndoARemoval) {
  const std::string file = folder + "/rec.json";
  auto text = [&]() -> std::string {
    return fs::exists(file) ? readFile(file).value_or("<unreadable>") : "<none>";
  };
  // Two copies taken in turn, the later one saved first: the earlier one is dropped.
  StoreTicket early = storeTicket(kOrdered, "rec.json"), late = storeTicket(kOrdered, "rec.json");
  ASSERT_TRUE(storeSaveAt(kOrdered, std::move(late), "v2"));
  ASSERT_TRUE(storeSaveAt(kOrdered, std::move(early), "v1"));
  EXPECT_EQ(text(), "v2");
  // A plain save is always the newest.
  StoreTicket before = storeTicket(kOrdered, "rec.json");
  ASSERT_TRUE(storeSave(kOrdered, "rec.json", "v3"));
  ASSERT_TRUE(storeSaveAt(kOrdered, std::move(before), "v-old"));
  EXPECT_EQ(text(), "v3");

  // A removal, before the save or while it writes, drops a copy taken earlier; a ticket taken
  // after the removal lands.
  enum When { kBefore, kWhileWriting, kDropAll };
  for (When w : {kBefore, kWhileWriting, kDropAll}) {
    SCOPED_TRACE(w);
    ASSERT_TRUE(storeSave(kOrdered, "rec.json", "saved"));
    StoreTicket t = storeTicket(kOrdered, "rec.json");
    if (w == kBefore) storeRemove(kOrdered, "rec.json");
    if (w == kDropAll) {
      storeDropLate(kOrdered);
      fs::remove(file);
    }
    if (w == kWhileWriting) {
      setFsyncForTest([&](int fd) {
        if (pathOf(fd).ends_with("rec.json.tmp")) storeRemove(kOrdered, "rec.json");
        return 0;
      });
    }
    ASSERT_TRUE(storeSaveAt(kOrdered, std::move(t), "stale"));
    setFsyncForTest(nullptr);
    EXPECT_EQ(text(), "<none>");
    EXPECT_FALSE(fs::exists(file + ".tmp"));
    ASSERT_TRUE(storeSaveAt(kOrdered, storeTicket(kOrdered, "rec.json"), "new"));
    EXPECT_EQ(text(), "new");
  }
  // Tickets given up or saved leave nothing behind.
  { StoreTicket unused = storeTicket(kOrdered, "other.json"); }
  std::lock_guard lock(testOrder.mu);
  EXPECT_TRUE(testOrder.names.empty());
}

TEST_F(PlatformStore, TheFaultSwitchFailsEverySaveAndTouchesNothing) {
  ASSERT_TRUE(storeSave(kTest, "rec.json", "before"));
  TestDir standin{"standin"};
  env.set("BRINMAR_STANDIN", standin.path().string());
  ASSERT_TRUE(storeSave(kTest, "rec.json", "no switch yet"));
  ASSERT_TRUE(writeSync((standin / std::string(kStoreFailSwitch)).string(), ""));
  (void)takeSwitchRefusals();  // another test's
  auto st = storeSave(kTest, "rec.json", "after");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "write_fail");
  EXPECT_EQ(readFile(folder + "/rec.json").value_or(""), "no switch yet");
  EXPECT_EQ(filesOf(folder + "/backups", "rec-").size(), 1u);
  EXPECT_EQ(takeSwitchRefusals(), std::vector<std::string>{"rec.json"});  // only the refused one
  EXPECT_TRUE(takeSwitchRefusals().empty());
}

}  // namespace
}  // namespace brinmar
