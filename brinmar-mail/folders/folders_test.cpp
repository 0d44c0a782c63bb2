/*
 * Checks how the ship-folder state is loaded, saved and reset, and how folder paths are tidied and
 * compared. The state tests put text into JSON files or values into the global fst, call a load,
 * save or reset, and then look at the other side. The flag fst.loaded links these steps: fload
 * reads the files only while it is false, and folderReset sets it, so a test that wants a read has
 * to clear it after a reset. The path tests do not touch that state.
 */
#include "folders/folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/store.h"
#include "platform/files.h"
#include "platform/test_dir.h"
#include "platform/test_log.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A fresh data folder and a folder state that has read nothing yet.
class FolderStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = (dir.path() / "data").string();
    resetDataDirForTest(data);
    // A failed ASSERT in SetUp skips the test body, so nothing is written if the switch to the
    // temporary data folder did not take effect.
    ASSERT_EQ(dataDir(), data);
    folderReset();
    // Has to come after folderReset, which sets the flag; in the other order fload would skip the
    // files a test writes.
    fst.loaded = false;
  }
  void TearDown() override {
    folderReset();
    fst.loaded = false;
    resetDataDirForTest("");
  }
  // The marker tells a missing file from an empty one in a failed comparison.
  std::string read(const std::string& name) const {
    return readFile(data + "/" + name).value_or("<absent>");
  }
  void write(const std::string& name, std::string_view text) {
    ASSERT_TRUE(writeSync(data + "/" + name, text));
  }

  TestDir dir{"folders"};
  std::string data;
};

TEST_F(FolderStateTest, WritesTheThreeFilesAsStored) {
  // In these tests fst.mu is held around fload and fsave, while folderReset, folderSaveValue and
  // folderResetAndSave are called without it.
  std::lock_guard lock(fst.mu);
  fload();
  EXPECT_TRUE(fsave({kFoldersFile, kFolderIndexFile, kDateCheckFile}));
  EXPECT_EQ(read("folders.json"), "[]");  // a list, never null
  EXPECT_EQ(read("folderindex.json"), "{\n  \"entries\": {}\n}");
  EXPECT_EQ(read("datecheck.json"), "{\n  \"portDays\": 7,\n  \"resolved\": {}\n}");

  fst.folders.push_back(ShipFolder{.id = "f1", .path = "/srv/ship", .everyMin = 60});
  // Inserted out of order on purpose, for the check of the key order below. substr(3) cuts the
  // "f1/", so f1/Anchor.pdf has the rel Anchor.pdf.
  for (const char* key : {"f1/Certificates/IOPP.pdf", "f1/Anchor.pdf", "f1/Certificates/A.pdf"})
    fst.entries[key] = std::make_shared<FEntry>(
        FEntry{.key = key, .folder = "f1", .rel = std::string(key).substr(3)});
  // Only one entry gets a table, so the same saved file shows the field written for it and left
  // out for the others.
  fst.entries["f1/Anchor.pdf"]->table = FTable{.kind = "crew", .rows = 3};
  ASSERT_TRUE(fsave({kFoldersFile, kFolderIndexFile}));
  auto folders = jsonParse(read("folders.json"));
  ASSERT_TRUE(folders);
  const Json& f = (*folders)[0];
  EXPECT_EQ(f["scanned"], "0001-01-01T00:00:00Z");  // written before the first scan
  EXPECT_FALSE(f.contains("name"));
  EXPECT_FALSE(f.contains("err"));
  EXPECT_FALSE(f.contains("partial"));
  EXPECT_EQ(f["everyMin"], 60);

  auto idx = jsonParse(read("folderindex.json"));
  ASSERT_TRUE(idx);
  std::vector<std::string> keys;
  for (const auto& [k, v] : (*idx)["entries"].items()) keys.push_back(k);
  EXPECT_THAT(keys, ElementsAre("f1/Anchor.pdf", "f1/Certificates/A.pdf",
                                "f1/Certificates/IOPP.pdf"));  // ascending key order
  const Json& e = (*idx)["entries"]["f1/Certificates/IOPP.pdf"];
  // Fields at their default are left out of the file. The read time is the exception checked
  // below: it is written even when it is zero, as year 1.
  for (const char* omitted :
       {"sha", "note", "personal", "via", "title", "certs", "crew", "docs", "table", "asked",
        "facts", "aiNote", "bad", "fill", "filled", "srcId", "applied"})
    EXPECT_FALSE(e.contains(omitted)) << omitted;
  EXPECT_EQ(e["read"], "0001-01-01T00:00:00Z");
  EXPECT_EQ((*idx)["entries"]["f1/Anchor.pdf"]["table"]["rows"], 3);
  EXPECT_EQ(fst.entries["f1/Certificates/IOPP.pdf"]->name(), "IOPP.pdf");
}

