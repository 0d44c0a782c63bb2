#include "shell/options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/sample_mode.h"
#include "core/settings.h"
#include "platform/desktop.h"

namespace brinmar {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(CmdLineParse, OptionsAndTheirForms) {
  struct Case {
    std::vector<std::string> args;
    std::function<void(const CmdLine&)> check;
  };
  const Case cases[] = {
      {{},
       [](const CmdLine& c) {
         EXPECT_EQ(c.port, 0);
         EXPECT_FALSE(c.portGiven);
         EXPECT_EQ(c.mockMode, "outlook");
       }},
      {{"-port", "48655"},
       [](const CmdLine& c) {
         EXPECT_EQ(c.port, 48655);
         EXPECT_TRUE(c.portGiven);
       }},
      {{"--port=48656"}, [](const CmdLine& c) { EXPECT_EQ(c.port, 48656); }},
      {{"-demo", "--nobrowser", "-data", "x y"},
       [](const CmdLine& c) {
         EXPECT_TRUE(c.demo);
         EXPECT_TRUE(c.nobrowser);
         EXPECT_EQ(c.data, "x y");
       }},
      {{"-mock=false", "-fresh=1"},
       [](const CmdLine& c) {
         EXPECT_FALSE(c.mock);
         EXPECT_TRUE(c.fresh);
       }},
      // A boolean option takes no separate value: "false" ends the options.
      {{"-mock", "false", "-demo"},
       [](const CmdLine& c) {
         EXPECT_TRUE(c.mock);
         EXPECT_FALSE(c.demo);
       }},
      {{"-now=2026-03-10T12:00Z", "-mock-mode", "file", "-mock-guard=deny"},
       [](const CmdLine& c) {
         EXPECT_EQ(c.now, "2026-03-10T12:00Z");
         EXPECT_EQ(c.mockMode, "file");
         EXPECT_EQ(c.mockGuard, "deny");
       }},
      {{"-updated", "-port", "48650", "--", "-demo"},
       [](const CmdLine& c) {
         EXPECT_TRUE(c.updated);
         EXPECT_FALSE(c.demo);  // after "--" nothing is read
       }},
      {{"-aiserver", " https://relay.test/ ", "-updateurl=u"},
       [](const CmdLine& c) {
         EXPECT_EQ(c.aiserver, " https://relay.test/ ");
         EXPECT_EQ(c.updateurl, "u");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ParsedCmdLine p = parseCmdLine(c.args);
    ASSERT_FALSE(p.exit) << p.text;
    c.check(p.opts);
  }
}

TEST(CmdLineParse, HelpAndErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string first;  // the first line of the text
  };
  const Case cases[] = {
      {{"-h"}, 0, "Usage of brinmar:"},
      {{"--help"}, 0, "Usage of brinmar:"},
      {{"-nosuch"}, 2, "flag provided but not defined: -nosuch"},
      {{"-port=abc"}, 2, "invalid value \"abc\" for flag -port: parse error"},
      {{"-demo=maybe"}, 2, "invalid value \"maybe\" for flag -demo: parse error"},
      {{"-data"}, 2, "flag needs an argument: -data"},
      {{"---x"}, 2, "bad flag syntax: ---x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ParsedCmdLine p = parseCmdLine(c.args);
    ASSERT_TRUE(p.exit);
    EXPECT_EQ(p.status, c.status);
    EXPECT_THAT(p.text, StartsWith(c.first + "\n"));
    if (c.status == 2) {
      EXPECT_THAT(p.text, HasSubstr("Usage of brinmar:"));
    }
  }
}

TEST(CmdLineParse, UsageListsEveryOption) {
  const std::string u = usageText();
  EXPECT_THAT(u, HasSubstr("  -port int\n    \tport (default: first free from 48650)\n"));
  EXPECT_THAT(u,
              HasSubstr("  -mock-mode string\n    \tmock: outlook | file (default \"outlook\")\n"));
  EXPECT_THAT(u, HasSubstr("  -nobrowser\n    \tdo not open a window (tests)\n"));
  EXPECT_THAT(u, HasSubstr("  -data string\n    \tdata folder (default ~/.config/Brinmar Mail, "
                           "$XDG_CONFIG_HOME when set)\n"));
}

TEST(ProcessSettings, FromTheOptions) {
  CmdLine c;
  c.demo = true;
  c.nobrowser = true;
  c.mockMode = "file";
  c.aiserver = "  https://relay.test  ";
  applyCmdLine(c);
  EXPECT_TRUE(mockMode());  // demo implies the sample mailbox
  EXPECT_EQ(mockKind(), "file");
  EXPECT_TRUE(noBrowser());
  EXPECT_EQ(aiServerFlagURL(), "https://relay.test");
  EXPECT_FALSE(updEnabled());  // sample mode without an update address

  c = CmdLine{};
  c.mock = true;
  c.updateurl = " http://127.0.0.1:9/m.json ";
  applyCmdLine(c);
  EXPECT_EQ(updateURL(), "http://127.0.0.1:9/m.json");
  EXPECT_TRUE(updEnabled());

  applyCmdLine(CmdLine{});
  EXPECT_FALSE(mockMode());
  EXPECT_FALSE(updEnabled());  // a build given no update address checks nothing
  c = CmdLine{};
  c.updateurl = "https://upd.test/m.json";
  applyCmdLine(c);
  EXPECT_TRUE(updEnabled());
  EXPECT_FALSE(noBrowser());
  resetProcessSettingsForTest();
}

}  // namespace
}  // namespace brinmar
