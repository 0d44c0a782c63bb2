#pragma once
// Unicode text helpers over ICU: case, white space, UTF-8 repair, charsets.
// Every function takes and returns UTF-8; none depends on the process locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brinmar {

// Full Unicode lower/upper case (root locale).
std::string toLower(std::string_view s);
std::string toUpper(std::string_view s);
// ASCII-only lower case, for protocol tokens (header names, extensions, hosts).
std::string asciiLower(std::string_view s);
// Whether a and b are equal ignoring ASCII letter case only.
bool equalFoldASCII(std::string_view a, std::string_view b);
// Whether a and b are equal under simple Unicode case folding.
bool equalFold(std::string_view a, std::string_view b);

// Unicode white space removed at both ends (as Go's strings.TrimSpace).
std::string_view trimSpace(std::string_view s);
bool isUnicodeSpace(char32_t c);

// Whether s is valid UTF-8.
bool validUTF8(std::string_view s);
// s with every invalid byte sequence replaced by U+FFFD.
std::string fixUTF8(std::string_view s);

// Decodes one code point at s[i]; advances i. Invalid bytes give U+FFFD and advance by one.
char32_t nextRune(std::string_view s, size_t& i);
void appendRune(std::string& out, char32_t c);
std::u32string toRunes(std::string_view s);
std::string fromRunes(std::u32string_view s);
// Number of code points.
size_t runeCount(std::string_view s);
// At most n code points of s (cut on a character boundary).
std::string_view firstRunes(std::string_view s, size_t n);

// Bytes in the named charset (MIME/WHATWG label, any case) converted to UTF-8;
// nullopt when the charset is unknown. Undecodable bytes become U+FFFD.
std::optional<std::string> toUTF8(std::string_view bytes, std::string_view charset);

// NFC / NFKC normalisation.
std::string nfc(std::string_view s);
std::string nfkc(std::string_view s);
// NFD normalisation (canonical decomposition).
std::string nfd(std::string_view s);

// Unicode character classes: general category L*, Nd, Mn; script Han.
bool isLetter(char32_t c);
bool isDecimalDigit(char32_t c);
bool isNonspacingMark(char32_t c);
bool isHan(char32_t c);

// s as a double-quoted literal the way Go's %q writes it: `"` and `\` escaped,
// control and non-printable characters as \n, \t, \xff, \u00a0 …, invalid bytes as \xNN.
std::string quoteGo(std::string_view s);

// s for HTML text and attribute values: & ' < > " as &amp; &#39; &lt; &gt; &#34;.
std::string htmlEscape(std::string_view s);

// s for XML character data and attribute values: & < > " ' and tab, LF, CR as references;
// a character XML does not allow, or an invalid byte, becomes U+FFFD.
std::string xmlEscape(std::string_view s);

// s as a URL query value, as browsers and Go write forms: unreserved ASCII bytes kept,
// a blank as "+", every other byte as %XX.
std::string queryEscape(std::string_view s);

// A byte count for people: "1023 B", "1 KB", "1.0 MB", "1.5 GB" (powers of 1024).
std::string humanSize(int64_t n);

// The hexadecimal digit of v (0-15), lower case unless `upper`.
char hexDigit(unsigned v, bool upper = false);
// The value (0-15) of the hexadecimal digit c in either case; -1 for any other character.
int hexValue(char c);
// Two hexadecimal digits per byte of `bytes`, lower case unless `upper`.
std::string hexEncode(std::string_view bytes, bool upper = false);
// "%XX" with upper-case digits for the byte c, as percent-encodings write it.
void appendPercent(std::string& out, unsigned char c);

// The parts with sep between them; sep is only put after text, so empty leading parts add none.
std::string joined(const std::vector<std::string>& v, std::string_view sep);

}  // namespace brinmar
