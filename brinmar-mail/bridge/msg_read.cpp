#include "bridge/msg_read.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>

#include <cstdint>
#include <map>
#include <memory>

#include "bridge/eml_read.h"
#include "bridge/mime_text.h"
#include "core/addrs.h"
#include "core/clock.h"
#include "platform/mime.h"
#include "platform/text.h"
#include "platform/tz.h"

namespace brinmar {
namespace {

constexpr size_t kPropStreamCap = 1 << 20;
constexpr size_t kValueCap = 4 << 20;
constexpr size_t kAttachNameCap = 4096;
constexpr size_t kBodyRunes = 20000;

constexpr uint16_t kUnicode = 0x001F;
constexpr uint16_t kLong = 0x0003;
constexpr uint16_t kTime = 0x0040;

// FILETIME of 1970-01-01 and of the last instant of 9999 (JSON times stop there).
constexpr int64_t kUnixEpochFT = 116444736000000000LL;
constexpr int64_t kYear10000FT = 2650467744000000000LL;

struct Unref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
using Input = std::unique_ptr<GsfInput, Unref>;
using Infile = std::unique_ptr<GsfInfile, Unref>;

struct Prop {
  uint16_t type = 0;
  std::string data;
};

// What names one attachment, and its size.
struct Attachment {
  Prop longName, shortName, displayName, mimeTag, subject;  // subject: of an embedded message
  bool embedded = false;
  int64_t size = -1;  // of its data stream; -1 when it has none
  std::string props;  // its property stream
};

struct Collected {
  std::string props;  // the property stream
  std::map<uint16_t, Prop> values;
  std::vector<Attachment> attachments;  // in the order met
};

// At most `cap` bytes of a stream; nullopt when the reader fails.
std::optional<std::string> readStream(GsfInput* in, size_t cap) {
  const gsf_off_t size = gsf_input_size(in);
  if (size < 0) return std::nullopt;
  const size_t n = std::min<size_t>(size_t(size), cap);
  std::string out(n, '\0');
  size_t done = 0;
  while (done < n) {
    const size_t chunk = std::min<size_t>(n - done, 1 << 16);
    if (!gsf_input_read(in, chunk, reinterpret_cast<guint8*>(out.data() + done)))
      return std::nullopt;
    done += chunk;
  }
  return out;
}

bool hex4(std::string_view s, uint16_t& out) {
  if (s.size() != 4) return false;
  uint16_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return false;
    }
    v = uint16_t(v * 16 + d);
  }
  out = v;
  return true;
}

bool isStorage(GsfInput* in) {
  return GSF_IS_INFILE(in) && gsf_infile_num_children(GSF_INFILE(in)) >= 0;
}

// The id and type of a property stream's name ("__substg1.0_IIIITTTT…").
bool propName(std::string_view name, uint16_t& id, uint16_t& type) {
  return name.starts_with("__substg1.0_") && name.size() >= 20 && hex4(name.substr(12, 4), id) &&
         hex4(name.substr(16, 4), type);
}

// The subject of an embedded message (its storage `msg`); false when a damaged
// entry breaks the reader.
bool embeddedSubject(GsfInfile* msg, Prop& subject) {
  const int n = gsf_infile_num_children(msg);
  for (int i = 0; i < n; ++i) {
    Input s(gsf_infile_child_by_index(msg, i));
    if (!s) return false;
    const char* raw = gsf_input_name(s.get());
    uint16_t id = 0, type = 0;
    if (isStorage(s.get()) || !propName(raw ? raw : "", id, type) || id != 0x0037) continue;
    auto data = readStream(s.get(), kAttachNameCap);
    if (!data) return false;
    subject = {type, std::move(*data)};
  }
  return true;
}

