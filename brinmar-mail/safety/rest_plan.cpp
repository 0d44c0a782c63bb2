// Templates by rank, filling days from templates or the day before, and the fix proposals of a
// non-conforming day.

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "safety/rest.h"

namespace brinmar {
namespace {

bool any(std::string_view s, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return s.find(w) != std::string_view::npos; });
}
bool is(std::string_view s, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), s) != words.end();
}

}  // namespace

std::string restRankKey(std::string_view rank) {
  std::string s;
  for (char c : toLower(trimSpace(rank))) {
    if (c == '.') continue;
    s += c == '-' ? ' ' : c;
  }
  if (any(s, {"master", "captain"}) || is(s, {"capt", "mstr"})) return "master";
  if (any(s, {"chief officer", "chief mate", "1st officer", "first officer"}) ||
      is(s, {"c/o", "co", "ch off"}))
    return "co";
  if (any(s, {"2nd officer", "second officer", "2nd mate"}) || is(s, {"2/o", "2o"})) return "2o";
  if (any(s, {"3rd officer", "third officer", "3rd mate", "junior officer"}) ||
      is(s, {"3/o", "3o"}))
    return "3o";
  if (any(s, {"chief eng"}) || is(s, {"c/e", "ce"})) return "ce";
  if (any(s, {"2nd eng", "second eng"}) || is(s, {"2/e", "2e"})) return "2e";
  if (any(s, {"3rd eng", "third eng"}) || is(s, {"3/e", "3e"})) return "3e";
  if (any(s, {"4th eng", "fourth eng", "junior eng"}) || is(s, {"4/e", "4e"})) return "4e";
  if (any(s, {"electr"}) || is(s, {"eto", "e/o"})) return "eto";
  if (any(s, {"bosun", "boatswain"})) return "bosun";
  if (any(s, {"able", "ab seaman"}) || is(s, {"ab", "a/b"})) return "ab";
  if (any(s, {"ordinary", "deck cadet", "deck boy"}) || is(s, {"os", "o/s"})) return "os";
  if (any(s, {"oiler", "motorman", "wiper", "engine rating"})) return "oiler";
  if (any(s, {"fitter", "pumpman", "welder"})) return "fitter";
  if (any(s, {"cook", "chef"})) return "cook";
  if (any(s, {"mess", "steward"})) return "mess";
  return "other";
}

std::string rankTemplate(std::string_view rank, int nth) {
  const std::string key = restRankKey(rank);
  if (key == "ab") {
    static constexpr std::string_view kWatches[] = {"w48", "w04", "w812"};
    return std::string(kWatches[std::max(0, nth) % 3]);
  }
  if (key == "co") return "w48";
  if (key == "2o") return "w04";
  if (key == "3o") return "w812";
  if (key == "os" || key == "bosun") return "day6";
  if (key == "cook") return "galley";
  if (key == "mess") return "mess";
  return "day";
}

bool watchDefault(std::string_view rank) {
  const std::string s(trimSpace(toLower(rank)));
  if (any(s, {"master", "captain", "chief eng", "electro"}) || s == "eto") return false;
  return any(s, {"officer", "engineer", "oiler", "motorman", "able", "ordinary"}) ||
         is(s, {"ab", "a/b", "os", "o/s"});
}

const RestTemplate* RestStore::findTemplate(const std::string& id) const {
  for (const RestTemplate& t : templates)
    if (t.id == id) return &t;
  return nullptr;
}

std::string RestStore::templateForN(const std::string& crew, const std::string& rank,
                                    int nth) const {
  if (const auto p = people.find(crew);
      p != people.end() && !p->second.tpl.empty() && findTemplate(p->second.tpl))
    return p->second.tpl;
  if (std::string id = rankTemplate(rank, nth); findTemplate(id)) return id;
  return "day";
}

