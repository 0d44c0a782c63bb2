// The settings and register routes on a store whose saves fail: each answers write_fail, leaves
// its data file as it was and keeps nothing in memory that the file lacks.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/prefs.h"
#include "core/routes_test_util.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/certs_crew.h"
#include "crew/crew.h"
#include "platform/files.h"
#include "platform/store.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"
#include "shell/options.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// Route tests with a switch for the store: while a file named kStoreFailSwitch lies in the
// `standin` folder, saves fail. The environment variable tells the store where that folder is. A
// test can so break and mend the store between two requests without restarting the application.
class FailedSaveRoutes : public RouteTest {
 protected:
  void SetUp() override {
    // The interface preferences are process-wide and not part of the App that RouteTest makes, so
    // they are reset before and after each test.
    resetUIPrefsForTest();
    RouteTest::SetUp();
    env.set("BRINMAR_STANDIN", standin.path().string());
    // The profile and registers are guarded by app->mu, and it stays held through both saves.
    std::lock_guard lock(app->mu);
    app->profile.vessel = "Northern Tern";
    // Gives the delete request below a certificate to remove; with an empty register it would have
    // nothing to change.
    crewOf(*app).certs = {{.id = "cert-01", .name = "Safety Equipment Certificate"}};
    ASSERT_TRUE(app->save("profile.json"));
    ASSERT_TRUE(app->save("certs.json"));
  }
  void TearDown() override {
    RouteTest::TearDown();
    resetUIPrefsForTest();
  }
  // The presence of the file is the switch, and its content is empty. Turning it off when it is
  // already off does no harm, as fs::remove accepts a missing file.
  void failSaves(bool on) {
    const fs::path sw = standin.path() / std::string(kStoreFailSwitch);
    if (on) {
      ASSERT_TRUE(writeSync(sw.string(), ""));
    } else {
      fs::remove(sw);
    }
  }
  // The file's bytes; none when it is not there.
  std::optional<std::string> onDisk(const std::string& name) {
    // Keeping "no file" apart from "empty file" matters to the comparisons: a refused first save
    // must not leave even an empty file behind.
    auto b = readFile(data + "/" + name);
    return b ? std::optional<std::string>(std::move(*b)) : std::nullopt;
  }
  std::string get(const std::string& path) {
    httplib::Response r = call("GET", path);
    EXPECT_EQ(r.status, 200) << path << " " << r.body;
    return r.body;
  }

  TestDir standin{"standin"};
  EnvGuard env;
};

// An ETA notice: the report joins the history and moves the call's ETA and notices.
constexpr const char* kEtaReport =
    R"({"type":"eta","mode":"copy","fields":{"port":"Rotterdam","hours":"48","date":"2026-03-10",)"
    R"("time":"12:00","tz":"60","etaDate":"2026-03-12","etaTime":"06:00"}})";

