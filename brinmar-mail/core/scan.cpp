#include "core/scan.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "auto/autoset.h"
#include "core/addrs.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/tables.h"
#include "mailwork/confirm.h"
#include "nav/nav.h"
#include "platform/names.h"
#include "platform/text.h"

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

std::mutex hookMu;
std::function<void()> afterScanHook;
std::function<void()> joinHook;

// A one-shot signal that outlives a waiter who gave up.
struct Signal {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  void set() {
    std::lock_guard lock(mu);
    done = true;
    cv.notify_all();
  }
};

std::string key(std::string_view s) { return toLower(trimSpace(s)); }

// Each blank-separated word with a capital first letter and the rest lower case.
std::string titleWords(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) {
      const std::string w = toLower(s.substr(i, j - i));
      size_t k = 0;
      (void)nextRune(w, k);
      if (!out.empty()) out += ' ';
      out += toUpper(std::string_view(w).substr(0, k)) + w.substr(k);
    }
    i = j;
  }
  return out;
}

std::string field(const Report& r, const char* name) {
  auto it = r.fields.find(name);
  return it == r.fields.end() ? std::string() : std::string(trimSpace(it->second));
}

bool sameDomain(std::string_view addr, const std::string& senderDomain) {
  const std::string d = domainOf(addr);
  return !d.empty() && d == senderDomain;
}

}  // namespace

void to_json(Json& j, const StatEvent& e) {
  j = Json::object();
  j["t"] = e.t;
  j["kind"] = e.kind;
  j["min"] = e.min;
  if (e.bytes != 0) j["bytes"] = e.bytes;
}

void from_json(const Json& j, StatEvent& e) {
  jread(j, "t", e.t);
  jread(j, "kind", e.kind);
  jread(j, "min", e.min);
  jread(j, "bytes", e.bytes);
}

void to_json(Json& j, const NoticeSlot& s) {
  j = Json::object();
  j["hours"] = s.hours;
  j["at"] = s.at;
  j["status"] = s.status;
  if (!s.report.empty()) j["report"] = s.report;
  if (s.sentAt) j["sentAt"] = *s.sentAt;
}

void setAfterScan(std::function<void()> f) {
  std::lock_guard lock(hookMu);
  afterScanHook = std::move(f);
}

void setScanJoinHookForTest(std::function<void()> f) {
  std::lock_guard lock(hookMu);
  joinHook = std::move(f);
}

void joinScanTasks() { tasks().join(); }

Status scan(App& a) {
  std::unique_lock scanLock(a.scanMu, std::try_to_lock);
  if (!scanLock.owns_lock()) {
    std::function<void()> hook;
    {
      std::lock_guard lock(hookMu);
      hook = joinHook;
    }
    if (hook) hook();
    { std::lock_guard wait(a.scanMu); }
    std::lock_guard lock(a.mu);
    if (a.cache.err) return std::unexpected(*a.cache.err);
    return {};
  }

  int days = 14;
  bool bodies = true;
  {
    std::lock_guard lock(a.mu);
    a.cache.scanning = true;
    a.cache.scanStart = now();
    days = a.profile.scanDays;
    bodies = a.profile.readBodies;
  }

  std::optional<BErr> err;
  std::vector<MailItem> inbox, sent;
  std::vector<Account> accounts;
  // A bridge that throws instead of answering ends the scan as "com_error".
  try {
    const std::shared_ptr<Bridge> b = a.getBridge();
    auto in = b ? b->Recent("inbox", days, kInboxMax, bodies)
                : Result<std::vector<MailItem>>(fail("com_error", "no mail bridge"));
    if (!in) {
      err = in.error();
    } else {
      auto out = b->Recent("sent", kSentDays, kSentMax, bodies);
      if (!out) {
        err = out.error();
      } else {
        inbox = std::move(*in);
        sent = std::move(*out);
        accounts = b->Status(false).accounts.value_or(std::vector<Account>{});
      }
    }
  } catch (const std::exception& e) {
    err = BErr{.code = "com_error", .detail = e.what()};
  }

  {
    std::lock_guard lock(a.mu);
    a.cache.scanning = false;
    a.cache.scanned = true;
    a.cache.accounts = err ? std::vector<Account>{} : std::move(accounts);
    if (err) {
      a.cache.err = err;
      return std::unexpected(*err);
    }
    a.cache.inbox = std::move(inbox);
    a.cache.sent = std::move(sent);
    a.cache.at = now();
    a.cache.err.reset();
    (void)autoApply(a);  // it saves and logs what it changed
    confirmSent(a);
    a.cache.gen++;
  }
  std::function<void()> after;
  {
    std::lock_guard lock(hookMu);
    after = afterScanHook;
  }
  if (after) tasks().start(std::move(after));
  tasks().start([&a] { mailPosOnce(a); });
  return {};
}

void scanWait(App& a, Micros maxAge, Micros wait, bool force) {
  bool stale = false, running = false;
  {
    std::lock_guard lock(a.mu);
    stale = force || !a.cache.scanned || now().sub(a.cache.at) > maxAge;
    running = a.cache.scanning;
  }
  if (!stale && !running) return;
  auto done = std::make_shared<Signal>();
  tasks().start([&a, running, done] {
    if (running) {
      std::lock_guard wait(a.scanMu);
    } else {
      (void)scan(a);  // the outcome is in the cache
    }
    done->set();
  });
  std::unique_lock lock(done->mu);
  done->cv.wait_for(lock, wait, [&] { return done->done; });
}

