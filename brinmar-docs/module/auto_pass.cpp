// The automatic mode's pass over the mailbox and the intake of one mail into a card.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>

#include "app/clock.h"
#include "app/intake.h"
#include "app/ops.h"
#include "app/seams.h"
#include "module/auto.h"
#include "platform/files.h"
#include "platform/log.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;
using std::chrono::seconds;

// One pass at a time in the process; only ever tried, never waited for.
std::mutex autoBusy;

constexpr auto kSpacing = seconds(90);
constexpr auto kSeenLife = hours(14 * 24);
constexpr int kMaxMails = 200;
// A mail whose intake failed this many times in a row for a passing reason is marked "error".
constexpr int kTransientTries = 3;

// Failures of the mail program that the next pass may not meet again.
bool transient(const BErr& e) {
  return e.code == "com_busy_wait" || e.code == "com_timeout" || e.code == "com_busy" ||
         e.code == "com_gone";
}

// Whether a document taken from a mail holds enough to be worth a card: scans and legacy
// files wait for recognition or conversion; a flat PDF needs three places (a table counts
// three), anything else two.
bool enoughPlaces(const Doc& d) {
  if (d.format == "scan" || d.format == "legacy") return true;
  const size_t n = 3 * d.tables.size() + d.fields.size();
  return n >= (d.format == "pdf-flat" ? 3u : 2u);
}

}  // namespace

void markSeen(App& a, const std::string& id, const std::string& result) {
  std::lock_guard lock(a.mu);
  autoState& s = autoSt(a);
  s.seen[id] = autoSeen{now(), result};
  s.dirty = true;
}

Result<int> autoTake(App& a, const MailItem& m) {
  TempDir dir("bkx-auto-");
  if (dir.path().empty()) return fail("write_fail", "temporary folder");
  Bridge* bridge = nullptr;
  {
    std::lock_guard lock(a.mu);
    bridge = a.bridge.get();
  }
  if (!bridge) return fail("no_bridge");
  auto saved = bridge->SaveAttachments(m.id, m.store, m.forms, dir.path());
  if (!saved) return std::unexpected(saved.error());

  const MailRef ref{.id = m.id,
                    .store = m.store,
                    .from = m.senderAddr,
                    .fromName = m.senderName,
                    .subject = m.subject,
                    .to = m.to,
                    .cc = m.cc};
  const Time t = now();
  const Civil c = t.toUTC().civil();
  const std::string batch = fmt::format("auto-{:04}{:02}{:02}-{:02}{:02}{:02}-{}", c.year, c.month,
                                        c.day, c.hour, c.minute, c.second, shortID(m.id));
  AutoCard card{.mailId = m.id,
                .store = m.store,
                .subject = m.subject,
                .from = m.senderAddr,
                .fromName = m.senderName,
                .to = m.to,
                .cc = m.cc,
                .agent = m.agent,
                .received = m.received,
                .at = t,
                .batch = batch};

  std::vector<std::string> ids;
  const std::string note = m.senderAddr + " · " + m.subject;
  for (const std::string& path : *saved) {
    auto bytes = brinmar::readFile(path);
    if (!bytes) continue;
    const std::string name = fs::path(path).filename().string();
    // Each document's "auto" line is written with its record, outside the lock.
    auto got = intake(a, name, *bytes, &ref, batch, note);
    if (!got) {
      card.skipped.push_back(name);
      continue;
    }
    ids.insert(ids.end(), got->ids.begin(), got->ids.end());
    for (const IntakeErr& e : got->errors) card.skipped.push_back(e.name);
  }

  std::unique_lock lock(a.mu);
  for (const std::string& id : ids) {
    auto it = a.docs.find(id);
    if (it == a.docs.end()) continue;
    const Doc& d = it->second;
    if (d.notForm || d.format == "unsupported" || !enoughPlaces(d)) {
      card.skipped.push_back(d.name);
      deleteDoc(a, id);
      continue;
    }
    card.docs.push_back(id);
  }
  if (card.docs.empty()) return 0;
  const int kept = int(card.docs.size());
  autoState& s = autoSt(a);
  s.cards.push_back(std::move(card));
  s.seen[m.id] = autoSeen{now(), "forms"};
  if (s.cards.size() > kAutoCards)
    s.cards.erase(s.cards.begin(), s.cards.end() - std::ptrdiff_t(kAutoCards));
  // A card is saved at once (after the lock): its documents are stored already, and a card
  // lost with the pass's marks would leave them taken with no card to answer.
  LateSave save = lateSaveAuto(a);
  lock.unlock();
  runLateAuto(a, save);  // a failed one leaves the state changed: the pass's end saves it again
  return kept;
}

