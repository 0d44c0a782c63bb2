#include "platform/parallel.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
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
};

// Threads started on first use and kept, so a short loop does not pay for starting them.
class Pool {
 public:
  void run(size_t helpers, void (*body)(void*), void* ctx) {
    Job job{.body = body, .ctx = ctx, .wanted = helpers};
    {
      std::lock_guard lock(mu_);
      grow(std::min(helpers, kPoolThreads));
      if (!threads_.empty()) {
        jobs_.push_back(&job);
        wake_.notify_all();
      }
    }
    body(ctx);
    std::unique_lock lock(mu_);
    if (const auto it = std::find(jobs_.begin(), jobs_.end(), &job); it != jobs_.end())
      jobs_.erase(it);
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
      Job* job = jobs_.front();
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
  std::deque<Job*> jobs_;
  std::vector<std::thread> threads_;  // detached in effect: the pool lives as long as the process
};

}  // namespace

void shareWork(size_t helpers, void (*body)(void*), void* ctx) {
  static const pid_t owner = getpid();
  static Pool* const pool = new Pool;  // never destroyed: work may still be shared at exit
  if (getpid() != owner) {  // a forked child has none of the pool's threads, and maybe a held lock
    body(ctx);
    return;
  }
  pool->run(helpers, body, ctx);
}

}  // namespace brinmar::detail

namespace brinmar {

uint64_t freshSerial() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace brinmar
