// Every API route of both parts, taken from their route tables, called with a POST on the demo
// ship while every store save fails: a route that tries to save answers "write_fail" and leaves
// the files and its GET as they were.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/scan.h"
#include "core/demo.h"
#include "core/routes_test_util.h"
#include "folders/folder_demo.h"
#include "folders/folders.h"
#include "module/module.h"
#include "module/test_access.h"
#include "platform/files.h"
#include "platform/store.h"
#include "platform/test_env.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// Every file below `root`: its size and modification time (a save replaces the file, so a
// rewrite with the same bytes shows too).
using Listing = std::map<std::string, std::pair<uintmax_t, int64_t>>;
Listing filesOf(const fs::path& root) {
  Listing out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::end(it); it.increment(ec)) {
    if (ec) break;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const int64_t mtime = int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    out[it->path().string().substr(root.string().size() + 1)] = {uintmax_t(st.st_size), mtime};
  }
  return out;
}

// The names that differ between two listings, but those below one of `outside`.
std::vector<std::string> changed(const Listing& a, const Listing& b,
                                 const std::vector<std::string_view>& outside = {}) {
  auto kept = [&](const std::string& name) {
    return std::none_of(outside.begin(), outside.end(),
                        [&](std::string_view o) { return name.starts_with(o); });
  };
  std::vector<std::string> out;
  for (const auto& [name, v] : a)
    if (auto it = b.find(name); (it == b.end() || it->second != v) && kept(name))
      out.push_back(name);
  for (const auto& [name, v] : b)
    if (!a.contains(name) && kept(name)) out.push_back(name);
  return out;
}

class SaveWalk : public RouteTest {
 protected:
  std::optional<bool> docsDemo() const override { return true; }
  void SetUp() override {
    env.set("BRINMAR_STANDIN", standin.path().string());
    RouteTest::SetUp();
    ASSERT_NE(s->docs, nullptr);
    s->docs->Settle();  // the module's demo seeding writes its forms beside the first requests
    ASSERT_TRUE(seedDemo(*app));
    registerDemoFolder(now());
  }
  void TearDown() override {
    RouteTest::TearDown();
    docs::unmountForTests();
  }
  httplib::Response post(const std::string& path, const std::string& body,
                         const std::string& type) {
    httplib::Client c("127.0.0.1", listener.port());
    c.set_read_timeout(std::chrono::seconds(300));
    const httplib::Headers h = {{"X-BQX", token}, {"X-BKX", token}};
    httplib::Result r = c.Post(path, h, body, type);
    return r ? *r : httplib::Response{};
  }

  // Waits for the work a call started behind its reply (a scan's tasks, a folder scan), so its
  // saves count for that call.
  static void settle() {
    joinScanTasks();
    joinFolderScanTask();
  }

  httplib::Response del(const std::string& path) {
    httplib::Client c("127.0.0.1", listener.port());
    c.set_read_timeout(std::chrono::seconds(300));
    httplib::Result r = c.Delete(path, httplib::Headers{{"X-BQX", token}});
    return r ? *r : httplib::Response{};
  }

  EnvGuard env;
  TestDir standin{"standin"};
};

// One call of the walk: a method, a path below a route, a body that gets past validation and
// its type.
struct Call {
  std::string_view method, path, body, type = "application/json";
};

constexpr std::string_view kForm = "multipart/form-data; boundary=walk";

