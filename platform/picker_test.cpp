#include "platform/picker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/test_dir.h"
#include "platform/test_env.h"

namespace brinmar {
namespace {

// A stand-in dialog program: the shell text `body` after writing its arguments to args.txt.
std::string fakeDialog(const TestDir& dir, const std::string& body) {
  const std::string path = (dir / "dialog").string();
  std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (dir / "args.txt").string()
                      << "'\n"
                      << body << "\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Picker, ChosenCancelledAndFailedDialogs) {
  TestDir dir("picker");
  struct Case {
    std::string body;
    std::string path, code, step;
  } cases[] = {
      {"echo '/home/master/Ship Docs'; exit 0", "/home/master/Ship Docs", "", ""},
      {"exit 1", "", "", ""},  // Cancel is no error
      {"exit 5", "", "dlg_fail", "Show"},
      {"exit 0", "", "dlg_fail", "GetDisplayName"},
  };
  for (const Case& c : cases) {
    const auto r = pickFolderUsing(PickerEnv{.program = fakeDialog(dir, c.body)}, "Ship folder");
    if (c.code.empty()) {
      ASSERT_TRUE(r) << c.body << ": " << r.error().code;
      EXPECT_EQ(*r, c.path) << c.body;
    } else {
      ASSERT_FALSE(r) << c.body;
      EXPECT_EQ(r.error().code, c.code);
      EXPECT_EQ(r.error().detail, c.step) << c.body;
    }
  }
  // The title is one argument, whatever it holds; no shell reads it.
  ASSERT_TRUE(
      pickFolderUsing(PickerEnv{.program = fakeDialog(dir, "exit 1")}, "a; $(touch x) 'b'"));
  EXPECT_EQ(slurp(dir / "args.txt"), "--file-selection\n--directory\n--title=a; $(touch x) 'b'\n");
  ASSERT_TRUE(pickFolderUsing(PickerEnv{.program = fakeDialog(dir, "exit 1")},
                              std::string_view("a\0b", 3)));
  EXPECT_EQ(slurp(dir / "args.txt"), "--file-selection\n--directory\n");

  const auto none = pickFolderUsing(PickerEnv{.program = (dir / "missing").string()}, "x");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, "dlg_fail");
  EXPECT_EQ(none.error().detail, "CoCreateInstance");
  const auto dark =
      pickFolderUsing(PickerEnv{.program = fakeDialog(dir, "exit 0"), .display = false}, "x");
  ASSERT_FALSE(dark);
  EXPECT_EQ(dark.error().detail, "Show");
}

TEST(Picker, StandInFolderAnswers) {
  TestDir dir("picker");
  EnvGuard env;
  env.set("BRINMAR_STANDIN", dir.path().string());
  std::ofstream(dir / "pick-folder") << "/data/ship\n";
  EXPECT_EQ(pickFolder("x").value_or("?"), "/data/ship");
  std::ofstream(dir / "pick-folder") << "\n";
  EXPECT_EQ(pickFolder("x").value_or("?"), "");
}

TEST(Picker, CloudPlaceholders) {
  for (uint32_t a : {0x1000u, 0x40000u, 0x400000u, 0x441000u, 0x1020u})
    EXPECT_TRUE(fileCloudOnly(a)) << a;
  for (uint32_t a : {0u, 0x20u, 0x80u, 0x400u}) EXPECT_FALSE(fileCloudOnly(a)) << a;
  EXPECT_FALSE(fileCloudOnly(std::nullopt));
}

}  // namespace
}  // namespace brinmar
