#include "module/bridge.h"

#include <fmt/format.h>

#include <filesystem>
#include <mutex>

#include "app/clock.h"
#include "app/intake.h"
#include "app/mailfile.h"
#include "app/mount_env.h"
#include "app/names.h"
#include "app/store.h"
#include "module/bridge_mock.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/names.h"

namespace brinmar::docs {
namespace {

constexpr std::string_view kOutlookClass = "Outlook.Application";

// Forwards to a bridge of the process, shared by every App that asks for one.
class sharedBridge : public Bridge {
 public:
  explicit sharedBridge(Bridge& b) : b_(b) {}
  brinmar::Result<DraftResult> CreateDraft(const Draft& d) override { return b_.CreateDraft(d); }
  std::string Name() override { return b_.Name(); }
  brinmar::Result<std::vector<MailItem>> RecentForms(int days, int max) override {
    return b_.RecentForms(days, max);
  }
  brinmar::Result<DraftResult> ReplyAll(const std::string& id, const std::string& store,
                                        const std::string& body,
                                        const std::vector<std::string>& attach) override {
    return b_.ReplyAll(id, store, body, attach);
  }
  brinmar::Result<std::vector<std::string>> SaveAttachments(const std::string& id,
                                                            const std::string& store,
                                                            const std::vector<std::string>& names,
                                                            const std::string& dir) override {
    return b_.SaveAttachments(id, store, names, dir);
  }
  BridgeStatus status(bool refresh) override { return b_.status(refresh); }
  std::vector<MockRecord> Records() override { return b_.Records(); }
  void close() override { b_.close(); }

 private:
  Bridge& b_;
};

// Makes its bridge on the first operation: the choice looks at the running programs, which a
// start need not wait for.
class lazyBridgeImpl : public Bridge {
 public:
  explicit lazyBridgeImpl(std::function<std::unique_ptr<Bridge>()> make) : make_(std::move(make)) {}
  brinmar::Result<DraftResult> CreateDraft(const Draft& d) override { return get().CreateDraft(d); }
  std::string Name() override { return get().Name(); }
  brinmar::Result<std::vector<MailItem>> RecentForms(int days, int max) override {
    return get().RecentForms(days, max);
  }
  brinmar::Result<DraftResult> ReplyAll(const std::string& id, const std::string& store,
                                        const std::string& body,
                                        const std::vector<std::string>& attach) override {
    return get().ReplyAll(id, store, body, attach);
  }
  brinmar::Result<std::vector<std::string>> SaveAttachments(const std::string& id,
                                                            const std::string& store,
                                                            const std::vector<std::string>& names,
                                                            const std::string& dir) override {
    return get().SaveAttachments(id, store, names, dir);
  }
  BridgeStatus status(bool refresh) override { return get().status(refresh); }
  std::vector<MockRecord> Records() override { return get().Records(); }
  void close() override {
    Bridge* b = nullptr;
    {
      std::lock_guard lock(mu_);
      b = b_.get();
    }
    if (b) b->close();
  }

 private:
  Bridge& get() {
    std::lock_guard lock(mu_);
    if (!b_) b_ = make_();
    return *b_;
  }

