#pragma once
// The documents module's own mail files: .eml drafts written, .eml and Outlook .msg files
// read down to their attachments.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "module/bridge.h"
#include "platform/mail_file.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar::docs {

// At most this many bytes of one MIME part or .msg stream are taken.
inline constexpr size_t kMailPartLimit = 67'108'864;

// One attachment taken out of a mail file. `err` is set when its content could not be
// taken whole: "too_big" (over kMailPartLimit) or "bad_file" (broken transfer encoding);
// `data` is empty then.
struct mailAtt {
  std::string name;
  std::string data;
  std::optional<brinmar::BErr> err;
};

// What a mail file reader gives.
struct MailFile {
  MailItem item;
  std::vector<mailAtt> atts;
};

// The draft as an unsent .eml file (CR LF line ends, multipart/mixed, every header value
// without control characters). Fails "attach_missing" (the file's base name) when an
// attachment cannot be read; nothing is written then.
[[nodiscard]] brinmar::Result<std::string> BuildEML(const brinmar::Time& when, const Draft& d);

// One header value for a list of address texts: each parsed entry in canonical form
// ("Name" <a@b>, <a@b>), an unparsable one trimmed, empty ones dropped; joined by ", ".
std::string addrList(const std::vector<std::string>& list);

// An .eml file's sender, subject, recipients, date, message id and attachments.
// Fails "eml_bad" (the header reader's text) only when no header block can be read.
[[nodiscard]] brinmar::Result<MailFile> parseEMLFull(std::string_view bytes);
// An Outlook .msg file's subject, sender, display To/Cc and file attachments; 8-bit
// strings by the message's code page. Fails "msg_bad": the compound-file reader's text,
// or "corrupt file" when the file broke while its streams were read.
[[nodiscard]] brinmar::Result<MailFile> parseMSGFull(std::string_view bytes);

// Appends the attachments of one MIME entity (its header and raw body), depth first.
void walkMIMEAtt(const brinmar::MailHeader& h, std::string_view body, std::vector<mailAtt>& out,
                 int depth = 0);
// A part's body with its transfer encoding undone ("base64", "quoted-printable", else
// unchanged). Fails "too_big" past kMailPartLimit, "bad_file" for broken base64.
[[nodiscard]] brinmar::Result<std::string> decodeBytes(std::string_view body,
                                                       std::string_view encoding);

}  // namespace brinmar::docs