RestApplied RestStore::applyWorkMap(
    const std::vector<std::string>& crews, const std::string& from, const std::string& to,
    const std::string& work,
    const std::function<std::string(const std::string&, const std::string&, const std::string&)>&
        perDay,
    bool overwrite) {
  RestApplied out;
  const auto cells = restParseWork(work);
  if (!cells) {
    out.err = cells.error();
    return out;
  }
  // Counted before the list is made: a span of years is refused without building it.
  const bool spanOK = isRestDate(from) && isRestDate(to) && from <= to && addDate(from, 61) >= to;
  const std::vector<std::string> dates = spanOK ? dateSeq(from, to) : std::vector<std::string>{};
  if (dates.empty() || dates.size() > 62) {
    out.err = BErr{.code = "bad_request", .detail = "dates"};
    return out;
  }
  for (const std::string& crew : crews) {
    for (const std::string& date : dates) {
      const RestDays* table = daysOf(crew);
      const auto have = table ? table->find(date) : RestDays::const_iterator{};
      const bool exists = table && have != table->end();
      if (exists && !overwrite) {
        ++out.skipped;
        continue;
      }
      RestDay day{.c = perDay ? perDay(crew, date, *cells) : *cells,
                  .n = exists ? have->second.n : ""};
      if (auto st = setDay(crew, date, std::move(day)); !st) {
        out.err = st.error();
        return out;
      }
      ++out.applied;
    }
  }
  return out;
}

RestApplied RestStore::copyPrev(const std::vector<std::string>& crews, const std::string& date,
                                bool overwrite) {
  RestApplied out;
  const std::string prev = addDate(date, -1);
  for (const std::string& crew : crews) {
    const RestDays* table = daysOf(crew);
    const auto p = table ? table->find(prev) : RestDays::const_iterator{};
    if (!table || p == table->end()) {
      ++out.skipped;
      continue;
    }
    const auto d = table->find(date);
    if (d != table->end() && !overwrite) {
      ++out.skipped;
      continue;
    }
    RestDay day{.c = p->second.c, .n = d != table->end() ? d->second.n : ""};
    if (setDay(crew, date, std::move(day))) ++out.applied;
  }
  return out;
}

void to_json(Json& j, const RestFix& f) {
  j = jobject(9);
  j["date"] = f.Date;
  j["for"] = f.For;
  j["kind"] = f.Kind;
  j["a"] = f.A;
  j["b"] = f.B;
  j["to"] = f.To;
  j["n"] = f.N;
  putIf(j, "c", f.C, !f.C.empty());
  if (f.Need != 0) j["need"] = f.Need;
}

namespace {

struct Block {
  int a, b;
};

}  // namespace

