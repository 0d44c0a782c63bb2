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
#include "bridge/mime_text.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

// A header block: fields in file order, names as written.
struct MailHeader {
  std::vector<std::pair<std::string, std::string>> fields;
  // The first field of that name (any letter case), or empty.
  std::string get(std::string_view name) const;
  bool has(std::string_view name) const;
};

// Reads the header block at the start of `data` (CR LF or LF line ends, folded
// lines joined) and gives it with the offset of the body: after the first empty
// line, else at the first line that is neither a header line nor a
// continuation, else at the end. An mbox envelope line ("From …"), a line
// without a field name and a continuation before the first field are passed
// over. Fails only on empty data.
[[nodiscard]] Result<std::pair<MailHeader, size_t>> readHeader(std::string_view data);

// An RFC 5322 date ("Fri, 14 Mar 2025 09:30:00 +0400") with its own offset.
std::optional<Time> parseMailDate(std::string_view s);

// The mail file as a MailItem: folder and source "file", never id, store,
// unread or noBody. Only an empty file fails ("eml_bad", nothing to read); a broken
// body gives whatever text could be read. Texts are valid UTF-8.
[[nodiscard]] Result<MailItem> ParseEML(std::string_view bytes);
// ParseEML that also gives, when `attachSizes` is not null, the size in bytes of
// each listed attachment (its content with the transfer encoding undone), in
// the order of the item's attach.
[[nodiscard]] Result<MailItem> ParseEMLSized(std::string_view bytes,
                                             std::vector<int64_t>* attachSizes);

// s with every CR LF made LF; a lone CR stays.
std::string crlfToLF(std::string_view s);

// The text of one MIME part: transfer encoding undone, charset converted to
// UTF-8, at most 4 MiB, CR LF made LF. A text declared base64 that is no base64
// (written text: signs or blanks between words) is kept as it stands.
std::string decodePart(std::string_view body, std::string_view encoding, const MediaType& type);

// Plain text of an HTML text: breaks and block ends as lines, tags, scripts,
// styles and the head removed, character references decoded, blanks collapsed.
std::string htmlToText(std::string_view html);

}  // namespace brinmar
