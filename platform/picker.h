#pragma once
// The folder picker (the desktop's folder dialog through zenity, answered from the stand-in
// folder in tests) and the test for cloud placeholder files of a directory listing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace brinmar {

// How a folder dialog is shown: the dialog program and whether a display is there.
struct PickerEnv {
  std::string program = "zenity";
  bool display = true;
};

// Shows the dialog titled `title` (a title holding a zero character is left out) and answers
// the chosen folder; an empty path without error when the user cancelled (exit status 1).
// "dlg_fail" with the failed step: "CoCreateInstance" when the program cannot be started,
// "Show" without a display or when the dialog fails, "GetDisplayName" when it answers no path.
[[nodiscard]] Result<std::string> pickFolderUsing(const PickerEnv& env, std::string_view title);

// pickFolderUsing zenity on this desktop (a display when DISPLAY or WAYLAND_DISPLAY is set).
// Under BRINMAR_STANDIN the file "pick-folder" of that folder answers: its first line is the
// chosen folder, an empty line a cancel; without the file the dialog runs.
[[nodiscard]] Result<std::string> pickFolder(std::string_view title);

// Windows attributes of a cloud file whose content is not on the disk.
inline constexpr uint32_t kAttrOffline = 0x1000, kAttrRecallOnOpen = 0x40000,
                          kAttrRecallOnDataAccess = 0x400000;

// True when the listing's Windows file attributes carry any of the three; false without
// Windows attributes (every file of a Linux listing).
bool fileCloudOnly(std::optional<uint32_t> winAttributes);

}  // namespace brinmar
