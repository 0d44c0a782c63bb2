/*
 * Turns the stored entries of an Oil Record Book into record lines, warnings and running tank
 * balances, and prints them as a PDF and a workbook. ORBBook::log sorts the entries and passes
 * each through orbLines with the balance left by the one before; Render writes the lines of the
 * operation and changes a copy of that balance. Missing input does not stop an entry: it leaves a
 * blank or drops a phrase, in many cases with a warning. Lines, balances and warnings are not
 * saved with the book, so ORBPDF and ORBXLSX need entries that came through log.
 */
#include "engine/eng_orb.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/numbers.h"
#include "core/profile.h"
#include "platform/text.h"
#include "reports/pdfgen.h"
#include "reports/report.h"
#include "reports/xlsx.h"

namespace brinmar {
namespace {

constexpr std::string_view kBlank = "______";
constexpr std::string_view kNoTime = "__:__";

std::string m3(double v) { return engQ(2, v) + " m³"; }

// Builds one entry's lines and field warnings and applies its balance effect.
class Render {
 public:
  // Keeps references to the three arguments, so a Render must not outlive them. The result starts
  // as a copy of the balance before, which carries tanks the entry does not touch over unchanged.
  Render(const ORBBook& b, const ORBBalance& before, const ORBEntry& e)
      : b_(b), before_(before), e_(e) {
    out.after = before;
    // An unreadable quantity leaves q_ at 0, so figures derived from it equal the old balance; the
    // warning for it comes from Q().
    if (auto q = engNum(field("qty"))) q_ = *q;
  }

  ORBRender out;

