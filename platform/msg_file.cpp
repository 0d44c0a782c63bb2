#include "platform/msg_file.h"

#include <dlfcn.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>

#include <map>
#include <memory>
#include <type_traits>

#include "platform/mime_text.h"
#include "platform/text.h"

namespace brinmar {
namespace {

constexpr uint16_t kLong = 0x0003;

// libgsf and the GLib it stands on, loaded on the first compound file read: no start needs the
// eight libraries they bring.
struct GsfApi {
  GsfInput* (*input_memory_new)(const guint8*, gsf_off_t, gboolean);
  GsfInfile* (*infile_msole_new)(GsfInput*, GError**);
  GType (*infile_get_type)();
  int (*infile_num_children)(GsfInfile*);
  GsfInput* (*infile_child_by_index)(GsfInfile*, int);
  const char* (*input_name)(GsfInput*);
  gsf_off_t (*input_size)(GsfInput*);
  const guint8* (*input_read)(GsfInput*, size_t, guint8*);
  gboolean (*type_check_instance_is_a)(GTypeInstance*, GType);
  void (*object_unref)(gpointer);
  void (*error_free)(GError*);
  guint (*log_set_handler)(const gchar*, GLogLevelFlags, GLogFunc, gpointer);
};

// The library's functions, or null when it or one of them is missing. Loaded once.
const GsfApi* gsfApi() {
  static const GsfApi* const api = []() -> const GsfApi* {
    void* lib = ::dlopen("libgsf-1.so.114", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static GsfApi a;
    bool all = true;
    const auto take = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
      all = all && fn != nullptr;
    };
    take(a.input_memory_new, "gsf_input_memory_new");
    take(a.infile_msole_new, "gsf_infile_msole_new");
    take(a.infile_get_type, "gsf_infile_get_type");
    take(a.infile_num_children, "gsf_infile_num_children");
    take(a.infile_child_by_index, "gsf_infile_child_by_index");
    take(a.input_name, "gsf_input_name");
    take(a.input_size, "gsf_input_size");
    take(a.input_read, "gsf_input_read");
    take(a.type_check_instance_is_a, "g_type_check_instance_is_a");
    take(a.object_unref, "g_object_unref");
    take(a.error_free, "g_error_free");
    take(a.log_set_handler, "g_log_set_handler");
    if (!all) return nullptr;
    // The library registers its classes on first use without a lock: those a read makes are
    // registered here, once, so files can be read on several threads at once.
    for (const char* name : {"gsf_input_memory_get_type", "gsf_shared_memory_get_type",
                             "gsf_input_proxy_get_type", "gsf_infile_msole_get_type"}) {
      if (auto type = reinterpret_cast<GType (*)()>(::dlsym(lib, name))) type();
    }
    return &a;
  }();
  return api;
}

struct Unref {
  void operator()(gpointer p) const {
    if (p) gsfApi()->object_unref(p);  // an object was made, so the library is there
  }
};
using Input = std::unique_ptr<GsfInput, Unref>;
using Infile = std::unique_ptr<GsfInfile, Unref>;

// At most `cap` bytes of a stream; nullopt when the reader fails.
std::optional<std::string> readStream(const GsfApi& g, GsfInput* in, size_t cap) {
  const gsf_off_t size = g.input_size(in);
  if (size < 0) return std::nullopt;
  const size_t n = std::min<size_t>(size_t(size), cap);
  std::string out(n, '\0');
  size_t done = 0;
  while (done < n) {
    const size_t chunk = std::min<size_t>(n - done, 1 << 16);
    if (!g.input_read(in, chunk, reinterpret_cast<guint8*>(out.data() + done))) return std::nullopt;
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

bool isStorage(const GsfApi& g, GsfInput* in) {
  if (!g.type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(in), g.infile_get_type()))
    return false;
  return g.infile_num_children(reinterpret_cast<GsfInfile*>(in)) >= 0;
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

// Visits the children of `dir` below `parents`; false when the file breaks.
bool walkDir(const GsfApi& g, GsfInfile* dir, std::vector<std::string>& parents,
             const std::function<CfbNext(const CfbEntry&, const CfbRead&)>& visit) {
  const int n = g.infile_num_children(dir);
  for (int i = 0; i < n; ++i) {
    Input child(g.infile_child_by_index(dir, i));
    if (!child) return false;
    const char* raw = g.input_name(child.get());
    CfbEntry e{.parents = parents, .name = raw ? raw : "", .storage = isStorage(g, child.get())};
    if (!e.storage) e.size = std::max<gsf_off_t>(g.input_size(child.get()), 0);
    const CfbRead read = [&](size_t cap) -> std::optional<std::string> {
      if (e.storage) return std::nullopt;
      return readStream(g, child.get(), cap);
    };
    const CfbNext next = visit(e, read);
    if (next == CfbNext::kFail) return false;
    if (next == CfbNext::kEnter && e.storage) {
      parents.push_back(e.name);
      const bool ok = walkDir(g, reinterpret_cast<GsfInfile*>(child.get()), parents, visit);
      parents.pop_back();
      if (!ok) return false;
    }
  }
  return true;
}

}  // namespace

Status cfbWalk(std::string_view bytes,
               const std::function<CfbNext(const CfbEntry&, const CfbRead&)>& visit) {
  // A damaged file makes the library complain on standard error; its failure
  // reaches the caller as "msg_bad" instead.
  const GsfApi* g = gsfApi();
  if (!g) return fail("cfb_open", "libgsf could not be loaded");
  static const bool kQuiet = [g] {
    for (const char* domain : {"libgsf", "libgsf:msole"})
      g->log_set_handler(
          domain, GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL),
          [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    return true;
  }();
  (void)kQuiet;
  Input in(g->input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                               gsf_off_t(bytes.size()), FALSE));
  if (!in) return fail("cfb_open", "empty file");
  GError* err = nullptr;
  Infile root(g->infile_msole_new(in.get(), &err));
  if (!root) {
    std::string detail = err && err->message ? err->message : "not a compound file";
    if (err) g->error_free(err);
    return fail("cfb_open", detail);
  }
  std::vector<std::string> parents;
  if (!walkDir(*g, root.get(), parents, visit)) return fail("cfb_corrupt", "corrupt file");
  return {};
}

bool msgPropName(std::string_view name, uint16_t& id, uint16_t& type) {
  return name.starts_with("__substg1.0_") && name.size() >= 20 && hex4(name.substr(12, 4), id) &&
         hex4(name.substr(16, 4), type);
}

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

std::string_view trimNULs(std::string_view s) {
  while (!s.empty() && s.back() == '\0') s.remove_suffix(1);
  return s;
}

std::vector<MsgFixed> msgFixedProps(std::string_view stream, size_t headerSize) {
  std::vector<MsgFixed> fixed;
  for (size_t off = headerSize; stream.size() > headerSize && off + 16 <= stream.size();
       off += 16) {
    const uint32_t tag = uint32_t(le(stream, off, 4));
    fixed.push_back({uint16_t(tag >> 16), uint16_t(tag & 0xFFFF), le(stream, off + 8, 8)});
  }
  return fixed;
}

MsgCodePages MsgCodePages::of(const std::vector<MsgFixed>& fixed) {
  MsgCodePages cps;
  for (const MsgFixed& f : fixed) {
    if (f.type != kLong) continue;
    if (f.id == 0x3FFD) cps.message = uint32_t(f.value);
    if (f.id == 0x3FDE) cps.internet = uint32_t(f.value);
    if (f.id == 0x3FF1) cps.locale = uint32_t(f.value);
  }
  return cps;
}

std::string MsgCodePages::decode(std::string_view bytes, bool html) const {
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

}  // namespace brinmar
