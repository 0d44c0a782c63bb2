#pragma once
// The user-interface preferences (uiprefs.json), kept in memory under their own lock.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct App;

// Read marks of one screen of the attention feed.
struct SeenRec {
  int64_t at = 0;                      // Unix seconds of the last visit
  std::map<std::string, int64_t> ids;  // item id → Unix seconds first seen
  std::vector<std::string> last;       // new at the last visit; left out when empty
};
void to_json(Json& j, const SeenRec& r);
void from_json(const Json& j, SeenRec& r);

struct UIPrefs {
  std::string role;  // a word of uiRoles, else empty
  std::map<std::string, std::vector<std::string>> pins;
  std::map<std::string, std::vector<std::string>> unpins;
  std::string theme;  // "light", "dark" or "night"
  bool autoTheme = false;
  std::string nightAs;                           // "night" or "dark"
  std::map<std::string, std::string> toursSeen;  // tour → version or "skip"
  std::map<std::string, std::string> dismissed;  // card key → RFC 3339 UTC
  bool moreOpen = false;                         // left out when false
  bool collapsed = false;                        // left out when false; carried as read
  std::map<std::string, std::string> tabs;       // screen → tab id
  std::map<std::string, SeenRec> seen;           // left out when empty

  // Unknown role → empty, theme → "light", nightAs → "night"; dismissals that do not parse
  // or are older than 30 days by the program clock are dropped.
  void normalize();
};
void to_json(Json& j, const UIPrefs& p);
void from_json(const Json& j, UIPrefs& p);
// The preferences as the routes send them: without `seen`.
Json uiPublic(const UIPrefs& p);

// A change of the preferences; an absent member leaves its value as it is.
struct UIPatch {
  std::optional<std::string> role;
  std::string pinsRole;
  std::optional<std::vector<std::string>> pins;
  std::optional<std::vector<std::string>> unpins;
  std::optional<std::string> theme;
  std::optional<bool> autoTheme;
  std::optional<std::string> nightAs;
  std::string tourSeen;
  std::string tourSkip;
  bool tourReset = false;
  std::string dismiss;
  std::optional<bool> moreOpen;
  std::string tabScreen;
  std::string tab;
};
void from_json(const Json& j, UIPatch& p);

// Guards the process-wide preferences. Taken inside App::mu where both are held.
extern std::mutex uiMu;

// Whether `role` is one of "master", "co", "2o", "3o", "ce", "all".
bool uiRole(std::string_view role);

// A copy of the preferences; reads uiprefs.json on first use. Takes uiMu.
UIPrefs uiGet();
// Applies the patch, normalises, saves uiprefs.json and returns the result; a failed save is
// logged and returned ("write_fail"), the preferences kept as they were. Takes uiMu (never
// with it held).
[[nodiscard]] Result<UIPrefs> uiUpdate(const UIPatch& patch);

// Runs `edit` on a copy of the attention feed's seen marks under uiMu (reading uiprefs.json
// first when not yet read), then saves uiprefs.json; the marks change only when it is written,
// a failure is logged and returned ("write_fail").
[[nodiscard]] Status uiSeenEdit(const std::function<void(std::map<std::string, SeenRec>&)>& edit);
// A copy of the seen marks; reads uiprefs.json on first use. Takes uiMu.
std::map<std::string, SeenRec> uiSeenSnap();

// Keys trimmed, 1 to 40 bytes, first occurrences only, at most 60.
std::vector<std::string> cleanKeys(const std::vector<std::string>& keys);

// Tests: forget the loaded preferences, so the next uiGet reads the file again.
void resetUIPrefsForTest();

}  // namespace brinmar
