// The Outlook bridge's mailbox health view, attachment stripping and connection check.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "bridge/eml_write.h"
#include "bridge/outlook_bridge.h"
#include "bridge/outlook_const.h"
#include "core/clock.h"
#include "platform/text.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using com::DispatchPtr;
using com::Variant;
using namespace outlookConst;
using std::chrono::milliseconds;

constexpr int kOutboxItems = 50, kLargestLooked = 200, kItemAttachments = 20, kHealthStores = 20;
constexpr int64_t kStripMin = 51200;  // attachments from 50 KiB are stripped
constexpr int kReadBodyItems = 20;

// The extension of a path's last part, without the dot; empty when it has none.
std::string extensionOf(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = last.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(last.substr(dot + 1));
}

// The size of a file on disk, when it is there.
std::optional<int64_t> diskSize(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const auto n = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  return static_cast<int64_t>(n);
}

std::string crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A new, empty file named `name` (or its first free " (n)" form) inside `dir`,
// created exclusively so that no existing file is ever written over.
Result<std::string> reserveFile(const std::string& dir, const std::string& name) {
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(dir, ec);
  if (ec) return fail("write_fail", ec.message());
  for (int n = 1; n <= 999; ++n) {
    const std::string path = numberedPath(dir, name, n);
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec || resolved.parent_path() != base) return fail("write_fail", path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return fail("write_fail", path + ": " + std::strerror(errno));
    ::close(fd);
    return path;
  }
  return fail("write_fail", "no free file name for " + name);
}

DiagStep failedStep(DiagStep s, const BErr& e) {
  s.status = "fail";
  s.code = "e." + e.code;
  s.args = {e.detail, e.hr};
  s.detail = e.detail;
  return s;
}

DiagStep result(DiagStep s, std::string status, std::string code,
                std::vector<std::string> args = {}) {
  s.status = std::move(status);
  s.code = std::move(code);
  s.args = std::move(args);
  return s;
}

// The newest-first items of the namespace's inbox; inside a job.
ComResult<DispatchPtr> inboxItems(comBridge& b) {
  auto inbox = b.callObj(b.ns, "GetDefaultFolder", {Variant(kFolderInbox)});
  if (!inbox) return inbox;
  auto items = b.getObj(*inbox, "Items");
  if (!items) return items;
  (void)b.call(*items, "Sort", {Variant("[ReceivedTime]"), Variant(true)});  // best effort
  return items;
}

// The file bridge's own check steps, reused as they are.
DiagStep fileStep(comBridge& b, DiagStep s) { return b.file->Diag(s.id); }

DiagStep classicStep(comBridge& b, DiagStep s) {
  const ComHooks& h = b.hooks();
  const ClassicOutlook ol = h.classicOutlook ? h.classicOutlook() : ClassicOutlook{};
  if (ol.version.empty()) return result(s, "fail", "d.classicNo");
  return result(s, "ok", "d.classicYes",
                {ol.version, ol.exe, h.officeBitness ? h.officeBitness() : ""});
}

DiagStep newOutlookStep(comBridge& b, DiagStep s) {
  const ComHooks& h = b.hooks();
  if (h.newOutlook && h.newOutlook()) return result(s, "warn", "d.newYes");
  return result(s, "ok", "d.newNo");
}

DiagStep processStep(comBridge& b, DiagStep s) {
  const ComHooks& h = b.hooks();
  if (h.outlookRunning()) return result(s, "ok", "d.running");
  return result(s, "info", "d.notRunning");
}

DiagStep connectStep(comBridge& b, DiagStep s) {
  using namespace comTimeouts;
  auto v = b.jobValue<std::string>(kDiagConnect, [&b](std::string& out) -> JobStatus {
    if (auto e = b.ensure(true); !e) return e;
    out = b.getStr(b.app, "Version");
    return {};
  });
  if (!v) return failedStep(s, v.error());
  return result(s, "ok", "d.connected", {*v, versionName(*v)});
}

