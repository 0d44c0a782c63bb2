// The Outlook bridge's reading operations: status, accounts, recent and selected mail.

#include <set>

#include "bridge/outlook_bridge.h"
#include "bridge/outlook_const.h"
#include "platform/text.h"

namespace brinmar {
namespace {

using com::DispatchPtr;
using com::Variant;
using namespace outlookConst;

// "Outlook.Application.16" → "16.0"; empty without trailing digits.
std::string registryVersion(std::string_view progId) {
  size_t i = progId.size();
  while (i > 0 && progId[i - 1] >= '0' && progId[i - 1] <= '9') --i;
  // "Outlook.Application" has no trailing digits, and in "Office16" no dot stands before them, so
  // both give an empty version. The i == 0 test must precede the last one, which reads the
  // character before i.
  if (i == progId.size() || i == 0 || progId[i - 1] != '.') return {};
  return std::string(progId.substr(i)) + ".0";
}

// CR LF and lone CR become LF; then at most 20,000 code points.
std::string plainBody(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r') {
      out += '\n';
      // Skipping the LF of a pair keeps one break per line: "a\r\n\rb" becomes "a\n\nb".
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    } else {
      out += raw[i];
    }
  }
  if (runeCount(out) > kBodyRunes) out = std::string(firstRunes(out, kBodyRunes));
  return out;
}

}  // namespace

// Outlook collections count from 1. An attachment that can't be fetched is skipped but still uses
// up one of the limit places, so the list can be shorter than limit even when more attachments
// exist.
std::vector<std::string> attachNames(comBridge& b, const DispatchPtr& it, int limit) {
  std::vector<std::string> out;
  auto atts = b.getObj(it, "Attachments");
  if (!atts) return out;
  const int64_t n = std::min<int64_t>(b.getInt(*atts, "Count"), limit);
  for (int64_t i = 1; i <= n; ++i) {
    auto a = b.callObj(*atts, "Item", {Variant(static_cast<int>(i))});
    if (!a) continue;
    out.push_back(b.getStr(*a, "FileName"));
  }
  return out;
}

MailStatus comBridge::Status(bool start) {
  // While another job holds the bridge, the last stored status is returned with busy set, without
  // asking the hooks or Outlook. Before a first status is stored, accounts is nullopt, which a
  // caller can tell from an empty list.
  if (busy()) {
    std::lock_guard lock(mu);
    MailStatus s = last.value_or(MailStatus{.accounts = std::nullopt});
    s.busy = true;
    return s;
  }
  MailStatus s{.mode = "outlook"};
  const ClassicOutlook ol = hooks_.classicOutlook ? hooks_.classicOutlook() : ClassicOutlook{};
  s.installed = !ol.version.empty();
  s.newOutlook = hooks_.newOutlook && hooks_.newOutlook();
  s.running = hooks_.outlookRunning();
  s.version = registryVersion(ol.version);
  if (!s.version.empty()) s.versionName = versionName(s.version);
  // With Outlook not running and start false, no job is run and the answer rests on the hooks
  // alone.
  if (s.running || start) {
    struct Got {
      std::string version, profile;
      std::vector<Account> accounts;
    };
    // The job fills its own Got and captures start by value, so it holds no reference to a local
    // of Status should it run past its time limit.
    auto got = jobValue<Got>(comTimeouts::kStatus, [this, start](Got& g) -> JobStatus {
      if (auto e = ensure(start); !e) return e;
      g.version = getStr(app, "Version");
      g.profile = getStr(ns, "CurrentProfileName");
      g.accounts = accounts();
      return {};
    });
    if (!got) {
      s.err = got.error();
    } else {
      s.running = s.connected = true;
      if (!got->version.empty()) {
        s.version = got->version;
        s.versionName = versionName(s.version);
      }
      s.profile = std::move(got->profile);
      s.accounts = std::move(got->accounts);
    }
  }
  {
    // last is replaced after a failed job too, so a later busy answer can carry that error.
    std::lock_guard lock(mu);
    s.guard = guard;
    last = s;
  }
  s.busy = busy();
  return s;
}

std::vector<Account> comBridge::accounts() {
  std::vector<Account> out;
  auto accs = getObj(ns, "Accounts");
  if (!accs) return out;
  const int64_t n = getInt(*accs, "Count");
  for (int64_t i = 1; i <= n; ++i) {
    auto a = callObj(*accs, "Item", {Variant(static_cast<int>(i))});
    if (!a) continue;
    out.push_back({.name = getStr(*a, "DisplayName"),
                   .smtp = getStr(*a, "SmtpAddress"),
                   .type = accountTypeName(static_cast<int>(getInt(*a, "AccountType")))});
  }
  return out;
}

DispatchPtr comBridge::findAccount(std::string_view name) {
  auto accs = getObj(ns, "Accounts");
  if (!accs) return nullptr;
  const int64_t n = getInt(*accs, "Count");
  std::vector<DispatchPtr> all;
  for (int64_t i = 1; i <= n; ++i) {
    if (auto a = callObj(*accs, "Item", {Variant(static_cast<int>(i))})) all.push_back(*a);
  }
  for (const auto& a : all) {
    if (equalFold(getStr(a, "SmtpAddress"), name)) return a;
  }
  for (const auto& a : all) {
    if (equalFold(getStr(a, "DisplayName"), name)) return a;
  }
  return nullptr;
}

