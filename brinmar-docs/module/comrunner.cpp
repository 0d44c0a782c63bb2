/*
 * Runs COM jobs one at a time on a dedicated thread and gives each caller a result or a time-out
 * error. ComRunner::run takes the single slot, hands the job to the thread and waits on a result
 * box that both sides share. Inside a job, the object helpers send each call through retry, which
 * repeats it while the server is busy, and classify turns what is left into a reported error code.
 * Runner state and result boxes are held by shared pointers, because a job can outlast both its
 * caller and the runner.
 */
#include "module/comrunner.h"

#include <fmt/format.h>

#include <array>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/log.h"

namespace brinmar::docs {
namespace {

using std::chrono::milliseconds;

// Result codes and the error code each is reported as; any other is "com_error".
constexpr std::array<std::pair<uint32_t, std::string_view>, 14> kCodes{{
    {com::kAbort, "com_denied"},
    {com::kAccessDenied, "com_denied"},
    {com::kCallRejected, "com_busy"},
    {com::kRetryLater, "com_busy"},
    {com::kServerDied, "com_gone"},
    {com::kServerDiedDne, "com_gone"},
    {com::kDisconnected, "com_gone"},
    {com::kServerUnavailable, "com_gone"},
    {com::kCallFailed, "com_gone"},
    {com::kNotFound, "item_gone"},
    {com::kClassNotReg, "com_noclass"},
    {com::kBadClassString, "com_noclass"},
    {com::kUnavailable, "com_notrunning"},
    {com::kServerExecFailure, "com_exec"},
}};

constexpr int kAttempts = 6;
constexpr milliseconds kFirstWait{250};

std::mutex sleepMu;
std::function<void(milliseconds)> sleepHook;

// The hook is copied under the lock and called outside it, so a long wait doesn't block
// setRetrySleepForTest, and a hook may replace itself.
void retryWait(milliseconds d) {
  std::function<void(milliseconds)> f;
  {
    std::lock_guard lock(sleepMu);
    f = sleepHook;
  }
  if (f)
    f(d);
  else
    std::this_thread::sleep_for(d);
}

// The outcome of one job, written once on the runner's thread; a caller that gave up has
// dropped its reference.
struct ResultBox {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<ComStatus> result;
};

// Turns exceptions into a failed status. One that escaped on the detached thread would end the
// process.
ComStatus guarded(const ComJob& job) {
  try {
    return job();
  } catch (const std::exception& e) {
    return comFail({.code = "com_error", .detail = std::string("panic: ") + e.what()});
  } catch (...) {
    return comFail({.code = "com_error", .detail = "panic: unknown exception"});
  }
}

ComResult<com::Variant> invoke(const com::DispatchPtr& o, std::string_view name,
                               const std::function<com::CallResult()>& attempt) {
  // Checked before the attempt runs, since the callers' lambdas dereference the object without a
  // test of their own.
  if (!o) return comFail({.code = "com_error", .detail = "nil object: " + std::string(name)});
  auto r = retry(attempt);
  if (!r) return std::unexpected(ComFail(std::move(r.error())));
  return std::move(*r);
}

}  // namespace

// The slot, the unbuffered hand-over and the stop flag, shared with the thread, which
// outlives the runner while a job still runs.
struct ComRunner::State {
  std::mutex mu;
  std::condition_variable cv;
  bool held = false;  // the one-slot token
  std::function<void()> pending;
  bool stop = false;

  void loop() {
    // COM is initialised per thread, so this has to happen here, before the first job. kFalse
    // means it was already done; a failure is logged and the jobs still run.
    const com::HRESULT hr = com::initThread();
    if (hr != com::kOk && hr != com::kFalse) logf("CoInitializeEx: {}", com::hresultMessage(hr));
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return stop || static_cast<bool>(pending); });
        // Reached with nothing pending only when stop is set. A job already handed over is
        // therefore still run after the runner is destroyed.
        if (!pending) return;
        job = std::exchange(pending, nullptr);
      }
      cv.notify_all();
      job();
    }
  }
};

