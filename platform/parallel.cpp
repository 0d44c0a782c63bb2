#include "platform/parallel.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace brinmar::detail {
namespace {

constexpr size_t kPoolThreads = 7;  // eachIndex's eight threads, less the caller

struct Job {
  void (*body)(void*) = nullptr;
  void* ctx = nullptr;
  size_t wanted = 0;   // pool threads still to take it
  size_t running = 0;  // pool threads inside body
  std::condition_variable idle;
  std::shared_ptr<void> keep;  // what ctx points to, when pool threads may outlive the call
};

// Threads started on first use and kept, so a short loop does not pay for starting them.
class Pool {
 public:
  // Offers the job to up to `helpers` pool threads, waking no more than that.
  void post(const std::shared_ptr<Job>& job) {
    std::lock_guard lock(mu_);
    grow(std::min(job->wanted, kPoolThreads));
    if (threads_.empty()) return;
    jobs_.push_back(job);
    for (size_t k = std::min(job->wanted, threads_.size()); k > 0; --k) wake_.notify_one();
  }

  // Takes the job back from the pool threads that have not come to it yet.
  void withdraw(const std::shared_ptr<Job>& job) {
    std::lock_guard lock(mu_);
    if (const auto it = std::find(jobs_.begin(), jobs_.end(), job); it != jobs_.end())
      jobs_.erase(it);
  }

  // Waits until no pool thread is inside the job's body.
  void settle(Job& job) {
    std::unique_lock lock(mu_);
    job.idle.wait(lock, [&] { return job.running == 0; });
  }

 private:
  // Under mu_; a thread that cannot be started leaves the work to those there are.
  void grow(size_t want) {
    while (threads_.size() < want) {
      try {
        threads_.emplace_back([this] { serve(); });
      } catch (const std::system_error&) {
        return;
      }
    }
  }

  void serve() {
    std::unique_lock lock(mu_);
    for (;;) {
      wake_.wait(lock, [&] { return !jobs_.empty(); });
      const std::shared_ptr<Job> job = jobs_.front();
      if (--job->wanted == 0) jobs_.pop_front();
      ++job->running;
      lock.unlock();
      job->body(job->ctx);
      lock.lock();
      if (--job->running == 0) job->idle.notify_all();
    }
  }

  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> jobs_;
  std::vector<std::thread> threads_;  // detached in effect: the pool lives as long as the process
};

Pool* pool() {
  static const pid_t owner = getpid();
  static Pool* const p = new Pool;  // never destroyed: work may still be shared at exit
  // A forked child has none of the pool's threads, and maybe a held lock.
  return getpid() == owner ? p : nullptr;
}

// The ranges of one shareRanges call. Pool threads hold it as long as they look at it; the
// caller's ctx is used only for a range taken, which the caller waits for.
struct Ranges {
  size_t n = 0, threads = 0, batch = 0;
  void (*run)(void*, size_t, size_t) = nullptr;
  void* ctx = nullptr;
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};  // indices whose range has returned, or that were dropped

  // The next range, empty once none is left: a share of what is left, at most batch long.
  std::pair<size_t, size_t> take() {
    const size_t at = next.load(std::memory_order_relaxed);
    if (at >= n) return {n, n};
    const size_t len = std::clamp((n - at) / (2 * threads), size_t{1}, batch);
    const size_t from = next.fetch_add(len, std::memory_order_relaxed);
    if (from >= n) return {n, n};
    return {from, std::min(from + len, n)};
  }

  void finish(size_t count) {
    if (done.fetch_add(count, std::memory_order_acq_rel) + count == n) done.notify_all();
  }

  void work() {
    for (auto [from, to] = take(); from < to; std::tie(from, to) = take()) {
      run(ctx, from, to);
      finish(to - from);
    }
  }

  void waitDone() {
    for (size_t d; (d = done.load(std::memory_order_acquire)) != n;) done.wait(d);
  }
};

}  // namespace

void shareWork(size_t helpers, void (*body)(void*), void* ctx) {
  Pool* const p = pool();
  if (!p) {
    body(ctx);
    return;
  }
  const auto job = std::make_shared<Job>();
  job->body = body;
  job->ctx = ctx;
  job->wanted = helpers;
  p->post(job);
  body(ctx);
  p->withdraw(job);
  p->settle(*job);
}

void shareRanges(size_t n, size_t helpers, size_t batch, void (*run)(void*, size_t, size_t),
                 void* ctx) {
  Pool* const p = pool();
  if (!p || n == 0) {
    if (n > 0) run(ctx, 0, n);
    return;
  }
  const auto ranges = std::make_shared<Ranges>();
  ranges->n = n;
  ranges->threads = helpers + 1;
  ranges->batch = std::max(batch, size_t{1});
  ranges->run = run;
  ranges->ctx = ctx;
  const auto job = std::make_shared<Job>();
  job->body = [](void* r) { static_cast<Ranges*>(r)->work(); };
  job->ctx = ranges.get();
  job->wanted = helpers;
  job->keep = ranges;
  p->post(job);
  std::exception_ptr error;
  for (auto [from, to] = ranges->take(); from < to; std::tie(from, to) = ranges->take()) {
    try {
      run(ctx, from, to);
    } catch (...) {
      error = std::current_exception();
      // What no thread has taken is dropped; the ranges taken are waited for.
      const size_t left = ranges->next.exchange(n);
      ranges->finish(to - from + (left < n ? n - left : 0));
      break;
    }
    ranges->finish(to - from);
  }
  p->withdraw(job);
  ranges->waitDone();
  if (error) std::rethrow_exception(error);
}

}  // namespace brinmar::detail

namespace brinmar {

uint64_t freshSerial() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace brinmar
