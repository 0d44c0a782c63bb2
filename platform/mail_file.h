#pragma once
// Pieces of RFC 5322 mail files that both the mail application and the documents module
// read and write: the header block, dates, quoted-printable, base64 lines, multipart bodies.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/regex.h"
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
// over. Fails only on empty data ("eml_bad", "EOF").
[[nodiscard]] Result<std::pair<MailHeader, size_t>> readHeader(std::string_view data);

// An RFC 5322 date ("Fri, 14 Mar 2025 09:30:00 +0400") with its own offset.
std::optional<Time> parseMailDate(std::string_view s);
// "Fri, 14 Mar 2025 09:30:00 +0400": the instant in its own offset.
std::string rfc5322Date(const Time& t);

// s with every CR LF made LF; a lone CR stays.
std::string crlfToLF(std::string_view s);

// Quoted-printable, read leniently: a malformed escape stays as it is, blanks
// before a line end go, soft breaks join lines.
std::string qpDecode(std::string_view in);
// `text` quoted-printable (CR LF hard breaks, lines of at most 76 characters)
// appended to `w`.
void writeQP(std::string& w, std::string_view text);
// `bytes` in base64 appended to `w` in lines of 76 characters, each ending in
// CR LF; empty content gives one empty line.
void fold76(std::string& w, std::string_view bytes);

// A uuencoded file as Python's email reads a part of transfer encoding
// "x-uuencode": the lines after the first "begin <octal mode> <name>" line up to
// the "end" line or the end of the text, each giving the bytes its length
// character counts (a missing character reads as zero, what follows them is
// passed over). nullopt without a begin line, at an empty line before the end,
// or with a character outside the encoding's where bytes are read.
std::optional<std::string> uuDecode(std::string_view text);
// Whether a transfer encoding names uuencode ("x-uuencode", "uuencode", "uue",
// "x-uue", any letter case).
bool isUUEncoding(std::string_view encoding);

// A uuencoded file written into a plain text: the bytes from its begin line to
// the end of its "end" line, and the file's name.
struct UUBlock {
  size_t from = 0, to = 0;
  std::string name;
};
// The uuencoded files of a plain text in order: a "begin <3 or 4 octal digits>
// <name>" line, then only lines of the encoding's characters whose length fits
// their length character, then an "end" line.
std::vector<UUBlock> uuBlocks(std::string_view text);

// The parts of a multipart body between its "--boundary" lines, in file order,
// each without the line end before the next delimiter. Text before the first
// delimiter is the preamble and no part; the parts end at the closing delimiter
// or at the end of the body. Only line starts are compared with the delimiter.
std::vector<std::string_view> multipartParts(std::string_view body, std::string_view boundary);

// The pattern of a mail address anywhere in a text.
extern const Regex addrRe;

// Every address the pattern of mail addresses finds in a display text, left to
// right; a later spelling of one already found (ignoring letter case) is dropped.
std::vector<std::string> splitAddrs(std::string_view text);

// `htmlBody` with `text` inserted as paragraphs right after the opening body
// tag or the WordSection1 division, else at the front.
std::string insertHTMLBody(std::string_view htmlBody, std::string_view text);

// The first 8 bytes of the SHA-1 of `s` as 16 lower-case hex characters.
std::string shortHash(std::string_view s);

// Files of a sample mail folder larger than this are passed over.
inline constexpr size_t kMockFileMax = 32u << 20;

}  // namespace brinmar
