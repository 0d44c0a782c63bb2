#pragma once
// The documents module's mail bridge: how it reaches the mailbox, the records that cross it,
// the choice of bridge from what the PC has, the file bridge (drafts as .eml files) and
// opening files and folders for the user.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/probes.h"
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

// Classic Outlook as the module sees it: installed when its class is registered and its
// program found; version the class version without "Outlook.Application." ("16").
struct ClassicInfo {
  bool installed = false;
  std::string version;
};
ClassicInfo classicOutlook();

// Which bridge the PC calls for, first match winning: "mock" (sample mode), "newOutlook" (the
// new Outlook is the user's mail program), "outlook" (classic Outlook installed), "noOutlook".
std::string bridgeChoice(const brinmar::RunningFn& running = {});

// The bridge chosen at start: the sample bridge, the Outlook bridge or a file bridge whose
// reason is the choice.
std::unique_ptr<Bridge> makeBridge();
// The Outlook bridge over COM: the process's one, shared through shareBridge.
std::unique_ptr<Bridge> outlookBridge();
// A bridge for one App that forwards every operation to a bridge of the process.
std::unique_ptr<Bridge> shareBridge(Bridge& shared);
// A bridge that is made by `make` on its first operation (once, whoever calls first; the others
// wait for it) and forwards every operation to it; closing one never used makes nothing.
std::unique_ptr<Bridge> lazyBridge(std::function<std::unique_ptr<Bridge>()> make);

// Opening for the user: nothing happens and nothing fails when the module runs without a
// window; otherwise platform/desktop.h's openPath and openFolder with their checks.
[[nodiscard]] brinmar::Status openPath(const std::string& path);
[[nodiscard]] brinmar::Status openFolder(const std::string& path);

// Opens a written file for the user; openPath unless a test sets another.
using Opener = std::function<brinmar::Status(const std::string& path)>;

// No usable Outlook: lists and saves nothing, and writes each draft as a new .eml file in
// the root's Drafts folder, opened for the user.
class fileBridge : public Bridge {
 public:
  explicit fileBridge(std::string reason, Opener open = {})
      : reason_(std::move(reason)), open_(std::move(open)) {}
  brinmar::Result<DraftResult> CreateDraft(const Draft& d) override;
  std::string Name() override { return "file"; }
  brinmar::Result<std::vector<MailItem>> RecentForms(int, int) override;
  brinmar::Result<DraftResult> ReplyAll(const std::string&, const std::string&, const std::string&,
                                        const std::vector<std::string>&) override;
  brinmar::Result<std::vector<std::string>> SaveAttachments(const std::string&, const std::string&,
                                                            const std::vector<std::string>&,
                                                            const std::string&) override;
  BridgeStatus status(bool) override;

 private:
  std::string reason_;  // "newOutlook", "noOutlook" or "mock"
  Opener open_;
};

}  // namespace brinmar::docs
