/*
 * Checks registry lookups against a JSON file that stands in for the registry, placed in the
 * folder that BRINMAR_STANDIN names. The one test walks through its states in order: no folder
 * named, a folder without the file, a file with values, and a file that does not parse. Each row
 * of the table is looked up both as text and as a number, so a value of one kind must read as
 * absent for the other.
 */
#include "platform/registry.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/test_dir.h"
#include "platform/test_env.h"

namespace brinmar {
namespace {

TEST(Registry, AbsentUnlessPresetThroughTheStandIn) {
  EnvGuard env;
  env.set("BRINMAR_STANDIN", nullptr);
  EXPECT_EQ(regStr(RegRoot::CurrentUser, "Software\\X", "Y"), "");
  EXPECT_FALSE(regInt(RegRoot::CurrentUser, "Software\\X", "Y"));

  const TestDir dir("registry");
  env.set("BRINMAR_STANDIN", dir.path().string());
  EXPECT_EQ(regStr(RegRoot::CurrentUser, "Software\\X", "Y"), "");  // no file: empty registry
  // The stream is a temporary, so the file is flushed and closed when this statement ends, before
  // the lookups below read it.
  std::ofstream(dir / "registry.json") << R"({
    "HKEY_CURRENT_USER\\Software\\Brinmar\\Test": {"Name": "value", "Count": 7, "": "default",
                                                    "Big": 4294967295, "Neg": -1},
    "HKEY_LOCAL_MACHINE\\Software\\Brinmar\\Test": {"Name": "machine"}
  })";
  struct Case {
    RegRoot root;
    std::string_view key, name;
    std::string str;
    std::optional<uint64_t> num;
  };
  const Case cases[] = {
      {RegRoot::CurrentUser, "Software\\Brinmar\\Test", "Name", "value", std::nullopt},
      {RegRoot::CurrentUser, "SOFTWARE\\brinmar\\TEST", "name", "value", std::nullopt},  // any case
      {RegRoot::CurrentUser, "Software\\Brinmar\\Test", "", "default", std::nullopt},
      {RegRoot::CurrentUser, "Software\\Brinmar\\Test", "Count", "", 7},  // a number is no text
      {RegRoot::CurrentUser, "Software\\Brinmar\\Test", "Big", "", 4294967295u},
      {RegRoot::CurrentUser, "Software\\Brinmar\\Test", "Missing", "", std::nullopt},
      {RegRoot::LocalMachine, "Software\\Brinmar\\Test", "Name", "machine", std::nullopt},
      {RegRoot::ClassesRoot, "Software\\Brinmar\\Test", "Name", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}\\{} {}", regRootName(c.root), c.key, c.name));
    EXPECT_EQ(regStr(c.root, c.key, c.name), c.str);
    EXPECT_EQ(regInt(c.root, c.key, c.name), c.num);
  }

  // Opening the file again truncates it. The lookup that gave "value" above must now give "", so
  // earlier contents may not linger between calls.
  std::ofstream(dir / "registry.json") << "{ not json";
  EXPECT_EQ(regStr(RegRoot::CurrentUser, "Software\\Brinmar\\Test", "Name"), "");
}

}  // namespace
}  // namespace brinmar
