#pragma once
// The mail bridge: the one interface through which the program reads a mailbox
// and makes drafts, the records that cross it, and the choice of implementation.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

// One mail as the mail cache keeps it and the routes send it.
struct MailItem {
  std::string id;
  std::string store;   // omitted when empty
  std::string folder;  // "inbox", "sent", or "file" for a mail file
  std::string subject;
  std::string senderName;
  std::string senderAddr;
  std::string to;       // "Name <addr>; addr; …"; omitted when empty
  std::string cc;       // omitted when empty
  Time received;        // zero time when unknown
  std::string body;     // plain text, LF line ends, at most 20,000 characters; omitted when empty
  bool noBody = false;  // omitted when false
  bool unread = false;
  int importance = 1;               // 0 low, 1 normal, 2 high
  int64_t size = 0;                 // omitted when 0
  std::vector<std::string> attach;  // omitted when empty
  bool bulk = false;                // omitted when false
  std::string messageId;            // omitted when empty
  std::string source;               // "outlook", "file" or "mock"
};
void to_json(Json& j, const MailItem& m);
void from_json(const Json& j, MailItem& m);

// A mail to be created.
struct Draft {
  std::string account;  // omitted when empty; never written into a file
  std::vector<std::string> to;
  std::vector<std::string> cc;
  std::vector<std::string> bcc;  // omitted when empty
  std::string subject;
  std::string body;
  std::string html;                 // omitted when empty
  std::vector<std::string> attach;  // full paths; omitted when empty
  std::string inReplyTo;            // omitted when empty
  std::string refs;                 // omitted when empty
};
void to_json(Json& j, const Draft& d);
void from_json(const Json& j, Draft& d);

// The outcome of CreateDraft and ReplyAll.
struct DraftResult {
  std::string mode;  // "outlook" or "file"
  std::string path;  // omitted when empty
  bool inserted = false;
  std::string note;  // "account_missing", "guard", "noopen"; omitted when empty
};
void to_json(Json& j, const DraftResult& r);
void from_json(const Json& j, DraftResult& r);

// A mail account of the mailbox.
struct Account {
  std::string name;
  std::string smtp;
  std::string type;  // "Exchange", "IMAP", …; omitted when empty
};
void to_json(Json& j, const Account& a);
void from_json(const Json& j, Account& a);

// "Exchange", "IMAP", "POP3", "HTTP", "EAS", "Other" for account types 0-5; else empty.
std::string accountTypeName(int type);

// The state of the mail connection (the `Status` record of the routes; named
// apart from the Status result type).
struct MailStatus {
  std::string mode;  // "outlook" or "file"
  bool mock = false;
  bool installed = false;
  bool running = false;
  bool connected = false;
  std::string version;      // omitted when empty
  std::string versionName;  // omitted when empty
  std::string profile;      // omitted when empty
  // Empty list, not null, when none are known; null only for the busy status
  // of a bridge that never stored one.
  std::optional<std::vector<Account>> accounts = std::vector<Account>{};
  bool newOutlook = false;
  std::string guard;  // "ok", "denied" or empty; omitted when empty
  bool busy = false;
  std::optional<BErr> err;  // omitted when none
  std::string reason;       // "setting", "newOutlook", "noOutlook"; omitted when empty
  std::string draftsDir;    // omitted when empty
};
void to_json(Json& j, const MailStatus& s);
void from_json(const Json& j, MailStatus& s);

struct AttInfo {
  std::string name;
  int64_t size = 0;
};
void to_json(Json& j, const AttInfo& a);
void from_json(const Json& j, AttInfo& a);

// One large mail of the health view.
struct BigItem {
  std::string id;
  std::string store;   // omitted when empty
  std::string folder;  // "outbox", "inbox" or "sent"
  std::string subject;
  std::string who;
  Time when;
  int64_t size = 0;
  std::vector<AttInfo> attach;
  bool stripped = false;  // omitted when false
};
void to_json(Json& j, const BigItem& b);
void from_json(const Json& j, BigItem& b);

// An Outlook data file.
struct StoreInfo {
  std::string name;
  std::string path;  // omitted when empty
  int64_t size = 0;  // omitted when 0
  std::string kind;  // "ost", "pst", …; omitted when empty
};
void to_json(Json& j, const StoreInfo& s);
void from_json(const Json& j, StoreInfo& s);

struct Health {
  std::vector<BigItem> outbox;
  std::vector<BigItem> largest;
  std::vector<StoreInfo> stores;
};
void to_json(Json& j, const Health& h);
void from_json(const Json& j, Health& h);

// The result of one step of the mail connection check.
struct DiagStep {
  std::string id;
  std::string status;             // "ok", "warn", "fail", "info" or "skip"
  std::string code;               // "d.<result>" or "e.<error code>"; omitted when empty
  std::vector<std::string> args;  // omitted when empty
  std::string detail;             // omitted when empty
  int64_t ms = 0;
  std::map<std::string, std::string> data;  // omitted when empty
};
void to_json(Json& j, const DiagStep& d);
void from_json(const Json& j, DiagStep& d);

// Everything the program does with a mailbox. Operations may last minutes;
// callers hold no state lock while they run. Errors are BErr values whose
// codes the pages translate.
class Bridge {
 public:
  virtual ~Bridge() = default;

  // Makes a draft and shows it to the user.
  [[nodiscard]] virtual Result<DraftResult> CreateDraft(const Draft& d) = 0;
  // One step of the connection check; a failure is a step with status "fail".
  virtual DiagStep Diag(std::string_view step) = 0;
  // The check's step names in the order they run.
  virtual std::vector<std::string> DiagSteps() = 0;
  // The health view with at most n largest mails.
  [[nodiscard]] virtual Result<brinmar::Health> Health(int n) = 0;
  // "outlook", "file" or "mock".
  virtual std::string Name() = 0;
  // Shows the mail in its own window.
  [[nodiscard]] virtual brinmar::Status Open(std::string_view id, std::string_view store) = 0;
  // Mails of the last `days` days in "inbox" or "sent", newest first, at most
  // `max` (0 or less: no limit).
  [[nodiscard]] virtual Result<std::vector<MailItem>> Recent(std::string_view folder, int days,
                                                             int max, bool bodies) = 0;
  // A reply-all draft with `text` above the quoted mail.
  [[nodiscard]] virtual Result<DraftResult> ReplyAll(std::string_view id, std::string_view store,
                                                     std::string_view text) = 0;
  // The mail open or selected in the mail program, with its body.
  [[nodiscard]] virtual Result<MailItem> Selected() = 0;
  // The connection state; `start` allows starting the mail program to answer.
  virtual MailStatus Status(bool start) = 0;
  // Saves the mail's large attachments into `dir`, removes them from the mail,
  // and gives the saved files' full paths.
  [[nodiscard]] virtual Result<std::vector<std::string>> StripAttachments(std::string_view id,
                                                                          std::string_view store,
                                                                          std::string_view dir) = 0;
};

// The display name of an Outlook version text ("16.0" → "Outlook 2016/2019/2021/365").
std::string versionName(std::string_view v);

// The bridge for the profile's mail mode ("outlook", "file" or "auto"): the
// sample bridge in sample runs, else a new file bridge with its reason, or the
// one Outlook bridge of the process.
std::shared_ptr<Bridge> makeBridge(std::string_view mode);

}  // namespace brinmar
