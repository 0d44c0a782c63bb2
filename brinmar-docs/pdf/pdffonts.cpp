/*
 * Parses TrueType files into PdfFont records and keeps one process-wide set of them, looked up by
 * name. preparePDFFonts makes the folder, installs the packed Roboto if it is missing, loads the
 * folder and fills the set; until then pdfUserFont finds nothing. One mutex guards the set, and a
 * QuietHook may empty it, after which the next lookup loads it again. setupPDFFonts runs the
 * preparation once per process.
 */
#include "pdf/pdffonts.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "app/seams.h"
#include "app/store.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "platform/packed.h"

namespace brinmar::docs {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kRoboto = "Roboto-Regular";
constexpr size_t kMaxFontBytes = 32 << 20;
constexpr size_t kMaxCmap = 1 << 18;  // mapped code points kept of one font

// The user-font folder and the fonts loaded from it. An idle process lets the fonts go (their
// programs are most of a megabyte) and the next user font asked for loads them again.
struct FontSet {
  std::mutex mu;  // leaf
  std::string dir;
  std::map<std::string, std::shared_ptr<const PdfFont>, std::less<>> fonts;
  bool dropped = false;  // the fonts were let go and not loaded since
};
FontSet& fontSet() {
  static FontSet s;
  static QuietHook drop([] {
    // Only tries the lock: when a lookup or load holds it, the fonts are in use and stay.
    std::unique_lock lock(s.mu, std::try_to_lock);
    // An empty set is not marked dropped, so a folder that gave no fonts is not read again at the
    // next lookup.
    if (!lock || s.fonts.empty()) return;
    // Releases only the set's own references; a font already handed out lives on with its holder.
    s.fonts.clear();
    s.dropped = true;
  });
  return s;
}

// Big-endian reads inside one table; out-of-range reads give 0 and mark the reader bad.
struct Span {
  std::string_view d;
  bool bad = false;
  // `bad` stays set once raised, so a caller can read several fields and test it once afterwards.
  uint32_t u(size_t at, int n) {
    if (at + n > d.size()) {
      bad = true;
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | uint8_t(d[at + i]);
    return v;
  }
  uint16_t u16(size_t at) { return uint16_t(u(at, 2)); }
  int16_t s16(size_t at) { return int16_t(u(at, 2)); }
  uint32_t u32(size_t at) { return u(at, 4); }
};

// The table of the given tag, empty when the font has none or it runs past the file.
std::string_view table(std::string_view font, std::string_view tag) {
  Span f{font};
  // The font's directory has its table count at byte 4 and 16-byte records from byte 12, with
  // offset and length at bytes 8 and 12 of a record.
  const uint16_t n = f.u16(4);
  for (size_t i = 0; i < n && !f.bad; ++i) {
    const size_t rec = 12 + 16 * i;
    if (rec + 16 > font.size()) return {};
    if (font.substr(rec, 4) != tag) continue;
    const uint32_t off = f.u32(rec + 8), len = f.u32(rec + 12);
    // Compared by subtraction because off + len could wrap in 32 bits: 0xFFFFFFF0 + 0x20 is 0x10.
    // The test of off comes first, so the subtraction cannot go below zero.
    if (f.bad || off > font.size() || len > font.size() - off) return {};
    return font.substr(off, len);
  }
  return {};
}

// Adds the code points of one cmap subtable (format 4 or 12); false when it is damaged.
bool readCmap(Span t, std::vector<std::pair<char32_t, uint16_t>>& out) {
  const uint16_t format = t.u16(0);
  if (format == 4) {
    const size_t segs = t.u16(6) / 2;
    // Four parallel arrays with a 2-byte pad after the first. Two segments put them at 14, 20, 24
    // and 28.
    const size_t ends = 14, starts = ends + 2 * segs + 2, deltas = starts + 2 * segs,
                 ranges = deltas + 2 * segs;
    for (size_t s = 0; s < segs && !t.bad; ++s) {
      const uint32_t end = t.u16(ends + 2 * s), start = t.u16(starts + 2 * s);
      const uint16_t delta = t.u16(deltas + 2 * s), ro = t.u16(ranges + 2 * s);
      // 0xFFFF is skipped because it closes the segment list and maps no character.
      for (uint32_t c = start; c <= end && c != 0xFFFF && out.size() < kMaxCmap; ++c) {
        uint16_t g;
        if (ro == 0) {
          // The sum wraps at 16 bits on purpose, which lets delta act as negative: 0x41 + 0xFFE3
          // gives glyph 0x24.
          g = uint16_t(c + delta);
        } else {
          // ro counts bytes from its own entry in the ranges array, hence the entry's position in
          // the sum. A 0 found there means no glyph and must not get the delta.
          g = t.u16(ranges + 2 * s + ro + 2 * (c - start));
          if (g != 0) g = uint16_t(g + delta);
        }
        if (g != 0) out.emplace_back(char32_t(c), g);
      }
    }
  } else if (format == 12) {
    const uint32_t groups = t.u32(12);
    for (uint32_t i = 0; i < groups && !t.bad && out.size() < kMaxCmap; ++i) {
      const uint32_t start = t.u32(16 + 12 * i), end = t.u32(20 + 12 * i),
                     glyph = t.u32(24 + 12 * i);
      // The code point limit ends a damaged group early; an end of 0xFFFFFFFF would otherwise
      // never let c pass it.
      for (uint32_t c = start; c <= end && c <= 0x10FFFF && out.size() < kMaxCmap; ++c)
        if (const uint32_t g = glyph + (c - start); g != 0 && g <= 0xFFFF)
          out.emplace_back(char32_t(c), uint16_t(g));
    }
  } else {
    return false;
  }
  return !t.bad;
}

// Where the packed font goes, and whether it is there.
std::string robotoPath(const std::string& dir) {
  return (fs::path(dir) / (std::string(kRoboto) + ".ttf")).string();
}

Status installRoboto(const std::string& dir) {
  auto font = packedFile("pdffonts/Roboto-Regular.ttf");
  if (!font) return fail("write_fail", "the program holds no Roboto Regular");
  // Written under a temporary name and then renamed, so a broken write leaves no partial
  // "Roboto-Regular.ttf", which preparePDFFonts would take as installed. The ".tmp" extension also
  // keeps loadFonts from picking it up.
  const std::string path = robotoPath(dir), tmp = path + ".tmp";
  if (auto st = writeSync(tmp, *font); !st) return st;
  if (auto st = renameRetry(tmp, path); !st) {
    std::error_code ec;
    fs::remove(tmp, ec);
    return st;
  }
  return {};
}

// Every ".ttf" of the folder by its name, in name order; the first failure ends the load.
Result<std::map<std::string, std::shared_ptr<const PdfFont>, std::less<>>> loadFonts(
    const std::string& dir) {
  std::map<std::string, std::shared_ptr<const PdfFont>, std::less<>> out;
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".ttf" && it->is_regular_file(ec)) files.push_back(it->path());
  if (ec) return fail("read_fail", dir + ": " + ec.message());
  std::sort(files.begin(), files.end());
  for (const fs::path& p : files) {
    // The one extra byte lets a longer file show up as over the limit in the check below.
    auto bytes = readFile(p.string(), kMaxFontBytes + 1);
    if (!bytes) return std::unexpected(bytes.error());
    if (bytes->size() > kMaxFontBytes)
      return fail("bad_file", p.filename().string() + ": too large");
    auto font = parseTrueType(p.stem().string(), std::move(*bytes));
    if (!font) return fail(font.error().code, p.filename().string() + ": " + font.error().detail);
    // Copied first: the right side of the assignment runs before out[...], and by then font->name
    // has been moved away.
    std::string name = font->name;
    out[name] = std::make_shared<const PdfFont>(std::move(*font));
  }
  return out;
}

void logLoadFailure(const BErr& e) {
  logf("pdf fonts: load: {}", e.detail.empty() ? e.code : e.detail);
}

}  // namespace

