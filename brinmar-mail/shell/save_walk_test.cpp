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

#include "app/server.h"
#include "core/demo.h"
#include "folders/folder_demo.h"
#include "module/module.h"
#include "platform/files.h"
#include "platform/store.h"
#include "platform/test_env.h"
#include "shell/routes_test_util.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// Every file below `root`: its size and content hash.
std::map<std::string, std::pair<uintmax_t, size_t>> filesOf(const fs::path& root) {
  std::map<std::string, std::pair<uintmax_t, size_t>> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::end(it); it.increment(ec)) {
    if (ec) break;
    if (!it->is_regular_file(ec)) continue;
    const std::string text = readFile(it->path().string()).value_or("");
    out[fs::relative(it->path(), root).string()] = {text.size(), std::hash<std::string>{}(text)};
  }
  return out;
}

// The names that differ between two listings.
std::vector<std::string> changed(const std::map<std::string, std::pair<uintmax_t, size_t>>& a,
                                 const std::map<std::string, std::pair<uintmax_t, size_t>>& b) {
  std::vector<std::string> out;
  for (const auto& [name, v] : a)
    if (auto it = b.find(name); it == b.end() || it->second != v) out.push_back(name);
  for (const auto& [name, v] : b)
    if (!a.contains(name)) out.push_back(name);
  return out;
}

class SaveWalk : public RouteTest {
 protected:
  std::optional<DocsRun> docsRun() const override { return DocsRun{.demo = true}; }
  void SetUp() override {
    env.set("BRINMAR_STANDIN", standin.path().string());
    RouteTest::SetUp();
    ASSERT_NE(s->docs, nullptr);
    seedDemo(*app);
    registerDemoFolder(now());
  }
  void TearDown() override {
    RouteTest::TearDown();
    docs::unmountForTests();
  }
  httplib::Response post(const std::string& path, const std::string& body) {
    httplib::Client c("127.0.0.1", listener.port());
    c.set_read_timeout(std::chrono::seconds(300));
    const httplib::Headers h = {{"X-BQX", token}};
    httplib::Result r = c.Post(path, h, body, "application/json");
    return r ? *r : httplib::Response{};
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

// One call of the walk: a method, a path below a route, a body that gets past validation.
struct Call {
  std::string_view method, path, body;
};

// The calls of the routes that refuse an empty POST before any save, keyed by route. A route
// listed here must reach its save with these calls.
const std::multimap<std::string_view, Call> kCalls = {};

// Routes that refuse every call here before a save, or change nothing stored; each says why.
const std::map<std::string_view, std::string_view> kSavesNothing = {};

// Not called: the call would end the walk itself.
const std::map<std::string_view, std::string_view> kNotWalked = {};

// Routes that still answer 200 on a failed save, mended on another branch; take a route off
// once it answers "write_fail".
const std::set<std::string_view> kMendedElsewhere = {};

std::string errorCode(const httplib::Response& r) {
  auto j = jsonParse(r.body);
  return j && j->is_object() && j->contains("error") && (*j)["error"].is_object()
             ? (*j)["error"].value("code", "")
             : "";
}

// TODO: enabled once kCalls, kSavesNothing and kMendedElsewhere hold what the first walk found
// (routes answering 200 on a refused save, writes outside the store, GETs that change).
TEST_F(SaveWalk, DISABLED_EveryRouteFailsItsSaveAndKeepsTheFiles) {
  std::vector<std::string> routes;
  for (const std::string& p : s->paths())
    if (p.starts_with("/api/")) routes.push_back(p);
  for (const std::string& p : s->docs->srv().paths())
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
    for (const Call& c : calls) {
      const std::string path(c.path);
      const std::string what = fmt::format("{} {} {}", c.method, path, c.body.substr(0, 60));
      const auto files = filesOf(data);
      httplib::Response getBefore = call("GET", path);
      (void)takeSwitchRefusals();  // a GET saves nothing; the walk does not judge that here
      httplib::Response r = c.method == "DELETE" ? del(path) : post(path, std::string(c.body));
      const std::vector<std::string> refused = takeSwitchRefusals();
      httplib::Response getAfter = call("GET", path);
      (void)takeSwitchRefusals();
      const std::string code = errorCode(r);
      const std::vector<std::string> diff = changed(files, filesOf(data));
      EXPECT_TRUE(diff.empty()) << what << ": changed " << fmt::format("{}", fmt::join(diff, ", "));
      if (getBefore.status == 200 && getAfter.status == 200 && getBefore.body != getAfter.body)
        ADD_FAILURE() << what << ": its GET changed";
      if (!refused.empty() && code != "write_fail") {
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
      if (kSavesNothing.contains(route)) continue;
      ADD_FAILURE() << what << ": refused with " << r.status << " " << r.body.substr(0, 120)
                    << (listed ? "; its call in kCalls no longer reaches the save"
                               : "; add a call that reaches its save to kCalls, or list it in "
                                 "kSavesNothing with why");
    }
  }
  for (std::string_view route : kMendedElsewhere)
    EXPECT_TRUE(stillFailing.contains(route))
        << route << " answers write_fail now: take it off kMendedElsewhere";
  for (const auto& [route, call] : kCalls)
    EXPECT_TRUE(std::find(routes.begin(), routes.end(), route) != routes.end())
        << route << " is no route";
}

}  // namespace
}  // namespace brinmar
