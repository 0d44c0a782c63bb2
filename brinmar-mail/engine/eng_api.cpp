/*
 * Answers the engine-room requests for fuel tanks, sounding rounds, bunker checks, the Oil Record
 * Book and the machinery book. A from_json function reads the posted body, a post function checks
 * it, changes the lists held in engOf(a) and saves them through commit, and a reply function
 * builds the JSON that goes back. The order matters: check the input, keep a copy of the old
 * value, change, save, so that a failed save can put the old value back. Older sounding rounds may
 * stay in their file and are read when a request reaches them. The Oil Record Book and the
 * machinery reply each have a memo with its own mutex, which is taken after a.mu.
 */
#include "engine/eng_api.h"

#include <algorithm>
#include <bit>
#include <mutex>
#include <tuple>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/state.h"
#include "crew/certs_crew.h"
#include "crew/crew.h"
#include "engine/eng_fuel.h"
#include "platform/flight.h"
#include "platform/names.h"
#include "platform/text.h"
#include "reports/report.h"

namespace brinmar {
namespace {

// Writes the member's file; a failed write puts the member back as it was and is the answer.
template <typename T>
Status commit(App& a, T& member, T before, std::string_view file) {
  // save gets just the file name, so the new value must already be in the app when this runs.
  // `before` therefore has to be a copy taken ahead of the caller's first change.
  if (auto st = a.save(file); !st) {
    member = std::move(before);
    return st;
  }
  return {};
}

Json bdnJson(const App& a) {
  // Starting from an object makes an empty map come out as {} and not as null.
  Json j = Json::object();
  for (const auto& [g, b] : bdnMap(a)) j[g] = b;
  return j;
}

}  // namespace

void from_json(const Json& j, TanksPost& p) {
  jread(j, "tank", p.tank);
  // delete is a C++ keyword, so the member is called del.
  jread(j, "delete", p.del);
  jread(j, "order", p.order);
}

void from_json(const Json& j, RoundsPost& p) {
  jread(j, "round", p.round);
  jread(j, "delete", p.del);
}

void from_json(const Json& j, BunkersPost& p) {
  jread(j, "check", p.check);
  jread(j, "delete", p.del);
}

Json tanksReply(const App& a) {
  Json j = Json::object();  // assigned: an initializer list would copy every table once more
  j["tanks"] = engOf(a).Tanks;
  j["bdn"] = bdnJson(a);
  return j;
}

// One body may delete, reorder and store a tank, and the steps run in that order. The posted tank
// is checked before any of them, so a refused one leaves the list untouched.
Result<Json> postTanks(App& a, TanksPost p) {
  if (p.tank) {
    FuelTank& t = *p.tank;
    t.name = std::string(trimSpace(t.name));
    if (t.name.empty()) return fail("eng_name");
    // Runs before the grade check, so the grade that is checked is the one that will be stored.
    t.normalize();
    if (!isEngGrade(t.grade)) return fail("eng_grade");
  }
  std::vector<FuelTank> before = engOf(a).Tanks;
  std::vector<FuelTank>& tanks = engOf(a).Tanks;
  if (!p.del.empty()) std::erase_if(tanks, [&](const FuelTank& t) { return t.id == p.del; });
  if (p.order) {
    // An id missing from the order gets 0, the same as the first one listed, and the stable sort
    // keeps stored order among equals. With tanks A, B, C and the order B, A the result is B, C,
    // A.
    const auto pos = [&](const std::string& id) {
      const auto it = std::find(p.order->begin(), p.order->end(), id);
      return it == p.order->end() ? 0 : it - p.order->begin();
    };
    std::stable_sort(tanks.begin(), tanks.end(),
                     [&](const FuelTank& x, const FuelTank& y) { return pos(x.id) < pos(y.id); });
  }
  if (p.tank) {
    // An empty id matches nothing, so a tank without one is added. An id that is not in the list
    // is also added, under a fresh id.
    auto it = std::find_if(tanks.begin(), tanks.end(), [&](const FuelTank& t) {
      return !p.tank->id.empty() && t.id == p.tank->id;
    });
    if (it != tanks.end()) {
      *it = std::move(*p.tank);
    } else {
      p.tank->id = newID();
      tanks.push_back(std::move(*p.tank));
    }
  }
  if (auto st = commit(a, engOf(a).Tanks, std::move(before), "tanks.json"); !st)
    return std::unexpected(st.error());
  return tanksReply(a);
}

// Without a window the reply lists the held rounds and then those left in the file. With one, the
// two lists are paged as if joined, and total counts the rounds of both inside the days asked for.
Result<Json> roundsReply(const App& a, const std::optional<ListWindow>& w) {
  const std::vector<SoundRound>& rounds = engOf(a).Rounds;
  const ColdRecs& cold = engOf(a).RoundsCold;
  // The sounding lines are left out here; roundForEdit sends a round with them.
  const auto summary = [](const SoundRound& r) {
    return Json{{"id", r.id},     {"when", r.when}, {"tz", r.tz},
                {"date", r.date}, {"time", r.time}, {"place", r.place},
                {"kind", r.kind}, {"by", r.by},     {"totals", r.totals}};
  };
  Json list = Json::array();
  size_t total = 0;
  if (w) {
    const auto dateOf = [&](size_t i) -> std::string_view { return rounds[i].date; };
    // total comes back as the number of held rounds inside the days, not as the length of the
    // page; the sums below depend on that.
    for (size_t i : windowPositions(rounds.size(), true, *w, dateOf, &total))
      list.push_back(summary(rounds[i]));
    // The rounds left in the file follow the held ones, in page order: only the part of them
    // that the page reaches is read.
    const std::vector<size_t> coldAt = cold.inDays(w->from, w->to);
    // need is where the page ends in the joined list. With 30 held and 50 cold rounds in range,
    // offset 20 and limit 25 give need 45: ten held rounds, then cold 0 to 14. Offset 40 gives
    // need 65, skip 10 and end 35, so the page is cold 10 to 34.
    const size_t need = w->limit ? w->offset + *w->limit : total + coldAt.size();
    if (need > total) {
      const size_t skip = w->offset > total ? w->offset - total : 0;
      const size_t end = std::min(coldAt.size(), need - total);
      // False when the page starts past the last cold round; the iterators below would otherwise
      // run backwards.
      if (skip < end) {
        auto old = cold.read<SoundRound>(std::vector(coldAt.begin() + std::ptrdiff_t(skip),
                                                     coldAt.begin() + std::ptrdiff_t(end)));
        // A failed read fails the whole reply, so that a short page is not mistaken for a complete
        // one.
        if (!old) return std::unexpected(old.error());
        for (const SoundRound& r : *old) list.push_back(summary(r));
      }
    }
    // Added last, because skip and need are worked out from the held count alone.
    total += coldAt.size();
  } else {
    for (const SoundRound& r : rounds) list.push_back(summary(r));
    auto old = cold.readAll<SoundRound>();
    if (!old) return std::unexpected(old.error());
    for (const SoundRound& r : *old) list.push_back(summary(r));
  }
  Json j = Json::object();
  j["rounds"] = std::move(list);
  j["tanks"] = engOf(a).Tanks;
  j["bdn"] = bdnJson(a);
  if (w) j["total"] = total;
  return j;
}

// A posted round is stored and sent back by itself, and the delete is then not carried out.
// Without a round, the answer is the list for the window.
Result<Json> postRounds(App& a, RoundsPost p, const std::optional<ListWindow>& w) {
  // A change that reaches the rounds left in the file, or their dates, takes them back in first,
  // so that the order and the file stay as with every round held.
  if (const ColdRecs& cold = engOf(a).RoundsCold; !cold.empty()) {
    // The cold items stand newest first, so front has the latest date left in the file. A posted
    // round of that date or an earlier one may belong among them.
    const std::string& newestOld = cold.items().front().date;
    // The newest round stays held: deleting the last held one takes the old ones in too.
    bool reach = (!p.del.empty() && (cold.find(p.del) || engOf(a).Rounds.size() <= 1)) ||
                 (p.round && !p.round->id.empty() && cold.find(p.round->id)) ||
                 (p.round && p.round->date <= newestOld);
    // The decision is complete before this call, since newestOld refers into the cold list that
    // warmRounds takes back in.
    if (reach)
      if (auto st = warmRounds(a); !st) return std::unexpected(st.error());
  }
  std::vector<SoundRound> before = engOf(a).Rounds;
  if (p.round) {
    SoundRound& r = *p.round;
    // Zone 0 stands for "not given" on a new round alone. A round with an id keeps 0, so that
    // editing one taken at UTC does not move it to the ship's zone.
    if (r.id.empty() && r.tz == 0) r.tz = a.profile.tz;
    const std::map<std::string, std::string> dt = {{"date", r.date}, {"time", r.time}};
    if (!fields{dt}.lt("date", "time", r.tz).present) return fail("eng_when");
    calcRound(a, r);
    r.saved = now();
    // Lines without a reading are not stored. roundForEdit adds them back for the tanks that then
    // lack a line.
    std::erase_if(r.lines, [](const SoundLine& l) { return !l.reading; });
    if (r.lines.empty()) return fail("eng_empty");
    if (r.kind.empty()) r.kind = "routine";
    if (!r.id.empty()) {
      auto it = std::find_if(engOf(a).Rounds.begin(), engOf(a).Rounds.end(),
                             [&](const SoundRound& x) { return x.id == r.id; });
      // Unlike the tanks, a round with an unknown id is refused and not added as new. The list has
      // not been changed yet, so there is nothing to put back.
      if (it == engOf(a).Rounds.end()) return fail("eng_gone");
      *it = r;
    } else {
      r.id = newID();
      engOf(a).Rounds.push_back(r);
    }
    // An edit can change the date, so the order is restored before saving; paging and the
    // comparison with the cold rounds rely on it.
    sortRounds(engOf(a).Rounds);
    if (auto st = commit(a, engOf(a).Rounds, std::move(before), "soundings.json"); !st)
      return std::unexpected(st.error());
    // r was copied into the list above, not moved, because it is still needed for this answer,
    // with its id and computed values.
    return Json{{"round", r}};
  }
  if (!p.del.empty()) {
    std::erase_if(engOf(a).Rounds, [&](const SoundRound& r) { return r.id == p.del; });
    if (auto st = commit(a, engOf(a).Rounds, std::move(before), "soundings.json"); !st)
      return std::unexpected(st.error());
  }
  return roundsReply(a, w);
}

// An empty id or "new" gives a fresh round that is not stored yet. Any other id is looked up
// through roundById, and the form gets the tanks and the bdn map along with it.
Result<Json> roundForEdit(const App& a, const std::string& id) {
  SoundRound r;
  if (id.empty() || id == "new") {
    r = newRound(a);
  } else {
    auto found = roundById(a, id);
    if (!found) return fail("eng_gone");
    r = std::move(*found);
    for (const FuelTank& t : engOf(a).Tanks) {
      // A tank has no line if it was left blank when the round was saved or was added later. It
      // gets an empty line here, so that the form can offer it.
      const bool has = std::any_of(r.lines.begin(), r.lines.end(),
                                   [&](const SoundLine& l) { return l.tank == t.id; });
      if (!has) r.lines.push_back(SoundLine{.tank = t.id, .name = t.name, .grade = t.grade});
    }
  }
  Json j = Json::object();
  j["round"] = r;
  j["tanks"] = engOf(a).Tanks;
  j["bdn"] = bdnJson(a);
  return j;
}

Json robReply(const App& a, const std::string& id) {
  // The latest round is always held.
  std::optional<SoundRound> found;
  const SoundRound* r = nullptr;
  // With no id this finds the latest round, and the strict comparison keeps the first of two with
  // equal times. With an id it stops at the match.
  for (const SoundRound& x : engOf(a).Rounds) {
    if (id.empty() ? (!r || x.when > r->when) : x.id == id) r = &x;
    if (!id.empty() && r) break;
  }
  // A round that is not held is fetched by id. found is declared outside this line because r
  // points into it until the reply is built.
  if (!r && !id.empty() && (found = roundById(a, id))) r = &*found;
  if (!r) return Json{{"round", nullptr}};
  Json rob = Json::object();
  for (const GradeTotal& t : r->totals) rob["rob_" + t.grade] = t.rob;
  return Json{{"round", Json{{"id", r->id}, {"when", r->when}, {"tz", r->tz}, {"place", r->place}}},
              {"rob", std::move(rob)},
              {"totals", r->totals}};
}

// Each check is worked out afresh on a copy of the list, so the figures follow the present data
// and the stored checks stay without them.
Result<Json> bunkersReply(const App& a) {
  std::vector<BunkerCheck> list = engOf(a).Bunkers;
  for (BunkerCheck& c : list) c.calc = bunkerCalc(a, c);
  std::stable_sort(list.begin(), list.end(),
                   [](const BunkerCheck& x, const BunkerCheck& y) { return x.when() > y.when(); });
  Json reports = Json::array();
  for (const Report& r : reportsOf(a).reports)
    if (r.type == "bunker")
      reports.push_back(Json{{"id", r.id}, {"when", r.when}, {"fields", r.fields}});
  Json rounds = Json::array();
  // Rounds still in the file are offered too, so a failed read fails the reply and does not hide
  // them.
  auto old = engOf(a).RoundsCold.readAll<SoundRound>();
  if (!old) return std::unexpected(old.error());
  const std::vector<SoundRound>& older = *old;
  for (const std::vector<SoundRound>* held : {&engOf(a).Rounds, &older})
    for (const SoundRound& r : *held)
      rounds.push_back(Json{{"id", r.id},
                            {"when", r.when},
                            {"tz", r.tz},
                            {"place", r.place},
                            {"kind", r.kind},
                            {"totals", r.totals}});
  return Json{{"list", list},
              {"reports", std::move(reports)},
              {"rounds", std::move(rounds)},
              {"threshold", 0.5}};
}

Result<Json> postBunkers(App& a, BunkersPost p) {
  std::vector<BunkerCheck> before = engOf(a).Bunkers;
  if (p.check) {
    BunkerCheck c = std::move(*p.check);
    // A result sent along by the client is dropped; it is derived from the check and must not
    // reach the file.
    c.calc.reset();
    if (!isEngGrade(c.grade)) return fail("eng_grade");
    if (!engISO(c.date)) return fail("eng_when");
    // Anything but "vacuum", an empty text included, counts as air.
    if (c.basis != "vacuum") c.basis = "air";
    auto it = std::find_if(engOf(a).Bunkers.begin(), engOf(a).Bunkers.end(),
                           [&](const BunkerCheck& x) { return !c.id.empty() && x.id == c.id; });
    if (it != engOf(a).Bunkers.end()) {
      // The creation time comes from the stored check, so an edit cannot change it.
      c.created = it->created;
      *it = c;
    } else {
      c.id = newID();
      c.created = now();
      engOf(a).Bunkers.push_back(c);
    }
    if (auto st = commit(a, engOf(a).Bunkers, std::move(before), "bunkercheck.json"); !st)
      return std::unexpected(st.error());
    // Worked out after the save and on this copy alone, so the answer has the result and the
    // stored check does not.
    c.calc = bunkerCalc(a, c);
    return Json{{"check", c}};
  }
  if (!p.del.empty()) {
    std::erase_if(engOf(a).Bunkers, [&](const BunkerCheck& c) { return c.id == p.del; });
    if (auto st = commit(a, engOf(a).Bunkers, std::move(before), "bunkercheck.json"); !st)
      return std::unexpected(st.error());
  }
  return bunkersReply(a);
}

void from_json(const Json& j, PMSImportPost& p) {
  // The table's members stand beside mode and create in the same object, not under a key of their
  // own.
  from_json(j, p.table);
  jread(j, "mode", p.mode);
  jread(j, "create", p.create);
}

Result<Json> importPMS(App& a, const PMSImportPost& p) {
  // PMSImport changes the book in place, so the whole book is kept for a failed save.
  MachBook before = engOf(a).Mach;
  // Any mode other than "replace" is passed on as false.
  const PMSImportResult r = PMSImport(engOf(a).Mach, p.mode == "replace", p.create, p.table);
  if (auto st = commit(a, engOf(a).Mach, std::move(before), "machinery.json"); !st)
    return std::unexpected(st.error());
  return Json(r);
}

// --- Oil Record Book ---

void from_json(const Json& j, ORBEntryPost& p) {
  jread(j, "entry", p.entry);
  jread(j, "delete", p.del);
}

void from_json(const Json& j, ORBSettingsPost& p) {
  jread(j, "tanks", p.tanks);
  jread(j, "openDate", p.openDate);
  jread(j, "officer", p.officer);
  jread(j, "rank", p.rank);
}

namespace {

// Every value of the book the balances and the book order come from, hashed (FNV-1a).
uint64_t orbKey(const ORBBook& b) {
  uint64_t h = 14695981039346656037ull;
  const auto add = [&](std::string_view s) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    h = (h ^ 0xff) * 1099511628211ull;  // a separator no text holds
  };
  // Hashes the raw bytes, so 0.0 and -0.0 count as different; that costs a rebuild at most.
  const auto num = [&](double v) { add(std::string_view(reinterpret_cast<const char*>(&v), 8)); };
  // A tank's name is not hashed. That is harmless to the memo, which keeps balances and order
  // alone: orbPart renders the lines from the book itself on each call.
  for (const ORBTank& t : b.tanks) {
    add(t.id), add(t.kind), num(t.capacity), num(t.open);
  }
  // Marks the end of the tanks, so that a tank's values cannot be read as the start of an entry.
  add("entries");
  for (const ORBEntry& e : b.entries) {
    add(e.id), add(e.date), add(e.op), num(double(e.created.utc.time_since_epoch().count()));
    for (const auto& [k, v] : e.f) add(k), add(v);
    // Ends the fields, whose number varies, so that they do not run into the next entry.
    add("");
  }
  return h;
}

// The positions of the entries in the book order of orbSorted: date text, then created, then
// stored order.
std::vector<size_t> bookOrder(const std::vector<ORBEntry>& entries) {
  std::vector<size_t> idx(entries.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  // Positions are sorted and the entries stay where they are. Dates 03-02, 03-01, 03-02, created
  // in that order, give 1, 0, 2.
  std::ranges::stable_sort(idx, [&](size_t x, size_t y) {
    const ORBEntry &a = entries[x], &b = entries[y];
    return a.date != b.date ? a.date < b.date : a.created < b.created;
  });
  return idx;
}

// The balance before every entry in book order, worked out once for each state of the book, so
// that a window renders its own entries alone.
struct ORBMemo {
  // Kept apart from the key, since 0 is a possible hash too.
  bool valid = false;
  uint64_t key = 0;
  std::vector<size_t> order;       // bookOrder of the entries
  std::vector<ORBBalance> before;  // by position in `order`
  ORBBalance state;                // after the last entry
};
std::mutex orbMemoMu;  // taken after a.mu
ORBMemo orbMemo;

// The entries of `ask` (a window, or an id) with their lines, balance and warnings, in book
// order, the final balance and, for a window, the number of entries inside its days.
std::tuple<std::vector<ORBEntry>, ORBBalance, std::optional<size_t>> orbPart(const ORBBook& b,
                                                                             const ORBAsk& ask) {
  // Held to the end of the function, because the rendering below still reads the memo.
  std::lock_guard lock(orbMemoMu);
  ORBMemo& m = orbMemo;
  if (const uint64_t key = orbKey(b); !m.valid || m.key != key) {
    m = ORBMemo{.valid = true, .key = key, .order = bookOrder(b.entries)};
    m.before.reserve(m.order.size());
    // before[k] is the balance ahead of entry k, so it is pushed before the entry is applied. A
    // tank opening at 5 with entries of +2 and -3 gives 5 and 7, and 4 in the final state.
    ORBBalance bal = b.opening();
    for (size_t i : m.order) {
      m.before.push_back(bal);
      bal = orbLines(b, bal, b.entries[i]).after;
    }
    m.state = std::move(bal);
  }
  std::vector<size_t> keep;  // positions in book order
  std::optional<size_t> total;
  if (!ask.id.empty()) {
    // The total stays unset for an id. An unknown id gives an empty log along with the final
    // balance.
    for (size_t k = 0; k < m.order.size(); k++)
      if (b.entries[m.order[k]].id == ask.id) keep.push_back(k);
  } else {
    size_t n = 0;
    const auto dateOf = [&](size_t k) -> std::string_view { return b.entries[m.order[k]].date; };
    keep = windowPositions(m.order.size(), false, *ask.window, dateOf, &n);
    std::ranges::reverse(keep);  // sent in book order, as the whole log is
    total = n;
  }
  std::vector<ORBEntry> out;
  out.reserve(keep.size());
  for (size_t k : keep) {
    ORBEntry e = b.entries[m.order[k]];
    // The stored balance stands in for all the earlier entries, so none of them has to be rendered
    // again. The results go into the copy e, not into the book.
    ORBRender r = orbLines(b, m.before[k], e);
    e.lines = std::move(r.lines);
    e.warn = std::move(r.warn);
    e.after = std::move(r.after);
    out.push_back(std::move(e));
  }
  return {std::move(out), m.state, total};
}

}  // namespace

Json orbReply(App& a, const ORBAsk& ask) {
  const ORBBook& b = engOf(a).ORB;
  std::vector<ORBEntry> log;
  ORBBalance state;
  std::optional<size_t> total;
  // A request for a window or one id goes through the memo; the plain one renders the whole log.
  if (ask.window || !ask.id.empty())
    std::tie(log, state, total) = orbPart(b, ask);
  else
    std::tie(log, state) = b.log();
  std::string officer = b.officer, rank = b.rank;
  // With no officer set, the first crew member whose rank contains "chief eng", in any case, is
  // suggested. This goes into the reply and is not written to the book.
  if (officer.empty()) {
    for (const CrewMember& c : crewOf(a).crew) {
      if (toLower(c.rank).find("chief eng") == std::string::npos) continue;
      // Family name in capitals first, as in "DOE Jan"; the trim removes the space left when
      // either part is empty.
      officer = std::string(trimSpace(toUpper(c.family) + " " + c.given));
      // A rank from the settings wins. With an officer set but no rank, the rank stays empty.
      if (rank.empty()) rank = "Chief Engineer";
      break;
    }
  }
  Json j = jobject(7);
  j["tanks"] = b.tanks;
  j["openDate"] = b.openDate;
  j["officer"] = officer;
  j["rank"] = rank;
  j["log"] = log;
  j["state"] = state;
  j["today"] = Json{{"orbWeek", orbWeek(a)}};
  if (total) j["total"] = *total;
  return j;
}

// Renders a draft entry on the balance at its date without storing it, so the form can show the
// lines, the warnings and the balance on both sides.
Json orbPreview(const App& a, const ORBEntry& e) {
  const ORBBalance before = engOf(a).ORB.stateAt(e.date, e.id);
  ORBRender r = orbLines(engOf(a).ORB, before, e);
  Json j = jobject(4);
  j["lines"] = r.lines;
  j["before"] = before;
  j["after"] = r.after;
  j["warn"] = r.warn;
  return j;
}

Result<Json> postORBEntry(App& a, ORBEntryPost p, const ORBAsk& ask) {
  if (p.entry) {
    ORBEntry& e = *p.entry;
    if (!engISO(e.date)) return fail("eng_when");
    if (std::ranges::find(orbOps(), e.op) == orbOps().end()) return fail("bad_request", "op");
    e.officer = std::string(trimSpace(e.officer));
    e.rank = std::string(trimSpace(e.rank));
    // Lines, balance and warnings are derived from the book and rendered again for each reply, so
    // whatever the client sent of them is not stored.
    e.lines.clear();
    e.after.clear();
    e.warn.clear();
  }
  std::vector<ORBEntry> before = engOf(a).ORB.entries;
  std::vector<ORBEntry>& entries = engOf(a).ORB.entries;
  if (!p.del.empty()) std::erase_if(entries, [&](const ORBEntry& e) { return e.id == p.del; });
  if (p.entry) {
    auto it = std::ranges::find_if(
        entries, [&](const ORBEntry& e) { return !p.entry->id.empty() && e.id == p.entry->id; });
    if (it != entries.end()) {
      // created decides the order within one date. A new time here would move an edited entry
      // behind the others of its day.
      p.entry->created = it->created;
      *it = std::move(*p.entry);
    } else {
      p.entry->id = newID();
      p.entry->created = now();
      entries.push_back(std::move(*p.entry));
    }
  }
  // Deleting, adding and editing share this one save, so a failure undoes them together.
  if (auto st = commit(a, engOf(a).ORB.entries, std::move(before), "orb.json"); !st)
    return std::unexpected(st.error());
  return orbReply(a, ask);
}

// The tanks are replaced when the body has them, while officer and rank are overwritten on each
// post. The copy is of the whole book because several of its members change.
Result<Json> postORBSettings(App& a, ORBSettingsPost p, const ORBAsk& ask) {
  ORBBook before = engOf(a).ORB;
  ORBBook& b = engOf(a).ORB;
  if (p.tanks) {
    b.tanks.clear();
    for (ORBTank& t : *p.tanks) {
      t.name = std::string(trimSpace(t.name));
      // A row without a name is dropped without an error.
      if (t.name.empty()) continue;
      if (t.kind != "bilge") t.kind = "sludge";
      // An id that was sent is kept, so a renamed tank remains the same tank.
      if (t.id.empty()) t.id = newID();
      // Negative values become 0. With 0.0 as the first argument, std::max also returns 0 for NaN.
      t.capacity = std::max(0.0, t.capacity);
      t.open = std::max(0.0, t.open);
      b.tanks.push_back(std::move(t));
    }
  }
  // An empty date clears the stored one; a malformed one is ignored and the old date stays.
  const std::string_view open = trimSpace(p.openDate);
  if (open.empty())
    b.openDate.clear();
  else if (engISO(open))
    b.openDate = std::string(open);
  b.officer = std::string(trimSpace(p.officer));
  b.rank = std::string(trimSpace(p.rank));
  if (auto st = commit(a, engOf(a).ORB, std::move(before), "orb.json"); !st)
    return std::unexpected(st.error());
  return orbReply(a, ask);
}

// --- Machinery ---

void from_json(const Json& j, MachinePost& p) {
  jread(j, "machine", p.machine);
  jread(j, "delete", p.del);
}

void from_json(const Json& j, JobPost& p) {
  jread(j, "job", p.job);
  jread(j, "delete", p.del);
  jread(j, "done", p.done);
  jread(j, "date", p.date);
  jread(j, "hours", p.hours);
  jread(j, "by", p.by);
  jread(j, "note", p.note);
}

namespace {

// Equal down to the bits of every number, so that nothing written differently compares equal.
bool same(double x, double y) { return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y); }
// Two empty values are equal, and an empty one differs from 0.
bool same(const std::optional<double>& x, const std::optional<double>& y) {
  return x.has_value() == y.has_value() && (!x || same(*x, *y));
}
// A match lets machReplyText send stored text, so a member that affects the reply has to be
// compared here, or a change to it would go unseen.
bool sameBook(const MachBook& x, const MachBook& y) {
  auto machine = [](const EngMachine& p, const EngMachine& q) {
    return p.id == q.id && p.name == q.name && p.group == q.group && p.maker == q.maker &&
           same(p.hours, q.hours) && p.date == q.date;
  };
  auto reading = [](const HourReading& p, const HourReading& q) {
    return p.m == q.m && p.date == q.date && same(p.hours, q.hours);
  };
  auto done = [](const JobDone& p, const JobDone& q) {
    return p.date == q.date && same(p.hours, q.hours) && p.by == q.by && p.note == q.note;
  };
  auto job = [&](const MaintJob& p, const MaintJob& q) {
    return p.id == q.id && p.machine == q.machine && p.component == q.component &&
           p.code == q.code && p.title == q.title && same(p.everyH, q.everyH) &&
           p.everyM == q.everyM && p.everyD == q.everyD && p.lastDate == q.lastDate &&
           same(p.lastH, q.lastH) && p.resp == q.resp && p.note == q.note &&
           std::ranges::equal(p.history, q.history, done);
  };
  return std::ranges::equal(x.machines, y.machines, machine) &&
         std::ranges::equal(x.readings, y.readings, reading) &&
         std::ranges::equal(x.jobs, y.jobs, job);
}

// The machinery reply's text and what it was made from; the rates depend on book and date
// alone, the estimates also on the reports and the clock, so they are worked out each time.
struct MachMemo {
  bool valid = false;
  MachBook book;
  Time today;
  // Read by index beside the book's machines, which works because sameBook has matched the
  // machines one by one.
  std::vector<double> rates;  // by machine, as machReply works them out
  std::vector<std::optional<HoursEst>> est;
  std::string text;
};
std::mutex machMemoMu;  // taken after a.mu
MachMemo machMemo;

// The source is compared too, since the reply shows it beside the hours.
bool sameEst(const std::vector<std::optional<HoursEst>>& x,
             const std::vector<std::optional<HoursEst>>& y) {
  return std::ranges::equal(x, y, [](const auto& p, const auto& q) {
    return p.has_value() == q.has_value() && (!p || (same(p->hours, q->hours) && p->src == q->src));
  });
}

// machReply at `today`, with every machine's rate and estimate in machine order.
Json machView(App& a, const Time& today, std::vector<double>& rateList,
              std::vector<std::optional<HoursEst>>& estList) {
  const MachBook& b = engOf(a).Mach;
  // Each machine's readings in one pass; readingsOf's stable order by date within each.
  std::map<std::string, std::vector<HourReading>, std::less<>> byMachine;
  for (const HourReading& r : b.readings) byMachine[r.m].push_back(r);
  std::unordered_map<std::string, double> rates;
  Json machines = Json::array();
  for (const EngMachine& m : b.machines) {
    std::vector<HourReading> rs;
    if (auto it = byMachine.find(m.id); it != byMachine.end()) rs = std::move(it->second);
    std::ranges::stable_sort(rs, {}, &HourReading::date);
    // try_emplace keeps the first rate for an id, so jobs and machines that share the id work with
    // the same number.
    const double rate = rates.try_emplace(m.id, rateOf(rs, today)).first->second;
    rateList.push_back(rate);
    Json mo(m);
    mo["rate"] = engRound(1, rate);
    // The reading before the latest; null with fewer than two.
    mo["prev"] = rs.size() >= 2 ? Json(rs[rs.size() - 2]) : Json(nullptr);
    mo["hist"] = Json::array();
    // The last 13 readings: 20 of them start at index 7. The size is tested first because the
    // unsigned subtraction would wrap below 13.
    for (size_t i = rs.size() > 13 ? rs.size() - 13 : 0; i < rs.size(); i++)
      mo["hist"].push_back(rs[i]);
    // Pushed even when there is no estimate, so that the list stays in step with the machines.
    estList.push_back(hoursEstimate(a, today, rate, m));
    if (const auto& e = estList.back()) {
      mo["est"] = e->hours;
      mo["estSrc"] = e->src;
    }
    machines.push_back(std::move(mo));
  }
  Json j = jobject(4);
  j["machines"] = std::move(machines);
  // The jobs get the rates just worked out for the machines, so both parts of the reply agree.
  j["jobs"] = jobViews(b, today, rates);
  j["groups"] = machGroups();
  j["today"] = formatDate(today);
  return j;
}

}  // namespace