// The calls of the routes that refuse an empty POST before any save, keyed by route. A route
// listed here must reach its save with these calls.
const std::multimap<std::string_view, Call> kCalls = {
    {"/api/tasks", {"POST", "/api/tasks", R"({"key":"mail:x","action":"done"})"}},
    {"/api/profile/tz", {"POST", "/api/profile/tz", R"({"tz":120})"}},
    {"/api/report/create",
     {"POST", "/api/report/create",
      R"({"type":"eta","mode":"copy","fields":{"port":"Singapore","hours":"24",)"
      R"("etaDate":"2026-03-20","etaTime":"06:00","tz":"480"}})"}},
    {"/api/templates",
     {"POST", "/api/templates", R"([{"id":"","titleEn":"Mine","text":"Dear {NAME},"}])"}},
    {"/api/crew", {"POST", "/api/crew", R"([{"family":"Petrov","given":"Ivan","rank":"AB"}])"}},
    {"/api/eng/suggest", {"POST", "/api/eng/suggest", R"({"what":"tanks"})"}},
    {"/api/eng/suggest", {"POST", "/api/eng/suggest", R"({"what":"machines"})"}},
    {"/api/ui/seen", {"POST", "/api/ui/seen", R"({"key":"deadlines"})"}},
    {"/api/folders/scan", {"POST", "/api/folders/scan", R"({"wait":true})"}},
    {"/api/nav/gps/config",
     {"POST", "/api/nav/gps/config", R"({"enabled":false,"udpPort":10111})"}},
    {"/api/nav/peer/config", {"POST", "/api/nav/peer/config", R"({"name":"Bridge 2"})"}},
    {"/api/rest/day",
     {"POST", "/api/rest/day", R"({"crew":"crew-01","date":"2026-03-09","del":true})"}},
    {"/api/rest/apply",
     {"POST", "/api/rest/apply",
      R"({"crew":["crew-01"],"from":"2026-03-02","to":"2026-03-03","tpl":"*","overwrite":true})"}},
    {"/api/rest/clock",
     {"POST", "/api/rest/clock", R"({"date":"2026-03-08","changes":[{"min":60,"at":2}]})"}},
    {"/api/rest/person", {"POST", "/api/rest/person", R"({"crew":"crew-01","tpl":"day"})"}},
    {"/api/rest/remarks", {"POST", "/api/rest/remarks", R"({"month":"2026-03","text":"r"})"}},
    {"/api/rest/save",
     {"POST", "/api/rest/save", R"({"crew":"crew-01","month":"2026-03","days":{}})"}},
    {"/api/rest/tplmonth", {"POST", "/api/rest/tplmonth", R"({"tpl":"w04","month":"2026-02"})"}},
    {"/docs/api/ship/set", {"POST", "/docs/api/ship/set", R"({"key":"vessel.gt","v":"28450"})"}},
    {"/docs/api/ship/custom",
     {"POST", "/docs/api/ship/custom", R"({"label":" Port agent ","v":"Wilhelmsen"})"}},
    {"/docs/api/ship/table",
     {"POST", "/docs/api/ship/table",
      R"({"kind":"crew","extras":true,"rows":[{"id":"c2","effects":"Camera"}]})"}},
};

// Routes that refuse every call here before a save, or change nothing stored; each says why.
constexpr std::string_view kMock = "only with the mock bridge's test run: forbidden here";
constexpr std::string_view kFileBridge =
    "needs a mail program's bridge: the walk's file bridge refuses it first";
constexpr std::string_view kDesktop = "opens a window or program of the desktop; saves nothing";
constexpr std::string_view kServes = "serves a stored file; saves nothing";
constexpr std::string_view kNet =
    "needs the network, an AI key or a downloaded package: refused before a save";
constexpr std::string_view kBrowser =
    "needs a web-source or maker's session in a browser the walk does not start";
constexpr std::string_view kOutlook = "needs Outlook: refused first";
constexpr std::string_view kUpload =
    "takes an uploaded file (a form): refused before a save without one";
constexpr std::string_view kExport =
    "takes a bundle its export route made: refused before a save without one";
constexpr std::string_view kItem =
    "acts on an item the demo ship lacks (an attachment, card, document, folder or record): "
    "refused before a save";
constexpr std::string_view kNoFix = "needs a fresh fix: the demo's simulator may have none yet";
constexpr std::string_view kSlow =
    "computes a route from a voyage plan: slow work its own tests cover";
