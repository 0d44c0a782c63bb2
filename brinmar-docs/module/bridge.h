#pragma once
// The documents module's mail bridge: how it reaches the mailbox. Until the bridges land,
// the module has none and reports the mailbox as not installed.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar::docs {

// One mail as a bridge lists it (the mail file readers fill subject, sender, to, cc and,
// for .eml files, received and messageId).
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
  bool agent = false;
  bool taken = false;
  bool unread = false;
  std::string messageId;
};

// A new mail to create.
struct Draft {
  std::string account;
  std::vector<std::string> to;
  std::vector<std::string> cc;
  std::string subject;
  std::string body;
  std::vector<std::string> attach;  // file paths
  std::string inReplyTo;
};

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

class Bridge {
 public:
  virtual ~Bridge() = default;
  // May wait for the mail program; call without the module lock.
  virtual BridgeStatus status(bool refresh) = 0;
  // Stops what the bridge runs; the default has nothing to stop.
  virtual void close() {}
};

// The bridge chosen at start.
std::unique_ptr<Bridge> makeBridge();

}  // namespace brinmar::docs