ComRunner::ComRunner(Options opt) : s_(std::make_shared<State>()), opt_(std::move(opt)) {
  // The thread holds its own reference to the state, and being detached it lets the destructor
  // return without waiting for a stuck job.
  std::thread([s = s_] { s->loop(); }).detach();
}

ComRunner::~ComRunner() {
  {
    std::lock_guard lock(s_->mu);
    s_->stop = true;
  }
  s_->cv.notify_all();
}

// The job may run on after a time-out, so it must own what it uses and not refer to the caller's
// locals. Calling run on the same runner from inside a job can't get the slot and ends in
// "com_busy_wait".
ComStatus ComRunner::run(milliseconds limit, ComJob job, std::function<void()> gone) {
  if (opt_.limit) limit = opt_.limit(limit);
  // One deadline covers both waits: with a limit of 1000 ms, 300 ms spent on the slot leave 700 ms
  // for the job.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto box = std::make_shared<ResultBox>();
  {
    std::unique_lock lock(s_->mu);
    if (!s_->cv.wait_until(lock, deadline, [&] { return !s_->held; })) {
      return comFail({.code = "com_busy_wait"});
    }
    s_->held = true;
    s_->pending = [s = s_, box, job = std::move(job), gone = std::move(gone)] {
      ComStatus r = guarded(job);
      if (!r && gone) {
        const auto* b = std::get_if<brinmar::BErr>(&r.error());
        // Called while the slot is still held, so no other job can start before the callback has
        // finished.
        if (b && b->code == "com_gone") gone();
      }
      {
        std::lock_guard lock(s->mu);
        // The slot is freed before the result is published, so a caller that has its result can
        // run the next job without finding its own slot still taken.
        s->held = false;
      }
      s->cv.notify_all();
      {
        std::lock_guard lock(box->mu);
        box->result = std::move(r);
      }
      box->cv.notify_all();
    };
  }
  s_->cv.notify_all();
  std::unique_lock lock(box->mu);
  if (!box->cv.wait_until(lock, deadline, [&] { return box->result.has_value(); })) {
    // The job isn't cancelled and keeps the slot until it returns, so later callers wait for it.
    // Its late result goes into the box and is dropped with it.
    return comFail(errComTimeout);
  }
  return std::move(*box->result);
}

std::unique_ptr<ComRunner> newComRunner(ComRunner::Options opt) {
  return std::make_unique<ComRunner>(std::move(opt));
}

// Gives 0 for an error that carries no COM status; classify then leaves the hr text unset.
uint32_t hrOf(const ComFail& e) {
  const auto* c = std::get_if<com::ComError>(&e);
  return c ? c->status() : 0;
}

std::string descOf(const ComFail& e) {
  const auto* c = std::get_if<com::ComError>(&e);
  return c ? c->describe() : std::get<brinmar::BErr>(e).text();
}

brinmar::BErr classify(const ComFail& e) {
  if (const auto* b = std::get_if<brinmar::BErr>(&e)) return *b;
  const uint32_t hr = hrOf(e);
  brinmar::BErr out{.code = "com_error", .detail = descOf(e)};
  for (const auto& [h, code] : kCodes) {
    if (h == hr) out.code = code;
  }
  // Padded to eight hex digits: a status of 5 reads "0x00000005".
  if (hr != 0) out.hr = fmt::format("0x{:08X}", hr);
  return out;
}

brinmar::Status classify(const ComStatus& s) {
  if (s) return {};
  return std::unexpected(classify(s.error()));
}

