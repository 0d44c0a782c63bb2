#include "module/bridge_outlook.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "app/names.h"
#include "platform/files.h"
#include "platform/mail_file.h"
#include "platform/outlook_sim.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

using std::chrono::milliseconds;

// Outlook's object-model constants.
constexpr int kFolderInbox = 6;
constexpr int kClassMail = 43;
constexpr int kAttachByValue = 1;
constexpr int kFormatPlain = 1, kFormatHTML = 2;
constexpr int kMailItem = 0;  // CreateItem
constexpr int kMaxStores = 12;
constexpr int kListedAttachments = 30;
constexpr int kCreateAttempts = 20;
constexpr int kStartChecks = 40;
constexpr milliseconds kStartCheck{500}, kSettle{3000}, kCreateWait{3000};

// Every LF of `s` as `eol`.
std::string withEOL(std::string_view s, std::string_view eol) {
  std::string out;
  out.reserve(s.size() + s.size() / 16);
  for (char c : s) {
    if (c == '\n')
      out += eol;
    else
      out += c;
  }
  return out;
}

std::string joinAddrs(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& a : list) {
    if (!out.empty()) out += "; ";
    out += a;
  }
  return out;
}

std::string baseName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

struct comBridge::Session {
  OutlookHooks hooks;
  com::DispatchPtr app, ns;

  void releaseAll() { rel(ns, app); }

  // Connects `app` and `ns`, starting Outlook when `start` allows.
  ComStatus ensure(bool start) {
    if (app) {
      if (!getStr(app, "Version").empty()) return {};
      releaseAll();  // the kept connection died
    }
    if (!hooks.running()) {
      if (!start) return comFail({.code = "com_notrunning"});
      if (const std::string exe = hooks.exePath(); !exe.empty()) {
        (void)hooks.start(exe);  // creating the object below starts it too
        for (int i = 0; i < kStartChecks && !hooks.running(); ++i) hooks.sleep(kStartCheck);
        hooks.sleep(kSettle);
      }
    }
    ComResult<com::DispatchPtr> made;
    for (int i = 0; i < kCreateAttempts; ++i) {
      made = createDispatch("Outlook.Application");
      if (made) break;
      if (classify(made.error()).code == "com_noclass") return comFail(classify(made.error()));
      hooks.sleep(kCreateWait);
    }
    if (!made) return comFail(classify(made.error()));
    auto space = callObj(*made, "GetNamespace", {"MAPI"});
    if (!space) return comFail(classify(space.error()));
    if (auto inbox = callObj(*space, "GetDefaultFolder", {kFolderInbox}); !inbox) {
      (void)call(*space, "Logon");  // a profile not logged on yet
    }
    app = std::move(*made);
    ns = std::move(*space);
    return {};
  }

  // The default Inbox of each of the first 12 stores, each folder once; the namespace's own
  // Inbox when none was found.
  std::vector<com::DispatchPtr> inboxes() {
    std::vector<com::DispatchPtr> out;
    std::vector<std::string> seen;
    if (auto stores = getObj(ns, "Stores")) {
      const int n = static_cast<int>(std::min<int64_t>(getInt(*stores, "Count"), kMaxStores));
      for (int i = 1; i <= n; ++i) {
        auto store = callObj(*stores, "Item", {i});
        if (!store) continue;
        if (auto inbox = callObj(*store, "GetDefaultFolder", {kFolderInbox})) {
          const std::string id = getStr(*inbox, "EntryID");
          if (std::find(seen.begin(), seen.end(), id) == seen.end()) {
            seen.push_back(id);
            out.push_back(std::move(*inbox));
          }
        }
      }
    }
    if (out.empty()) {
      if (auto inbox = callObj(ns, "GetDefaultFolder", {kFolderInbox})) out.push_back(*inbox);
    }
    return out;
  }

  // "com_gone" when Outlook went away during the job: the reads that skip what fails would
  // otherwise hand back part of the mailbox as all of it.
  ComStatus alive() {
    auto v = get(app, "Version");
    if (v) return {};
    brinmar::BErr e = classify(v.error());
    if (e.code != "com_gone") return {};
    return comFail(std::move(e));
  }

  ComResult<com::DispatchPtr> item(const std::string& id, const std::string& store) {
    com::Args args{id};
    if (!store.empty()) args.emplace_back(store);
    return callObj(ns, "GetItemFromID", args);
  }

  // The listed members of a mail that carries a form.
  static void readMail(const com::DispatchPtr& it, MailItem& m) {
    m.id = getStr(it, "EntryID");
    m.subject = getStr(it, "Subject");
    m.unread = getBool(it, "UnRead");
    m.senderName = getStr(it, "SenderName");
    m.to = getStr(it, "To");
    m.cc = getStr(it, "CC");
    if (equalFold(getStr(it, "SenderEmailType"), "EX")) {
      if (auto sender = getObj(it, "Sender")) {
        if (auto user = callObj(*sender, "GetExchangeUser")) {
          m.senderAddr = getStr(*user, "PrimarySmtpAddress");
        }
      }
    }
    if (m.senderAddr.empty()) m.senderAddr = getStr(it, "SenderEmailAddress");
  }

