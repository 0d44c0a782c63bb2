#pragma once
// The process-wide settings start-up fixes from the command line before any other task runs
// (shell's applyCmdLine); afterwards they are only read. Also the chosen interface language.

#include <string>
#include <string_view>

namespace brinmar {

// The running version, set in shell/version.cpp alone so that a build of another version
// only relinks.
extern const std::string_view appVersion;

// The options the settings are made from, as given.
struct ProcessOptions {
  bool sample = false;  // the mock or demo option
  std::string mockMode = "outlook";
  std::string mockGuard;
  std::string aiserver;
  std::string updateurl;
  bool nobrowser = false;
};

// Sets the process-wide settings, the sample mode (core/sample_mode.h) and the nobrowser
// switch (platform/desktop.h) from the options.
void setProcessSettings(const ProcessOptions& o);

// The AI relay and update-manifest addresses: the option's text trimmed, else the
// built-in address (the build settings BRINMAR_RELAY_URL and BRINMAR_UPDATE_URL, both empty
// by default; sample mode takes no built-in update address). Empty: not set up.
std::string aiServerFlagURL();
std::string updateURL();
// Non-empty in a build made for an application store; empty here.
std::string storeBuild();
// Whether the self-update check loop runs: never without an update address.
bool updEnabled();

// Tests: back to the settings and the sample mode of a run without options.
void resetProcessSettingsForTest();

// The chosen interface language, else the system's ("ru" or "en"). Any thread.
std::string curUILang();
// Stores "ru" or "en" as the chosen language; anything else is ignored.
void setUILang(std::string_view lang);

}  // namespace brinmar
