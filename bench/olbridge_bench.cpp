// The documents module's Outlook listing over a simulated Inbox of 5,000 mails of which 200
// fall in the window (one every 7 minutes over the last day, each with a form and a picture),
// beside a listing whose window holds the whole Inbox.
#include <benchmark/benchmark.h>

#include <string>

#include "module/bridge_outlook.h"
#include "platform/outlook_sim.h"

namespace {

using namespace brinmar;
using namespace brinmar::docs;

constexpr int kMails = 5000, kInWindow = 200;
const Time kNow = Time::fromCivil(2026, 3, 10, 12, 0, 0);

com::SimMailbox inbox() {
  com::SimStore st{.storeId = "S1", .displayName = "Ship"};
  auto& f = st.folders[com::kFolderInbox] = {.entryId = "S1/inbox", .name = "Inbox"};
  for (int i = 0; i < kMails; ++i) {
    // The window's mails every 7 minutes, the rest a day and more before.
    const auto age = i < kInWindow ? std::chrono::minutes(7 * i + 1)
                                   : std::chrono::minutes(24 * 60 + 30 * (i - kInWindow + 1));
    com::SimItem it{.entryId = "m" + std::to_string(i),
                    .subject = "Mail " + std::to_string(i),
                    .senderName = "Port Agent",
                    .senderAddr = "agent@port.example",
                    .received = com::localDate(kNow.add(-age)),
                    .body = "Please fill in."};
    it.attachments = {{.fileName = "form" + std::to_string(i) + ".docx", .data = "DOCX"},
                      {.fileName = "image001.png", .data = "PNG"}};
    f.items.push_back(std::move(it));
  }
  com::SimMailbox box;
  box.stores.push_back(std::move(st));
  return box;
}

void listing(benchmark::State& state, int days, size_t want) {
  auto sim = com::OutlookSim::make(inbox());
  sim->install();
  comBridge bridge({.sleep = [](std::chrono::milliseconds) {},
                    .now = [] { return kNow; },
                    .installed = [] { return true; },
                    .running = [sim] { return sim->processRunning(); },
                    .exePath = [sim] { return sim->exePath(); },
                    .start = [sim](const std::string&) { return sim->launch(); },
                    .runner = {}});
  if (auto first = bridge.RecentForms(days, 10000); !first || first->size() != want) {
    state.SkipWithError(
        (first ? "listed " + std::to_string(first->size()) : first.error().text()).c_str());
    sim->uninstall();
    return;
  }
  for (auto _ : state) {
    auto r = bridge.RecentForms(days, 10000);
    benchmark::DoNotOptimize(r);
  }
  state.counters["mails"] = static_cast<double>(want);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(want));
  sim->uninstall();
}

void BM_PassListing(benchmark::State& state) { listing(state, 1, kInWindow); }
BENCHMARK(BM_PassListing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeInboxListing(benchmark::State& state) { listing(state, 200, kMails); }
BENCHMARK(BM_WholeInboxListing)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
