#include "pdf/winansi.h"

#include <gtest/gtest.h>

namespace brinmar::docs {
namespace {

TEST(WinAnsi, BothWays) {
  struct Case {
    uint8_t code;
    char32_t ch;
    bool rev;  // winAnsiRev gives the code back
  };
  const Case cases[] = {
      {0x00, 0x0000, false}, {0x1F, 0x001F, false}, {0x20, 0x0020, true}, {0x41, 'A', true},
      {0x80, 0x20AC, true},  {0x81, 0x0081, false}, {0x8A, 0x0160, true}, {0x8D, 0x008D, false},
      {0x91, 0x2018, true},  {0x92, 0x2019, true},  {0x96, 0x2013, true}, {0x97, 0x2014, true},
      {0x9D, 0x009D, false}, {0x9F, 0x0178, true},  {0xA0, 0x00A0, true}, {0xE9, 0x00E9, true},
      {0xFF, 0x00FF, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(winAnsi(c.code), c.ch) << int(c.code);
    auto back = winAnsiByte(c.ch);
    if (c.rev) {
      ASSERT_TRUE(back) << int(c.code);
      EXPECT_EQ(*back, c.code);
    } else {
      EXPECT_FALSE(back) << int(c.code);
    }
  }
  EXPECT_EQ(winAnsiRev().size(), 224u - 5u);
  EXPECT_FALSE(winAnsiByte(U'Ж'));
}

TEST(WinAnsi, GenericNames) {
  struct Case {
    std::string_view name;
    bool generic;
  };
  const Case cases[] = {
      {"Text5", true},          {"TEXT 12", true}, {"Check Box3", true}, {"checkbox_1", true},
      {"untitled", true},       {"t", true},       {"1_2.3", true},      {"Button-7", true},
      {"VesselName[0]", false}, {"Text5a", false}, {"Textbox", false},   {"Port of call", false},
      {"Text5\n", false},       {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(genericNameRe().search(c.name), c.generic) << c.name;
}

}  // namespace
}  // namespace brinmar::docs
