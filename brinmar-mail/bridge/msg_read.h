#pragma once
// The .msg reader: the top-level message of an Outlook item file (an OLE
// compound file of MAPI property streams) into a MailItem.

#include <string>
#include <string_view>

#include "bridge/bridge.h"
#include "platform/result.h"

namespace brinmar {

// The mail file as a MailItem (folder and source "file"): subject, sender,
// display To/Cc, message id, body, times, importance, unread, bulk and the
// attachments' long names. 8-bit strings are decoded by the message's code
// page, else its locale, else kept when valid UTF-8 and read as windows-1252
// otherwise. Fails with "msg_bad": the reader's text for a file that is not a
// compound file, "corrupt file" for a damaged one.
[[nodiscard]] Result<MailItem> ParseMSG(std::string_view bytes);

// UTF-16LE bytes as UTF-8: surrogate pairs joined, lone surrogates replaced, a
// last odd byte and trailing NUL characters dropped.
std::string utf16le(std::string_view bytes);

}  // namespace brinmar