const std::map<std::string_view, std::string_view> kSavesNothing = {
    {"/api/ai/run", kNet},
    {"/api/ai/test", kNet},
    {"/api/att/add", kUpload},
    {"/api/att/compress", kItem},
    {"/api/att/docslink", kItem},
    {"/api/att/draft", kItem},
    {"/api/att/file", kItem},
    {"/api/att/image", kItem},
    {"/api/att/open", kItem},
    {"/api/att/pdf", kItem},
    {"/api/att/rename", kItem},
    {"/api/att/revert", kItem},
    {"/api/autodocs/check", kItem},
    {"/api/autodocs/dismiss", kItem},
    {"/api/autodocs/reply", kItem},
    {"/api/certs", kUpload},
    {"/api/certs/file", kServes},
    {"/api/clock", kMock},
    {"/api/crew/import", kUpload},
    {"/api/datecheck/resolve", kItem},
    {"/api/drills/attach", kItem},
    {"/api/drills/report", kItem},
    {"/api/eng/pms/parse", kUpload},
    {"/api/eng/tanks/cal", kUpload},
    {"/api/folders", kItem},
    {"/api/folders/apply", kItem},
    {"/api/folders/entry", kItem},
    {"/api/folders/file", kServes},
    {"/api/folders/ignore", kItem},
    {"/api/folders/manual", kItem},
    {"/api/folders/open", kDesktop},
    {"/api/folders/pick", kDesktop},
    {"/api/guides/open", kDesktop},
    {"/api/guides/pdf", kServes},
    {"/api/health/strip", kFileBridge},
    {"/api/import", kExport},
    {"/api/inbox/import", kUpload},
    {"/api/lai/ask", kNet},
    {"/api/lai/open", kDesktop},
    {"/api/mail/summary", kNet},
    {"/api/message", kItem},
    {"/api/mock/records", kMock},
    {"/api/mock/set", kMock},
    {"/api/mt/download", kNet},
    {"/api/mt/import", kUpload},
    {"/api/mt/remove", kItem},
    {"/api/nav/gps/lognow", kNoFix},
    {"/api/nav/poslog", kItem},
    {"/api/nav/route/plan", kSlow},
    {"/api/open", kFileBridge},
    {"/api/openfolder", kDesktop},
    {"/api/outlook/selected", kFileBridge},
    {"/api/pms/apply", kItem},
    {"/api/pms/fill", kBrowser},
    {"/api/pms/roles", kBrowser},
    {"/api/reply", kFileBridge},
    {"/api/reply/smart", kItem},
    {"/api/rest/import", kUpload},
    {"/api/safety/ai", kNet},
    {"/api/sof/dismiss", kItem},
    {"/api/sof/export", kServes},
    {"/api/sources/accept", kBrowser},
    {"/api/sources/collect", kBrowser},
    {"/api/sources/collect/accept", kBrowser},
    {"/api/sources/collect/preview", kBrowser},
    {"/api/sources/data", kBrowser},
    {"/api/sources/file", kUpload},
    {"/api/sources/import", kExport},
    {"/api/sources/open", kBrowser},
    {"/api/sources/preview", kBrowser},
    {"/api/sources/stored", kBrowser},
    {"/api/sources/take", kBrowser},
    {"/api/support/item", kItem},
    {"/api/support/remove", kItem},
    {"/api/support/retry", kItem},
    {"/api/support/send", kUpload},
    {"/api/support/viamail", kItem},
    {"/api/update/download", kNet},
    {"/api/update/file", kUpload},
    {"/api/update/install", kNet},
    {"/api/wx/at", kNet},
    {"/api/wx/grid", kNet},
    {"/api/wx/pack", kNet},
    {"/docs/api/ai/test", kNet},
    {"/docs/api/auto/dismiss", kItem},
    {"/docs/api/auto/reply", kItem},
    {"/docs/api/clock", kMock},
    {"/docs/api/doc/", kItem},
    {"/docs/api/draft", kItem},
    {"/docs/api/learned/import", kExport},
    {"/docs/api/mock/records", kMock},
    {"/docs/api/ocr/result", kItem},
    {"/docs/api/openfolder", kDesktop},
    {"/docs/api/outlook/list", kOutlook},
    {"/docs/api/outlook/take", kOutlook},
    {"/docs/api/ship/import", kExport},
    {"/docs/api/ship/particulars", kItem},
    {"/docs/api/ship/particulars/apply", kItem},
    {"/docs/api/ship/particulars/ocr", kItem},
    {"/docs/api/ship/particulars/sample", kItem},
    {"/docs/api/ship/particulars/scan", kItem},
    {"/docs/api/ship/particulars/upload", kUpload},
    {"/docs/api/upload", kUpload},
};