// Collects one default folder per store, in store order. Stores that yield the same folder count
// once: EntryIDs F1, F1, F2 give two folders. A folder without an id can't be compared and is
// dropped. If nothing is left, the session's own default folder is tried.
std::vector<DispatchPtr> comBridge::folders(int kind) {
  std::vector<DispatchPtr> out;
  std::set<std::string> seen;
  if (auto stores = getObj(ns, "Stores")) {
    const int64_t n = std::min<int64_t>(getInt(*stores, "Count"), kMaxStores);
    for (int64_t i = 1; i <= n; ++i) {
      auto st = callObj(*stores, "Item", {Variant(static_cast<int>(i))});
      if (!st) continue;
      auto f = callObj(*st, "GetDefaultFolder", {Variant(kind)});
      if (!f) continue;
      const std::string id = getStr(*f, "EntryID");
      if (id.empty() || !seen.insert(id).second) continue;
      out.push_back(*f);
    }
  }
  if (out.empty()) {
    if (auto f = callObj(ns, "GetDefaultFolder", {Variant(kind)})) out.push_back(*f);
  }
  return out;
}

// Exchange entries (type EX) usually hold an Exchange address in Address, not an SMTP one, so the
// user's primary SMTP address is tried first. Without it, Address is returned as it stands.
std::string comBridge::smtpOfEntry(const DispatchPtr& entry) {
  if (!entry) return {};
  if (equalFold(getStr(entry, "Type"), "EX")) {
    if (auto user = callObj(entry, "GetExchangeUser")) {
      std::string smtp = getStr(*user, "PrimarySmtpAddress");
      if (!smtp.empty()) return smtp;
    }
  }
  return getStr(entry, "Address");
}

// SenderName is read first, and with get, which hands back the error, so it serves as the test of
// Outlook's guard: on refusal nothing more is asked for and m is unchanged. Later reads do not
// report failure to the caller.
JobStatus comBridge::readGuarded(const DispatchPtr& it, MailItem& m, bool body) {
  auto name = get(it, "SenderName");
  if (!name) return std::unexpected(std::move(name.error()));
  if (const std::string* s = name->str()) m.senderName = *s;
  if (equalFold(getStr(it, "SenderEmailType"), "EX")) {
    if (auto sender = getObj(it, "Sender")) m.senderAddr = smtpOfEntry(*sender);
  }
  if (m.senderAddr.empty()) m.senderAddr = getStr(it, "SenderEmailAddress");

  if (auto recips = getObj(it, "Recipients"); !recips) {
    m.to = getStr(it, "To");
    m.cc = getStr(it, "CC");
  } else {
    std::vector<std::string> to, cc;
    const int64_t n = std::min<int64_t>(getInt(*recips, "Count"), kMaxRecipients);
    for (int64_t i = 1; i <= n; ++i) {
      auto r = callObj(*recips, "Item", {Variant(static_cast<int>(i))});
      if (!r) continue;
      std::string addr;
      if (auto entry = getObj(*r, "AddressEntry")) addr = smtpOfEntry(*entry);
      if (addr.empty()) addr = getStr(*r, "Address");
      const std::string who = getStr(*r, "Name");
      std::string text = !who.empty() && who != addr ? who + " <" + addr + ">" : addr;
      if (text.empty()) continue;
      const int64_t type = getInt(*r, "Type");
      if (type == kRecipientTo) to.push_back(std::move(text));
      if (type == kRecipientCc) cc.push_back(std::move(text));
    }
    m.to = joined(to, "; ");
    m.cc = joined(cc, "; ");
  }
  if (body) m.body = plainBody(getStr(it, "Body"));
  return {};
}

// The store id is passed only when there is one; otherwise the argument is left out, not sent as
// an empty string.
ComResult<DispatchPtr> comBridge::item(std::string_view id, std::string_view store) {
  if (store.empty()) return callObj(ns, "GetItemFromID", {Variant(id)});
  return callObj(ns, "GetItemFromID", {Variant(id), Variant(store)});
}

