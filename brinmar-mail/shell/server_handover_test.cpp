/*
 * Tests the handover page, the search and the sample mailbox routes through two fixtures, one with
 * demo data and one running in sample mode. The bridge behind mockInstance() is shared by the
 * routes and the tests, so its switches and records are cleared after each sample test. State is
 * set up directly under App::mu, and that lock must be released before a request is awaited,
 * because the routes take it themselves. The folder reset test holds it on purpose while a request
 * runs on another thread.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "bridge/mail_state.h"
#include "bridge/sample_bridge.h"
#include "core/demo.h"
#include "core/routes_test_util.h"
#include "core/settings.h"
#include "folders/folders.h"
#include "platform/files.h"
#include "platform/log.h"
#include "reports/report.h"
#include "shell/options.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class HandoverRoute : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    std::lock_guard lock(app->mu);
    ASSERT_TRUE(seedDemo(*app));
    app->profile.outlookMode = "file";  // the cache wait scans an empty mail folder
  }
  std::string outFolder() const { return data + "/Documents/Handover"; }
};

TEST_F(HandoverRoute, PageDownloadAndSave) {
  httplib::Response r = call("GET", "/api/handover?lang=ru");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_FALSE(r.has_header("Content-Disposition"));
  EXPECT_THAT(r.body, StartsWith("<!doctype html><html><head><meta charset=\"utf-8\"><title>"
                                 "Передача дел — "));
  EXPECT_THAT(call("GET", "/api/handover").body, HasSubstr("<title>Handover — "));

  r = call("GET", "/api/handover?download=1");
  EXPECT_THAT(r.get_header_value("Content-Disposition"),
              HasSubstr("Handover-Northern Tern-2026-03-10.html"));
  // Just the value 1 turns a switch on; "yes" gives the plain page.
  EXPECT_THAT(call("GET", "/api/handover?download=yes").get_header_value("Content-Disposition"),
              IsEmpty());

  const size_t stats = app->stats.size();
  Json first = json("GET", "/api/handover?save=1");
  // Saving wins over downloading: the answer is the path as JSON. The first file of the day is
  // kept and the second gets " (2)" in its name.
  Json second = json("GET", "/api/handover?save=1&download=1");
  EXPECT_EQ(first["path"], outFolder() + "/Handover-Northern Tern-2026-03-10.html");
  EXPECT_EQ(second["path"], outFolder() + "/Handover-Northern Tern-2026-03-10 (2).html");
  EXPECT_THAT(readFile(first["path"]).value_or(""), HasSubstr("Handover — "));
  // The mode is set after writing, so it is 0644 whatever the umask of the test run.
  EXPECT_EQ(fs::status(first["path"].get<std::string>()).permissions() & fs::perms::all,
            fs::perms(0644));
  ASSERT_EQ(app->stats.size(), stats + 2);
  EXPECT_EQ(app->stats.back().kind, "handover");
  EXPECT_EQ(app->stats.back().min, 45);
}

TEST_F(HandoverRoute, AFailedWriteIsAnErrorAndRecordsNothing) {
  {
    std::lock_guard lock(app->mu);
    app->profile.vessel = "";
  }
  // A file where the folder belongs.
  fs::create_directories(data + "/Documents");
  // A plain file takes the place of the folder, so nothing can be created below it and the save
  // must fail.
  ASSERT_TRUE(writeSync(outFolder(), "x"));
  const size_t stats = app->stats.size();
  EXPECT_EQ(errCode("GET", "/api/handover?save=1"), "write_fail");
  // The statistic is recorded after a successful write, so a failed one leaves the count alone.
  EXPECT_EQ(app->stats.size(), stats);
  // A download does not touch the output folder and still works; the empty ship name becomes
  // "draft".
  EXPECT_THAT(call("GET", "/api/handover?download=1").get_header_value("Content-Disposition"),
              HasSubstr("Handover-draft-2026-03-10.html"));
}

TEST_F(HandoverRoute, SearchAnswersAList) {
  // A missing q and an empty one both give an empty list rather than an error.
  EXPECT_EQ(json("GET", "/api/search"), Json::array());
  EXPECT_EQ(json("GET", "/api/search?q="), Json::array());
  EXPECT_TRUE(json("GET", "/api/search?q=tern").is_array());
}

TEST_F(HandoverRoute, SampleRoutesOutsideTheSampleMailbox) {
  resetProcessSettingsForTest();
  EXPECT_EQ(errCode("GET", "/api/mock/records"), "forbidden");
  EXPECT_EQ(errCode("POST", "/api/mock/set", R"({"fresh":true})"), "forbidden");
  // The refused body asked for a fresh reset, so the name that is still there shows the route
  // stopped before touching any data.
  EXPECT_EQ(app->profile.vessel, "Northern Tern");  // nothing reset
}

class SampleRoute : public RouteTest {
 protected:
  void SetUp() override {
    // Sample mode has to be on before the base fixture starts up, so this comes ahead of
    // RouteTest::SetUp.
    CmdLine c;
    c.mock = true;
    applyCmdLine(c);
    RouteTest::SetUp();
  }
  void TearDown() override {
    // Clears the shared bridge while sample mode is still on; the process settings go back last,
    // after the base fixture is done.
    mockInstance()->setState("outlook", "", "");
    mockInstance()->Reset();
    RouteTest::TearDown();
    resetProcessSettingsForTest();
  }
};

TEST_F(SampleRoute, RecordsAndSwitches) {
  const std::shared_ptr<mockBridge> mb = mockInstance();
  mb->Reset();
  EXPECT_EQ(json("GET", "/api/mock/records"), Json::array());
  ASSERT_TRUE(mb->CreateDraft(Draft{.to = {"a@b.example"}, .subject = "S"}));
  // The route does not look at the method, so a POST reads the records as a GET does.
  Json recs = json("POST", "/api/mock/records");
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["kind"], "draft");

  // No mode is given, so the bridge keeps the one it has.
  EXPECT_EQ(json("POST", "/api/mock/set", R"({"GUARD":"deny","Fail":"com_denied"})"),
            Json::parse(R"({"ok":true})"));
  EXPECT_EQ(mb->guard(), "deny");  // member names in any case
  EXPECT_EQ(mb->failCode(), "com_denied");
  EXPECT_EQ(mb->mode(), "outlook");
  // Only a mode: guard and fail are cleared.
  json("POST", "/api/mock/set", R"({"mode":"file"})");
  EXPECT_EQ(mb->mode(), "file");
  EXPECT_EQ(mb->guard(), "");
  EXPECT_EQ(mb->failCode(), "");
  EXPECT_EQ(json("GET", "/api/mock/records").size(), 1u);  // no reset asked

  {
    std::lock_guard lock(app->mu);
    app->profile.vessel = "Kestrel";
    reportsOf(*app).reports.push_back(Report{.id = "old"});
    mailOf(*app).cache.inbox = {MailItem{.id = "m1"}};
    mailOf(*app).cache.scanned = true;
  }
  // The route resets first and seeds afterwards, whatever the order in the body; the other way
  // round, the reset would wipe the demo ship.
  json("POST", "/api/mock/set", R"({"reset":true,"fresh":true,"seed":true})");
  EXPECT_EQ(json("GET", "/api/mock/records"), Json::array());
  // Locked only after the last request, since the route needs the same lock and would otherwise
  // wait forever.
  std::lock_guard lock(app->mu);
  EXPECT_EQ(app->profile.vessel, "Northern Tern");  // the demo ship in freshly reset data
  // Looks for the old report by id and does not ask for an empty list, as the seeding may bring
  // reports of its own.
  EXPECT_TRUE(std::none_of(reportsOf(*app).reports.begin(), reportsOf(*app).reports.end(),
                           [](const Report& r) { return r.id == "old"; }));
  EXPECT_THAT(mailOf(*app).cache.inbox, IsEmpty());
  EXPECT_FALSE(mailOf(*app).cache.scanned);
}

TEST_F(SampleRoute, AFreshResetWritesTheFolderFilesBeforeTakingTheAppLock) {
  {
    std::lock_guard lock(fst.mu);
    fload();
    fst.folders.push_back(ShipFolder{.id = "f1", .path = "/srv/ship"});
    // Differs from the 7 expected at the end, so the reset of this value can be seen in the file.
    fst.dc.portDays = 30;
  }
  // The first folder write fails, so the folder reset logs while it runs.
  std::filesystem::create_directories(data + "/folders.json.tmp/x");
  std::promise<void> logged;
  // A promise can be set once and throws the second time, while the log line may come more than
  // once.
  std::once_flag once;
  setLogSink([&](std::string_view line) {
    if (line.find("folders: save folders.json") != std::string_view::npos)
      std::call_once(once, [&] { logged.set_value(); });
  });
  std::future<httplib::Response> reply;
  {
    // Another route holds App::mu: the folder reset must not wait for it.
    std::lock_guard lock(app->mu);
    // Runs on another thread because this one holds App::mu, which the request needs later on to
    // finish.
    reply = std::async(std::launch::async, [this] {
      return call("POST", "/api/mock/set", R"({"fresh":true})");
    });
    // The time limit turns a wrong lock order into a failed check instead of a test that hangs.
    const bool done = logged.get_future().wait_for(std::chrono::seconds(60)) ==
                      std::future_status::ready;
    EXPECT_TRUE(done) << "the folder reset waited for App::mu";
  }
  // The refused folder save is answered; the reset still went on past it.
  const httplib::Response r = reply.get();
  EXPECT_EQ(r.status, 400);
  EXPECT_THAT(r.body, HasSubstr(R"("code":"write_fail")"));
  // The sink refers to local variables of this test, so it is taken out before they go away, and
  // after the request that logs has ended.
  setLogSink(nullptr);
  // The first save failed, yet this file and the index were written, so the reset does not stop at
  // an error.
  EXPECT_EQ(readFile(data + "/datecheck.json").value_or(""),
            "{\n  \"portDays\": 7,\n  \"resolved\": {}\n}");
  EXPECT_EQ(readFile(data + "/folderindex.json").value_or(""), "{\n  \"entries\": {}\n}");
  // The list in memory is emptied even though its file could not be written.
  EXPECT_EQ(*folderSaveValue("folders.json"), Json::array());
}

TEST_F(SampleRoute, AnUnreadableBodyClearsTheSwitchesAndTheCache) {
  mockInstance()->setState("outlook", "deny", "x");
  {
    std::lock_guard lock(app->mu);
    mailOf(*app).cache.inbox = {MailItem{.id = "m1"}};
  }
  // The body leaves every member at its default: guard and fail become empty and no reset is
  // asked, but the mail cache is emptied on any call.
  json("POST", "/api/mock/set", "not json");
  EXPECT_EQ(mockInstance()->guard(), "");
  EXPECT_EQ(mockInstance()->failCode(), "");
  std::lock_guard lock(app->mu);
  EXPECT_THAT(mailOf(*app).cache.inbox, IsEmpty());
}

}  // namespace
}  // namespace brinmar