// Not called: the call would end the walk itself.
const std::map<std::string_view, std::string_view> kNotWalked = {};

// Routes that still answer 200 on a failed save, mended on another branch; take a route off
// once it answers "write_fail".
const std::set<std::string_view> kMendedElsewhere = {};

// Files a route writes outside the store (the switch cannot fail them), by route: the folders
// or names left out of its file comparison, and why they are not store data.
struct Outside {
  std::vector<std::string_view> paths;
  std::string_view why;
};
const std::map<std::string_view, Outside> kOutside = {
    {"/api/draft",
     {{"Documents/Drafts/"}, "a draft mail the user asked for, a file for the mail program"}},
    {"/api/prearrival",
     {{"Docs/Filled/", "Documents/Drafts/"},
      "the filled documents and the draft the user asked for; the route reports their error"}},
    {"/api/folders/shipfill",
     {{"Docs/Data/particulars/"}, "the particulars PDF the user asked for"}},
    {"/api/att/demo",
     {{"work/att.json", "work/att/"},
      "the attachment workbench: copies of files being made ready for one mail"}},
    {"/api/att/crew",
     {{"work/att.json", "work/att/", "work/crew/"}, "the attachment workbench, as above"}},
    {"/api/rest/attach",
     {{"work/att.json", "work/att/", "work/safety/"}, "the attachment workbench, as above"}},
    {"/api/nav/gps/lognow",
     {{"poslog.json"}, "the position log, written by the receiver beside the store"}},
};

// Store files whose refused save a route may pass over, and why losing one is harmless.
const std::map<std::string_view, std::string_view> kMayBeLost = {
    {"stats.json", "the time-saved counts: a lost event undercounts, never fails the work"},
};

// Routes whose answer is no save of theirs: a view or a scan whose by-product (the ship file's
// copy of the mail data, the set-up found in the mail) is logged when refused and tried again by
// the next read or scan.
const std::map<std::string_view, std::string_view> kByProduct = {
    {"/api/autodocs", "a view; reading imports the mail data into the ship file"},
    {"/api/nav/mailpos", "positions read from a fresh scan; the scan saves the set-up it found"},
    {"/docs/api/ship", "a view; reading imports the mail data into the ship file"},
    {"/docs/api/ship/needs", "a view; reading imports the mail data into the ship file"},
    {"/docs/api/state", "a view; reading imports the mail data into the ship file"},
};

// Routes that fail for a reason of their own before the save that matters, while the switch
// refuses a record of that failure; the reply names the first failure.
const std::map<std::string_view, std::string_view> kFailsFirst = {
    {"/api/update/check", "offline it answers upd_net; the refused save held that outcome"},
};

// Routes whose GET is still an action of its own (a run, a scan, a file made), by route.
const std::map<std::string_view, std::string_view> kGetActs = {
    {"/api/scan", "scans the mail; the scan saves the set-up it found"},
    {"/api/draft", "makes the draft mail it is asked for"},
    {"/api/att/demo", "fills the attachment workbench with the demo's files"},
    {"/api/att/crew", "puts the crew list on the attachment workbench"},
    {"/api/autodocs", "a view; reading imports the mail data into the ship file"},
    {"/api/autodocs/run", "runs a pass of the automatic forms"},
    {"/api/folders/shipfill", "scans the ship's folder and makes the particulars"},
    {"/api/folders/preview", "a preview; it keeps the folder index it read"},
    {"/api/update/check", "asks the update server and saves what it answered"},
    {"/api/tasks", "a read scans the mail when the cache is stale; the scan saves what it found"},
    {"/api/folders/scan", "starts a scan of the ship's folders in the background"},
    {"/docs/api/missing", "a view; it keeps the summary of open questions it worked out"},
    {"/docs/api/ship/needs", "a view; reading imports the mail data when the host's changed"},
    {"/docs/api/state", "a view; reading imports the mail data when the host's changed"},
    {"/api/wx/route", "a read starts the weather download along the route (autoFetch)"},
    {"/api/nav/gps/lognow", "logs the fix it has now"},
    {"/docs/api/mail/import", "imports the mail data into the ship file"},
    {"/docs/api/auto/run", "runs a pass of the automatic forms"},
    {"/docs/api/auto", "a view; it keeps the summary of open questions it worked out"},
    {"/docs/api/ship", "a view; reading imports the mail data when the host's changed"},
};