namespace {

// The pass's work after its start marks: the bridge's mails taken or marked.
AutoResult passMails(App& a, Bridge* bridge, const Time& from, const std::set<std::string>& taken,
                     const std::vector<std::string>& agents) {
  if (!bridge || bridge->Name() == "file") return {};
  BridgeStatus st = bridge->status(false);
  if (!st.mock && st.mode == "outlook" && !st.running) {
    st = bridge->status(true);
    if (!st.running) return {};
  }

  const int days = int(now().sub(from) / hours(24)) + 1;
  auto listed = bridge->RecentForms(days, kMaxMails);
  if (!listed) {
    const std::string code = listed.error().code.empty() ? "error" : listed.error().code;
    std::lock_guard lock(a.mu);
    autoState& s = autoSt(a);
    s.lastErr = code;
    s.dirty = true;
    return AutoResult{.err = code};
  }
  std::vector<MailItem>& mails = *listed;
  std::stable_sort(mails.begin(), mails.end(),
                   [](const MailItem& x, const MailItem& y) { return x.received < y.received; });

  AutoResult r;
  for (MailItem& m : mails) {
    if (m.id.empty() || m.received < from) continue;
    ++r.checked;
    {
      std::lock_guard lock(a.mu);
      if (autoSt(a).seen.contains(m.id)) continue;
    }
    if (taken.contains(m.id)) {
      markSeen(a, m.id, "taken");
      continue;
    }
    m.agent = isAgentAddr(m.senderAddr, agents);
    if (!m.agent && !mailLooksLikeForms(m)) {
      markSeen(a, m.id, "notforms");
      ++r.skipped;
      continue;
    }
    auto kept = autoTake(a, m);
    if (!kept && transient(kept.error())) {
      int tries = 0;
      {
        std::lock_guard lock(a.mu);
        tries = ++a.autoFails[m.id];
        if (tries >= kTransientTries) a.autoFails.erase(m.id);
      }
      if (tries < kTransientTries) {
        logf("auto intake: e-mail kept for the next pass ({}/{}): {}", tries, kTransientTries,
             kept.error().text());
        continue;
      }
    } else {
      std::lock_guard lock(a.mu);
      a.autoFails.erase(m.id);
    }
    if (!kept) {
      logf("auto intake: e-mail skipped: {}", kept.error().text());
      markSeen(a, m.id, "error");
      ++r.skipped;
    } else if (*kept > 0) {
      ++r.newMail;
    } else {
      markSeen(a, m.id, "noforms");
      ++r.skipped;
    }
  }

  {
    std::lock_guard lock(a.mu);
    autoState& s = autoSt(a);
    if (!s.lastErr.empty()) {
      s.lastErr.clear();
      s.dirty = true;
    }
  }
  if (r.newMail > 0) logf("auto intake: {} new e-mail(s) with forms", r.newMail);
  return r;
}

}  // namespace

AutoResult autoRun(App& a, bool force) {
  std::unique_lock busy(autoBusy, std::try_to_lock);
  if (!busy.owns_lock()) return AutoResult{.busy = true};

  Time from;
  std::set<std::string> taken;
  std::vector<std::string> agents;
  Bridge* bridge = nullptr;
  {
    std::lock_guard lock(a.mu);
    autoState& s = autoSt(a);
    const Time t = now();
    if (!s.on) return {};
    // A last pass in the future (the clock was put back) does not hold the passes off.
    if (!force && !s.lastRun.isZero() && t >= s.lastRun && t.sub(s.lastRun) < kSpacing) return {};
    s.lastRun = t;
    from = cutoff(s, t);
    for (const auto& [id, d] : a.docs)
      if (d.mail && !d.mail->id.empty()) taken.insert(d.mail->id);
    agents = agentDomains(a);
    std::erase_if(s.seen, [&t](const auto& kv) { return t.sub(kv.second.at) > kSeenLife; });
    s.dirty = true;
    bridge = a.bridge.get();
  }
  // The one save of the pass, however it ends; a pass cut short by an exception saves too.
  struct SaveAtEnd {
    App& a;
    bool done = false;
    // Whether the state holds no changes auto.json lacks.
    bool save() {
      done = true;
      std::optional<LateSave> late;
      {
        std::lock_guard lock(a.mu);
        if (autoSt(a).dirty) late.emplace(lateSaveAuto(a));
      }
      return !late || runLateAuto(a, *late);
    }
    ~SaveAtEnd() {
      if (!done) (void)save();  // unwinding: the failure is logged and the state kept changed
    }
  } saveAtEnd{a};
  AutoResult r = passMails(a, bridge, from, taken, agents);
  r.unsaved = !saveAtEnd.save();
  return r;
}

}  // namespace brinmar::docs
