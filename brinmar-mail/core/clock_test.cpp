#include "core/clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "platform/text.h"

namespace brinmar {
namespace {

TEST(Clock, FreezesAndUnfreezes) {
  const Time t = *parseClock("2025-03-14T08:30:00+03:00");
  setClock(t);
  EXPECT_TRUE(clockIsFrozen());
  EXPECT_EQ(formatRFC3339(now()), "2025-03-14T08:30:00+03:00");  // keeps its zone
  setClock(Time{});
  EXPECT_FALSE(clockIsFrozen());
  EXPECT_GT(now(), t);
  EXPECT_EQ(now().offsetMin, 0);
}

TEST(QuoteGo, EscapesLikeGo) {
  EXPECT_EQ(quoteGo("a\"b\\c\n\x7f"), R"("a\"b\\c\n\x7f")");
  EXPECT_EQ(quoteGo("Судно\u00a0\u2028"), "\"Судно\\u00a0\\u2028\"");
  EXPECT_EQ(quoteGo("bad\xff"), R"("bad\xff")");
  EXPECT_EQ(quoteGo("\xEF\xBF\xBD"), "\"\xEF\xBF\xBD\"");  // a real U+FFFD is printable
}

TEST(TzLabel, WritesSignHoursAndMinutes) {
  const std::pair<int, std::string_view> cases[] = {
      {0, "UTC"},        {180, "UTC+3"},  {-360, "UTC-6"},  {330, "UTC+5:30"},
      {-30, "UTC-0:30"}, {840, "UTC+14"}, {-720, "UTC-12"}, {-570, "UTC-9:30"},
  };
  for (const auto& [min, want] : cases) {
    EXPECT_EQ(tzLabel(min), want) << min;
    EXPECT_EQ(tzLoc(min).name, want);
    EXPECT_EQ(tzLoc(min).offsetMin, min);
  }
}

TEST(CleanAddrs, KeepsFirstOfEachAddressAsBareAddress) {
  using V = std::vector<std::string>;
  struct Case {
    V in, want;
  };
  const Case cases[] = {
      {{"Capt Ivanov <Ops@Example.com>", "  ops@example.COM ", ""}, {"Ops@Example.com"}},
      {{"\"Ops, Desk\" <desk@line.com>", "agent@port.ru (Port agent)"},
       {"desk@line.com", "agent@port.ru"}},
      {{"not an address", "Name <broken", "a@b.com"},
       {"not an address", "Name <broken", "a@b.com"}},
      {{"x..y@b.com", "X..Y@B.COM"}, {"x..y@b.com"}},  // unparsable text is kept and deduped too
      {{"<c@d.org>", "Имя <e@f.org>", "\"q\\\"x\"@g.org"}, {"c@d.org", "e@f.org", "q\"x@g.org"}},
      {{"  ", ""}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cleanAddrs(c.in), c.want) << ::testing::PrintToString(c.in);
  }
}

TEST(AddressHelpers, SplitDomainAndSize) {
  EXPECT_EQ(splitAddrs("To: Ops <ops@line.com>; cc OPS@LINE.COM, o'neil@agency.co.uk and x@y"),
            (std::vector<std::string>{"ops@line.com", "o'neil@agency.co.uk"}));
  EXPECT_TRUE(splitAddrs("no addresses here").empty());

  const std::pair<std::string_view, std::string_view> domains[] = {
      {"Ops@Example.COM", "example.com"},
      {"no-at-sign", ""},
      {"a@b@Port.RU", "port.ru"},
      {"a@", ""}};
  for (const auto& [in, want] : domains) EXPECT_EQ(domainOf(in), want) << in;

  const std::pair<int64_t, std::string_view> sizes[] = {
      {-5, "-5 B"},         {0, "0 B"},          {1023, "1023 B"},       {1024, "1 KB"},
      {1536, "2 KB"},       {2560, "2 KB"},  // halves round to even
      {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {1610612736, "1.5 GB"}, {1073741823, "1024.0 MB"},
  };
  for (const auto& [n, want] : sizes) EXPECT_EQ(humanSize(n), want) << n;
}

}  // namespace
}  // namespace brinmar
