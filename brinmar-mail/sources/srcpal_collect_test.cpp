#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include "core/routes.h"
#include "core/routes_test_util.h"
#include "crew/crew.h"
#include "platform/process.h"
#include "platform/regex.h"
#include "platform/test_env.h"
#include "sources/cdp.h"
#include "sources/server_sources.h"
#include "sources/srccollect.h"
#include "sources/srcpal.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kDocsPath =
    "/APIGatewayPALApp/pal4/Crewing/Crewlist/getDocumentExpirymissingdetails";

TEST(PalScan, TheBestFrameWithGapsFilledFromTheOneBefore) {
  const palScan sc = parsePALScan({
      "not json",
      R"({"origin":"https://pal.x","install":"","headers":{"servicepath":"S"},
          "people":[{"id":"12345","name":"A"}]})",
      R"({"origin":"","install":"PAL4","headers":{},
          "people":[{"id":"23456","name":"B"},{"id":"34567","name":""}]})",
      R"({"origin":"https://other.x","people":[{"id":"45678"}]})",  // fewer people
      // A world the page's scripts changed: members of other types are passed over.
      R"({"origin":7,"people":[{"id":1},{"id":"1","name":[]},{"id":"2"},{"id":"3"}]})",
  });
  EXPECT_EQ(sc.origin, "https://pal.x");
  EXPECT_EQ(sc.install, "PAL4");
  EXPECT_EQ(sc.headers, (std::map<std::string, std::string>{{"servicepath", "S"}}));
  ASSERT_EQ(sc.people.size(), 3u);
  EXPECT_EQ(sc.people[0].id + "|" + sc.people[0].name, "1|");
  EXPECT_TRUE(parsePALScan({"null", "[]"}).origin.empty());

  const auto items =
      palCrewItems("https://pal.x/", "PAL4", {{"1234567", "A"}, {"", "B"}, {"1234567", "A again"}});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].URL,
            "https://pal.x/PAL4" + kDocsPath + "?pEmpId=1234567&pExpiringAfter=2099-12-31");
  EXPECT_EQ(palCrewItems("http://10.0.0.5:8080", "", {{"12345", ""}})[0].URL,
            "http://10.0.0.5:8080" + kDocsPath + "?pEmpId=12345&pExpiringAfter=2099-12-31");
}

// A driver over made-up tabs: each tab's scan answers, and the documents call answered per
// address from inside the page.
class FakePAL : public srcDriver {
 public:
  struct Tab {
    srcPage page;
    std::vector<std::string> scan;  // empty: the scan fails
  };
  Status Activate(const std::string&) override { return {}; }
  bool Available() override { return available; }
  Status CloseTab(const std::string&) override { return {}; }
  Result<std::vector<std::string>> Eval(const std::string& tab, const std::string&,
                                        std::chrono::milliseconds) override {
    for (const Tab& t : tabs)
      if (t.page.id == tab && !t.scan.empty()) return t.scan;
    return fail("src_closed");
  }
  Result<std::string> Call(const std::string& tab, const std::string&, const Json& args,
                           std::chrono::milliseconds) override {
    std::vector<std::string> urls = args.at(0).at("urls").get<std::vector<std::string>>();
    {
      std::lock_guard lock(mu);
      batches.push_back(urls.size());
      tabsCalled.push_back(tab);
      headers = args.at(0).at("headers");
    }
    if (fetchFails) return fail("src_closed", "tab gone");
    Json out = Json::array();
    for (const std::string& u : urls) out.push_back(answer(u));
    if (onBatch) onBatch();
    return jsonText(out);
  }
  Result<std::string> Open(const std::string&) override { return fail("src_url"); }
  Result<std::vector<srcPage>> Pages() override {
    std::vector<srcPage> out;
    for (const Tab& t : tabs) out.push_back(t.page);
    return out;
  }

  bool available = true, fetchFails = false;
  std::vector<Tab> tabs;
  std::function<Json(const std::string& url)> answer = [](const std::string& url) {
    return Json{{"url", url}, {"status", 200}, {"body", R"({"isError":false,"result":[]})"}};
  };
  std::function<void()> onBatch;
  std::mutex mu;
  std::vector<size_t> batches;
  std::vector<std::string> tabsCalled;
  Json headers;
};

// The scan's answer of a crew list with n people on an origin, with or without the service
// header.
std::string crewScan(int n, const std::string& origin, bool header) {
  Json people = Json::array();
  for (int i = 0; i < n; ++i)
    people.push_back(
        {{"id", std::to_string(1000000 + i)}, {"name", "NORD Karl" + std::string(i, 'a')}});
  Json h = header ? Json{{"servicepath", "Crewing/Crewlist"}} : Json::object();
  return jsonText(
      Json{{"origin", origin}, {"install", "PAL4"}, {"headers", h}, {"people", people}});
}