DiagStep profileStep(comBridge& b, DiagStep s) {
  using namespace comTimeouts;
  auto p = b.jobValue<std::string>(kDiagShort, [&b](std::string& out) -> JobStatus {
    if (auto e = b.ensure(true); !e) return e;
    out = b.getStr(b.ns, "CurrentProfileName");
    return {};
  });
  if (!p) return failedStep(s, p.error());
  return result(s, "ok", "d.profile", {*p});
}

DiagStep accountsStep(comBridge& b, DiagStep s) {
  using namespace comTimeouts;
  auto a =
      b.jobValue<std::vector<Account>>(kDiagShort, [&b](std::vector<Account>& out) -> JobStatus {
        if (auto e = b.ensure(true); !e) return e;
        out = b.accounts();
        return {};
      });
  if (!a) return failedStep(s, a.error());
  std::vector<std::string> texts;
  for (const Account& acc : *a) {
    texts.emplace_back(trimSpace(acc.name + " (" + acc.smtp + ")"));
  }
  return result(s, a->empty() ? "warn" : "ok", "d.accounts",
                {std::to_string(a->size()), joined(texts, ", ")});
}

DiagStep storesStep(comBridge& b, DiagStep s) {
  using namespace comTimeouts;
  auto t = b.jobValue<std::vector<std::string>>(
      kDiagShort, [&b](std::vector<std::string>& out) -> JobStatus {
        if (auto e = b.ensure(true); !e) return e;
        auto stores = b.getObj(b.ns, "Stores");
        if (!stores) return std::unexpected(std::move(stores.error()));
        const int64_t n = b.getInt(*stores, "Count");
        for (int64_t i = 1; i <= n; ++i) {
          auto st = b.callObj(*stores, "Item", {Variant(static_cast<int>(i))});
          if (!st) continue;
          std::string text = b.getStr(*st, "DisplayName");
          const std::string path = b.getStr(*st, "FilePath");
          if (auto size = diskSize(path)) {
            text += " (" + toUpper(extensionOf(path)) + ", " + humanSize(*size) + ")";
          }
          out.push_back(std::move(text));
        }
        return {};
      });
  if (!t) return failedStep(s, t.error());
  return result(s, "ok", "d.stores", {std::to_string(t->size()), joined(*t, ", ")});
}

DiagStep inboxStep(comBridge& b, DiagStep s) {
  using namespace comTimeouts;
  struct Got {
    int64_t count = 0;
    std::string subject;
  };
  auto g = b.jobValue<Got>(kDiagInbox, [&b](Got& out) -> JobStatus {
    if (auto e = b.ensure(true); !e) return e;
    auto items = inboxItems(b);
    if (!items) return std::unexpected(std::move(items.error()));
    out.count = b.getInt(*items, "Count");
    if (auto first = b.callObj(*items, "Item", {Variant(1)})) {
      out.subject = b.getStr(*first, "Subject");
    }
    return {};
  });
  if (!g) return failedStep(s, g.error());
  return result(s, "ok", "d.inbox", {std::to_string(g->count), g->subject});
}

DiagStep securityStep(comBridge& b, DiagStep s) {
  using namespace comTimeouts;
  const ComHooks& h = b.hooks();
  auto av = b.jobValue<AntivirusStatus>(kDiagShort, [&b](AntivirusStatus& out) -> JobStatus {
    out = b.antivirusStatus();
    return {};
  });
  const AntivirusStatus found = av ? *av : AntivirusStatus{};  // no answer: nothing known
  const std::string products = joined(found.list, ", ");
  const std::string policy = h.guardPolicy ? h.guardPolicy() : "";
  if (policy == "never") return result(s, "ok", "d.guardOff", {products});
  if (policy == "always") return result(s, "warn", "d.guardAlways");
  if (!found.bad && !found.list.empty()) return result(s, "ok", "d.avOk", {products});
  return result(s, "warn", "d.avBad", {products});
}

