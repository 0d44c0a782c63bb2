#include "module/module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>

#include "app/intake.h"
#include "app/ops.h"
#include "app/server.h"
#include "app/testhost.h"
#include "app/testroot.h"
#include "fill/keys.h"
#include "module/auto.h"
#include "platform/log.h"
#include "platform/test_env.h"
#include "platform/test_gzip.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

const std::string kToken(48, 'a');

struct ReadIn {
  std::string name = "keep";
  int n = 7;
};
BRINMAR_JSON(ReadIn, name, n)

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = freshTestRoot();
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setLogSink([this](std::string_view m) { logs.emplace_back(m); });
    setClock(Time{});
    opts.Token = kToken;
  }
  void TearDown() override {
    setLogSink(nullptr);
    setClock(Time{});
    unmountForTests();
    mountEnv() = MountEnv{};
    ::unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  httplib::Headers auth() const { return {{"X-BKX", kToken}}; }

  std::string root;
  std::vector<std::string> logs;
  Options opts;
};

TEST_F(ModuleTest, MountsOncePerProcessAndRefusesBadStarts) {
  Mux mux;
  EXPECT_EQ(Mount(nullptr, "docs", opts).error().detail, "docs: nil mux");

  Options bad = opts;
  bad.Mock = true;
  bad.Now = "yesterday";
  EXPECT_EQ(Mount(&mux, "docs", bad).error().detail, "docs: Now: bad time \"yesterday\"");

  Options file = opts;
  writeText(root + "/plain", "x");
  resetRootForTests(root + "/plain");
  auto m0 = Mount(&mux, "docs", file);
  ASSERT_FALSE(m0);
  EXPECT_TRUE(m0.error().detail.starts_with("docs: data folder: ")) << m0.error().detail;

  resetRootForTests(root);
  Options noMock = opts;
  noMock.Now = "2025-03-14T09:30:00Z";  // ignored outside sample mode
  auto m = Mount(&mux, "docs", noMock);
  ASSERT_TRUE(m) << m.error().detail;
  EXPECT_FALSE(clockIsFrozen());
  EXPECT_EQ((*m)->prefix(), "/docs/");
  EXPECT_EQ(Mount(&mux, "/docs/", opts).error().detail, "docs: already mounted in this process");
  EXPECT_EQ((*m)->RootDir(), root);
}

TEST_F(ModuleTest, SampleModeFreezesTheClockFromNow) {
  opts.Mock = true;
  opts.Now = "2025-03-14T09:30:00+03:00";
  TestHost h(opts, "");
  ASSERT_TRUE(h.ok());
  EXPECT_TRUE(clockIsFrozen());
  EXPECT_EQ(formatRFC3339(now()), "2025-03-14T06:30:00Z");
}

TEST_F(ModuleTest, ServesUnderThePrefixWithARedirectFromItsBareName) {
  TestHost h(opts, "");
  ASSERT_TRUE(h.ok());
  httplib::Client c("127.0.0.1", h.port);
  auto r = c.Get("/docs");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 301);
  EXPECT_EQ(r->get_header_value("Location"), "/docs/");
  auto s = c.Get("/docs/api/state", auth());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->status, 200);
  EXPECT_EQ(s->get_header_value("Cache-Control"), "no-store");
  EXPECT_EQ(s->get_header_value("Referrer-Policy"), "no-referrer");
  EXPECT_EQ(s->get_header_value("X-Frame-Options"), "SAMEORIGIN");
  auto host = c.Get("/");
  ASSERT_TRUE(host);
  EXPECT_NE(host->body.find("host"), std::string::npos);
}

