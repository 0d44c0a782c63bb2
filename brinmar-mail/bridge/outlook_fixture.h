#pragma once
// Tests of the Outlook bridge: a bridge over the simulated Outlook with fake
// sleeps, a fixed real-time clock (2026-03-10 12:00 UTC, zone UTC) and preset
// registry answers.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "bridge/outlook_bridge.h"
#include "platform/outlook_sim.h"

namespace brinmar {

inline com::SimItem simMail(std::string id, com::Date received, std::string subject = {}) {
  return com::SimItem{.entryId = std::move(id),
                      .subject = subject.empty() ? "Mail" : std::move(subject),
                      .senderName = "Agent",
                      .senderAddr = "agent@port.example",
                      .received = received,
                      .body = "Hello"};
}

class OutlookTest : public ::testing::Test {
 protected:
  void SetUp() override { start(com::SimMailbox{}); }
  void TearDown() override { stop(); }

  void stop() {
    if (sim) sim->releaseHangs();
    bridge.reset();
    if (sim) sim->uninstall();
  }
  // A fresh bridge on a fresh simulation of `box`.
  void start(com::SimMailbox box) {
    stop();
    sim = com::OutlookSim::make(std::move(box));
    sim->install();
    ComHooks h;
    h.sleep = [](std::chrono::milliseconds) {};
    h.nowMs = [this] { return clock.load(); };
    h.outlookRunning = [this] { return sim->processRunning(); };
    h.outlookExePath = [this] { return sim->exePath(); };
    h.startProgram = [this](const std::string&) { return sim->launch(); };
    h.createObject = [this](std::string_view progId) {
      if (progId == "Outlook.Application") return sim->activate();
      return com::createObject(progId);
    };
    h.localOffsetMin = [] { return 0; };
    h.classicOutlook = [this] {
      return sim->installed() ? ClassicOutlook{"Outlook.Application.16", sim->exePath()}
                              : ClassicOutlook{};
    };
    h.newOutlook = [this] { return newOutlook.load(); };
    h.guardPolicy = [this] {
      std::lock_guard lock(mu);
      return policy;
    };
    h.officeBitness = [] { return std::string("x64"); };
    h.timeLimit = [this](std::chrono::milliseconds d) {
      const int64_t l = limitMs.load();
      return l > 0 ? std::chrono::milliseconds(l) : d;
    };
    bridge = std::make_unique<comBridge>(std::move(h));
  }

  // The saved drafts of the default data file.
  std::vector<com::SimItem> drafts() {
    auto box = sim->mailbox();
    if (box.stores.empty() || !box.stores[0].folders.contains(com::kFolderDrafts)) return {};
    return box.stores[0].folders[com::kFolderDrafts].items;
  }

  std::shared_ptr<com::OutlookSim> sim;
  std::unique_ptr<comBridge> bridge;
  std::atomic<int64_t> clock{1'773'144'000'000};  // 2026-03-10T12:00:00Z
  std::atomic<bool> newOutlook{false};
  std::atomic<int64_t> limitMs{0};
  std::mutex mu;
  std::string policy;
};

}  // namespace brinmar
