#include "update/guides.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "bridge/eml_write.h"
#include "core/store.h"
#include "platform/files.h"
#include "platform/packed.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace brinmar {

#ifndef BRINMAR_GUIDES_URL
#define BRINMAR_GUIDES_URL ""
#endif

const std::string_view kGuidesOnline = BRINMAR_GUIDES_URL;

void to_json(Json& j, const GuideItem& g) {
  j = Json{{"id", g.id},       {"lang", g.lang},   {"file", g.file},
           {"title", g.title}, {"pages", g.pages}, {"size", g.size}};
}

GuideManifest loadGuides(std::string_view text, const std::function<bool(std::string_view)>& has) {
  GuideManifest m;
  auto j = jsonParse(text);
  if (!j || !j->is_object()) return m;
  const auto str = [](const Json& o, const char* k) {
    const Json* v = jfind(o, k);
    return v && v->is_string() ? v->get<std::string>() : std::string();
  };
  m.version = str(*j, "version");
  m.date = str(*j, "date");
  m.online = str(*j, "online");
  if (m.online.empty()) m.online = kGuidesOnline;
  if (const Json* items = jfind(*j, "items"); items && items->is_array()) {
    for (const Json& it : *items) {
      if (!it.is_object()) continue;
      GuideItem g{.id = str(it, "id"), .lang = str(it, "lang"), .file = str(it, "file"),
                  .title = str(it, "title")};
      if (const Json* p = jfind(it, "pages"); p && p->is_number_integer()) g.pages = p->get<int>();
      if (const Json* s = jfind(it, "size"); s && s->is_number_integer()) g.size = s->get<int64_t>();
      if (g.file.empty() || g.file.find_first_of("/\\") != std::string::npos || !has(g.file))
        continue;
      m.items.push_back(std::move(g));
    }
  }
  return m;
}

const GuideManifest& guides() {
  static const GuideManifest m = [] {
    auto text = packedFile("guides/guides.json");
    if (!text) return GuideManifest{};
    return loadGuides(*text, [](std::string_view f) {
      return packedFile("guides/" + std::string(f)).has_value();
    });
  }();
  return m;
}

const GuideItem* findGuide(const GuideManifest& m, std::string_view id, std::string_view lang) {
  for (const GuideItem& g : m.items)
    if (g.id == id && g.lang == lang) return &g;
  for (const GuideItem& g : m.items)
    if (g.id == id) return &g;
  return nullptr;
}

Result<std::string> writeGuideCopy(const std::string& dir, std::string_view version,
                                   std::string_view file, std::string_view bytes) {
  std::string stem(file);
  if (toLower(stem).ends_with(".pdf")) stem.resize(stem.size() - 4);
  const std::string base = safeName(stem);
  const std::string name = base + "-" + std::string(version) + ".pdf";
  const std::string path = dir + "/" + name;
  if (auto old = readFile(path); old && *old == bytes) return path;
  const std::string tmp = path + ".tmp";
  std::error_code ec;
  if (writeSync(tmp, bytes) && ::chmod(tmp.c_str(), 0644) == 0 &&
      ::rename(tmp.c_str(), path.c_str()) == 0) {
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
      const std::string n = it->path().filename().string();
      if (n != name && n.starts_with(base + "-") && n.ends_with(".pdf"))
        fs::remove(it->path(), ec);  // an older copy still open stays until next time
    }
    return path;
  }
  (void)::unlink(tmp.c_str());  // may not exist
  // The copy of this version is held open by a viewer: the next free name beside it.
  const std::string free = uniquePath(dir, name);
  if (free.empty()) return fail("write_fail", "no free file name for " + name);
  if (int e = writeNew(free, bytes, 0644); e != 0) return fail("write_fail", std::strerror(e));
  ::chmod(free.c_str(), 0644);
  return free;
}

Result<std::string> writeGuide(const GuideItem& g) {
  auto bytes = packedFile("guides/" + g.file);
  if (!bytes) return fail("guide_missing", g.file);
  return writeGuideCopy(subDir("Guides"), guides().version, g.file, *bytes);
}

}  // namespace brinmar