TEST_F(ModuleTest, RouteWrapperTakesTheTokenFromHeadersOrAGetQuery) {
  TestHost h(opts, "");
  ASSERT_TRUE(h.ok());
  httplib::Client c("127.0.0.1", h.port);
  struct Case {
    const char* why;
    std::string method;
    std::string path;
    httplib::Headers headers;
    int want;
  };
  const Case cases[] = {
      {"own header", "GET", "/docs/api/ping", {{"X-BKX", kToken}}, 200},
      {"host's header", "POST", "/docs/api/ping", {{"X-BQX", kToken}}, 200},
      {"query on GET: links carry a ticket", "GET", "/docs/api/ping?t=" + kToken, {}, 403},
      {"query on HEAD", "HEAD", "/docs/api/ping?t=" + kToken, {}, 403},
      {"query on POST", "POST", "/docs/api/ping?t=" + kToken, {}, 403},
      {"wrong own header hides the host's",
       "GET",
       "/docs/api/ping",
       {{"X-BKX", "x" + kToken.substr(1)}, {"X-BQX", kToken}},
       403},
      {"token of another length", "GET", "/docs/api/ping", {{"X-BKX", kToken + "a"}}, 403},
      {"no token", "GET", "/docs/api/ping", {}, 403},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.why);
    httplib::Result r = cs.method == "GET"    ? c.Get(cs.path.c_str(), cs.headers)
                        : cs.method == "HEAD" ? c.Head(cs.path.c_str(), cs.headers)
                                              : c.Post(cs.path.c_str(), cs.headers, "", "");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, cs.want);
    if (cs.method == "GET") {
      EXPECT_EQ(r->body, cs.want == 200 ? "ok" : "forbidden\n");
    }
  }
}

TEST_F(ModuleTest, ClosedModuleAnswers503ButServesPages) {
  TestHost h(opts, "");
  ASSERT_TRUE(h.ok());
  h.module->srv().a.ship.Set("vessel.mmsi", "273123456", "manual");
  EXPECT_EQ(h.module->ShipValue("vessel.mmsi").value, "273123456");
  h.module->srv().a.ship.Set("vessel.name", "Aurora", "manual");
  h.module->srv().a.ship.Set("vessel.prefix", "MV", "manual");
  EXPECT_EQ(h.module->ShipValue("vessel.full_name").value, "MV Aurora") << "a derived value";
  h.module->Close();
  h.module->Close();  // a second call does nothing
  httplib::Client c("127.0.0.1", h.port);
  auto r = c.Get("/docs/api/ping", auth());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 503);
  EXPECT_EQ(r->body, "closed\n");
  auto page = c.Get("/docs/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(h.module->ShipValue("vessel.mmsi").value, "");
}

TEST_F(ModuleTest, StateMasksTheKeyAndListsItsMembersSorted) {
  TestHost h(opts, "");
  ASSERT_TRUE(h.ok());
  httplib::Client c("127.0.0.1", h.port);
  struct Case {
    std::string key, masked;
  };
  const Case cases[] = {
      {"", ""},
      {"sk-12345", "••••"},
      {"sk-ant-0123456", "••••"},  // 14 characters: nothing of it shows
      {"sk-ant-0123456789abcdefWXYZ", "••••WXYZ"},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.key);
    {
      std::lock_guard lock(h.module->srv().a.mu);
      h.module->srv().a.set.ai.key = cs.key;
    }
    auto r = c.Get("/docs/api/state", auth());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body.find(cs.key.empty() ? "\x01" : cs.key), std::string::npos);
    auto j = jsonParse(r->body);
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["settings"]["ai"]["key"], cs.masked);
    EXPECT_FALSE((*j)["settings"]["ai"].contains("keyEnc"));
    EXPECT_EQ((*j)["aiKeySet"], !cs.key.empty());
    std::vector<std::string> names;
    for (const auto& [k, v] : j->items()) names.push_back(k);
    const std::vector<std::string> want = {
        "agentTo", "ai",   "aiKeySet", "completeness", "dateStyles", "demo",   "docs",    "frozen",
        "groups",  "imo",  "learned",  "mail",         "mock",       "now",    "office",  "outDir",
        "pending", "port", "prefix",   "root",         "settings",   "status", "version", "vessel"};
    EXPECT_EQ(names, want);
    EXPECT_EQ((*j)["groups"][11],
              (Json{{"ID", "custom"}, {"RU", "Свои поля"}, {"EN", "Custom keys"}}));
    EXPECT_EQ((*j)["dateStyles"][3], "dd MMM yyyy");
    EXPECT_EQ((*j)["mail"]["files"], Json::array());
  }
}

