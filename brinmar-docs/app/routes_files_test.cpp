#include <gtest/gtest.h>

#include <filesystem>

#include "app/edits.h"
#include "app/server.h"
#include "app/testbridge.h"
#include "app/testdoc.h"
#include "app/testhost.h"
#include "platform/desktop.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

class FileRoutes : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    brinmar::setNoBrowser(true);
    auto b = std::make_unique<FakeBridge>();
    bridge = b.get();
    bridge->lock = &a.mu;
    a.bridge = std::move(b);
    a.ship.Set("vessel.prefix", "MV", "manual");
    a.ship.Set("vessel.name", "Example", "manual");
    a.ship.Set("voyage.port", "Rotterdam", "manual");
    srv = std::make_unique<server>(std::move(owned));
    srv->token = "tok";
    h = srv->handler();
  }
  void TearDown() override {
    brinmar::setNoBrowser(false);
    DocTest::TearDown();
  }
  Json ok(const std::string& path, std::string body = {}) {
    httplib::Response res = call(h, path, std::move(body));
    EXPECT_EQ(res.status, 200) << path << ": " << res.body;
    return res.status == 200 ? Json::parse(res.body) : Json();
  }
  Json err(const std::string& path, std::string body = {}) {
    httplib::Response res = call(h, path, std::move(body));
    EXPECT_EQ(res.status, 400) << path << ": " << res.body;
    return res.status == 400 ? Json::parse(res.body)["error"] : Json();
  }
  static std::string ids(std::initializer_list<std::string> list) {
    return Json{{"ids", list}}.dump();
  }
  size_t count(const Doc& d, std::string_view action) {
    return size_t(std::ranges::count(d.audit, action, &Audit::action));
  }

  FakeBridge* bridge = nullptr;
  std::unique_ptr<server> srv;
  Handler h;
};

TEST_F(FileRoutes, DraftSavesWhatIsUnsavedOrChangedAndAuditsEach) {
  Doc& one = take("arrival_form.docx", "Arrival form.docx");
  Doc& two = take("crew_declaration.docx", "Crew list.docx");
  ASSERT_EQ(saveFilled(a, one).err, "");
  const std::string firstPath = one.saved;
  const size_t oneSaves = count(one, "save");

  std::vector<std::string> storedUnderLock, stored;
  setLateSaveHookForTest([&](std::string_view name) {
    stored.emplace_back(name);
    if (a.mu.try_lock())
      a.mu.unlock();
    else
      storedUnderLock.emplace_back(name);
  });
  Json j = ok("/api/draft", ids({one.id, two.id, "gone"}));
  setLateSaveHookForTest(nullptr);
  EXPECT_EQ(storedUnderLock, std::vector<std::string>{});
  EXPECT_EQ(std::ranges::count(stored, "docs/" + one.id + ".json"), 1)
      << "its draft line; the unchanged form is not saved again";
  EXPECT_EQ(std::ranges::count(stored, "docs/" + two.id + ".json"), 2) << "its save, its line";
  EXPECT_EQ(j["reply"], false);
  EXPECT_EQ(j["to"], Json::array());
  EXPECT_EQ(j["files"], (Json{"Arrival form - EXAMPLE.docx", "Crew list - EXAMPLE.docx"}));
  EXPECT_EQ(j["result"]["mode"], "outlook");
  ASSERT_EQ(bridge->drafts.size(), 1u);
  const Draft& d = bridge->drafts[0];
  EXPECT_EQ(d.subject, "MV EXAMPLE \u2014 Completed port documents / Rotterdam");
  EXPECT_EQ(d.attach, (std::vector<std::string>{one.saved, two.saved}));
  EXPECT_NE(d.body.find("  - Crew list - EXAMPLE.docx\n"), std::string::npos);
  EXPECT_TRUE(d.body.ends_with("Best regards,\nCapt. Ivan PETROV\nMV EXAMPLE")) << d.body;
  EXPECT_EQ(count(one, "save"), oneSaves);  // unchanged since its save: sent as it was
  EXPECT_EQ(count(two, "save"), 1u);
  EXPECT_EQ(one.audit.back().action, "draft");
  EXPECT_EQ(two.audit.back().action, "draft");
  EXPECT_EQ(bridge->lockFree, std::vector<bool>{true});

  // A change after the save: the file is written again before it is attached.
  setField(a, one, "dc0:2:1", {.value = "Changed", .ship = false});
  ok("/api/draft", ids({one.id}));
  EXPECT_EQ(count(one, "save"), oneSaves + 1);
  EXPECT_EQ(one.saved, firstPath);

  fs::remove(one.saved);
  one.format = "unsupported";
  EXPECT_EQ(err("/api/draft", ids({one.id}))["code"], "nothing_saved");
  EXPECT_EQ(err("/api/draft", ids({}))["code"], "nothing_saved");
}