std::string passportReply(const std::string& no) {
  return R"({"isError":false,"result":[{"documentName":"Passport","documentNumber":")" + no +
         R"(","expiryDate":"2030-01-31"}]})";
}

class PalCollect : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    std::lock_guard lock(s->src.pmu);
    s->src.drv = drv;
  }
  Json start() {
    httplib::Response res;
    startPALCollect(*s, res);
    auto j = jsonParse(res.body);
    return j ? *j : Json();
  }
  std::string startErr() {
    Json j = start();
    return j.contains("error") ? j["error"].value("code", "") : jsonText(j);
  }
  std::shared_ptr<FakePAL> drv = std::make_shared<FakePAL>();
};

TEST_F(PalCollect, ChoosesTheTabWithMostPeopleAndFetchesFromItsOwnOrigin) {
  drv->tabs = {
      {{"t1", "https://news.x/", "News"}, {crewScan(1, "https://news.x", true)}},
      {{"t0", "about:blank", "Blank"}, {}},
      {{"t2", "https://pal.x/PAL4/crew", "Crew"}, {"null", crewScan(20, "https://pal.x", true)}},
  };
  drv->answer = [](const std::string& url) {
    const std::string id = url.substr(url.find("pEmpId=") + 7, 7);
    if (id == "1000003") return Json{{"url", url}, {"status", 401}, {"body", ""}};
    if (id == "1000004") return Json{{"url", url}, {"status", 0}, {"error", "Failed to fetch"}};
    if (id == "1000005")
      return Json{{"url", url}, {"status", 200}, {"body", R"({"isError":true,"result":[]})"}};
    if (id == "1000006")
      return Json{{"url", url}, {"status", 200}, {"body", R"({"result":[[1]]})"}};
    return Json{{"url", url}, {"status", 200}, {"body", passportReply("P" + id)}};
  };
  Json r = start();
  EXPECT_EQ(r, (Json{{"started", true}, {"total", 20}, {"mode", "pal"}}));
  auto job = currentJob(*s);
  ASSERT_TRUE(job);
  ASSERT_TRUE(job->waitFinished(60s));
  {
    std::lock_guard lock(drv->mu);
    EXPECT_EQ(drv->batches, (std::vector<size_t>{15, 5}));
    EXPECT_EQ(drv->tabsCalled, (std::vector<std::string>{"t2", "t2"}));
    EXPECT_EQ(drv->headers, (Json{{"servicepath", "Crewing/Crewlist"}}));
  }
  EXPECT_EQ(job->items[0].URL,
            "https://pal.x/PAL4" + kDocsPath + "?pEmpId=1000000&pExpiringAfter=2099-12-31");
  const collectProgress p = job->progress();
  EXPECT_EQ(p.total, 20);
  EXPECT_EQ(p.done, 20);
  EXPECT_EQ(p.errors, 4);
  EXPECT_TRUE(p.lastErr.empty());
  {
    std::lock_guard lock(job->mu);
    EXPECT_EQ(job->errs, (std::map<std::string, std::string>{{"1000003", "HTTP 401"},
                                                             {"1000004", "Failed to fetch"},
                                                             {"1000005", "bad response"},
                                                             {"1000006", "bad response"}}));
  }
  auto res = collectResult(*s);
  ASSERT_TRUE(res);
  EXPECT_EQ(collectResult(*s), res);  // assembled once
  ASSERT_EQ(res->crew.size(), 16u);
  EXPECT_EQ(res->crew[0].family, "NORD");
  EXPECT_EQ(res->crew[0].given, "Karl");
  EXPECT_EQ(res->crew[0].docNo, "P1000000");
  EXPECT_EQ(res->crew[0].docExp, "2030-01-31");
  EXPECT_EQ(res->docs.page, "PAL — crew documents");
  EXPECT_EQ(res->docs.kind, "collected");
  EXPECT_EQ(res->docs.headers, palDocHeaders());
  EXPECT_EQ(res->docs.sig, srcSig(palDocHeaders()));
  EXPECT_EQ(res->docs.rows.size(), 16u);
}