TEST_F(ModuleTest, ClockRouteOnlyInSampleMode) {
  {
    TestHost h(opts, "");
    ASSERT_TRUE(h.ok());
    httplib::Client c("127.0.0.1", h.port);
    auto r =
        c.Post("/docs/api/clock", auth(), R"({"now":"2025-03-14T09:30Z"})", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(r->body, "{\"error\":{\"code\":\"forbidden\",\"detail\":\"mock only\"}}\n");
    EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");
    EXPECT_FALSE(clockIsFrozen());
  }
  opts.Mock = true;
  TestHost h(opts, "");
  ASSERT_TRUE(h.ok());
  httplib::Client c("127.0.0.1", h.port);
  auto r = c.Post("/docs/api/clock", auth(), R"({"NOW":"2025-03-14T09:30Z"})", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "{\"now\":\"2025-03-14T09:30:00Z\"}\n");
  auto bad = c.Post("/docs/api/clock", auth(), R"({"now":"soon"})", "application/json");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  EXPECT_NE(bad->body.find("bad_request"), std::string::npos);
  EXPECT_EQ(formatRFC3339(now()), "2025-03-14T09:30:00Z");  // the bad time changed nothing
  auto off = c.Post("/docs/api/clock", auth(), "", "application/json");
  ASSERT_TRUE(off);
  EXPECT_FALSE(clockIsFrozen());
}

TEST_F(ModuleTest, StartPageGetsItsBootScriptUnderTheNoncePolicy) {
  opts.Lang = [] { return std::string("ru"); };
  TestHost h(opts, "");
  ASSERT_TRUE(h.ok());
  httplib::Client c("127.0.0.1", h.port);
  auto r = c.Get("/docs/");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");
  EXPECT_EQ(r->get_header_value("X-Frame-Options"), "SAMEORIGIN");
  const std::string csp = r->get_header_value("Content-Security-Policy");
  const size_t at = r->body.find("<script nonce=\"");
  ASSERT_NE(at, std::string::npos);
  const std::string nonce = r->body.substr(at + 15, 24);
  EXPECT_NE(csp.find("script-src 'self' 'nonce-" + nonce + "' 'wasm-unsafe-eval';"),
            std::string::npos);
  EXPECT_TRUE(csp.ends_with("frame-ancestors 'self'"));
  EXPECT_EQ(r->body.find("<!--BOOT-->"), std::string::npos);
  EXPECT_NE(
      r->body.find(R"(window.BKX={"base":"/docs/","demo":false,"hubAI":false,)"
                   R"("hubLang":true,"lang":"ru","mock":false,"token":")" +
                   kToken +
                   R"(","version":"1.0.0"};if(new URLSearchParams(location.search).has('k')){)"),
      std::string::npos);
  // The launch key leaves the address at load.
  EXPECT_NE(r->body.find("u.searchParams.delete('k');history.replaceState(null,'',"),
            std::string::npos);
  auto again = c.Get("/docs/index.html");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body.find(nonce), std::string::npos);  // a fresh nonce per page

  // The browser's Accept-Encoding: the page and a web file as one gzip member each.
  httplib::Client raw("127.0.0.1", h.port);
  raw.set_decompress(false);
  const httplib::Headers chromium{{"Accept-Encoding", "gzip, deflate, br, zstd"}};
  auto gz = raw.Get("/docs/", chromium);
  ASSERT_TRUE(gz);
  EXPECT_EQ(gz->get_header_value("Content-Encoding"), "gzip");
  const auto html = brinmar::gunzipOne(gz->body);
  ASSERT_TRUE(html);
  EXPECT_NE(html->find(R"(window.BKX={"base":"/docs/")"), std::string::npos);
  EXPECT_EQ(html->find("<!--BOOT-->"), std::string::npos);
  EXPECT_EQ(html->substr(0, r->body.find("<script nonce=")), r->body.substr(0, at));
  for (const char* path : {"/docs/v-doc.js", "/docs/pdfjs/pdf.min.js"}) {
    SCOPED_TRACE(path);
    auto file = raw.Get(path, chromium), plain = c.Get(path, {{"Accept-Encoding", ""}});
    ASSERT_TRUE(file && plain);
    EXPECT_EQ(file->get_header_value("Content-Encoding"), "gzip");
    EXPECT_EQ(brinmar::gunzipOne(file->body), plain->body);
  }
}