DiagStep readBodyStep(comBridge& b, DiagStep s) {
  using namespace comTimeouts;
  auto m = b.jobValue<MailItem>(kDiagReadBody, [&b](MailItem& out) -> JobStatus {
    if (auto e = b.ensure(true); !e) return e;
    auto items = inboxItems(b);
    if (!items) return std::unexpected(std::move(items.error()));
    const int64_t n = std::min<int64_t>(b.getInt(*items, "Count"), kReadBodyItems);
    DispatchPtr mail;
    for (int64_t i = 1; i <= n && !mail; ++i) {
      auto it = b.callObj(*items, "Item", {Variant(static_cast<int>(i))});
      if (it && b.getInt(*it, "Class") == kClassMail) mail = *it;
    }
    if (!mail) return comFail(BErr{.code = "inbox_empty"});
    // The guard follows the answer even when it comes after the step gave up.
    auto st = b.readGuarded(mail, out, true);
    const bool denied = !st && classify(st.error()).code == "com_denied";
    if (st || denied) {
      std::lock_guard lock(b.mu);
      b.guard = denied ? "denied" : "ok";
    }
    return st;
  });
  if (m) {
    return result(s, "ok", "d.readOk", {m->senderAddr, std::to_string(runeCount(m->body))});
  }
  if (m.error().code == "com_denied") return result(s, "warn", "d.guardDenied");
  if (m.error().code == errComTimeout.code) return result(s, "warn", "d.guardWaiting");
  return failedStep(s, m.error());
}

DiagStep draftStep(comBridge& b, DiagStep s) {
  using namespace comTimeouts;
  auto st = b.doJob(kDiagInbox, [&b]() -> JobStatus {
    if (auto e = b.ensure(true); !e) return e;
    auto mail = b.callObj(b.app, "CreateItem", {Variant(kMailItem)});
    if (!mail) return std::unexpected(std::move(mail.error()));
    auto named = b.put(*mail, "Subject", Variant("Brinmar Mail - test"));
    auto closed = b.call(*mail, "Close", {Variant(kDiscard)});
    if (!named) return named;
    if (!closed) return std::unexpected(std::move(closed.error()));
    return {};
  });
  if (!st) return failedStep(s, classify(st.error()));
  return result(s, "ok", "d.draftOk");
}

// The check steps in the order the page runs them.
struct Step {
  std::string_view name;
  DiagStep (*run)(comBridge& b, DiagStep s);
};
constexpr Step kSteps[] = {
    {"system", fileStep},       {"classic", classicStep},   {"newOutlook", newOutlookStep},
    {"process", processStep},   {"connect", connectStep},   {"profile", profileStep},
    {"accounts", accountsStep}, {"stores", storesStep},     {"inbox", inboxStep},
    {"security", securityStep}, {"readBody", readBodyStep}, {"draft", draftStep},
    {"fileMode", fileStep},
};

DiagStep runStep(comBridge& b, std::string_view step) {
  DiagStep s{.id = std::string(step), .status = "ok"};
  for (const Step& st : kSteps)
    if (st.name == step) return st.run(b, std::move(s));
  return result(s, "skip", "d.unknown");
}

}  // namespace

BigItem comBridge::bigItem(const DispatchPtr& it, std::string_view folder, std::string_view store) {
  BigItem b{.id = getStr(it, "EntryID"),
            .store = std::string(store),
            .folder = std::string(folder),
            .subject = getStr(it, "Subject"),
            .size = getInt(it, "Size")};
  if (auto rt = getTime(it, "ReceivedTime")) b.when = *rt;
  bool denied = false;
  {
    std::lock_guard lock(mu);
    denied = guard == "denied";
  }
  if (!denied) b.who = getStr(it, folder == "inbox" ? "SenderName" : "To");
  if (auto atts = getObj(it, "Attachments")) {
    const int64_t n = std::min<int64_t>(getInt(*atts, "Count"), kItemAttachments);
    for (int64_t i = 1; i <= n; ++i) {
      auto a = callObj(*atts, "Item", {Variant(static_cast<int>(i))});
      if (!a) continue;
      b.attach.push_back({.name = getStr(*a, "FileName"), .size = getInt(*a, "Size")});
    }
  }
  return b;
}