TEST_F(FileRoutes, DraftRepliesToTheAgentsMailOrFallsBack) {
  Doc& d = take("arrival_form.docx", "Arrival form.docx");
  d.mail = MailRef{.id = "m1", .store = "s1", .from = "agent@port.example"};
  const std::string req = ids({d.id});

  Json j = ok("/api/draft", req);
  EXPECT_EQ(j["reply"], true);
  ASSERT_EQ(bridge->replies.size(), 1u);
  EXPECT_EQ(bridge->replies[0].first, "m1");
  EXPECT_TRUE(bridge->drafts.empty());

  // The mail is gone: a new draft to its sender, since no agent address is known.
  bridge->replyAns = std::unexpected(BErr{"item_gone"});
  j = ok("/api/draft", req);
  EXPECT_EQ(j["reply"], false);
  EXPECT_EQ(j["to"], Json{"agent@port.example"});
  ASSERT_EQ(bridge->drafts.size(), 1u);
  EXPECT_EQ(d.audit.back().value, "agent@port.example");

  // A reply that timed out may still open: no second mail, the error is the answer.
  bridge->replyAns = std::unexpected(BErr{"com_timeout", "", "0x800401F0"});
  const size_t drafts = count(d, "draft");
  EXPECT_EQ(err("/api/draft", req)["code"], "com_timeout");
  EXPECT_EQ(bridge->drafts.size(), 1u);
  EXPECT_EQ(count(d, "draft"), drafts);

  // A failed new draft is the answer as the bridge gave it, and nothing is recorded.
  bridge->replyAns = std::unexpected(BErr{"item_gone"});
  bridge->draftAns = std::unexpected(BErr{"com_busy"});
  EXPECT_EQ(err("/api/draft", req)["code"], "com_busy");
  EXPECT_EQ(count(d, "draft"), drafts);
  EXPECT_TRUE(std::ranges::all_of(bridge->lockFree, [](bool b) { return b; }));
}

TEST_F(FileRoutes, SaveAndListAndOpenFolder) {
  Doc& one = take("arrival_form.docx", "Arrival form.docx");
  Doc& two = take("crew_declaration.docx", "Crew list.docx");
  two.batch = "b2";
  two.added = one.added.add(brinmar::Micros(1000));
  Json j = ok("/api/save", ids({one.id, "gone", two.id}));
  ASSERT_EQ(j["results"].size(), 2u);
  EXPECT_EQ(j["results"][0]["id"], one.id);
  EXPECT_EQ(j["folder"], fs::path(two.saved).parent_path().string());
  EXPECT_GE(j["learned"]["templates"], 1);

  j = ok("/api/docs");
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0]["id"], two.id);
  EXPECT_EQ(j[0]["tables"], 1);
  EXPECT_EQ(ok("/api/docs?batch=b2").size(), 1u);
  EXPECT_EQ(ok("/api/docs?batch=none"), Json::array());

  const fs::path outside = fs::temp_directory_path();
  struct Case {
    Json body;
    std::string code, path;
  };
  const Case cases[] = {
      {{{"path", outside.string()}}, "forbidden", ""},
      {{{"path", root + "/../"}}, "forbidden", ""},
      {{{"path", "Filled"}}, "forbidden", ""},
      {{{"path", root + "/Filled/../Data"}}, "", root + "/Data"},
      {{{"which", "filled"}}, "", root + "/Filled"},
      {{{"which", "root"}}, "", root},
      {Json::object(), "", root + "/Filled"},
  };
  for (const Case& c : cases) {
    httplib::Response res = call(h, "/api/openfolder", c.body.dump());
    const Json r = Json::parse(res.body);
    if (!c.code.empty()) {
      EXPECT_EQ(r["error"]["code"], c.code) << c.body;
      EXPECT_EQ(r["error"]["detail"], "path") << c.body;
    } else {
      EXPECT_EQ(r["path"], c.path) << c.body << res.body;
    }
  }
}

