#pragma once
// The mail's part of the application state: the mail files, the bridge and the mail cache.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "platform/time.h"

namespace brinmar {

struct App;

// The last mail scan (scan, bridge/scan.h); not stored.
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

// Every member is guarded by App::mu, scanMu excepted.
struct MailState {
  std::vector<MailItem> files;     // mails imported from .eml/.msg files
  std::shared_ptr<Bridge> bridge;  // none until the first getBridge
  std::string bmode;               // the outlookMode `bridge` was made for
  MailCache cache;
  std::mutex scanMu;  // one mail scan at a time; taken before mu
  // Raised by mailChanged at each change of cache.inbox or files: the task list reads its
  // kept rows again only after it rose.
  uint64_t mailGen = 0;

  // Every change of cache.inbox or files (a mail added, edited in place, moved or removed, or a
  // list replaced) calls this. The caller holds mu.
  void mailChanged() { ++mailGen; }
};
MailState& mailOf(App& a);
const MailState& mailOf(const App& a);

// The bridge for the profile's outlookMode: kept while the mode is unchanged,
// else made anew with makeBridge. Takes a.mu: the caller must not hold it.
std::shared_ptr<Bridge> getBridge(App& a);

}  // namespace brinmar
