#include "bridge/com_thread.h"

#include <fmt/format.h>

#include <cmath>
#include <exception>
#include <memory>
#include <optional>

#include "platform/log.h"
#include "platform/outlook_sim.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/tz.h"
#include "bridge/probes.h"

namespace brinmar {
namespace {

using std::chrono::milliseconds;

std::unexpected<ComFail> failed(BErr e) { return std::unexpected(ComFail(std::move(e))); }
std::unexpected<ComFail> failed(com::ComError e) { return std::unexpected(ComFail(std::move(e))); }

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
  if (c->hr == com::kException && c->excep && c->excep->scode != 0) return c->excep->scode;
  return c->hr;
}

std::string descOf(const ComFail& e) {
  const auto* c = std::get_if<com::ComError>(&e);
  if (!c) return std::get<BErr>(e).text();
  const std::string_view d = trimSpace(c->description);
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

ComHooks defaultComHooks() {
  ComHooks h;
  h.sleep = [](milliseconds d) { std::this_thread::sleep_for(d); };
  h.nowMs = [] {
    return std::chrono::duration_cast<milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  h.outlookRunning = [] {
    if (processRunning("outlook.exe")) return true;
    auto sim = com::standinOutlook();
    return sim && sim->processRunning();
  };
  h.outlookExePath = []() -> std::string {
    if (std::string path = outlookExePath(); !path.empty()) return path;
    auto sim = com::standinOutlook();
    return sim ? sim->exePath() : "";
  };
  h.startProgram = [](const std::string&) -> std::expected<void, std::string> {
    auto sim = com::standinOutlook();
    if (!sim) return std::unexpected("file not found");
    return sim->launch();
  };
  h.createObject = [](std::string_view progId) {
    (void)com::standinOutlook();  // registers the stand-in's class on first use
    return com::createObject(progId);
  };
  h.localOffsetMin = [] { return localOffsetMin(); };
  h.classicOutlook = [] { return classicOutlookInfo(); };
  h.newOutlook = [] { return newOutlookDefault(); };
  h.guardPolicy = [] { return guardPolicy(); };
  h.officeBitness = [] { return officeBitness(); };
  return h;
}

comBridge::comBridge(ComHooks hooks)
    : hooks_(std::move(hooks)), thread_([this](std::stop_token st) { loop(st); }) {}

comBridge::~comBridge() {
  thread_.request_stop();
  jobCv_.notify_all();
}

void comBridge::loop(std::stop_token st) {
  const com::HRESULT hr = com::initThread();
  if (hr != com::kOk && hr != com::kFalse) {
    logf("CoInitializeEx: {}", com::hresultMessage(hr));
  }
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(jobMu_);
      if (!jobCv_.wait(lock, st, [&] { return static_cast<bool>(pending_); })) return;
      job = std::move(pending_);
      pending_ = nullptr;
    }
    jobCv_.notify_all();
    job();
  }
}

JobStatus comBridge::doJob(milliseconds d, ComJob fn) {
  if (hooks_.timeLimit) d = hooks_.timeLimit(d);
  const auto deadline = std::chrono::steady_clock::now() + d;
  {
    std::unique_lock lock(semMu_);
    if (!semCv_.wait_until(lock, deadline, [&] { return !held_; })) {
      return failed(BErr{.code = "com_busy_wait"});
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
      r = failed(BErr{.code = "com_error", .detail = std::string("panic: ") + e.what()});
    } catch (...) {
      r = failed(BErr{.code = "com_error", .detail = "panic: unknown exception"});
    }
    if (!r && classify(r.error()).code == "com_gone") releaseAll();
    busySince = 0;
    {
      std::lock_guard lock(semMu_);
      held_ = false;
    }
    semCv_.notify_all();
    {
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
    return failed(errComTimeout);
  }
  return std::move(*box->result);
}

bool comBridge::busy() const {
  const int64_t since = busySince.load();
  return since != 0 && hooks_.nowMs() - since > 2000;
}

void comBridge::releaseAll() {
  ns.reset();
  app.reset();
}

ComResult<com::Variant> comBridge::retry(const std::function<com::CallResult()>& once) {
  constexpr int kTries = 6;
  com::CallResult r;
  for (int n = 0; n < kTries; ++n) {
    r = once();
    if (r) return std::move(*r);
    const uint32_t hr = hrOf(r.error());
    if (hr != com::kCallRejected && hr != com::kRetryLater) break;
    hooks_.sleep(milliseconds((n + 1) * 250));
  }
  return failed(std::move(r.error()));
}

ComResult<com::Variant> comBridge::call(const com::DispatchPtr& obj, std::string_view name,
                                        const com::Args& args) {
  if (!obj) return failed(BErr{.code = "com_error", .detail = "nil object: " + std::string(name)});
  return retry([&] { return obj->Invoke(name, args); });
}

ComResult<com::Variant> comBridge::get(const com::DispatchPtr& obj, std::string_view name,
                                       const com::Args& args) {
  if (!obj) return failed(BErr{.code = "com_error", .detail = "nil object: " + std::string(name)});
  return retry([&] { return obj->Get(name, args); });
}

JobStatus comBridge::put(const com::DispatchPtr& obj, std::string_view name,
                         const com::Variant& value) {
  if (!obj) return failed(BErr{.code = "com_error", .detail = "nil object: " + std::string(name)});
  auto r = retry([&] { return obj->Put(name, value); });
  if (!r) return std::unexpected(std::move(r.error()));
  return {};
}

namespace {

ComResult<com::DispatchPtr> objectOf(ComResult<com::Variant> r) {
  if (!r) return std::unexpected(std::move(r.error()));
  com::DispatchPtr o = r->object();
  if (!o) return failed(BErr{.code = "com_error", .detail = "not an object"});
  return o;
}

}  // namespace

ComResult<com::DispatchPtr> comBridge::getObj(const com::DispatchPtr& obj, std::string_view name,
                                              const com::Args& args) {
  return objectOf(get(obj, name, args));
}

ComResult<com::DispatchPtr> comBridge::callObj(const com::DispatchPtr& obj, std::string_view name,
                                               const com::Args& args) {
  return objectOf(call(obj, name, args));
}

std::string comBridge::getStr(const com::DispatchPtr& obj, std::string_view name) {
  auto r = get(obj, name);
  if (!r) return "";
  if (const std::string* s = r->str()) return *s;
  return r->text();
}

int64_t comBridge::getInt(const com::DispatchPtr& obj, std::string_view name,
                          const com::Args& args) {
  auto r = get(obj, name, args);
  if (!r) return 0;
  if (auto i = r->integer()) return *i;
  if (const double* d = r->real()) {
    return std::isfinite(*d) ? static_cast<int64_t>(std::trunc(*d)) : 0;
  }
  if (const bool* b = r->boolean()) return *b ? 1 : 0;
  return 0;
}

bool comBridge::getBool(const com::DispatchPtr& obj, std::string_view name) {
  auto r = get(obj, name);
  if (!r) return false;
  const bool* b = r->boolean();
  return b && *b;
}

ComResult<Time> comBridge::getTime(const com::DispatchPtr& obj, std::string_view name) {
  auto r = get(obj, name);
  if (!r) return std::unexpected(std::move(r.error()));
  const com::Date* d = r->date();
  if (!d) return failed(BErr{.code = "com_error", .detail = "not a date: " + std::string(name)});
  if (d->isNone()) return Time{};
  return Time::fromCivil(d->year, d->month, d->day, d->hour, d->minute, d->second, 0,
                         hooks_.localOffsetMin());
}

JobStatus comBridge::ensure(bool start) {
  if (app) {
    if (!getStr(app, "Version").empty()) return {};
    releaseAll();  // Outlook went away under the old connection
  }
  if (!hooks_.outlookRunning()) {
    if (!start) return failed(BErr{.code = "com_notrunning"});
    const std::string path = hooks_.outlookExePath();
    if (path.empty()) return failed(BErr{.code = "com_notrunning"});
    if (auto st = hooks_.startProgram(path); !st) {
      return failed(BErr{.code = "com_notrunning", .detail = st.error()});
    }
    for (int i = 0; i < 40; ++i) {
      hooks_.sleep(milliseconds(500));
      if (hooks_.outlookRunning()) break;
    }
    hooks_.sleep(milliseconds(3000));
  }
  std::expected<com::DispatchPtr, com::ComError> created;
  for (int i = 0; i < 20; ++i) {
    created = hooks_.createObject("Outlook.Application");
    if (created) break;
    const BErr e = classify(ComFail(created.error()));
    if (e.code == "com_noclass") return failed(e);
    hooks_.sleep(milliseconds(3000));
  }
  if (!created) return failed(classify(ComFail(created.error())));
  if (!*created) return failed(BErr{.code = "com_error", .detail = "not an object"});
  auto nsObj = callObj(*created, "GetNamespace", {com::Variant("MAPI")});
  if (!nsObj) return failed(classify(nsObj.error()));
  // Probe the inbox: a profile that is not logged on yet fails here.
  if (auto inbox = callObj(*nsObj, "GetDefaultFolder", {com::Variant(6)}); !inbox) {
    (void)call(*nsObj, "Logon");  // its outcome shows in the operation's own calls
  }
  app = std::move(*created);
  ns = std::move(*nsObj);
  return {};
}

std::shared_ptr<comBridge> getCOMBridge() {
  // Never destroyed: the COM thread lives as long as the process.
  static auto* bridge = new std::shared_ptr<comBridge>(std::make_shared<comBridge>());
  return *bridge;
}

}  // namespace brinmar