com::CallResult retry(const std::function<com::CallResult()>& attempt) {
  com::CallResult r;
  for (int i = 0; i < kAttempts; ++i) {
    r = attempt();
    if (r) return r;
    const uint32_t hr = hrOf(r.error());
    // Only a busy server is worth another try; any other failure returns at once. The waits double
    // from 250 ms to 500 and 1000 ms and so on, and they count against the job's own limit.
    if (hr != com::kCallRejected && hr != com::kRetryLater) return r;
    retryWait(kFirstWait * (1 << i));
  }
  return r;
}

// An empty function brings back the real sleep.
void setRetrySleepForTest(std::function<void(milliseconds)> sleep) {
  std::lock_guard lock(sleepMu);
  sleepHook = std::move(sleep);
}

ComResult<com::Variant> call(const com::DispatchPtr& o, std::string_view name,
                             const com::Args& args) {
  return invoke(o, name, [&] { return o->Invoke(name, args); });
}

ComResult<com::Variant> get(const com::DispatchPtr& o, std::string_view name,
                            const com::Args& args) {
  return invoke(o, name, [&] { return o->Get(name, args); });
}

ComStatus put(const com::DispatchPtr& o, std::string_view name, const com::Variant& value) {
  auto r = invoke(o, name, [&] { return o->Put(name, value); });
  if (!r) return std::unexpected(std::move(r.error()));
  return {};
}

ComResult<com::DispatchPtr> asObj(ComResult<com::Variant> r) {
  if (!r) return std::unexpected(std::move(r.error()));
  // A call that succeeds but yields no object becomes an error, so callers of callObj and getObj
  // never get a null pointer as success.
  if (auto o = r->object()) return o;
  return comFail({.code = "com_error", .detail = "not an object"});
}

ComResult<com::DispatchPtr> callObj(const com::DispatchPtr& o, std::string_view name,
                                    const com::Args& args) {
  return asObj(call(o, name, args));
}

ComResult<com::DispatchPtr> getObj(const com::DispatchPtr& o, std::string_view name,
                                   const com::Args& args) {
  return asObj(get(o, name, args));
}

std::string getStr(const com::DispatchPtr& o, std::string_view name) {
  auto r = get(o, name);
  return r ? r->text() : std::string();
}

// Failure and an unusable type both give 0, which can't be told from a real 0. Reals are cut
// toward zero, so 2.9 gives 2.
int64_t getInt(const com::DispatchPtr& o, std::string_view name, const com::Args& args) {
  auto r = get(o, name, args);
  if (!r) return 0;
  if (auto i = r->integer()) return *i;
  if (const double* d = r->real()) return static_cast<int64_t>(*d);
  if (const bool* b = r->boolean()) return *b ? 1 : 0;
  return 0;
}

bool getBool(const com::DispatchPtr& o, std::string_view name) {
  auto r = get(o, name);
  const bool* b = r ? r->boolean() : nullptr;
  return b && *b;
}

ComResult<brinmar::Time> getTime(const com::DispatchPtr& o, std::string_view name) {
  auto r = get(o, name);
  if (!r) return std::unexpected(std::move(r.error()));
  const com::Date* d = r->date();
  if (!d) return comFail({.code = "com_error", .detail = "not a date: " + std::string(name)});
  if (d->isNone()) return brinmar::Time{};
  std::tm t{};
  // std::tm counts years from 1900 and months from 0: March 2026 becomes 126 and 2. mktime reads
  // the fields as local time.
  t.tm_year = d->year - 1900;
  t.tm_mon = d->month - 1;
  t.tm_mday = d->day;
  t.tm_hour = d->hour;
  t.tm_min = d->minute;
  t.tm_sec = d->second;
  t.tm_isdst = -1;  // the zone's own rule for that day
  return brinmar::Time::fromUnix(static_cast<int64_t>(std::mktime(&t)));
}

ComResult<com::DispatchPtr> createDispatch(std::string_view progId) {
  auto o = com::createObject(progId);
  if (!o) return std::unexpected(ComFail(std::move(o.error())));
  return std::move(*o);
}

}  // namespace brinmar::docs
