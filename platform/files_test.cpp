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

}  // namespace
}  // namespace brinmar