TEST_F(PalCollect, ACancelAfterTheFirstBatchKeepsItsDocuments) {
  drv->tabs = {{{"t", "https://pal.x/crew", "Crew"}, {crewScan(20, "https://pal.x", true)}}};
  drv->answer = [](const std::string& url) {
    return Json{{"url", url}, {"status", 200}, {"body", passportReply("P")}};
  };
  drv->onBatch = [this] { currentJob(*s)->cancel(); };
  EXPECT_EQ(json("POST", "/api/sources/collect")["total"], 20);  // no body: a PAL job
  auto job = currentJob(*s);
  ASSERT_TRUE(job->waitFinished(60s));
  EXPECT_EQ(drv->batches, std::vector<size_t>{15});
  const collectProgress p = job->progress();
  EXPECT_TRUE(p.cancelled);
  EXPECT_EQ(p.done, 15);
  EXPECT_EQ(job->pending().size(), 5u);
  Json pv = json("POST", "/api/sources/collect/preview", "{}");
  EXPECT_EQ(pv["crewCount"], 15);
  EXPECT_EQ(pv["docsTotal"], 15);
  Json ac = json("POST", "/api/sources/collect/accept", "{}");
  EXPECT_EQ(ac["crewDiff"]["added"], 15);
  EXPECT_EQ(ac["docsDiff"]["added"], 15);
  {
    std::lock_guard lock(app->mu);
    ASSERT_EQ(crewOf(*app).crew.size(), 15u);
    EXPECT_EQ(crewOf(*app).crew[0].docNo, "P");
  }

  // A fetch that fails ends the job with its error; a start replaces the finished job.
  drv->onBatch = nullptr;
  drv->fetchFails = true;
  ASSERT_EQ(start()["started"], true);
  job = currentJob(*s);
  ASSERT_TRUE(job->waitFinished(60s));
  EXPECT_EQ(job->progress().lastErr, "src_closed: tab gone");
  EXPECT_EQ(job->progress().done, 0);
  ASSERT_TRUE(collectResult(*s));
  EXPECT_TRUE(collectResult(*s)->crew.empty());
}

TEST_F(PalCollect, StartRefusals) {
  struct Case {
    const char* name;
    std::vector<FakePAL::Tab> tabs;
    std::string want;
  };
  const Case cases[] = {
      {"no page", {}, "src_notopen"},
      {"no page scanned", {{{"t", "https://pal.x/", "X"}, {}}}, "src_notopen"},
      {"no numbers on the page",
       {{{"t", "https://pal.x/", "X"}, {crewScan(0, "https://pal.x", true)}}},
       "src_pal_noids"},
      {"no service header",
       {{{"t", "https://pal.x/", "X"}, {crewScan(3, "https://pal.x", false)}}},
       "src_pal_noheaders"},
      // The people are in a frame of another site; the tab itself has no origin to ask.
      {"a tab without an origin of its own",
       {{{"t", "about:blank", "X"}, {"{}", crewScan(3, "https://cdn.other.x", true)}}},
       "src_notopen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drv->tabs = c.tabs;
    EXPECT_EQ(startErr(), c.want);
    EXPECT_FALSE(currentJob(*s));
  }
  drv->available = false;
  EXPECT_EQ(startErr(), "src_nobrowser");
  EXPECT_FALSE(collectResult(*s));
}

// A PAL4 crew list served on loopback: links and buttons with employee numbers, the service
// path in sessionStorage, a resource under /PAL4/APIGatewayPALApp/ and the documents call,
// which notes what each request carried.
const char* kCrewPage = R"HTML(<!doctype html><html><head><title>Crew list</title>
<script>sessionStorage.setItem('pal.servicepath', 'Crewing/Crewlist'); window.v_id = 'V-77';
function openEmp(id) {}</script>
<script src="/PAL4/APIGatewayPALApp/pal4/config.js"></script></head><body>
<a href="/home">Home</a> <a href="/PAL4/help?id=1234">Help 1234</a>
<table><tr><th>Name</th><th>Rank</th><th></th></tr>
<tr><td><a href="crew?empId=1234567">NORD Karl</a></td><td>Chief Officer</td>
 <td><a href="crew?empId=1234567">Details</a></td></tr>
<tr><td>SMITH John</td><td>Master</td><td><button onclick="openEmp(12345678)">View</button></td></tr>
<tr><td><a href="crew?empId=2345678" style="white-space:pre">SMITH Jane  Bosun</a></td></tr>
<tr><td>Документ</td><td>LUND Erik</td><td><span data-empid="3456789">Документ</span></td></tr>
</table></body></html>)HTML";

