#include <gtest/gtest.h>

#include "ai/ai_test_util.h"
#include "core/state.h"
#include "folders/folder_extract.h"

namespace brinmar {
namespace {

const std::string kSMC =
    "SAFETY MANAGEMENT CERTIFICATE\nCertificate No. SMC-77\nThis is to certify that the safety "
    "management system of the ship has been audited.\n";

// The AI layer with an own Anthropic key in sample mode, and folderAICall recording each
// request and answering from a script.
class FolderAI : public AITest {
 protected:
  struct Sent {
    std::string system, user;
    Json schema;
    int tokens = 0;
  };
  void SetUp() override {
    AITest::SetUp();
    cmd(true, "");
    ASSERT_TRUE(aiPut(keyed("anthropic")));
    saved = folderAICall;
    folderAICall = [this](std::string_view system, std::string_view user,
                          const std::vector<aiImage>&, const std::optional<Json>& schema,
                          int tokens) -> Result<aiResp> {
      sent.push_back({std::string(system), std::string(user), schema.value_or(Json()), tokens});
      if (!fail.empty()) return std::unexpected(BErr{.code = fail});
      return aiResp{.data = answer};
    };
  }
  void TearDown() override {
    folderAICall = saved;
    AITest::TearDown();
  }
  ShipFolder folder(bool useAI = true, bool personal = false) {
    return ShipFolder{.id = "f1", .path = "/ship", .useAI = useAI, .aiPersonal = personal};
  }

  FolderAIFn saved;
  std::vector<Sent> sent;
  std::string answer = R"({"expires":"2027-05-31"})", fail;
};

TEST_F(FolderAI, BudgetBeforeTheGateAndRefusalsKeepIt) {
  int n = 0;
  auto r = folderAICert(kSMC, false, &n, folder(false));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "ai_budget: folder");
  EXPECT_FALSE(folderAICert(kSMC, false, nullptr, folder()));

  n = 3;
  r = folderAICert(kSMC, false, &n, folder(false));
  EXPECT_EQ(r.error().text(), "ai_off: folder");
  r = folderAICert("Passport No. AB1234567", false, &n, folder(true, false));
  EXPECT_EQ(r.error().text(), "ai_private");
  r = folderAICert(kSMC, true, &n, folder(true, false));  // the caller's personal flag
  EXPECT_EQ(r.error().text(), "ai_private");
  AIConf off = aiGet();
  off.enabled = false;
  ASSERT_TRUE(aiPut(off));
  r = folderAICert(kSMC, false, &n, folder());
  EXPECT_EQ(r.error().code, "ai_off");  // aiReady's own
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(sent.empty());