// Builds the reply afresh as JSON, which is the form the post functions return. The rate and
// estimate lists serve the memo alone and are dropped here.
Json machReply(App& a) {
  std::vector<double> rates;
  std::vector<std::optional<HoursEst>> est;
  return machView(a, todayShip(a), rates, est);
}

Result<std::string> machReplyText(App& a) {
  const MachBook& b = engOf(a).Mach;
  const Time today = todayShip(a);
  std::lock_guard memo(machMemoMu);
  MachMemo& c = machMemo;
  // An equal book has the same machines in the same order, so c.rates[i] below is in range and
  // belongs to machine i.
  if (c.valid && c.today == today && c.today.offsetMin == today.offsetMin && sameBook(c.book, b)) {
    std::vector<std::optional<HoursEst>> est;
    est.reserve(b.machines.size());
    for (size_t i = 0; i < b.machines.size(); i++)
      est.push_back(hoursEstimate(a, today, c.rates[i], b.machines[i]));
    if (sameEst(c.est, est)) return c.text;
  }
  // Cleared before the work starts, so a failure on the way cannot leave a half-filled memo in
  // use.
  c.valid = false;
  std::vector<double> rates;
  std::vector<std::optional<HoursEst>> est;
  Result<std::string> text = replyText(machView(a, today, rates, est));
  // A failed text is passed on and not kept; the next call builds it again.
  if (!text) return text;
  c.book = b;
  c.today = today;
  c.rates = std::move(rates);
  c.est = std::move(est);
  c.text = *text;
  c.valid = true;
  return text;
}