TEST_F(FolderStateTest, LoadsOnceWithDefaultsForOddValues) {
  // A null text means that the file is not created at all for that case.
  struct Case {
    const char* why;
    const char* datecheck;
    const char* index;
    int portDays;
    size_t entries;
  };
  const Case cases[] = {
      {"port days beyond 90", R"({"portDays":120})", R"({"entries":{"f/a":{"rel":"a"}}})", 7, 1},
      {"negative port days", R"({"portDays":-3,"resolved":null})", R"({"entries":null})", 7, 0},
      {"zero is kept", R"({"portDays":0,"resolved":{"k":"2026-01-01@x"}})", "{}", 0, 0},
      {"missing files", nullptr, nullptr, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Starts each case from an empty folder. Otherwise the last case, which writes no files, would
    // find the zero port days of the one before it.
    fs::remove_all(data);
    ASSERT_TRUE(makeDirs(data, 0700));
    if (c.datecheck) write("datecheck.json", c.datecheck);
    if (c.index) write("folderindex.json", c.index);
    std::lock_guard lock(fst.mu);
    fst.loaded = false;
    fload();
    // 120 and -3 are out of range and fall back to 7. Zero is a valid setting and must not be
    // taken for a missing value.
    EXPECT_EQ(fst.dc.portDays, c.portDays);
    EXPECT_EQ(fst.entries.size(), c.entries);
    EXPECT_TRUE(fst.folders.empty());
    EXPECT_EQ(Json(fst.dc)["resolved"].is_object(), true);  // never null after loading
  }
  // Loaded once: a changed file is not read again.
  write("folders.json", R"([{"id":"x","path":"/srv"}])");
  // The last case left the state loaded, so this fload returns without looking at the new
  // folders.json.
  std::lock_guard lock(fst.mu);
  fload();
  EXPECT_TRUE(fst.folders.empty());
}

TEST_F(FolderStateTest, ResetAndSaveValues) {
  write("folders.json", R"([{"id":"x","path":"/srv"}])");
  write("datecheck.json", R"({"portDays":30})");
  // Nothing has called fload yet, so the stored value can appear here only if folderSaveValue
  // loads the state on demand.
  EXPECT_EQ((*folderSaveValue("folders.json"))[0]["path"], "/srv");
  EXPECT_EQ((*folderSaveValue("datecheck.json"))["portDays"], 30);
  // Only the exact file names are known: another file's name and a name without its extension both
  // give nullopt.
  EXPECT_EQ(folderSaveValue("certs.json"), std::nullopt);
  EXPECT_EQ(folderSaveValue("folders"), std::nullopt);

  folderReset();  // empties and marks loaded; the files stay as they were
  // These calls would bring the stored values back if the reset had left the state marked as not
  // loaded.
  EXPECT_EQ(*folderSaveValue("folders.json"), Json::array());
  EXPECT_EQ(*folderSaveValue("folderindex.json"), Json::parse(R"({"entries":{}})"));
  EXPECT_EQ(*folderSaveValue("datecheck.json"), Json::parse(R"({"portDays":7,"resolved":{}})"));
  EXPECT_EQ(read("folders.json"), R"([{"id":"x","path":"/srv"}])");
  EXPECT_EQ(read("datecheck.json"), R"({"portDays":30})");
}

TEST_F(FolderStateTest, SaveGoesOnPastAFailureAndReturnsTheFirst) {
  // A folder in place of the temporary file makes that one write fail.
  fs::create_directories(data + "/folders.json.tmp/x");
  LogCapture capture;
  // The x inside the blocking folder keeps it from being removed as an empty one. The single log
  // line below shows that the other two files were saved without trouble.
  Status st = folderResetAndSave();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "write_fail");
  const auto logs = capture.take();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_THAT(logs[0], HasSubstr("folders: save folders.json: write_fail"));
  EXPECT_EQ(read("folderindex.json"), "{\n  \"entries\": {}\n}");  // the next names still written
  EXPECT_EQ(read("datecheck.json"), "{\n  \"portDays\": 7,\n  \"resolved\": {}\n}");
}

TEST(FolderPaths, CleanFolderPath) {
  const std::string cwd = fs::current_path().string();
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {R"(  "file:///home/u/Ship%20docs/"  )", "/home/u/Ship docs"},
      {"FILE:///srv/a%2", "/srv/a%2"},  // a broken escape stays
      {"'/srv//ship/./certs/'", "/srv/ship/certs"},
      {"//server/share/a/../b", "//server/share/b"},  // a share is only cleaned
      {"docs/../ship", cwd + "/ship"},                // made absolute
      {"  \"\"  ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(cleanFolderPath(c.in), c.want);
  }
}

TEST(FolderPaths, WithinAndSamePathCompareExactly) {
  TestDir t("paths");
  const fs::path root = t / "Root";
  // The names catch simple text comparisons. Refusing anything that starts with ".." would lose
  // the real child ..x, and a bare prefix test would take Root1 for something inside Root.
  fs::create_directories(root / "..x");
  fs::create_directories(t / "Root1");
  fs::create_directories(t / "other");
  // Root/link/f.pdf looks like a child but resolves to other/f.pdf, outside the root. Neither that
  // file nor new/f.pdf exists, so within must cope with a path whose end is not there yet.
  fs::create_symlink(t / "other", root / "link");
  struct Case {
    const char* why;
    std::string p, root;
    bool want;
  };
  const std::string r = root.string();
  const Case cases[] = {
      {"the root itself", r, r, true},
      {"with a trailing separator", r + "/..x", r + "/", true},
      {"a child whose name begins with two dots", r + "/..x", r, true},
      {"a sibling whose name begins like the root", (t / "Root1").string(), r, false},
      {"dot-dot out of it", r + "/../Root1", r, false},
      {"a link out of it", r + "/link/f.pdf", r, false},
      {"another letter case", (t / "root" / "..x").string(), r, false},
      {"a file not there yet", r + "/new/f.pdf", r, true},
      {"empty", "", r, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(within(c.p, c.root), c.want);
  }
  EXPECT_TRUE(samePath(r + "/", r));
  EXPECT_TRUE(samePath(r + "/link", (t / "other").string()));  // links resolved
  EXPECT_FALSE(samePath("/srv/ship", "/srv/Ship"));
}

}  // namespace
}  // namespace brinmar
