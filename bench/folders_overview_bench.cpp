// The folder overview (GET /api/folders) as the index grows: N index entries of certificates,
// crew documents and tables behind the real served handler on a loopback port, the reply timed
// over HTTP and its size given; the reply is written to OUT for a comparison with another
// serialiser of the same records.
//
//   folders_overview_bench N OUT.json [ROUNDS=5]

#include <fmt/format.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/timing.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "folders/folders.h"
#include "platform/files.h"
#include "platform/listener.h"
#include "platform/log.h"
#include "shell/served.h"
#include "shell/server.h"

using namespace brinmar;
namespace fs = std::filesystem;

namespace {

// Entry i: a certificate, a crew document or a table file, in 50 subfolders.
FEntry entryOf(int i) {
  const std::string rel = fmt::format("d{:02}/File {:06}.pdf", i % 50, i);
  FEntry e{.key = "f1/" + rel,
           .folder = "f1",
           .rel = rel,
           .size = 10'000 + i,
           .mtime = Time::fromUnix(1'760'000'000 + i),
           .sha = std::string(64, 'a'),
           .read = Time::fromUnix(1'760'000'000 + i)};
  switch (i % 3) {
    case 0:
      e.kind = "cert", e.status = "pending", e.via = "text";
      e.title = fmt::format("International Load Line Certificate {}", i);
      e.certs = Json::array({{{"name", e.title},
                              {"number", fmt::format("LL-{:06}", i)},
                              {"issued", "2024-02-01"},
                              {"expires", "2029-02-01"},
                              {"endorsed", {"2025-02-03", "2026-01-27"}}}});
      break;
    case 1:
      e.kind = "crewdoc", e.status = "done", e.via = "table", e.personal = true;
      e.title = fmt::format("Seafarer{} Person{} Passport", i, i % 97);
      e.docs = Json::array({{{"person", fmt::format("Seafarer{} Person{}", i, i % 97)},
                             {"doc", "passport"},
                             {"number", fmt::format("P{:07}", i)},
                             {"expiry", "2030-05-01"}}});
      break;
    default:
      e.kind = "unknown", e.status = "info", e.note = "table_unknown";
      e.table = FTable{.kind = "other", .headers = {"Item", "Quantity", "Unit"}, .rows = 40};
  }
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: folders_overview_bench N OUT.json [ROUNDS]\n");
    return 2;
  }
  const int n = std::atoi(argv[1]);
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  setLogSink([](std::string_view) {});
  const fs::path data = fs::temp_directory_path() / fmt::format("brinmar-ovbench-{}", ::getpid());
  resetDataDirForTest(data.string());
  auto app = newApp();
  HttpListener listener;
  if (!listener.bind(0)) return 1;
  const std::string token(48, 'c');
  server s(*app, token, listener.port(), false, "key");
  listener.serve(servedHandler(s, std::nullopt));
  {
    std::lock_guard lock(fst.mu);
    fst.loaded = true;
    fst.folders = {ShipFolder{.id = "f1", .path = data.string(), .subdirs = true, .files = n}};
    for (int i = 0; i < n; ++i) {
      auto e = std::make_shared<FEntry>(entryOf(i));
      fst.entries[e->key] = e;
    }
  }
  httplib::Client c("127.0.0.1", listener.port());
  c.set_read_timeout(std::chrono::seconds(300));
  std::string body;
  const std::vector<double> ms = timeRounds(rounds, [&](int) {
    auto r = c.Get("/api/folders", {{"X-BQX", token}});
    if (!r || r->status != 200) std::exit(1);
    body = std::move(r->body);
  });
  fmt::print("GET /api/folders, {} entries: median {:.1f} ms, p90 {:.1f} ms, {} bytes\n", n,
             pct(ms, 0.5), pct(ms, 0.9), body.size());
  if (!writeSync(argv[2], body)) return 1;
  listener.stop();
  fs::remove_all(data);
  return 0;
}