uint16_t PdfFont::glyph(char32_t c) const {
  // Needs cmap sorted by code point, as parseTrueType leaves it. Glyph 0 is the lowest partner, so
  // the search lands on the first pair of c.
  auto it = std::lower_bound(cmap.begin(), cmap.end(), std::pair<char32_t, uint16_t>(c, 0));
  return it != cmap.end() && it->first == c ? it->second : 0;
}

double PdfFont::width(uint16_t gid) const {
  if (advances.empty()) return 0;
  const uint16_t a = gid < advances.size() ? advances[gid] : advances.back();
  // An advance of 1024 at 2048 units per em gives 500. parseTrueType refuses fewer than 16 units,
  // so its fonts never divide by zero.
  return a * 1000.0 / unitsPerEm;
}

Result<PdfFont> parseTrueType(std::string name, std::string bytes) {
  PdfFont f;
  f.name = std::move(name);
  f.program = std::move(bytes);
  // Taken after the move, since the table views below point into f.program; changing that string
  // during the parse would leave them dangling.
  const std::string_view d = f.program;
  Span file{d};
  const uint32_t version = file.u32(0);
  if (file.bad || (version != 0x00010000 && version != 0x74727565))
    return fail("bad_file", "not a TrueType font");
  auto need = [&](std::string_view tag) { return Span{table(d, tag)}; };
  Span head = need("head"), hhea = need("hhea"), maxp = need("maxp"), hmtx = need("hmtx"),
       cmap = need("cmap");
  for (auto [tag, s] : {std::pair{"head", &head},
                        {"hhea", &hhea},
                        {"maxp", &maxp},
                        {"hmtx", &hmtx},
                        {"cmap", &cmap}})
    if (s->d.empty()) return fail("bad_file", std::string("no ") + tag + " table");
  f.unitsPerEm = head.u16(18);
  for (int i = 0; i < 4; ++i) f.bbox[i] = head.s16(36 + 2 * i);
  f.ascent = hhea.s16(4);
  f.descent = hhea.s16(6);
  const uint16_t metrics = hhea.u16(34), glyphs = maxp.u16(4);
  // A metrics count of 0 has to stop here, as metrics - 1 below would become 65535.
  if (head.bad || hhea.bad || maxp.bad || f.unitsPerEm < 16 || metrics == 0 || metrics > glyphs)
    return fail("bad_file", "damaged head, hhea or maxp table");
  f.advances.resize(glyphs);
  // Glyphs past the last full metric share its advance: with metrics 3, glyph 5 reads entry 2 at
  // byte 8.
  for (uint16_t g = 0; g < glyphs; ++g)
    f.advances[g] = hmtx.u16(4 * std::min(g, uint16_t(metrics - 1)));
  if (hmtx.bad) return fail("bad_file", "damaged hmtx table");
  f.capHeight = f.ascent;
  // The cap height exists from OS/2 version 2 on, at bytes 88 and 89; other fonts keep the ascent
  // in its place.
  if (Span os2 = need("OS/2"); os2.d.size() >= 90 && os2.u16(0) >= 2) f.capHeight = os2.s16(88);

  // The Unicode subtable: full repertoire (3, 10) first, else the BMP (3, 1 or 0, *).
  std::string_view best;
  int rank = 0;
  const uint16_t n = cmap.u16(2);
  for (size_t i = 0; i < n && !cmap.bad; ++i) {
    const uint16_t pid = cmap.u16(4 + 8 * i), eid = cmap.u16(6 + 8 * i);
    const uint32_t off = cmap.u32(8 + 8 * i);
    const int r = pid == 3 && eid == 10 ? 3 : pid == 3 && eid == 1 ? 2 : pid == 0 ? 1 : 0;
    // Strictly greater, so the first subtable of a rank wins; rank 0 is never taken.
    if (r > rank && off < cmap.d.size()) {
      rank = r;
      best = cmap.d.substr(off);
    }
  }
  if (best.empty() || !readCmap(Span{best}, f.cmap)) return fail("bad_file", "damaged cmap table");
  // Sorting pairs puts the lowest glyph first among equal code points, and unique keeps that one:
  // of (65, 7) and (65, 3), the 3 stays.
  std::sort(f.cmap.begin(), f.cmap.end());
  f.cmap.erase(std::unique(f.cmap.begin(), f.cmap.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               f.cmap.end());
  // An id beyond the glyph count becomes 0, so glyph() reports the character as missing.
  for (auto& [c, g] : f.cmap)
    if (g >= glyphs) g = 0;
  return f;
}

void preparePDFFonts(const std::string& dataDir) {
  const std::string dir = (fs::path(dataDir) / "pdffonts").string();
  if (auto st = makeDirs(dir, 0755); !st) {
    logf("pdf fonts: {}", st.error().detail.empty() ? st.error().code : st.error().detail);
    return;
  }
  {
    // Held only to store the folder, so the install and the load below run without the lock, and
    // the path is known even if they fail.
    std::lock_guard lock(fontSet().mu);
    fontSet().dir = dir;
  }
  std::error_code ec;
  if (!fs::exists(robotoPath(dir), ec)) {
    if (auto st = installRoboto(dir); !st) {
      logf("pdf fonts: install: {}",
           st.error().detail.empty() ? st.error().code : st.error().detail);
      return;
    }
  }
  auto fonts = loadFonts(dir);
  // On failure the set keeps what it held before.
  if (!fonts) return logLoadFailure(fonts.error());
  std::lock_guard lock(fontSet().mu);
  fontSet().dropped = false;
  fontSet().fonts = std::move(*fonts);
}

std::string pdfFontDir() {
  std::lock_guard lock(fontSet().mu);
  return fontSet().dir;
}

std::shared_ptr<const PdfFont> pdfUserFont(std::string_view name) {
  FontSet& s = fontSet();
  std::optional<BErr> failed;
  std::shared_ptr<const PdfFont> found;
  {
    std::lock_guard lock(s.mu);
    if (s.dropped) {
      // Cleared before the load, so a failed one is not repeated at each lookup. The lock stays
      // held meanwhile, so other callers wait instead of finding an empty set.
      s.dropped = false;
      if (auto fonts = loadFonts(s.dir)) {
        s.fonts = std::move(*fonts);
      } else {
        failed = fonts.error();
      }
    }
    if (auto it = s.fonts.find(name); it != s.fonts.end()) found = it->second;
  }
  if (failed) logLoadFailure(*failed);  // the log's lock is not taken under a leaf
  return found;
}

void setupPDFFonts() {
  static std::once_flag once;
  // Callers arriving during the first run wait for it to end; later ones return at once, even if
  // it failed.
  std::call_once(once, [] { preparePDFFonts(dataDir()); });
}

}  // namespace brinmar::docs
