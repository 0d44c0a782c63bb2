/*
 * Drives Outlook through late-bound COM calls, with each member named by a string. ensure makes
 * the connection and fills app and ns, which the other operations then pass to the call, get and
 * put helpers. Those helpers repeat a call that Outlook refuses as busy and return failures as
 * ComFail, while getStr, getInt and getBool turn them into a plain default. Time, processes and
 * object creation are reached through hooks_, so they can be replaced.
 */
#include "bridge/outlook_bridge.h"

#include <cmath>
#include <thread>

#include "platform/outlook_sim.h"
#include "platform/process.h"
#include "platform/tz.h"

namespace brinmar {
namespace {

using std::chrono::milliseconds;

std::unexpected<ComFail> failed(BErr e) { return std::unexpected(ComFail(std::move(e))); }
std::unexpected<ComFail> failed(com::ComError e) { return std::unexpected(ComFail(std::move(e))); }

}  // namespace

ComHooks defaultComHooks() {
  ComHooks h;
  h.sleep = [](milliseconds d) { std::this_thread::sleep_for(d); };
  h.nowMs = [] {
    return std::chrono::duration_cast<milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  h.outlookRunning = [] { return com::outlookRunning(); };
  h.outlookExePath = [] { return com::outlookProgram(); };
  h.startProgram = [](const std::string& path) { return com::startOutlook(path); };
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

// thread_ is built from hooks_, so hooks_ must stay declared before it in the class: members are
// initialised in order of declaration. The gone callback keeps this, which ties it to the object's
// address.
comBridge::comBridge(ComHooks hooks)
    : hooks_(std::move(hooks)),
      thread_({.nowMs = hooks_.nowMs, .timeLimit = hooks_.timeLimit, .gone = [this] {
                 releaseAll();
               }}) {}

// The namespace came from the application object, so it is let go first.
void comBridge::releaseAll() {
  ns.reset();
  app.reset();
}

// Only the two busy codes are worth another try; any other error leaves the loop at once. The wait
// grows by 250 ms each time, from 250 to 1500, so six refusals take 5250 ms of waiting before the
// last error is returned.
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

// A null object becomes a com_error naming the member, so callers may pass on a pointer without
// testing it first.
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

// Turns a result that holds no object into an error, so a success from getObj or callObj is a
// non-null pointer.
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

// A failed read looks the same as an empty string; ensure relies on this to notice a dead
// connection.
std::string comBridge::getStr(const com::DispatchPtr& obj, std::string_view name) {
  auto r = get(obj, name);
  if (!r) return "";
  if (const std::string* s = r->str()) return *s;
  return r->text();
}

// Gives 0 when the read fails or the value is no number. Doubles lose their fraction toward zero,
// so 2.9 gives 2 and -2.9 gives -2.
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

// Only a true boolean counts: an integer 1 gives false, as does a failed read.
bool comBridge::getBool(const com::DispatchPtr& obj, std::string_view name) {
  auto r = get(obj, name);
  if (!r) return false;
  const bool* b = r->boolean();
  return b && *b;
}

// An unset date succeeds with a zero Time, so callers must test for that apart from the error. The
// date's fields are taken as local time at the offset given by the hook.
ComResult<Time> comBridge::getTime(const com::DispatchPtr& obj, std::string_view name) {
  auto r = get(obj, name);
  if (!r) return std::unexpected(std::move(r.error()));
  const com::Date* d = r->date();
  if (!d) return failed(BErr{.code = "com_error", .detail = "not a date: " + std::string(name)});
  if (d->isNone()) return Time{};
  return Time::fromCivil(d->year, d->month, d->day, d->hour, d->minute, d->second, 0,
                         hooks_.localOffsetMin());
}

// Sets app and ns together at the very end, so a failure on the way leaves no half-made
// connection. With start false, Outlook is not launched and a missing one gives com_notrunning.
JobStatus comBridge::ensure(bool start) {
  if (app) {
    // Reading Version is the sign of life for a kept connection.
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
    // Waits up to 40 × 500 ms = 20 s for the process to appear, then 3 s more in either case
    // before trying to connect.
    for (int i = 0; i < 40; ++i) {
      hooks_.sleep(milliseconds(500));
      if (hooks_.outlookRunning()) break;
    }
    hooks_.sleep(milliseconds(3000));
  }
  std::expected<com::DispatchPtr, com::ComError> created;
  // A new Outlook may refuse objects for a while, so up to 20 tries are made 3 s apart. A missing
  // class ends the loop at once, as waiting would not register it.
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

// The static is initialised once even when threads race here, and its own reference keeps the
// count above zero.
std::shared_ptr<comBridge> getCOMBridge() {
  // Never destroyed: the COM thread lives as long as the process.
  static auto* bridge = new std::shared_ptr<comBridge>(std::make_shared<comBridge>());
  return *bridge;
}

}  // namespace brinmar
