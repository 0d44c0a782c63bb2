/*
 * Checks reading a window from a query and applying one to a list, each through a table of cases.
 * The first test builds a request from name and value pairs, then compares either the refused
 * member or the window's fields. The second runs each window over five dates kept oldest first and
 * again over the reversed list, where the same records must come out.
 */
#include "platform/listwindow.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <utility>
#include <vector>

namespace brinmar {
namespace {

using Query = std::vector<std::pair<std::string, std::string>>;

httplib::Request request(const Query& q) {
  httplib::Request req;
  // The pairs go straight into params, so no URL parsing or percent-decoding takes part in these
  // cases.
  for (const auto& [k, v] : q) req.params.emplace(k, v);
  return req;
}

TEST(ListWindow, ReadsTheQueryAndRefusesWhatDoesNotRead) {
  struct Case {
    Query q;
    std::string bad;  // the refused member; empty when the window reads
    std::string from = {}, to = {};
    size_t offset = 0;
    std::optional<size_t> limit = {};
  };
  const Case cases[] = {
      {{{"from", "2026-01-01"}, {"to", "2026-01-31"}}, "", "2026-01-01", "2026-01-31"},
      {{{"from", "2026-02-28"}, {"to", "2026-02-28"}}, "", "2026-02-28", "2026-02-28"},
      {{{"to", "2024-02-29"}}, "", "", "2024-02-29"},        // a leap day
      {{{"from", ""}, {"limit", "20"}}, "", "", "", 0, 20},  // an empty end is open
      {{{"limit", "0"}}, "", "", "", 0, 0},                  // none of the records
      {{{"offset", "40"}, {"limit", "1000"}}, "", "", "", 40, 1000},
      {{{"offset", "5"}}, "", "", "", 5},
      {{{"from", "2025-02-29"}}, "from"},  // no such day
      {{{"from", "2026-1-01"}}, "from"},
      {{{"from", "2026-01-01T00:00"}}, "from"},
      {{{"to", "01.02.2026"}}, "to"},
      {{{"from", "2026-02-01"}, {"to", "2026-01-31"}}, "to"},  // ends before it starts
      {{{"limit", "1001"}}, "limit"},
      {{{"limit", "-1"}}, "limit"},
      {{{"limit", "ten"}}, "limit"},
      {{{"limit", ""}}, "limit"},
      {{{"offset", "+3"}}, "offset"},
      {{{"offset", "1e3"}}, "offset"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& [k, v] : c.q) trace += fmt::format("{}={}&", k, v);
    // The trace spells the query out, so a failing row of the table can be told from the others.
    SCOPED_TRACE(trace);
    const auto w = readWindow(request(c.q));
    if (!c.bad.empty()) {
      ASSERT_FALSE(w);
      EXPECT_EQ(w.error().code, "bad_window");
      // The detail names the member at fault; for a reversed span that is "to", although both
      // dates read well.
      EXPECT_EQ(w.error().detail, c.bad);
      continue;
    }
    // Two layers are tested: the Result holds a value, and the optional inside it holds a window.
    ASSERT_TRUE(w && *w);
    EXPECT_EQ((*w)->from, c.from);
    EXPECT_EQ((*w)->to, c.to);
    EXPECT_EQ((*w)->offset, c.offset);
    EXPECT_EQ((*w)->limit, c.limit);
  }
  // No window member: the whole list; other members do not count.
  const auto none = readWindow(request({{"id", "x"}, {"month", "2026-01"}}));
  ASSERT_TRUE(none);
  // A query without window members succeeds with an empty optional, which differs from a window
  // with open ends and no limit.
  EXPECT_FALSE(*none);
}

TEST(ListWindow, PicksTheDaysThenThePageFromTheNewest) {
  // Oldest first, as the fuel log keeps its days; one day twice.
  const std::vector<std::string> dates = {"2026-01-30", "2026-01-31", "2026-01-31T06:00:00Z",
                                          "2026-02-01", "2026-02-02"};
  // The returned view points into dates, which outlives each call.
  const auto dateOf = [&](size_t i) -> std::string_view { return dates[i]; };
  struct Case {
    ListWindow w;
    std::vector<size_t> want;
    size_t inDays;
  };
  // Positions refer to the oldest-first list, so 4 is the newest record. With offset 4 and limit
  // 2, four of the five are skipped and only position 0 is left, while the count stays 5.
  const Case cases[] = {
      {{}, {4, 3, 2, 1, 0}, 5},
      {{.from = "2026-01-31", .to = "2026-02-01"}, {3, 2, 1}, 3},  // both ends included
      {{.from = "2026-02-02"}, {4}, 1},
      {{.to = "2026-01-30"}, {0}, 1},
      {{.from = "2026-03-01"}, {}, 0},  // an empty window
      {{.limit = 2}, {4, 3}, 5},
      {{.offset = 2, .limit = 2}, {2, 1}, 5},
      {{.offset = 4, .limit = 2}, {0}, 5},
      {{.offset = 9}, {}, 5},
      {{.limit = 0}, {}, 5},
      {{.from = "2026-01-31", .offset = 1, .limit = 1}, {3}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}..{} +{} limit {}", c.w.from, c.w.to, c.w.offset,
                             c.w.limit ? int(*c.w.limit) : -1));
    // No case expects 99, so a count that was never written shows up as a failure.
    size_t inDays = 99;
    EXPECT_EQ(windowPositions(dates.size(), false, c.w, dateOf, &inDays), c.want);
    EXPECT_EQ(inDays, c.inDays);
    // The same records kept newest first give the same records.
    std::vector<std::string> rev(dates.rbegin(), dates.rend());
    const auto revOf = [&](size_t i) -> std::string_view { return rev[i]; };
    // Without the inDays argument the walk may stop as soon as the page is full, so this call also
    // covers the early exit.
    std::vector<size_t> got = windowPositions(rev.size(), true, c.w, revOf);
    // Maps a position in the reversed list back to the original: with five records, 0 becomes 4.
    for (size_t& i : got) i = rev.size() - 1 - i;
    EXPECT_EQ(got, c.want);
  }
}

}  // namespace
}  // namespace brinmar
