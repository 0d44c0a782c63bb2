#pragma once
// The update package: a release's manifest and the text its signature covers, dotted versions
// and their order, the SHA-256 of a stream, the offline update file and the BSDIFF40 patch.
// No state, no settings, no network. Errors are the plain texts the callers put in their codes.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

struct zip;

namespace brinmar {

template <typename T>
using UpdResult = std::expected<T, std::string>;

// One binary patch to a release from an older one.
struct Patch {
  std::string from;        // the version it applies to, compared as text
  std::string fromSha256;  // digest of that version's executable
  std::string url;         // absolute, or relative to the manifest's address
  int64_t size = 0;
  std::string sha256;  // digest of the patch file
};
void to_json(Json& j, const Patch& p);
void from_json(const Json& j, Patch& p);

// One release as the maker publishes it.
struct Manifest {
  std::string product, version, url;
  int64_t size = 0;
  std::string sha256;  // of the full executable; compared ignoring case
  std::string date, notesRu, notesEn;
  std::string sig;  // base64 of the 64-byte Ed25519 signature over Signed()
  std::vector<Patch> patches;

  // The nine LF-joined lines the signature covers: the label, then product, version, url,
  // size, sha256 in lower case, date and both notes as stored.
  std::string Signed() const;
  // Nothing when `pubKey` (base64 of 32 bytes) signed it and it is usable; else "bad public
  // key", "no signature", "signature mismatch" or "bad manifest", checked in that order.
  UpdResult<void> Verify(std::string_view pubKey) const;
};
// `patches` is left out when empty; members beyond the known ones are ignored.
void to_json(Json& j, const Manifest& m);
void from_json(const Json& j, Manifest& m);

// Pure Ed25519 (no pre-hash, no context) of `msg` under a raw 32-byte key and 64-byte signature.
bool Ed25519Verify(std::string_view key, std::string_view sig, std::string_view msg);

// The 17 bytes that open the signed text.
extern const std::string_view updLabel;

// Two to four non-negative decimal parts after one optional leading "v"; missing parts 0.
std::optional<std::array<int64_t, 4>> ParseVersion(std::string_view v);
// True when `a` is newer than `b`; false when either does not parse.
bool Newer(std::string_view a, std::string_view b);

// Lower-case hex SHA-256 of everything `read` yields (it returns bytes read, 0 at the end,
// or an error text), read in 64 KiB blocks.
UpdResult<std::string> SHA256Hex(const std::function<UpdResult<size_t>(char*, size_t)>& read);
// The same of a file: its open or read error as text.
UpdResult<std::string> SHA256File(const std::string& path);

// An offline update file read: the archive stays open for the executable's entry.
struct ZipClose {
  void operator()(zip* z) const;
};
struct Pack {
  std::unique_ptr<zip, ZipClose> archive;
  uint64_t exeIndex = 0;  // entry "Brinmar.exe"
  int64_t exeSize = 0;    // its uncompressed size
  Manifest manifest;      // from "brinmar.json"; neither signature nor digest checked
};
// Reads the ZIP of `size` bytes at `path`: "not an update file[: <reader error>]", "manifest
// too large", "size mismatch", or the manifest entry's read or decode error.
UpdResult<Pack> ReadPack(const std::string& path, int64_t size);
// Copies at most `max` bytes of the pack's executable entry to the open descriptor `fd`.
UpdResult<int64_t> copyPackExe(const Pack& p, int fd, int64_t max);

// The new file from the old one and a BSDIFF40 patch: "not a bsdiff patch", "corrupt patch
// header", "corrupt patch control", "corrupt patch diff", "corrupt patch extra" or "corrupt
// patch". The new file is at most 512 MiB.
UpdResult<std::string> Bspatch(std::string_view old, std::string_view patch);
inline constexpr int64_t kMaxPatchedSize = int64_t(1) << 29;

}  // namespace brinmar