PortCall* currentPort(App& a) {
  PortCall* cand = nullptr;
  for (PortCall& c : a.ports) {
    if (c.status == "departed") continue;
    if (c.status == "arrived") return &c;
    if (!cand || (c.eta && (!cand->eta || *c.eta < *cand->eta))) cand = &c;
  }
  return cand;
}

std::optional<Time> currentETA(App& a) {
  if (const PortCall* c = currentPort(a); c && c->eta) return c->eta;
  const Report* r = latestOf(a.reports, {"noon", "eta", "departure"});
  return r ? r->eta : std::nullopt;
}

bool portRelated(App& a, const MailItem& m, const PortCall* call) {
  if (!call) return false;
  const std::string senderDomain = domainOf(m.senderAddr);
  for (const Group& g : a.profile.groups) {
    if (g.id != call->agent) continue;
    for (const std::string& e : g.emails)
      if (equalFold(e, m.senderAddr) || sameDomain(e, senderDomain)) return true;
    break;
  }
  if (const Group* g = a.profile.agentFor(call->port))
    for (const std::string& e : g->emails)
      if (sameDomain(e, senderDomain)) return true;
  const std::string port = key(call->port);
  return !port.empty() && toLower(m.subject).find(port) != std::string::npos;
}

PortCall* portByName(App& a, std::string_view name, bool create) {
  const std::string k = key(name);
  if (k.empty()) return nullptr;
  for (PortCall& c : a.ports)
    if (toLower(c.port) == k && c.status != "departed") return &c;
  if (!create) return nullptr;
  PortCall c;
  c.id = newID();
  c.port = titleWords(trimSpace(name));
  c.tz = a.profile.tz;
  if (auto it = portTZ().find(k); it != portTZ().end()) c.tz = it->second;
  if (const Group* g = a.profile.agentFor(name)) c.agent = g->id;
  c.status = "planned";
  c.created = now();
  a.ports.push_back(std::move(c));
  return &a.ports.back();
}

void setETA(App& a, PortCall& call, const Time& eta, const Report& r) {
  const std::optional<Time> old = call.eta;
  call.eta = eta;
  if (!old || call.status != "planned") return;
  if (!call.etaAdvised) call.etaAdvised = old;
  const double limitH = a.profile.etaJumpH > 0 ? a.profile.etaJumpH : 2;
  const auto limit =
      std::chrono::duration_cast<Micros>(std::chrono::duration<double, std::ratio<3600>>(limitH));
  const Micros moved = eta.sub(*call.etaAdvised);
  if (moved > limit || -moved > limit)
    call.etaJump = EtaJump{.from = *call.etaAdvised, .to = eta, .at = now(), .report = r.id};
  else
    call.etaJump.reset();
}

void syncPortCalls(App& a, const Report& r) {
  if (r.type == "eta") {
    if (PortCall* c = portByName(a, field(r, "port"), true)) {
      if (r.eta) c->eta = r.eta;
      c->etaJump.reset();
      if (c->eta) c->etaAdvised = c->eta;
      if (field(r, "revised") != "1") c->notices[field(r, "hours")] = r.id;
    }
  } else if (r.type == "noon") {
    PortCall* c = portByName(a, field(r, "to"), true);
    if (c && r.eta) setETA(a, *c, *r.eta, r);
  } else if (r.type == "arrival") {
    if (PortCall* c = portByName(a, field(r, "port"), true)) {
      c->ata = r.when;
      c->status = "arrived";
    }
  } else if (r.type == "departure") {
    const std::string port = key(field(r, "port"));
    for (PortCall& c : a.ports) {
      if (toLower(c.port) != port || c.status == "departed") continue;
      c.atd = r.when;
      c.status = "departed";
    }
    PortCall* next = portByName(a, field(r, "nextPort"), true);
    if (next && r.eta) setETA(a, *next, *r.eta, r);
  }
  a.save("portcalls.json");
}

std::vector<NoticeSlot> noticePlan(App& a, const PortCall* call) {
  std::vector<NoticeSlot> out;
  if (!call || !call->eta) return out;
  const Time t = now();
  for (int hours : {72, 48, 24, 12}) {
    NoticeSlot s{.hours = hours, .at = call->eta->add(-std::chrono::hours(hours))};
    if (auto it = call->notices.find(std::to_string(hours)); it != call->notices.end()) {
      s.status = "sent";
      s.report = it->second;
      for (const Report& r : a.reports)
        if (r.id == s.report) {
          s.sentAt = r.created;
          break;
        }
    } else {
      s.status = "planned";
      if (t >= s.at && t < *call->eta && call->status == "planned") s.status = "due";
    }
    out.push_back(std::move(s));
  }
  // Only the latest slot whose time has come stays due.
  auto last =
      std::find_if(out.rbegin(), out.rend(), [](const NoticeSlot& s) { return s.status == "due"; });
  if (last != out.rend())
    for (auto it = std::next(last); it != out.rend(); ++it)
      if (it->status == "due") it->status = "missed";
  return out;
}

void addStat(App& a, std::string_view kind, int64_t bytes, double minutes) {
  a.stats.push_back(
      StatEvent{.t = now(), .kind = std::string(kind), .min = minutes, .bytes = bytes});
  if (a.stats.size() > kStatsMax)
    a.stats.erase(a.stats.begin(), a.stats.end() - ptrdiff_t(kStatsMax));
  a.save("stats.json");
}

void addReport(App& a, const Report& r) {
  a.reports.push_back(r);
  std::stable_sort(a.reports.begin(), a.reports.end(),
                   [](const Report& x, const Report& y) { return x.when > y.when; });
  if (a.reports.size() > kReportsMax) a.reports.resize(kReportsMax);
  a.save("reports.json");
  syncPortCalls(a, r);
}

}  // namespace brinmar
