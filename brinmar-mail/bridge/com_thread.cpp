/*
 * Runs jobs one at a time on a single COM thread and turns their failures into BErr codes. doJob
 * first takes the `held_` token, then puts the wrapped job into `pending_`, and last waits on a
 * ResultBox; one deadline covers the waits for the token and the result. loop empties the slot and
 * runs the job, and the wrapper itself gives the token back, so a job whose caller has given up
 * still keeps the next one out.
 */
#include "bridge/com_thread.h"

#include <fmt/format.h>

#include <exception>
#include <memory>
#include <optional>

#include "platform/log.h"
#include "platform/text.h"

namespace brinmar {
namespace {

using std::chrono::milliseconds;

std::string codeOf(uint32_t hr) {
  switch (hr) {
    case com::kAbort:
    case com::kAccessDenied:
      return "com_denied";
    case com::kCallRejected:
    case com::kRetryLater:
      return "com_busy";
    case com::kServerDied:
    case com::kServerDiedDne:
    case com::kDisconnected:
    case com::kServerUnavailable:
    case com::kCallFailed:
      return "com_gone";
    case com::kNotFound:
      return "item_gone";
    case com::kClassNotReg:
    case com::kBadClassString:
      return "com_noclass";
    case com::kUnavailable:
      return "com_notrunning";
    case com::kServerExecFailure:
      return "com_exec";
  }
  return "com_error";
}

// The outcome of one job, written once by the COM thread; a caller that gave up
// has already dropped its reference.
struct ResultBox {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<JobStatus> result;
};

}  // namespace

uint32_t hrOf(const ComFail& e) {
  const auto* c = std::get_if<com::ComError>(&e);
  if (!c) return 0;
  // kException only says that the callee raised something, so a nonzero scode replaces it:
  // 0x80020009 with scode 0x8004010F gives 0x8004010F, which codeOf turns into "item_gone".
  if (c->hr == com::kException && c->excep && c->excep->scode != 0) return c->excep->scode;
  return c->hr;
}

std::string descOf(const ComFail& e) {
  const auto* c = std::get_if<com::ComError>(&e);
  if (!c) return std::get<BErr>(e).text();
  const std::string_view d = trimSpace(c->description);
  // A description of "<nil>" counts as none.
  if (!d.empty() && d != "<nil>") return std::string(d);
  if (c->excep) return std::string(trimSpace(c->excep->text()));
  return c->text();
}

BErr classify(const ComFail& e) {
  if (const auto* b = std::get_if<BErr>(&e)) return *b;
  const uint32_t hr = hrOf(e);
  BErr out{.code = codeOf(hr), .detail = descOf(e)};
  if (hr != 0) out.hr = fmt::format("0x{:08X}", hr);
  return out;
}

Status classify(const JobStatus& s) {
  if (s) return {};
  return std::unexpected(classify(s.error()));
}

ComThread::ComThread(Hooks hooks)
    : hooks_(std::move(hooks)), thread_([this](std::stop_token st) { loop(st); }) {}

ComThread::~ComThread() {
  thread_.request_stop();
  jobCv_.notify_all();
}

void ComThread::loop(std::stop_token st) {
  const com::HRESULT hr = com::initThread();
  // kFalse means that COM was already initialised on this thread. Any other failure is only
  // logged, and jobs are still taken.
  if (hr != com::kOk && hr != com::kFalse) {
    logf("CoInitializeEx: {}", com::hresultMessage(hr));
  }
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(jobMu_);
      // False comes back only when a stop is requested and the slot is empty, so a job already
      // handed over still runs.
      if (!jobCv_.wait(lock, st, [&] { return static_cast<bool>(pending_); })) return;
      job = std::move(pending_);
      // A moved-from std::function need not be empty, and both waits on jobCv_ test for emptiness.
      pending_ = nullptr;
    }
    jobCv_.notify_all();
    job();
  }
}

JobStatus ComThread::doJob(milliseconds d, ComJob fn) {
  if (hooks_.timeLimit) d = hooks_.timeLimit(d);
  const auto deadline = std::chrono::steady_clock::now() + d;
  {
    std::unique_lock lock(semMu_);
    if (!semCv_.wait_until(lock, deadline, [&] { return !held_; })) {
      return comFail(BErr{.code = "com_busy_wait"});
    }
    held_ = true;
  }
  busySince = hooks_.nowMs();
  auto box = std::make_shared<ResultBox>();
  std::function<void()> wrapper = [this, fn = std::move(fn), box] {
    JobStatus r;
    try {
      r = fn();
    } catch (const std::exception& e) {
      r = comFail(BErr{.code = "com_error", .detail = std::string("panic: ") + e.what()});
    } catch (...) {
      r = comFail(BErr{.code = "com_error", .detail = "panic: unknown exception"});
    }
    // The hook runs while the token is still held, so no other job starts before it returns.
    if (!r && classify(r.error()).code == "com_gone" && hooks_.gone) hooks_.gone();
    // Cleared before the token is given back; done later, it could wipe out the start time of the
    // next job.
    busySince = 0;
    {
      std::lock_guard lock(semMu_);
      held_ = false;
    }
    semCv_.notify_all();
    {
      // Stored after the token is free, so a caller that has its result can start another job
      // without waiting for its own last one.
      std::lock_guard lock(box->mu);
      box->result = std::move(r);
    }
    box->cv.notify_all();
  };
  {
    // The thread is free (the token was), so it takes the job at once.
    std::unique_lock lock(jobMu_);
    pending_ = std::move(wrapper);
    jobCv_.notify_all();
    jobCv_.wait(lock, [&] { return !pending_ || thread_.get_stop_token().stop_requested(); });
  }
  std::unique_lock lock(box->mu);
  if (!box->cv.wait_until(lock, deadline, [&] { return box->result.has_value(); })) {
    return comFail(errComTimeout);
  }
  return std::move(*box->result);
}

bool ComThread::busy() const {
  const int64_t since = busySince.load();
  return since != 0 && hooks_.nowMs() - since > 2000;
}

}  // namespace brinmar
