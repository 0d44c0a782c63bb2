#include "core/settings.h"

#include <mutex>

#include "core/sample_mode.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "platform/text.h"

namespace brinmar {
namespace {

struct Settings {
  std::string aiURL;
  std::string updURL;
  bool upd = true;
};

std::mutex settingsMu;  // start-up writes once; readers may come from any task
Settings settings;

std::mutex langMu;
std::string uiLang;  // "ru", "en" or empty: not chosen

#ifndef BRINMAR_UPDATE_URL
#define BRINMAR_UPDATE_URL ""
#endif

std::string builtinUpdateURL() { return std::string(trimSpace(BRINMAR_UPDATE_URL)); }

Settings current() {
  std::lock_guard lock(settingsMu);
  return settings;
}

}  // namespace

void setProcessSettings(const ProcessOptions& o) {
  setSampleMode(SampleMode{.on = o.sample, .kind = o.mockMode, .guard = o.mockGuard});
  Settings s;
  s.aiURL = std::string(trimSpace(o.aiserver));
  s.updURL = std::string(trimSpace(o.updateurl));
  // In sample mode the update check runs only against a manifest given for tests; elsewhere
  // only when there is an address to ask.
  if (o.sample) {
    s.upd = !s.updURL.empty();
  } else {
    if (s.updURL.empty()) s.updURL = builtinUpdateURL();
    s.upd = !s.updURL.empty() && storeBuild().empty() && !packagedApp();
  }
  {
    std::lock_guard lock(settingsMu);
    settings = std::move(s);
  }
  setNoBrowser(o.nobrowser);
}

#ifndef BRINMAR_RELAY_URL
#define BRINMAR_RELAY_URL ""
#endif

std::string aiServerFlagURL() {
  std::string url = current().aiURL;
  return url.empty() ? std::string(BRINMAR_RELAY_URL) : url;
}
std::string updateURL() { return current().updURL; }
#ifndef BRINMAR_STORE_BUILD
#define BRINMAR_STORE_BUILD ""
#endif

std::string storeBuild() { return BRINMAR_STORE_BUILD; }
bool updEnabled() { return current().upd; }

void resetProcessSettingsForTest() {
  setSampleMode(SampleMode{});
  {
    std::lock_guard lock(settingsMu);
    settings = Settings{};
  }
  setNoBrowser(false);
}

std::string curUILang() {
  {
    std::lock_guard lock(langMu);
    if (!uiLang.empty()) return uiLang;
  }
  return sysLang();
}

void setUILang(std::string_view lang) {
  if (lang != "ru" && lang != "en") return;
  std::lock_guard lock(langMu);
  uiLang = std::string(lang);
}

}  // namespace brinmar
