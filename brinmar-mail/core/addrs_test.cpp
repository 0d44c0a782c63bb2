/*
 * Checks address cleaning, address finding, domain extraction and size formatting, mostly through
 * tables of inputs with exact expected results. Whole lists are compared, so order and letter case
 * count as well as membership. Each loop streams its input into the failure message, which
 * identifies the failing row.
 */
#include "core/addrs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/text.h"

namespace brinmar {
namespace {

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
      {{"Ops <ops@[10.0.0.1]>", "Bad \xff <b@c.org>"}, {"ops@[10.0.0.1]", "Bad \xff <b@c.org>"}},
      {{"\"\"@x.org", "Desk <\"\"@y.org>"}, {"\"\"@x.org", "Desk <\"\"@y.org>"}},  // no local part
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

  // The unit is chosen before rounding: 1048575 is below 1048576, so it stays in KB and prints as
  // 1024.
  const std::pair<int64_t, std::string_view> sizes[] = {
      {-5, "-5 B"},         {0, "0 B"},          {1023, "1023 B"},       {1024, "1 KB"},
      {1536, "2 KB"},       {2560, "2 KB"},  // halves round to even
      {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {1610612736, "1.5 GB"}, {1073741823, "1024.0 MB"},
  };
  for (const auto& [n, want] : sizes) EXPECT_EQ(humanSize(n), want) << n;
}

}  // namespace
}  // namespace brinmar
