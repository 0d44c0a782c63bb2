// The evaluation of one seafarer's hours of rest: 24-hour and 7-day windows slid half hour by
// half hour over the real-time timeline, plain and with excused work counted as rest.

#include <algorithm>
#include <array>

#include "safety/rest.h"

namespace brinmar {
namespace {

// Cells 'u' are the ones counted as unrecorded at the end of evaluateOf. Here they read as rest,
// so a hole in the record adds no work to a window.
bool isRestCell(char c) { return c == '0' || c == 'u'; }
bool isWorkCell(char c) { return !isRestCell(c); }

// The rest index of one cell sequence.
struct restVar {
  std::vector<int> p;                     // rest cells among the first i
  std::vector<std::pair<int, int>> runs;  // rest runs [start, end)

  explicit restVar(const std::string& v) {
    p.resize(v.size() + 1);
    for (size_t i = 0; i < v.size(); ++i) {
      p[i + 1] = p[i] + isRestCell(v[i]);
      if (!isRestCell(v[i])) continue;
      if (!runs.empty() && runs.back().second == int(i)) {
        runs.back().second = int(i) + 1;
      } else {
        runs.emplace_back(int(i), int(i) + 1);
      }
    }
  }
  int rest(int a, int b) const { return p[b] - p[a]; }
  // The whole lengths of the runs overlapping one window after another, each window ending
  // later than the one before: the runs' bounds only move forward, and the lengths are sorted
  // again only when the set of runs changes.
  struct Periods {
    size_t lo = 0, hi = 0;  // runs ending after the window's start, starting before its end
    size_t from = 0, to = 0;
    bool known = false;
    std::vector<int> ps;  // the runs [from, to), longest first
  };
  const std::vector<int>& periods(int a, int b, Periods& c) const {
    while (c.lo < runs.size() && runs[c.lo].second <= a) ++c.lo;
    while (c.hi < runs.size() && runs[c.hi].first < b) ++c.hi;
    const size_t to = std::max(c.lo, c.hi);
    if (c.known && c.from == c.lo && c.to == to) return c.ps;
    c.known = true;
    c.from = c.lo;
    c.to = to;
    c.ps.clear();
    for (size_t i = c.lo; i < to; ++i) c.ps.push_back(runs[i].second - runs[i].first);
    std::sort(c.ps.begin(), c.ps.end(), std::greater<>());
    return c.ps;
  }
};

// Expects the lengths longest first, so the first one shorter than other ends the sum. The longest
// counts whatever its length: {14, 4, 1} with n = 3 and other = 2 gives 18, and {1} gives 1.
int bestN(const std::vector<int>& ps, int n, int other) {
  int sum = 0;
  for (size_t i = 0; i < ps.size() && int(i) < n; ++i) {
    if (i > 0 && ps[i] < other) break;
    sum += ps[i];
  }
  return sum;
}

// Limits in cells: the whole part of hours × 2.
struct Lim {
  int c24, c7, norm, lng, other, gap;
  explicit Lim(const RestRules& r)
      : c24(int(r.min24 * 2)),
        c7(int(r.min7 * 2)),
        norm(int(r.min7norm * 2)),
        lng(int(r.minLong * 2)),
        other(int(r.minOther * 2)),
        gap(int(r.maxGap * 2)) {}
};

// Lengths are in half-hour cells. When the total rest is too short, check24 returns early and the
// remaining flags stay false because they were not looked at.
struct Win {
  int rest = 0, longest = 0, split = 0;
  bool ok24 = false, okLong = false, okSplit = false, x3 = false;
};

// The 24 hours ending at cell e; e grows from one call to the next with the same cursor.
Win check24(const restVar& rv, int e, const RestRules& r, const Lim& l, restVar::Periods& cur) {
  Win w;
  w.rest = rv.rest(e - 48, e);
  if (w.rest < l.c24) return w;
  w.ok24 = true;
  const std::vector<int>& ps = rv.periods(e - 48, e, cur);
  w.longest = ps.empty() ? 0 : ps[0];
  w.okLong = w.longest >= l.lng;
  w.split = bestN(ps, r.maxPeriods, l.other);
  w.okSplit = w.split >= l.c24;
  // Set when the window passes only with a third rest period: the allowed number of periods
  // reaches the daily minimum, but the best two do not.
  w.x3 = r.maxPeriods >= 3 && w.okLong && w.okSplit && bestN(ps, 2, l.other) < l.c24;
  return w;
}

// Consecutive failing windows of one rule.
struct restInc {
  bool open = false;
  int worst = 0, last = 0, val = 0, cellsA = 0, cellsB = 0;
  bool allExc = true, any = false;
};

// The values index both kRuleName and the array of open stretches, so the order must match the
// names; kRules is their number.
enum Rule { kR24, kLong, kSplit, kR7, kRules };
constexpr std::array<std::string_view, kRules> kRuleName = {"r24", "long", "split", "r7"};

// Holds references only, so the rules, the timeline and the three strings must outlive it.
struct Evaluator {
  const RestRules& r;
  const Lim l;
  const restTL& tl;
  const std::string &crew, &lo, &hi;
  std::vector<RestIssue> issues;

