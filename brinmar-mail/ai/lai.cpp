#include "ai/lai.h"

#include <mutex>

#include "folders/folders.h"
#include "platform/text.h"

namespace brinmar {

std::set<std::string, std::less<>> laiExts = {".pdf", ".docx", ".docm", ".xlsx", ".xlsm",
                                              ".csv", ".tsv",  ".txt",  ".md"};

bool laiReads(std::string_view ext) { return laiExts.contains(asciiLower(ext)); }

std::function<std::vector<std::pair<std::string, std::string>>()> laiFolders = [] {
  std::vector<std::pair<std::string, std::string>> out;
  std::lock_guard lock(fst.mu);
  fload();
  for (const ShipFolder& f : fst.folders) out.emplace_back(f.id, f.path);
  return out;
};

}  // namespace brinmar