  // A missing key and a blank value look the same to the callers: both give an empty string.
  std::string field(std::string_view key) const {
    auto it = e_.f.find(std::string(key));
    return it == e_.f.end() ? std::string() : std::string(trimSpace(it->second));
  }
  std::optional<double> num(std::string_view key) const { return engNum(field(key)); }
  // Reads the balance before the entry, not out.after, so a figure does not depend on what the
  // same entry has already written.
  double B(const std::string& id) const {
    auto it = before_.find(id);
    return it == before_.end() ? 0 : it->second;
  }
  // A tank field may also hold free text. Such a tank is printed by its text but has no balance to
  // change.
  bool inBook(const std::string& id) const { return !id.empty() && b_.tank(id); }
  void warn(std::string w) { out.warn.push_back(std::move(w)); }
  void line(std::string item, std::string record) {
    out.lines.push_back({.item = std::move(item), .record = std::move(record)});
  }
  // A required text field, or the blank with its warning.
  std::string req(std::string_view key) {
    std::string v = field(key);
    if (!v.empty()) return v;
    warn("req:" + std::string(key));
    return std::string(kBlank);
  }
  // Unlike req(), a missing time is printed as a placeholder without a warning; operations that
  // insist on a start time warn on their own.
  std::string time(std::string_view key) const {
    std::string v = field(key);
    return v.empty() ? std::string(kNoTime) : v;
  }
  // A required tank: its name, or the blank with its warning.
  std::string tankReq(std::string_view key) {
    std::string id = field(key);
    if (id.empty()) {
      warn("req:" + std::string(key));
      return std::string(kBlank);
    }
    return b_.tankName(id);
  }
  // The quantity with its warning.
  std::string Q() {
    auto q = num("qty");
    if (!q) {
      warn("req:qty");
      return "___ m³";
    }
    // A negative quantity is flagged but still printed and used in the balance.
    if (*q < 0) warn("neg:qty");
    return m3(*q);
  }
  // The figure a tank keeps (sign -1) or reaches (+1): the field when readable, else from the
  // balance when the tank is in the book; applied to the tank when it is.
  std::optional<double> figure(const std::string& tank, std::string_view key, int sign) {
    std::optional<double> v = num(key);
    // With 5.00 in the book and a quantity of 1.20, sign -1 gives 3.80. A typed figure of 4.00
    // would win and become the new balance, which is how a measured content corrects the book. A
    // tank outside the book without a typed figure gives no value, and the caller drops that
    // phrase.
    if (!v && inBook(tank)) v = B(tank) + sign * q_;
    if (v && inBook(tank)) out.after[tank] = *v;
    return v;
  }
  // Writes three lines for each sludge tank. A typed "q:<id>" replaces the balance; without one,
  // the running balance is printed and kept. The warning is raised when the book has no sludge
  // tank, not when a quantity is left out.
  void c11() {
    bool any = false;
    for (const ORBTank& t : b_.tanks) {
      if (t.kind != "sludge") continue;
      any = true;
      std::optional<double> q = num("q:" + t.id);
      const double v = q ? *q : B(t.id);
      if (q) out.after[t.id] = *q;
      line("11.1", t.name);
      line("11.2", m3(t.capacity));
      line("11.3", m3(v));
    }
    if (!any) warn("req:q");
  }
  void c114() {
    // The id is read apart from the printed name because balances are keyed by id. Here the tank
    // receives the oil, hence the sign +1 below.
    const std::string tank = field("tank");
    const std::string tn = tankReq("tank");
    std::string rec = Q();
    rec += " collected by manual operation from " + req("src") + " to " + tn;
    if (auto n = figure(tank, "tot", +1)) rec += ", total quantity retained " + m3(*n);
    line("11.4", std::move(rec));
  }
  void c121() {
    // Name, quantity and port are fetched in separate statements: each call may add a warning, and
    // C++ does not fix the order in which the operands of + are evaluated.
    const std::string tn = tankReq("tank");
    const std::string q = Q();
    const std::string port = req("port");
    const std::string tank = field("tank");
    std::string rec =
        q + " of oil residues (sludge) from " + tn + " discharged to reception facility";
    if (auto fac = field("facility"); !fac.empty()) rec += " " + fac;
    rec += " at " + port;
    if (auto r = field("receipt"); !r.empty()) rec += ", receipt No. " + r;
    if (auto r = figure(tank, "ret", -1)) rec += "; " + m3(*r) + " retained in " + tn;
    line("12.1", std::move(rec));
  }
  void c122() {
    const std::string tn = tankReq("tank"), to = tankReq("to");
    const std::string q = Q();
    const std::string tank = field("tank"), toID = field("to");
    std::string rec = q + " of oil residues (sludge) transferred from " + tn + " to " + to;
    const std::optional<double> r = figure(tank, "ret", -1);
    // The receiving tank's total starts from the balance before the entry, never from `r`.
    std::optional<double> n = num("tot");
    // A transfer changes two balances: with 5.00 and 1.00 in the tanks and a quantity of 2.00,
    // both end at 3.00. A typed "ret" or "tot" overrides its own side alone, so the two need not
    // add up to the old sum.
    if (!n && inBook(toID)) n = B(toID) + q_;
    if (n && inBook(toID)) out.after[toID] = *n;
    if (r) rec += "; " + m3(*r) + " retained in " + tn;
    if (n) rec += "; total content of " + to + " " + m3(*n);
    line("12.2", std::move(rec));
  }
  void c123() {
    const std::string tn = tankReq("tank");
    const std::string q = Q();
    // The result is empty when either time is unreadable, so the one warning on "start" stands for
    // both, and the whole phrase about times is left out.
    const std::string d = hhmmDiff(field("start"), field("stop"));
    if (d.empty()) warn("req:start");
    const std::string tank = field("tank");
    std::string rec = q + " of oil residues (sludge) from " + tn + " incinerated";
    if (!d.empty())
      rec += ", start " + field("start") + ", stop " + field("stop") +
             ", total time of operation " + d;
    if (auto r = figure(tank, "ret", -1)) rec += "; " + m3(*r) + " retained in " + tn;
    line("12.3", std::move(rec));
  }
  void c124() {
    const std::string tn = tankReq("tank");
    const std::string q = Q();
    const std::string method = req("method");
    const std::string tank = field("tank");
    std::string rec = q + " of oil residues (sludge) from " + tn + " disposed of by " + method;
    if (auto r = figure(tank, "ret", -1)) rec += "; " + m3(*r) + " retained in " + tn;
    line("12.4", std::move(rec));
  }
  void d() {
    std::string how = field("how");
    // An unknown or missing choice is treated as discharge through the 15 ppm equipment.
    if (how != "15.2" && how != "15.3") how = "15.1";
    const std::string src = field("src");
    // Bilge wells are not a tank of the book, so nothing is deducted and no retained quantity is
    // printed for them.
    const bool wells = src.empty() || src == "bilges";
    const std::string S = wells ? "engine room bilge wells" : b_.tankName(src);
    std::string rec = Q() + " of bilge water from " + S;
    // Dereferencing is allowed because figure() has a value for any tank in the book, typed or
    // computed.
    if (!wells && inBook(src)) rec += ", " + m3(*figure(src, "ret", -1)) + " retained in " + S;
    if (field("start").empty()) warn("req:start");
    line("13", std::move(rec));
    line("14", "Start " + time("start") + ", stop " + time("stop"));
    if (how == "15.1") {
      const std::string a = req("posStart"), z = req("posStop");
      line("15.1", "Through 15 ppm equipment overboard. Position at start " + a +
                       ", position at stop " + z);
    } else if (how == "15.2") {
      const std::string port = req("port");
      std::string r = "To reception facility";
      if (auto fac = field("facility"); !fac.empty()) r += " " + fac;
      r += " at " + port;
      if (auto rc = field("receipt"); !rc.empty()) r += ", receipt No. " + rc;
      line("15.2", std::move(r));
    } else {
      const std::string to = field("to");
      const std::string tn = tankReq("to");
      std::string r = "Transferred to " + tn;
      // Of the three ways out, this is the one that also adds to a receiving tank; the source was
      // already reduced above.
      if (auto n = figure(to, "tot", +1)) r += ", total quantity retained in " + tn + " " + m3(*n);
      line("15.3", std::move(r));
    }
  }
  void e16() {
    line("16", time("time") +
                   " — system put into automatic mode of operation for discharge overboard "
                   "through 15 ppm equipment, position " +
                   req("pos"));
  }
  // Names the receiving tank but moves no quantity, so the balances stay as they were.
  void e17() {
    line("17",
         time("time") +
             " — system put into automatic mode of operation for transfer of bilge water to " +
             tankReq("to"));
  }
  void e18() { line("18", time("time") + " — system put into manual operation"); }
  void f() {
    line("19", time("time"));
    const std::string ok = field("okDate");
    // An empty date means the equipment is still out of order, which is a valid entry and raises
    // no warning.
    line("20",
         ok.empty() ? std::string("Not yet operational") : orbDate(ok) + " " + time("okTime"));
    line("21", req("reason"));
  }
  void g() {
    line("22", time("time"));
    line("23", req("pos"));
    // The quantity is free text here and is printed as typed, with whatever unit it carries; it
    // changes no balance.
    const std::string qty = req("qty"), type = req("type");
    line("24", qty + " of " + type);
    line("25", req("circ"));
  }
  // Bunkered amounts are copied as typed and touch no balance, since the book's tanks hold sludge
  // and bilge water, not fuel.
  void h() {
    line("26.1", req("place"));
    std::string r = "Start " + time("start") + ", stop ";
    // The stop date is printed only when it differs from the entry's date, as for bunkering past
    // midnight.
    if (auto sd = field("stopDate"); !sd.empty() && sd != trimSpace(e_.date))
      r += orbDate(sd) + " ";
    line("26.2", r + time("stop"));
    const std::string fuel = field("fuel"), lo = field("lo"), loQty = field("loQty");
    if (!fuel.empty()) {
      std::string G = toUpper(fuel);
      if (auto s = field("sulphur"); !s.empty()) G += " (" + s + "% S)";
      bool row = false;
      // The six slots t1 to t6 need not be filled in order: t1 and t3 give two lines. A slot with
      // either a tank or a quantity counts, and the missing half is printed as a blank.
      for (int n = 1; n <= 6; ++n) {
        const std::string t = field("t" + std::to_string(n)), q = field("q" + std::to_string(n));
        if (t.empty() && q.empty()) continue;
        row = true;
        std::string rec = (q.empty() ? "___" : q) + " t " + G + " added to " +
                          (t.empty() ? std::string(kBlank) : t);
        if (auto c = field("c" + std::to_string(n)); !c.empty())
          rec += ", now containing " + c + " t";
        line("26.3", std::move(rec));
      }
      // A fuel without any filled slot still gets its line, with blanks, so that item 26.3 is not
      // silently missing.
      if (!row) line("26.3", "___ t " + G + " added to ______");
      if (!row) warn("req:t1");
    }
    if (!lo.empty() || !loQty.empty()) {
      const std::string tank = field("loTank");
      std::string rec = (loQty.empty() ? "___" : loQty) + " t " + lo + " added to " +
                        (tank.empty() ? std::string(kBlank) : tank);
      if (auto t = field("loTot"); !t.empty()) rec += ", now containing " + t + " t";
      line("26.4", std::move(rec));
    }
    if (fuel.empty() && lo.empty()) warn("req:fuel");
  }
  void i() {
    const std::string text = field("text");
    if (text.empty()) {
      warn("req:text");
      line("", std::string(kBlank));
      return;
    }
    std::string cur;
    for (char c : text) {
      // Dropping the carriage return makes CRLF text split just like text with plain line feeds.
      if (c == '\r') continue;
      if (c == '\n') {
        line("", std::move(cur));
        // A moved-from string has an unspecified value, so it is cleared before the next line is
        // collected.
        cur.clear();
      } else {
        cur += c;
      }
    }
    line("", std::move(cur));
  }