Result<Json> postMachine(App& a, MachinePost p) {
  if (p.machine) {
    EngMachine& m = *p.machine;
    m.name = std::string(trimSpace(m.name));
    m.maker = std::string(trimSpace(m.maker));
    if (m.name.empty()) return fail("eng_name");
    // A group that is not in the list is replaced by a guess from the name, not refused.
    if (std::ranges::find(machGroups(), m.group) == machGroups().end())
      m.group = guessMachGroup(m.name);
  }
  MachBook before = engOf(a).Mach;
  MachBook& b = engOf(a).Mach;
  if (!p.del.empty()) {
    std::erase_if(b.machines, [&](const EngMachine& m) { return m.id == p.del; });
    // The readings refer to the machine by id and would be left behind without it.
    std::erase_if(b.readings, [&](const HourReading& r) { return r.m == p.del; });
  }
  if (p.machine) {
    const EngMachine& in = *p.machine;
    // An edit takes over name, group and maker alone. Hours sent along with it are ignored; new
    // readings come in through postHours.
    if (EngMachine* m = in.id.empty() ? nullptr : b.machine(in.id)) {
      m->name = in.name;
      m->group = in.group;
      m->maker = in.maker;
    } else {
      const std::string id = newID();
      b.machines.push_back({.id = id, .name = in.name, .group = in.group, .maker = in.maker});
      // A new machine may bring its first reading, which needs a valid date.
      if (engISO(in.date)) (void)b.addReading(id, in.date, in.hours);  // a refused one is dropped
    }
  }
  if (auto st = commit(a, engOf(a).Mach, std::move(before), "machinery.json"); !st)
    return std::unexpected(st.error());
  return machReply(a);
}

