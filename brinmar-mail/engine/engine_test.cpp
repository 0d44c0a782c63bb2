/*
 * Checks that engine files holding null lists and unusable values are repaired on reading and
 * complete when saved again. The first engOf call reads all five into memory; each is then saved
 * from there, and the text on disk is compared with the repaired form.
 */
#include "engine/engine.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "core/test_app.h"
#include "platform/files.h"

namespace brinmar {
namespace {

class EngineFiles : public FreshAppTest {
 protected:
  std::string path(const std::string& name) const { return (dir.path() / "data" / name).string(); }
};

TEST_F(EngineFiles, NullListsReadFromFilesAreWrittenAsEmptyLists) {
  const std::pair<const char*, const char*> files[] = {
      {"tanks.json", R"([{"id":"t1","name":"HFO 1P","grade":"hfo","method":"dip","recvRate":-5,)"
                     R"("cal":{"kind":"x","trims":null,"rows":null}}])"},
      {"soundings.json", "null"},
      {"bunkercheck.json", "null"},
      {"orb.json", R"({"tanks":null,"openDate":"2026-01-01","entries":null})"},
      {"machinery.json",
       R"({"machines":null,"readings":[{"m":"me","date":"2026-01-01","hours":5}]})"},
  };
  // The files must be in place before the first engOf call, which reads them once and keeps the
  // result.
  for (const auto& [name, text] : files) ASSERT_TRUE(writeSync(path(name), text));
  a = newApp();
  std::lock_guard lock(a->mu);
  ASSERT_EQ(engOf(*a).Tanks.size(), 1u);
  for (const auto& [name, text] : files) ASSERT_TRUE(a->save(name)) << name;
  EXPECT_EQ(readFile(path("soundings.json")).value_or(""), "[]");
  EXPECT_EQ(readFile(path("bunkercheck.json")).value_or(""), "[]");
  auto j = jsonParse(readFile(path("tanks.json")).value_or(""));
  ASSERT_TRUE(j);
  // The method "dip" and the kind "x" both fall back to "sounding"; the negative recvRate and the
  // empty note are left out, while a zero capacity is written.
  EXPECT_EQ(jsonText((*j)[0]),
            R"({"id":"t1","name":"HFO 1P","grade":"hfo","capacity":0,"method":"sounding",)"
            R"("refHeight":0,"cal":{"kind":"sounding","trims":[],"rows":[]}})");
  j = jsonParse(readFile(path("orb.json")).value_or(""));
  EXPECT_EQ(jsonText(*j),
            R"({"tanks":[],"openDate":"2026-01-01","officer":"","rank":"","entries":[]})");
  j = jsonParse(readFile(path("machinery.json")).value_or(""));
  EXPECT_EQ(jsonText(*j),
            R"({"machines":[],"readings":[{"m":"me","date":"2026-01-01","hours":5}],"jobs":[]})");
  // The fuel log lives in fuelBook, outside EngState, so engValue has nothing for its name.
  EXPECT_FALSE(engValue(*a, "fuellog.json"));
}

}  // namespace
}  // namespace brinmar
