#pragma once
// The OOXML package: a Word or Excel ZIP container held in memory, opened within
// size limits, read part by part and written back with only the changed parts
// replaced; every other entry is copied byte for byte, header included.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace brinmar::docs {

struct XTree;

// Namespaces the readers resolve.
inline constexpr std::string_view kNsSheet = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kNsRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kNsPkgRel =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// Unpacked-size limits of one package.
struct OoxmlLimits {
  size_t entries = 5000;
  size_t part = 67'108'864;    // one part
  size_t total = 268'435'456;  // all parts over the package's life
};

// One entry as the central directory gives it, with where its bytes lie.
struct ZipEntry {
  std::string name;
  uint16_t flags = 0, method = 0, time = 0, date = 0;
  uint32_t crc = 0;
  uint64_t csize = 0, usize = 0;
  size_t local = 0;       // offset of the local header
  size_t data = 0;        // offset of the compressed bytes
  size_t localEnd = 0;    // end of the data and of any data descriptor
  size_t central = 0;     // offset of the central record
  size_t centralLen = 0;  // its length, name, extra and comment included
  size_t zip64Off = 0;    // offset of the local-offset field inside a zip64 extra, or 0
};

class Ooxml {
 public:
  // The package's bytes, its entries in central-directory order, unpacked parts
  // by name, and the unpacked byte count so far.
  std::string bytes;
  std::vector<ZipEntry> files;
  std::map<std::string, std::string, std::less<>> data;
  size_t total = 0;
  OoxmlLimits limits;

  // The part's bytes, or empty when there is no such entry (exact name) or it
  // cannot be unpacked. Caches what it unpacks.
  std::string_view read(std::string_view name);
  // A new package with the named parts replaced (deflated, stamped now) and the entries
  // named in omit left out; other entries are copied unchanged and names not in the
  // package are ignored.
  [[nodiscard]] Result<std::string> write(
      const std::map<std::string, std::string>& repl,
      const std::set<std::string, std::less<>>& omit = {}) const;
  // The entry's bytes within the limits; the error text says why not.
  [[nodiscard]] Result<std::string> unpack(const ZipEntry& f);
};

// Opens a package; every ".xml" and ".rels" part is unpacked at once. Fails with
// "bad_file" and the reason (not a ZIP, "too many parts", "package too large",
// damaged data).
[[nodiscard]] Result<Ooxml> openOOXML(std::string bytes, OoxmlLimits limits = {});

// The entries of a ZIP archive held elsewhere, in central-directory order; fails as
// openOOXML does, without copying or unpacking anything.
[[nodiscard]] Result<std::vector<ZipEntry>> zipDirectory(std::string_view bytes, size_t maxEntries);
// One entry of such an archive unpacked, at most `limit` bytes ("package too large" past
// it); fails "bad_file" with the reason as Ooxml::unpack does.
[[nodiscard]] Result<std::string> unpackEntry(std::string_view bytes, const ZipEntry& f,
                                              size_t limit);

// Relationship id to package path for the relationships part `data` of a part in
// folder `dir`; external targets are left out. Empty or unreadable data gives none.
std::map<std::string, std::string> relMap(std::string_view data, std::string_view dir);

// Element names of namespace `uri` under a prefix made local ("x:row" -> "row"), and the
// relationship attributes under a prefix other than "r" named "r:id", "r:embed", "r:link" as
// the readers look them up, each prefix resolved by the declarations in scope. Unprefixed
// names stay as they are. Returns the document element's prefix with its colon ("x:") when
// that element is in `uri`, else empty. A large part (2,048 elements or more) whose document
// element is unprefixed and binds no other prefix to either namespace (every ordinary sheet)
// costs a look at that element's attributes and is left as it is.
std::string localNames(XTree& tree, std::string_view uri);

// A package path with empty and "." segments dropped and ".." resolved.
std::string cleanPath(std::string_view p);

}  // namespace brinmar::docs
