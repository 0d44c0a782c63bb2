#include "platform/parallel.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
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

// The indices of one shareRanges call. Pool threads hold it as long as they look at it; the
// caller's ctx is used only for an index taken, which the caller waits for. Each thread takes
// a range from `next` into its seat and works it an index at a time; a thread that finds
// `next` spent takes single indices from the others' seats, so the indices of a thread held
// up mid-range are worked by those still running, and only the index it is inside is waited
// for.
struct Ranges {
  static constexpr size_t kSeats = 8;
  struct alignas(64) Seat {
    std::atomic<uint64_t> span{0};  // the next index << 32 | the end of the range
  };

  size_t n = 0, threads = 0, batch = 0;  // n below 2^32
  void (*run)(void*, size_t, size_t) = nullptr;
  void* ctx = nullptr;
  alignas(64) std::atomic<size_t> next{0};
  alignas(64) std::atomic<size_t> done{0};  // indices worked, or dropped after a throw
  std::atomic<size_t> seated{1};            // seat 0 is the caller's
  Seat seats[kSeats];

  static uint64_t pack(size_t at, size_t end) { return uint64_t(at) << 32 | end; }

  // A range from next into seat s: a share of what is left, at most batch long.
  bool refill(Seat& s) {
    const size_t at = next.load(std::memory_order_relaxed);
    if (at >= n) return false;
    const size_t len = std::clamp((n - at) / (2 * threads), size_t{1}, batch);
    const size_t from = next.fetch_add(len, std::memory_order_relaxed);
    if (from >= n) return false;
    s.span.store(pack(from, std::min(from + len, n)), std::memory_order_release);
    return true;
  }

  // One index of the seat's range, taken from its owner or by another thread.
  static bool takeOne(Seat& s, size_t& i) {
    uint64_t v = s.span.load(std::memory_order_acquire);
    while ((v >> 32) < (v & 0xFFFFFFFF)) {
      if (s.span.compare_exchange_weak(v, v + (uint64_t{1} << 32), std::memory_order_acq_rel)) {
        i = size_t(v >> 32);
        return true;
      }
    }
    return false;
  }

  void finish(size_t count) {
    if (count == 0) return;
    if (done.fetch_add(count, std::memory_order_acq_rel) + count == n) done.notify_all();
  }

  // Works indices on seat `me` until none is left to take; `worked` counts those not yet
  // finished, and is left at 0.
  void work(size_t me, size_t& worked) {
    Seat& mine = seats[me];
    for (;;) {
      size_t i;
      if (takeOne(mine, i)) {
        run(ctx, i, i + 1);
        ++worked;
        continue;
      }
      finish(std::exchange(worked, 0));
      if (refill(mine)) continue;
      bool took = false;
      for (size_t k = 1; k < kSeats && !took; ++k) {
        if (takeOne(seats[(me + k) % kSeats], i)) {
          run(ctx, i, i + 1);
          finish(1);
          took = true;
        }
      }
      if (!took) return;
    }
  }

  void helperWork() {
    const size_t me = seated.fetch_add(1, std::memory_order_relaxed);
    size_t worked = 0;
    if (me < kSeats) work(me, worked);
  }

  // After a throw: what no thread has taken yet is dropped, as done.
  size_t dropRest() {
    const size_t left = next.exchange(n);
    size_t dropped = left < n ? n - left : 0;
    for (Seat& s : seats) {
      uint64_t v = s.span.load(std::memory_order_acquire);
      while ((v >> 32) < (v & 0xFFFFFFFF)) {
        const uint64_t end = v & 0xFFFFFFFF;
        if (s.span.compare_exchange_weak(v, pack(end, end), std::memory_order_acq_rel)) {
          dropped += end - (v >> 32);
          break;
        }
      }
    }
    return dropped;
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
  // Seats hold 32-bit indices: a longer loop is shared in pieces.
  constexpr size_t kPiece = 0xFFFFFFFF;
  if (n > kPiece) {
    struct Piece {
      void (*run)(void*, size_t, size_t);
      void* ctx;
      size_t base;
    } piece{run, ctx, 0};
    const auto shifted = [](void* c, size_t from, size_t to) {
      auto& pc = *static_cast<Piece*>(c);
      pc.run(pc.ctx, pc.base + from, pc.base + to);
    };
    for (; piece.base < n; piece.base += kPiece)
      shareRanges(std::min(kPiece, n - piece.base), helpers, batch, shifted, &piece);
    return;
  }
  const auto ranges = std::make_shared<Ranges>();
  ranges->n = n;
  ranges->threads = std::min(helpers, Ranges::kSeats - 1) + 1;
  ranges->batch = std::max(batch, size_t{1});
  ranges->run = run;
  ranges->ctx = ctx;
  const auto job = std::make_shared<Job>();
  job->body = [](void* r) { static_cast<Ranges*>(r)->helperWork(); };
  job->ctx = ranges.get();
  job->wanted = ranges->threads - 1;
  job->keep = ranges;
  p->post(job);
  std::exception_ptr error;
  size_t worked = 0;
  try {
    ranges->work(0, worked);
  } catch (...) {
    error = std::current_exception();
    // The index that threw counts as worked; what no thread has taken is dropped.
    ranges->finish(worked + 1 + ranges->dropRest());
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