std::string errorCode(const httplib::Response& r) {
  auto j = jsonParse(r.body);
  return j && j->is_object() && j->contains("error") && (*j)["error"].is_object()
             ? (*j)["error"].value("code", "")
             : "";
}

// The refused saves but those kMayBeLost names.
std::vector<std::string> mattering(std::vector<std::string> refused) {
  std::erase_if(refused, [](const std::string& n) { return kMayBeLost.contains(n); });
  return refused;
}

TEST_F(SaveWalk, EveryRouteFailsItsSaveAndKeepsTheFiles) {
  std::vector<std::string> routes;
  for (const std::string& p : s->paths())
    if (p.starts_with("/api/")) routes.push_back(p);
  for (const std::string& p : docs::routePathsForTests(*s->docs))
    if (p.starts_with("/api/")) routes.push_back("/docs" + p);
  ASSERT_GT(routes.size(), 200u);
  ASSERT_TRUE(writeSync((standin / std::string(kStoreFailSwitch)).string(), ""));
  (void)takeSwitchRefusals();
  std::set<std::string_view> stillFailing;
  for (const std::string& route : routes) {
    if (kNotWalked.contains(route)) continue;
    SCOPED_TRACE(route);
    std::vector<Call> calls;
    for (auto [it, end] = kCalls.equal_range(route); it != end; ++it) calls.push_back(it->second);
    const bool listed = !calls.empty();
    if (!listed) calls.push_back(Call{"POST", route, ""});
    const auto out = kOutside.find(route);
    const std::vector<std::string_view> outside =
        out == kOutside.end() ? std::vector<std::string_view>{} : out->second.paths;
    for (const Call& c : calls) {
      const std::string path(c.path);
      const std::string what = fmt::format("{} {} {}", c.method, path, c.body.substr(0, 60));
      // A GET is compared only where it reads: one that tries a save or writes a file is an
      // action of its own.
      const Listing beforeGet = filesOf(data);
      httplib::Response getBefore = call("GET", path);
      settle();
      const Listing files = filesOf(data);
      const bool reader = getBefore.status == 200 && takeSwitchRefusals().empty() &&
                          changed(beforeGet, files).empty() && !kGetActs.contains(route);
      httplib::Response r =
          c.method == "DELETE" ? del(path) : post(path, std::string(c.body), std::string(c.type));
      settle();
      const std::vector<std::string> refused = mattering(takeSwitchRefusals());
      const std::string code = errorCode(r);
      const std::vector<std::string> diff = changed(files, filesOf(data), outside);
      EXPECT_TRUE(diff.empty()) << what << ": changed " << fmt::format("{}", fmt::join(diff, ", "));
      if (reader) {
        httplib::Response getAfter = call("GET", path);
        (void)takeSwitchRefusals();  // a reader saves nothing: the GET before showed it
        // A GET that differs from itself (a stamp, the wall clock) shows no change of the POST.
        if (getAfter.status != 200 ||
            (getBefore.body != getAfter.body && call("GET", path).body == getAfter.body))
          ADD_FAILURE() << what << ": its GET changed";
      }
      if (!refused.empty() && code != "write_fail") {
        if (kFailsFirst.contains(route) && r.status != 200) continue;
        if (kByProduct.contains(route) && r.status == 200) continue;
        if (kMendedElsewhere.contains(route)) {
          stillFailing.insert(kMendedElsewhere.find(route)->data());
        } else {
          ADD_FAILURE() << what << ": answered " << r.status << " " << r.body.substr(0, 120)
                        << " though saving " << fmt::format("{}", fmt::join(refused, ", "))
                        << " failed";
        }
        continue;
      }
      if (!refused.empty() || code == "write_fail" || r.status == 200) continue;
      if (kSavesNothing.contains(route) || kFailsFirst.contains(route)) continue;
      ADD_FAILURE() << what << ": refused with " << r.status << " " << r.body.substr(0, 120)
                    << (listed ? "; its call in kCalls no longer reaches the save"
                               : "; add a call that reaches its save to kCalls, or list it in "
                                 "kSavesNothing with why");
    }
  }
  for (std::string_view route : kMendedElsewhere)
    EXPECT_TRUE(stillFailing.contains(route))
        << route << " answers write_fail now: take it off kMendedElsewhere";
  auto isRoute = [&](std::string_view route) {
    return std::find(routes.begin(), routes.end(), route) != routes.end();
  };
  for (const auto& [route, call] : kCalls) EXPECT_TRUE(isRoute(route)) << route << " is no route";
  for (const auto& [route, why] : kSavesNothing)
    EXPECT_TRUE(isRoute(route)) << route << " is no route";
  for (const auto& [route, why] : kOutside) EXPECT_TRUE(isRoute(route)) << route << " is no route";
  for (const auto& [route, why] : kFailsFirst)
    EXPECT_TRUE(isRoute(route)) << route << " is no route";
  for (const auto& [route, why] : kByProduct)
    EXPECT_TRUE(isRoute(route)) << route << " is no route";
}

