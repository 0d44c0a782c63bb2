// The re-fill of open forms after the mail application's feed changed: 200 documents of 80
// keyed fields each (16 of them on live keys), the feed's figures alternating between two
// sets, so every pass re-fills 3,200 fields and saves 200 documents.
//
//   fresh_bench [--benchmark_...]

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/clock.h"
#include "app/fresh.h"
#include "app/store.h"
#include "fill/keys.h"

namespace {

using namespace brinmar::docs;

constexpr int kDocs = 200;
constexpr int kFields = 80;

const std::vector<std::string>& liveFed() {
  static const std::vector<std::string> keys = {"voyage.eta",
                                                "rob.hfo",
                                                "rob.vlsfo",
                                                "rob.mgo",
                                                "rob.lo",
                                                "rob.fw",
                                                "arr.rob.hfo",
                                                "arr.rob.vlsfo",
                                                "arr.rob.mgo",
                                                "arr.rob.lo",
                                                "arr.rob.fw",
                                                "arr.rob.fo",
                                                "waste.oily_sludge.rob",
                                                "waste.oily_sludge.capacity",
                                                "waste.oily_bilge.rob",
                                                "waste.oily_bilge.capacity"};
  return keys;
}

std::string feedText(int round) {
  std::string out = R"({"version":1,"vals":{)";
  for (size_t i = 0; i < liveFed().size(); ++i) {
    const std::string& k = liveFed()[i];
    const std::string v = k == "voyage.eta" ? "2025-05-0" + std::to_string(3 + round % 2) + " 06:00"
                                            : std::to_string(100 + i * 10 + round % 2);
    if (i) out += ",";
    // Each round's figures are newer than the last, so every live key takes them.
    const Time at = Time::fromCivil(2025, 5, 2).add(std::chrono::minutes(round));
    out += "\"" + k + "\":{\"v\":\"" + v + "\",\"at\":\"" + brinmar::formatRFC3339(at) +
           "\",\"from\":\"Noon report\"}";
  }
  return out + "}}";
}

struct Setup {
  std::string root;
  App a;
};

Setup& setup() {
  static Setup& s = *[] {
    auto* made = new Setup;
    Setup& out = *made;
    out.root = (std::filesystem::temp_directory_path() / "bkx-fresh-bench").string();
    std::filesystem::remove_all(out.root);
    resetRootForTests(out.root);
    const Time t = Time::fromCivil(2025, 5, 1);
    std::vector<std::string> fixed;
    for (const KeyDef& k : allKeys()) {
      if (fixed.size() + liveFed().size() >= size_t(kFields)) break;
      if (k.derived || liveKey(k.key) || k.key.starts_with("cert.")) continue;
      fixed.push_back(k.key);
      out.a.ship.vals[k.key] = Val{"Value of " + k.key, "manual", t, {}};
    }
    out.a.ship.mail = MailSnap{.at = t};
    for (int i = 0; i < kDocs; ++i) {
      Doc d{.id = "doc-" + std::to_string(i),
            .name = "Form " + std::to_string(i) + ".docx",
            .format = "docx"};
      int n = 0;
      auto add = [&](const std::string& key, std::string label) {
        Field f;
        f.id = "f" + std::to_string(n++);
        f.label = std::move(label);
        f.key = key;
        f.conf = "green";
        f.src = "manual";
        d.fields.push_back(std::move(f));
      };
      for (const std::string& k : liveFed())
        add(k.starts_with("arr.") ? k.substr(4) : k,
            k.starts_with("arr.") ? "On arrival " + k : "Now " + k);
      for (const std::string& k : fixed) add(k, "Label " + k);
      out.a.docs[d.id] = std::move(d);
    }
    // The first fill, so each pass after it moves the live fields alone.
    const std::string dir = out.root + "/mail";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/docsfeed.json") << feedText(0);
    readFeed(dir, *out.a.ship.mail);
    (void)refreshDocs(out.a);
    return made;
  }();
  return s;
}

// A feed change merged into the snapshot, then refreshDocs (with its document saves).
void BM_RefreshAfterFeed(benchmark::State& state) {
  Setup& s = setup();
  const std::string dir = s.root + "/mail";
  static int round = 0;  // on from the last pass, repetitions included
  size_t changed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(dir + "/docsfeed.json") << feedText(++round);
    for (auto& [id, d] : s.a.docs) d.audit.clear();  // each pass saves the same sizes
    state.ResumeTiming();
    readFeed(dir, *s.a.ship.mail);
    changed = refreshDocs(s.a).size();
  }
  state.counters["fields"] = double(changed);
  if (changed != size_t(kDocs) * liveFed().size())
    state.SkipWithError("not every live field moved");
}
BENCHMARK(BM_RefreshAfterFeed)->Unit(benchmark::kMillisecond);

// refreshDocs with nothing new: the walk over every field alone.
void BM_RefreshUnchanged(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) benchmark::DoNotOptimize(refreshDocs(s.a));
}
BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setClock(Time::fromCivil(2025, 5, 2, 12));
  reindexKeys({});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(setup().root);
  return 0;
}