struct CrewPortal {
  CrewPortal() {
    srv.Get("/PAL4/crewlist", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "sid=s3ss; Path=/");
      res.set_content(kCrewPage, "text/html");
    });
    srv.Get("/PAL4/APIGatewayPALApp/pal4/config.js",
            [](const httplib::Request&, httplib::Response& res) {
              res.set_content("window.palConfig = 1;", "text/javascript");
            });
    srv.Get("/other", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<title>Other</title><a href=\"/x?id=99999\">Someone Else</a>", "text/html");
    });
    srv.Get("/PAL4" + kDocsPath, [this](const httplib::Request& req, httplib::Response& res) {
      const std::string id = req.get_param_value("pEmpId");
      {
        std::lock_guard lock(mu);
        calls.push_back(id + " " + req.get_param_value("pExpiringAfter") + " " +
                        req.get_header_value("servicepath") + " " + req.get_header_value("v_id") +
                        " " + req.get_header_value("Cookie"));
      }
      if (id == "2345678") {
        res.status = 401;
        return;
      }
      if (id == "3456789") return res.set_content(R"({"isError":true})", "application/json");
      const std::string docs = R"J({"isError":false,"result":[
        {"Document_Name":"Passport","DOC-NO":"P-EMPNO","Expiry Date":"31.01.2030",
         "documentNationality":"Norway"},
        {"documentCategory":"License","documentName":"Master (Reg II/2)","docNo":"C-EMPNO",
         "expiryDate":"unlimited"},
        null]})J";
      res.set_content(Regex("EMPNO").replaceAll(docs, id), "application/json");
    });
    port = srv.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { srv.listen_after_bind(); });
    while (!srv.is_running()) std::this_thread::yield();
  }
  ~CrewPortal() {
    srv.stop();
    thread.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
  httplib::Server srv;
  std::thread thread;
  int port = 0;
  std::mutex mu;
  std::vector<std::string> calls;
};

// The processes started on the profile, found by their command lines.
std::vector<int> browsersOn(const std::string& profile) {
  std::vector<int> out;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream f(e.path() / "cmdline");
    std::string cmd((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (cmd.find("--user-data-dir=" + profile + '\0') != std::string::npos)
      out.push_back(std::stoi(name));
  }
  return out;
}

class PalCollectBrowser : public RouteTest {
 protected:
  void TearDown() override {
    stopRecorder(*s);
    for (int pid : browsersOn(profile()))
      if (::getpgid(pid) == pid) ::kill(-pid, SIGKILL);
    RouteTest::TearDown();
  }
  std::string profile() const { return (fs::path(data) / "sources-browser").string(); }
  EnvGuard env;
};

TEST_F(PalCollectBrowser, CollectsTheCrewDocumentsOfAnOpenCrewList) {
  const std::string exe = findProgram("chromium");
  if (exe.empty()) GTEST_SKIP() << "chromium is not installed";
  env.set("BRINMAR_BROWSER", exe);
  env.set("BRINMAR_BROWSER_ARGS", "--headless=new --no-sandbox --disable-gpu");
  CrewPortal portal;
  auto drv = srcDriverOf(*s);
  const char* loaded =
      "new Promise((r) => location.href !== 'about:blank' && document.readyState === 'complete' "
      "? r('{}') : addEventListener('load', () => r('{}')))";
  for (const std::string path : {"/other", "/PAL4/crewlist"}) {
    auto tab = drv->Open(portal.url(path));
    ASSERT_TRUE(tab) << errText(tab.error());
    // A page still navigating loses its script context: ask again.
    bool ready = false;
    for (int i = 0; i < 20 && !ready; ++i) ready = drv->Eval(*tab, loaded, 60s).has_value();
    ASSERT_TRUE(ready);
  }

  httplib::Response res;
  startPALCollect(*s, res);
  ASSERT_EQ(jsonParse(res.body), jsonParse(R"({"started":true,"total":4,"mode":"pal"})"))
      << res.body;
  auto job = currentJob(*s);
  ASSERT_TRUE(job);
  ASSERT_TRUE(job->waitFinished(120s));
  std::vector<std::string> names;
  for (const collectItem& i : job->items) names.push_back(i.ID + " " + i.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"1234567 NORD Karl", "12345678 SMITH John",
                                             "2345678 SMITH Jane", "3456789 LUND Erik"}));
  {
    std::lock_guard lock(portal.mu);
    ASSERT_EQ(portal.calls.size(), 4u);
    EXPECT_EQ(portal.calls[0], "1234567 2099-12-31 Crewing/Crewlist V-77 sid=s3ss");
  }
  const collectProgress p = job->progress();
  EXPECT_EQ(p.done, 4);
  EXPECT_EQ(p.errors, 2);
  {
    std::lock_guard lock(job->mu);
    EXPECT_EQ(job->errs, (std::map<std::string, std::string>{{"2345678", "HTTP 401"},
                                                             {"3456789", "bad response"}}));
  }
  auto r = collectResult(*s);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->crew.size(), 2u);
  const CrewMember& m = r->crew[1];
  EXPECT_EQ(m.family + "|" + m.given + "|" + m.docType + "|" + m.docNo + "|" + m.docState + "|" +
                m.docExp + "|" + m.coc + "|" + m.cocExp,
            "SMITH|John|Passport|P-12345678|Norway|2030-01-31|C-12345678|");
  ASSERT_EQ(r->docs.rows.size(), 6u);
  EXPECT_EQ(r->docs.rows[2],
            (std::vector<std::string>{"NORD Karl", "", "", "", "", "", "", "", "No date — check"}));
  EXPECT_EQ(r->docs.rows[4][6], "Unlimited");
}

}  // namespace
}  // namespace brinmar
