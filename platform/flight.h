#pragma once
// One making of a value at a time, shared by the callers that ask for it meanwhile; and the
// reply text such a shared reply is kept as.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "platform/json.h"
#include "platform/result.h"

namespace brinmar {

// Hands each caller of `get` a value made by a call of `make` that began after the caller
// asked, so the value reflects every change finished before it asked. Callers that arrive while
// a value is being made wait for the next one and share it: a burst of callers costs one `make`
// at a time, not one each. `make` runs with no lock of the flight held (it may take any lock
// its caller may); what it throws reaches its own caller, and a waiter then makes the value
// itself. The flight's lock is a leaf.
template <typename T>
class Flight {
 public:
  template <typename Make>
  std::shared_ptr<const T> get(Make&& make) {
    std::unique_lock lock(mu_);
    const uint64_t want = begun_ + 1;  // the first making that begins after this call
    for (;;) {
      if (done_ >= want) return last_;
      if (!running_) break;
      ended_.wait(lock);
    }
    running_ = true;
    const uint64_t mine = ++begun_;
    lock.unlock();
    std::shared_ptr<const T> v;
    try {
      v = std::make_shared<const T>(make());
    } catch (...) {
      lock.lock();
      running_ = false;
      ended_.notify_all();
      throw;
    }
    lock.lock();
    running_ = false;
    done_ = mine;
    last_ = v;
    ended_.notify_all();
    return v;
  }

 private:
  std::mutex mu_;
  std::condition_variable ended_;
  uint64_t begun_ = 0, done_ = 0;  // makings begun; the number of the last one finished
  bool running_ = false;
  std::shared_ptr<const T> last_;
};

// The text jsonOut writes for `j` (before its newline), or "internal" when `j` cannot be
// encoded; jsonOutText sends it.
inline Result<std::string> replyText(const Json& j) {
  try {
    return jsonText(j);
  } catch (const std::exception& e) {
    return std::unexpected(BErr{.code = "internal", .detail = e.what()});
  }
}

}  // namespace brinmar
