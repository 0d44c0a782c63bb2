#pragma once
// The .eml reader: one RFC 5322 mail file into a MailItem, and the text
// helpers it shares with the .msg reader.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/bridge.h"
#include "platform/mail_file.h"
#include "platform/mime_text.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

// The mail file as a MailItem: folder and source "file", never id, store,
// unread or noBody. Only an empty file fails ("eml_bad", nothing to read); a broken
// body gives whatever text could be read. Texts are valid UTF-8.
[[nodiscard]] Result<MailItem> ParseEML(std::string_view bytes);
// ParseEML that also gives, when `attachSizes` is not null, the size in bytes of
// each listed attachment (its content with the transfer encoding undone), in
// the order of the item's attach.
[[nodiscard]] Result<MailItem> ParseEMLSized(std::string_view bytes,
                                             std::vector<int64_t>* attachSizes);

// The text of one MIME part: transfer encoding undone, charset converted to
// UTF-8, at most 4 MiB, CR LF made LF. A text declared base64 that is no base64
// (written text: signs or blanks between words) is kept as it stands.
std::string decodePart(std::string_view body, std::string_view encoding, const MediaType& type);

// Plain text of an HTML text: breaks and block ends as lines, tags, scripts,
// styles and the head removed, character references decoded, blanks collapsed.
std::string htmlToText(std::string_view html);

}  // namespace brinmar
