/*
 * Answers the mail operations from sample data, either the built-in mailbox or, when mailDir gives
 * a path, the mails of that folder. Drafts, replies, openings and strippings are appended to a
 * list of records that tests and demo runs can read back. Mode, guard and fail code decide which
 * answer a call gives, and setState changes them while running. The mutex mu_ covers these
 * switches, the records and the stripped marks; the private helpers expect it to be held already,
 * because locking it twice would deadlock.
 */
#include "bridge/sample_bridge.h"

#include <cerrno>
#include <filesystem>
#include <thread>

#include "bridge/eml_write.h"
#include "bridge/sample_mail.h"
#include "bridge/seams.h"
#include "core/clock.h"
#include "core/demo.h"
#include "core/store.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/text.h"
#include "platform/tz.h"

namespace brinmar {
namespace {

constexpr std::string_view kOstDir = "C:\\Users\\Master\\AppData\\Local\\Microsoft\\Outlook\\";

// An error that carries a code and nothing else; fail() is used where a detail belongs with it.
BErr code(std::string c) { return BErr{.code = std::move(c)}; }

// One large sample mail of the health view.
struct bigRow {
  std::string id, folder, subject, who;
  std::vector<AttInfo> attach;
};

// Built once on first use and not changed afterwards, so pointers and references to its rows stay
// valid. Health shows the rows and StripAttachments looks them up by identifier.
const std::vector<bigRow>& mockBig() {
  static const std::vector<bigRow> t = [] {
    const std::string mv = "MV " + std::string(demo::kVessel);
    // The vessel name goes into an attachment name below, and StripAttachments creates a file
    // under that name, so it is first made fit for a file name.
    const std::string file = safeName(std::string(demo::kVessel));
    return std::vector<bigRow>{
        {"m:inbox:big1",
         "inbox",
         "Class survey photos - dry dock 2025",
         "surveyor@meridian-class.example",
         {{"Survey_photos_part1.zip", 12100000}, {"Survey_photos_part2.zip", 12300000}}},
        {"m:inbox:big2",
         "inbox",
         "ECDIS chart permits and updates",
         "charts@navdata-supply.example",
         {{"ENC_update_week41.zip", 18800000}}},
        {"m:sent:big3",
         "sent",
         mv + " - Hatch cover damage photos",
         "j.morrow@halvard-sm.example",
         {{"Hatch3_1.jpg", 3200000}, {"Hatch3_2.jpg", 3100000}, {"Hatch3_3.jpg", 3000000}}},
        {"m:inbox:big4",
         "inbox",
         "Planned maintenance system - database export",
         "tech@halvard-sm.example",
         {{"PMS_export.xlsx", 7650000}}},
        {"m:inbox:big5",
         "inbox",
         "Voyage instructions Rev.2 incl. charter party",
         "chartering@corvina-chr.example",
         {{"VI_Rev2.pdf", 1200000}, {"CP_" + file + ".pdf", 1650000}}},
    };
  }();
  return t;
}

// `t` moved back by whole months and days on its own calendar.
Time back(const Time& t, int months, int days) {
  // The differences are passed on as they are, so the month can be 0 or less: February less 3
  // gives -1. This relies on fromCivil carrying such values into the year before.
  const Civil c = t.civil();
  return Time::fromCivil(c.year, c.month - months, c.day - days, c.hour, c.minute, c.second,
                         c.micro, t.offsetMin);
}

std::vector<AttInfo> attInfos(const std::vector<std::string>& paths) {
  std::vector<AttInfo> out;
  for (const std::string& p : paths) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(p, ec);
    // A path whose size cannot be read is skipped without an exception, so the result can be
    // shorter than the input.
    if (ec) continue;
    out.push_back({std::filesystem::path(p).filename().string(), int64_t(size)});
  }
  return out;
}

}  // namespace

void to_json(Json& j, const mockRecord& r) {
  j = Json::object();
  j["kind"] = r.kind;
  j["at"] = r.at;
  j["draft"] = r.draft;
  j["attach"] = r.attach;
  if (!r.itemId.empty()) j["itemId"] = r.itemId;
  if (!r.text.empty()) j["text"] = r.text;
}

