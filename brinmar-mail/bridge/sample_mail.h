#pragma once
// The sample mailbox of sample mode: the built-in mails of the demo ship, dated
// relative to the program clock through date tokens, or a folder of mail files
// named by BRINMAR_MOCK_MAIL.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "core/demo.h"
#include "platform/mail_file.h"
#include "platform/time.h"

namespace brinmar {

// One built-in sample mail. Subject and body carry date tokens.
struct mockMsg {
  std::string id;        // unique in its table
  std::string from;      // empty in the sent table
  std::string fromName;  // empty in the sent table
  std::string to, cc;    // addresses separated by "; "
  std::string subject, body;
  double hoursAgo = 0;
  bool unread = false;
  int importance = 0;  // 2 high; 0 not given (normal)
  std::vector<std::string> attach;
  bool noon = false;  // today's noon report: its time and "{NOONDT}" are computed
};

// The built-in tables: 27 received and 14 sent mails.
const std::vector<mockMsg>& mockInbox();
const std::vector<mockMsg>& mockSent();

// Replaces every "{D±n[:form]}" and "{WD±n[:form]}" token: the date of `now` at
// UTC+6 moved by n calendar days ("WD": then off a weekend to the Monday), as
// "02 Jan" (no or another form), "02 Jan 2006" ("full"), "02.01" ("dm") or
// "2 января" ("ru"). Anything else stays as written.
std::string expandDates(std::string_view text, const Time& now);

// The mails of one table for "inbox" or "sent", built for `now`, in table order.
std::vector<MailItem> mockItems(const std::vector<mockMsg>& table, std::string_view folder,
                                const Time& now);

// BRINMAR_MOCK_MAIL trimmed; empty when unset, and always outside sample mode.
std::string mockMailDir();

// Mail files larger than kMockFileMax (platform/mail_file.h) are skipped by mockDirItems.

// The .eml and .msg files (case ignored) directly in <dir>/<folder> and, for
// "inbox", directly in <dir>, newest first. Unreadable, oversized and unparsable
// files are skipped silently.
std::vector<MailItem> mockDirItems(const std::string& dir, std::string_view folder);

// The sender of the newest sent mail of the folder mailbox, else a fixed address.
std::string mockDirAccount(const std::string& dir);

}  // namespace brinmar