// All or nothing: if one of three readings is refused, the two good ones are undone as well and
// nothing is saved.
Result<Json> postHours(App& a, const HoursPost& p) {
  MachBook before = engOf(a).Mach;
  const std::string date(trimSpace(p.date));
  Json errors = Json::array(), warnings = Json::array();
  int saved = 0;
  for (const HoursItem& it : p.items) {
    // A row left blank is skipped and counts neither as saved nor as an error.
    if (!it.hours) continue;
    auto r = engOf(a).Mach.addReading(it.m, date, *it.hours);
    if (!r) {
      // The loop goes on after a refusal, so the answer names each refused machine at once. "bad"
      // stands in for an error without a code.
      errors.push_back({{"m", it.m}, {"code", r.error().code.empty() ? "bad" : r.error().code}});
      continue;
    }
    // A text in a successful result is a warning; the reading is stored and counted all the same.
    if (!r->empty()) warnings.push_back({{"m", it.m}, {"code", *r}});
    saved++;
  }
  if (!errors.empty()) {
    engOf(a).Mach = std::move(before);
    // Sent as an ordinary answer, not as a failure, so that the codes for the single machines
    // reach the form.
    return Json{{"errors", std::move(errors)}};
  }
  if (auto st = commit(a, engOf(a).Mach, std::move(before), "machinery.json"); !st)
    return std::unexpected(st.error());
  return Json{{"saved", saved}, {"warnings", std::move(warnings)}};
}

