#pragma once
// The .msg reader: the top-level message of an Outlook item file (an OLE
// compound file of MAPI property streams) into a MailItem.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "platform/msg_file.h"
#include "platform/result.h"

namespace brinmar {

// The mail file as a MailItem (folder and source "file"): subject, sender,
// display To/Cc, message id, body, times (delivery, else submit, else
// creation), importance, unread, bulk and the attachments' names. 8-bit strings
// are decoded by the message's code page, else its locale's, else kept when
// valid UTF-8 and read as windows-1252 otherwise. Fails with "msg_bad": the reader's text for a
// file that is not a compound file, "corrupt file" for a damaged one.
[[nodiscard]] Result<MailItem> ParseMSG(std::string_view bytes);
// ParseMSG that also gives, when `attachSizes` is not null, the size in bytes of
// each listed attachment (its data stream's, an embedded message's own), in the
// order of the item's attach.
[[nodiscard]] Result<MailItem> ParseMSGSized(std::string_view bytes,
                                             std::vector<int64_t>* attachSizes);

}  // namespace brinmar
