#pragma once
// The one COM thread that runs every Outlook operation as a job: the one-slot hand-over
// with a time-out per job, and the translation of automation failures into BErr codes.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include "platform/com.h"
#include "platform/result.h"

namespace brinmar {

// A failure inside a job: a coded BErr, or an automation failure still to be classified.
using ComFail = std::variant<BErr, com::ComError>;
using JobStatus = std::expected<void, ComFail>;
template <typename T>
using ComResult = std::expected<T, ComFail>;
using ComJob = std::function<JobStatus()>;

inline std::unexpected<ComFail> comFail(BErr e) { return std::unexpected(ComFail(std::move(e))); }

// The result code of an automation failure (the raised status code for an
// exception the called program raised); 0 for a BErr.
uint32_t hrOf(const ComFail& e);
// The failure's description: the callee's text, else its exception record, else
// the system's message for its result code.
std::string descOf(const ComFail& e);
// A BErr unchanged; an automation failure coded by its result code, with
// descOf as detail and the code as "0x%08X" in `hr`.
BErr classify(const ComFail& e);
[[nodiscard]] Status classify(const JobStatus& s);

// The one value given for every time-out.
inline const BErr errComTimeout{.code = "com_timeout"};

// The COM thread and its one-slot hand-over: one job at a time, each on the same thread.
class ComThread {
 public:
  struct Hooks {
    std::function<int64_t()> nowMs;  // Unix time in ms, real clock
    // Tests: the time-out actually given to a job (unset: its own).
    std::function<std::chrono::milliseconds(std::chrono::milliseconds)> timeLimit;
    // Run on the COM thread after a job that ended with "com_gone".
    std::function<void()> gone;
  };
  explicit ComThread(Hooks hooks);
  // Stops the thread once its running job (if any) has ended.
  ~ComThread();
  ComThread(const ComThread&) = delete;
  ComThread& operator=(const ComThread&) = delete;

  // Runs `fn` on the COM thread within `d`, waiting for the thread included:
  // "com_busy_wait" when another job holds it all that time (nothing reaches
  // Outlook), errComTimeout when the job runs past `d` (it runs on to its end,
  // holding the thread, and its result is dropped). A job that throws gives
  // "com_error" "panic: …"; one that ends with "com_gone" calls the gone hook.
  [[nodiscard]] JobStatus doJob(std::chrono::milliseconds d, ComJob fn);
  // A job has been running for more than 2 s.
  bool busy() const;
  // doJob for a job that fills a value. The value is shared with the job, so a
  // job whose caller gave up writes into live memory; `fn` must capture by value.
  template <typename T>
  [[nodiscard]] Result<T> jobValue(std::chrono::milliseconds d, std::function<JobStatus(T&)> fn) {
    auto out = std::make_shared<T>();
    auto st = doJob(d, [out, fn = std::move(fn)] { return fn(*out); });
    if (!st) return std::unexpected(classify(st.error()));
    return std::move(*out);
  }

  // Unix ms at which the running job was handed over; 0 when none runs.
  std::atomic<int64_t> busySince{0};

 private:
  void loop(std::stop_token st);

  Hooks hooks_;
  // The one-slot semaphore: whoever set `held_` holds the thread.
  std::mutex semMu_;
  std::condition_variable semCv_;
  bool held_ = false;
  // The unbuffered hand-over: a job waits in `pending_` until the thread takes it.
  std::mutex jobMu_;
  std::condition_variable_any jobCv_;
  std::function<void()> pending_;
  std::jthread thread_;  // last: starts after, and stops before, the members above
};

}  // namespace brinmar