  bool inRange(int k) const { return tl.dates[k] >= lo && tl.dates[k] <= hi; }

  std::string excName(int a, int b) const {
    bool drill = false, emerg = false;
    for (int i = a; i < b; ++i) {
      drill |= tl.v[i] == '2';
      emerg |= tl.v[i] == '3';
    }
    drill &= r.excuseDrills;
    emerg &= r.excuseEmerg;
    return drill && emerg ? "drill+emerg" : drill ? "drill" : emerg ? "emerg" : "";
  }

  void close(restInc& inc, Rule rule) {
    if (inc.open) finish(inc, rule);
  }

  void finish(restInc& inc, Rule rule) {
    if (inc.any) {
      // 48 cells are 24 h and 336 are 7 days. The callers test e against the same numbers first,
      // so a is not negative.
      const int w = rule == kR7 ? 336 : 48, a = inc.worst - w;
      int dk = tl.di[inc.worst - 1];
      if (rule != kR7) {
        // The date holding most cells of the worst window; the later one on a tie.
        int best = -1;
        // A window from 18:00 to 18:00 has 12 cells on the first day and 36 on the second and is
        // dated the second. From noon to noon it is 24 each, and >= picks the later day.
        for (int k = tl.di[a]; k <= tl.di[inc.worst - 1]; ++k) {
          const int n = std::min(inc.worst, tl.st[k + 1]) - std::max(a, tl.st[k]);
          if (n >= best) best = n, dk = k;
        }
      }
      RestIssue is{.crew = crew,
                   .rule = std::string(kRuleName[rule]),
                   .date = std::max(tl.dates[dk], lo),
                   .from = tl.label(a),
                   .to = tl.label(inc.worst),
                   .val = inc.val / 2.0,
                   .lim = rule == kLong ? r.minLong
                          : rule == kR7 ? r.min7
                                        : r.min24};
      if (inc.allExc) is.exc = excName(inc.cellsA, inc.cellsB);
      // A weekly breach marks only the cells of its last day, not the whole week; the 24-hour
      // rules mark their whole window.
      is.cellA = rule == kR7 ? tl.st[dk] : a;
      is.cellB = inc.worst;
      issues.push_back(std::move(is));
    }
    inc = restInc{};
  }