  // Returns false for an unknown operation and leaves the lines empty; orbLines turns that into
  // the warning "op".
  bool run(std::string_view op) {
    if (op == "c11")
      c11();
    else if (op == "c114")
      c114();
    else if (op == "c121")
      c121();
    else if (op == "c122")
      c122();
    else if (op == "c123")
      c123();
    else if (op == "c124")
      c124();
    else if (op == "d")
      d();
    else if (op == "e16")
      e16();
    else if (op == "e17")
      e17();
    else if (op == "e18")
      e18();
    else if (op == "f")
      f();
    else if (op == "g")
      g();
    else if (op == "h")
      h();
    else if (op == "i")
      i();
    else
      return false;
    return true;
  }

 private:
  const ORBBook& b_;
  const ORBBalance& before_;
  const ORBEntry& e_;
  double q_ = 0;
};

// "Signed: " with the signer and the date.
std::string signature(const ORBEntry& e) {
  const std::string_view off = trimSpace(e.officer), rank = trimSpace(e.rank);
  std::string who = off.empty() ? std::string(kBlank) : std::string(off);
  // A rank without a name is not printed, as it would follow the blank left for the signature.
  if (!off.empty() && !rank.empty()) who += ", " + std::string(rank);
  return "Signed: " + who + "  " + orbDate(e.date);
}

}  // namespace

void to_json(Json& j, const ORBTank& t) {
  j = jobject(5);
  j["id"] = t.id;
  j["name"] = t.name;
  j["kind"] = t.kind;
  j["capacity"] = t.capacity;
  j["open"] = t.open;
}

void from_json(const Json& j, ORBTank& t) {
  jread(j, "id", t.id);
  jread(j, "name", t.name);
  jread(j, "kind", t.kind);
  jread(j, "capacity", t.capacity);
  jread(j, "open", t.open);
  // Any other text becomes "sludge", so the rest of the code can rely on two kinds; the inventory
  // looks for "sludge" and the workbook for "bilge".
  if (t.kind != "bilge") t.kind = "sludge";
}

void to_json(Json& j, const ORBEntry& e) {
  j = jobject(10);
  j["id"] = e.id;
  j["date"] = e.date;
  j["op"] = e.op;
  j["f"] = e.f;
  j["officer"] = e.officer;
  j["rank"] = e.rank;
  j["created"] = e.created;
  // The worked-out members appear once log() has filled them; for a bare entry they are left out.
  putIf(j, "lines", e.lines, !e.lines.empty());
  putIf(j, "after", e.after, !e.after.empty());
  putIf(j, "warn", e.warn, !e.warn.empty());
}

void from_json(const Json& j, ORBEntry& e) {
  jread(j, "id", e.id);
  jread(j, "date", e.date);
  jread(j, "op", e.op);
  // Values are trimmed and blank ones dropped on reading, so a field cleared by the user is the
  // same as one that was not sent. Lines, after and warn are not read, because log() works them
  // out anew.
  std::map<std::string, std::string> f;
  jread(j, "f", f);
  e.f.clear();
  for (auto& [k, v] : f)
    if (std::string_view t = trimSpace(v); !t.empty()) e.f.emplace(k, std::string(t));
  jread(j, "officer", e.officer);
  jread(j, "rank", e.rank);
  jread(j, "created", e.created);
}

void to_json(Json& j, const ORBBook& b) {
  j = jobject(5);
  j["tanks"] = b.tanks;
  j["openDate"] = b.openDate;
  j["officer"] = b.officer;
  j["rank"] = b.rank;
  Json entries = Json::array();
  for (const ORBEntry& e : b.entries) {
    Json one(e);
    one.erase("lines");  // worked out at every read, never stored
    one.erase("after");
    one.erase("warn");
    entries.push_back(std::move(one));
  }
  j["entries"] = std::move(entries);
}

void from_json(const Json& j, ORBBook& b) {
  jread(j, "tanks", b.tanks);
  jread(j, "openDate", b.openDate);
  jread(j, "officer", b.officer);
  jread(j, "rank", b.rank);
  jread(j, "entries", b.entries);
}

// A new operation has to be added here, in orbOpTitles and in Render::run. Without this list it
// gets no code letter, without a title its cell in the balance sheet is empty, and without the
// branch in run it produces the warning "op".
const std::vector<std::string>& orbOps() {
  static const std::vector<std::string> ops = {"c11", "c114", "c121", "c122", "c123", "c124", "d",
                                               "e16", "e17",  "e18",  "f",    "g",    "h",    "i"};
  return ops;
}

const std::map<std::string, std::string>& orbOpTitles() {
  static const std::map<std::string, std::string> t = {
      {"c11", "Weekly inventory of oil residues (sludge)"},
      {"c114", "Oil residues collected by manual operation"},
      {"c121", "Sludge to reception facility"},
      {"c122", "Sludge transferred to another tank"},
      {"c123", "Sludge incinerated"},
      {"c124", "Sludge disposed of by other method"},
      {"d", "Bilge water, non-automatic discharge / transfer / disposal"},
      {"e16", "Automatic mode: discharge overboard via 15 ppm"},
      {"e17", "Automatic mode: transfer to holding tank"},
      {"e18", "System put into manual operation"},
      {"f", "Oil filtering equipment failure"},
      {"g", "Accidental or exceptional discharge of oil"},
      {"h", "Bunkering of fuel or bulk lubricating oil"},
      {"i", "Additional operational procedures and general remarks"}};
  return t;
}

std::string orbCode(std::string_view op) {
  // Also keeps op[0] below from being read on an empty text, as that is not in the list. "c121"
  // becomes "C".
  if (std::find(orbOps().begin(), orbOps().end(), op) == orbOps().end()) return {};
  return std::string(1, char(std::toupper(static_cast<unsigned char>(op[0]))));
}

ORBBalance ORBBook::opening() const {
  ORBBalance m;
  for (const ORBTank& t : tanks) m[t.id] = t.open;
  return m;
}

// The pointer leads into the book's own vector and is invalid once tanks are added or removed.
// With duplicate ids the first tank is found.
const ORBTank* ORBBook::tank(std::string_view id) const {
  for (const ORBTank& t : tanks)
    if (t.id == id) return &t;
  return nullptr;
}

// An id that is not in the book is taken as free text and returned trimmed, which lets entries
// name tanks the book does not list.
std::string ORBBook::tankName(std::string_view id) const {
  if (const ORBTank* t = tank(id)) return t->name;
  return std::string(trimSpace(id));
}

ORBRender orbLines(const ORBBook& b, const ORBBalance& before, const ORBEntry& e) {
  Render r(b, before, e);
  if (!r.run(e.op)) r.warn("op");
  ORBRender out = std::move(r.out);
  // Date and code go on the first line only. This runs before the signature is appended, so for an
  // unknown operation the signature line does not receive them.
  if (!out.lines.empty()) {
    out.lines.front().date = orbDate(e.date);
    out.lines.front().code = orbCode(e.op);
  }
  // Rounding comes before the limit checks and before the balance is handed on, so the next entry
  // starts from the figure as printed. With a capacity of 10.00, a content of 10.004 becomes 10.00
  // and gives no warning.
  for (auto& [id, v] : out.after) v = engRound(2, v);
  out.lines.push_back({.record = signature(e)});
  // Covers the whole balance, not just the tanks this entry changed, so an overfilled or negative
  // tank is reported at later entries too until a figure corrects it. A capacity of 0 means that
  // no upper limit is checked.
  for (const auto& [id, v] : out.after) {
    if (v < -1e-9) {
      out.warn.push_back("negTank:" + id);
    } else if (const ORBTank* t = b.tank(id); t && t->capacity > 0 && v > t->capacity + 1e-9) {
      out.warn.push_back("overTank:" + id);
    }
  }
  return out;
}

namespace {

// The positions of the entries in book order: date text, then created, then stored order.
std::vector<size_t> bookOrder(const std::vector<ORBEntry>& entries) {
  // Sorts positions instead of entries, which saves copying them and lets stateAt walk the book in
  // the same order as log.
  std::vector<size_t> idx(entries.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  std::stable_sort(idx.begin(), idx.end(), [&](size_t x, size_t y) {
    const ORBEntry &a = entries[x], &b = entries[y];
    // Dates are compared as text, which matches the calendar for dates written as YYYY-MM-DD. The
    // stable sort keeps the stored order when both date and created are equal.
    if (a.date != b.date) return a.date < b.date;
    return a.created < b.created;
  });
  return idx;
}

}  // namespace

std::vector<ORBEntry> orbSorted(const std::vector<ORBEntry>& entries) {
  std::vector<ORBEntry> out;
  out.reserve(entries.size());
  for (size_t i : bookOrder(entries)) out.push_back(entries[i]);
  return out;
}

// Each entry starts from the balance the previous one left: opening at 1.00, collecting 0.50 gives
// 1.50, and the next entry works from there. Changing or inserting an early entry therefore alters
// the figures of those after it.
std::pair<std::vector<ORBEntry>, ORBBalance> ORBBook::log() const {
  std::vector<ORBEntry> out = orbSorted(entries);
  ORBBalance bal = opening();
  for (ORBEntry& e : out) {
    ORBRender r = orbLines(*this, bal, e);
    e.lines = std::move(r.lines);
    e.warn = std::move(r.warn);
    e.after = std::move(r.after);
    bal = e.after;
  }
  return {std::move(out), std::move(bal)};
}

ORBBalance ORBBook::stateAt(std::string_view date, std::string_view skip) const {
  ORBBalance bal = opening();
  for (size_t i : bookOrder(entries)) {
    const ORBEntry& e = entries[i];
    // Entries dated on the given day are included. The one whose id equals skip is passed over, so
    // the result is the balance as if it were not in the book.
    if (e.date <= date && e.id != skip) bal = orbLines(*this, bal, e).after;
  }
  return bal;
}

std::string orbDate(std::string_view s) {
  const std::string_view t = trimSpace(s);
  auto d = engISO(t);
  // Text that is not a recognised date is returned unchanged, untrimmed, so whatever was typed
  // still reaches the printout.
  if (!d) return std::string(s);
  // Fixed English month names keep the printed date independent of the system's locale: 2026-03-10
  // becomes 10-MAR-2026.
  static const char* const kMon[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const Civil c = d->civil();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%s-%04d", c.day, kMon[c.month - 1], c.year);
  return buf;
}

std::string hhmmDiff(std::string_view start, std::string_view stop) {
  auto a = parseHM(start), z = parseHM(stop);
  if (!a || !z) return {};
  int m = (z->first * 60 + z->second) - (a->first * 60 + a->second);
  // A stop earlier than the start is taken as the next day: from 22 h 30 to 1 h 15 is −1275
  // minutes, plus 1440 gives 165, or "2 h 45 min". Equal times give "0 h", so a run of 24 hours or
  // more cannot be expressed.
  if (m < 0) m += 1440;
  if (m % 60 == 0) return std::to_string(m / 60) + " h";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d h %02d min", m / 60, m % 60);
  return buf;
}

// Fills lines word by word up to the width in points. Line feeds start a new line, runs of other
// white space shrink to one space, and an empty text still gives one empty line, so callers can
// count on at least one.
std::vector<std::string> wrapPDFText(std::string_view text, double size, double width) {
  static const double spaceW = textW(" ", 1000, false);
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    const std::string_view para =
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    // Widths add up glyph by glyph: kept in the font's thousandths (whole numbers), the sum is
    // exactly what textW gives for the joined line.
    std::string cur;
    double curW = 0;
    size_t i = 0;
    while (i < para.size()) {
      while (i < para.size() && std::isspace(static_cast<unsigned char>(para[i]))) ++i;
      // Here and above, the cast to unsigned char is needed because isspace is undefined for
      // negative values, which the bytes of UTF-8 letters may have.
      size_t j = i;
      while (j < para.size() && !std::isspace(static_cast<unsigned char>(para[j]))) ++j;
      if (j == i) break;
      const std::string_view word = para.substr(i, j - i);
      const double wordW = textW(word, 1000, false);
      // At size 9 a sum of 40000 thousandths is 360 points and fits a width of 363. The test for
      // an empty line lets a word wider than the limit stand alone, unbroken, without an empty
      // line before it.
      if (!cur.empty() && (curW + spaceW + wordW) * size / 1000 > width) {
        out.push_back(std::move(cur));
        cur.clear();
        curW = 0;
      }
      if (!cur.empty()) {
        cur += ' ';
        curW += spaceW;
      }
      cur += word;
      curW += wordW;
      i = j;
    }
    out.push_back(std::move(cur));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

namespace {

constexpr std::string_view kTitle = "OIL RECORD BOOK PART I - MACHINERY SPACE OPERATIONS";
constexpr std::string_view kDisclaimer =
    "Working copy prepared with Brinmar for transcription by hand into the official Oil Record "
    "Book. This printout is not the Oil Record Book and does not replace it.";
const char* const kHeads[4] = {"Date", "Code", "Item",
                               "Record of operations / signature of officer in charge"};

std::string shipLine(const Profile& p) {
  std::string s = p.VesselFull();
  if (!p.imo.empty()) s += "   IMO " + p.imo;
  return s;
}

std::string noM3(std::string s) {
  // In UTF-8 "m³" takes three bytes. The search resumes at the replaced position, and as "m3" does
  // not match the pattern, the loop ends.
  for (size_t at = 0; (at = s.find("m³", at)) != std::string::npos;) s.replace(at, 3, "m3");
  return s;
}

}  // namespace

// The period is used for the heading only. Entries are printed as given, so the caller has to
// choose those that fall within it.
std::string ORBPDF(const Profile& p, const std::vector<ORBEntry>& entries, std::string_view from,
                   std::string_view to) {
  std::string period;
  if (!from.empty() || !to.empty()) period = orbDate(from) + " - " + orbDate(to);
  std::string ship = shipLine(p);
  if (!period.empty()) ship += "   Period: " + period;
  const std::vector<std::string> disc = wrapPDFText(kDisclaimer, 7.5, 515);
  PDFDoc d = NewPDF(595, 842);
  double y = 0;
  // Starts a page and sets y to the bottom of the table head, where the entries continue. The head
  // moves with the length of the disclaimer: with two lines, base is 86, the head starts at 100
  // and y becomes 118.
  const auto header = [&] {
    d.Page();
    d.Text(40, 46, 13, kTitle, true);
    d.Text(40, 62, 9, ship, false);
    double base = 76;
    for (size_t i = 0; i < disc.size(); ++i) {
      base = 76 + 10.0 * double(i);
      d.Text(40, base, 7.5, disc[i], false);
    }
    const double top = base + 14;
    d.Rect(40, top, 515, 18, 0.9);
    const double xs[4] = {40, 120, 152, 184};
    for (int c = 0; c < 4; ++c) d.Text(xs[c] + 4, top + 12, 8, kHeads[c], true);
    y = top + 18;
  };
  header();
  if (entries.empty()) d.Text(40, y + 16, 9, "No entries for the period.", false);
  for (const ORBEntry& e : entries) {
    // The text is wrapped first to learn the height, so that an entry moves to the next page as a
    // whole instead of losing its signature. At 363 points from x = 188 it ends at 551, just
    // inside the table edge at 555.
    std::vector<std::vector<std::string>> wrapped;
    size_t n = 0;
    for (const ORBLine& l : e.lines) {
      wrapped.push_back(wrapPDFText(noM3(l.record), 9, 363));
      n += wrapped.back().size();
    }
    const double height = 13.0 * double(n);
    // Ten lines take 130 points, so such an entry stays on the page as long as y is not above 656.
    if (y + height + 6 > 792) header();
    for (size_t i = 0; i < e.lines.size(); ++i) {
      for (size_t w = 0; w < wrapped[i].size(); ++w) {
        y += 13;
        // Wrapped continuation lines leave the first three columns empty, so a date or item number
        // marks the start of a record.
        if (w == 0) {
          d.Text(44, y, 9, e.lines[i].date, false);
          d.Text(124, y, 9, e.lines[i].code, false);
          d.Text(156, y, 9, e.lines[i].item, false);
        }
        d.Text(188, y, 9, wrapped[i][w], false);
      }
    }
    y += 6;
    d.Line(40, y + 3, 555, y + 3, 0.3);
    y += 3;
  }
  return d.Bytes();
}

std::string ORBXLSX(const Profile& p, const ORBBook& b, const std::vector<ORBEntry>& entries) {
  Sheet lines{.Name = "ORB Part I", .Widths = {14, 7, 7, 110}, .Bold = {{0, true}, {4, true}}};
  // The empty fourth row is needed: it puts the column heads in row index 4, which is the one set
  // in bold above.
  lines.Rows = {{std::string(kTitle)},
                {shipLine(p)},
                {std::string(kDisclaimer)},
                {},
                {kHeads[0], kHeads[1], kHeads[2], kHeads[3]}};
  for (const ORBEntry& e : entries)
    for (const ORBLine& l : e.lines) lines.Rows.push_back({l.date, l.code, l.item, l.record});

  Sheet bal{.Name = "Tank balance", .Widths = {14, 7, 44}, .Bold = {{0, true}}};
  std::vector<std::string> head = {"Date", "Code", "Operation"};
  std::vector<std::string> open = {orbDate(b.openDate), "", "Opening quantities"};
  // Widths, heads and opening figures grow together in the order of the book's tanks, and the rows
  // below use the same order; that alone ties a figure to its column.
  for (const ORBTank& t : b.tanks) {
    bal.Widths.push_back(22);
    head.push_back(t.name + " (" + (t.kind == "bilge" ? "3.3" : "3.1") + "), m3");
    open.push_back(engQ(2, t.open));
  }
  bal.Rows = {std::move(head), std::move(open)};
  for (const ORBEntry& e : entries) {
    auto title = orbOpTitles().find(e.op);
    std::vector<std::string> row = {orbDate(e.date), orbCode(e.op),
                                    title == orbOpTitles().end() ? "" : title->second};
    for (const ORBTank& t : b.tanks) {
      auto it = e.after.find(t.id);
      // A tank without a figure in the entry is shown as zero, so entries that did not pass
      // through log would give a sheet of zeros instead of an error.
      row.push_back(engQ(2, it == e.after.end() ? 0 : it->second));
    }
    bal.Rows.push_back(std::move(row));
  }

  Sheet iopp{.Name = "IOPP tanks", .Widths = {30, 44, 14}, .Bold = {{0, true}}};
  iopp.Rows = {{"IOPP item", "Tank identification", "Capacity, m3"}};
  for (const ORBTank& t : b.tanks)
    iopp.Rows.push_back(
        {t.kind == "bilge" ? "3.3 Bilge water holding tank" : "3.1 Oil residue (sludge) tank",
         t.name, engQ(2, t.capacity)});
  return WriteXLSX({lines, bal, iopp});
}

}  // namespace brinmar
