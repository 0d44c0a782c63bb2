/*
 * Tests the profile, precheck, open, reply, draft and detection routes on an app filled with the
 * demo data and set to file mode. Requests go through the fixture's json, errCode and call, and
 * the tests then look into the app's state as well, since a correct reply alone would not show
 * what was stored or left alone. Expected names and numbers such as the vessel and its groups come
 * from the demo data, so a change there shows up here.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "bridge/eml_write.h"
#include "bridge/mail_state.h"
#include "core/demo.h"
#include "core/routes_test_util.h"
#include "mailwork/mailwork_state.h"
#include "platform/desktop.h"
#include "platform/files.h"

namespace brinmar {
namespace {

class MailRoute : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    setNoBrowser(true);  // nothing is opened on the test machine's desktop
    // Held to the end of the set-up, as seeding and the mode change both write to the state.
    std::lock_guard lock(app->mu);
    ASSERT_TRUE(seedDemo(*app));
    app->profile.outlookMode = "file";
  }
  void TearDown() override {
    setNoBrowser(false);
    RouteTest::TearDown();
  }
};

TEST_F(MailRoute, ProfilePostKeepsAbsentMembersAndClearsNulls) {
  const int64_t gen = app->profileGen;
  Json p = json("POST", "/api/profile", "{}");
  EXPECT_EQ(p["vessel"], "Northern Tern");  // nothing sent, nothing wiped
  EXPECT_EQ(p["groups"].size(), 6u);
  // A post that changes nothing is still saved and moves the generation on by one.
  EXPECT_EQ(app->profileGen, gen + 1);

  EXPECT_EQ(errCode("POST", "/api/profile", R"({"vessel":null,"tz":"x"})"), "bad_request");
  EXPECT_EQ(errCode("POST", "/api/profile", "not json"), "bad_request");
  EXPECT_EQ(app->profile.vessel, "Northern Tern");  // the bad member refused the whole body

  // A deeply nested unknown member is read without a copy that recurses per level;
  // one nested deeper than the decoder takes is refused.
  const auto nested = [](size_t depth) {
    // Gives an object whose one unknown member is `depth` lists inside each other; nested(2) is
    // {"x":[[]]}.
    return R"({"x":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  p = json("POST", "/api/profile", nested(9999));
  EXPECT_EQ(p["vessel"], "Northern Tern");
  EXPECT_EQ(errCode("POST", "/api/profile", nested(200000)), "bad_request");
  EXPECT_EQ(app->profile.vessel, "Northern Tern");

  // Covers a null, an empty list and a member name in another case in one body, while imo, which
  // is not sent, has to survive.
  p = json("POST", "/api/profile", R"({"vessel":null,"groups":[],"Master":"A. Master"})");
  EXPECT_EQ(p["vessel"], "");
  EXPECT_EQ(p["groups"], Json::array());
  EXPECT_EQ(p["master"], "A. Master");
  EXPECT_EQ(p["imo"], "9472153");
  EXPECT_EQ(json("GET", "/api/profile")["master"], "A. Master");
}

TEST_F(MailRoute, ProfileZone) {
  // Both ends of the range are valid. The last one, -720, is the value the refused bodies below
  // must leave in place.
  for (int tz : {840, -720}) {
    EXPECT_EQ(json("POST", "/api/profile/tz", R"({"tz":)" + std::to_string(tz) + "}")["tz"], tz);
    EXPECT_EQ(app->profile.tz, tz);
  }
  for (const char* body : {R"({"tz":841})", R"({"tz":-721})", "", "{}", R"({"tz":"x"})",
                           R"({"tz":4294967356})",  // not 60 after a cut to 32 bits
                           R"({"tz":60.5})"}) {
    SCOPED_TRACE(body);
    // The raw reply is used because the detail has to be checked along with the code.
    httplib::Response r = call("POST", "/api/profile/tz", body);
    EXPECT_EQ(r.status, 400);
    EXPECT_NE(r.body.find(R"("code":"bad_request","detail":"tz")"), std::string::npos) << r.body;
    EXPECT_EQ(app->profile.tz, -720);  // never a silent switch to UTC
  }
}

TEST_F(MailRoute, PrecheckOfTheState) {
  const std::string body = std::string(100000, 'x');
  Json j = json("POST", "/api/precheck",
                R"({"to":["rbay@umhlathuze-ps.example"],"subject":"MV NORTHERN TERN","body":")" +
                    body + R"(","bytes":1000000,"files":1})");
  // More than the 1,100,000 of the posted bytes and the body together, so the estimate is not a
  // plain sum of the two.
  EXPECT_EQ(j["wire"], 1519288);
  // Stops the test here if the list is empty, as the next line reads its first entry.
  ASSERT_EQ(j["issues"].size(), 1u);
  EXPECT_EQ(j["issues"][0]["fix"], "remove:rbay@umhlathuze-ps.example");
  EXPECT_NEAR(j["seconds"].get<double>(), 34.94, 0.01);
  EXPECT_EQ(j["cur"], "USD");
}

TEST_F(MailRoute, OpenAnImportedFile) {
  const std::string dir = subDir("files");
  // At first there is only the .msg, which shows that the second extension is tried; the .eml
  // added later then wins over it.
  ASSERT_TRUE(writeSync(dir + "/abc.msg", "x"));
  Json j = json("POST", "/api/open", R"({"id":"f:abc","source":"file"})");
  EXPECT_EQ(j["path"], dir + "/abc.msg");
  ASSERT_TRUE(writeSync(dir + "/abc.eml", "x"));
  EXPECT_EQ(json("POST", "/api/open", R"({"id":"f:abc","source":"file"})")["path"],
            dir + "/abc.eml");  // .eml first
  EXPECT_EQ(errCode("POST", "/api/open", R"({"id":"f:gone","source":"file"})"), "item_gone");
  // Taken as a path, this id would lead back to the abc.eml written above, so item_gone can come
  // only from treating it as a name.
  EXPECT_EQ(errCode("POST", "/api/open", R"({"id":"f:../files/abc","source":"file"})"),
            "item_gone");  // the id is a name, never a path
}

TEST_F(MailRoute, ReplyDraftAndTheirRecords) {
  const MailItem sent{.id = "s1",
                      .folder = "sent",
                      .subject = "RE: Fwd: Crew list",
                      .senderName = "Ops",
                      .senderAddr = "ops@halvard-sm.example",
                      .body = "text",
                      .messageId = "<m1@x>",
                      .source = "mock"};
  {
    std::lock_guard lock(app->mu);
    // Replaces the sent list with this one mail, so the reply route must find a mail that is not
    // in the inbox.
    mailOf(*app).cache.sent = {sent};
  }
  const size_t stats = app->stats.size();
  EXPECT_EQ(errCode("POST", "/api/reply", R"({"id":"nope","source":"file"})"), "item_gone");
  EXPECT_EQ(app->stats.size(), stats);  // nothing recorded

  Json j = json("POST", "/api/reply", R"({"id":"s1","source":"file","text":"Noted."})");
  EXPECT_EQ(j["mode"], "file");
  // The task key is built from the mail's id and its message id, joined by a bar.
  const std::string key = "t:" + shortHash("s1|<m1@x>");
  EXPECT_EQ(j["task"], key);
  EXPECT_EQ(app->stats.size(), stats + 1);
  const TaskState& st = mailworkOf(*app).tasks.all().at(key);
  EXPECT_EQ(st.via, "draft");
  // The stacked "RE: Fwd:" is reduced to a single "RE:".
  EXPECT_EQ(st.subj, "RE: Crew list");
  EXPECT_EQ(st.to, std::vector<std::string>{"ops@halvard-sm.example"});

  EXPECT_EQ(errCode("POST", "/api/draft", "not json"), "bad_request");
  // A draft of kind "new" leaves the count at one more than at the start; the "reply" after it
  // brings it to two.
  json("POST", "/api/draft", R"({"to":["a@b.example"],"subject":"x","kind":"new"})");
  EXPECT_EQ(app->stats.size(), stats + 1);
  json("POST", "/api/draft", R"({"to":["a@b.example"],"subject":"x","kind":"reply"})");
  EXPECT_EQ(app->stats.size(), stats + 2);

  EXPECT_EQ(errCode("GET", "/api/reply/smart?id=nope"), "item_gone");
  EXPECT_TRUE(json("GET", "/api/reply/smart?id=s1").contains("text"));
  // Never scanned: the detection waits for a scan, which the file bridge answers with no mail.
  const Json det = json("GET", "/api/detect");
  EXPECT_EQ(det["scanned"], 0);
  EXPECT_TRUE(det["groups"].is_array());
  // Taken only after the last request, because the routes lock the same mutex.
  std::lock_guard lock(app->mu);
  ASSERT_TRUE(mailworkOf(*app).detected);  // kept in the state
  // The reply and the kept result must be the same detection.
  EXPECT_EQ(Json(*mailworkOf(*app).detected), det);
}

}  // namespace
}  // namespace brinmar
