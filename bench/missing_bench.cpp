// The missing answers over 200 open Word forms of 80 blanks each (40 dictionary labels, 40
// labels without key), as the routes serve them: GET /api/missing and a POST of one answer with
// the re-fill of every form it brings. Prints p50 and p99 of each; the document records stay in
// DIR/Data/docs for bench/missing_compare.sh to group with jq.
//
//   missing_bench DIR [ROUNDS=10]

#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/intake.h"
#include "app/missing.h"
#include "app/server.h"
#include "app/store.h"
#include "bench/timing.h"
#include "fill/keys.h"
#include "forms/testzip.h"
#include "platform/files.h"

namespace {

using brinmar::pct;
using brinmar::timeRounds;

using namespace brinmar::docs;

constexpr int kDocs = 200;
constexpr int kFields = 80;

// A Word form of kFields "label: ____" lines; `n` varies the labels without key.
std::string formBytes(int n) {
  std::string body;
  int keyed = 0;
  for (const KeyDef& k : baseKeys()) {
    if (keyed == kFields / 2) break;
    if (k.derived || k.en.empty()) continue;
    body += fmt::format(R"(<w:p><w:r><w:t xml:space="preserve">{}: __________</w:t></w:r></w:p>)",
                        brinmar::xmlEscape(k.en));
    ++keyed;
  }
  for (int i = keyed; i < kFields; ++i)
    body += fmt::format(
        R"(<w:p><w:r><w:t xml:space="preserve">Harbour permit reference {} of office {}: __________</w:t></w:r></w:p>)",
        i, n % 7);
  return makeDocx(
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
      body + "</w:body></w:document>");
}

httplib::Response call(const brinmar::Handler& h, const std::string& path, std::string body) {
  httplib::Request req;
  req.method = body.empty() ? "GET" : "POST";
  req.path = path;
  req.body = std::move(body);
  req.headers = {{"Host", "127.0.0.1"}, {"X-BKX", "tok"}};
  httplib::Response res;
  h(req, res);
  return res;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: missing_bench DIR [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  resetRootForTests(argv[1]);
  auto srv = std::make_unique<server>(std::make_unique<App>());
  srv->token = "tok";
  const brinmar::Handler h = srv->handler();
  App& a = srv->a;
  {
    std::lock_guard lock(a.mu);
    for (int n = 0; n < kDocs; ++n) {
      Doc d{.id = fmt::format("bench-{:03d}", n),
            .name = fmt::format("form {:03d}.docx", n),
            .ext = ".docx",
            .format = "docx",
            .forceForm = true};
      auto path = workPath(d);
      if (!path || !brinmar::writeSync(*path, formBytes(n))) return 1;
      Doc& kept = a.docs[d.id] = std::move(d);
      analyse(a, kept, "docx");
      if (!saveDoc(a, kept)) return 1;
    }
  }
  size_t items = 0, bytes = 0;
  const auto gets = timeRounds(rounds, [&](int) {
    httplib::Response res = call(h, "/api/missing", "");
    bytes = res.body.size();
    items = size_t(std::count(res.body.begin(), res.body.end(), '{')) - 1;
  });
  int filled = 0;
  const auto posts = timeRounds(rounds, [&](int i) {
    // Each round types another value, so every round re-fills every form.
    const std::string body =
        fmt::format(R"({{"answers":[{{"id":"vessel.name","value":"Nordic Star {}"}}]}})", i);
    httplib::Response res = call(h, "/api/missing", body);
    if (res.status == 200 && i == 0) filled = int(brinmar::Json::parse(res.body)["filled"]);
  });
  std::printf("missing answers: %d open forms x %d blanks, %zu items, %zu bytes\n", kDocs, kFields,
              items, bytes);
  std::printf("  GET /api/missing:               p50 %.1f ms, p99 %.1f ms (%d rounds)\n",
              pct(gets, 0.5), pct(gets, 0.99), rounds);
  std::printf("  POST one answer + re-fill all:  p50 %.1f ms, p99 %.1f ms (first filled %d)\n",
              pct(posts, 0.5), pct(posts, 0.99), filled);
  return 0;
}