// One attachment storage: its names, its data stream's size (never its
// content) and its property stream; false when a damaged entry breaks the reader.
bool collectAttachment(GsfInfile* att, Attachment& a) {
  const int m = gsf_infile_num_children(att);
  for (int k = 0; k < m; ++k) {
    Input s(gsf_infile_child_by_index(att, k));
    if (!s) return false;
    const char* sraw = gsf_input_name(s.get());
    const std::string_view sname = sraw ? sraw : "";
    if (sname == "__properties_version1.0" && !isStorage(s.get())) {
      auto data = readStream(s.get(), kAttachNameCap);
      if (!data) return false;
      a.props = std::move(*data);
      continue;
    }
    uint16_t id = 0, type = 0;
    if (!propName(sname, id, type)) continue;
    if (id == 0x3701) {
      if (isStorage(s.get())) {
        a.embedded = true;
        if (!embeddedSubject(GSF_INFILE(s.get()), a.subject)) return false;
      } else {
        a.size = gsf_input_size(s.get());
      }
      continue;
    }
    Prop* slot = id == 0x3707   ? &a.longName
                 : id == 0x3704 ? &a.shortName
                 : id == 0x3001 ? &a.displayName
                 : id == 0x370E ? &a.mimeTag
                                : nullptr;
    if (!slot || isStorage(s.get())) continue;
    auto data = readStream(s.get(), kAttachNameCap);
    if (!data) return false;
    *slot = {type, std::move(*data)};
  }
  return true;
}

// The streams the reader needs: the root's property streams, and the names of
// the attachments directly below the root (embedded messages are read only for
// their subject). nullopt when a damaged entry breaks the reader.
std::optional<Collected> collect(GsfInfile* root) {
  Collected c;
  const int n = gsf_infile_num_children(root);
  for (int i = 0; i < n; ++i) {
    Input child(gsf_infile_child_by_index(root, i));
    if (!child) return std::nullopt;
    const char* raw = gsf_input_name(child.get());
    const std::string_view name = raw ? raw : "";
    if (isStorage(child.get())) {
      if (!name.starts_with("__attach_version1.0_")) continue;
      Attachment a;
      if (!collectAttachment(GSF_INFILE(child.get()), a)) return std::nullopt;
      c.attachments.push_back(std::move(a));
      continue;
    }
    uint16_t id = 0, type = 0;
    if (name == "__properties_version1.0") {
      auto data = readStream(child.get(), kPropStreamCap);
      if (!data) return std::nullopt;
      c.props = std::move(*data);
    } else if (propName(name, id, type)) {
      auto data = readStream(child.get(), kValueCap);
      if (!data) return std::nullopt;
      c.values[id] = {type, std::move(*data)};
    }
  }
  return c;
}