TEST_F(ModuleTest, PageLanguageFallsBackToTheSystemsAndTheRootPageIsNotFramed) {
  struct Case {
    const char* hook;  // nullptr: no hook
    const char* lang;
    std::string want;
  };
  const Case cases[] = {
      {"en", "ru_RU.UTF-8", "en"}, {"ru", "C", "ru"},        {"de", "ru_RU.UTF-8", "ru"},
      {"", "kk_KZ.UTF-8", "ru"},   {nullptr, "uk_UA", "ru"}, {nullptr, "be_BY", "ru"},
      {nullptr, "en_GB", "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    EnvGuard env;
    env.set("LC_ALL", nullptr);
    env.set("LC_MESSAGES", nullptr);
    env.set("LANG", c.lang);
    server s(std::make_unique<App>());
    if (c.hook) s.lang = [h = std::string(c.hook)] { return h; };
    EXPECT_EQ(pageLang(s), c.want);
  }

  server s(std::make_unique<App>());
  s.embeddable = false;
  Handler h = s.handler();
  httplib::Request req;
  req.method = "GET";
  req.path = "/";
  req.headers = {{"Host", "localhost"}};
  httplib::Response res;
  h(req, res);
  EXPECT_EQ(res.get_header_value("X-Frame-Options"), "DENY");
  EXPECT_TRUE(res.get_header_value("Content-Security-Policy").ends_with("frame-ancestors 'none'"));
  httplib::Response foreign;
  req.headers = {{"Host", "example.com"}};
  h(req, foreign);
  EXPECT_EQ(foreign.status, 404);
}

TEST_F(ModuleTest, WebFilesAreRevalidatedAndStrayPathsAre404) {
  TestHost h(opts, "");
  ASSERT_TRUE(h.ok());
  httplib::Client c("127.0.0.1", h.port);
  auto css = c.Get("/docs/style.css");
  ASSERT_TRUE(css);
  EXPECT_EQ(css->status, 200);
  EXPECT_EQ(css->get_header_value("Cache-Control"), "no-cache");
  EXPECT_EQ(css->get_header_value("Content-Type"), "text/css; charset=utf-8");
  // The pdf.js build and its worker, which the mail application's pages load from here.
  for (const char* path : {"/docs/pdfjs/pdf.min.js", "/docs/pdfjs/pdf.worker.min.js"}) {
    SCOPED_TRACE(path);
    auto js = c.Get(path);
    ASSERT_TRUE(js);
    EXPECT_EQ(js->status, 200);
    EXPECT_TRUE(js->get_header_value("Content-Type").starts_with("text/javascript"));
    EXPECT_NE(js->body.find("3.11.174"), std::string::npos);
  }
  auto lic = c.Get("/docs/pdfjs/LICENSE");
  ASSERT_TRUE(lic);
  EXPECT_NE(lic->body.find("Apache License"), std::string::npos);
  for (const char* path : {"/docs/nope.js", "/docs/api/nothing", "/docs/../docs/style.css",
                           "/docs/%2e%2e/web/style.css", "/docs//etc/passwd", "/docs/web/"}) {
    SCOPED_TRACE(path);
    auto r = c.Get(path, auth());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->body, "404 page not found\n");
  }
}

// The mount imports the mail application's data on a task beside the first requests: the
// first calls, several at once, all find it imported, and it is imported once.
TEST_F(ModuleTest, FirstCallsFindTheMailDataImportedOnce) {
  const std::string mail = root + "/mail";
  fs::create_directories(mail);
  writeText(mail + "/profile.json", R"({"vessel":" ocean star ","imo":"9123456"})");
  opts.MailDir = mail;
  TestHost h(opts, "");
  ASSERT_TRUE(h.ok());
  Module& m = *h.module;
  const auto vessel = [&] {
    httplib::Client c("127.0.0.1", h.port);
    auto r = c.Get("/docs/api/state", auth());
    if (!r || r->status != 200) return std::string("no reply");
    auto j = jsonParse(r->body);
    return j ? j->value("vessel", std::string()) + "/" + (*j)["mail"].value("vessel", "")
             : std::string("bad json");
  };
  std::vector<std::future<std::string>> states;
  std::vector<std::future<std::string>> values;
  for (int i = 0; i < 4; ++i) {
    states.push_back(std::async(std::launch::async, vessel));
    values.push_back(std::async(std::launch::async, [&m] { return m.ShipValue("vessel.name").value; }));
  }
  for (auto& f : states) EXPECT_EQ(f.get(), "OCEAN STAR/OCEAN STAR");
  for (auto& f : values) EXPECT_EQ(f.get(), "OCEAN STAR");
  EXPECT_EQ(m.Pending(), 0);
  EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                          [](const std::string& l) { return l.starts_with("Brinmar Mail import: "); }),
            1);
}

