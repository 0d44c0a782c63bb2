#include "shell/options.h"

#include <fmt/format.h>

#include <charconv>
#include <functional>
#include <map>
#include <mutex>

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

#ifndef BRINMAR_UPDATE_URL
#define BRINMAR_UPDATE_URL ""
#endif

std::string builtinUpdateURL() { return std::string(trimSpace(BRINMAR_UPDATE_URL)); }

Settings current() {
  std::lock_guard lock(settingsMu);
  return settings;
}

enum class Kind { Bool, Int, Text };

struct Flag {
  Kind kind;
  std::string usage;
  std::string def;  // shown as the listing's default when not empty
};

const std::map<std::string, Flag>& flags() {
  static const std::map<std::string, Flag> kFlags = {
      {"port", {Kind::Int, "port (default: first free from 48650)", ""}},
      {"nobrowser", {Kind::Bool, "do not open a window (tests)", ""}},
      {"mock", {Kind::Bool, "use the sample mailbox instead of Outlook", ""}},
      {"demo",
       {Kind::Bool, "fill a sample ship profile, history, certificates and crew (implies -mock)",
        ""}},
      {"fresh", {Kind::Bool, "start with empty data (first-run wizard)", ""}},
      {"now", {Kind::Text, "freeze the clock, e.g. 2026-11-05T08:00Z (mock/demo only)", ""}},
      {"data",
       {Kind::Text, "data folder (default ~/.config/Brinmar Mail, $XDG_CONFIG_HOME when set)", ""}},
      {"mock-mode", {Kind::Text, "mock: outlook | file", "outlook"}},
      {"mock-guard", {Kind::Text, "mock: deny = Outlook security prompt denied", ""}},
      {"aiserver",
       {Kind::Text, "Brinmar AI relay URL (overrides the built-in one; tests and trials)", ""}},
      {"updated",
       {Kind::Bool,
        "started by the updater: wait for the old version to free the port, reuse its window", ""}},
      {"updateurl", {Kind::Text, "update manifest URL (tests)", ""}},
  };
  return kFlags;
}

std::optional<bool> parseBool(std::string_view v) {
  if (v == "1" || v == "t" || v == "T" || v == "true" || v == "TRUE" || v == "True") return true;
  if (v == "0" || v == "f" || v == "F" || v == "false" || v == "FALSE" || v == "False")
    return false;
  return std::nullopt;
}

std::optional<int> parseInt(std::string_view v) {
  int n = 0;
  if (v.starts_with('+')) v.remove_prefix(1);
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || ec != std::errc{} || end != v.data() + v.size()) return std::nullopt;
  return n;
}

// Stores one option's value; false when the value does not fit its kind.
bool setOption(CmdLine& c, const std::string& name, std::string_view v) {
  auto text = [&](std::string& out) {
    out = std::string(v);
    return true;
  };
  auto flag = [&](bool& out) {
    auto b = parseBool(v);
    if (b) out = *b;
    return b.has_value();
  };
  if (name == "port") {
    auto n = parseInt(v);
    if (!n) return false;
    c.port = *n;
    c.portGiven = true;
    return true;
  }
  if (name == "nobrowser") return flag(c.nobrowser);
  if (name == "mock") return flag(c.mock);
  if (name == "demo") return flag(c.demo);
  if (name == "fresh") return flag(c.fresh);
  if (name == "updated") return flag(c.updated);
  if (name == "now") return text(c.now);
  if (name == "data") return text(c.data);
  if (name == "mock-mode") return text(c.mockMode);
  if (name == "mock-guard") return text(c.mockGuard);
  if (name == "aiserver") return text(c.aiserver);
  if (name == "updateurl") return text(c.updateurl);
  return false;
}

ParsedCmdLine failed(std::string why) {
  return ParsedCmdLine{.exit = true, .status = 2, .text = why + "\n" + usageText()};
}

}  // namespace

std::string usageText() {
  std::string out = "Usage of brinmar:\n";
  for (const auto& [name, f] : flags()) {
    out += "  -" + name;
    if (f.kind == Kind::Int) out += " int";
    if (f.kind == Kind::Text) out += " string";
    out += "\n    \t" + f.usage;
    if (!f.def.empty()) out += fmt::format(" (default \"{}\")", f.def);
    out += "\n";
  }
  return out;
}

ParsedCmdLine parseCmdLine(const std::vector<std::string>& args) {
  ParsedCmdLine r;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a.size() < 2 || a[0] != '-') break;  // the first argument that is no option
    size_t dashes = a[1] == '-' ? 2 : 1;
    if (dashes == 2 && a.size() == 2) break;  // "--"
    std::string_view body = a.substr(dashes);
    if (body.empty() || body[0] == '-' || body[0] == '=')
      return failed(fmt::format("bad flag syntax: {}", a));
    std::string name(body.substr(0, body.find('=')));
    const bool hasValue = body.find('=') != std::string_view::npos;
    std::string_view value = hasValue ? body.substr(body.find('=') + 1) : std::string_view{};
    if (name == "h" || name == "help") return ParsedCmdLine{.exit = true, .text = usageText()};
    auto it = flags().find(name);
    if (it == flags().end()) return failed("flag provided but not defined: -" + name);
    if (it->second.kind == Kind::Bool && !hasValue) {
      value = "true";
    } else if (!hasValue) {
      if (i + 1 >= args.size()) return failed("flag needs an argument: -" + name);
      value = args[++i];
    }
    if (!setOption(r.opts, name, value))
      return failed(fmt::format("invalid value \"{}\" for flag -{}: parse error", value, name));
  }
  return r;
}

void applyCmdLine(const CmdLine& c) {
  const bool mock = c.mock || c.demo;
  setSampleMode(SampleMode{.on = mock, .kind = c.mockMode, .guard = c.mockGuard});
  Settings s;
  s.aiURL = std::string(trimSpace(c.aiserver));
  s.updURL = std::string(trimSpace(c.updateurl));
  // In sample mode the update check runs only against a manifest given for tests; elsewhere
  // only when there is an address to ask.
  if (mock) {
    s.upd = !s.updURL.empty();
  } else {
    if (s.updURL.empty()) s.updURL = builtinUpdateURL();
    s.upd = !s.updURL.empty() && storeBuild().empty() && !packagedApp();
  }
  {
    std::lock_guard lock(settingsMu);
    settings = std::move(s);
  }
  setNoBrowser(c.nobrowser);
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

}  // namespace brinmar
