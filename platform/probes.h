#pragma once
// What the mail bridge asks before it touches Outlook: is the classic desktop Outlook there,
// has the user switched to the new one, where does it live, which bitness has Office, which
// program opens .eml files, how is the object-model guard set, and the system's version.
// Read-only registry and process-list probes; every one answers, empty when nothing is found.

#include <functional>
#include <string>
#include <string_view>

namespace brinmar {

// A process test by executable file name (ignoring case); processRunning by default.
using RunningFn = std::function<bool(std::string_view exeName)>;

// The App Paths entry of OUTLOOK.EXE, machine first, then user; quotes trimmed; or empty.
std::string outlookExePath();

struct ClassicOutlook {
  std::string version;  // COM class version name ("Outlook.Application.16")
  std::string exe;      // outlookExePath
};
// Both empty when classic Outlook is not registered.
ClassicOutlook classicOutlookInfo();

// Office's Bitness text (16.0, 15.0, 14.0 in turn), else "x86" when Outlook's path says so,
// else empty.
std::string officeBitness();

// The user has switched to the new Outlook: its preference is 1, or else olk.exe runs
// without outlook.exe.
bool newOutlookDefault(const RunningFn& running = {});

// The program id of the .eml handler: the user's own choice, else the class default; or empty.
std::string emlHandler();

// Outlook's programmatic-access setting: "always", "never" or empty when nothing decides.
std::string guardPolicy();

// The system's name, version and build. From the registry when it holds them; otherwise
// this system's name (os-release) and kernel release.
std::string osVersion();

}  // namespace brinmar