// Any mode other than "file" is stored as "outlook", so later code needs to compare with "file"
// only. mailDir is a function that is asked again on each operation, which lets a test switch
// folders on a live bridge.
mockBridge::mockBridge(std::string mode, std::string guard)
    : mailDir([] { return mockMailDir(); }),
      mode_(mode == "file" ? "file" : "outlook"),
      guard_(std::move(guard)) {}

// Stamps the time itself, so a value the caller put in r.at is overwritten. The caller must hold
// mu_.
void mockBridge::record(mockRecord r) {
  r.at = now();
  records_.push_back(std::move(r));
}

std::string mockBridge::account(const std::string& dir) {
  return dir.empty() ? std::string(demo::kShipAddr) : mockDirAccount(dir);
}

// Searches the inbox first, so it wins if an identifier is in both folders. Items are built for
// this call, and the match is returned as a copy.
std::optional<MailItem> mockBridge::findItem(std::string_view id, const std::string& dir) {
  for (std::string_view folder : {"inbox", "sent"}) {
    const auto items = dir.empty()
                           ? mockItems(folder == "sent" ? mockSent() : mockInbox(), folder, now())
                           : mockDirItems(dir, folder);
    for (const MailItem& m : items)
      if (m.id == id) return m;
  }
  return std::nullopt;
}

// In file mode the file bridge really writes the draft, and the record is made whatever its
// result. In Outlook mode nothing is written; a set fail code or a missing attachment returns
// early and leaves no record.
Result<DraftResult> mockBridge::CreateDraft(const Draft& d) {
  std::unique_lock lock(mu_);
  if (mode_ == "file") {
    // The file work runs without the lock, so other calls are not held up by it; the lock is taken
    // again before the records are touched.
    lock.unlock();
    auto r = file.CreateDraft(d);
    const auto att = attInfos(d.attach);
    lock.lock();
    record({.kind = "draft", .draft = d, .attach = att});
    return r;
  }
  if (!fail_.empty()) return std::unexpected(code(fail_));
  for (const std::string& p : d.attach) {
    std::error_code ec;
    // The error_code overload keeps exists from throwing; a path that cannot be examined counts as
    // missing, and the first such file is the one reported.
    if (!std::filesystem::exists(p, ec))
      return fail("attach_missing", std::filesystem::path(p).filename().string());
  }
  record({.kind = "draft", .draft = d, .attach = attInfos(d.attach)});
  return DraftResult{.mode = "outlook", .inserted = true};
}

DiagStep mockBridge::Diag(std::string_view step) {
  std::string mode, guard;
  {
    // Copies the switches and lets go of the lock before the wait below, so a setState during the
    // wait does not change this answer.
    std::lock_guard lock(mu_);
    mode = mode_;
    guard = guard_;
  }
  std::this_thread::sleep_for(diagWait);
  const bool fileMode = mode == "file", deny = guard == "deny";
  // The reported time is a fixed figure, 640 for "connect" and 120 for the others, and does not
  // follow diagWait.
  DiagStep s{.id = std::string(step), .status = "ok", .ms = step == "connect" ? 640 : 120};
  if (step == "system") {
    s.code = "d.system";
    s.args = {"Windows 11 Pro 23H2 (demo)", BRINMAR_VERSION, tzLabel(localOffsetMin())};
  } else if (step == "classic") {
    if (fileMode) {
      s.status = "warn";
      s.code = "d.classicNo";
    } else {
      s.code = "d.classicYes";
      s.args = {"Outlook.Application.16",
                "C:\\Program Files\\Microsoft Office\\root\\Office16\\OUTLOOK.EXE", "64-bit"};
    }
  } else if (step == "newOutlook") {
    s.status = fileMode ? "warn" : "ok";
    s.code = fileMode ? "d.newYes" : "d.newNo";
  } else if (step == "process") {
    s.code = "d.running";
  } else if (step == "connect") {
    s.code = "d.connected";
    s.args = {"16.0.0.17928", versionName("16.0")};
  } else if (step == "profile") {
    s.code = "d.profile";
    s.args = {"Outlook"};
  } else if (step == "accounts") {
    s.code = "d.accounts";
    s.args = {"2", std::string(demo::kShipAddr) + " (IMAP), " + std::string(demo::kFleetAddr) +
                       " (POP3)"};
  } else if (step == "stores") {
    s.code = "d.stores";
    s.args = {"2", std::string(demo::kShipAddr) + ".ost (3.2 GB), Archive 2025.pst (18.4 GB)"};
  } else if (step == "inbox") {
    const auto& inbox = mockInbox();
    s.code = "d.inbox";
    // Reports the inbox count and the subject of the third mail from the end, so the sample inbox
    // must hold at least three.
    s.args = {std::to_string(inbox.size()), expandDates(inbox[inbox.size() - 3].subject, now())};
  } else if (step == "security") {
    s.status = deny ? "warn" : "ok";
    s.code = deny ? "d.avBad" : "d.avOk";
    s.args = {deny ? "—" : "Microsoft Defender Antivirus"};
  } else if (step == "readBody") {
    if (deny) {
      s.status = "warn";
      s.code = "d.guardDenied";
    } else {
      s.code = "d.readOk";
      s.args = {std::string(demo::kAgentSinAddr), "412"};
    }
  } else if (step == "draft") {
    s.code = "d.draftOk";
  } else if (step == "fileMode") {
    s.code = "d.fileOk";
    s.args = {file.draftsDir(), fileMode ? "Microsoft.OutlookForWindows" : "Outlook.File.eml.15"};
  } else {
    // An unknown step name is answered with a skip, not an error.
    s.status = "skip";
    s.code = "d.unknown";
  }
  return s;
}