std::optional<RestFix> RestStore::restFix(const std::string& crew, const std::string& date,
                                          const std::string& today, int maxChecks) const {
  const RestDays* table = daysOf(crew);
  const RestDaysView stored{table, nullptr};
  const RestDay* own = stored.find(date);
  if (!own || own->c.size() != 48) return std::nullopt;
  const std::string lo = addDate(date, -2), hi = addDate(date, 6);

  double need = 0;
  bool nonconf = false;
  std::map<std::string, int> baseline;
  for (const RestIssue& is : evaluateOf(crew, stored, lo, hi, today).Issues) {
    if (!is.exc.empty()) continue;
    if (is.date != date) {
      ++baseline[is.rule];
      continue;
    }
    nonconf = true;
    if (is.rule == "r24" || is.rule == "r7") need = std::max(need, is.lim - is.val);
  }
  if (!nonconf) return std::nullopt;
  const int m = std::max(1, int(std::ceil(2 * need)));

  int checks = 0;
  RestDraft draft;
  const RestDaysView what{table, &draft};
  // The candidate day with proposed cells laid over the store, judged again.
  const auto check = [&](const std::string& day, const RestDay& rec, const std::string& cells) {
    if (checks >= maxChecks) return false;
    ++checks;
    draft.clear();
    draft.emplace(day, RestDay{.c = cells, .x = rec.x, .n = rec.n});
    std::map<std::string, int> count;
    for (const RestIssue& is : evaluateOf(crew, what, lo, hi, today).Issues) {
      if (!is.exc.empty()) continue;
      if (is.date == date) return false;
      const auto base = baseline.find(is.rule);
      if (++count[is.rule] > (base == baseline.end() ? 0 : base->second)) return false;
    }
    return true;
  };

  struct Cand {
    std::string date;
    const RestDay* rec;
    std::vector<char> lost;
    std::vector<Block> blocks;  // latest first
  };
  std::vector<Cand> cands;
  for (int off : {0, 1, -1}) {
    const std::string d = addDate(date, off);
    const RestDay* rec = stored.find(d);
    if (!rec || rec->c.size() != 48) continue;
    Cand c{d, rec, {}, {}};
    const auto ch = clock.find(d);
    c.lost = restSkipCells(ch == clock.end() ? std::vector<ClockChange>{} : ch->second);
    std::vector<Block> all;
    for (int i = 0; i < 48;) {
      if (rec->c[i] == '0' || c.lost[i]) {
        ++i;
        continue;
      }
      int j = i;
      bool fixed = false;
      for (; j < 48 && rec->c[j] != '0' && !c.lost[j]; ++j)
        fixed |= rec->c[j] == '2' || rec->c[j] == '3';
      if (!fixed) all.push_back({i, j});  // drills and emergency work never move
      i = j;
    }
    std::reverse(all.begin(), all.end());
    if (off == 1 && !all.empty()) c.blocks = {all.back()};
    if (off == -1 && !all.empty()) c.blocks = {all.front()};
    if (off == 0) c.blocks.assign(all.begin(), all.begin() + std::min<size_t>(2, all.size()));
    cands.push_back(std::move(c));
  }
  const auto freeCell = [](const std::string& cells, const Cand& c, int i) {
    return cells[i] == '0' && !c.lost[i];
  };

  for (const Cand& c : cands) {
    for (const Block& bl : c.blocks) {
      for (int d = 1; d <= 12; ++d) {
        for (int sign : {1, -1}) {
          const int p = bl.a + sign * d, q = bl.b + sign * d;
          if (p < 0 || q > 48) continue;
          std::string cells = c.rec->c;
          std::fill(cells.begin() + bl.a, cells.begin() + bl.b, '0');
          bool free = true;
          for (int i = p; i < q && free; ++i) free = freeCell(cells, c, i);
          if (!free) continue;
          std::copy(c.rec->c.begin() + bl.a, c.rec->c.begin() + bl.b, cells.begin() + p);
          if (check(c.date, *c.rec, cells))
            return RestFix{c.date, date, "shift", bl.a, bl.b, p, bl.b - bl.a, cells, 0};
        }
      }
    }
  }
  for (const Cand& c : cands) {
    for (const Block& bl : c.blocks) {
      for (int n = m; n < bl.b - bl.a && n <= m + 3; ++n) {
        const int c0 = bl.b - n;
        std::string cut = c.rec->c;
        std::fill(cut.begin() + c0, cut.begin() + bl.b, '0');
        std::vector<int> targets;
        for (int p = 0; p + n <= 48; ++p) {
          if (!(p + n < c0 || p > bl.b)) continue;
          bool free = true;
          for (int i = p; i < p + n && free; ++i) free = freeCell(cut, c, i);
          if (free) targets.push_back(p);
        }
        std::stable_sort(targets.begin(), targets.end(), [&](int x, int y) {
          return std::abs(x - c0) != std::abs(y - c0) ? std::abs(x - c0) < std::abs(y - c0) : x < y;
        });
        if (targets.size() > 8) targets.resize(8);
        for (int p : targets) {
          std::string cells = cut;
          std::copy(c.rec->c.begin() + c0, c.rec->c.begin() + bl.b, cells.begin() + p);
          if (check(c.date, *c.rec, cells))
            return RestFix{c.date, date, "move", c0, bl.b, p, n, cells, 0};
        }
      }
    }
  }
  for (const Cand& c : cands) {
    for (const Block& bl : c.blocks) {
      for (int n = m; n < bl.b - bl.a; ++n) {
        std::string cells = c.rec->c;
        std::fill(cells.begin() + (bl.b - n), cells.begin() + bl.b, '0');
        if (check(c.date, *c.rec, cells))
          return RestFix{c.date, date, "trim", bl.a, bl.b, bl.b - n, n, cells, 0};
      }
    }
  }
  return RestFix{date, date, "none", 0, 0, 0, 0, "", need};
}

}  // namespace brinmar
