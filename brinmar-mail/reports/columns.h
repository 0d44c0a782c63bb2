#pragma once
// The column model of a read table (a source's or a ship folder's) and the compared forms of
// its keys.

#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace brinmar {

// One column of a mapping: the header as the table gives it and its field key ("" unused).
struct SrcCol {
  std::string head, field;
};
BRINMAR_JSON(SrcCol, head, field)

// The words of s split at Unicode white space, bytes as written.
std::vector<std::string> wsWords(std::string_view s);

// A header in its compared form: trimmed, lower case, every run of characters other than
// a-z, а-я, digits, the apostrophe and the blank one blank, blanks collapsed.
std::string normHead(std::string_view s);

// One field of a table kind and its header names.
struct srcField {
  std::string key;
  std::vector<std::string> head;
};
// The field key each header takes (exact names first, then names over 5 bytes inside the
// header), "" for none; each field at most once. In the second pass a header that names a date
// outside the matched name ("date", "issue", "expir…", "valid", "дата", "срок") goes only to a
// date field or the survey window.
std::vector<std::string> srcMatch(const std::vector<std::string>& headers,
                                  const std::vector<srcField>& defs);

// Letters and digits only (any script), lower case.
std::string keyNorm(std::string_view s);
// The compared form of a document number: keyNorm, empty for placeholders, 3 characters or
// fewer, zeros only, and a text that reads as a date.
std::string docKey(std::string_view s);
// The words of both name parts through keyNorm, sorted, joined by one blank.
std::string nameSetKey(std::string_view family, std::string_view given);

}  // namespace brinmar
