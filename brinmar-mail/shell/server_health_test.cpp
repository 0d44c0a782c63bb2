/*
 * Sends requests to the health, strip, check and open-folder routes and compares both the replies
 * and what reached the bridge. The fixture puts a fake bridge into the mail state, the routes
 * fetch it from there, and the fake notes its arguments and answers from members that a test
 * changes between requests. Bodies that are no JSON object must come back as bad_request without
 * the fake noting a call. One test drops the fake again to see the file bridge answer instead.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "bridge/mail_state.h"
#include "core/routes_test_util.h"
#include "platform/desktop.h"

namespace brinmar {
namespace {

// A bridge that answers from fixed values and records what it was asked.
class FakeBridge : public Bridge {
 public:
  Result<DraftResult> CreateDraft(const Draft&) override { return DraftResult{}; }
  // The answer is a failed step whatever is asked, which lets the run test show that a failing
  // check still arrives as an ordinary reply.
  DiagStep Diag(std::string_view step) override {
    steps.emplace_back(step);
    return DiagStep{.id = std::string(step),
                    .status = "fail",
                    .code = "e.com_gone",
                    .args = {"gone", "0x800706BA"},
                    .detail = "gone",
                    .ms = 7};
  }
  std::vector<std::string> DiagSteps() override { return {"system", "connect"}; }
  // The return type is written with its namespace because this method hides the type Health inside
  // the class; Status below has the same need.
  Result<brinmar::Health> Health(int n) override {
    healthN = n;
    return health;
  }
  std::string Name() override { return "outlook"; }
  brinmar::Status Open(std::string_view, std::string_view) override { return {}; }
  Result<std::vector<MailItem>> Recent(std::string_view, int, int, bool) override {
    return std::vector<MailItem>{};
  }
  Result<DraftResult> ReplyAll(std::string_view, std::string_view, std::string_view) override {
    return DraftResult{};
  }
  Result<MailItem> Selected() override { return MailItem{}; }
  MailStatus Status(bool) override { return MailStatus{.mode = "outlook"}; }
  // The call is noted before the error is considered, so a strip that fails still counts in
  // `stripped`.
  Result<std::vector<std::string>> StripAttachments(std::string_view id, std::string_view store,
                                                    std::string_view dir) override {
    stripped.push_back({std::string(id), std::string(store), std::string(dir)});
    if (!stripErr.code.empty()) return std::unexpected(stripErr);
    return std::vector<std::string>{std::string(dir) + "/photo.jpg"};
  }

  Result<brinmar::Health> health = brinmar::Health{};
  int healthN = 0;
  std::vector<std::string> steps;
  std::vector<std::array<std::string, 3>> stripped;
  // An empty code means that stripping succeeds.
  BErr stripErr;
};

class HealthRoute : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    fake = std::make_shared<FakeBridge>();
    std::lock_guard lock(app->mu);
    mailOf(*app).bridge = fake;
    // The recorded mode agrees with the profile's own; HealthInFileMode changes the profile's mode
    // and drops the bridge instead.
    mailOf(*app).bmode = app->profile.outlookMode;
  }
  std::shared_ptr<FakeBridge> fake;
};

TEST_F(HealthRoute, HealthAddsTheLinkFigures) {
  fake->health = Health{.outbox = {{.id = "o1", .folder = "outbox", .size = 1'000'000}},
                        .largest = {{.id = "a", .size = 1}, {.id = "b", .size = 2}}};
  {
    std::lock_guard lock(app->mu);
    app->profile.linkKbps = 2000;
    app->profile.limitKB = 1024;
    app->profile.tariffPerMB = 2;
  }
  Json j = json("GET", "/api/health");
  EXPECT_EQ(fake->healthN, 6);
  ASSERT_EQ(j["outbox"].size(), 1u);
  EXPECT_EQ(j["outbox"][0]["id"], "o1");
  // The 1,050,000 bytes counted below take 4.2 seconds at 2000 kbit/s (8,400,000 bits /
  // 2,000,000), and the expected time is 1.15 times that.
  EXPECT_NEAR(j["outbox"][0]["seconds"].get<double>(), 4.83, 0.005);
  // The limit of 1024 KB lies between the mail's own 1,000,000 bytes and the 1,050,000 counted for
  // it, so the added five percent is what puts it over.
  EXPECT_EQ(j["outbox"][0]["over"], true);
  EXPECT_EQ(j["outboxBytes"], 1'050'000);
  // The fake lists "a" (1 byte) first, so the reply has been put in order of size.
  EXPECT_EQ(j["largest"][0]["id"], "b");
  EXPECT_FALSE(j.contains("err"));

  // A failed view is still a 200 reply, with the error beside it.
  fake->health = std::unexpected(BErr{.code = "com_timeout"});
  j = json("GET", "/api/health");
  EXPECT_EQ(j["err"]["code"], "com_timeout");
  EXPECT_EQ(j["outbox"], Json::array());
}

TEST_F(HealthRoute, HealthInFileMode) {
  {
    std::lock_guard lock(app->mu);
    mailOf(*app).bridge.reset();
    app->profile.outlookMode = "file";
  }
  // The handler does not look at the method, so a POST reads the figures just as a GET does.
  Json j = json("POST", "/api/health");
  EXPECT_EQ(j["err"]["code"], "file_mode");
  EXPECT_EQ(j["outboxBytes"], 0);
  EXPECT_EQ(j["largest"], Json::array());
  EXPECT_EQ(json("GET", "/api/diag/steps")["bridge"], "file");
}

TEST_F(HealthRoute, StripSavesBelowTheOutputFolder) {
  const std::string saved = outSub("Saved attachments");
  Json j = json("POST", "/api/health/strip", R"({"ID":"m1","Store":"S1","subject":"Crew: list"})");
  ASSERT_EQ(fake->stripped.size(), 1u);
  EXPECT_EQ(fake->stripped[0][0], "m1");  // members matched ignoring case
  EXPECT_EQ(fake->stripped[0][1], "S1");
  // The folder name is the day and the subject, with the colon, which Windows does not allow in
  // file names, turned into an underscore.
  const std::string dir = saved + "/2026-03-10 Crew_ list";
  EXPECT_EQ(fake->stripped[0][2], dir);
  EXPECT_EQ(j["dir"], dir);
  EXPECT_EQ(j["files"], Json::array({dir + "/photo.jpg"}));

  // Without a subject the folder is named "draft" after the date.
  json("POST", "/api/health/strip", R"({"id":"m2"})");
  EXPECT_EQ(fake->stripped[1][2], saved + "/2026-03-10 draft");

  fake->stripErr = BErr{.code = "nothing_to_strip"};
  EXPECT_EQ(errCode("POST", "/api/health/strip", R"({"id":"m3"})"), "nothing_to_strip");

  // A body that does not parse is refused before the mailbox is touched.
  EXPECT_EQ(errCode("POST", "/api/health/strip", "{id: m4"), "bad_request");
  // This is valid JSON, but needObject throws on the list, and that too ends as bad_request.
  EXPECT_EQ(errCode("POST", "/api/health/strip", R"(["m4"])"), "bad_request");
  // The calls for m1, m2 and the failed m3 were noted; neither m4 body got as far as the bridge.
  EXPECT_EQ(fake->stripped.size(), 3u);
}

TEST_F(HealthRoute, CheckStepsAndRuns) {
  Json j = json("GET", "/api/diag/steps");
  EXPECT_EQ(j, Json({{"steps", {"system", "connect"}}, {"bridge", "outlook"}}));

  j = json("POST", "/api/diag/run", R"({"Step":"connect"})");
  EXPECT_EQ(j["id"], "connect");
  EXPECT_EQ(j["status"], "fail");  // a failing step is no error reply
  EXPECT_EQ(j["code"], "e.com_gone");
  EXPECT_EQ(j["args"], Json::array({"gone", "0x800706BA"}));
  EXPECT_EQ(j["ms"], 7);

  EXPECT_EQ(errCode("POST", "/api/diag/run", "connect"), "bad_request");
  EXPECT_EQ(errCode("POST", "/api/diag/run", R"("connect")"), "bad_request");
  EXPECT_EQ(fake->steps, std::vector<std::string>{"connect"});
}

TEST_F(HealthRoute, OpenFolderByKey) {
  setNoBrowser(true);  // nothing opens on this desktop
  struct Case {
    std::string body, want;
  };
  // Besides the named keys, these cover the fallbacks: "docs" has no root folder to offer while
  // s.docs is null, and an empty body is accepted as an empty key. Both end at the output folder.
  const Case cases[] = {
      {R"({"which":"data"})", dataDir()},
      {R"({"which":"saved"})", outSub("Saved attachments")},
      {R"({"Which":"backups"})", subDir("backups")},
      {R"({"which":"docs"})", outDir()},  // the module is not mounted here
      {R"({"which":"out"})", outDir()},
      {"", outDir()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(json("POST", "/api/openfolder", c.body)["path"], c.want);
  }
  EXPECT_EQ(errCode("POST", "/api/openfolder", "which=data"), "bad_request");
  EXPECT_EQ(errCode("POST", "/api/openfolder", R"(["data"])"), "bad_request");
  // The setting is not held in the fixture's app, so it is put back for the tests that follow.
  setNoBrowser(false);
}

}  // namespace
}  // namespace brinmar
