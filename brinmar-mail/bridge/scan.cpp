/*
 * Runs the mail scan and lets callers start one or wait for it. scanMu is held for the whole of a
 * scan, so there is one at a time and a second caller waits on it and then reads the stored error.
 * The slow work, the bridge calls and the first half of each step, runs without a.mu; the results
 * then go into the cache and the steps' second halves run under one hold of it. Background tasks
 * start last, and only when the mail was read.
 */
#include "bridge/scan.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/state.h"

namespace brinmar {
namespace {

// Guards the three variables below. It is held only to change or copy them, never while a hook
// runs.
std::mutex hookMu;
std::function<void()> afterScanHook;
std::function<void()> joinHook;
ScanHooks hooks;

// A one-shot signal that outlives a waiter who gave up.
struct Signal {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  void set() {
    std::lock_guard lock(mu);
    done = true;
    cv.notify_all();
  }
};

}  // namespace

void setAfterScan(std::function<void()> f) {
  std::lock_guard lock(hookMu);
  afterScanHook = std::move(f);
}

void addScanStep(ScanStep step) {
  std::lock_guard lock(hookMu);
  hooks.steps.push_back(std::move(step));
}

void addScanTask(std::function<void(App&)> task) {
  std::lock_guard lock(hookMu);
  hooks.tasks.push_back(std::move(task));
}

ScanHooks swapScanHooksForTest(ScanHooks h) {
  std::lock_guard lock(hookMu);
  std::swap(hooks, h);
  return h;
}

void setScanJoinHookForTest(std::function<void()> f) {
  std::lock_guard lock(hookMu);
  joinHook = std::move(f);
}

Status scan(App& a) {
  std::unique_lock scanLock(mailOf(a).scanMu, std::try_to_lock);
  if (!scanLock.owns_lock()) {
    std::function<void()> hook;
    {
      std::lock_guard lock(hookMu);
      hook = joinHook;
    }
    if (hook) hook();
    { std::lock_guard wait(mailOf(a).scanMu); }
    std::lock_guard lock(a.mu);
    if (mailOf(a).cache.err) return std::unexpected(*mailOf(a).cache.err);
    return {};
  }

  int days = 14;
  bool bodies = true;
  {
    std::lock_guard lock(a.mu);
    mailOf(a).cache.scanning = true;
    mailOf(a).cache.scanStart = now();
    days = a.profile.scanDays;
    bodies = a.profile.readBodies;
  }

  std::optional<BErr> err;
  std::vector<MailItem> inbox, sent;
  std::vector<Account> accounts;
  // A bridge that throws instead of answering ends the scan as "com_error".
  try {
    // The shared pointer keeps the bridge alive through both reads.
    const std::shared_ptr<Bridge> b = getBridge(a);
    auto in = b ? b->Recent("inbox", days, kInboxMax, bodies)
                : Result<std::vector<MailItem>>(fail("com_error", "no mail bridge"));
    if (!in) {
      err = in.error();
    } else {
      auto out = b->Recent("sent", kSentDays, kSentMax, bodies);
      if (!out) {
        err = out.error();
      } else {
        inbox = std::move(*in);
        sent = std::move(*out);
        accounts = b->Status(false).accounts.value_or(std::vector<Account>{});
      }
    }
  } catch (const std::exception& e) {
    err = BErr{.code = "com_error", .detail = e.what()};
  }
  ScanHooks after;
  {
    std::lock_guard lock(hookMu);
    after = hooks;
  }
  // The steps' slow parts, before mu.
  std::vector<std::function<Status(App&)>> steps;
  // ScanRead refers to the local lists, which are moved into the cache further down. A step's
  // returned function runs after that move, so it must copy what it needs or read the cache, not
  // keep these references.
  if (!err)
    for (const ScanStep& step : after.steps)
      steps.push_back(step(ScanRead{.inbox = inbox, .sent = sent, .accounts = accounts}));

  Status applied;
  {
    std::lock_guard lock(a.mu);
    mailOf(a).cache.scanning = false;
    // Set on failure too: it says that a scan has ended, not that it went well.
    mailOf(a).cache.scanned = true;
    mailOf(a).cache.accounts = err ? std::vector<Account>{} : std::move(accounts);
    if (err) {
      mailOf(a).cache.err = err;
      return std::unexpected(*err);
    }
    mailOf(a).cache.inbox = std::move(inbox);
    mailOf(a).cache.sent = std::move(sent);
    mailOf(a).mailChanged();
    mailOf(a).cache.at = now();
    mailOf(a).cache.err.reset();
    // Raised before the steps run, so they already see the new generation.
    mailOf(a).cache.gen++;
    for (const auto& step : steps)
      if (auto st = step ? step(a) : Status{}; !st && applied) applied = std::move(st);
  }
  std::function<void()> hook;
  {
    std::lock_guard lock(hookMu);
    hook = afterScanHook;
  }
  // a.mu is released by now, because a task may run in place when no thread can be started. The
  // tasks hold `a` by reference, so it must outlive them.
  if (hook) startScanTask(std::move(hook));
  for (auto& task : after.tasks) startScanTask([&a, task = std::move(task)] { task(a); });
  return applied;
}

void scanWait(App& a, Micros maxAge, Micros wait, bool force) {
  bool stale = false, running = false;
  {
    std::lock_guard lock(a.mu);
    stale = force || !mailOf(a).cache.scanned || now().sub(mailOf(a).cache.at) > maxAge;
    running = mailOf(a).cache.scanning;
  }
  if (!stale && !running) return;
  auto done = std::make_shared<Signal>();
  startScanTask([&a, running, done] {
    // With a scan already running, this only waits for it, even under `force`; no second scan
    // follows.
    if (running) {
      std::lock_guard wait(mailOf(a).scanMu);
    } else {
      (void)scan(a);  // the outcome is in the cache; a failed set-up save is logged
    }
    done->set();
  });
  std::unique_lock lock(done->mu);
  // The predicate covers a signal set before this wait began as well as spurious wake-ups.
  done->cv.wait_for(lock, wait, [&] { return done->done; });
}

}  // namespace brinmar
