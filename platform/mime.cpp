/*
 * Maps file extensions to media types and back through one built-in table whose rows are marked
 * for web pages, for mail or for both. Web lookups end at that table. Mail lookups go on to the
 * system's list when the table has no answer, and that list is loaded on the first lookup that
 * gets so far and then kept for the life of the process. Keys are lower case throughout, so input
 * is lowered before it is compared.
 */
#include "platform/mime.h"

#include <fstream>
#include <sstream>
#include <unordered_map>

#include "platform/names.h"
#include "platform/text.h"

namespace brinmar {
namespace {

enum Use : unsigned { kWeb = 1, kMail = 2 };

struct TypeRow {
  std::string_view ext;   // with its dot, lower case
  std::string_view type;  // web text types add "; charset=utf-8"
  unsigned use;
};

// Sorted by extension.
constexpr TypeRow kTypes[] = {
    {".avif", "image/avif", kWeb},
    {".css", "text/css; charset=utf-8", kWeb},
    {".csv", "text/csv", kMail},
    {".doc", "application/msword", kMail},
    {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", kMail},
    {".eml", "message/rfc822", kMail},
    {".gif", "image/gif", kWeb | kMail},
    {".htm", "text/html; charset=utf-8", kWeb},
    {".html", "text/html; charset=utf-8", kWeb},
    {".ico", "image/vnd.microsoft.icon", kWeb},
    {".jpeg", "image/jpeg", kWeb | kMail},
    {".jpg", "image/jpeg", kWeb | kMail},
    {".js", "text/javascript; charset=utf-8", kWeb},
    {".json", "application/json", kWeb},
    {".mjs", "text/javascript; charset=utf-8", kWeb},
    {".pdf", "application/pdf", kWeb | kMail},
    {".png", "image/png", kWeb | kMail},
    {".svg", "image/svg+xml", kWeb},
    {".ttf", "font/ttf", kWeb},
    {".txt", "text/plain; charset=utf-8", kWeb},
    {".txt", "text/plain", kMail},
    {".wasm", "application/wasm", kWeb},
    {".webp", "image/webp", kWeb},
    {".woff", "font/woff", kWeb},
    {".woff2", "font/woff2", kWeb},
    {".xls", "application/vnd.ms-excel", kMail},
    {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", kMail},
    {".xml", "text/xml; charset=utf-8", kWeb},
    {".zip", "application/zip", kMail},
};

// The first row that shares a use bit wins: ".txt" gives the type with a charset for kWeb and the
// bare one for kMail. The view points at a string literal and stays valid.
std::string_view tableType(std::string_view ext, Use use) {
  const std::string e = asciiLower(ext);
  for (const TypeRow& r : kTypes)
    if ((r.use & use) && r.ext == e) return r.type;
  return {};
}

struct SystemTypes {
  std::unordered_map<std::string, std::string> byExt;  // ".pdf" → "application/pdf"
  std::unordered_map<std::string, std::string>
      extOf;  // "application/pdf" → ".pdf", the first listed
};

// The system's types by extension (lower case, with the dot) and back, read once.
const SystemTypes& systemTypes() {
  static const auto kSystem = [] {
    SystemTypes m;
    std::ifstream in("/etc/mime.types");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream ls(line);
      std::string type, ext;
      if (!(ls >> type)) continue;
      // Taken before the charset is appended, because extByMime looks up types without parameters.
      const std::string bare = asciiLower(type);
      if (type.starts_with("text/")) type += "; charset=utf-8";
      while (ls >> ext) {
        // emplace keeps the entry already there, so the first line to name an extension or a type
        // decides.
        m.byExt.emplace("." + asciiLower(ext), type);
        m.extOf.emplace(bare, "." + asciiLower(ext));
      }
    }
    return m;
  }();
  return kSystem;
}

}  // namespace

std::string_view webType(std::string_view name) {
  const std::string_view ext = fileExt(name);
  return ext.empty() ? std::string_view() : tableType(ext, kWeb);
}

std::string mimeByExt(std::string_view nameOrExt) {
  std::string_view ext = fileExt(nameOrExt);
  // Lets a bare extension such as ".pdf" through when fileExt finds none in it.
  if (ext.empty() && !nameOrExt.empty() && nameOrExt[0] == '.') ext = nameOrExt;
  const std::string e = asciiLower(ext);
  if (e.empty()) return "application/octet-stream";
  if (const std::string_view t = tableType(e, kMail); !t.empty()) return std::string(t);
  // Numbered endings such as ".001" never reach the system's list, whatever it says of them.
  if (e.starts_with(".0") || e.starts_with(".1")) return "application/octet-stream";
  const auto& sys = systemTypes().byExt;
  if (auto it = sys.find(e); it != sys.end()) return it->second;
  return "application/octet-stream";
}

std::string extByMime(std::string_view type) {
  const std::string t = asciiLower(trimSpace(type.substr(0, type.find(';'))));
  if (t.empty()) return {};
  // Table order decides between extensions of one type: "image/jpeg" gives ".jpeg", not ".jpg".
  for (const TypeRow& r : kTypes)
    if ((r.use & kMail) && r.type == t) return std::string(r.ext);
  const auto& sys = systemTypes().extOf;
  if (auto it = sys.find(t); it != sys.end()) return it->second;
  return {};
}

}  // namespace brinmar