// Every route of both parts called twice with a GET on a store that saves: no file changes.
TEST_F(SaveWalk, EveryGetLeavesTheFiles) {
  std::vector<std::string> routes;
  for (const std::string& p : s->paths())
    if (p.starts_with("/api/")) routes.push_back(p);
  for (const std::string& p : docs::routePathsForTests(*s->docs))
    if (p.starts_with("/api/")) routes.push_back("/docs" + p);
  // The mail scanned once: a read that scans a mail never scanned (kGetActs) is not the first.
  ASSERT_EQ(post("/api/scan", "{}", "application/json").status, 200);
  settle();
  for (const std::string& route : routes) {
    if (kNotWalked.contains(route) || kGetActs.contains(route)) continue;
    SCOPED_TRACE(route);
    settle();
    const Listing files = filesOf(data);
    (void)call("GET", route);
    (void)call("GET", route);
    settle();
    const std::vector<std::string> diff = changed(files, filesOf(data));
    EXPECT_TRUE(diff.empty()) << "GET " << route << " changed "
                              << fmt::format("{}", fmt::join(diff, ", "));
  }
  for (const auto& [route, why] : kGetActs)
    EXPECT_TRUE(std::find(routes.begin(), routes.end(), route) != routes.end())
        << route << " is no route";
}

// A settings route changes its settings only on a POST with a body: a GET, or a POST without
// one, would read as the defaults (reception off).
TEST_F(SaveWalk, ConfigChangesOnlyOnAPostWithABody) {
  struct Case {
    std::string path, set, view, field;
  };
  const Case cases[] = {
      {"/api/nav/gps/config", R"({"enabled":false,"udpPort":10111})", "/api/nav/gps", "udpPort"},
      {"/api/nav/peer/config", R"({"name":"Bridge 2"})", "/api/nav/peer", "name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(post(c.path, c.set, "application/json").status, 200);
    const Json want = json("GET", c.view)["config"][c.field];
    ASSERT_FALSE(want.is_null());
    EXPECT_EQ(call("GET", c.path).status, 400);
    EXPECT_EQ(post(c.path, "", "application/json").status, 400);
    EXPECT_EQ(json("GET", c.view)["config"][c.field], want);
  }
}

}  // namespace
}  // namespace brinmar
