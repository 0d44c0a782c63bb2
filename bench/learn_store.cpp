// Saves of the learning store through the documents module's store: a learning.json of 1,000
// templates of 50 entries each, over a folder that already holds its 30 backups, so every save
// also writes a backup and prunes one. Prints p50 and p99 of the save, of making its JSON text
// alone, and of the load. The heap is set as the program sets it (keepFreedMemory).
//
//   learn_store [ROUNDS=100]        times saves and loads in a temporary folder
//   learn_store --write FILE        writes the same store's bytes, for bench/learn_json.py

#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/store.h"
#include "bench/timing.h"
#include "fill/learn.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/store.h"

namespace {

using brinmar::pct;
using brinmar::timeRounds;

using brinmar::docs::LearnStore;
using brinmar::docs::Template;
using brinmar::docs::TplEntry;

constexpr int kTemplates = 1000;
constexpr int kEntries = 50;
constexpr int kBackups = 30;

const char* const kKeys[] = {"vessel.name", "vessel.imo",      "vessel.flag", "voyage.port",
                             "voyage.eta",  "master.name",     "crew.count",  "cargo.desc",
                             "vessel.gt",   "vessel.call_sign"};

LearnStore sampleStore() {
  LearnStore s;
  const brinmar::Time at = brinmar::Time::fromUnix(1772000000);
  s.templates.reserve(kTemplates);
  for (int t = 0; t < kTemplates; ++t) {
    Template tpl;
    tpl.id = fmt::format("t{:05d}", t);
    tpl.name = fmt::format("Port form {} of agent {}.docx", t, t % 37);
    tpl.files = {tpl.name, fmt::format("copy of {}", tpl.name)};
    tpl.format = t % 2 ? "d" : "x";
    tpl.fp = fmt::format("{:016x}", uint64_t(t) * 0x9E3779B97F4A7C15ull);
    tpl.added = tpl.updated = at;
    tpl.uses = t % 9;
    for (int e = 0; e < kEntries; ++e) {
      TplEntry en;
      en.label = fmt::format("Label {} of section {} on form {}", e, e % 7, t);
      en.key = kKeys[(t + e) % std::size(kKeys)];
      en.src = e % 5 ? "auto" : "master";
      en.at = at;
      tpl.labels.push_back(en.label);
      tpl.map.emplace(fmt::format("p{}|{}|{}", e % 3, e, en.label), std::move(en));
    }
    s.templates.push_back(std::move(tpl));
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  brinmar::fewHeaps();
  brinmar::keepFreedMemory();  // the heap as the program sets it
  const LearnStore store = sampleStore();
  if (argc == 3 && std::string_view(argv[1]) == "--write") {
    auto text = brinmar::storeText(store);
    if (!text || !brinmar::writeSync(argv[2], *text)) return 1;
    return 0;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  std::string dir = "/tmp/brinmar-bench-learn-XXXXXX";
  if (!::mkdtemp(dir.data())) return 1;
  brinmar::docs::resetRootForTests(dir);

  // The folder first holds the store and its 30 backups.
  for (int i = 0; i <= kBackups; ++i)
    if (!brinmar::docs::saveJSON("learning.json", store)) return 1;
  const auto size = std::filesystem::file_size(brinmar::docs::dataDir() + "/learning.json");

  bool ok = true;
  const auto saves = timeRounds(
      rounds, [&](int) { ok = ok && brinmar::docs::saveJSON("learning.json", store).has_value(); });
  const auto texts =
      timeRounds(rounds, [&](int) { ok = ok && brinmar::storeText(store).has_value(); });
  const auto loads = timeRounds(rounds, [&](int) {
    LearnStore s;
    ok = ok && brinmar::docs::loadJSON("learning.json", s) && s.templates.size() == kTemplates;
  });
  std::error_code ec;
  size_t backups = 0;
  for (const auto& e :
       std::filesystem::directory_iterator(brinmar::docs::dataDir() + "/backups", ec))
    backups += e.path().filename().string().starts_with("learning-");
  std::filesystem::remove_all(dir, ec);
  if (!ok) {
    std::fprintf(stderr, "learn_store: a save or load failed\n");
    return 1;
  }
  std::printf("saveJSON learning.json: %zu bytes, %d templates x %d entries, %zu backups kept\n",
              size_t(size), kTemplates, kEntries, backups);
  std::printf("  save (backup, prune, fsync, rename): p50 %.2f ms, p99 %.2f ms (%d rounds)\n",
              pct(saves, 0.5), pct(saves, 0.99), rounds);
  std::printf("  of which the JSON text:              p50 %.2f ms, p99 %.2f ms\n", pct(texts, 0.5),
              pct(texts, 0.99));
  std::printf("  load:                                p50 %.2f ms, p99 %.2f ms\n", pct(loads, 0.5),
              pct(loads, 0.99));
  return 0;
}
