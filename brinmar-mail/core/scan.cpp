#include "core/scan.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "auto/autoset.h"
#include "core/clock.h"
#include "core/state.h"
#include "mailwork/confirm.h"
#include "nav/nav.h"

namespace brinmar {
namespace {

// Background tasks of the scan, joined by joinScanTasks and at exit; no thread
// is ever detached.
class Tasks {
 public:
  ~Tasks() { join(); }

  void start(std::function<void()> f) {
    {
      std::lock_guard lock(mu_);
      // Finished tasks join at once; drop them so the list stays short.
      std::erase_if(list_, [](const Task& t) { return t.done->load(); });
      auto done = std::make_shared<std::atomic<bool>>(false);
      try {
        list_.push_back({done, std::jthread([f, done] {
                           f();
                           done->store(true);
                         })});
        return;
      } catch (const std::system_error&) {
        // Out of threads: the task runs here instead of ending the process.
      }
    }
    f();
  }

  void join() {
    for (;;) {
      std::list<Task> taken;
      {
        std::lock_guard lock(mu_);
        if (list_.empty()) return;
        taken.swap(list_);
      }
      taken.clear();  // joins; a task may start further ones meanwhile
    }
  }

 private:
  struct Task {
    std::shared_ptr<std::atomic<bool>> done;
    std::jthread thread;
  };
  std::mutex mu_;
  std::list<Task> list_;
};

Tasks& tasks() {
  static Tasks t;
  return t;
}

std::mutex hookMu;
std::function<void()> afterScanHook;
std::function<void()> joinHook;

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

void setScanJoinHookForTest(std::function<void()> f) {
  std::lock_guard lock(hookMu);
  joinHook = std::move(f);
}

void joinScanTasks() { tasks().join(); }

void startScanTask(std::function<void()> f) { tasks().start(std::move(f)); }

Status scan(App& a) {
  std::unique_lock scanLock(a.scanMu, std::try_to_lock);
  if (!scanLock.owns_lock()) {
    std::function<void()> hook;
    {
      std::lock_guard lock(hookMu);
      hook = joinHook;
    }
    if (hook) hook();
    { std::lock_guard wait(a.scanMu); }
    std::lock_guard lock(a.mu);
    if (a.cache.err) return std::unexpected(*a.cache.err);
    return {};
  }

  int days = 14;
  bool bodies = true;
  {
    std::lock_guard lock(a.mu);
    a.cache.scanning = true;
    a.cache.scanStart = now();
    days = a.profile.scanDays;
    bodies = a.profile.readBodies;
  }

  std::optional<BErr> err;
  std::vector<MailItem> inbox, sent;
  std::vector<Account> accounts;
  AutoMailMemo memo;
  // A bridge that throws instead of answering ends the scan as "com_error".
  try {
    const std::shared_ptr<Bridge> b = a.getBridge();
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
  if (!err) memo = autoMailMemo(inbox, sent, accounts);  // the set-up's slow part, before mu

  Status applied;
  {
    std::lock_guard lock(a.mu);
    a.cache.scanning = false;
    a.cache.scanned = true;
    a.cache.accounts = err ? std::vector<Account>{} : std::move(accounts);
    if (err) {
      a.cache.err = err;
      return std::unexpected(*err);
    }
    a.cache.inbox = std::move(inbox);
    a.cache.sent = std::move(sent);
    a.mailChanged();
    a.cache.at = now();
    a.cache.err.reset();
    a.cache.gen++;
    memo.gen = a.cache.gen;
    a.autoData.memo = std::move(memo);
    // Logged; a refused save is put back and applied again by the next scan.
    if (auto ap = autoApply(a); !ap) applied = std::unexpected(ap.error());
    confirmSent(a);
  }
  std::function<void()> after;
  {
    std::lock_guard lock(hookMu);
    after = afterScanHook;
  }
  if (after) tasks().start(std::move(after));
  tasks().start([&a] { mailPosOnce(a); });
  return applied;
}

void scanWait(App& a, Micros maxAge, Micros wait, bool force) {
  bool stale = false, running = false;
  {
    std::lock_guard lock(a.mu);
    stale = force || !a.cache.scanned || now().sub(a.cache.at) > maxAge;
    running = a.cache.scanning;
  }
  if (!stale && !running) return;
  auto done = std::make_shared<Signal>();
  tasks().start([&a, running, done] {
    if (running) {
      std::lock_guard wait(a.scanMu);
    } else {
      (void)scan(a);  // the outcome is in the cache; a failed set-up save is logged
    }
    done->set();
  });
  std::unique_lock lock(done->mu);
  done->cv.wait_for(lock, wait, [&] { return done->done; });
}

}  // namespace brinmar