// Walks the folder of each store from newest to oldest. max limits each folder, not the whole
// list: with max 10 and two stores, up to 20 mails come back, grouped by store. Zero or less means
// no limit. folder is copied so that the job does not depend on the caller's text.
Result<std::vector<MailItem>> comBridge::Recent(std::string_view folder, int days, int max,
                                                bool bodies) {
  const std::string fold(folder);
  return jobValue<std::vector<MailItem>>(
      comTimeouts::kRecent,
      [this, fold, days, max, bodies](std::vector<MailItem>& out) -> JobStatus {
        if (auto e = ensure(true); !e) return e;
        const int kind = fold == "sent" ? kFolderSent : kFolderInbox;
        // The period is counted in 24-hour days back from now: 7 days means 168 hours, not
        // midnight a week ago. A negative count is treated as 0.
        const Time cutoff = Time::fromUnixMilli(hooks_.nowMs())
                                .add(-std::chrono::duration_cast<Micros>(std::chrono::hours(24) *
                                                                         std::max(days, 0)));
        const bool withBody = bodies || fold == "sent";
        for (const DispatchPtr& f : folders(kind)) {
          const std::string storeId = getStr(f, "StoreID");
          // The same items object must serve the whole loop: Sort orders this collection, while
          // reading Items from the folder again would give a new, unsorted one.
          auto items = getObj(f, "Items");
          if (!items) continue;
          (void)call(*items, "Sort", {Variant("[ReceivedTime]"), Variant(true)});  // best effort
          const int64_t n = getInt(*items, "Count");
          int taken = 0;
          for (int64_t i = 1; i <= n && (max <= 0 || taken < max); ++i) {
            auto it = callObj(*items, "Item", {Variant(static_cast<int>(i))});
            if (!it || getInt(*it, "Class") != kClassMail) continue;
            auto rt = getTime(*it, "ReceivedTime");
            const Time received = rt ? *rt : Time{};
            // Items without a time (or with Outlook's "none" date, which sorts
            // first) say nothing about the rest of the folder: only a real time
            // before the cut-off ends it.
            if (received.isZero()) continue;
            // A mail exactly at the cutoff is kept. Stopping at the first older one relies on the
            // descending sort.
            if (received < cutoff) break;
            // These properties are read outside readGuarded, so they are filled even when guard is
            // "denied".
            MailItem m{.id = getStr(*it, "EntryID"),
                       .store = storeId,
                       .folder = fold,
                       .subject = getStr(*it, "Subject"),
                       .received = received,
                       .unread = getBool(*it, "UnRead"),
                       .importance = static_cast<int>(getInt(*it, "Importance")),
                       .size = getInt(*it, "Size"),
                       .attach = attachNames(*this, *it, kListedAttachments),
                       .source = "outlook"};
            bool denied = false;
            {
              // Held only for the copy: readGuarded can wait at Outlook's prompt, and Status needs
              // the same mutex to answer while the bridge is busy.
              std::lock_guard lock(mu);
              denied = guard == "denied";
            }
            if (denied) {
              m.noBody = true;
            } else if (auto st = readGuarded(*it, m, withBody); !st) {
              m = MailItem{.id = m.id,
                           .store = m.store,
                           .folder = m.folder,
                           .subject = m.subject,
                           .received = m.received,
                           .noBody = true,
                           .unread = m.unread,
                           .importance = m.importance,
                           .size = m.size,
                           .attach = std::move(m.attach),
                           .source = m.source};
              // Only a refusal changes guard, and the following mails then skip the guarded read.
              // Another error costs just this mail its sender, recipients and body.
              if (classify(st.error()).code == "com_denied") {
                std::lock_guard lock(mu);
                guard = "denied";
              }
            } else {
              std::lock_guard lock(mu);
              guard = "ok";
            }
            out.push_back(std::move(m));
            ++taken;
          }
        }
        // Failures inside are skipped one by one; Outlook gone half-way would
        // make a partial list pass for the whole mailbox.
        if (auto v = get(app, "Version"); !v && classify(v.error()).code == "com_gone") {
          return std::unexpected(std::move(v.error()));
        }
        return {};
      });
}

// An open item window wins over the list selection. If that window shows something other than a
// mail, such as a meeting, the selection is not consulted and the result is ol_nosel.
Result<MailItem> comBridge::Selected() {
  return jobValue<MailItem>(comTimeouts::kSelected, [this](MailItem& m) -> JobStatus {
    if (auto e = ensure(false); !e) return e;
    DispatchPtr it;
    if (auto insp = callObj(app, "ActiveInspector")) {
      if (auto cur = getObj(*insp, "CurrentItem")) it = *cur;
    }
    if (!it) {
      if (auto ex = callObj(app, "ActiveExplorer")) {
        if (auto sel = getObj(*ex, "Selection"); sel && getInt(*sel, "Count") > 0) {
          if (auto first = callObj(*sel, "Item", {Variant(1)})) it = *first;
        }
      }
    }
    if (!it || getInt(it, "Class") != kClassMail) return comFail(BErr{.code = "ol_nosel"});
    m.id = getStr(it, "EntryID");
    m.folder = "inbox";
    m.importance = static_cast<int>(getInt(it, "Importance"));
    m.source = "outlook";
    if (auto parent = getObj(it, "Parent")) m.store = getStr(*parent, "StoreID");
    m.subject = getStr(it, "Subject");
    if (auto rt = getTime(it, "ReceivedTime")) m.received = *rt;
    m.attach = attachNames(*this, it, kListedAttachments);
    // Whatever the guard says, and without changing it: the user asked for this mail.
    if (auto st = readGuarded(it, m, true); !st) {
      // A refused read still returns the mail, marked noBody; another error fails the whole call.
      if (classify(st.error()).code != "com_denied") return st;
      m.noBody = true;
    }
    return {};
  });
}

}  // namespace brinmar
