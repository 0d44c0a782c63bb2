#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/test_dir.h"

namespace brinmar {
namespace {

TEST(CopyFile, CopiesEveryByteOverAnOlderFileAndNamesWhatFailed) {
  TestDir dir("copy");
  std::string data(3 << 20, '\0');  // over the copy buffer, with every byte value
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7919 % 251);
  const std::string from = (dir / "src.bin").string(), to = (dir / "dst.bin").string();
  ASSERT_TRUE(writeSync(from, data));
  ASSERT_TRUE(writeSync(to, std::string(5 << 20, 'x')));  // longer: must be truncated

  ASSERT_TRUE(copyFile(from, to));
  auto got = readFile(to);
  ASSERT_TRUE(got);
  EXPECT_TRUE(*got == data);

  auto gone = copyFile((dir / "missing").string(), to);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().code, "read_fail");
  auto noDir = copyFile(from, (dir / "no" / "such" / "dst").string());
  ASSERT_FALSE(noDir);
  EXPECT_EQ(noDir.error().code, "write_fail");
  EXPECT_NE(noDir.error().detail.find("dst"), std::string::npos);
}

TEST(ReadFile, ReadsWholeFilesCutFilesAndFilesThatTellNoSize) {
  TestDir dir("read");
  std::string data(200 << 10, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 31 % 253);
  const std::string path = (dir / "f.bin").string(), empty = (dir / "empty").string();
  ASSERT_TRUE(writeSync(path, data));
  ASSERT_TRUE(writeSync(empty, ""));
  EXPECT_TRUE(readFile(path).value_or("") == data);
  EXPECT_TRUE(readFile(path, 70000).value_or("") == data.substr(0, 70000));
  EXPECT_EQ(readFile(path, 0).value_or("x"), "");
  EXPECT_EQ(readFile(empty).value_or("x"), "");
  // Proc files report a size of 0 and are read to their end all the same.
  EXPECT_NE(readFile("/proc/self/status").value_or("").find("VmRSS"), std::string::npos);
  EXPECT_EQ(readFile((dir / "missing").string()).error().code, "read_fail");
}

// readFileBytes reads what readFile reads: whole files of any length against the page, empty
// files, and files that tell no size (grown past the room first made).
TEST(ReadFileBytes, ReadsWhatReadFileReads) {
  TestDir dir("bytes");
  std::vector<std::string> paths = {(dir / "missing").string(), "/proc/self/smaps"};
  for (size_t n : {size_t(0), size_t(1), size_t(4095), size_t(4096), size_t(200 << 10)}) {
    std::string data(n, '\0');
    for (size_t i = 0; i < n; ++i) data[i] = char(i * 31 % 253);
    paths.push_back((dir / std::to_string(n)).string());
    ASSERT_TRUE(writeSync(paths.back(), data));
  }
  for (const std::string& p : paths) {
    SCOPED_TRACE(p);
    auto want = readFile(p);
    auto got = readFileBytes(p);
    ASSERT_EQ(bool(got), bool(want));
    if (!want) {
      EXPECT_EQ(got.error().code, want.error().code);
    } else if (p.starts_with("/proc")) {
      EXPECT_GT(got->view().size(), 4096u);  // it changes between the reads
      EXPECT_NE(got->view().find("Rss:"), std::string_view::npos);
    } else {
      EXPECT_TRUE(got->view() == *want);
    }
  }
  FileBytes moved = std::move(readFileBytes(paths.back()).value());
  EXPECT_EQ(moved.view().size(), size_t(200 << 10));
}

TEST(BatchedFlush, LeavesOutEveryFlushUntilItsEndThenFlushesOnce) {
  TestDir dir("batch");
  int flushes = 0;
  setFsyncForTest([&flushes](int) {
    ++flushes;
    return 0;
  });
  const std::string a = (dir / "a").string();
  {
    BatchedFlush batch(dir.path().string());
    BatchedFlush inner(dir.path().string());
    ASSERT_TRUE(writeSync(a, "one"));
    EXPECT_EQ(writeNew((dir / "b").string(), "two"), 0);
    ASSERT_TRUE(syncDir(dir.path().string()));
    EXPECT_TRUE(inner.finish());
    ASSERT_TRUE(writeSync(a, "three"));  // the outer one still lives
    EXPECT_EQ(flushes, 0);
    EXPECT_TRUE(batch.finish());
    EXPECT_TRUE(batch.finish());  // once; the end of the scope adds nothing
  }
  EXPECT_EQ(readFile(a).value_or(""), "three");
  ASSERT_TRUE(writeSync(a, "four"));
  EXPECT_EQ(flushes, 1);

  // A folder that cannot be opened: every file system is flushed and the failure told.
  BatchedFlush gone((dir / "missing").string());
  auto st = gone.finish();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "write_fail");
  setFsyncForTest(nullptr);
}

}  // namespace
}  // namespace brinmar
