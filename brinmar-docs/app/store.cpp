#include "app/store.h"

#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/log.h"
#include "platform/paths.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

std::mutex storeMu;
brinmar::StoreOrder order;

std::mutex rootMu;
std::optional<std::string> rootSettled;
std::string dataDirOverride;

// Store names are the module's own constants and "docs/<id>.json"; anything that could
// leave the Data folder is refused.
bool validStoreName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return false;
  size_t start = 0, parts = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    ++parts;
    start = end + 1;
  }
  return parts <= 2;
}

// The Data folder: a backup on every save of a readable file, none for the document
// records, folders 0755 whatever the umask.
const StorePolicy kPolicy{.dir = &dataDir,
                          .mu = &storeMu,
                          .dirMode = 0755,
                          .forceDirMode = true,
                          .backupEverySave = true,
                          .noBackups = "docs/",
                          .validName = &validStoreName,
                          .order = &order};

// saveText for a late save.
Status saveTextAt(brinmar::StoreTicket t, std::string_view text) {
  const std::string name = t.name();
  auto st = brinmar::storeSaveAt(kPolicy, std::move(t), text);
  if (!st && !st.error().detail.starts_with("rename"))
    logf("store: save {}: {}", name, st.error().text());
  return st;
}

std::function<void(std::string_view)>& lateHook() {
  static std::function<void(std::string_view)> hook;
  return hook;
}

}  // namespace

void sweepStoreTemps() { brinmar::storeSweepTemps(kPolicy, {"", "backups", "docs"}); }

void setDataDirOverride(std::string dir) {
  std::lock_guard lock(rootMu);
  dataDirOverride = std::move(dir);
}

void resetRootForTests(std::string dir) {
  std::lock_guard lock(rootMu);
  rootSettled.reset();
  dataDirOverride = std::move(dir);
}

void unsettleRootForTests() {
  std::lock_guard lock(rootMu);
  rootSettled.reset();
}

std::string rootDir() {
  std::lock_guard lock(rootMu);
  if (!rootSettled) {
    std::string root = dataDirOverride;
    if (root.empty()) {
      std::string docs = brinmar::docsDir();
      if (docs.empty()) docs = brinmar::homeDir();
      root = (fs::path(docs) / "Brinmar Docs").string();
    }
    brinmar::storeMakeDir(kPolicy, root);
    rootSettled = root;
  }
  return *rootSettled;
}

std::string sub(std::string_view dir, std::string_view name) {
  std::string p = (fs::path(dir) / fs::path(name)).string();
  brinmar::storeMakeDir(kPolicy, p);
  return p;
}

std::string dataDir() { return sub(rootDir(), "Data"); }

namespace detail {

bool loadStore(std::string_view name, const std::function<bool(std::string_view)>& decode) {
  return brinmar::storeLoad(kPolicy, name, decode);
}

}  // namespace detail

Status saveText(std::string_view name, std::string_view text) {
  auto st = brinmar::storeSave(kPolicy, name, text);
  // The shared save logs a failed rename itself; every other failure is logged here.
  if (!st && !st.error().detail.starts_with("rename"))
    logf("store: save {}: {}", name, st.error().text());
  return st;
}

brinmar::StoreTicket LateSave::lateTicket(std::string_view name) {
  return brinmar::storeTicket(kPolicy, name);
}

Status LateSave::run() {
  if (const auto& hook = lateHook()) hook(ticket_.name());
  auto text = encode_();
  Status st = text ? saveTextAt(std::move(ticket_), *text) : Status(std::unexpected(text.error()));
  if (!st && !failLog_.empty()) logf("{}: {}", failLog_, st.error().text());
  return st;
}

void removeStored(std::string_view name) { brinmar::storeRemove(kPolicy, name); }

void dropLateSaves() { brinmar::storeDropLate(kPolicy); }

void setLateSaveHookForTest(std::function<void(std::string_view)> hook) {
  lateHook() = std::move(hook);
}

}  // namespace brinmar::docs