  std::mutex mu_;  // the making; the bridge, once made, is never replaced
  std::function<std::unique_ptr<Bridge>()> make_;
  std::unique_ptr<Bridge> b_;
};

}  // namespace

ClassicInfo classicOutlook() {
  const brinmar::ClassicOutlook c = brinmar::classicOutlookInfo();
  if (c.version.empty()) return {};
  std::string_view v = c.version;
  if (v.starts_with(kOutlookClass)) v.remove_prefix(kOutlookClass.size());
  if (v.starts_with('.')) v.remove_prefix(1);
  return {.installed = !c.exe.empty(), .version = std::string(v)};
}

std::string bridgeChoice(const brinmar::RunningFn& running) {
  if (mountEnv().mockMode) return "mock";
  if (brinmar::newOutlookDefault(running)) return "newOutlook";
  if (classicOutlook().installed) return "outlook";
  return "noOutlook";
}

std::unique_ptr<Bridge> makeBridge() {
  const std::string kind = bridgeChoice();
  if (kind == "mock") return shareBridge(mockInstance());
  if (kind == "outlook") return outlookBridge();
  return std::make_unique<fileBridge>(kind);
}

std::unique_ptr<Bridge> shareBridge(Bridge& shared) {
  return std::make_unique<sharedBridge>(shared);
}

std::unique_ptr<Bridge> lazyBridge(std::function<std::unique_ptr<Bridge>()> make) {
  return std::make_unique<lazyBridgeImpl>(std::move(make));
}

brinmar::Status openPath(const std::string& path) {
  if (mountEnv().headless) return {};
  return brinmar::openPath(path);
}

brinmar::Status openFolder(const std::string& path) {
  if (mountEnv().headless) return {};
  return brinmar::openFolder(path);
}

brinmar::Result<DraftResult> fileBridge::CreateDraft(const Draft& d) {
  const std::string dir = (std::filesystem::path(rootDir()) / "Drafts").string();
  if (auto st = brinmar::makeDirs(dir, 0755); !st) return std::unexpected(st.error());
  const Time at = now().toUTC();
  auto eml = BuildEML(at, d);
  if (!eml) return std::unexpected(eml.error());
  const brinmar::Civil c = at.civil();
  const std::string name = fmt::format("{:04}-{:02}-{:02} {:02}{:02} {}.eml", c.year, c.month,
                                       c.day, c.hour, c.minute, safeName(d.subject));
  auto path = brinmar::writeFreeFile(dir, name, *eml);
  if (!path) return std::unexpected(path.error());
  DraftResult r{.mode = "file", .path = *path};
  const auto opened = open_ ? open_(*path) : openPath(*path);
  if (!opened) r.note = "noopen";
  return r;
}

brinmar::Result<std::vector<MailItem>> fileBridge::RecentForms(int, int) {
  return brinmar::fail("no_outlook", reason_);
}

brinmar::Result<DraftResult> fileBridge::ReplyAll(const std::string&, const std::string&,
                                                  const std::string&,
                                                  const std::vector<std::string>&) {
  return brinmar::fail("file_mode");
}

brinmar::Result<std::vector<std::string>> fileBridge::SaveAttachments(
    const std::string&, const std::string&, const std::vector<std::string>&, const std::string&) {
  return brinmar::fail("no_outlook", reason_);
}

BridgeStatus fileBridge::status(bool) { return {.mode = "file", .reason = reason_}; }

void to_json(brinmar::Json& j, const BridgeStatus& s) {
  j = brinmar::Json::object();
  j["mode"] = s.mode;
  j["mock"] = s.mock;
  j["installed"] = s.installed;
  j["running"] = s.running;
  j["connected"] = s.connected;
  if (!s.version.empty()) j["version"] = s.version;
  if (!s.reason.empty()) j["reason"] = s.reason;
  if (s.err) j["err"] = *s.err;
}

void to_json(brinmar::Json& j, const MailItem& m) {
  j = brinmar::Json::object();
  j["id"] = m.id;
  putIf(j, "store", m.store, !m.store.empty());
  j["subject"] = m.subject;
  j["senderName"] = m.senderName;
  j["senderAddr"] = m.senderAddr;
  putIf(j, "to", m.to, !m.to.empty());
  putIf(j, "cc", m.cc, !m.cc.empty());
  j["received"] = m.received;
  putIf(j, "attach", m.attach, !m.attach.empty());
  putIf(j, "forms", m.forms, !m.forms.empty());
  putIf(j, "agent", m.agent, m.agent);
  putIf(j, "taken", m.taken, m.taken);
  putIf(j, "unread", m.unread, m.unread);
  putIf(j, "messageId", m.messageId, !m.messageId.empty());
}

void from_json(const brinmar::Json& j, MailItem& m) {
  jread(j, "id", m.id);
  jread(j, "store", m.store);
  jread(j, "subject", m.subject);
  jread(j, "senderName", m.senderName);
  jread(j, "senderAddr", m.senderAddr);
  jread(j, "to", m.to);
  jread(j, "cc", m.cc);
  jread(j, "received", m.received);
  jread(j, "attach", m.attach);
  jread(j, "forms", m.forms);
  jread(j, "agent", m.agent);
  jread(j, "taken", m.taken);
  jread(j, "unread", m.unread);
  jread(j, "messageId", m.messageId);
}

void to_json(brinmar::Json& j, const Draft& d) {
  j = brinmar::Json::object();
  putIf(j, "account", d.account, !d.account.empty());
  j["to"] = d.to;
  j["cc"] = d.cc;
  j["subject"] = d.subject;
  j["body"] = d.body;
  putIf(j, "attach", d.attach, !d.attach.empty());
  putIf(j, "inReplyTo", d.inReplyTo, !d.inReplyTo.empty());
}

void from_json(const brinmar::Json& j, Draft& d) {
  jread(j, "account", d.account);
  jread(j, "to", d.to);
  jread(j, "cc", d.cc);
  jread(j, "subject", d.subject);
  jread(j, "body", d.body);
  jread(j, "attach", d.attach);
  jread(j, "inReplyTo", d.inReplyTo);
}

void to_json(brinmar::Json& j, const DraftResult& r) {
  j = brinmar::Json::object();
  j["mode"] = r.mode;
  putIf(j, "path", r.path, !r.path.empty());
  j["inserted"] = r.inserted;
  putIf(j, "note", r.note, !r.note.empty());
  putIf(j, "reply", r.reply, r.reply);
}

void from_json(const brinmar::Json& j, DraftResult& r) {
  jread(j, "mode", r.mode);
  jread(j, "path", r.path);
  jread(j, "inserted", r.inserted);
  jread(j, "note", r.note);
  jread(j, "reply", r.reply);
}

void to_json(brinmar::Json& j, const MockRecord& r) {
  j = brinmar::Json::object();
  j["kind"] = r.kind;
  putIf(j, "to", r.to, !r.to.empty());
  putIf(j, "cc", r.cc, !r.cc.empty());
  putIf(j, "subject", r.subject, !r.subject.empty());
  putIf(j, "body", r.body, !r.body.empty());
  j["attach"] = r.attach;
  putIf(j, "id", r.id, !r.id.empty());
  j["at"] = r.at;
}

bool isFormName(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (base.size() >= 2 && base.starts_with("~$")) return false;
  return formName(base, false);
}

std::vector<std::string> baseNames(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const std::string& p : paths) {
    const size_t slash = p.find_last_of("/\\");
    out.push_back(slash == std::string::npos ? p : p.substr(slash + 1));
  }
  return out;
}

}  // namespace brinmar::docs