// With MailReady, the import waits for it: mail data written after the mount, before the host
// says it is ready, is what the first calls find.
TEST_F(ModuleTest, ImportWaitsForTheMailDataToBeReady) {
  const std::string mail = root + "/mail";
  fs::create_directories(mail);
  opts.MailDir = mail;
  std::promise<void> ready;
  opts.MailReady = ready.get_future().share();
  TestHost h(opts, "");
  ASSERT_TRUE(h.ok());
  writeText(mail + "/profile.json", R"({"vessel":"late star","imo":"9123456"})");
  ready.set_value();
  EXPECT_EQ(h.module->ShipValue("vessel.name").value, "LATE STAR");
}

// A demo mount seeds beside the first requests: the first calls, several at once, find the
// seeded ship and forms, and once Settle returns the forms are on disk.
TEST_F(ModuleTest, FirstCallsFindTheDemoSeeded) {
  opts.Demo = true;
  opts.Mock = true;
  opts.Fresh = true;
  TestHost h(opts, "");
  ASSERT_TRUE(h.ok());
  Module& m = *h.module;
  const auto state = [&] {
    httplib::Client c("127.0.0.1", h.port);
    auto r = c.Get("/docs/api/state", auth());
    if (!r || r->status != 200) return std::string("no reply");
    auto j = jsonParse(r->body);
    return j ? j->value("vessel", std::string()) + "/" + std::to_string(j->value("docs", 0))
             : std::string("bad json");
  };
  std::vector<std::future<std::string>> states;
  for (int i = 0; i < 4; ++i) states.push_back(std::async(std::launch::async, state));
  auto pending = std::async(std::launch::async, [&m] { return m.Pending(); });
  std::string first;
  for (auto& f : states) {
    const std::string got = f.get();
    if (first.empty()) first = got;
    EXPECT_EQ(got, first);
  }
  EXPECT_FALSE(first.starts_with("/")) << first;   // a vessel
  EXPECT_FALSE(first.ends_with("/0")) << first;    // and forms
  EXPECT_GT(pending.get(), 0);

  m.Settle();
  App& a = m.srv().a;
  std::lock_guard lock(a.mu);
  EXPECT_EQ(std::to_string(a.docs.size()), first.substr(first.rfind('/') + 1));
  for (const auto& [id, d] : a.docs) {
    auto path = origPath(d);
    ASSERT_TRUE(path) << id;
    EXPECT_TRUE(fs::exists(*path)) << *path;
  }
}

TEST_F(ModuleTest, ModuleOperations) {
  TestHost h(opts, "");
  ASSERT_TRUE(h.ok());
  Module& m = *h.module;
  {
    App& a = m.srv().a;
    std::lock_guard lock(a.mu);
    Doc open{.id = "a1", .format = "docx"};
    open.fields.push_back(Field{});
    Doc saved = open;
    saved.id = "a2";
    saved.saved = "/out/a2.docx";
    saved.savedAt = Time::fromUnix(1700000000);
    Doc scan = open;
    scan.id = "a3";
    scan.format = "scan";
    Doc empty{.id = "a4", .format = "xlsx"};
    for (Doc* d : {&open, &saved, &scan, &empty}) a.docs[d->id] = *d;
  }
  EXPECT_EQ(m.Pending(), 1);
  EXPECT_EQ(m.SavedFile("a2").path, "/out/a2.docx");
  EXPECT_EQ(m.SavedFile("a2").at, Time::fromUnix(1700000000));
  EXPECT_EQ(m.SavedFile("a1").path, "");
  EXPECT_TRUE(m.SavedFile("zz").at.isZero());
  auto added = m.AddFile("x.txt", "hello", "attach");
  ASSERT_TRUE(added) << added.error().code;
  {
    App& a = m.srv().a;
    std::lock_guard lock(a.mu);
    const Doc& d = a.docs.at(*added);
    EXPECT_TRUE(d.batch.starts_with("attach-")) << d.batch;
    EXPECT_EQ(d.format, "unsupported");
    EXPECT_EQ(d.warn, std::vector<std::string>{"bad_file"});
  }
  EXPECT_EQ(m.OCRPending(), 1);  // the scan a3 waits for recognition
  {
    App& a = m.srv().a;
    std::lock_guard lock(a.mu);
    Field& f = a.docs.at("a1").fields.at(0);
    f.label = "Harbour dues account number";
    f.conf = "red";
  }
  const MissingSummary miss = m.MissingInfo();
  EXPECT_EQ(miss.items, 1);
  EXPECT_EQ(miss.ask, 1);
  EXPECT_EQ(miss.open, 1);
  EXPECT_EQ(miss.top, std::vector<std::string>{"Harbour dues account number"});
}