uint64_t le(std::string_view s, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The charset label of a Windows code page; empty when this reader knows none.
std::string_view codePageLabel(uint32_t cp) {
  static const std::map<uint32_t, std::string_view> kPages = {
      {866, "ibm866"},        {874, "windows-874"},      {932, "shift_jis"},
      {936, "gbk"},           {949, "euc-kr"},           {950, "big5"},
      {1250, "windows-1250"}, {1251, "windows-1251"},    {1252, "windows-1252"},
      {1253, "windows-1253"}, {1254, "windows-1254"},    {1255, "windows-1255"},
      {1256, "windows-1256"}, {1257, "windows-1257"},    {1258, "windows-1258"},
      {10000, "macintosh"},   {10007, "x-mac-cyrillic"}, {20127, "us-ascii"},
      {20866, "koi8-r"},      {21866, "koi8-u"},         {28591, "iso-8859-1"},
      {28592, "iso-8859-2"},  {28593, "iso-8859-3"},     {28594, "iso-8859-4"},
      {28595, "iso-8859-5"},  {28596, "iso-8859-6"},     {28597, "iso-8859-7"},
      {28598, "iso-8859-8"},  {28599, "iso-8859-9"},     {28603, "iso-8859-13"},
      {28605, "iso-8859-15"}, {50220, "iso-2022-jp"},    {51932, "euc-jp"},
      {54936, "gb18030"},     {65001, "utf-8"},
  };
  auto it = kPages.find(cp);
  return it == kPages.end() ? std::string_view{} : it->second;
}

// The Windows code page of a locale (by its primary language); 0 when unknown.
uint32_t localeCodePage(uint32_t lcid) {
  const uint32_t lang = lcid & 0x3FF;
  switch (lcid & 0xFFFF) {  // languages written in more than one script
    case 0x0C1A:
    case 0x1C1A:
    case 0x281A:
    case 0x301A:  // Serbian (Cyrillic)
    case 0x201A:  // Bosnian (Cyrillic)
    case 0x082C:  // Azerbaijani (Cyrillic)
    case 0x0843:  // Uzbek (Cyrillic)
    case 0x0450:  // Mongolian (Cyrillic)
      return 1251;
    case 0x0404:
    case 0x0C04:
    case 0x1404:  // Chinese (Traditional)
      return 950;
    default:
      break;
  }
  switch (lang) {
    case 0x19:  // Russian
    case 0x22:  // Ukrainian
    case 0x23:  // Belarusian
    case 0x02:  // Bulgarian
    case 0x2F:  // Macedonian
    case 0x3F:  // Kazakh
    case 0x40:  // Kyrgyz
    case 0x44:  // Tatar
    case 0x6D:  // Bashkir
    case 0x85:  // Yakut
    case 0x28:  // Tajik
      return 1251;
    case 0x05:  // Czech
    case 0x0E:  // Hungarian
    case 0x15:  // Polish
    case 0x18:  // Romanian
    case 0x1A:  // Croatian, Serbian and Bosnian (Latin)
    case 0x1B:  // Slovak
    case 0x24:  // Slovenian
    case 0x1C:  // Albanian
      return 1250;
    case 0x08:  // Greek
      return 1253;
    case 0x1F:  // Turkish
    case 0x2C:  // Azerbaijani (Latin)
    case 0x43:  // Uzbek (Latin)
      return 1254;
    case 0x0D:  // Hebrew
      return 1255;
    case 0x01:  // Arabic
    case 0x20:  // Urdu
    case 0x29:  // Persian
      return 1256;
    case 0x25:  // Estonian
    case 0x26:  // Latvian
    case 0x27:  // Lithuanian
      return 1257;
    case 0x2A:  // Vietnamese
      return 1258;
    case 0x1E:  // Thai
      return 874;
    case 0x11:  // Japanese
      return 932;
    case 0x04:  // Chinese (Simplified)
      return 936;
    case 0x12:  // Korean
      return 949;
    case 0x03:  // Catalan
    case 0x06:  // Danish
    case 0x07:  // German
    case 0x09:  // English
    case 0x0A:  // Spanish
    case 0x0B:  // Finnish
    case 0x0C:  // French
    case 0x0F:  // Icelandic
    case 0x10:  // Italian
    case 0x13:  // Dutch
    case 0x14:  // Norwegian
    case 0x16:  // Portuguese
    case 0x1D:  // Swedish
    case 0x21:  // Indonesian
    case 0x2D:  // Basque
    case 0x36:  // Afrikaans
    case 0x38:  // Faroese
    case 0x3E:  // Malay
    case 0x41:  // Swahili
    case 0x56:  // Galician
      return 1252;
    default:
      return 0;
  }
}

// How the message's 8-bit strings are decoded. The message's code page first
// (the HTML body: the internet code page first); a code page that says UTF-8
// over bytes that are not UTF-8 is passed over, and an internet code page of
// UTF-8 over UTF-8 bytes is taken. Then the locale's code page:
// Cyrillic as it stands, any other only for bytes that are not UTF-8. Then the
// internet code page, then UTF-8 when valid, else windows-1252.
struct CodePages {
  uint32_t message = 0, internet = 0, locale = 0;

  std::string decode(std::string_view bytes, bool html = false) const {
    std::optional<bool> valid;  // whether the bytes are UTF-8, checked when asked
    auto utf8 = [&] {
      if (!valid) valid = validUTF8(bytes);
      return *valid;
    };
    std::optional<std::string> out;
    auto by = [&](uint32_t cp) {
      const std::string_view label = cp ? codePageLabel(cp) : std::string_view{};
      if (label.empty() || out || (label == "utf-8" && !utf8())) return;
      out = fixUTF8(charsetReader(bytes, label));
    };
    by(html ? internet : message);
    by(html ? message : 0);
    if (codePageLabel(internet) == "utf-8") by(internet);
    if (out) return *out;
    if (const uint32_t cp = localeCodePage(locale); cp == 1251 || (cp && !utf8())) by(cp);
    by(internet);
    if (out) return *out;
    if (utf8()) return std::string(bytes);
    return fixUTF8(charsetReader(bytes, "windows-1252"));
  }
};

std::string_view trimNULs(std::string_view s) {
  while (!s.empty() && s.back() == '\0') s.remove_suffix(1);
  return s;
}

std::optional<Time> fromFiletime(uint64_t ft) {
  const int64_t v = int64_t(ft);
  if (v < kUnixEpochFT || v >= kYear10000FT) return std::nullopt;
  const int64_t micros = (v - kUnixEpochFT) / 10;
  return Time{SysMicros(Micros(micros)), 0}.in(localOffsetMin());
}

// An attachment's name: its long file name; an embedded message by its subject
// (else its display name) with ".msg"; else the short file name, the display
// name, or "attachment" with the extension of its media type.
template <class Text>
std::string attachmentName(const Attachment& a, const Text& text) {
  if (std::string n = text(a.longName); !n.empty()) return n;
  if (a.embedded) {
    std::string n = text(a.subject);
    if (n.empty()) n = text(a.displayName);
    if (n.empty()) n = "attachment";
    return asciiLower(n).ends_with(".msg") ? n : n + ".msg";
  }
  for (const Prop* p : {&a.shortName, &a.displayName})
    if (std::string n = text(*p); !n.empty()) return n;
  return "attachment" + extByMime(text(a.mimeTag));
}

// An attachment's size: of its data stream, else the size it gives itself
// (0x0E20, an embedded message's), else 0.
int64_t attachmentSize(const Attachment& a) {
  if (a.size >= 0) return a.size;
  // An attachment's property stream: a header of 8 bytes, then entries of 16.
  for (size_t off = 8; off + 16 <= a.props.size(); off += 16) {
    const uint32_t tag = uint32_t(le(a.props, off, 4));
    if (tag == (0x0E20u << 16 | kLong)) return int64_t(uint32_t(le(a.props, off + 8, 4)));
  }
  return 0;
}

MailItem fill(const Collected& c, size_t fileSize, std::vector<int64_t>* sizes) {
  MailItem m{.folder = "file", .importance = 1, .source = "file"};

  // Fixed properties: entries of 16 bytes after a header of 32.
  CodePages cps;
  struct Fixed {
    uint16_t id, type;
    uint64_t value;
  };
  std::vector<Fixed> fixed;
  for (size_t off = 32; c.props.size() > 32 && off + 16 <= c.props.size(); off += 16) {
    const uint32_t tag = uint32_t(le(c.props, off, 4));
    fixed.push_back({uint16_t(tag >> 16), uint16_t(tag & 0xFFFF), le(c.props, off + 8, 8)});
  }
  for (const Fixed& f : fixed) {
    if (f.type != kLong) continue;
    if (f.id == 0x3FFD) cps.message = uint32_t(f.value);
    if (f.id == 0x3FDE) cps.internet = uint32_t(f.value);
    if (f.id == 0x3FF1) cps.locale = uint32_t(f.value);
  }

  auto text = [&](const Prop& p) -> std::string {
    if (p.type == kUnicode) return utf16le(p.data);
    return cps.decode(trimNULs(p.data));
  };
  auto str = [&](uint16_t id) -> std::string {
    auto it = c.values.find(id);
    return it == c.values.end() ? std::string() : text(it->second);
  };

  m.subject = str(0x0037);
  m.senderName = str(0x0C1A);
  m.senderAddr = str(0x5D01);
  if (m.senderAddr.find('@') == std::string::npos) {
    const std::string alt = str(0x0C1F);
    if (alt.find('@') != std::string::npos) m.senderAddr = alt;
  }
  m.to = str(0x0E04);
  m.cc = str(0x0E03);
  m.messageId = str(0x1035);

  std::string body = str(0x1000);
  if (body.empty()) {
    if (auto h = c.values.find(0x1013); h != c.values.end()) {
      // The HTML body is stored in the internet code page.
      const std::string html = h->second.type == kUnicode
                                   ? utf16le(h->second.data)
                                   : cps.decode(trimNULs(h->second.data), true);
      body = htmlToText(html);
    }
  }
  m.body = std::string(firstRunes(crlfToLF(body), kBodyRunes));

  const std::string headers = str(0x007D);
  if (!headers.empty()) {
    const std::string lower = asciiLower(headers);
    m.bulk = lower.find("\nlist-unsubscribe:") != std::string::npos ||
             lower.find("\nprecedence: bulk") != std::string::npos ||
             lower.find("\nauto-submitted: auto") != std::string::npos;
    if (m.senderAddr.empty()) {
      size_t pos = 0;
      while (pos <= headers.size()) {
        const size_t nl = std::min(headers.find('\n', pos), headers.size());
        const std::string_view line = std::string_view(headers).substr(pos, nl - pos);
        if (asciiLower(line.substr(0, 5)) == "from:") {
          auto found = splitAddrs(line.substr(5));
          if (!found.empty()) m.senderAddr = found[0];
        }
        if (nl == headers.size()) break;
        pos = nl + 1;
      }
    }
  }

  std::optional<Time> created;
  for (const Fixed& f : fixed) {
    if (f.type == kTime && f.id == 0x3007) {
      created = fromFiletime(f.value);
    } else if (f.type == kTime && f.id == 0x0E06) {
      if (auto t = fromFiletime(f.value)) m.received = *t;
    } else if (f.type == kTime && f.id == 0x0039) {
      if (auto t = fromFiletime(f.value); t && m.received.isZero()) m.received = *t;
    } else if (f.type == kLong && f.id == 0x0017) {
      if (uint32_t(f.value) == 2) m.importance = 2;
    } else if (f.type == kLong && f.id == 0x0E07) {
      m.unread = (f.value & 1) == 0;
    }
  }
  // The creation time only when the mail tells no other.
  if (m.received.isZero() && created) m.received = *created;

  for (const Attachment& a : c.attachments) {
    m.attach.push_back(attachmentName(a, text));
    if (sizes) sizes->push_back(attachmentSize(a));
  }
  m.size = int64_t(fileSize);
  return m;
}

}  // namespace

