#include "module/module.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>

#include "app/intake.h"
#include "app/ops.h"
#include "app/seams.h"
#include "app/server.h"
#include "app/state.h"
#include "app/state_load.h"
#include "app/store.h"
#include "fill/keys.h"
#include "fill/match.h"
#include "forms/datefmt.h"
#include "module/auto.h"
#include "module/bridge_mock.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

std::atomic<bool> mounted{false};

std::unexpected<BErr> mountFail(std::string message) {
  return std::unexpected(BErr{"mount_fail", std::move(message)});
}

// "docs", "/docs" and "/docs/" give "/docs/"; "" and "/" give "/".
std::string normPrefix(std::string_view p) {
  while (!p.empty() && p.front() == '/') p.remove_prefix(1);
  while (!p.empty() && p.back() == '/') p.remove_suffix(1);
  return p.empty() ? "/" : "/" + std::string(p) + "/";
}

std::string absolute(const std::string& p) {
  std::error_code ec;
  auto a = std::filesystem::absolute(p, ec);
  return ec ? std::string() : a.lexically_normal().string();
}

// The data folder and its parents, usable for writing.
brinmar::Status makeDataDir() {
  namespace fs = std::filesystem;
  const std::string dir = (fs::path(rootDir()) / "Data").string();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return brinmar::fail("data_dir", dir + ": " + ec.message());
  if (!fs::is_directory(dir, ec)) return brinmar::fail("data_dir", dir + ": not a folder");
  if (::access(dir.c_str(), W_OK | X_OK) != 0)
    return brinmar::fail("data_dir", dir + ": " + std::generic_category().message(errno));
  (void)dataDir();  // settles its mode
  return {};
}

// A crew effects form: its name and title mention effects or FAL 4.
bool crewEffectsDoc(const Doc& d) {
  const std::string t = brinmar::toLower(d.name + " " + d.title);
  return t.find("effects") != std::string::npos || t.find("fal4") != std::string::npos ||
         t.find("fal 4") != std::string::npos;
}

// Brings the state up to date on a task of its own that holds a.mu from before anything else
// reads the state: the demo's seeding (`seed`), which writes and analyses the demo's forms, or
// else the reading of the documents' records and the import of the mail application's data,
// which saves the ship file and re-fills and saves the open forms. A first screen waits for
// none of it, while any route or operation that reads the state waits for the lock and finds
// the state a mount that did the work itself would have left. With `mailReady` valid the
// seeding and the import first wait for the host's data files. Then, without the lock, the
// folders of ended conversions go. The future returned is ready once the task holds a.mu: the
// routes and the Module's operations wait for it first, the caller does not (a wait there
// would give up the CPU while the task is yet to run, a scheduler's time slice on a busy
// machine).
std::shared_future<void> settleBeside(server& s, bool seed, std::shared_future<void> mailReady) {
  s.settled = false;
  std::promise<void> held;
  std::shared_future<void> locked = held.get_future().share();
  s.settle = std::jthread([&s, seed, held = std::move(held), mailReady]() mutable {
    {
      std::lock_guard lock(s.a.mu);
      held.set_value();
      if (!seed) loadDocs(s.a);
      if (mailReady.valid()) mailReady.wait();
      if (seed) {
        (void)seedDemo(s.a);  // no caller to answer: each failure is logged where it fails
      } else if (auto st = importMail(s.a, false); !st) {
        logf("mail import: {}", st.error().text());
      }
      s.settled = true;
    }
    s.settled.notify_all();
    if (const int n = sweepConvFolders(); n > 0)
      logf("office: removed {} folders of ended conversions", n);
  });
  return locked;
}

}  // namespace

Module::Module(std::shared_ptr<server> s, std::string prefix, std::shared_future<void> held)
    : s_(std::move(s)), held_(std::move(held)), prefix_(std::move(prefix)) {
  // Kept layouts and the match memos are caches (layoutFor opens a document's again): an idle
  // process lets them go.
  quiet_ = std::make_unique<brinmar::QuietHook>([srv = std::weak_ptr<server>(s_)] {
    const auto s = srv.lock();
    if (!s) return;
    std::unique_lock lock(s->a.mu, std::try_to_lock);
    if (lock.owns_lock()) s->a.lays.clear();
    dropMatchMemos();
  });
}

Module::~Module() = default;

App& Module::state() {
  if (held_.valid()) held_.wait();
  return s_->a;
}

