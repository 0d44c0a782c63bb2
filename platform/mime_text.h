#pragma once
// Text of mail headers: charsets by their web labels, RFC 2047 encoded words,
// mail addresses, and media types with RFC 2231 parameters.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brinmar {

// The encoding a charset label names under the web's encoding labels
// ("cp1251" → "windows-1251", "latin1" → "windows-1252"); nullopt when unknown.
std::optional<std::string_view> encodingForLabel(std::string_view label);

// `bytes` in the named charset as UTF-8. An empty name, "utf-8", "utf8" and
// "us-ascii" keep the bytes; an unknown label keeps them too. Never fails; the
// result may hold invalid UTF-8 when the bytes were kept.
std::string charsetReader(std::string_view bytes, std::string_view charset);

// Base64 of a mail part, read leniently as Python's email reads it: every
// character outside the alphabet (blanks, line ends, signs, letters of another
// alphabet) is passed over; padding ends the data where it completes a group and
// is passed over elsewhere; a last incomplete group gives its whole bytes.
std::string base64Lenient(std::string_view in);
// The number of alphabet characters base64Lenient reads from `in`: its bytes are
// n / 4 * 3 and 1 or 2 more for a rest of 2 or 3; a rest of 1 is no base64.
size_t base64Chars(std::string_view in);

// A header text with its RFC 2047 encoded words decoded (utf-8 and iso-8859-1
// directly, other charsets through charsetReader); malformed words stay as they are, and
// with `keepUnknown` so do words in a charset the web's labels do not name.
std::string wordDec(std::string_view header, bool keepUnknown = false);

// `text` as B-encoded utf-8 words of at most 45 bytes each, never splitting a
// character, separated by single blanks.
std::string encodeWords(std::string_view text);

// `s` without CR, LF and the other control characters (C0 except tab, DEL, C1):
// a header value that can never add a header line.
std::string headerSafe(std::string_view s);

struct MailAddr {
  std::string name;
  std::string addr;  // local@domain, the local part unquoted
};

// One address ("Name <a@b>", "a@b", "a@b (Name)"); nullopt when `s` is not
// exactly one address. `decode` decodes encoded words in display names.
std::optional<MailAddr> parseAddress(std::string_view s, bool decode);
// A comma-separated address list (groups flattened); nullopt when it does not parse.
std::optional<std::vector<MailAddr>> parseAddressList(std::string_view s, bool decode);
// The first address at the start of `s`, whatever follows it ("a@x b@y" gives a@x);
// nullopt when `s` does not begin with one.
std::optional<MailAddr> parseFirstAddress(std::string_view s, bool decode);
// The header form: the bare address without a name; else the name as a quoted
// string (printable ASCII) or encoded words, then the address in angle brackets.
std::string formatAddress(const MailAddr& a);

struct MediaType {
  std::string type;                           // lower case; empty when unreadable
  std::map<std::string, std::string> params;  // lower-case keys, RFC 2231 forms decoded
};
// A Content-Type or Content-Disposition value, read leniently: malformed
// parameters are passed over.
MediaType parseMediaType(std::string_view v);
// "; key=value" with the value as a token, a quoted string, or (outside
// printable ASCII) the RFC 2231 form key*=utf-8''%XX.
std::string formatParam(std::string_view key, std::string_view value);

}  // namespace brinmar
