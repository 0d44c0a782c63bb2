#pragma once
// The mail scan that fills the mail cache.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "core/scan_tasks.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct App;

// Scan limits.
inline constexpr int kInboxMax = 600;
inline constexpr int kSentDays = 60;
inline constexpr int kSentMax = 200;

// Reads the inbox and the sent items through the bridge into the cache, then runs the steps
// after a scan (addScanStep) and starts its tasks (setAfterScan, addScanTask). A scan
// asked for while another runs waits for it and gives its outcome. On failure the
// lists, `at` and `gen` stay and the error (a bridge's BErr, else "com_error")
// is stored and returned. A scan that read the mail but whose step failed (the set-up it
// applied could not be saved: "write_fail") fails as the first such step, not stored. Caller
// holds no lock; takes scanMu, then mu briefly.
[[nodiscard]] Status scan(App& a);

// Starts a scan when the cache is older than `maxAge`, no scan has ended yet, or
// `force`; else joins a running one. Returns after at most `wait`; the scan runs
// on. Caller holds no lock.
void scanWait(App& a, Micros maxAge, Micros wait, bool force);

// The package-level hook run as a background task after each successful scan
// (the documents module's automatic mode); empty: nothing.
void setAfterScan(std::function<void()> f);

// What a successful scan read, for the steps after it.
struct ScanRead {
  const std::vector<MailItem>& inbox;
  const std::vector<MailItem>& sent;
  const std::vector<Account>& accounts;
};
// A step after each successful scan: called without a lock on what the scan read (its slow
// part), it gives what then runs under a.mu once the cache holds that mail. A failure of that
// makes the scan fail with it (the first one wins); the later steps run all the same.
using ScanStep = std::function<std::function<Status(App&)>(const ScanRead&)>;
// Adds a step after those added before. The assembly adds them once, before the first scan.
void addScanStep(ScanStep step);
// Adds a background task started after each successful scan, after the setAfterScan hook and
// the tasks added before.
void addScanTask(std::function<void(App&)> task);

// Tests: the steps and tasks in place, replaced by those given.
struct ScanHooks {
  std::vector<ScanStep> steps;
  std::vector<std::function<void(App&)>> tasks;
};
ScanHooks swapScanHooksForTest(ScanHooks hooks);

// Tests: called when a scan finds another one running, before it waits.
void setScanJoinHookForTest(std::function<void()> f);

}  // namespace brinmar
