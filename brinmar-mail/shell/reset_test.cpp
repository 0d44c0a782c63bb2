#include "core/reset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>
#include <utility>

#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/demo.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "desk/today.h"
#include "engine/eng_demo.h"
#include "engine/engine.h"
#include "folders/folders.h"
#include "mailwork/mailwork_state.h"
#include "nav/nav.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"
#include "platform/test_log.h"
#include "reports/report.h"
#include "safety/safety.h"
#include "sources/sources.h"
#include "voyage/voyage.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

class ResetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = (dir.path() / "data").string();
    resetDataDirForTest(data);
    setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
    app = newApp();
  }
  void TearDown() override {
    setLogSink(nullptr);
    setClock(Time{});
    resetDataDirForTest("");
  }
  std::string read(const std::string& name) const {
    return readFile(data + "/" + name).value_or("<absent>");
  }

  TestDir dir{"reset"};
  std::string data;
  std::unique_ptr<App> app;
};

TEST_F(ResetTest, EmptiesTheDemoShipAndKeepsWhatItDoesNotName) {
  std::lock_guard lock(app->mu);
  ASSERT_TRUE(seedDemo(*app));
  sourcesOf(*app).sources = {Source{.id = "crewportal", .name = "Crew"}};
  ASSERT_TRUE(writeSync(data + "/srcdata-crewportal.json", "{}"));
  ASSERT_TRUE(writeSync(data + "/srcdata-other.json", "{}"));
  mailOf(*app).files = {MailItem{.id = "f:1", .source = "file"}};
  mailOf(*app).cache.inbox = {MailItem{.id = "m1"}};
  mailworkOf(*app).detected = Detected{};
  const int64_t gen = app->profileGen;

  ASSERT_TRUE(resetAll(*app));
  EXPECT_EQ(app->profile.vessel, "");
  EXPECT_FALSE(app->profile.setupDone);
  EXPECT_EQ(app->profile.certWarnDays, (std::vector<int>{90, 60, 30}));
  EXPECT_EQ(app->templates.size(), builtinTemplates().size());  // built-ins, not an empty list
  EXPECT_THAT(reportsOf(*app).reports, IsEmpty());
  EXPECT_THAT(crewOf(*app).certs, IsEmpty());
  EXPECT_THAT(crewOf(*app).crew, IsEmpty());
  EXPECT_THAT(reportsOf(*app).ports, IsEmpty());
  EXPECT_THAT(app->stats, IsEmpty());
  EXPECT_THAT(mailOf(*app).files, IsEmpty());
  EXPECT_THAT(mailworkOf(*app).tasks, IsEmpty());
  EXPECT_THAT(deskOf(*app).rem, IsEmpty());
  EXPECT_THAT(sourcesOf(*app).sources, IsEmpty());
  EXPECT_FALSE(mailworkOf(*app).detected);
  EXPECT_EQ(mailOf(*app).cache.inbox.size(), 1u);  // the mail cache is not reset
  EXPECT_EQ(app->profileGen, gen + 1);     // raised by the profile's save only
  EXPECT_FALSE(fs::exists(data + "/srcdata-crewportal.json"));
  EXPECT_TRUE(fs::exists(data + "/srcdata-other.json"));  // not a listed source's table

  EXPECT_EQ(read("reports.json"), "[]");
  EXPECT_EQ(read("tasks.json"), "{}");
  EXPECT_EQ(read("sources.json"), "[]");
  EXPECT_THAT(read("profile.json"), ::testing::HasSubstr(R"("setupDone": false)"));
}

TEST_F(ResetTest, SavesTheDataFilesInOrderAndGoesOnPastFailures) {
  // A folder in place of every temporary file makes each write fail where save logs it.
  for (std::string_view name : kSaveNames)
    fs::create_directories(data + "/" + std::string(name) + ".tmp/x");
  std::mutex mu;
  std::vector<std::string> logs;
  setLogSink([&](std::string_view m) {
    std::lock_guard lock(mu);
    logs.emplace_back(m);
  });
  Status reset;
  {
    std::lock_guard lock(app->mu);
    reset = resetAll(*app);
  }
  setLogSink(nullptr);
  ASSERT_FALSE(reset);
  EXPECT_EQ(reset.error().code, "write_fail");
  std::vector<std::string> failed;
  for (const std::string& l : logs) {
    if (!l.starts_with("save ")) continue;
    failed.push_back(l.substr(5, l.find(':') - 5));
  }
  // The ship-folder files are the folder state's (folderResetAndSave, before App::mu).
  EXPECT_THAT(failed,
              ElementsAreArray({"profile.json", "templates.json", "reports.json", "tasks.json",
                                "stats.json", "reminders.json", "portcalls.json", "certs.json",
                                "crew.json", "files.json", "sources.json", "tanks.json",
                                "soundings.json", "bunkercheck.json", "orb.json",
                                "machinery.json"}));
}

