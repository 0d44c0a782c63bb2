#pragma once
// The user guides carried inside the program (packed as guides/…): their list, the choice by
// identifier and language, and the copy in <data>/Guides that the PC's viewer opens.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"

namespace brinmar {

struct GuideItem {
  std::string id;    // "manual" or "quick"
  std::string lang;  // "en" or "ru"
  std::string file;  // under guides/
  std::string title;
  int pages = 0;
  int64_t size = 0;
};
void to_json(Json& j, const GuideItem& g);

struct GuideManifest {
  std::string version, date, online;
  std::vector<GuideItem> items;
};

// The online copies' folder when the list names none: a build setting, empty when not set up.
extern const std::string_view kGuidesOnline;

// The list from its text: empty when it does not decode; `online` defaulted; only items whose
// file has no folder separator and is among the files (`has`) kept.
GuideManifest loadGuides(std::string_view text, const std::function<bool(std::string_view)>& has);
// The packed list, loaded once.
const GuideManifest& guides();

// The item of that id and language, else the first of that id; nullptr when none.
const GuideItem* findGuide(const GuideManifest& m, std::string_view id, std::string_view lang);

// Writes `bytes` as <dir>/<safe base of file>-<version>.pdf (0644) unless that file holds them
// already; on success removes the older versions' copies of that guide; when the name cannot be
// replaced (the viewer holds it) writes the next free numbered name. Fails with "write_fail".
[[nodiscard]] Result<std::string> writeGuideCopy(const std::string& dir, std::string_view version,
                                                 std::string_view file, std::string_view bytes);
// The packed guide's copy in <data>/Guides; "guide_missing" (the file) when it is not packed.
[[nodiscard]] Result<std::string> writeGuide(const GuideItem& g);

}  // namespace brinmar