  // The mails of one Inbox newer than `cutoff`, newest first, until `out` holds `max`.
  void listInbox(const com::DispatchPtr& inbox, const Time& cutoff, int max,
                 std::vector<MailItem>& out) {
    const std::string store = getStr(inbox, "StoreID");
    auto items = getObj(inbox, "Items");
    if (!items) return;
    (void)call(*items, "Sort", {"[ReceivedTime]", true});
    const int64_t n = getInt(*items, "Count");
    for (int64_t i = 1; i <= n && static_cast<int>(out.size()) < max; ++i) {
      auto it = callObj(*items, "Item", {static_cast<int>(i)});
      if (!it) continue;
      if (getInt(*it, "Class") != kClassMail) continue;
      const Time received = getTime(*it, "ReceivedTime").value_or(Time{});
      if (!received.isZero() && received < cutoff) break;  // the rest is older
      MailItem m{.store = store, .received = received};
      if (auto atts = getObj(*it, "Attachments")) {
        const int64_t k = std::min<int64_t>(getInt(*atts, "Count"), kListedAttachments);
        for (int64_t j = 1; j <= k; ++j) {
          auto att = callObj(*atts, "Item", {static_cast<int>(j)});
          if (!att) continue;
          std::string name = getStr(*att, "FileName");
          if (getInt(*att, "Type") == kAttachByValue && isFormName(name)) m.forms.push_back(name);
          m.attach.push_back(std::move(name));
        }
      }
      if (m.forms.empty()) continue;
      readMail(*it, m);
      out.push_back(std::move(m));
    }
  }

  // Adds the files in order; nothing to do for none.
  static ComStatus addAttachments(const com::DispatchPtr& mail,
                                  const std::vector<std::string>& files) {
    if (files.empty()) return {};
    auto atts = getObj(mail, "Attachments");
    if (!atts) return std::unexpected(atts.error());
    for (const std::string& path : files) {
      std::error_code ec;
      if (!std::filesystem::exists(path, ec)) {
        return comFail({.code = "attach_missing", .detail = baseName(path)});
      }
      if (auto added = call(*atts, "Add", {path}); !added) {
        return comFail(
            {.code = "attach_failed", .detail = baseName(path) + ": " + descOf(added.error())});
      }
    }
    return {};
  }
};

OutlookHooks defaultOutlookHooks() {
  return {
      .sleep = [](milliseconds d) { std::this_thread::sleep_for(d); },
      .now = [] { return Time::fromSys(std::chrono::system_clock::now()); },
      .installed = [] { return classicOutlook().installed; },
      .running = [] { return com::outlookRunning(); },
      .exePath = [] { return com::outlookProgram(); },
      .start = [](const std::string& path) { return com::startOutlook(path); },
      .runner = {},
  };
}

comBridge::comBridge(OutlookHooks hooks)
    : s_(std::make_shared<Session>(Session{.hooks = std::move(hooks)})),
      runner_(newComRunner(s_->hooks.runner)) {}

brinmar::Status comBridge::run(milliseconds limit, std::function<ComStatus(Session&)> job) {
  auto s = s_;
  return classify(runner_->run(
      limit, [s, job = std::move(job)] { return job(*s); }, [s] { s->releaseAll(); }));
}

BridgeStatus comBridge::status(bool refresh) {
  {
    std::lock_guard lock(mu_);
    if (last_ && !refresh) return *last_;
  }
  BridgeStatus st{
      .mode = "outlook", .installed = s_->hooks.installed(), .running = s_->hooks.running()};
  if (st.running) {
    auto version = std::make_shared<std::string>();
    auto done = run(outlookLimits::kStatus, [version](Session& s) -> ComStatus {
      if (auto c = s.ensure(false); !c) return c;
      *version = getStr(s.app, "Version");
      return {};
    });
    if (done) {
      st.connected = true;
      st.version = *version;
    } else {
      st.err = done.error();
    }
  }
  std::lock_guard lock(mu_);
  last_ = st;
  return st;
}

brinmar::Result<std::vector<MailItem>> comBridge::RecentForms(int days, int max) {
  auto out = std::make_shared<std::vector<MailItem>>();
  auto done = run(outlookLimits::kRecent, [out, days, max](Session& s) -> ComStatus {
    if (auto c = s.ensure(true); !c) return c;
    const Time cutoff = s.hooks.now().add(-std::chrono::hours(24) * days);
    for (const auto& inbox : s.inboxes()) {
      if (static_cast<int>(out->size()) >= max) break;
      s.listInbox(inbox, cutoff, max, *out);
    }
    return s.alive();
  });
  if (!done) return std::unexpected(done.error());
  return std::move(*out);
}

