/*
 * Reads a ZIP package held in memory, unpacks its XML parts within size limits, and writes a copy
 * with some parts replaced or left out. The directory is parsed first into entries that hold
 * offsets into the package's bytes; unpacking and writing both work from these offsets, so bytes
 * and entries must stay together unchanged. Unpacked parts are kept by name and draw on one
 * running total. The functions at the end work on parsed parts: they bring namespace prefixes to
 * one spelling and turn relationship targets into part paths.
 */
#include "forms/ooxml.h"

#include <fmt/format.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

#include "forms/xspan.h"
#include "platform/parallel.h"

namespace brinmar::docs {
namespace {

// The container is read and written here rather than through a ZIP library:
// entries that are not replaced must come out with their local headers and data
// descriptors exactly as they were, which rewriting libraries do not keep.

constexpr uint32_t kLocalSig = 0x04034b50, kCentralSig = 0x02014b50, kEndSig = 0x06054b50,
                   kEnd64Sig = 0x06064b50, kLoc64Sig = 0x07064b50, kDescSig = 0x08074b50;

// Reads the low byte first: 50 4b gives 0x4b50. The casts keep bytes above 0x7f from being
// sign-extended. There is no range check in these readers, so callers make sure the bytes exist.
uint16_t le16(std::string_view b, size_t at) {
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
uint32_t le32(std::string_view b, size_t at) {
  return uint32_t(le16(b, at)) | uint32_t(le16(b, at + 2)) << 16;
}
uint64_t le64(std::string_view b, size_t at) {
  return uint64_t(le32(b, at)) | uint64_t(le32(b, at + 4)) << 32;
}
void put16(std::string& o, uint16_t v) {
  o += char(v & 0xff);
  o += char(v >> 8);
}
void put32(std::string& o, uint32_t v) {
  put16(o, uint16_t(v & 0xffff));
  put16(o, uint16_t(v >> 16));
}
// Overwrites four bytes in place, so the length of the record and the offsets behind it do not
// move.
void set32(std::string& o, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) o[at + i] = char((v >> (8 * i)) & 0xff);
}
void set64(std::string& o, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) o[at + i] = char((v >> (8 * i)) & 0xff);
}

const std::string kNotZip = "zip: not a valid zip file";

// Fills in where the entry's data lies from its local header; leaves data at 0 when
// the header is damaged (the entry then cannot be unpacked or copied).
void locate(std::string_view b, ZipEntry& f) {
  // The offset is compared with the size before the subtraction, which would otherwise wrap. 30
  // bytes is the fixed part of a local header.
  if (f.local > b.size() || b.size() - f.local < 30 || le32(b, f.local) != kLocalSig) return;
  // The name and extra lengths are taken from the local header, since its extra field may differ
  // from the one in the directory. A header at 0 with a 19-byte name and no extra field puts the
  // data at 49.
  const size_t start = f.local + 30 + le16(b, f.local + 26) + le16(b, f.local + 28);
  if (start > b.size() || f.csize > b.size() - start) return;
  size_t end = start + f.csize;
  // With this flag a data descriptor follows the data: a checksum and two sizes, 4 + 4 + 4 bytes,
  // or 4 + 8 + 8 for zip64, with an optional signature of 4 more. It is counted into the entry's
  // extent so that a copy takes it along.
  if (f.flags & 0x8) {
    const bool wide = f.csize >= 0xffffffffu || f.usize >= 0xffffffffu;
    size_t n = wide ? 20 : 12;
    if (b.size() - end >= 4 && le32(b, end) == kDescSig) n += 4;
    if (b.size() - end < n) return;
    end += n;
  }
  // Set after every check has passed. A real start is at least 30, which leaves 0 free to mean
  // unusable.
  f.data = start;
  f.localEnd = end;
}

// Reads the zip64 extra field over the values that overflowed 32 bits.
bool zip64Extra(std::string_view b, size_t at, size_t len, ZipEntry& f, bool bigU, bool bigC,
                bool bigOff) {
  size_t i = at;
  const size_t end = at + len;
  // Each extra record is a 2-byte id and a 2-byte length, then that many bytes. The length is
  // checked against the rest, so i cannot pass end and the subtraction cannot wrap.
  while (end - i >= 4) {
    const uint16_t id = le16(b, i), n = le16(b, i + 2);
    if (n > end - i - 4) return false;
    if (id == 0x0001) {
      size_t j = i + 4;
      const size_t je = j + n;
      // The record holds just the values that overflowed, in the order size, packed size, offset.
      // If the offset alone overflowed, it is the first 8 bytes, so j moves on only past values
      // that are there.
      if (bigU) {
        if (je - j < 8) return false;
        f.usize = le64(b, j);
        j += 8;
      }
      if (bigC) {
        if (je - j < 8) return false;
        f.csize = le64(b, j);
        j += 8;
      }
      if (bigOff) {
        if (je - j < 8) return false;
        f.local = le64(b, j);
        f.zip64Off = j;
      }
      return true;
    }
    i += 4 + n;
  }
  // Having no zip64 record is an error only if one of the values was marked as being there.
  return !(bigU || bigC || bigOff);
}

[[nodiscard]] Result<std::vector<ZipEntry>> readDirectory(std::string_view b, size_t maxEntries,
                                                          std::string& comment) {
  if (b.size() < 22) return fail("bad_file", kNotZip);
  size_t eocd = std::string_view::npos;
  // The end record is 22 bytes plus a comment of at most 65535, so it cannot start earlier than
  // this. In a file of 100000 bytes the search stops at 34443.
  const size_t lowest = b.size() > 22 + 65535 ? b.size() - 22 - 65535 : 0;
  // Runs backwards so that the record nearest the end wins. The test happens before the decrement,
  // so lowest itself is tried and i does not wrap when lowest is 0.
  for (size_t i = b.size() - 22 + 1; i-- > lowest;) {
    if (le32(b, i) == kEndSig && i + 22 + le16(b, i + 20) <= b.size()) {
      eocd = i;
      break;
    }
  }
  if (eocd == std::string_view::npos) return fail("bad_file", kNotZip);
  uint64_t count = le16(b, eocd + 10), cdSize = le32(b, eocd + 12), cdOff = le32(b, eocd + 16);
  comment = std::string(b.substr(eocd + 22, le16(b, eocd + 20)));
  // A value with all bits set refers to the zip64 end record, found through a locator in the 20
  // bytes before this one. Without a locator the values stand as read.
  if (count == 0xffff || cdSize == 0xffffffffu || cdOff == 0xffffffffu) {
    if (eocd >= 20 && le32(b, eocd - 20) == kLoc64Sig) {
      const uint64_t at = le64(b, eocd - 20 + 8);
      if (at > b.size() || b.size() - at < 56 || le32(b, at) != kEnd64Sig)
        return fail("bad_file", kNotZip);
      count = le64(b, at + 32);
      cdSize = le64(b, at + 40);
      cdOff = le64(b, at + 48);
    }
  }
  // Checked before the reserve below, so that a count from the file cannot ask for more memory
  // than maxEntries allows.
  if (count > maxEntries) return fail("bad_file", "too many parts");
  if (cdOff > b.size() || cdSize > b.size() - cdOff) return fail("bad_file", kNotZip);
  std::vector<ZipEntry> out;
  out.reserve(count);
  size_t p = cdOff;
  const size_t cdEnd = cdOff + cdSize;
  for (uint64_t n = 0; n < count; ++n) {
    // p stays at or below cdEnd, because the variable lengths of each record are checked before p
    // moves over them.
    if (cdEnd - p < 46 || le32(b, p) != kCentralSig) return fail("bad_file", kNotZip);
    ZipEntry f;
    f.flags = le16(b, p + 8);
    f.method = le16(b, p + 10);
    f.time = le16(b, p + 12);
    f.date = le16(b, p + 14);
    f.crc = le32(b, p + 16);
    f.csize = le32(b, p + 20);
    f.usize = le32(b, p + 24);
    const size_t nl = le16(b, p + 28), el = le16(b, p + 30), cl = le16(b, p + 32);
    f.local = le32(b, p + 42);
    if (cdEnd - p - 46 < nl + el + cl) return fail("bad_file", kNotZip);
    f.name = std::string(b.substr(p + 46, nl));
    if (!zip64Extra(b, p + 46 + nl, el, f, f.usize == 0xffffffffu, f.csize == 0xffffffffu,
                    f.local == 0xffffffffu))
      return fail("bad_file", kNotZip);
    if (f.zip64Off) f.zip64Off -= p;  // kept relative to the record for the writer
    f.central = p;
    f.centralLen = 46 + nl + el + cl;
    // Has to follow zip64Extra, which may replace the packed size and offset used here. A damaged
    // local header does not fail the directory; the entry stays listed and fails when it is
    // unpacked or copied.
    locate(b, f);
    out.push_back(std::move(f));
    p += 46 + nl + el + cl;
  }
  return out;
}

// Packs local time into the two 16-bit DOS fields: 14:30:10 becomes 14 << 11 | 30 << 5 | 5, as
// seconds are kept in steps of two. Years count from 1980, and earlier ones are held at 0.
void dosNow(uint16_t& time, uint16_t& date) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  time = uint16_t(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  date = uint16_t(std::max(0, tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

// The negative window size asks for raw deflate data without a zlib header, as ZIP stores it. The
// buffer is sized by deflateBound, so one call with Z_FINISH can complete the stream.
[[nodiscard]] Result<std::string> deflateRaw(std::string_view in) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return fail("zip_write", "deflate init failed");
  std::string out(deflateBound(&z, in.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  const int rc = deflate(&z, Z_FINISH);
  const size_t n = z.total_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return fail("zip_write", "deflate failed");
  out.resize(n);
  return out;
}

// The entry's data inflated in one call into exactly the size the directory gives, checksum
// included; nullopt when that does not come out whole (zlib's stream then says why).
std::optional<std::string> inflateWhole(std::string_view src, const ZipEntry& f) {
  struct Free {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
  };
  // One decompressor per thread, kept between calls: openOOXML unpacks on several threads, and a
  // decompressor holds working state that two calls cannot share at once.
  thread_local std::unique_ptr<libdeflate_decompressor, Free> dec(libdeflate_alloc_decompressor());
  if (!dec) return std::nullopt;
  std::string out;
  size_t got = 0;
  libdeflate_result rc = LIBDEFLATE_BAD_DATA;
  // Gives the decompressor the string's memory without filling it with zeros first. The callback's
  // result becomes the length, so a failure leaves the string empty.
  out.resize_and_overwrite(size_t(f.usize), [&](char* p, size_t n) {
    rc = libdeflate_deflate_decompress(dec.get(), src.data(), src.size(), p, n, &got);
    return rc == LIBDEFLATE_SUCCESS ? got : 0;
  });
  // As got is passed in, libdeflate also reports success for output shorter than the buffer, hence
  // the separate size test.
  if (rc != LIBDEFLATE_SUCCESS || got != f.usize ||
      libdeflate_crc32(0, out.data(), out.size()) != f.crc)
    return std::nullopt;
  return out;
}

}  // namespace

Result<Ooxml> openOOXML(std::string bytes, OoxmlLimits limits) {
  Ooxml pkg;
  pkg.limits = limits;
  std::string comment;
  // Runs while bytes is still the local string. The entries keep offsets, which hold after the
  // move into pkg.
  auto dir = readDirectory(bytes, limits.entries, comment);
  if (!dir) return std::unexpected(dir.error());
  pkg.bytes = std::move(bytes);
  pkg.files = std::move(*dir);
  // Points into pkg.files, which must not grow or shrink while this list is in use.
  std::vector<const ZipEntry*> parts;
  uint64_t promised = 0;
  for (const ZipEntry& f : pkg.files) {
    const std::string_view n = f.name;
    if (!n.ends_with(".xml") && !n.ends_with(".rels")) continue;
    parts.push_back(&f);
    // The sum stops at the maximum instead of wrapping, since a wrapped sum could look as if it
    // fitted the limits.
    promised = f.usize > UINT64_MAX - promised ? UINT64_MAX : promised + f.usize;
  }
  // When the directory's sizes fit the limits, the parts are unpacked on several threads first,
  // each only up to its stated size (so no more is held than those sizes promise). A part
  // that failed there, or is larger than what is left of the limits, is unpacked again in
  // order as it always was, so the outcome and its error stay the same.
  std::vector<std::optional<std::string>> early(parts.size());
  if (parts.size() > 1 && promised <= pkg.limits.total) {
    brinmar::eachIndex(
        parts.size(),
        [&](size_t i) {
          // Each call writes to its own slot of early and leaves pkg.total alone, so the threads
          // need no lock. The total is counted in the ordered loop below.
          const ZipEntry& f = *parts[i];
          auto b = unpackEntry(pkg.bytes, f, size_t(std::min<uint64_t>(f.usize, pkg.limits.part)));
          if (b) early[i] = std::move(*b);
        },
        1);
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const ZipEntry& f = *parts[i];
    Result<std::string> b;
    // The same limits as in Ooxml::unpack. With a total limit of 100 and 90 used, an early part of
    // 20 is refused here, and unpack then reports the error. Testing the total first keeps the
    // subtraction from wrapping.
    if (early[i] && pkg.total < pkg.limits.total &&
        early[i]->size() <= std::min(pkg.limits.total - pkg.total, pkg.limits.part)) {
      pkg.total += early[i]->size();
      b = std::move(*early[i]);
    } else {
      b = pkg.unpack(f);
    }
    early[i].reset();
    if (!b) return fail("bad_file", b.error().detail);
    // If two entries share a name, the later one replaces the earlier.
    pkg.data[f.name] = std::move(*b);
  }
  return pkg;
}

Result<std::string> unpackEntry(std::string_view bytes, const ZipEntry& f, size_t limit) {
  if (f.data == 0) return fail("bad_file", fmt::format("zip: bad local header for {}", f.name));
  if (f.flags & 0x1) return fail("bad_file", fmt::format("zip: {} is encrypted", f.name));
  const std::string_view src = bytes.substr(f.data, f.csize);
  std::string out;
  if (f.method == 0) {
    if (src.size() > limit) return fail("bad_file", "package too large");
    out = std::string(src);
  } else if (f.method == 8) {
    // The one-call path needs a stated size within the limit. If it fails, zlib starts again from
    // the beginning and supplies the detailed error.
    if (f.usize > 0 && f.usize <= limit) {
      if (auto whole = inflateWhole(src, f)) return std::move(*whole);
    }
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return fail("bad_file", "zip: inflate init failed");
    // One byte more than the limit may be held, so that output that is too large can be told from
    // output that just fits. A stated size of 100 with a limit of 1000 gives 1001 bytes.
    out.resize(std::min<uint64_t>(std::max<uint64_t>(f.usize, 4096), limit) + 1);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(src.data()));
    z.avail_in = uInt(src.size());
    int rc = Z_OK;
    for (;;) {
      if (z.total_out == out.size()) {
        if (out.size() > limit) break;  // limit + 1 bytes came: too large
        out.resize(std::min<size_t>(out.size() * 2, limit + 1));
      }
      // Set anew in each round because the resize above may have moved the buffer. The room
      // offered is capped as avail_out has 32 bits.
      z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
      z.avail_out = uInt(std::min<size_t>(out.size() - z.total_out, 1u << 30));
      rc = inflate(&z, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) break;
      // No progress with the input used up and room left means that the data ends early; going on
      // would loop forever. Otherwise Z_BUF_ERROR leads to another round, which enlarges a full
      // buffer.
      if (rc == Z_BUF_ERROR && z.avail_in == 0 && z.avail_out > 0) break;
      if (rc != Z_OK && rc != Z_BUF_ERROR) break;
    }
    const size_t n = z.total_out;
    const std::string msg = z.msg ? z.msg : "";
    inflateEnd(&z);
    // Comes before the test of rc: the loop also stops without a stream end when the output is too
    // large, and that would be reported as data ending early.
    if (n > limit) return fail("bad_file", "package too large");
    if (rc != Z_STREAM_END) {
      return fail("bad_file", rc == Z_DATA_ERROR
                                  ? fmt::format("zip: bad deflate data in {}: {}", f.name, msg)
                                  : fmt::format("zip: unexpected end of data in {}", f.name));
    }
    out.resize(n);
  } else {
    return fail("bad_file",
                fmt::format("zip: unsupported compression method {} in {}", f.method, f.name));
  }
  // Covers stored entries and the zlib path. The one-call path has returned by now, after the same
  // two checks.
  if (out.size() != f.usize ||
      crc32(0, reinterpret_cast<const Bytef*>(out.data()), uInt(out.size())) != f.crc)
    return fail("bad_file", fmt::format("zip: checksum error in {}", f.name));
  return out;
}

// Grants a part the smaller of what is left of the total and the limit for one part. The total
// grows on success alone, so a failed part uses up nothing.
Result<std::string> Ooxml::unpack(const ZipEntry& f) {
  if (total >= limits.total) return fail("bad_file", "package too large");
  auto out = unpackEntry(bytes, f, std::min(limits.total - total, limits.part));
  if (out) total += out->size();
  return out;
}

Result<std::vector<ZipEntry>> zipDirectory(std::string_view bytes, size_t maxEntries) {
  std::string comment;
  return readDirectory(bytes, maxEntries, comment);
}

// Parts not unpacked at opening are unpacked at the first request, stored, and counted in the
// total. The view refers to the stored text. A missing part and one that fails to unpack both give
// an empty view.
std::string_view Ooxml::read(std::string_view name) {
  if (auto it = data.find(name); it != data.end()) return it->second;
  for (const ZipEntry& f : files) {
    if (f.name != name) continue;
    auto b = unpack(f);
    if (!b) return {};
    return data.emplace(std::string(name), std::move(*b)).first->second;
  }
  return {};
}

Result<std::string> Ooxml::write(const std::map<std::string, std::string>& repl,
                                 const std::set<std::string, std::less<>>& omit) const {
  // The directory is collected beside the entries in the same pass, since its records need offsets
  // that are known once each entry is placed, and it is appended at the end.
  std::string out, central;
  size_t kept = 0;
  out.reserve(bytes.size() + 4096);
  uint16_t now = 0, today = 0;
  dosNow(now, today);
  for (const ZipEntry& f : files) {
    // Offsets are written in 32 bits, so the check stands before the cast below.
    if (out.size() > 0xfffffff0u) return fail("zip_write", "package too large to write");
    // Leaving out comes before replacing: a name given in both arguments is left out. Replacements
    // for names the package does not hold have no effect.
    if (omit.contains(f.name)) continue;
    ++kept;
    const uint32_t off = uint32_t(out.size());
    if (auto it = repl.find(f.name); it != repl.end()) {
      const std::string& body = it->second;
      if (body.size() > 0xfffffff0u) return fail("zip_write", "part too large to write");
      auto packed = deflateRaw(body);
      if (!packed) return std::unexpected(packed.error());
      const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
      const uint16_t flags = f.flags & 0x0800;  // keeps the UTF-8 name flag only
      // Writes both headers from one set of values, so the local and central records agree. The
      // descriptor flag is cleared above, as checksum and sizes are already known and stand in the
      // header.
      auto header = [&](std::string& o, bool isCentral) {
        put32(o, isCentral ? kCentralSig : kLocalSig);
        if (isCentral) put16(o, 20);
        put16(o, 20);
        put16(o, flags);
        put16(o, 8);
        put16(o, now);
        put16(o, today);
        put32(o, crc);
        put32(o, uint32_t(packed->size()));
        put32(o, uint32_t(body.size()));
        put16(o, uint16_t(f.name.size()));
        put16(o, 0);
        if (isCentral) {
          put16(o, 0);  // comment
          put16(o, 0);  // disk
          put16(o, 0);  // internal attributes
          put32(o, 0);  // external attributes
          put32(o, off);
        }
        o += f.name;
      };
      header(out, false);
      out += *packed;
      header(central, true);
      continue;
    }
    if (f.data == 0) return fail("zip_write", fmt::format("zip: bad local header for {}", f.name));
    // Copies local header, name, extra field, data and descriptor in one piece. Only the offset in
    // the directory record has to change.
    out.append(bytes, f.local, f.localEnd - f.local);
    const size_t at = central.size();
    central.append(bytes, f.central, f.centralLen);
    // If the record keeps its offset in the zip64 field, the new one goes there, because the
    // 32-bit slot holds the marker that points to it.
    if (f.zip64Off) {
      set64(central, at + f.zip64Off, off);
    } else {
      set32(central, at + 42, off);
    }
  }
  if (out.size() > 0xfffffff0u || kept > 0xffff)
    return fail("zip_write", "package too large to write");
  const uint32_t cdOff = uint32_t(out.size());
  out += central;
  put32(out, kEndSig);
  put16(out, 0);
  put16(out, 0);
  put16(out, uint16_t(kept));
  put16(out, uint16_t(kept));
  put32(out, uint32_t(central.size()));
  put32(out, cdOff);
  put16(out, 0);  // the archive comment is not carried over
  return out;
}

// Resolves a path by its segments: "xl/worksheets/../media/./a.png" gives "xl/media/a.png". Empty
// segments go, and with them a leading slash. A ".." with nothing left to remove is kept, so
// "../a" stays as it is.
std::string cleanPath(std::string_view p) {
  std::vector<std::string_view> segs;
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    const std::string_view s = p.substr(i, j - i);
    if (s == "..") {
      if (!segs.empty() && segs.back() != "..") {
        segs.pop_back();
      } else {
        segs.push_back(s);
      }
    } else if (!s.empty() && s != ".") {
      segs.push_back(s);
    }
    i = j + 1;
  }
  std::string out;
  for (std::string_view s : segs) {
    if (!out.empty()) out += '/';
    out += s;
  }
  return out;
}

namespace {

// Parts of fewer elements have every declaration read.
constexpr size_t kWalkAlways = 2048;

// A prefix in scope and what it is bound to.
struct NsBind {
  std::string_view prefix;
  // "ours" is the namespace the caller asked for, "rel" is kNsRel, and "other" is the rest,
  // including prefixes without a binding.
  enum Kind : uint8_t { other, ours, rel } kind;
};

// Searches from the back, so the innermost declaration of a prefix hides the outer ones.
NsBind::Kind kindOf(const std::vector<NsBind>& scope, std::string_view prefix) {
  for (auto it = scope.rbegin(); it != scope.rend(); ++it) {
    if (it->prefix == prefix) return it->kind;
  }
  return NsBind::other;
}

// Returns literals, so the result can be put into the tree as a name without anything having to
// own it.
std::string_view relName(std::string_view local) {
  if (local == "id") return "r:id";
  if (local == "embed") return "r:embed";
  if (local == "link") return "r:link";
  return {};
}

// Collects the element's declarations before looking at names, because a declaration also applies
// to its own element and to attributes written before it. If x is bound to uri, "x:sheet" becomes
// "sheet"; if q is bound to kNsRel, "q:id" becomes "r:id".
void nsWalk(XNode& n, std::string_view uri, std::vector<NsBind>& scope) {
  const size_t mark = scope.size();
  bool prefixedAttr = false;
  for (const XAttr& a : n.attrs) {
    if (a.name.starts_with("xmlns:")) {
      const NsBind::Kind k = a.value == uri    ? NsBind::ours
                             : a.value == kNsRel ? NsBind::rel
                                                 : NsBind::other;
      // Bindings to other namespaces are recorded too, as they must hide an outer binding of the
      // same prefix.
      scope.push_back({a.name.substr(6), k});
    } else if (a.name.find(':') != std::string_view::npos) {
      prefixedAttr = true;
    }
  }
  if (const size_t colon = n.name.find(':'); colon != std::string_view::npos) {
    if (kindOf(scope, n.name.substr(0, colon)) == NsBind::ours) n.name = n.name.substr(colon + 1);
  }
  if (prefixedAttr) {
    // The attributes live in the tree's own store: only the span handed out is const.
    for (const XAttr& ca : n.attrs) {
      XAttr& a = const_cast<XAttr&>(ca);
      const size_t colon = a.name.find(':');
      if (colon == std::string_view::npos || a.name.starts_with("xmlns:")) continue;
      const std::string_view prefix = a.name.substr(0, colon);
      if (prefix == "r" || prefix == "xml" || kindOf(scope, prefix) != NsBind::rel) continue;
      if (const std::string_view to = relName(a.name.substr(colon + 1)); !to.empty()) a.name = to;
    }
  }
  for (XNode* k : n.kids) nsWalk(*k, uri, scope);
  // Drops this element's declarations, so that its siblings do not see them.
  scope.resize(mark);
}

}  // namespace

// Rewrites names in the tree and returns the document element's own prefix with its colon: "x:"
// for "x:workbook" if x is bound to uri, otherwise an empty string.
std::string localNames(XTree& tree, std::string_view uri) {
  XNode& root = tree.nodes.front();
  if (root.kids.empty()) return {};
  const XNode& top = *root.kids.front();
  const size_t colon = top.name.find(':');
  // A small part (a workbook, its relationships, most styles) is walked whatever its document
  // element says: its writer may declare a prefix on an inner element.
  bool walk = colon != std::string_view::npos || tree.nodes.size() < kWalkAlways;
  for (const XAttr& a : top.attrs) {
    if (!a.name.starts_with("xmlns:")) continue;
    // A large part is also walked when its document element binds a prefix to uri, or binds kNsRel
    // to a prefix other than r.
    walk = walk || a.value == uri || (a.value == kNsRel && a.name != "xmlns:r");
  }
  if (!walk) return {};
  // Worked out before the walk, which cuts the prefix off the document element's name.
  std::string prefix;
  if (colon != std::string_view::npos) {
    const std::string_view p = top.name.substr(0, colon);
    for (const XAttr& a : top.attrs) {
      if (a.name.starts_with("xmlns:") && a.name.substr(6) == p && a.value == uri)
        prefix = std::string(p) + ":";
    }
  }
  std::vector<NsBind> scope;
  for (XNode* k : root.kids) nsWalk(*k, uri, scope);
  return prefix;
}

// Maps relationship ids to part paths from the package root. Empty or unreadable data gives an
// empty map, and a repeated id keeps its last target.
std::map<std::string, std::string> relMap(std::string_view data, std::string_view dir) {
  std::map<std::string, std::string> out;
  if (data.empty()) return out;
  auto t = parseXSpan(data);
  if (!t) return out;
  // Comes before the search, which looks for the name without a prefix.
  localNames(*t, kNsPkgRel);
  for (const XNode* r : t->root().findAll("Relationship")) {
    // An external target is not a part of the package, so it has no path here.
    if (r->attr("TargetMode") == "External") continue;
    const std::string_view target = r->attr("Target");
    std::string path;
    // A leading slash counts from the package root, other targets from dir: "../media/i.png" in
    // "xl/worksheets" gives "xl/media/i.png".
    if (target.starts_with("/")) {
      path = cleanPath(target.substr(1));
    } else if (dir.empty()) {
      path = cleanPath(target);
    } else {
      path = cleanPath(std::string(dir) + "/" + std::string(target));
    }
    out[std::string(r->attr("Id"))] = std::move(path);
  }
  return out;
}

}  // namespace brinmar::docs