  void step(restInc& inc, Rule rule, bool failed, bool excused, int val, int e, bool range) {
    if (!failed) return close(inc, rule);
    // A skipped cell also ends a stretch, so two separate failures are not joined. The first
    // window's values are placeholders until one within the range sets any.
    if (!inc.open || inc.last != e - 1) {
      close(inc, rule);
      inc.open = true;
      inc.worst = e;
      inc.val = val;
      inc.cellsA = e - (rule == kR7 ? 336 : 48);
    }
    inc.last = inc.cellsB = e;
    inc.allExc = inc.allExc && excused;
    // The comparison is strict, so of equally bad windows the earliest is reported: 18, 17, 17, 19
    // keeps the first 17. Windows outside the range still count for allExc but cannot become the
    // worst.
    if (range && (!inc.any || val < inc.val)) {
      inc.any = true;
      inc.worst = e;
      inc.val = val;
    }
  }
};

}  // namespace

void to_json(Json& j, const RestIssue& i) {
  j = jobject(8);
  j["crew"] = i.crew;
  j["rule"] = i.rule;
  j["date"] = i.date;
  j["from"] = i.from;
  j["to"] = i.to;
  j["val"] = i.val;
  j["lim"] = i.lim;
  putIf(j, "exc", i.exc, !i.exc.empty());
}

restEval RestStore::restEvaluate(const std::string& crew, const std::string& lo,
                                 const std::string& hi, const std::string& today) const {
  return evaluateOf(crew, view(crew), lo, hi, today);
}

restEval RestStore::evaluateOf(const std::string& crew, const RestDaysView& days,
                               const std::string& lo, const std::string& hi,
                               const std::string& today) const {
  restEval out;
  // The days before lo give its first windows a full week to look back on, even if some of them
  // have 23 h. The day after hi lets a failing stretch be followed past the range.
  const restTL tl = timelineOf(days, addDate(lo, -8), addDate(hi, 1));
  if (tl.dates.empty() || !isRestDate(lo) || !isRestDate(hi)) return out;
  std::string ex = tl.v;
  for (char& c : ex)
    if ((c == '2' && rules.excuseDrills) || (c == '3' && rules.excuseEmerg)) c = '0';
  const restVar plain(tl.v), excused(ex);
  const bool same = ex == tl.v;  // no excused work: both read alike
  Evaluator ev{rules, Lim(rules), tl, crew, lo, hi, {}};
  const Lim& l = ev.l;
  const int nd = int(tl.dates.size());

  std::array<restInc, kRules> inc{};
  const auto closeAll = [&] {
    for (int r = 0; r < kRules; ++r) ev.close(inc[r], Rule(r));
  };
  std::vector<char> three(nd, 0);
  // One cursor for each reading, as the two have different runs.
  restVar::Periods ps, pe;
  for (int k = 0; k < nd; ++k) {
    if (!tl.has[k]) {
      // A day without a record ends every open stretch, and no window ending in it is judged.
      closeAll();
      continue;
    }
    const bool range = ev.inRange(k);
    for (int e = tl.st[k] + 1; e <= tl.st[k + 1]; ++e) {
      if (e >= 48) {
        const Win w = check24(plain, e, rules, l, ps);
        // The excused reading only weighs a window the plain one fails.
        const bool fails = !w.ok24 || !w.okLong || !w.okSplit;
        const Win x = same || !fails ? w : check24(excused, e, rules, l, pe);
        // The three daily rules are tried in order and a window is reported under the first it
        // breaks: 8 h of rest in 24 is a "r24" breach and not a "long" or "split" one as well. The
        // later rules' stretches are closed meanwhile.
        ev.step(inc[kR24], kR24, !w.ok24, x.ok24, w.rest, e, range);
        if (w.ok24) {
          ev.step(inc[kLong], kLong, !w.okLong, x.ok24 && x.okLong, w.longest, e, range);
        } else {
          ev.close(inc[kLong], kLong);
        }
        if (w.ok24 && w.okLong) {
          ev.step(inc[kSplit], kSplit, !w.okSplit, x.ok24 && x.okLong && x.okSplit, w.split, e,
                  range);
        } else {
          ev.close(inc[kSplit], kSplit);
        }
        if (w.x3) three[k] = 1;
      }
      if (e >= 336) {
        const int r7 = plain.rest(e - 336, e);
        ev.step(inc[kR7], kR7, r7 < l.c7, excused.rest(e - 336, e) >= l.c7, r7, e, range);
      }
    }
  }
  closeAll();

  // Runs of work longer than the longest allowed.
  const int nv = int(tl.v.size());
  for (int i = 0; i < nv;) {
    if (!isWorkCell(tl.v[i])) {
      ++i;
      continue;
    }
    int j = i;
    while (j < nv && isWorkCell(tl.v[j])) ++j;
    const int k = tl.di[j - 1];
    // The run is dated by its last cell. With a limit of 14 h, 28 cells pass and 29 are reported
    // as 14.5 h.
    if (j - i > l.gap && tl.has[k] && ev.inRange(k)) {
      RestIssue is{.crew = crew,
                   .rule = "gap",
                   .date = tl.dates[k],
                   .from = tl.label(i),
                   .to = tl.label(j),
                   .val = (j - i) / 2.0,
                   .lim = rules.maxGap,
                   .cellA = i,
                   .cellB = j};
      // The run is excused if each piece left between its excused cells keeps to the limit. 16 h
      // with an excused hour in the middle leaves two pieces of 7.5 h. Without any excused cell
      // the piece is the whole run, which is too long, so excName has something to name whenever
      // within holds.
      bool within = true;
      for (int a = i; a < j;) {
        if (!isWorkCell(ex[a])) {
          ++a;
          continue;
        }
        int b = a;
        while (b < j && isWorkCell(ex[b])) ++b;
        within &= b - a <= l.gap;
        a = b;
      }
      if (within) is.exc = ev.excName(i, j);
      ev.issues.push_back(std::move(is));
    }
    i = j;
  }

  // Days needing a third period, more than excDays7 of any 7.
  if (rules.maxPeriods > 2) {
    std::optional<RestIssue> run;
    int lastFlag = -2;
    for (int k = 0; k < nd; ++k) {
      if (!tl.has[k] || !ev.inRange(k)) continue;
      int count = 0;
      for (int j = std::max(0, k - 6); j <= k; ++j) count += three[j];
      if (count > rules.excDays7 && three[k]) {
        // Days skipped above leave the run open, so the date before must be checked too. With
        // excDays7 = 2 and flagged days 1 to 4, day 3 opens an issue with 3 and day 4 extends it
        // to 4.
        if (run && lastFlag == k - 1) {
          run->to = tl.dates[k];
          run->val = std::max(run->val, double(count));
        } else {
          if (run) ev.issues.push_back(std::move(*run));
          run = RestIssue{.crew = crew,
                          .rule = "x3",
                          .date = tl.dates[k],
                          .from = tl.dates[k],
                          .to = tl.dates[k],
                          .val = double(count),
                          .lim = double(rules.excDays7)};
        }
        lastFlag = k;
      } else if (run) {
        ev.issues.push_back(std::move(*run));
        run.reset();
      }
    }
    if (run) ev.issues.push_back(std::move(*run));
  }

  // Consecutive weeks below the normal weekly minimum.
  if (rules.min7norm > rules.min7) {
    // run counts days in a row whose past 7 days fall below the normal minimum. With excWeeks = 2
    // the 15th such day is reported, with a start 14 days earlier, and told keeps the same run
    // from being reported again.
    int run = 0;
    bool told = false;
    for (int k = 0; k < nd; ++k) {
      const int end = tl.st[k + 1];
      if (!tl.has[k] || end < 336) {
        run = 0;
        told = false;
        continue;
      }
      if (plain.rest(end - 336, end) < l.norm) {
        ++run;
      } else {
        run = 0;
        told = false;
      }
      if (run > rules.excWeeks * 7 && !told && ev.inRange(k)) {
        ev.issues.push_back(RestIssue{.crew = crew,
                                      .rule = "x2w",
                                      .date = tl.dates[k],
                                      .from = addDate(tl.dates[k], -(run - 1)),
                                      .to = tl.dates[k],
                                      .val = double(run),
                                      .lim = double(rules.excWeeks)});
        told = true;
      }
    }
  }

  // A running count of unrecorded cells: equal values at both ends of a week mean it holds none.
  // Otherwise its 7-day rest is given as -1, since unrecorded cells would pass for rest.
  std::vector<int> unrec(nv + 1, 0);
  for (int i = 0; i < nv; ++i) unrec[i + 1] = unrec[i] + (tl.v[i] == 'u');
  const std::string first = days.first();
  for (int k = 0; k < nd; ++k) {
    if (!ev.inRange(k)) continue;
    const std::string& date = tl.dates[k];
    const int a = tl.st[k], b = tl.st[k + 1];
    out.Len[date] = (b - a) / 2.0;
    if (tl.has[k]) {
      out.Rest[date] = plain.rest(a, b) / 2.0;
      out.Rest7[date] = b >= 336 && unrec[b] == unrec[b - 336] ? plain.rest(b - 336, b) / 2.0 : -1;
    } else if (!first.empty() && date >= first && date < today) {
      // Days before the first record, today and later days are not missing.
      out.Missing.push_back(date);
    }
  }

  for (const RestIssue& is : ev.issues) {
    if (!is.exc.empty()) continue;
    for (int i = is.cellA; i < is.cellB; ++i)
      if (isWorkCell(tl.v[i]) && !tl.rep[i]) out.Bad[tl.dates[tl.di[i]]].push_back(tl.slot[i]);
  }
  // Overlapping windows and several rules can add the same slot more than once, so each list is
  // sorted and its duplicates removed.
  for (auto& [date, slots] : out.Bad) {
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  }
  // Dates are written year first, so comparing them as text gives time order. Issues with equal
  // date and start keep the order in which they were found.
  std::stable_sort(ev.issues.begin(), ev.issues.end(), [](const RestIssue& a, const RestIssue& b) {
    return a.date != b.date ? a.date < b.date : a.from < b.from;
  });
  out.Issues = std::move(ev.issues);
  return out;
}

}  // namespace brinmar
