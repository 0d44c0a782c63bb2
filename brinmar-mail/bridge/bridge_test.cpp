#include "bridge/bridge.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/json.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"

namespace brinmar {
namespace {

TEST(BridgeRecords, JSONNamesAndOmissions) {
  // A default mail shows which fields are always sent: an empty subject stays, while to, cc, body
  // and size are left out. An unknown time is sent as year 1, not omitted.
  EXPECT_EQ(jsonText(Json(MailItem{})),
            R"({"id":"","folder":"","subject":"","senderName":"","senderAddr":"",)"
            R"("received":"0001-01-01T00:00:00Z","unread":false,"importance":1,"source":""})");
  const MailItem full{.id = "f:1",
                      .store = "s",
                      .folder = "inbox",
                      .subject = "x",
                      .to = "a@b",
                      .cc = "c@d",
                      .received = Time::fromCivil(2025, 3, 14, 9, 30, 0, 500000, 240),
                      .body = "b",
                      .noBody = true,
                      .unread = true,
                      .importance = 2,
                      .size = 12,
                      .attach = {"a.pdf"},
                      .bulk = true,
                      .messageId = "<m>",
                      .source = "file"};
  const Json j = full;
  EXPECT_EQ(jsonText(j),
            R"({"id":"f:1","store":"s","folder":"inbox","subject":"x","senderName":"",)"
            R"("senderAddr":"","to":"a@b","cc":"c@d","received":"2025-03-14T09:30:00.5+04:00",)"
            R"("body":"b","noBody":true,"unread":true,"importance":2,"size":12,)"
            R"("attach":["a.pdf"],"bulk":true,"messageId":"\u003cm\u003e","source":"file"})");
  MailItem back;
  from_json(j, back);
  // The records are compared through their JSON, so a field lost in either direction shows up.
  EXPECT_EQ(Json(back), j);

  // to and cc are sent even when empty, bcc is not.
  EXPECT_EQ(jsonText(Json(Draft{.to = {"a@b"}})),
            R"({"to":["a@b"],"cc":[],"subject":"","body":""})");
  EXPECT_EQ(jsonText(Json(DraftResult{.mode = "file"})), R"({"mode":"file","inserted":false})");
  EXPECT_EQ(jsonText(Json(MailStatus{.mode = "file"})),
            R"({"mode":"file","mock":false,"installed":false,"running":false,"connected":false,)"
            R"("accounts":[],"newOutlook":false,"busy":false})");
  // Accounts never stored are null, unlike the [] of the status above, and the error appears only
  // when there is one.
  EXPECT_EQ(jsonText(Json(MailStatus{.accounts = std::nullopt, .err = BErr{.code = "com_gone"}})),
            R"({"mode":"","mock":false,"installed":false,"running":false,"connected":false,)"
            R"("accounts":null,"newOutlook":false,"busy":false,"err":{"code":"com_gone"}})");
  EXPECT_EQ(jsonText(Json(DiagStep{.id = "system", .status = "ok", .data = {{"k", "v"}}})),
            R"({"id":"system","status":"ok","ms":0,"data":{"k":"v"}})");
  EXPECT_EQ(jsonText(Json(Health{})), R"({"outbox":[],"largest":[],"stores":[]})");
  EXPECT_EQ(jsonText(Json(Account{.name = "n", .smtp = "s"})), R"({"name":"n","smtp":"s"})");
  EXPECT_EQ(accountTypeName(1), "IMAP");
  // One past the last known type gives an empty name, not "Other".
  EXPECT_EQ(accountTypeName(6), "");
}

TEST(VersionName, OutlookVersions) {
  struct Case {
    std::string_view v, want;
  };
  const Case cases[] = {
      {"16.0.0.17928", "Outlook 2016/2019/2021/365"},
      {"15.0", "Outlook 2013"},
      {"14.0", "Outlook 2010"},
      {"12.0", "Outlook 2007"},
      {"11.0", "Outlook 11.0"},
      {"", "Outlook"},
  };
  for (const Case& c : cases) EXPECT_EQ(versionName(c.v), c.want);
}

// Goes from a machine without Outlook to one with both kinds registered, then to the classic one
// alone.
TEST(MakeBridge, ChoosesByModeAndProbes) {
  TestDir dir("mkbridge");
  EnvGuard env;
  env.set("BRINMAR_STANDIN", dir.path().string());
  auto reason = [](const std::shared_ptr<Bridge>& b) { return b->Status(false).reason; };

  // A plain machine: no Outlook at all.
  EXPECT_EQ(makeBridge("file")->Name(), "file");
  // A file bridge gives the reason it was chosen, which tells the user's own setting apart from a
  // fallback.
  EXPECT_EQ(reason(makeBridge("file")), "setting");
  EXPECT_EQ(reason(makeBridge("auto")), "noOutlook");
  EXPECT_EQ(reason(makeBridge("")), "noOutlook");
  auto ol = makeBridge("outlook");  // used even where Outlook is absent
  EXPECT_EQ(ol->Name(), "outlook");
  EXPECT_EQ(ol.get(), makeBridge("outlook").get());  // one per process
  // File bridges are made anew for each call, unlike the shared Outlook one.
  EXPECT_NE(makeBridge("file").get(), makeBridge("file").get());
  auto r = ol->Recent("inbox", 7, 600, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "com_notrunning");  // nothing to start

  // The new Outlook in use wins over a registered classic one.
  const std::string cls = "HKEY_CLASSES_ROOT\\Outlook.Application\\CurVer";
  const std::string clsid = "HKEY_CLASSES_ROOT\\Outlook.Application\\CLSID";
  const Json classic = {{"", "{0006F03A-0000-0000-C000-000000000046}"}};
  const std::string prefs =
      "HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\16.0\\Outlook\\Preferences";
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // makeBridge probes it.
  std::ofstream(dir / "registry.json") << Json{
      {cls, {{"", "Outlook.Application.16"}}},
      {clsid, classic},
      {prefs, {{"UseNewOutlook", 1}}}}.dump();
  auto nb = makeBridge("auto");
  EXPECT_EQ(reason(nb), "newOutlook");
  EXPECT_TRUE(nb->Status(false).newOutlook);
  // Writes the file again without the preference for the new Outlook; the classic registration is
  // unchanged, so that one value decides the outcome.
  std::ofstream(dir / "registry.json")
      << Json{{cls, {{"", "Outlook.Application.16"}}}, {clsid, classic}}.dump();
  EXPECT_EQ(makeBridge("auto")->Name(), "outlook");
}

}  // namespace
}  // namespace brinmar