// The mail application's state reply asks for the count while an intake may hold the module's
// lock for seconds: it gets the count the last change left, without waiting.
TEST_F(ModuleTest, PendingDoesNotWaitForTheModuleLock) {
  TestHost h(opts, "");
  ASSERT_TRUE(h.ok());
  Module& m = *h.module;
  App& a = m.srv().a;
  const auto pendingElsewhere = [&m] {
    return std::async(std::launch::async, [&m] { return m.Pending(); }).get();
  };
  {
    std::lock_guard lock(a.mu);
    Doc open{.id = "b1", .format = "docx"};
    open.fields.push_back(Field{});
    a.docs[open.id] = open;
    ASSERT_TRUE(saveDoc(a, a.docs.at("b1")));
  }
  std::unique_lock held(a.mu);
  EXPECT_EQ(pendingElsewhere(), 1);
  deleteDoc(a, "b1");
  EXPECT_EQ(pendingElsewhere(), 0);
  held.unlock();
  EXPECT_EQ(m.Pending(), 0);
}

TEST_F(ModuleTest, AutoRunTakesTheDemoAgentsMailAndAutoCoversItsForms) {
  opts.Demo = true;
  opts.Mock = true;
  opts.Fresh = true;
  TestHost h(opts, "");
  ASSERT_TRUE(h.ok());
  Module& m = *h.module;
  const AutoResult r = m.AutoRun(true);
  EXPECT_TRUE(r.err.empty()) << r.err;
  EXPECT_GE(r.newMail, 1);
  {
    App& a = m.srv().a;
    std::lock_guard lock(a.mu);
    const auto& cards = autoSt(a).cards;
    auto card = std::find_if(cards.begin(), cards.end(),
                             [](const AutoCard& c) { return c.mailId == "mock-sg-revised"; });
    ASSERT_NE(card, cards.end());
    EXPECT_TRUE(card->agent);  // the demo agency writes from its group's address
    EXPECT_FALSE(card->docs.empty());
    EXPECT_EQ(autoSt(a).seen.at("mock-sg-prearrival").result, "taken");  // seeded by hand

    // A card whose only form mentions effects and has no tables.
    Doc fx{.id = "fx1", .name = "Crew effects.docx", .format = "docx"};
    a.docs[fx.id] = fx;
    autoSt(a).cards.push_back(AutoCard{.mailId = "m-fx", .docs = {"fx1", "gone"}});
  }
  const auto covers = m.AutoCovers("mock-sg-revised");
  ASSERT_TRUE(covers);
  EXPECT_TRUE(covers->contains("effects"));
  EXPECT_EQ(m.AutoCovers("m-fx"), (std::set<std::string>{"effects"}));
  EXPECT_FALSE(m.AutoCovers("no-such-mail"));

  m.Close();
  EXPECT_EQ(Json(m.AutoRun(true)).dump(), R"({"checked":0,"new":0,"skipped":0})");
}

