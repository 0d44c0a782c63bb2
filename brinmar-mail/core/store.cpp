#include "core/store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/secure.h"
#include "platform/text.h"
#include "platform/time.h"

namespace brinmar {

std::mutex storeMu;

namespace {

// Files directly in the data folder: backups when the bytes change, folders owner-only.
const StorePolicy kPolicy{.dir = &dataDir, .mu = &storeMu, .dirMode = 0700};

// The data option and the folder resolved from it, once per process (tests start over).
struct DataDirState {
  std::once_flag once;
  std::string path;
};
std::mutex dataMu;  // guards the two below, never held during resolution
std::string flag;
std::shared_ptr<DataDirState> dataState = std::make_shared<DataDirState>();

std::string resolveDataDir(const std::string& option) {
  std::string dir = option;
  if (dir.empty()) {
    std::string base = appDataDir();
    if (base.empty()) base = tempDir();
    dir = base + "/Brinmar Mail";
  }
  storeMakeDir(kPolicy, dir);  // a folder that cannot be made fails the first write
  if (auto st = RestrictDir(dir); !st) logf("data folder: restrict: {}", st.error().text());
  return dir;
}

// One past the object or array that `s` begins with (after white space); the
// whole of `s` when it begins with anything else; npos when it is cut off. A
// cheap scan, so a cut-off export fails without a full parse.
size_t firstValueEnd(std::string_view s) {
  size_t i = s.find_first_not_of(" \t\r\n");
  if (i == s.npos || (s[i] != '{' && s[i] != '[')) return s.size();
  int depth = 0;
  bool inString = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return i + 1;
    }
  }
  return s.npos;
}

}  // namespace

void setDataFlag(std::string path) {
  std::lock_guard lock(dataMu);
  flag = std::move(path);
}

std::string dataFlag() {
  std::lock_guard lock(dataMu);
  return flag;
}

std::string dataDir() {
  std::shared_ptr<DataDirState> s;
  std::string option;
  {
    std::lock_guard lock(dataMu);
    s = dataState;
    option = flag;
  }
  std::call_once(s->once, [&] { s->path = resolveDataDir(option); });
  return s->path;
}

void resetDataDirForTest(std::string dataFlag) {
  std::lock_guard lock(dataMu);
  flag = std::move(dataFlag);
  dataState = std::make_shared<DataDirState>();
}

std::string subDir(std::string_view name) {
  std::string dir = dataDir() + "/" + std::string(name);
  storeMakeDir(kPolicy, dir);
  return dir;
}

std::string outDir() {
  if (dataFlag().empty()) {
    if (const std::string docs = docsDir(); !docs.empty()) {
      std::string dir = docs + "/Brinmar Mail";
      if (makeDirs(dir, 0755)) return dir;
    }
  }
  return subDir("Documents");
}

std::string outSub(std::string_view name) {
  std::string dir = outDir() + "/" + std::string(name);
  (void)makeDirs(dir, 0755);  // the caller's first write reports a missing folder
  return dir;
}

void removeData(std::string_view name) {
  const std::string path = dataDir() + "/" + std::string(name);
  std::lock_guard lock(storeMu);
  (void)::unlink(path.c_str());  // a missing file is the wanted outcome
}

void sweepStoreTemps() { storeSweepTemps(kPolicy, {"", "backups"}); }

namespace store_detail {

void loadText(std::string_view name, const std::function<bool(std::string_view)>& decode) {
  (void)storeLoad(kPolicy, name, decode);  // the target shows what was read
}

void loadMapped(std::string_view name, const std::function<bool(std::string_view)>& decode) {
  const std::string path = dataDir() + "/" + std::string(name);
  {
    std::lock_guard lock(storeMu);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    void* map = MAP_FAILED;
    size_t size = 0;
    if (fd >= 0) {
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        size = size_t(st.st_size);
        map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      }
      ::close(fd);
    }
    if (map != MAP_FAILED) {
      const std::string_view text(static_cast<const char*>(map), size);
      const bool done = !trimSpace(text).empty() && decode(text);
      ::munmap(map, size);
      if (done) return;
    }
  }
  loadText(name, decode);  // unmapped, blank or refused: read, and repaired when damaged
}

Status saveText(std::string_view name, std::string_view text) {
  return storeSave(kPolicy, name, text);
}

}  // namespace store_detail

void to_json(Json& j, const Bundle& b) {
  j = Json::object();
  j["app"] = b.app;
  j["format"] = b.format;
  j["exported"] = b.exported;
  if (b.profile) j["profile"] = *b.profile;
  if (!b.templates.empty()) j["templates"] = b.templates;
}

void from_json(const Json& j, Bundle& b) {
  jread(j, "app", b.app);
  jread(j, "format", b.format);
  jread(j, "exported", b.exported);
  jread(j, "profile", b.profile);
  jread(j, "templates", b.templates);
}

Result<Bundle> readBundle(std::string_view bytes) {
  // One value from the front of the stream, as a stream decoder reads it: what
  // follows that value, and anything past the cut, is never looked at.
  const std::string_view cut = bytes.substr(0, kBundleLimit);
  const size_t end = firstValueEnd(cut);
  if (end == std::string_view::npos) return fail("import_bad", "unexpected EOF");
  Bundle b;
  try {
    Json j;
    nlohmann::detail::json_sax_dom_parser<Json> dom(j, true);
    const std::string_view value = cut.substr(0, end);
    Json::sax_parse(value.begin(), value.end(), &dom, Json::input_format_t::json,
                    /*strict=*/false);
    from_json(j, b);
  } catch (const Json::exception& e) {
    return fail("import_bad", e.what());
  }
  if (b.app != "Brinmar Mail" || b.format != 1)
    return fail("import_bad", "not a Brinmar Mail file");
  if (!b.profile && b.templates.empty()) return fail("import_empty");
  if (b.profile) b.profile->normalize();
  return b;
}

}  // namespace brinmar
