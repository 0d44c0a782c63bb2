/*
 * Turns the from, to, offset and limit members of an HTTP query into a checked ListWindow, then
 * picks the matching record positions out of a dated list. readWindow validates the texts with
 * isDay and count and returns the first refusal it meets. windowPositions walks the list from the
 * newest record, asks holds about each date, and applies offset and limit to the records that
 * pass.
 */
#include "platform/listwindow.h"

#include <httplib.h>

#include <charconv>

#include "platform/time.h"

namespace brinmar {
namespace {

// A real calendar day written YYYY-MM-DD.
bool isDay(std::string_view s) {
  int y = 0, m = 0, d = 0;
  // The length is tested first, so the fixed indexes below stay inside the text.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  if (!fixedDigits(s, 0, 4, y) || !fixedDigits(s, 5, 2, m) || !fixedDigits(s, 8, 2, d))
    return false;
  if (m < 1 || m > 12 || d < 1) return false;
  const Civil c = Time::fromCivil(y, m, d).civil();  // a day past the month's end rolls over
  // 2025-02-29 comes back as 1 March, so the month differs and the text is refused.
  return c.year == y && c.month == m && c.day == d;
}

// A whole number of at most 9 digits, no sign.
std::optional<size_t> count(std::string_view s) {
  size_t n = 0;
  if (s.empty() || s.size() > 9) return std::nullopt;
  // from_chars stops at the first character that is no digit, so "1e3" reads 1 but ends early and
  // is refused.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return n;
}

}  // namespace

bool ListWindow::holds(std::string_view date) const {
  // Dates in YYYY-MM-DD form sort as text in calendar order, so plain string comparison suffices.
  date = date.substr(0, 10);
  return (from.empty() || date >= from) && (to.empty() || date <= to);
}

Result<std::optional<ListWindow>> readWindow(const httplib::Request& req) {
  static constexpr std::string_view kMembers[] = {"from", "to", "offset", "limit"};
  bool any = false;
  for (std::string_view m : kMembers) any = any || req.has_param(std::string(m));
  if (!any) return std::optional<ListWindow>();
  const auto bad = [](std::string_view what) -> Result<std::optional<ListWindow>> {
    return std::unexpected(BErr{.code = "bad_window", .detail = std::string(what)});
  };
  ListWindow w;
  w.from = req.get_param_value("from");
  w.to = req.get_param_value("to");
  if (!w.from.empty() && !isDay(w.from)) return bad("from");
  if (!w.to.empty() && !isDay(w.to)) return bad("to");
  if (!w.from.empty() && !w.to.empty() && w.to < w.from) return bad("to");
  if (req.has_param("offset")) {
    const auto n = count(req.get_param_value("offset"));
    if (!n) return bad("offset");
    w.offset = *n;
  }
  if (req.has_param("limit")) {
    const auto n = count(req.get_param_value("limit"));
    if (!n || *n > kMaxPage) return bad("limit");
    w.limit = *n;
  }
  return std::optional<ListWindow>(std::move(w));
}

std::vector<size_t> windowPositions(size_t n, bool newestFirst, const ListWindow& w,
                                    const std::function<std::string_view(size_t)>& dateOf,
                                    size_t* inDays) {
  std::vector<size_t> out;
  size_t seen = 0;
  for (size_t k = 0; k < n; k++) {
    const size_t i = newestFirst ? k : n - 1 - k;
    if (!w.holds(dateOf(i))) continue;
    // Records skipped by the offset still count in seen.
    if (seen++ < w.offset) continue;
    // Once the page is full, the walk goes on only when the caller wants the total.
    if (!w.limit || out.size() < *w.limit)
      out.push_back(i);
    else if (!inDays)
      break;
  }
  if (inDays) *inDays = seen;
  return out;
}

}  // namespace brinmar
