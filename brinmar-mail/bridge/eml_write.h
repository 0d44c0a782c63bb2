#pragma once
// The program's own .eml writer, reply drafts for mail files, reply text in
// HTML bodies, and the mail application's file names.

#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "platform/mail_file.h"
#include "platform/mime.h"
#include "platform/names.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

// The draft as a complete RFC 5322 message (CR LF line ends), marked unsent
// ("X-Unsent: 1") and without a sender; `when` gives the Date header. Every
// header value is stripped of control characters, so no stored value can add
// a header line. Fails with "attach_missing" (detail: the file's base name)
// when an attachment cannot be read; nothing is given back then.
[[nodiscard]] Result<std::string> BuildEML(const Time& when, const Draft& d);

// One header value for a list of address texts: parsed entries in standard
// form, unparsable ones as typed (outer white space removed), empty ones dropped,
// joined by ", ".
std::string addrList(const std::vector<std::string>& list);

// A reply-all draft of `item` with `text` above the quoted mail; `self` (the
// user's own address) is left out of the recipients.
Draft replyDraft(const MailItem& item, std::string_view text, std::string_view self);

// safeFileName with at most 80 characters and "draft" when nothing is left.
std::string safeName(std::string_view s);

// freePath, or empty when all of numberedPath(dir, name, 1…999) are taken.
std::string uniquePath(std::string_view dir, std::string_view name);

}  // namespace brinmar
