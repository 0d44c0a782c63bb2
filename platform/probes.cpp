#include "platform/probes.h"

#include <sys/utsname.h>

#include <fstream>
#include <optional>

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace brinmar {
namespace {

constexpr std::string_view kAppPaths =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OUTLOOK.EXE";

std::string trimQuotes(std::string s) {
  const size_t b = s.find_first_not_of('"');
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of('"');
  return s.substr(b, e - b + 1);
}

// "always", "never" or none for one Security key.
std::optional<std::string> guardAt(RegRoot root, const std::string& key) {
  if (auto g = regInt(root, key, "ObjectModelGuard")) {
    if (*g == 1) return "always";
    if (*g == 2) return "never";
  }
  if (auto p = regInt(root, key, "PromptOOMAddressInformationAccess")) {
    if (*p == 2) return "never";
    if (*p == 0 || *p == 1) return "always";
  }
  return std::nullopt;
}

// PRETTY_NAME of os-release, or empty.
std::string osReleaseName() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with("PRETTY_NAME=")) continue;
      std::string v = line.substr(12);
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
      return v;
    }
  }
  return {};
}

}  // namespace

std::string outlookExePath() {
  for (RegRoot root : {RegRoot::LocalMachine, RegRoot::CurrentUser}) {
    std::string p = trimQuotes(regStr(root, kAppPaths, ""));
    if (!p.empty()) return p;
  }
  return {};
}

ClassicOutlook classicOutlookInfo() {
  if (regStr(RegRoot::ClassesRoot, "Outlook.Application\\CLSID", "").empty()) return {};
  std::string ver = regStr(RegRoot::ClassesRoot, "Outlook.Application\\CurVer", "");
  if (ver.empty()) ver = "Outlook.Application";
  return {std::move(ver), outlookExePath()};
}

std::string officeBitness() {
  for (std::string_view v : {"16.0", "15.0", "14.0"}) {
    std::string b =
        regStr(RegRoot::LocalMachine,
               "SOFTWARE\\Microsoft\\Office\\" + std::string(v) + "\\Outlook", "Bitness");
    if (!b.empty()) return b;
  }
  if (asciiLower(outlookExePath()).find("x86") != std::string::npos) return "x86";
  return {};
}

bool newOutlookDefault(const RunningFn& running) {
  auto pref = regInt(RegRoot::CurrentUser,
                     "Software\\Microsoft\\Office\\16.0\\Outlook\\Preferences", "UseNewOutlook");
  if (pref && *pref == 1) return true;
  const RunningFn& run = running ? running : RunningFn(processRunning);
  return run("olk.exe") && !run("outlook.exe");
}

std::string emlHandler() {
  std::string id = regStr(RegRoot::CurrentUser,
                          "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.eml"
                          "\\UserChoice",
                          "ProgId");
  if (!id.empty()) return id;
  return regStr(RegRoot::ClassesRoot, ".eml", "");
}

std::string guardPolicy() {
  for (std::string_view ver : {"16.0", "15.0"}) {
    for (RegRoot root : {RegRoot::CurrentUser, RegRoot::LocalMachine}) {
      for (std::string_view prefix :
           {"Software\\Policies\\Microsoft\\Office\\", "SOFTWARE\\Microsoft\\Office\\",
            "SOFTWARE\\WOW6432Node\\Microsoft\\Office\\"}) {
        const std::string key = std::string(prefix) + std::string(ver) + "\\Outlook\\Security";
        if (auto g = guardAt(root, key)) return *g;
      }
    }
  }
  return {};
}

std::string osVersion() {
  constexpr std::string_view kKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  std::string product = regStr(RegRoot::LocalMachine, kKey, "ProductName");
  const std::string display = regStr(RegRoot::LocalMachine, kKey, "DisplayVersion");
  const std::string build = regStr(RegRoot::LocalMachine, kKey, "CurrentBuild");
  if (product.empty() && build.empty()) {
    std::string name = osReleaseName();
    struct utsname u {};
    const std::string release = ::uname(&u) == 0 ? u.release : "";
    if (name.empty()) name = ::uname(&u) == 0 ? u.sysname : "";
    if (release.empty()) return name;
    return std::string(trimSpace(name + " (kernel " + release + ")"));
  }
  if (build.size() == 5 && build[0] == '2' && build >= "22000") {
    if (const size_t at = product.find("Windows 10"); at != std::string::npos)
      product.replace(at, 10, "Windows 11");
  }
  return std::string(trimSpace(product + " " + display + " (build " + build + ")"));
}

}  // namespace brinmar