// With every store save refused, the reset of all data and the demo still do each part and
// answer the first refusal, as each part's own seeder and reset do.
TEST_F(ResetTest, RefusedSavesFailTheResetAndTheDemo) {
  std::lock_guard lock(app->mu);
  ASSERT_TRUE(seedDemo(*app));
  EnvGuard env;
  TestDir standin{"standin"};
  env.set("BRINMAR_STANDIN", standin.path().string());
  ASSERT_TRUE(writeSync((standin.path() / std::string(kStoreFailSwitch)).string(), ""));
  (void)takeSwitchRefusals();
  const auto refused = [](const Status& st) {
    return !st && st.error().code == "write_fail" && !takeSwitchRefusals().empty();
  };

  EXPECT_TRUE(refused(resetAll(*app)));
  EXPECT_THAT(crewOf(*app).crew, IsEmpty());
  EXPECT_THAT(engOf(*app).Tanks, IsEmpty());
  EXPECT_FALSE(navd(*app)->route);
  EXPECT_TRUE(refused(seedDemo(*app)));
  EXPECT_THAT(crewOf(*app).crew, Not(IsEmpty()));
  EXPECT_THAT(engOf(*app).Tanks, Not(IsEmpty()));
  EXPECT_TRUE(navd(*app)->route);

  const Time t = now();
  const std::pair<std::string_view, std::function<Status()>> parts[] = {
      {"seedEngine", [&] { return seedEngine(*app, t); }},
      {"seedNav", [&] { return seedNav(*app, t); }},
      {"seedSafety", [&] { return seedSafety(*app, t); }},
      {"seedVoyage", [&] { return seedVoyage(*app, t); }},
      {"resetNav", [&] { return resetNav(*app); }},
      {"resetVoyage", [&] { return resetVoyage(*app); }},
      {"resetSafety", [&] { return resetSafety(*app); }},
  };
  for (const auto& [name, run] : parts) EXPECT_TRUE(refused(run())) << name;
}

// Every file of the table written once, and only those; the reset walks the same table.
TEST_F(ResetTest, SaveWritesTheNamedFilesOnly) {
  LogCapture capture;
  auto& a = app;
  std::lock_guard lock(a->mu);
  reportsOf(*a).reports.push_back(Report{.id = "r1", .type = "noon"});
  mailworkOf(*a).tasks["t:1"] = TaskState{.state = "done", .via = "draft"};
  folderReset();
  for (std::string_view name : kSaveNames) EXPECT_TRUE(a->save(name)) << name;
  // The folder state, reset, is empty; the documents feed follows the saves of its files.
  std::vector<std::string> jsonFiles;  // every *.json file directly in the data folder
  for (const auto& e : fs::directory_iterator(data))
    if (e.path().extension() == ".json") jsonFiles.push_back(e.path().filename());
  std::sort(jsonFiles.begin(), jsonFiles.end());
  EXPECT_EQ(jsonFiles,
            (std::vector<std::string>{
                "bunkercheck.json", "certs.json",       "crew.json",      "datecheck.json",
                "docsfeed.json",
                "files.json",       "folderindex.json", "folders.json",   "machinery.json",
                "orb.json",         "peer.json",        "phone.json",     "portcalls.json",
                "profile.json",     "reminders.json",   "reports.json",   "soundings.json",
                "sources.json",     "stats.json",       "tanks.json",     "tasks.json",
                "templates.json"}));
  EXPECT_EQ(read("sources.json"), "[]");  // no sources: a list, not null
  EXPECT_EQ(read("tanks.json"), "[]");
  EXPECT_EQ(read("machinery.json"),
            "{\n  \"machines\": [],\n  \"readings\": [],\n  \"jobs\": []\n}");
  EXPECT_EQ(read("crew.json"), "[]");
  EXPECT_EQ(read("folders.json"), "[]");
  EXPECT_EQ(read("folderindex.json"), "{\n  \"entries\": {}\n}");
  EXPECT_EQ(read("datecheck.json"), "{\n  \"portDays\": 7,\n  \"resolved\": {}\n}");
  auto reports = jsonParse(read("reports.json"));
  ASSERT_TRUE(reports);
  EXPECT_EQ((*reports)[0]["id"], "r1");
  auto tasks = jsonParse(read("tasks.json"));
  ASSERT_TRUE(tasks);
  EXPECT_EQ((*tasks)["t:1"]["via"], "draft");
  EXPECT_THAT(capture.take(), IsEmpty());

  // Names outside the table write nothing, whatever they look like.
  for (std::string_view bad :
       {"evil.json", "../profile.json", "fuellog.json", "Profile.json", ""}) {
    SCOPED_TRACE(bad);
    auto st = a->save(bad);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().code, "unknown_file");
    const auto logs = capture.take();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0], "save " + std::string(bad) + ": unknown_file: not a data file");
  }
  EXPECT_FALSE(fs::exists(dir.path() / "profile.json"));
  EXPECT_FALSE(fs::exists(data + "/evil.json"));
}

}  // namespace
}  // namespace brinmar
