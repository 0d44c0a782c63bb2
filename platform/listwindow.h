#pragma once
// The part of a dated register list a screen asks for: a span of days, a page, or both.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace httplib {
struct Request;
}

namespace brinmar {

// The largest page a list route answers.
inline constexpr size_t kMaxPage = 1000;

// The days from..to (YYYY-MM-DD, both included; an empty end is open), then at most `limit`
// of the records inside them after skipping `offset`, counted from the newest.
struct ListWindow {
  std::string from, to;
  size_t offset = 0;
  std::optional<size_t> limit;

  // Whether a record of this date (its first 10 characters) lies inside the days.
  bool holds(std::string_view date) const;
};

// The window of the query members from, to, offset and limit; none when the query has none of
// them, which asks for the whole list. Fails "bad_window" with the member's name as detail for
// a date that is not a YYYY-MM-DD day, a to before the from, an offset that is not a whole
// number from 0, or a limit that is not one from 0 (the list's other members alone) to kMaxPage.
[[nodiscard]] Result<std::optional<ListWindow>> readWindow(const httplib::Request& req);

// The positions of the window's records among `n` records, newest first; `newestFirst` says
// how the list is kept and `dateOf` gives a position's date. `inDays` (when given) receives the
// number of records inside the days, so a page can tell whether more lie beyond it.
std::vector<size_t> windowPositions(size_t n, bool newestFirst, const ListWindow& w,
                                    const std::function<std::string_view(size_t)>& dateOf,
                                    size_t* inDays = nullptr);

}  // namespace brinmar
