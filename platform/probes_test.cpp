#include "platform/probes.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/json.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"

namespace brinmar {
namespace {

constexpr std::string_view kAppPaths =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OUTLOOK.EXE";
constexpr std::string_view kCU = "HKEY_CURRENT_USER", kLM = "HKEY_LOCAL_MACHINE",
                           kCR = "HKEY_CLASSES_ROOT";

// A preset registry for one test: key path → values.
class ProbeTest : public testing::Test {
 protected:
  void SetUp() override { env_.set("BRINMAR_STANDIN", dir_.path().string()); }
  void preset(const Json& reg) { std::ofstream(dir_ / "registry.json") << reg.dump(); }
  static std::string key(std::string_view root, std::string_view path) {
    return std::string(root) + std::string(path);
  }
  TestDir dir_{"probes"};
  EnvGuard env_;
};

TEST_F(ProbeTest, NothingIsFoundOnAPlainMachine) {
  const auto none = [](std::string_view) { return false; };
  EXPECT_EQ(outlookExePath(), "");
  EXPECT_EQ(classicOutlookInfo().version, "");
  EXPECT_EQ(classicOutlookInfo().exe, "");
  EXPECT_EQ(officeBitness(), "");
  EXPECT_FALSE(newOutlookDefault(none));
  EXPECT_EQ(emlHandler(), "");
  EXPECT_EQ(guardPolicy(), "");
  EXPECT_NE(osVersion().find("(kernel "), std::string::npos) << osVersion();
}

TEST_F(ProbeTest, OutlookPathVersionAndBitness) {
  preset({{key(kCU, kAppPaths), {{"", "\"C:\\Program Files (x86)\\Office\\OUTLOOK.EXE\""}}},
          {key(kCR, "\\Outlook.Application\\CLSID"), {{"", "{0006F03A-0000-0000-C000}"}}}});
  // Only the user's App Paths entry: it is taken, quotes trimmed.
  EXPECT_EQ(outlookExePath(), "C:\\Program Files (x86)\\Office\\OUTLOOK.EXE");
  // Registered without CurVer: the plain class name.
  EXPECT_EQ(classicOutlookInfo().version, "Outlook.Application");
  EXPECT_EQ(classicOutlookInfo().exe, "C:\\Program Files (x86)\\Office\\OUTLOOK.EXE");
  EXPECT_EQ(officeBitness(), "x86");  // from the path when no Bitness value exists

  preset({{key(kLM, kAppPaths), {{"", "C:\\Office\\OUTLOOK.EXE"}}},
          {key(kCU, kAppPaths), {{"", "C:\\Other\\OUTLOOK.EXE"}}},
          {key(kCR, "\\Outlook.Application\\CLSID"), {{"", "{x}"}}},
          {key(kCR, "\\Outlook.Application\\CurVer"), {{"", "Outlook.Application.16"}}},
          {key(kLM, "\\SOFTWARE\\Microsoft\\Office\\15.0\\Outlook"), {{"Bitness", "x64"}}},
          {key(kLM, "\\SOFTWARE\\Microsoft\\Office\\14.0\\Outlook"), {{"Bitness", "x86"}}}});
  EXPECT_EQ(outlookExePath(), "C:\\Office\\OUTLOOK.EXE");  // the machine's entry first
  EXPECT_EQ(classicOutlookInfo().version, "Outlook.Application.16");
  EXPECT_EQ(officeBitness(), "x64");  // the newest version that has one

  preset({{key(kCR, "\\Outlook.Application\\CurVer"), {{"", "Outlook.Application.16"}}}});
  EXPECT_EQ(classicOutlookInfo().version, "");  // no CLSID: not registered
}

TEST_F(ProbeTest, NewOutlookByPreferenceOrProcesses) {
  const std::string prefs = key(kCU, "\\Software\\Microsoft\\Office\\16.0\\Outlook\\Preferences");
  struct Case {
    std::optional<int> pref;
    bool olk, outlook, want;
  };
  const Case cases[] = {
      {1, false, false, true},
      {0, true, false, true},  // the preference says no, but only the new one runs
      {0, true, true, false},
      {std::nullopt, false, false, false},
      {2, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("pref={} olk={} outlook={}", c.pref.value_or(-1), c.olk, c.outlook));
    preset(c.pref ? Json{{prefs, {{"UseNewOutlook", *c.pref}}}} : Json::object());
    const auto running = [&](std::string_view name) {
      return (name == "olk.exe" && c.olk) || (name == "outlook.exe" && c.outlook);
    };
    EXPECT_EQ(newOutlookDefault(running), c.want);
  }
}

TEST_F(ProbeTest, EmlHandlerPrefersTheUsersChoice) {
  const std::string choice = key(
      kCU, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.eml\\UserChoice");
  preset({{key(kCR, "\\.eml"), {{"", "Outlook.File.eml.15"}}}});
  EXPECT_EQ(emlHandler(), "Outlook.File.eml.15");
  preset(
      {{key(kCR, "\\.eml"), {{"", "Outlook.File.eml.15"}}}, {choice, {{"ProgId", "AppX9rkaq"}}}});
  EXPECT_EQ(emlHandler(), "AppX9rkaq");
}

TEST_F(ProbeTest, GuardPolicyFirstDecidingKeyWins) {
  const auto sec = [](std::string_view root, std::string_view prefix, std::string_view ver) {
    return std::string(root) + "\\" + std::string(prefix) + std::string(ver) +
           "\\Outlook\\Security";
  };
  constexpr std::string_view pol = "Software\\Policies\\Microsoft\\Office\\",
                             ord = "SOFTWARE\\Microsoft\\Office\\",
                             wow = "SOFTWARE\\WOW6432Node\\Microsoft\\Office\\";
  struct Case {
    std::string name;
    Json reg;
    std::string want;
  };
  const Case cases[] = {
      {"guard 0 falls through to the prompt value 2",
       {{sec(kCU, ord, "16.0"),
         {{"ObjectModelGuard", 0}, {"PromptOOMAddressInformationAccess", 2}}}},
       "never"},
      {"the user's policy key before the user's ordinary key",
       {{sec(kCU, pol, "16.0"), {{"ObjectModelGuard", 2}}},
        {sec(kCU, ord, "16.0"), {{"ObjectModelGuard", 1}}}},
       "never"},
      {"the user's ordinary key before a machine policy",
       {{sec(kLM, pol, "16.0"), {{"ObjectModelGuard", 2}}},
        {sec(kCU, ord, "16.0"), {{"ObjectModelGuard", 1}}}},
       "always"},
      {"every 16.0 key before any 15.0 key",
       {{sec(kCU, pol, "15.0"), {{"ObjectModelGuard", 1}}},
        {sec(kLM, wow, "16.0"), {{"PromptOOMAddressInformationAccess", 2}}}},
       "never"},
      {"prompt 0 means always",
       {{sec(kLM, ord, "15.0"), {{"PromptOOMAddressInformationAccess", 0}}}},
       "always"},
      {"values that decide nothing",
       {{sec(kCU, ord, "16.0"),
         {{"ObjectModelGuard", 3}, {"PromptOOMAddressInformationAccess", 5}}}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    preset(c.reg);
    EXPECT_EQ(guardPolicy(), c.want);
  }
}

TEST_F(ProbeTest, OsVersionNamesWindows11ByBuild) {
  const std::string cv = key(kLM, "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
  struct Case {
    Json values;
    std::string want;
  };
  const Case cases[] = {
      {{{"ProductName", "Windows 10 Pro"}, {"DisplayVersion", "23H2"}, {"CurrentBuild", "22631"}},
       "Windows 11 Pro 23H2 (build 22631)"},
      {{{"ProductName", "Windows 10 Pro"}, {"DisplayVersion", "22H2"}, {"CurrentBuild", "19045"}},
       "Windows 10 Pro 22H2 (build 19045)"},
      {{{"ProductName", "Windows 10 Pro"}, {"CurrentBuild", "22631"}},
       "Windows 11 Pro  (build 22631)"},  // no display version: two blanks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    preset({{cv, c.values}});
    EXPECT_EQ(osVersion(), c.want);
  }
}

}  // namespace
}  // namespace brinmar