TEST_F(ModuleTest, PackDataFormatsValuesAndSkipsEmptyEffects) {
  TestHost h(opts, "");
  ASSERT_TRUE(h.ok());
  Module& m = *h.module;
  {
    App& a = m.srv().a;
    std::lock_guard lock(a.mu);
    a.ship.Set("vessel.name", "OCEAN STAR", "manual");
    a.ship.Set("voyage.eta", "2024-03-05 08:30", "manual");
    a.ship.Set("voyage.port", "Singapore", "manual");
    a.ship.mail = MailSnap{};
    for (int i = 0; i < 12; ++i)
      a.ship.mail->ports.push_back(PortRow{.port = "P" + std::to_string(i)});
    a.ship.stores = {StoreRow{"Paint", "40 L", "Store 2"}};
    a.ship.crewSrc = "manual";
    for (std::string_view fx : {"None", " nil ", "-", "  ", "Camera, 1 laptop"})
      a.ship.crew.push_back(
          CrewMember{.family = " petrov", .given = "Ivan ", .effects = std::string(fx)});
  }
  const PackData p = m.PackData();
  EXPECT_EQ(p.Vessel, "OCEAN STAR");
  EXPECT_EQ(p.Port, "Singapore");
  ASSERT_GE(p.Vals.size(), 3u);
  EXPECT_EQ(p.Vals[0], (std::pair<std::string, std::string>{"Name of ship", "OCEAN STAR"}));
  const auto eta = std::find_if(p.Vals.begin(), p.Vals.end(),
                                [](const auto& v) { return v.first == keyDef("voyage.eta")->en; });
  ASSERT_NE(eta, p.Vals.end());
  EXPECT_EQ(eta->second, "05-Mar-2024 08:30");
  EXPECT_EQ(p.Ports.size(), 10u);
  EXPECT_EQ(p.Ports[0].port, "P0");
  ASSERT_EQ(p.Stores.size(), 1u);
  EXPECT_EQ(
      p.Effects,
      (std::vector<std::pair<std::string, std::string>>{{"PETROV, Ivan", "Camera, 1 laptop"}}));
  EXPECT_EQ(p.OutDir, outFolderPreview(m.srv().a));
  EXPECT_EQ(p.OutBase, outBase(m.srv().a));
}

TEST_F(ModuleTest, WrapperTurnsAFaultIntoInternal) {
  server s(newApp());
  s.token = kToken;
  s.api("/api/boom", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Half", "1");
    throw std::runtime_error("kaboom");
  });
  s.api("/api/odd", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Half", "1");
    throw 7;
  });
  Handler h = s.handler();
  for (const auto& [path, reason] :
       {std::pair{"/api/boom", "kaboom"}, std::pair{"/api/odd", "unknown fault"}}) {
    SCOPED_TRACE(path);
    httplib::Request req;
    req.method = "GET";
    req.path = path;
    req.headers = {{"Host", "127.0.0.1:1"}, {"X-BKX", kToken}};
    req.local_port = 1;  // the port the Host names
    httplib::Response res;
    h(req, res);
    EXPECT_EQ(res.status, 400);
    EXPECT_EQ(res.body,
              "{\"error\":{\"code\":\"internal\",\"detail\":\"" + std::string(reason) + "\"}}\n");
    EXPECT_EQ(res.get_header_value("Cache-Control"), "no-store");
    EXPECT_FALSE(res.has_header("X-Half"));
    EXPECT_NE(std::find(logs.begin(), logs.end(), "panic " + std::string(path) + ": " + reason),
              logs.end());
  }
}

TEST_F(ModuleTest, ReadJSONKeepsDefaultsAndCapsTheBody) {
  struct Case {
    const char* why;
    std::string body;
    std::string code, name;
    int n;
  };
  const Case cases[] = {
      {"empty body", "", "", "keep", 7},
      {"blanks only", " \r\n\t", "", "keep", 7},
      {"members in any case", R"({"NAME":"x"})", "", "x", 7},
      {"not JSON", "{", "bad_request", "keep", 7},
      {"wrong type changes nothing", R"({"name":"y","n":"z"})", "bad_request", "keep", 7},
      {"a list where the record belongs", R"([{"name":"y"}])", "bad_request", "keep", 7},
      {"a bare text", R"("name")", "bad_request", "keep", 7},
      {"null leaves it", "null", "", "keep", 7},
      {"beyond 16 MiB", R"({"name":")" + std::string(16 << 20, 'a') + R"("})", "bad_request",
       "keep", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    httplib::Request req;
    req.body = c.body;
    ReadIn in;
    auto st = readJSON(req, in);
    EXPECT_EQ(st ? std::string() : st.error().code, c.code);
    EXPECT_EQ(in.name, c.name);
    EXPECT_EQ(in.n, c.n);
  }
}

}  // namespace
}  // namespace brinmar::docs