Result<brinmar::Health> comBridge::Health(int n) {
  if (n <= 0) n = 12;
  return jobValue<
      brinmar::Health>(comTimeouts::kHealth, [this, n](brinmar::Health& h) -> JobStatus {
    if (auto e = ensure(true); !e) return e;
    if (auto outbox = callObj(ns, "GetDefaultFolder", {Variant(kFolderOutbox)})) {
      if (auto items = getObj(*outbox, "Items")) {
        const int64_t count = std::min<int64_t>(getInt(*items, "Count"), kOutboxItems);
        for (int64_t i = 1; i <= count; ++i) {
          auto it = callObj(*items, "Item", {Variant(static_cast<int>(i))});
          if (!it) continue;
          BigItem b = bigItem(*it, "outbox", "");
          if (auto created = getTime(*it, "CreationTime")) b.when = *created;
          h.outbox.push_back(std::move(b));
        }
      }
    }

    const Civil c = Time::fromUnixMilli(hooks_.nowMs(), hooks_.localOffsetMin()).civil();
    const Time cutoff = Time::fromCivil(c.year - 2, c.month, c.day, c.hour, c.minute, c.second,
                                        c.micro, hooks_.localOffsetMin());
    const std::pair<int, const char*> kinds[] = {{kFolderInbox, "inbox"}, {kFolderSent, "sent"}};
    for (const auto& [kind, name] : kinds) {
      auto folder = callObj(ns, "GetDefaultFolder", {Variant(kind)});
      if (!folder) continue;
      const std::string store = getStr(*folder, "StoreID");
      auto items = getObj(*folder, "Items");
      if (!items) continue;
      (void)call(*items, "Sort", {Variant("[Size]"), Variant(true)});  // best effort
      const int64_t count = std::min<int64_t>(getInt(*items, "Count"), kLargestLooked);
      int taken = 0;
      for (int64_t i = 1; i <= count && taken < n; ++i) {
        auto it = callObj(*items, "Item", {Variant(static_cast<int>(i))});
        if (!it || getInt(*it, "Class") != kClassMail) continue;
        auto received = getTime(*it, "ReceivedTime");
        if (!received || !(*received > cutoff)) continue;
        BigItem b = bigItem(*it, name, store);
        if (b.attach.empty()) continue;
        h.largest.push_back(std::move(b));
        ++taken;
      }
    }
    std::stable_sort(h.largest.begin(), h.largest.end(),
                     [](const BigItem& x, const BigItem& y) { return x.size > y.size; });
    if (h.largest.size() > static_cast<size_t>(n)) h.largest.resize(static_cast<size_t>(n));

    if (auto stores = getObj(ns, "Stores")) {
      const int64_t count = std::min<int64_t>(getInt(*stores, "Count"), kHealthStores);
      for (int64_t i = 1; i <= count; ++i) {
        auto st = callObj(*stores, "Item", {Variant(static_cast<int>(i))});
        if (!st) continue;
        StoreInfo info{.name = getStr(*st, "DisplayName"), .path = getStr(*st, "FilePath")};
        if (!info.path.empty()) {
          info.kind = asciiLower(extensionOf(info.path));
          info.size = diskSize(info.path).value_or(0);
        }
        h.stores.push_back(std::move(info));
      }
    }
    return {};
  });
}

