#pragma once
// The mail scan that fills the mail cache.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct App;

// The last mail scan; not stored.
struct MailCache {
  std::vector<Account> accounts;  // empty after a failed scan
  std::vector<MailItem> inbox;
  std::vector<MailItem> sent;
  Time at;                  // end of the last successful scan
  std::optional<BErr> err;  // outcome of the last scan; none after a success
  bool scanning = false;
  bool scanned = false;  // at least one scan has ended
  Time scanStart;
  int64_t gen = 0;  // raised at each successful scan
};

// Scan limits.
inline constexpr int kInboxMax = 600;
inline constexpr int kSentDays = 60;
inline constexpr int kSentMax = 200;

// Reads the inbox and the sent items through the bridge into the cache. A scan
// asked for while another runs waits for it and gives its outcome. On failure the
// lists, `at` and `gen` stay and the error (a bridge's BErr, else "com_error")
// is stored and returned. A scan that read the mail but could not save the set-up it
// applied (autoApply) fails with "write_fail", not stored. Caller holds no lock; takes scanMu,
// then mu briefly.
[[nodiscard]] Status scan(App& a);

// Starts a scan when the cache is older than `maxAge`, no scan has ended yet, or
// `force`; else joins a running one. Returns after at most `wait`; the scan runs
// on. Caller holds no lock.
void scanWait(App& a, Micros maxAge, Micros wait, bool force);

// The package-level hook run as a background task after each successful scan
// (the documents module's automatic mode); empty: nothing.
void setAfterScan(std::function<void()> f);

// Runs `f` as one more background task of the scan (joined with them).
void startScanTask(std::function<void()> f);

// Waits until the background tasks of the scan (after-scan hook, position
// search, scanWait's scan) have ended. Tests and shutdown.
void joinScanTasks();

// Tests: called when a scan finds another one running, before it waits.
void setScanJoinHookForTest(std::function<void()> f);

}  // namespace brinmar