brinmar::Result<std::shared_ptr<Module>> Mount(brinmar::Mux* mux, std::string_view prefix,
                                               const Options& opts) {
  if (!mux) return mountFail("docs: nil mux");
  bool expected = false;
  if (!mounted.compare_exchange_strong(expected, true))
    return mountFail("docs: already mounted in this process");
  const std::string base = normPrefix(prefix);

  if (!opts.DataDir.empty()) {
    if (std::string d = absolute(opts.DataDir); !d.empty()) setDataDirOverride(d);
  }
  MountEnv& env = mountEnv();
  if (!opts.MailDir.empty()) env.mailDirOverride = absolute(opts.MailDir);
  env.mockMode = opts.Mock;
  env.mockKind = opts.MockOffice;
  env.headless = opts.NoBrowser;
  env.browserOK = opts.Browser;

  if (env.mockMode && !opts.Now.empty()) {
    auto t = parseClock(opts.Now);
    if (!t) {
      mounted = false;
      return mountFail("docs: Now: " +
                       (t.error().detail.empty() ? t.error().code : t.error().detail));
    }
    setClock(*t);
  }
  if (auto st = makeDataDir(); !st) {
    mounted = false;
    return mountFail("docs: data folder: " + st.error().detail);
  }
  sweepStoreTemps();
  setupPDFFonts();
  if (env.mockMode && opts.MockMode == "file") mockInstance().setMode("file");
  env.onCard = opts.OnCard;
  env.onShipFill = opts.OnShipFill;

  std::unique_ptr<App> app = newAppWithoutDocs();
  app->hub = opts.Hub;
  if (opts.Fresh) resetAll(*app);
  app->demo = opts.Demo;
  const bool seeded = opts.Demo && (opts.Fresh || !app->ship.mail);

  auto s = std::make_shared<server>(std::move(app));
  s->token = opts.Token.empty() ? randomToken() : opts.Token;
  s->demo = opts.Demo;
  s->base = base;
  s->lang = opts.Lang;
  s->hubAI = opts.Hub != nullptr;
  s->embeddable = base != "/";
  s->lastCall = brinmar::wallMillis();

  Handler h = s->handler();
  const std::shared_future<void> held = settleBeside(*s, seeded, opts.MailReady);
  if (base == "/") {
    mux->handle("/", [s, h, held](const httplib::Request& req, httplib::Response& res) {
      held.wait();
      h(req, res);
    });
  } else {
    const std::string strip = base.substr(0, base.size() - 1);
    mux->handle(base, [s, h, strip, held](const httplib::Request& req, httplib::Response& res) {
      if (!req.path.starts_with(strip)) return brinmar::notFound(res);
      held.wait();
      httplib::Request inner = req;
      inner.path = req.path.substr(strip.size());
      if (inner.target.starts_with(strip)) inner.target = req.target.substr(strip.size());
      h(inner, res);
    });
    mux->handle(strip, [base](const httplib::Request&, httplib::Response& res) {
      brinmar::putHeader(res, "Location", base);
      res.status = 301;
    });
  }
  return std::make_shared<Module>(std::move(s), base, held);
}

std::jthread WarmDict() {
  return std::jthread([] { warmDict(); });
}

void unmountForTests() {
  mounted = false;
  unsettleRootForTests();  // the next mount's data folder is its own
}

void Module::Close() {
  App& a = state();
  if (closed_.exchange(true)) return;
  s_->closed = true;
  std::lock_guard lock(a.mu);
  saveAutoIfChanged(a);  // the marks of a pass cut short
  if (a.bridge) a.bridge->close();
  if (a.office) a.office->close();
}

void Module::Settle() { s_->settled.wait(false); }

int Module::Pending() {
  App& a = state();
  // An intake or a conversion may hold the lock for seconds: the count kept last is given;
  // the mount's import may still change it, so that one is waited for.
  std::unique_lock lock(a.mu, std::defer_lock);
  if (!s_->settled)
    lock.lock();
  else if (!lock.try_lock())
    return a.pendingSeen.load();
  return pendingCount(a);
}

MissingSummary Module::MissingInfo() {
  App& a = state();
  std::lock_guard lock(a.mu);
  return missingSummary(a);
}

std::string Module::RootDir() { return rootDir(); }

brinmar::Result<std::string> Module::AddFile(std::string_view name, std::string_view data,
                                             std::string_view from) {
  std::string batch = clockBatch();
  if (!from.empty()) batch = std::string(from) + "-" + batch;
  auto got = intake(state(), name, data, nullptr, batch);
  if (!got) return std::unexpected(got.error());
  if (got->ids.empty()) return brinmar::fail("nothing_added", "docs: nothing added");
  return got->ids.front();
}