// Names returned here are the ones Diag compares with, so a step added to one needs its branch in
// the other. File mode leaves out the steps that talk to a running Outlook.
std::vector<std::string> mockBridge::DiagSteps() {
  std::lock_guard lock(mu_);
  if (mode_ == "file") return {"system", "classic", "newOutlook", "fileMode"};
  return {"system", "classic", "newOutlook", "process",  "connect", "profile", "accounts",
          "stores", "inbox",   "security",   "readBody", "draft",   "fileMode"};
}

// With a sample folder the list is drawn from its mails and the outbox stays empty; without one,
// the fixed tables are used.
Result<brinmar::Health> mockBridge::Health(int) {
  std::lock_guard lock(mu_);
  const std::string dir = mailDir();
  brinmar::Health h;
  if (!dir.empty()) {
    for (std::string_view folder : {"inbox", "sent"}) {
      for (const MailItem& m : mockDirItems(dir, folder)) {
        BigItem b{.id = m.id,
                  .folder = m.folder,
                  .subject = m.subject,
                  .who = folder == "inbox" ? m.senderAddr : m.to,
                  .when = m.received,
                  .size = m.size};
        // The mail gives attachment names only, so their sizes are entered as 0.
        for (const std::string& a : m.attach) b.attach.push_back({a, 0});
        h.largest.push_back(std::move(b));
      }
    }
    // Largest first, and the stable sort keeps mails of equal size in reading order, inbox before
    // sent. Sorting must come before the cut to five, or large mails read late would be lost.
    std::stable_sort(h.largest.begin(), h.largest.end(),
                     [](const BigItem& a, const BigItem& b) { return a.size > b.size; });
    if (h.largest.size() > 5) h.largest.resize(5);
    const std::string acc = mockDirAccount(dir);
    h.stores.push_back({.name = acc,
                        .path = (std::filesystem::path(dir) / (acc + ".ost")).string(),
                        .kind = "ost"});
    return h;
  }
  const Time t = now();
  const std::string acc(demo::kShipAddr);
  h.stores = {
      {.name = acc, .path = std::string(kOstDir) + acc + ".ost", .size = 3400000000, .kind = "ost"},
      {.name = "Archive 2025",
       .path = "D:\\Mail\\Archive 2025.pst",
       .size = 47800000000,
       .kind = "pst"}};
  h.outbox = {
      {.id = "m:outbox:1",
       .folder = "outbox",
       .subject = "MV " + std::string(demo::kVessel) + " - Hold cleaning photos",
       .who = std::string(demo::kOpsAddr),
       .when = t.add(-std::chrono::minutes(40)),
       .size = 6190000,
       .attach = {{"IMG_2041.jpg", 3100000}, {"IMG_2042.jpg", 3050000}}},
      {.id = "m:outbox:2",
       .folder = "outbox",
       .subject = "RE: Crew change Singapore - 3 ratings",
       .who = std::string(demo::kCrewAddr),
       .when = t.add(-std::chrono::minutes(15)),
       .size = 40000},
  };
  // One time for each row of mockBig, matched by index, so a row added there needs an entry here
  // as well.
  const Time when[] = {back(t, 2, 3), back(t, 1, 9), back(t, 0, 12), back(t, 3, 0),
                       t.add(-std::chrono::hours(50))};
  for (size_t i = 0; i < mockBig().size(); ++i) {
    const bigRow& r = mockBig()[i];
    BigItem b{.id = r.id, .folder = r.folder, .subject = r.subject, .who = r.who, .when = when[i]};
    // A mail counts 40000 bytes besides its attachments: the first row gives 40000 + 12100000 +
    // 12300000 = 24440000, and just 40000 once stripped.
    b.size = 40000;
    if (stripped_.contains(r.id)) {
      b.stripped = true;
    } else {
      b.attach = r.attach;
      for (const AttInfo& a : r.attach) b.size += a.size;
    }
    h.largest.push_back(std::move(b));
  }
  return h;
}