// Each row names a request, the file it saves and the GET route that shows the same data. The
// refused request must leave both as they were: the file comparison catches a partial write, the
// view comparison a change kept in memory. All rows share one application, so what a row saves at
// its end is the starting state of the rows after it; the reports, for instance, find the
// Rotterdam call made by the ports row.
TEST_F(FailedSaveRoutes, RefusedSaveAnswersWriteFailAndKeepsFileAndView) {
  struct Case {
    std::string path, body, file, view;
  };
  // The two report rows send the same body but watch different files, because one report writes
  // both reports.json and portcalls.json. The second must still change portcalls.json although the
  // first has already moved the ETA.
  const Case cases[] = {
      {"/api/crew", R"([{"family":"Petrov","given":"Ivan","rank":"AB"}])", "crew.json",
       "/api/crew"},
      {"/api/certs?delete=cert-01", "", "certs.json", "/api/certs"},
      {"/api/ports", R"({"port":{"port":"Rotterdam"}})", "portcalls.json", "/api/ports"},
      {"/api/profile", R"({"master":"A. Jensen"})", "profile.json", "/api/profile"},
      {"/api/profile/tz", R"({"tz":120})", "profile.json", "/api/profile"},
      {"/api/nav/gps/config", R"({"enabled":false,"udpPort":10111})", "gps.json", "/api/nav/gps"},
      {"/api/nav/peer/config", R"({"name":"Bridge 2"})", "peer.json", "/api/nav/peer"},
      {"/api/nav/ais", R"({"enabled":false,"mmsi":"273456789"})", "ais.json", "/api/nav/ais"},
      {"/api/nav/phone", R"({"enabled":false,"newCode":true})", "phone.json", "/api/nav/phone"},
      {"/api/ui/prefs", R"({"theme":"dark"})", "uiprefs.json", "/api/ui/prefs"},
      {"/api/wx/config", R"({"off":true})", "wx.json", "/api/wx/status"},
      {"/api/autoset/confirm", "{}", "profile.json", "/api/profile"},
      {"/api/eng/suggest", R"({"what":"tanks"})", "tanks.json", "/api/eng/tanks"},
      {"/api/eng/suggest", R"({"what":"machines"})", "machinery.json", "/api/eng/mach"},
      {"/api/templates", R"([{"id":"","titleEn":"Mine","text":"Dear {NAME},"}])", "templates.json",
       "/api/templates"},
      {"/api/lsa/settings", R"({"dueSoon":9})", "lsa.json", "/api/lsa"},
      {"/api/lsa/item", R"({"item":{"id":"i2","name":"Extinguisher","cat":"ffe"}})", "lsa.json",
       "/api/lsa"},
      {"/api/report/create", kEtaReport, "reports.json", "/api/reports"},
      {"/api/report/create", kEtaReport, "portcalls.json", "/api/ports"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.body);
    const std::optional<std::string> file = onDisk(c.file);
    // Both snapshots are taken while the store works, so anything a first read sets up is already
    // in them.
    const std::string view = get(c.view);
    failSaves(true);
    EXPECT_EQ(errCode("POST", c.path, c.body), "write_fail");
    failSaves(false);
    EXPECT_EQ(onDisk(c.file), file);
    EXPECT_EQ(get(c.view), view);
    // The same request saves once the store works: the row changes what it names.
    EXPECT_EQ(call("POST", c.path, c.body).status, 200);
    // Shows that the request does change this file, without which the equal comparison above would
    // prove nothing.
    EXPECT_NE(onDisk(c.file), file);
  }
}

// The sample routes that seed the demo ship again answer its first failed save.
TEST_F(FailedSaveRoutes, DemoSeedingAnswersWriteFail) {
  // The sample routes need mock mode, which is a process-wide setting and is therefore reset at
  // the end of the test.
  applyCmdLine(CmdLine{.mock = true});
  struct Case {
    std::string path, body;
  };
  const Case cases[] = {
      {"/api/clock", R"({"now":"2026-03-10T13:00:00Z","seed":true})"},
      {"/api/mock/set", R"({"seed":true})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    failSaves(true);
    EXPECT_EQ(errCode("POST", c.path, c.body), "write_fail");
    failSaves(false);
    EXPECT_EQ(call("POST", c.path, c.body).status, 200);
    EXPECT_NE(onDisk("crew.json"), std::nullopt);
  }
  resetProcessSettingsForTest();
}

// Settings sent without a list (absent or null) keep the stored list.
TEST_F(FailedSaveRoutes, SettingsWithoutAListKeepIt) {
  struct Case {
    std::string path, set, keep, view, list;
  };
  const Case cases[] = {
      {"/api/eng/orb/settings", R"({"tanks":[{"name":"Sludge 1","capacity":5}]})",
       R"({"officer":"A. Jensen"})", "/api/eng/orb", "tanks"},
      {"/api/eng/orb/settings", R"({"tanks":[{"name":"Sludge 1","capacity":5}]})",
       R"({"tanks":null,"rank":"2/E"})", "/api/eng/orb", "tanks"},
      {"/api/nav/peer/config", R"({"peers":["10.0.0.7"]})", R"({"name":"Bridge"})", "/api/nav/peer",
       "peers"},
      {"/api/nav/peer/config", R"({"peers":["10.0.0.7"]})", R"({"peers":null})", "/api/nav/peer",
       "peers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.keep);
    const Json set = json("POST", c.path, c.set);
    const Json before = json("GET", c.view);
    // Some views nest their settings under "config" and others hold them at the top level, so the
    // list is looked up in whichever form the reply has.
    const Json& list = before.contains("config") ? before["config"][c.list] : before[c.list];
    // An empty list here would let the comparison below pass without showing that anything was
    // kept.
    ASSERT_EQ(list.size(), 1u) << before.dump();
    const Json after = json("POST", c.path, c.keep);
    const Json& kept = after.contains("config") ? after["config"][c.list] : after[c.list];
    EXPECT_EQ(kept, list);
  }
  // An empty list still empties it.
  EXPECT_EQ(json("POST", "/api/eng/orb/settings", R"({"tanks":[]})")["tanks"], Json::array());
}

}  // namespace
}  // namespace brinmar