SavedInfo Module::SavedFile(std::string_view id) {
  App& a = state();
  std::lock_guard lock(a.mu);
  auto it = a.docs.find(std::string(id));
  if (it == a.docs.end() || it->second.saved.empty() || it->second.savedAt.isZero()) return {};
  return {it->second.saved, it->second.savedAt};
}

ShipVal Module::ShipValue(std::string_view key) {
  if (closed_) return {};
  App& a = state();
  std::lock_guard lock(a.mu);
  return {a.ship.Get(key).v, fromOf(a, key)};
}

docs::PackData Module::PackData() {
  App& a = state();
  std::lock_guard lock(a.mu);
  if (auto st = importMail(a, false); !st) logf("mail import: {}", st.error().text());
  docs::PackData p;
  p.Vessel = a.ship.rawV("vessel.name");
  p.Port = a.ship.rawV("voyage.port");
  auto addVal = [&](const KeyDef& k) {
    const std::string v = a.ship.Get(k.key).v;
    if (!v.empty()) p.Vals.emplace_back(k.en, fmtValue(k.key, k.type, v, "dd-Mmm-yyyy", "HH:MM"));
  };
  for (const KeyDef& k : allKeys()) addVal(k);
  for (const KeyDef& k : a.ship.customDefs()) addVal(k);
  std::vector<PortRow> ports = a.ship.PortList().rows;
  if (ports.size() > 10) ports.resize(10);
  p.Ports = std::move(ports);
  p.Stores = a.ship.stores;
  for (const CrewMember& c : a.ship.CrewList().rows) {
    const std::string fx(brinmar::trimSpace(c.effects));
    if (fx.empty() || fx == "-" || brinmar::equalFold(fx, "nil") || brinmar::equalFold(fx, "none"))
      continue;
    const std::string who(
        brinmar::trimSpace(brinmar::toUpper(c.family) + ", " + std::string(c.given)));
    p.Effects.emplace_back(who, fx);
  }
  p.OutDir = outFolderPreview(a);
  p.OutBase = outBase(a);
  return p;
}

int Module::OCRPending() {
  App& a = state();
  std::lock_guard lock(a.mu);
  return ocrQueueCount(a);
}

AutoResult Module::AutoRun(bool force) {
  if (closed_) return {};
  return autoRun(state(), force);
}

std::optional<std::set<std::string>> Module::AutoCovers(std::string_view mailId) {
  App& a = state();
  std::lock_guard lock(a.mu);
  const auto& cards = autoSt(a).cards;
  auto card = std::find_if(cards.begin(), cards.end(),
                           [&](const AutoCard& c) { return c.mailId == mailId; });
  if (card == cards.end()) return std::nullopt;
  std::set<std::string> out;
  for (const std::string& id : card->docs) {
    auto it = a.docs.find(id);
    if (it == a.docs.end()) continue;
    for (const Table& t : it->second.tables)
      if (!t.kind.empty()) out.insert(t.kind);
    if (crewEffectsDoc(it->second)) out.insert("effects");
  }
  return out;
}

docs::AutoInfo Module::AutoInfo() {
  App& a = state();
  std::lock_guard lock(a.mu);
  return autoInfo(a);
}

brinmar::Result<docs::AutoInfo> Module::SetAuto(bool on, std::string_view window) {
  App& a = state();
  std::lock_guard lock(a.mu);
  if (auto st = setAuto(a, on, window); !st) return std::unexpected(st.error());
  return autoInfo(a);
}

bool Module::AutoDismiss(std::string_view mailID) {
  App& a = state();
  std::lock_guard lock(a.mu);
  return autoDismiss(a, mailID);
}

AutoCheckResult Module::AutoCheck(std::string_view mailID) {
  if (closed_) return {};
  App& a = state();
  Freshness f;
  {
    std::lock_guard lock(a.mu);
    const AutoCard* card = nullptr;
    for (const AutoCard& c : autoSt(a).cards)
      if (c.mailId == mailID) {
        card = &c;
        break;
      }
    if (!card) return {};
    const AutoCard copy = *card;
    f = cardFreshness(a, copy.at, copy.docs);
  }
  for (LateSave& s : f.late) (void)s.run();  // each logs its failure
  return {std::move(f.refreshed), std::move(f.stale), true};
}

brinmar::Result<ReplyResult> Module::AutoReplyChecked(std::string_view mailID,
                                                      const std::vector<std::string>& extra,
                                                      bool strict) {
  return autoReplyOpt(state(), mailID, ReplyOpts{.extra = extra, .strict = strict});
}

}  // namespace brinmar::docs
