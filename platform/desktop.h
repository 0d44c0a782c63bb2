#pragma once
// The desktop: the user's interface language, message boxes, the browser, and handing files,
// folders and addresses to their desktop handlers (xdg-open, started with an argument vector).

#include <string>
#include <string_view>

#include "platform/result.h"

namespace brinmar {

// "ru" when the user's message language (LC_ALL, else LC_MESSAGES, else LANG) is Russian,
// Ukrainian, Belarusian or Kazakh; "en" for everything else, also when none is set.
std::string sysLang();

// Tells the user something and returns when they closed the box: a "zenity" information box
// titled "Brinmar Mail" when a display and zenity are there; always logged as "message: …".
void msgBox(std::string_view text);
// Whether a window can be shown: DISPLAY or WAYLAND_DISPLAY is set.
bool hasDisplay();

// The browser executable: BRINMAR_BROWSER (a path, or a name on PATH), else chromium,
// chromium-browser, google-chrome, microsoft-edge on PATH; empty when none is there.
std::string findBrowser();

// The process-wide nobrowser switch, set once by start-up: nothing is opened on the desktop.
void setNoBrowser(bool on);
bool noBrowser();

// Opens a file, folder or address with its desktop handler (`xdg-open target`). Under
// nobrowser nothing happens and no error is returned. Fails with "open_fail" when xdg-open
// cannot be started or reports a failure within its first two seconds; one still running
// then is left to run.
[[nodiscard]] Status shellOpen(std::string_view target);

// shellOpen of a file after CheckOpenPath (its error is returned as it is) and a test that
// the file exists ("open_fail", "not found").
[[nodiscard]] Status openPath(std::string_view path);

// shellOpen of a folder after CheckOpenFolder.
[[nodiscard]] Status openFolder(std::string_view path);

}  // namespace brinmar