std::string mockBridge::Name() { return "mock"; }

// Succeeds for a mail that exists and only records the opening; an unknown identifier leaves no
// record.
brinmar::Status mockBridge::Open(std::string_view id, std::string_view) {
  std::lock_guard lock(mu_);
  if (!findItem(id, mailDir())) return std::unexpected(code("item_gone"));
  record({.kind = "open", .itemId = std::string(id)});
  return {};
}

// The fail code is checked before the mode, so a simulated failure shows in file mode too;
// otherwise file mode gives an empty list, not an error.
Result<std::vector<MailItem>> mockBridge::Recent(std::string_view folder, int days, int max,
                                                 bool bodies) {
  std::lock_guard lock(mu_);
  if (!fail_.empty()) return std::unexpected(code(fail_));
  if (mode_ == "file") return std::vector<MailItem>{};
  const std::string dir = mailDir();
  const Time t = now();
  std::vector<MailItem> all =
      !dir.empty() ? mockDirItems(dir, folder)
                   : mockItems(folder == "sent" ? mockSent() : mockInbox(), folder, t);
  // Counted in blocks of 24 hours back from now, not in calendar days: one day at 15:00 reaches to
  // 15:00 yesterday, and a mail of exactly that time is kept.
  const Time since = t.add(-std::chrono::hours(24) * days);
  const bool deny = guard_ == "deny";
  std::vector<MailItem> out;
  for (MailItem& m : all) {
    // Only accepted mails count towards max, and a max of 0 or less means no limit.
    if (max > 0 && int(out.size()) >= max) break;
    if (m.received < since) continue;
    // The body is dropped both when it was not asked for and when the guard refuses it, but only a
    // refusal sets noBody, so the caller can tell the two apart.
    if (!bodies || deny) m.body.clear();
    if (deny) m.noBody = true;
    out.push_back(std::move(m));
  }
  return out;
}

Result<DraftResult> mockBridge::ReplyAll(std::string_view id, std::string_view,
                                         std::string_view text) {
  std::lock_guard lock(mu_);
  // Asked once, so the mail and the account of the reply come from the same folder even if mailDir
  // changes its answer.
  const std::string dir = mailDir();
  auto item = findItem(id, dir);
  if (!item) return std::unexpected(code("item_gone"));
  // Recorded before the guard is looked at, so a reply whose text was not inserted is still listed
  // with its text.
  record({.kind = "reply",
          .draft = replyDraft(*item, text, account(dir)),
          .itemId = std::string(id),
          .text = std::string(text)});
  if (guard_ == "deny") return DraftResult{.mode = "outlook", .inserted = false, .note = "guard"};
  return DraftResult{.mode = "outlook", .inserted = true};
}

Result<MailItem> mockBridge::Selected() {
  std::lock_guard lock(mu_);
  if (mode_ == "file") return std::unexpected(code("file_mode"));
  if (!fail_.empty()) return std::unexpected(code(fail_));
  const std::string dir = mailDir();
  if (!dir.empty()) {
    auto inbox = mockDirItems(dir, "inbox");
    if (inbox.empty()) return std::unexpected(code("ol_nosel"));
    // Takes the first mail of the folder's inbox as the selected one; the built-in mailbox has a
    // fixed mail for this, found by identifier.
    return std::move(inbox.front());
  }
  for (MailItem& m : mockItems(mockInbox(), "inbox", now()))
    if (m.id == "m:inbox:cn-recv") return std::move(m);
  return std::unexpected(code("ol_nosel"));
}