TEST_F(FileRoutes, OutlookListMarksTakenMailsAndTakeReportsEveryFile) {
  Doc& d = take("arrival_form.docx", "Arrival form.docx");
  d.mail = MailRef{.id = "old"};
  const Time t = now();
  bridge->recent = std::vector<MailItem>{
      {.id = "old", .received = t.add(-brinmar::Micros(3600'000'000))},
      {.id = "new", .received = t},
  };
  Json j = ok("/api/outlook/list");
  ASSERT_EQ(j["items"].size(), 2u);
  EXPECT_EQ(j["items"][0]["id"], "new");
  EXPECT_FALSE(j["items"][0].contains("taken"));
  EXPECT_EQ(j["items"][1]["taken"], true);
  EXPECT_EQ(j["status"]["mode"], "outlook");
  bridge->recent = std::unexpected(BErr{"no_outlook", "noOutlook"});
  EXPECT_EQ(err("/api/outlook/list")["code"], "no_outlook");

  bridge->files = {{"form.docx", fixture("arrival_form.docx")},
                   {"broken.zip", std::string("PK\x03\x04 broken", 11)}};
  j = ok("/api/outlook/take",
         R"({"id":"m9","store":"s","names":[],"subject":"Docs","from":"a@b.example"})");
  ASSERT_EQ(j["docs"].size(), 1u);
  EXPECT_EQ(j["docs"][0]["mail"]["id"], "m9");
  EXPECT_EQ(j["docs"][0]["mail"]["from"], "a@b.example");
  EXPECT_EQ(j["batch"], "20250314-100000");
  ASSERT_EQ(j["errors"].size(), 1u);
  EXPECT_EQ(j["errors"][0]["name"], "broken.zip");
  EXPECT_TRUE(j["errors"][0].contains("code"));
  ASSERT_EQ(bridge->saveDirs.size(), 1u);
  EXPECT_TRUE(fs::path(bridge->saveDirs[0]).filename().string().starts_with("bkx-att-"));
  EXPECT_FALSE(fs::exists(bridge->saveDirs[0]));

  bridge->saveErr = BErr{"item_gone"};
  EXPECT_EQ(err("/api/outlook/take", R"({"id":"m9"})")["code"], "item_gone");
  EXPECT_FALSE(fs::exists(bridge->saveDirs[1]));

  EXPECT_EQ(err("/api/mock/records")["code"], "forbidden");
}

// Uploads go through the real listener, so the body is streamed as in the program.
TEST(Upload, StreamsPartsThroughIntake) {
  const std::string root = freshTestRoot();
  setClock(Time::fromCivil(2025, 3, 14, 10, 0));
  {
    TestHost host(Options{.DataDir = root, .Token = "tok"}, "");
    ASSERT_TRUE(host.ok());
    httplib::Client c("127.0.0.1", host.port);
    const httplib::Headers hd = {{"X-BKX", "tok"}};
    auto r = c.Post("/docs/api/upload", hd,
                    httplib::MultipartFormDataItems{
                        {"batch", "b7", "", ""},
                        {"files", fixture("arrival_form.docx"), "dir/Arrival form.docx", ""},
                        {"files", "owner", "~$Crew list.xlsx", ""},
                        {"files", "just text", "notes.txt", ""},
                        {"files", "PK\x03\x04 broken", "broken.zip", ""},
                    });
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    Json j = Json::parse(r->body);
    EXPECT_EQ(j["batch"], "b7");
    ASSERT_EQ(j["docs"].size(), 2u);
    EXPECT_EQ(j["docs"][0]["name"], "Arrival form.docx");
    EXPECT_EQ(j["docs"][0]["format"], "docx");
    EXPECT_EQ(j["docs"][1]["format"], "unsupported");
    EXPECT_EQ(j["docs"][1]["warn"], Json{"bad_file"});
    ASSERT_EQ(j["errors"].size(), 1u);
    EXPECT_EQ(j["errors"][0]["name"], "broken.zip");

    r = c.Post("/docs/api/upload", hd,
               httplib::MultipartFormDataItems{{"files", "owner", "~$x.docx", ""}});
    ASSERT_TRUE(r);
    j = Json::parse(r->body);
    EXPECT_EQ(j["batch"], "20250314-100000");
    EXPECT_EQ(j["docs"], Json::array());
    EXPECT_EQ(j["errors"], Json::array());

    r = c.Post("/docs/api/upload", hd, "{}", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(Json::parse(r->body)["error"]["code"], "bad_request");
  }
  setClock(Time{});
  fs::remove_all(root);
}

}  // namespace
}  // namespace brinmar::docs