brinmar::Result<std::vector<std::string>> comBridge::SaveAttachments(
    const std::string& id, const std::string& store, const std::vector<std::string>& names,
    const std::string& dir) {
  auto out = std::make_shared<std::vector<std::string>>();
  auto done = run(outlookLimits::kSave, [=](Session& s) -> ComStatus {
    if (auto c = s.ensure(true); !c) return c;
    auto mail = s.item(id, store);
    if (!mail) return std::unexpected(mail.error());
    auto atts = getObj(*mail, "Attachments");
    if (!atts) return std::unexpected(atts.error());
    if (auto made = brinmar::makeDirs(dir, 0755); !made) return comFail(made.error());
    const int64_t n = getInt(*atts, "Count");
    for (int64_t i = 1; i <= n; ++i) {
      auto att = callObj(*atts, "Item", {static_cast<int>(i)});
      if (!att) continue;
      const std::string name = getStr(*att, "FileName");
      if (getInt(*att, "Type") != kAttachByValue || !isFormName(name)) continue;
      if (!names.empty() && std::find(names.begin(), names.end(), name) == names.end()) continue;
      auto path = uniquePath(dir, safeName(name));
      if (!path) return comFail(path.error());
      if (auto saved = call(*att, "SaveAsFile", {*path}); !saved) {
        return std::unexpected(saved.error());
      }
      out->push_back(std::move(*path));
    }
    return s.alive();
  });
  if (!done) return std::unexpected(done.error());
  return std::move(*out);
}

brinmar::Result<DraftResult> comBridge::CreateDraft(const Draft& d) {
  auto done = run(outlookLimits::kDraft, [d](Session& s) -> ComStatus {
    if (auto c = s.ensure(true); !c) return c;
    auto mail = callObj(s.app, "CreateItem", {kMailItem});
    if (!mail) return std::unexpected(mail.error());
    for (const auto& [member, value] :
         {std::pair{"To", joinAddrs(d.to)}, {"CC", joinAddrs(d.cc)}, {"Subject", d.subject}}) {
      if (auto w = put(*mail, member, value); !w) return w;
    }
    (void)put(*mail, "BodyFormat", kFormatPlain);
    if (auto w = put(*mail, "Body", withEOL(d.body, "\r\n")); !w) return w;
    if (auto a = Session::addAttachments(*mail, d.attach); !a) return a;
    if (auto r = call(*mail, "Save"); !r) return std::unexpected(r.error());
    if (auto r = call(*mail, "Display", {false}); !r) return std::unexpected(r.error());
    if (auto insp = callObj(*mail, "GetInspector")) (void)call(*insp, "Activate");
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return DraftResult{.mode = "outlook", .inserted = true};
}

brinmar::Result<DraftResult> comBridge::ReplyAll(const std::string& id, const std::string& store,
                                                 const std::string& body,
                                                 const std::vector<std::string>& attach) {
  auto inserted = std::make_shared<bool>(false);
  auto done = run(outlookLimits::kReply, [=](Session& s) -> ComStatus {
    if (auto c = s.ensure(true); !c) return c;
    auto mail = s.item(id, store);
    if (!mail) return std::unexpected(mail.error());
    auto reply = callObj(*mail, "ReplyAll");
    if (!reply) return std::unexpected(reply.error());
    if (getInt(*reply, "BodyFormat") == kFormatHTML) {
      const std::string html = getStr(*reply, "HTMLBody");
      if (!html.empty())
        *inserted = put(*reply, "HTMLBody", insertHTMLBody(html, body)).has_value();
    } else {
      const std::string text = withEOL(body, "\r\n") + "\r\n\r\n" + getStr(*reply, "Body");
      *inserted = put(*reply, "Body", text).has_value();
    }
    if (auto a = Session::addAttachments(*reply, attach); !a) return a;
    if (auto r = call(*reply, "Display", {false}); !r) return std::unexpected(r.error());
    if (auto insp = callObj(*reply, "GetInspector")) {
      if (!*inserted) {
        if (auto editor = getObj(*insp, "WordEditor")) {
          if (auto range = callObj(*editor, "Range", {0, 0})) {
            *inserted = call(*range, "InsertBefore", {withEOL(body, "\r") + "\r\r"}).has_value();
          }
        }
      }
      (void)call(*insp, "Activate");
    }
    (void)call(*reply, "Save");
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return DraftResult{.mode = "outlook", .inserted = *inserted, .reply = true};
}

void comBridge::close() {
  (void)run(outlookLimits::kClose, [](Session& s) -> ComStatus {
    s.releaseAll();
    return {};
  });
}

std::shared_ptr<comBridge> getCOMBridge() {
  // Never destroyed: the runner's thread lives as long as the process.
  static auto* bridge = new std::shared_ptr<comBridge>(std::make_shared<comBridge>());
  return *bridge;
}

std::unique_ptr<Bridge> outlookBridge() { return shareBridge(*getCOMBridge()); }

}  // namespace brinmar::docs