MailStatus mockBridge::Status(bool) {
  std::lock_guard lock(mu_);
  if (mode_ == "file") {
    // Starts from the file bridge's own status and then sets mock and reason, so the rest matches
    // a real file mode. The guard and fail code are not shown in this mode.
    MailStatus s = file.Status(false);
    s.mock = true;
    s.reason = "newOutlook";
    return s;
  }
  const std::string dir = mailDir();
  MailStatus s{.mode = "outlook",
               .mock = true,
               .installed = true,
               .running = true,
               .connected = true,
               .version = "16.0",
               .versionName = versionName("16.0"),
               .profile = "Outlook"};
  if (dir.empty()) {
    const std::string ship(demo::kShipAddr);
    s.accounts = std::vector<Account>{{.name = ship, .smtp = ship, .type = "IMAP"},
                                      {.name = std::string(demo::kVessel) + " (Fleet Mail)",
                                       .smtp = std::string(demo::kFleetAddr),
                                       .type = "POP3"}};
  } else {
    const std::string acc = mockDirAccount(dir);
    s.accounts = std::vector<Account>{{.name = acc, .smtp = acc, .type = "IMAP"}};
  }
  if (guard_ == "deny") s.guard = "denied";
  // A simulated failure keeps installed and running true and clears only connected, which looks
  // like an Outlook that is there but does not answer.
  if (!fail_.empty()) {
    s.err = code(fail_);
    s.connected = false;
  }
  return s;
}

Result<std::vector<std::string>> mockBridge::StripAttachments(std::string_view id, std::string_view,
                                                              std::string_view dir) {
  std::lock_guard lock(mu_);
  const bigRow* row = nullptr;
  for (const bigRow& r : mockBig())
    if (r.id == id) row = &r;
  // Only mails of the large-mail table can be stripped, and each just once: a second call with the
  // same identifier gets "item_gone" until Reset clears the mark.
  if (!row || stripped_.contains(id)) return std::unexpected(code("item_gone"));
  const std::string folder(dir);
  // Nothing saved must not mark the mail stripped.
  if (auto st = makeDirs(folder, 0755); !st) return fail("write_fail", folder);
  std::vector<std::string> paths;
  for (const AttInfo& a : row->attach) {
    // A failed write becomes an empty path here. The returned path can differ from the attachment
    // name, since a free name is chosen when that one is taken.
    std::string p =
        writeFreeFile(folder, a.name, "demo attachment " + a.name).value_or(std::string());
    if (!p.empty()) paths.push_back(std::move(p));  // a failed write is skipped
  }
  stripped_.insert(std::string(id));
  record({.kind = "strip", .itemId = std::string(id), .text = joined(paths, ";")});
  return paths;
}

std::vector<mockRecord> mockBridge::Records() {
  std::lock_guard lock(mu_);
  return records_;
}

// Also makes stripped mails whole again, so Health lists their attachments as before.
void mockBridge::Reset() {
  std::lock_guard lock(mu_);
  records_.clear();
  stripped_.clear();
}

// A switch passed as nullopt is left alone. An empty guard or fail code clears it, but an empty
// mode is ignored because the bridge must be in one of its two modes.
void mockBridge::setState(std::optional<std::string> mode, std::optional<std::string> guard,
                          std::optional<std::string> failCode) {
  std::lock_guard lock(mu_);
  if (mode && !mode->empty()) mode_ = *mode == "file" ? "file" : "outlook";
  if (guard) guard_ = *guard;
  if (failCode) fail_ = *failCode;
}

std::string mockBridge::mode() {
  std::lock_guard lock(mu_);
  return mode_;
}
std::string mockBridge::guard() {
  std::lock_guard lock(mu_);
  return guard_;
}
std::string mockBridge::failCode() {
  std::lock_guard lock(mu_);
  return fail_;
}

std::shared_ptr<mockBridge> mockInstance() {
  // The options are read only when the bridge is first made; later changes go through setState.
  // Callers share this object, and with it the records and switches.
  static const std::shared_ptr<mockBridge> one =
      std::make_shared<mockBridge>(mockKind() == "file" ? "file" : "outlook", mockGuard());
  return one;
}

// Returns the shared bridge under its base type, so its actions appear in the records that
// mockInstance gives access to.
std::shared_ptr<Bridge> sampleBridge() { return mockInstance(); }

}  // namespace brinmar
