#include "sources/sources.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

TEST(NormDateOrd, MonthFirstSwapsPlainNumericDatesOnly) {
  struct Case {
    std::string in, order, want;
  };
  const Case cases[] = {
      {"12/31/2026", "mdy", "2026-12-31"},
      {"31.12.2026", "mdy", "2026-12-31"},              // dots are day first
      {"02/30/2026", "mdy", "02/30/2026"},              // no day after the swap
      {"12/31/2026 10:00", "mdy", "12/31/2026 10:00"},  // a time part is not swapped
      {" 03-04-2026 ", "mdy", "2026-03-04"},
      {"03/04-2026", "mdy", "03/04-2026"},  // mixed separators
      {"03/04/2026", "dmy", "2026-04-03"},
      {"03/04/2026", "", "2026-04-03"},
      {"Apr 3, 2025", "mdy", "2025-04-03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in + " " + c.order);
    EXPECT_EQ(normDateOrd(c.in, c.order), c.want);
  }
}

}  // namespace
}  // namespace brinmar