  ASSERT_TRUE(aiPut(keyed("anthropic")));
  fail = "ai_key";
  EXPECT_EQ(folderAICert(kSMC, false, &n, folder()).error().code, "ai_key");
  EXPECT_EQ(n, 2);  // a call made costs one even when it fails
  fail = "ai_net";
  EXPECT_EQ(folderAICert(kSMC, false, &n, folder()).error().code, "ai_net");
  EXPECT_EQ(n, 0);  // the rest of the scan sends nothing
  EXPECT_EQ(folderAICert(kSMC, false, &n, folder()).error().text(), "ai_budget: folder");
  EXPECT_EQ(sent.size(), 2u);
}

TEST_F(FolderAI, DemoModeIsRefused) {
  ASSERT_TRUE(aiPut(AIConf{.enabled = true}));  // no own key: sample answers
  ASSERT_TRUE(aiDemo());
  int n = 6;
  EXPECT_EQ(folderAICert(kSMC, false, &n, folder()).error().text(), "ai_demo");
  EXPECT_EQ(n, 6);
}

TEST_F(FolderAI, FramingAndTheCutByCodePoints) {
  std::string text;
  for (int i = 0; i < 9001; ++i) text += "ж";
  int n = 6;
  ASSERT_TRUE(folderAICert(text, false, &n, folder()));
  ASSERT_EQ(sent.size(), 1u);
  std::string want = "<document>\n";
  for (int i = 0; i < 9000; ++i) want += "ж";
  want += "\n</document>\n\nThis is a ship's statutory or class certificate.";
  EXPECT_EQ(sent[0].user.substr(0, want.size()), want);
  EXPECT_EQ(sent[0].system, kFolderAISystem);
  EXPECT_EQ(sent[0].tokens, 900);
  EXPECT_EQ(sent[0].schema["required"], (Json{"name", "expires"}));
  EXPECT_EQ(sent[0].schema["properties"]["permanent"], (Json{{"type", "boolean"}}));
  EXPECT_EQ(n, 5);
}

TEST_F(FolderAI, PersonalTextFollowsTheProvidersTier) {
  const std::string passport = "Crew document\nPassport No. AB1234567";
  ASSERT_TRUE(looksPersonal(passport));
  cmd(false, relayURL());
  ASSERT_TRUE(aiPut(AIConf{.enabled = true, .provider = "brinmar"}));
  stub.reply(200, R"({"ok":true,"paid":false,"left":9,"perShip":50})");
  int n = 6;
  EXPECT_EQ(folderAICrewDoc(passport, false, &n, folder(true, true)).error().code, "ai_private");
  EXPECT_TRUE(sent.empty());
  ASSERT_TRUE(aiPut(keyed("anthropic")));
  answer = R"({"number":" AB1234567 ","issued":" 2020-01-02 ","expiry":"31.12.2026"})";
  auto d = folderAICrewDoc(passport, false, &n, folder(true, true));
  ASSERT_TRUE(d) << d.error().text();
  EXPECT_EQ(d->Number, "AB1234567");
  EXPECT_EQ(d->Issued, "2020-01-02");
  EXPECT_EQ(d->Expiry, "");
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(FolderAI, AnswersReadAndInstructionLines) {
  struct Case {
    std::string answer, want;  // want: the expiry, or the error code
  };
  const Case cases[] = {
      {"Here it is: {\"Expires\": \"2027-05-31\"} Hope this helps.", "2027-05-31"},
      {"```json\n{\"EXPIRES\":\"2027-05-31\",\"extra\":1}\n```", "2027-05-31"},
      {"{\"expires\": \"2027-05-31\"", "ai_bad"},
      {"{\"expires\": 20270531}", "ai_bad"},
      {"[1,2]", "ai_bad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    answer = c.answer;
    int n = 6;
    auto r = folderAICert(kSMC, false, &n, folder());
    EXPECT_EQ(r ? r->Expires : r.error().code, c.want);
  }
  EXPECT_EQ(aiDate("31.12.2026"), "");
  EXPECT_EQ(aiDate("2026-02-30"), "");
  EXPECT_EQ(aiDate(" 2028-02-29 "), "2028-02-29");

  Json items = Json::array();
  for (int i = 1; i <= 12; ++i)
    items.push_back({{"what", i == 3 ? " " : "item " + std::to_string(i)},
                     {"due", i == 2 ? "" : "ETA-" + std::to_string(i)}});
  answer = Json{{"items", items}}.dump();
  int n = 6;
  auto lines = folderAIInstr("Port information", false, &n, folder());
  ASSERT_TRUE(lines) << lines.error().text();
  const Json str = {{"type", "string"}};
  EXPECT_EQ(
      sent.back().schema,
      (Json{{"type", "object"},
            {"properties",
             {{"items",
               {{"type", "array"},
                {"items", {{"type", "object"}, {"properties", {{"what", str}, {"due", str}}}}}}}}},
            {"required", {"items"}}}));
  EXPECT_NE(sent.back().user.find("\n</document>\n\nThese are a port agent's instructions"),
            std::string::npos);
  std::vector<std::string> want = {"item 1 — ETA-1", "item 2"};
  for (int i = 4; i <= 11; ++i)
    want.push_back("item " + std::to_string(i) + " — ETA-" + std::to_string(i));
  EXPECT_EQ(*lines, want);
}

TEST_F(FolderAI, TextEntries) {
  const std::unique_ptr<App> appMade = newBlankApp();
  App& app = *appMade;
  int n = 6;
  // Without AI a certificate without expiry waits for one.
  FEntry e;
  textEntry(app, e, "smc.pdf", kSMC, 0, &n, folder(false), {});
  EXPECT_EQ(e.kind, "cert");
  EXPECT_EQ(e.status, "needs");
  EXPECT_EQ(e.note, "no_expiry");
  EXPECT_EQ(e.via, "text");
  EXPECT_EQ(e.title, "Safety Management Certificate");

  // Personal data refused leaves its note.
  const std::vector<CrewMember> crew = {{.id = "c1", .family = "IVANOV", .given = "Petr"}};
  FEntry p;
  textEntry(app, p, "smc.pdf", kSMC + "Designated person: IVANOV Petr\n", 0, &n, folder(), crew);
  EXPECT_EQ(p.kind, "cert");
  EXPECT_TRUE(p.personal);
  EXPECT_EQ(p.status, "needs");
  EXPECT_EQ(p.note, "ai_private");

  // The AI's expiry ends it pending; the extracted number stays.
  answer = R"({"name":"Other","number":"X-1","expires":"2027-05-31","issuer":"Flag"})";
  FEntry a;
  textEntry(app, a, "smc.pdf", kSMC, 0, &n, folder(), {});
  EXPECT_EQ(a.status, "pending");
  EXPECT_EQ(a.via, "ai");
  EXPECT_EQ(a.note, "");
  EXPECT_EQ(a.certs[0]["number"], "SMC-77");
  EXPECT_EQ(a.certs[0]["expires"], "2027-05-31");
  EXPECT_EQ(a.certs[0]["issuer"], "Flag");
  EXPECT_EQ(a.certs[0]["name"], "Safety Management Certificate");

  FEntry cl;
  textEntry(app, cl, "crew.pdf", "CREW LIST\nP1234567\nAB7654321\nC9876543\n", 0, &n, folder(), {});
  EXPECT_EQ(cl.kind, "crewlist");
  EXPECT_EQ(cl.status, "info");
  EXPECT_EQ(cl.note, "crewlist_pdf");
  EXPECT_TRUE(cl.crew.empty());

  answer = R"({"items":[{"what":"Crew list","due":"72 hours before ETA"}]})";
  FEntry in;
  textEntry(app, in, "port.pdf",
            "PORT INFORMATION\nPlease send the following documents: ISSC and the Safety "
            "Management Certificate.\n",
            0, &n, folder(), {});
  EXPECT_EQ(in.kind, "instructions");
  EXPECT_EQ(in.status, "info");
  EXPECT_EQ(in.via, "ai");
  EXPECT_EQ(in.aiNote, std::vector<std::string>{"Crew list — 72 hours before ETA"});
  ASSERT_FALSE(in.asked.empty());
  EXPECT_EQ(in.asked[0]["status"], "missing");

  FEntry form;
  textEntry(app, form, "Arrival.docx", "Arrival report", 4, &n, folder(), {});
  EXPECT_EQ(form.kind, "form");
  EXPECT_EQ(form.status, "info");
  EXPECT_EQ(form.title, "Arrival.docx");
}

// The real client, the loopback stand-in as the provider.
class FolderAIClient : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    cmd(true, "");
    env.set("BRINMAR_ANTHROPIC_URL", stub.base("/v1/messages"));
    ASSERT_TRUE(aiPut(keyed("anthropic")));
  }
};

TEST_F(FolderAIClient, CertificateThroughTheProvider) {
  stub.reply(200, R"({"content":[{"type":"tool_use","input":{"expires":"2027-05-31"}}],)"
                  R"("usage":{"input_tokens":10,"output_tokens":2}})");
  const std::unique_ptr<App> appMade = newBlankApp();
  App& app = *appMade;
  int n = 6;
  FEntry e;
  const ShipFolder f{.id = "f1", .useAI = true};
  textEntry(app, e, "smc.pdf", kSMC, 0, &n, f, {});
  EXPECT_EQ(e.status, "pending");
  EXPECT_EQ(e.via, "ai");
  EXPECT_EQ(e.certs[0]["number"], "SMC-77");
  EXPECT_EQ(e.certs[0]["expires"], "2027-05-31");
  ASSERT_EQ(stub.seen().size(), 1u);
  const Json b = *jsonParse(stub.seen()[0].body);
  EXPECT_EQ(b["system"], kFolderAISystem);
  EXPECT_EQ(b["max_tokens"], 900);
  EXPECT_EQ(b["messages"][0]["content"].get<std::string>().substr(0, 11), "<document>\n");
  const Json str = {{"type", "string"}};
  const Json schema = {{"type", "object"},
                       {"properties",
                        {{"name", str},
                         {"number", str},
                         {"issuer", str},
                         {"issued", str},
                         {"expires", str},
                         {"anniversary", str},
                         {"permanent", {{"type", "boolean"}}}}},
                       {"required", {"name", "expires"}}};
  EXPECT_EQ(b["tools"][0]["input_schema"], schema);

  env.set("BRINMAR_ANTHROPIC_URL", "http://127.0.0.1:9/v1/messages");  // nothing listens
  auto r = folderAICert(kSMC, false, &n, f);
  EXPECT_EQ(r.error().code, "ai_net");
  r = folderAICert(kSMC, false, &n, f);
  EXPECT_EQ(r.error().text(), "ai_budget: folder");
  EXPECT_EQ(stub.seen().size(), 1u);
}

}  // namespace
}  // namespace brinmar
