// Templates by rank, filling days from templates or the day before, the fix proposals of a
// non-conforming day, the port-stay mask and the work proposals from the drills, statements of
// facts and bunker reports.

#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "core/state.h"
#include "nav/nav.h"
#include "platform/log.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "reports/report.h"
#include "safety/drills.h"
#include "safety/rest.h"
#include "safety/safety.h"
#include "voyage/voyage.h"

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
  if (auto st = warm(prev); !st) {
    out.err = st.error();
    return out;
  }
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

namespace brinmar {

const std::vector<std::string_view> restMoorRoles = {"master", "co", "2o", "3o", "bosun", "ab",
                                                     "os",     "ce", "2e", "3e", "4e",    "oiler"};
const std::vector<std::string_view> restAnchRoles = {"master", "co", "3o", "bosun", "ce", "2e"};
const std::vector<std::string_view> restCargoRoles = {"co"};
const std::vector<std::string_view> restBunkerRoles = {"3e", "4e", "oiler"};
const std::vector<std::string_view> restBunkerCE = {"ce"};

namespace {

constexpr std::pair<std::string_view, std::string_view> kSOFLabels[] = {
    {"eosp", "End of sea passage (EOSP)"},
    {"anch_dropped", "Anchored (anchor down)"},
    {"nor_tendered", "Notice of Readiness tendered"},
    {"free_pratique", "Free pratique granted"},
    {"anch_aweigh", "Anchor aweigh"},
    {"pob", "Pilot on board"},
    {"tugs_fast", "Tugs made fast"},
    {"first_line", "First line ashore"},
    {"all_fast", "All fast alongside"},
    {"gangway", "Gangway secured"},
    {"pilot_off_arr", "Pilot disembarked"},
    {"nor_accepted", "Notice of Readiness accepted"},
    {"surveyor_ob", "Surveyors / terminal representative on board"},
    {"key_meeting", "Pre-transfer meeting held, ship/shore safety checklist completed"},
    {"ctms_open", "Opening custody transfer measurement (CTMS) / initial gauging"},
    {"draft_initial", "Initial draft survey"},
    {"arms_conn", "Hoses / loading arms connected"},
    {"leak_test", "Leak test completed"},
    {"esd_test", "ESD test completed"},
    {"cooldown_start", "Commenced cool-down of cargo lines / arms"},
    {"cooldown_end", "Completed cool-down"},
    {"comm_load", "Commenced loading"},
    {"comm_disch", "Commenced discharging"},
    {"stoppage", "Cargo operation stopped"},
    {"resumed", "Cargo operation resumed"},
    {"compl_load", "Completed loading"},
    {"compl_disch", "Completed discharging"},
    {"arms_purge", "Hoses / arms drained and purged"},
    {"arms_disc", "Hoses / loading arms disconnected"},
    {"ctms_close", "Closing CTMS / final gauging"},
    {"draft_final", "Final draft survey"},
    {"docs_ob", "Cargo documents on board"},
    {"pob_dep", "Pilot on board (departure)"},
    {"last_line", "Last line let go"},
    {"pilot_away", "Pilot away"},
    {"cosp", "Commenced sea passage (COSP)"},
    {"other", "Other"},
};

const Regex& restCommencedRe() {
  static const Regex re("(?i)commenced\\s+(?:at\\s+)?(\\d{2}):?(\\d{2})");
  return re;
}

constexpr Micros kMin = std::chrono::minutes(1);

bool has(const std::vector<std::string_view>& roles, std::string_view key) {
  return std::find(roles.begin(), roles.end(), key) != roles.end();
}

// Midnight of an ISO date in the zone `offset`.
std::optional<Time> dayStart(const std::string& date, int offset) {
  const auto d = parseYMD(date);
  if (!d) return std::nullopt;
  const Civil c = d->civil();
  return Time::fromCivil(c.year, c.month, c.day, 0, 0, 0, 0, offset);
}

// A date and "HH:MM"-like time in the zone `offset`; none when either does not read.
std::optional<Time> atLocal(std::string_view date, std::string_view hm, int offset) {
  const auto d = parseYMD(trimSpace(date));
  const auto t = parseHM(hm);
  if (!d || !t) return std::nullopt;
  const Civil c = d->civil();
  return Time::fromCivil(c.year, c.month, c.day, t->first, t->second, 0, 0, offset);
}

// The three windows of a bunker report; none without a readable date and time.
std::vector<restWin> bunkerWins(const Report& r, int profileTz) {
  const fields f{r.fields};
  const auto hm = parseHMs(f.s("time"));
  if (!hm) return {};
  const int tz = f.tz(profileTz);
  const int off = tzLoc(tz).offsetMin;
  const auto end = atLocal(f.s("date"), *hm, off);
  if (!end) return {};
  Time start = end->add(-std::chrono::hours(4));
  if (const auto m = restCommencedRe().find(f.s("remarks"))) {
    const std::string at = std::string((*m)[1]) + ":" + std::string((*m)[2]);
    if (const auto c = atLocal(f.s("date"), at, off); c && *c < *end) start = *c;
  }
  const std::string w = "Bunkering " + toUpper(f.s("grade"));
  const std::string port(f.s("port"));
  const auto win = [&](Time from, Time to, std::string what, std::string ref,
                       const std::vector<std::string_view>& roles) {
    return restWin{from, to, tz, "bunker", std::move(what), "bunker", std::move(ref), port, &roles};
  };
  return {win(start.add(-30 * kMin), end->add(30 * kMin), w, r.id, restBunkerRoles),
          win(start.add(-30 * kMin), start.add(60 * kMin), w + " (commencement)", r.id + "-s",
              restBunkerCE),
          win(end->add(-60 * kMin), end->add(30 * kMin), w + " (completion)", r.id + "-e",
              restBunkerCE)};
}

}  // namespace

void to_json(Json& j, const RestProposal& p) {
  j = jobject(11);
  j["id"] = p.id;
  j["date"] = p.date;
  j["a"] = p.a;
  j["b"] = p.b;
  j["code"] = p.code;
  j["src"] = p.src;
  j["op"] = p.op;
  j["what"] = p.what;
  putText(j, "ru", p.ru);
  putText(j, "port", p.port);
  putText(j, "base", p.base);
}

std::string_view restSOFLabel(std::string_view code) {
  for (const auto& [c, label] : kSOFLabels)
    if (c == code) return label;
  return {};
}

std::vector<restWin> restSOFWins(const SOF& s) {
  std::vector<const SOFEvent*> evs;
  for (const SOFEvent& e : s.events)
    if (!e.when.isZero()) evs.push_back(&e);
  std::stable_sort(evs.begin(), evs.end(),
                   [](const SOFEvent* x, const SOFEvent* y) { return x->when < y->when; });
  const auto first = [&](std::string_view code) -> const SOFEvent* {
    for (const SOFEvent* e : evs)
      if (e->code == code) return e;
    return nullptr;
  };
  std::vector<restWin> out;
  const auto add = [&](Time from, Time to, std::string_view op, std::string what,
                       const std::string& part, const std::vector<std::string_view>& roles) {
    out.push_back({from, to, s.tz, std::string(op), std::move(what), "sof", s.id + ":" + part,
                   s.port, &roles});
  };
  if (const SOFEvent* fl = first("first_line")) {
    Time from = fl->when.add(-60 * kMin), to = fl->when.add(60 * kMin);
    if (const SOFEvent* pob = first("pob");
        pob && pob->when < fl->when && pob->when >= fl->when.add(-std::chrono::hours(6)))
      from = pob->when.add(-30 * kMin);
    if (const SOFEvent* af = first("all_fast"); af && af->when >= fl->when)
      to = af->when.add(30 * kMin);
    add(from, to, "arr", "Arrival: stand-by and mooring", "arr", restMoorRoles);
  }
  const SOFEvent* ll = first("last_line");
  if (const SOFEvent* pd = first("pob_dep")) {
    Time to = pd->when.add(90 * kMin);
    if (ll && ll->when >= pd->when) to = ll->when.add(30 * kMin);
    if (const SOFEvent* pa = first("pilot_away"); pa && pa->when > to) to = pa->when;
    add(pd->when.add(-30 * kMin), to, "dep", "Departure: stand-by and unmooring", "dep",
        restMoorRoles);
  } else if (ll) {
    add(ll->when.add(-90 * kMin), ll->when.add(30 * kMin), "dep",
        "Departure: stand-by and unmooring", "dep", restMoorRoles);
  }
  for (const SOFEvent* e : evs) {
    const std::string_view c = e->code;
    std::string d = e->label;
    if (d.empty()) d = std::string(restSOFLabel(c));
    if (d.empty()) d = e->code;
    const auto win = [&](int before, int after, std::string_view op, std::string what,
                         const std::vector<std::string_view>& roles, std::string_view suffix = "") {
      add(e->when.add(-before * kMin), e->when.add(after * kMin), op, std::move(what),
          e->id + std::string(suffix), roles);
    };
    if (c == "other") {
      if (toLower(e->label + " " + e->note).find("bunker") == std::string::npos) continue;
      win(180, 30, "bunker", "Bunkering", restBunkerRoles);
      win(60, 30, "bunker", "Bunkering", restBunkerCE, "-ce");
    } else if (c == "stoppage" || c == "resumed") {
      win(15, 30, "cargo", d, restCargoRoles);
    } else if (c == "comm_load" || c == "comm_disch") {
      win(60, 30, "cargo", d, restCargoRoles);
    } else if (c == "compl_load" || c == "compl_disch") {
      win(60, 60, "cargo", d, restCargoRoles);
    } else if (c == "draft_initial" || c == "draft_final") {
      win(15, 60, "cargo", d, restCargoRoles);
    } else if (c == "anch_aweigh") {
      win(45, 15, "anch", "Heaving up anchor", restAnchRoles);
    } else if (c == "anch_dropped") {
      win(60, 30, "anch", "Anchoring", restAnchRoles);
    }
  }
  return out;
}

std::vector<restSeg> restWinCells(const Time& from, const Time& to, int tz) {
  const int off = tzLoc(tz).offsetMin;
  std::vector<restSeg> out;
  Time day = from.in(off).startOfDay();
  constexpr Micros kHalf = std::chrono::minutes(30);
  for (int n = 0; n < 4 && day < to; ++n) {
    const Civil c = day.civil();
    const Time next = Time::fromCivil(c.year, c.month, c.day + 1, 0, 0, 0, 0, off);
    int a = 0, b = 48;
    if (from > day)
      a = int(std::chrono::duration_cast<std::chrono::minutes>(from.sub(day)).count() / 30);
    if (to < next) {
      const int64_t us = to.sub(day).count();
      b = int((us + kHalf.count() - 1) / kHalf.count());
    }
    a = std::max(a, 0);
    b = std::min(b, 48);
    if (a < b) out.push_back({formatDate(day), a, b});
    day = next;
  }
  return out;
}

std::map<std::string, std::vector<char>> restPortMask(App& a,
                                                      const std::vector<std::string>& dates) {
  std::map<std::string, std::vector<char>> out;
  constexpr Micros kHalf = std::chrono::minutes(30);
  for (const PortCall& pc : reportsOf(a).ports) {
    const std::optional<Time> start = pc.ata ? pc.ata : pc.eta;
    if (!start) continue;
    const std::optional<Time> dep = pc.atd ? pc.atd : pc.etd;
    const Time end = dep && *dep > *start ? *dep : start->add(std::chrono::hours(24));
    const int off = tzLoc(pc.tz).offsetMin;
    for (const std::string& date : dates) {
      const auto d0 = dayStart(date, off);
      if (!d0 || d0->add(std::chrono::hours(24)) < *start || *d0 > end) continue;
      for (int i = 0; i < 48; ++i) {
        const Time t = d0->add(kHalf * i);
        if (t < *start || !(t < end)) continue;
        std::vector<char>& m = out[date];
        if (m.empty()) m.assign(48, 0);
        m[i] = 1;
      }
    }
  }
  return out;
}

Result<std::map<std::string, std::string>> restTplMonth(App& a, std::string_view work,
                                                        const std::vector<std::string>& dates) {
  const auto cells = restParseWork(work);
  if (!cells) return std::unexpected(cells.error());
  const auto mask = restPortMask(a, dates);
  std::map<std::string, std::string> out;
  for (const std::string& date : dates) {
    std::string c = *cells;
    if (const auto m = mask.find(date); m != mask.end()) {
      for (int i = 0; i < 48; ++i) {
        if (!m->second[i]) continue;
        if (c[i] == 's') c[i] = 'n';
        if (c[i] == 'w') c[i] = 'p';
      }
    }
    out.emplace(date, std::move(c));
  }
  return out;
}

std::vector<RestProposal> restProposals(App& a, const std::string& crew, const std::string& rank,
                                        int nth, const std::vector<std::string>& dates) {
  std::vector<RestProposal> out;
  if (dates.empty()) return out;
  safetyData& sd = safetyOf(a);
  const RestStore& rest = restOf(a);
  const std::string& lo = dates.front();
  const std::string& hi = dates.back();
  const std::string key = restRankKey(rank);

  std::map<std::string, std::string> tpl;
  if (const RestTemplate* t = rest.findTemplate(rest.templateForN(crew, rank, nth)))
    if (auto m = restTplMonth(a, t->work, dates)) tpl = std::move(*m);
  const RestDays* mine = rest.daysOf(crew);
  const auto person = rest.people.find(crew);

  const auto add = [&](std::string id, const std::string& date, int a0, int b0, std::string code,
                       std::string_view src, std::string op, std::string what, std::string ru,
                       std::string port) {
    if (date < lo || date > hi || rest.dismissed.contains(id)) return;
    if (person != rest.people.end()) {
      if (!person->second.on.empty() && date < person->second.on) return;
      if (!person->second.off.empty() && date > person->second.off) return;
    }
    const RestDay* rec = nullptr;
    if (mine)
      if (const auto d = mine->find(date); d != mine->end()) rec = &d->second;
    const auto t = tpl.find(date);
    const std::string_view cells = rec ? std::string_view(rec->c)
                                   : t != tpl.end() ? std::string_view(t->second)
                                                    : std::string_view();
    bool propose = false;
    for (int i = std::max(a0, 0); i < std::min(b0, 48) && !propose; ++i) {
      const char c = size_t(i) < cells.size() ? cells[i] : '0';
      propose = src == "drill" ? c != '2' : c == '0';
    }
    if (!propose) return;
    out.push_back({std::move(id), date, a0, b0, std::move(code), std::string(src), std::move(op),
                   std::move(what), std::move(ru), std::move(port),
                   !rec && t != tpl.end() ? t->second : ""});
  };

  std::vector<DrillRec> oldDrills;
  if (auto got = sd.drills.coldIn(lo, hi))
    oldDrills = std::move(*got);
  else
    logf("drills: {}", got.error().text());
  for (const std::vector<DrillRec>* list : {&sd.drills.recs, &oldDrills})
    for (const DrillRec& r : *list) {
      if (r.date < lo || r.date > hi) continue;
      if (std::find(r.att.begin(), r.att.end(), crew) == r.att.end()) continue;
      const auto cells = drillCells(r);
      if (!cells) continue;
      const DrillType* type = sd.drills.typeOf(r.type);
      add("drill:" + r.id + ":" + crew, r.date, cells->first, cells->second, "2", "drill", r.type,
          (type ? type->name : r.type) + ", " + r.time, type ? type->ru : "", "");
    }

  std::vector<restWin> wins;
  for (const SOF& s : readSOFs(sofsOf(a))) {
    std::vector<restWin> w = restSOFWins(s);
    wins.insert(wins.end(), std::make_move_iterator(w.begin()), std::make_move_iterator(w.end()));
  }
  for (const Report& r : reportsOf(a).reports) {
    if (r.type != "bunker") continue;
    std::vector<restWin> w = bunkerWins(r, a.profile.tz);
    wins.insert(wins.end(), std::make_move_iterator(w.begin()), std::make_move_iterator(w.end()));
  }
  for (const restWin& w : wins) {
    if (!w.roles || !has(*w.roles, key)) continue;
    for (const restSeg& seg : restWinCells(w.from, w.to, w.tz))
      add(w.src + ":" + w.ref + ":" + seg.date, seg.date, seg.a, seg.b, "n", w.src, w.op, w.what,
          "", w.port);
  }

  std::stable_sort(out.begin(), out.end(), [](const RestProposal& x, const RestProposal& y) {
    return x.date != y.date ? x.date < y.date : x.a < y.a;
  });
  return out;
}

}  // namespace brinmar
