/*
 * Checks which extensions laiReads accepts and that laiFolders fills the shared folder store on
 * demand, in the order of folders.json.
 */
#include "lai/lai.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "ai/ai_test_util.h"
#include "folders/folders.h"

namespace brinmar {
namespace {

TEST(LaiExts, LowerCasedExtensionsOfTheIndex) {
  // Letter case is ignored, but the leading dot is required.
  const std::pair<std::string_view, bool> cases[] = {
      {".PDF", true},  {".docx", true}, {".Md", true},  {".doc", false},
      {".xls", false}, {".rtf", false}, {"pdf", false}, {"", false}};
  for (const auto& [ext, want] : cases) EXPECT_EQ(laiReads(ext), want) << ext;
}

class LaiFolders : public AITest {
 protected:
  // Returns the store to its state before the first read, so one test can load it twice.
  void unload() {
    std::lock_guard lock(fst.mu);
    fst.loaded = false;
    fst.folders.clear();
  }
  void TearDown() override {
    folderReset();
    AITest::TearDown();
  }
};

TEST_F(LaiFolders, LoadsTheStoreOnTheFirstCall) {
  unload();
  EXPECT_TRUE(laiFolders().empty());
  {
    std::lock_guard lock(fst.mu);
    EXPECT_TRUE(fst.loaded);
  }
  // The first call left the store marked as loaded and empty; the file written below is read only
  // after this reset.
  unload();
  std::filesystem::create_directories(data);
  std::ofstream(std::filesystem::path(data) / "folders.json")
      << R"([{"id":"f2","path":"/ship/b"},{"id":"f1","path":"/ship/a"}])";
  const std::vector<std::pair<std::string, std::string>> want = {{"f2", "/ship/b"},
                                                                 {"f1", "/ship/a"}};
  EXPECT_EQ(laiFolders(), want);
}

}  // namespace
}  // namespace brinmar
