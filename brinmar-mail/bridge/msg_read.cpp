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

struct Collected {
  std::string props;  // the property stream
  std::map<uint16_t, Prop> values;
  std::vector<Prop> attachNames;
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

// The streams the reader needs: the root's property streams, and the long
// names of attachments directly below the root (embedded messages are not read).
// nullopt when a damaged entry breaks the reader.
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
      GsfInfile* att = GSF_INFILE(child.get());
      const int m = gsf_infile_num_children(att);
      for (int k = 0; k < m; ++k) {
        Input s(gsf_infile_child_by_index(att, k));
        if (!s) return std::nullopt;
        const char* sraw = gsf_input_name(s.get());
        const std::string_view sname = sraw ? sraw : "";
        uint16_t type = 0;
        if (isStorage(s.get()) || !sname.starts_with("__substg1.0_3707") || sname.size() < 20 ||
            !hex4(sname.substr(16, 4), type))
          continue;
        auto data = readStream(s.get(), kAttachNameCap);
        if (!data) return std::nullopt;
        c.attachNames.push_back({type, std::move(*data)});
      }
      continue;
    }
    if (name == "__properties_version1.0") {
      auto data = readStream(child.get(), kPropStreamCap);
      if (!data) return std::nullopt;
      c.props = std::move(*data);
    } else if (name.starts_with("__substg1.0_") && name.size() >= 20) {
      uint16_t id = 0, type = 0;
      if (!hex4(name.substr(12, 4), id) || !hex4(name.substr(16, 4), type)) continue;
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

// Locales whose Windows code page is windows-1251.
bool cyrillicLocale(uint32_t lcid) {
  switch (lcid & 0xFFFF) {
    case 0x0419:
    case 0x0819:  // Russian
    case 0x0422:  // Ukrainian
    case 0x0423:  // Belarusian
    case 0x0402:  // Bulgarian
    case 0x042F:  // Macedonian
    case 0x043F:  // Kazakh
    case 0x0440:  // Kyrgyz
    case 0x0444:  // Tatar
    case 0x0450:  // Mongolian (Cyrillic)
    case 0x046D:  // Bashkir
    case 0x0485:  // Yakut
    case 0x0428:  // Tajik
    case 0x082C:  // Azerbaijani (Cyrillic)
    case 0x0843:  // Uzbek (Cyrillic)
    case 0x0C1A:
    case 0x1C1A:
    case 0x281A:
    case 0x301A:  // Serbian (Cyrillic)
    case 0x201A:  // Bosnian (Cyrillic)
    case 0x0019:
    case 0x0022:
    case 0x0023:  // neutral Russian, Ukrainian, Belarusian
      return true;
    default:
      return false;
  }
}

// How the message's 8-bit strings are decoded.
struct CodePages {
  uint32_t message = 0, internet = 0, locale = 0;

  std::string decode(std::string_view bytes, bool internetFirst = false) const {
    for (uint32_t cp :
         internetFirst ? std::array{internet, message} : std::array{message, internet}) {
      if (!cp) continue;
      const std::string_view label = codePageLabel(cp);
      if (!label.empty()) return fixUTF8(charsetReader(bytes, label));
    }
    if (locale && cyrillicLocale(locale)) return fixUTF8(charsetReader(bytes, "windows-1251"));
    if (validUTF8(bytes)) return std::string(bytes);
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

MailItem fill(const Collected& c, size_t fileSize) {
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

  auto str = [&](uint16_t id) -> std::string {
    auto it = c.values.find(id);
    if (it == c.values.end()) return {};
    if (it->second.type == kUnicode) return utf16le(it->second.data);
    return cps.decode(trimNULs(it->second.data));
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

  for (const Fixed& f : fixed) {
    if (f.type == kTime && f.id == 0x0E06) {
      if (auto t = fromFiletime(f.value)) m.received = *t;
    } else if (f.type == kTime && f.id == 0x0039) {
      if (auto t = fromFiletime(f.value); t && m.received.isZero()) m.received = *t;
    } else if (f.type == kLong && f.id == 0x0017) {
      if (uint32_t(f.value) == 2) m.importance = 2;
    } else if (f.type == kLong && f.id == 0x0E07) {
      m.unread = (f.value & 1) == 0;
    }
  }

  for (const Prop& a : c.attachNames) {
    std::string name = a.type == kUnicode ? utf16le(a.data) : cps.decode(trimNULs(a.data));
    if (!name.empty()) m.attach.push_back(std::move(name));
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

Result<MailItem> ParseMSG(std::string_view bytes) {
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
    return fill(*c, bytes.size());
  } catch (const std::exception&) {  // allocation failures of a hostile file
    return fail("msg_bad", "corrupt file");
  }
}

}  // namespace brinmar
