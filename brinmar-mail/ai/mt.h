#pragma once
// Offline translation packs: the catalogue, the installed packs (built-in ones packed as
// mtassets/models/<pair without "_">/, downloaded and imported ones in <data>/lang/<pair>/),
// their downloads, removal, export and import, and the engine and pack files under "/mt/".
// Under BRINMAR_STANDIN a folder "mt" there overlays the packed mtassets files (tests).

#include <httplib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"

namespace brinmar {

struct RouteCtx;

struct mtCatFile {
  std::string type, name;
  int64_t size = 0;
  std::string sha256, loc;
};
struct mtCatEntry {
  std::string version;
  std::vector<mtCatFile> files;
};
struct mtCatalog {
  std::string source, cdn;
  std::map<std::string, std::map<std::string, mtCatEntry>> langs;  // code → "fromEn"/"toEn"
};

struct mtFileMeta {
  std::string name, version;
  int64_t size = 0;
};
// One installed pack, as pack.json holds it (pair "" and size 0 when written).
struct mtPack {
  std::string pair, from, to;
  std::map<std::string, mtFileMeta> files;  // type → file
  bool builtin = false;
  int64_t size = 0;
};
void to_json(Json& j, const mtPack& p);
void from_json(const Json& j, mtPack& p);

struct mtJob {
  std::string code;
  int64_t total = 0, done = 0;
  std::string state;  // "run", "ok", "err"
  std::string err;
};
void to_json(Json& j, const mtJob& m);

// "^[a-zA-Z-]{2,8}_[a-zA-Z-]{2,8}$".
bool mtPairOK(std::string_view pair);
// <data>/lang.
std::string mtLangDir();

// Parsed once; an unreadable catalogue has no languages.
const mtCatalog& mtCatalogGet();
// [{code, fromEn?, toEn?}] with each direction's bytes, sorted by code.
Json mtCatalogBrief();
// Built-in packs, then complete downloaded ones whose pair no built-in pack has; by pair.
std::vector<mtPack> mtPacks();
std::vector<mtJob> mtJobsList();

// Starts one job fetching the directions ("fromEn", "toEn"; empty: both) not installed yet:
// "mt_lang" for a code the catalogue lacks; no job when nothing is missing or one runs.
[[nodiscard]] Status mtDownload(const std::string& code, std::vector<std::string> dirs);
// "bad_request" for a pair not installed, "mt_builtin" for a built-in one.
[[nodiscard]] Status mtRemove(const std::string& pair);
// The ZIP of the downloaded packs among `pairs` (stored entries), built whole in memory.
[[nodiscard]] Result<std::string> mtExport(const std::vector<std::string>& pairs);
// The packs of the ZIP file at `path` that check against the catalogue, installed; the
// pairs added, sorted. "mt_import" (the reader's text, or none when no pack passed).
[[nodiscard]] Result<std::vector<std::string>> mtImport(const std::string& path);

// The "/mt/" prefix: engine.js, engine.wasm, m/<pair>/<type>.
void mtServe(RouteCtx& s, const httplib::Request& req, httplib::Response& res);
// Gzip bytes as they are when the request accepts gzip, else inflated while sent (`keep`
// holds them alive meanwhile); 500 with the reader's text for a bad header.
void serveGz(const httplib::Request& req, httplib::Response& res, std::string_view gz,
             std::shared_ptr<const void> keep = nullptr);

// Tests: waits for every running download; forgets the catalogue and the jobs.
void mtWaitForTest();
void resetMTForTest();

}  // namespace brinmar
