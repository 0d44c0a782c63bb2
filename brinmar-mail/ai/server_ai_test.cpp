#include <gtest/gtest.h>

#include "bridge/mail_state.h"
#include "bridge/sample_bridge.h"
#include "core/clock.h"
#include "core/routes_test_util.h"
#include "platform/files.h"
#include "platform/process.h"

namespace brinmar {
namespace {

class MailRoutes : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    std::lock_guard lock(app->mu);
    mailOf(*app).cache.scanned = true;  // a fresh cache: the routes do not wait for a scan
    mailOf(*app).cache.at = now();
  }
};

TEST_F(MailRoutes, InboxListMessageAndSummary) {
  {
    std::lock_guard lock(app->mu);
    const Time base = now();
    for (int i = 0; i < 60; i++)
      mailOf(*app).cache.inbox.push_back({.id = "i" + std::to_string(i),
                                          .subject = "In",
                                          .received = base.add(std::chrono::minutes(-2 * i)),
                                          .body = std::string(300, 'x')});
    for (int i = 0; i < 60; i++)
      mailOf(*app).files.push_back({.id = "f" + std::to_string(i),
                                    .received = base.add(std::chrono::minutes(-2 * i - 1)),
                                    .body = "Line one\n\nline   two",
                                    .source = "file"});
    mailOf(*app).files.push_back({.id = "i0", .subject = "the file copy", .source = "file"});
    mailOf(*app).cache.sent.push_back({.id = "s", .received = base.add(std::chrono::minutes(1))});
  }
  Json j = json("GET", "/api/inbox/list");
  ASSERT_EQ(j["items"].size(), 80u);
  EXPECT_EQ(j["items"][0]["id"], "i0");
  EXPECT_EQ(j["items"][79]["id"], "f39");  // the 80 newest of both, no sent mail
  EXPECT_EQ(j["items"][0]["snippet"], std::string(160, 'x'));
  EXPECT_EQ(j["items"][1]["snippet"], "Line one line two");
  EXPECT_EQ(j["items"][0].size(), 8u);

  j = json("GET", "/api/message?id=i0");
  EXPECT_EQ(j.size(), 14u);
  EXPECT_EQ(j["subject"], "In");  // the inbox before the imported files
  EXPECT_EQ(jsonText(j["attach"]), "[]");
  EXPECT_TRUE(json("GET", "/api/mail/summary?id=f1").is_object());
  EXPECT_EQ(errCode("GET", "/api/message"), "item_gone");
  EXPECT_EQ(errCode("GET", "/api/message?id=nope"), "item_gone");
  EXPECT_EQ(errCode("GET", "/api/mail/summary?id=nope"), "item_gone");
}

TEST_F(MailRoutes, SelectedPrefersTheCachedCopy) {
  auto bridge = std::make_shared<mockBridge>();
  bridge->mailDir = [] { return std::string(); };
  {
    std::lock_guard lock(app->mu);
    mailOf(*app).bridge = bridge;
    mailOf(*app).bmode = app->profile.outlookMode;
  }
  Json j = json("GET", "/api/outlook/selected");
  EXPECT_EQ(j["id"], "m:inbox:cn-recv");  // not cached: the bridge's own copy
  EXPECT_EQ(j.size(), 14u);
  {
    std::lock_guard lock(app->mu);
    mailOf(*app).cache.inbox.push_back({.id = "m:inbox:cn-recv", .subject = "scanned copy"});
  }
  EXPECT_EQ(json("GET", "/api/outlook/selected")["subject"], "scanned copy");
  bridge->setState(std::nullopt, std::nullopt, "ol_nosel");
  EXPECT_EQ(errCode("GET", "/api/outlook/selected"), "ol_nosel");
}

TEST_F(MailRoutes, LanguageSettingsChangeOnlyWhatIsGiven) {
  Json j = json("POST", "/api/profile/lang", R"({"myLang":"tl","autoTr":true})");
  EXPECT_EQ(j["myLang"], "tl");
  EXPECT_EQ(j["autoTr"], true);
  j = json("POST", "/api/profile/lang", R"({"autoTr":false})");
  EXPECT_EQ(j["myLang"], "tl");
  EXPECT_EQ(j["autoTr"], false);
  EXPECT_EQ(errCode("POST", "/api/profile/lang", "{bad"), "bad_request");
  EXPECT_EQ(errCode("POST", "/api/profile/lang", "  "), "bad_request");
  const auto text = readFile(data + "/profile.json");
  ASSERT_TRUE(text);
  const auto stored = jsonParse(*text);
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["myLang"], "tl");
  EXPECT_EQ((*stored)["autoTr"], false);
}

// A smart reply drafted on the file bridge, read back by Python's email package.
TEST_F(MailRoutes, SmartReplyDraftReadByPython) {
  {
    std::lock_guard lock(app->mu);
    app->profile.outlookMode = "file";
    mailOf(*app).files.push_back({.id = "f1",
                                  .subject = "ETA and ROB",
                                  .senderName = "Ops",
                                  .senderAddr = "olga@ops.example",
                                  .received = now(),
                                  .body =
                                      "Dear Master,\nPlease advise your ETA.\nBest regards,\nOlga "
                                      "Lindqvist\nOperations",
                                  .messageId = "<m1@ops.example>",
                                  .source = "file"});
  }
  Json smart = json("GET", "/api/reply/smart?id=f1");
  ASSERT_EQ(smart["greet"], "Olga");
  Json j = json("POST", "/api/reply",
                Json{{"id", "f1"}, {"source", "file"}, {"text", smart["text"]}}.dump());
  ASSERT_TRUE(j.contains("path")) << j.dump();
  const std::string script = R"(
import email, email.policy, json, sys
m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)
body = m.get_body(preferencelist=('plain',)).get_content().replace('\r\n', '\n')
print(json.dumps({'subject': str(m['subject']), 'to': str(m['to']), 'body': body}))
)";
  auto py = runOutput({"python3", "-c", script, j["path"].get<std::string>()}, 1 << 20);
  if (!py && py.error().code == "spawn_fail") GTEST_SKIP() << "python3 is not installed";
  ASSERT_TRUE(py) << py.error().text();
  auto mail = jsonParse(*py);
  ASSERT_TRUE(mail);
  EXPECT_EQ((*mail)["subject"], "RE: ETA and ROB");
  EXPECT_NE((*mail)["to"].get<std::string>().find("olga@ops.example"), std::string::npos);
  EXPECT_TRUE((*mail)["body"].get<std::string>().starts_with("Dear Olga,\n\nGood day."));
}

}  // namespace
}  // namespace brinmar