Result<std::vector<std::string>> comBridge::StripAttachments(std::string_view id,
                                                             std::string_view store,
                                                             std::string_view dir) {
  return jobValue<std::vector<std::string>>(
      comTimeouts::kStrip,
      [this, id = std::string(id), store = std::string(store),
       dir = std::string(dir)](std::vector<std::string>& out) -> JobStatus {
        if (auto e = ensure(true); !e) return e;
        auto mail = item(id, store);
        if (!mail) return std::unexpected(std::move(mail.error()));
        const bool html = getInt(*mail, "BodyFormat") == kFormatHTML;
        // The body goes back with the note in front; one that cannot be read
        // would be lost, so the mail is left as it is.
        auto current = get(*mail, html ? "HTMLBody" : "Body");
        if (!current) return std::unexpected(std::move(current.error()));
        const std::string body = current->str() ? *current->str() : std::string();
        auto atts = getObj(*mail, "Attachments");
        if (!atts) return std::unexpected(std::move(atts.error()));
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) return comFail(BErr{.code = "write_fail", .detail = ec.message()});

        struct Saved {
          int index;
          std::string path;
          int64_t size;
        };
        std::vector<Saved> saved;
        const int64_t n = getInt(*atts, "Count");
        for (int64_t i = 1; i <= n; ++i) {
          auto a = callObj(*atts, "Item", {Variant(static_cast<int>(i))});
          if (!a) continue;
          if (getInt(*a, "Type") != kAttachByValue || getInt(*a, "Size") < kStripMin) continue;
          auto target = reserveFile(dir, safeName(getStr(*a, "FileName")));
          if (!target) return comFail(target.error());
          if (auto st = call(*a, "SaveAsFile", {Variant(*target)}); !st) {
            (void)::unlink(target->c_str());  // our empty placeholder
            return std::unexpected(std::move(st.error()));
          }
          const auto size = diskSize(*target);
          if (!size || *size == 0) {
            (void)::unlink(target->c_str());  // empty: nothing of the attachment in it
            return comFail(BErr{.code = "write_fail", .detail = *target});
          }
          saved.push_back({static_cast<int>(i), *target, *size});
        }
        if (saved.empty()) return comFail(BErr{.code = "nothing_to_strip"});

        std::string note =
            "[Brinmar Mail] Attachments were saved to disk to reduce the mailbox size:\n";
        for (const Saved& s : saved) note += "  " + s.path + "  (" + humanSize(s.size) + ")\n";
        // The note goes in before anything is deleted: without it the user would
        // not know where the attachments went.
        auto wrote = html ? put(*mail, "HTMLBody", Variant(insertHTMLBody(body, note)))
                          : put(*mail, "Body", Variant(crlf(note) + "\r\n" + body));
        if (!wrote) {
          (void)call(*mail, "Close", {Variant(kDiscard)});  // drop any half-made change
          return comFail(BErr{.code = "write_fail", .detail = descOf(wrote.error())});
        }
        for (auto s = saved.rbegin(); s != saved.rend(); ++s) {
          if (auto a = callObj(*atts, "Item", {Variant(s->index)})) {
            (void)call(*a, "Delete");  // a kept attachment only leaves the mail larger
          }
        }
        if (auto st = call(*mail, "Save"); !st) return std::unexpected(std::move(st.error()));
        for (const Saved& s : saved) out.push_back(s.path);
        return {};
      });
}

AntivirusStatus comBridge::antivirusStatus() {
  AntivirusStatus out;
  auto locator = hooks_.createObject("WbemScripting.SWbemLocator");
  if (!locator || !*locator) return out;
  auto services =
      callObj(*locator, "ConnectServer", {Variant("."), Variant("root\\SecurityCenter2")});
  if (!services) return out;
  auto products = callObj(*services, "ExecQuery",
                          {Variant("SELECT displayName, productState FROM AntiVirusProduct")});
  if (!products) return out;
  const int64_t n = getInt(*products, "Count");
  for (int64_t i = 0; i < n; ++i) {
    auto p = callObj(*products, "ItemIndex", {Variant(static_cast<int>(i))});
    if (!p) continue;
    const int64_t state = getInt(*p, "productState");
    const bool on = ((state >> 12) & 0xF) == 1, current = ((state >> 4) & 0xF) == 0;
    out.list.push_back(getStr(*p, "displayName") + " (" +
                       (on ? (current ? "on, up to date" : "on, OUT OF DATE") : "off") + ")");
    if (on && current) out.bad = false;
  }
  return out;
}

std::vector<std::string> comBridge::DiagSteps() {
  std::vector<std::string> out;
  for (const Step& st : kSteps) out.emplace_back(st.name);
  return out;
}

DiagStep comBridge::Diag(std::string_view step) {
  const auto start = std::chrono::steady_clock::now();
  DiagStep s = runStep(*this, step);
  s.ms = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start).count();
  return s;
}

}  // namespace brinmar
