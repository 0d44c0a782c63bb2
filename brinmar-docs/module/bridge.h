#pragma once
// The documents module's mail bridge: how it reaches the mailbox, and the records that cross
// it. Until the bridges land, the module has none: it reports the mailbox as not installed and
// refuses every mail operation "no_outlook".

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar::docs {

// The bridge's state as the pages show it.
struct BridgeStatus {
  std::string mode = "outlook";  // "outlook" or "file"
  bool mock = false;
  bool installed = false;
  bool running = false;
  bool connected = false;
  std::string version;               // left out when empty
  std::string reason;                // left out when empty
  std::optional<brinmar::BErr> err;  // left out when absent
};
void to_json(brinmar::Json& j, const BridgeStatus& s);

// One mail as a bridge lists it (the mail file readers fill subject, sender, to, cc and,
// for .eml files, received and messageId). Empty lists, texts and false flags are left out, except
// id, subject, senderName, senderAddr and received.
struct MailItem {
  std::string id;
  std::string store;
  std::string subject;
  std::string senderName;
  std::string senderAddr;
  std::string to;
  std::string cc;
  brinmar::Time received;
  std::vector<std::string> attach;
  std::vector<std::string> forms;
  bool agent = false;  // set by callers, never by a bridge
  bool taken = false;  // set by callers, never by a bridge
  bool unread = false;
  std::string messageId;
};
void to_json(brinmar::Json& j, const MailItem& m);
void from_json(const brinmar::Json& j, MailItem& m);

// A new mail to create; account, attach and inReplyTo are left out when empty.
struct Draft {
  std::string account;
  std::vector<std::string> to;
  std::vector<std::string> cc;
  std::string subject;
  std::string body;
  std::vector<std::string> attach;  // file paths
  std::string inReplyTo;
};
void to_json(brinmar::Json& j, const Draft& d);
void from_json(const brinmar::Json& j, Draft& d);

// What a draft or reply produced; path and note are left out when empty, reply when false.
struct DraftResult {
  std::string mode;  // "outlook" or "file"
  std::string path;  // the .eml written in file mode
  bool inserted = false;
  std::string note;  // "noopen": the written file could not be opened
  bool reply = false;
};
void to_json(brinmar::Json& j, const DraftResult& r);
void from_json(const brinmar::Json& j, DraftResult& r);

// One action of the sample mailbox; attach is always written.
struct MockRecord {
  std::string kind;  // "draft" or "reply"
  std::vector<std::string> to;
  std::vector<std::string> cc;
  std::string subject;
  std::string body;
  std::vector<std::string> attach;  // file names without folders
  std::string id;                   // the mail replied to
  brinmar::Time at;
};
void to_json(brinmar::Json& j, const MockRecord& r);

// Every operation may wait for the mail program: call them without the module lock.
class Bridge {
 public:
  virtual ~Bridge() = default;
  // Creates a new draft for the user to check and send.
  [[nodiscard]] virtual brinmar::Result<DraftResult> CreateDraft(const Draft& d) = 0;
  // "outlook", "file" or "mock".
  virtual std::string Name() = 0;
  // Inbox mails of the last `days` days (24 h each) with at least one form attached.
  [[nodiscard]] virtual brinmar::Result<std::vector<MailItem>> RecentForms(int days, int max) = 0;
  // A reply-all to the mail with body above the quoted mail and the files attached.
  [[nodiscard]] virtual brinmar::Result<DraftResult> ReplyAll(
      const std::string& id, const std::string& store, const std::string& body,
      const std::vector<std::string>& attach) = 0;
  // Writes the mail's form attachments (all when names is empty, else those named) into dir,
  // each under a free name; the paths written, in attachment order.
  [[nodiscard]] virtual brinmar::Result<std::vector<std::string>> SaveAttachments(
      const std::string& id, const std::string& store, const std::vector<std::string>& names,
      const std::string& dir) = 0;
  virtual BridgeStatus status(bool refresh) = 0;
  // What the sample mailbox recorded; other bridges record nothing.
  virtual std::vector<MockRecord> Records() { return {}; }
  // Stops what the bridge runs; the default has nothing to stop.
  virtual void close() {}
};

// Whether a file name counts as a form: a known form extension (any case), no "~$" owner file.
bool isFormName(std::string_view name);
// The last element of each path, in order.
std::vector<std::string> baseNames(const std::vector<std::string>& paths);

// The bridge chosen at start.
std::unique_ptr<Bridge> makeBridge();

}  // namespace brinmar::docs