Result<Json> postJob(App& a, JobPost p) {
  if (p.job) {
    MaintJob& j = *p.job;
    j.title = std::string(trimSpace(j.title));
    if (j.title.empty()) return fail("eng_name");
    // Zero is accepted for an interval; a negative one is refused.
    if (j.everyH < 0 || j.everyM < 0 || j.everyD < 0) return fail("bad_request", "interval");
    // A malformed last date is cleared, and the job is still accepted.
    if (!engISO(j.lastDate)) j.lastDate.clear();
  }
  // The actions run on a copy, so a refused completion leaves the book as it was.
  MachBook b = engOf(a).Mach;
  if (!p.done.empty())
    if (auto st =
            b.markDone(p.done, trimSpace(p.date), p.hours, trimSpace(p.by), trimSpace(p.note));
        !st)
      return std::unexpected(st.error());
  // The completion is marked first, then the delete, then the posted job, all on the copy b.
  if (!p.del.empty()) std::erase_if(b.jobs, [&](const MaintJob& j) { return j.id == p.del; });
  if (p.job) {
    auto it = std::ranges::find_if(
        b.jobs, [&](const MaintJob& j) { return !p.job->id.empty() && j.id == p.job->id; });
    if (it != b.jobs.end()) {
      // The history comes from the stored job, so an edit cannot overwrite completions. It has to
      // be moved out before the next line replaces that job.
      p.job->history = std::move(it->history);
      *it = std::move(*p.job);
    } else {
      p.job->id = newID();
      b.jobs.push_back(std::move(*p.job));
    }
  }
  // Puts the finished copy in place and hands back the old book, which commit needs if the save
  // fails.
  MachBook before = std::exchange(engOf(a).Mach, std::move(b));
  if (auto st = commit(a, engOf(a).Mach, std::move(before), "machinery.json"); !st)
    return std::unexpected(st.error());
  return machReply(a);
}

}  // namespace brinmar