std::string utf16le(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const size_t n = bytes.size() / 2;
  auto unit = [&](size_t i) { return char16_t(le(bytes, 2 * i, 2)); };
  for (size_t i = 0; i < n; ++i) {
    const char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      const char16_t v = unit(i + 1);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        appendRune(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(v) - 0xDC00));
        ++i;
        continue;
      }
    }
    appendRune(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : char32_t(u));
  }
  while (!out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

Result<MailItem> ParseMSGSized(std::string_view bytes, std::vector<int64_t>* attachSizes) {
  // A damaged file makes the library complain on standard error; its failure
  // reaches the caller as "msg_bad" instead.
  static const bool kQuiet = [] {
    for (const char* domain : {"libgsf", "libgsf:msole"})
      g_log_set_handler(
          domain, GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL),
          [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    return true;
  }();
  (void)kQuiet;
  Input in(gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                                gsf_off_t(bytes.size()), FALSE));
  if (!in) return fail("msg_bad", "empty file");
  GError* err = nullptr;
  Infile root(gsf_infile_msole_new(in.get(), &err));
  if (!root) {
    std::string detail = err && err->message ? err->message : "not a compound file";
    if (err) g_error_free(err);
    return fail("msg_bad", detail);
  }
  try {
    auto c = collect(root.get());
    if (!c) return fail("msg_bad", "corrupt file");
    if (attachSizes) attachSizes->clear();
    return fill(*c, bytes.size(), attachSizes);
  } catch (const std::exception&) {  // allocation failures of a hostile file
    return fail("msg_bad", "corrupt file");
  }
}

Result<MailItem> ParseMSG(std::string_view bytes) { return ParseMSGSized(bytes, nullptr); }

}  // namespace brinmar
