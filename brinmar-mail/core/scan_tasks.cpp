#include "core/scan_tasks.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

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

}  // namespace

void joinScanTasks() { tasks().join(); }

void startScanTask(std::function<void()> f) { tasks().start(std::move(f)); }

}  // namespace brinmar
