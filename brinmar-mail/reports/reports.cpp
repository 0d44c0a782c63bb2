// Report rendering: the dispatch, the shared block builders, the plain-text and HTML writers,
// and the noon, arrival, departure and anchorage reports with their weather and fuel lines.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/templates.h"
#include "platform/text.h"
#include "reports/fuelcf.h"
#include "reports/rctx.h"
#include "reports/render.h"

namespace brinmar {
namespace {

// A label padded to 17 plus ": " puts the value at column 19, and 19 + 51, the wrap width used for
// values, equals the 70 used for paragraphs.
constexpr size_t kvWidth = 17;

// The title goes into the first line of the report, the name into the TYPE token that a subject
// template can use.
struct KindInfo {
  const char* title;  // reportTitles
  const char* name;   // reportNames
};
// The transparent comparison lets a string_view be looked up without building a string. header()
// uses the result of find() unchecked, so a kind passed to it has to be a key here.
const std::map<std::string, KindInfo, std::less<>>& kinds() {
  static const std::map<std::string, KindInfo, std::less<>> m = {
      {"noon", {"NOON REPORT", "Noon Report"}},
      {"arrival", {"ARRIVAL REPORT", "Arrival Report"}},
      {"departure", {"DEPARTURE REPORT", "Departure Report"}},
      {"nor", {"NOTICE OF READINESS", "Notice of Readiness"}},
      {"eta", {"ETA NOTICE", "ETA Notice"}},
      {"bunker", {"BUNKER REPORT", "Bunker Report"}},
      {"anchor", {"ANCHORAGE REPORT", "Anchorage Report"}},
  };
  return m;
}

// Indexed by the Beaufort number itself, 0 to 12; weatherBlock() checks that range before it
// indexes.
const char* const beaufortNames[13] = {
    "CALM",         "LIGHT AIR",     "LIGHT BREEZE", "GENTLE BREEZE", "MODERATE BREEZE",
    "FRESH BREEZE", "STRONG BREEZE", "NEAR GALE",    "GALE",          "STRONG GALE",
    "STORM",        "VIOLENT STORM", "HURRICANE"};
// Indexed by the sea state 0 to 9, also checked before use.
const char* const douglasNames[10] = {"CALM (GLASSY)", "CALM (RIPPLED)", "SMOOTH",     "SLIGHT",
                                      "MODERATE",      "ROUGH",          "VERY ROUGH", "HIGH",
                                      "VERY HIGH",     "PHENOMENAL"};

// A limit as the "range" arguments show it: the fewest decimals, up to three, that give it
// exactly.
std::string bound(double x) {
  // With 59.99, zero and one decimal round to another number and two give it back, so the text is
  // 59.99. Commas are taken out of the copy because strtod would stop at the first one; the
  // returned text keeps them.
  for (int d = 0; d < 3; d++) {
    std::string s = fmtNum(d, x);
    std::erase(s, ',');
    if (std::strtod(s.c_str(), nullptr) == x) return fmtNum(d, x);
  }
  return fmtNum(3, x);
}

// White space runs as one blank, trimmed.
std::string collapse(std::string_view s) {
  // A blank is only remembered when white space is met and written before the next visible
  // character. Leading space is dropped because out is still empty, trailing space because nothing
  // follows it.
  std::string out;
  const std::u32string r = toRunes(s);
  bool blank = false;
  for (char32_t c : r) {
    if (isUnicodeSpace(c)) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    appendRune(out, c);
  }
  return out;
}

// The search goes on behind the inserted text, so a replacement is not scanned again in the same
// pass. `from` must not be empty: an empty pattern matches everywhere and the loop would not end.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size())
    s.replace(p, from.size(), to);
}

// Width is counted in code points, not bytes, so accented letters do not shift the columns. Text
// that is already wide enough is returned whole, not cut.
std::string padRight(const std::string& s, size_t w) {
  const size_t n = runeCount(s);
  return n >= w ? s : s + std::string(w - n, ' ');
}
std::string padLeft(const std::string& s, size_t w) {
  const size_t n = runeCount(s);
  return n >= w ? s : std::string(w - n, ' ') + s;
}

// Text with LF as line breaks, escaped.
std::string htmlLines(std::string_view s) {
  // Escaping has to come before the line breaks go in, or the <br> tags would be escaped as well.
  std::string out = htmlEscape(s);
  replaceAll(out, "\n", "<br>");
  return out;
}

// A name in braces that is not in the map stays in the text as it was typed.
std::string fillTokens(std::string s, const std::map<std::string, std::string>& tok) {
  for (const auto& [k, v] : tok) replaceAll(s, "{" + k + "}", v);
  return s;
}

// Fills the template, then removes the separators that empty tokens leave. "{VESSEL} / {VOY} /
// {PORT}" without a voyage becomes "X / / Y" once blanks are collapsed, and ends as "X / Y".
std::string subjectOf(std::string tpl, const std::map<std::string, std::string>& tok) {
  std::string s = collapse(fillTokens(std::move(tpl), tok));
  replaceAll(s, "/  /", "/");
  // Two empty tokens side by side leave "/ / /": repeated until no empty slot is left.
  for (std::string before; before != s;) {
    // One pass of replaceAll turns "A / / / B" into "A / / B", since it does not look back at the
    // slash it has just written; the second pass gives "A / B" and the third finds nothing to
    // change.
    before = s;
    replaceAll(s, "/ /", "/");
  }
  // Empty tokens at either end leave a slash there. A subject made of nothing but blanks and
  // slashes comes back empty.
  const size_t a = s.find_first_not_of(" /");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" /") - a + 1);
}

}  // namespace

// Keys are the lower-case suffixes of the rob_ and cons_ form fields. rob() reads this with at(),
// so a grade added to robGrades() must be added here too or rendering throws.
const std::map<std::string, std::string>& gradeNames() {
  static const std::map<std::string, std::string> m = {{"hfo", "HFO"}, {"vlsfo", "VLSFO"},
                                                       {"mgo", "MGO"}, {"lng", "LNG"},
                                                       {"lo", "LO"},   {"fw", "FW"}};
  return m;
}

std::string_view gradeUnit(std::string_view grade) { return grade == "lo" ? "LTR" : "MT"; }

// The tz argument decides which clock is shown; passing 0 gives UTC.
std::string hhmm(const Time& t, int tz) {
  const Civil c = t.in(tz).civil();
  return fmt::format("{:02d}{:02d}", c.hour, c.minute);
}

// Blocks as text and HTML.

std::string renderText(const std::vector<block>& blocks) {
  // The blocks are first laid out as plain lines, and the surplus empty ones are removed in a
  // second step. That is why a block may add an empty line without looking at its neighbours.
  std::vector<std::string> lines;
  for (const block& b : blocks) {
    if (b.k == "title" || b.k == "sub" || b.k == "head") {
      lines.push_back(b.a);
    } else if (b.k == "gap") {
      lines.emplace_back();
    } else if (b.k == "sig") {
      for (size_t s = 0;;) {
        const size_t lf = b.a.find('\n', s);
        // On the last line lf is npos and the count becomes huge, which substr cuts to the end of
        // the string, so the text after the last line feed is kept.
        lines.push_back(b.a.substr(s, lf - s));
        if (lf == std::string::npos) break;
        s = lf + 1;
      }
    } else if (b.k == "para") {
      for (std::string& l : wrap(b.a, 70)) lines.push_back(std::move(l));
      // A gap block after a paragraph adds another empty line; the second step below merges the
      // two.
      lines.emplace_back();
    } else if (b.k == "kv") {
      const std::vector<std::string> v = wrap(b.b, 51);
      // The first wrapped line is used unconditionally, so wrap() has to give at least one line,
      // even for an empty value.
      lines.push_back(padRight(b.a, kvWidth) + ": " + v[0]);
      // The two extra blanks stand for the ": " after the label, so continuation lines start under
      // the value.
      for (size_t i = 1; i < v.size(); i++) lines.push_back(std::string(kvWidth + 2, ' ') + v[i]);
    } else if (b.k == "table") {
      // Column widths need a full pass over the rows before the first can be printed. The list
      // grows with the longest row, so rows may differ in length.
      std::vector<size_t> w;
      for (const auto& row : b.rows)
        for (size_t c = 0; c < row.size(); c++) {
          if (w.size() <= c) w.push_back(0);
          w[c] = std::max(w[c], runeCount(row[c]));
        }
      for (const auto& row : b.rows) {
        // The first column is left-aligned with two blanks after it; the others are right-aligned
        // with at least three blanks before them, so that figures line up on their last digit.
        std::string l;
        for (size_t c = 0; c < row.size(); c++)
          l += c == 0 ? padRight(row[c], w[c] + 2) : padLeft(row[c], w[c] + 3);
        // For a row of blanks only, find_last_not_of gives npos, npos + 1 is 0, and the row
        // becomes an empty line.
        l.erase(l.find_last_not_of(' ') + 1);
        lines.push_back(std::move(l));
      }
    }
  }
  std::string out;
  bool prevEmpty = true;  // drops empty lines at the start
  size_t kept = 0;        // length of out up to its last non-empty line
  for (const std::string& l : lines) {
    // An empty line is kept only after a non-empty one, so a run of them shrinks to one.
    if (l.empty() && prevEmpty) continue;
    out += l;
    out += '\n';
    prevEmpty = l.empty();
    if (!l.empty()) kept = out.size();
  }
  // Cuts the empty lines at the end, which are still in out because the loop cannot know whether
  // more text follows.
  out.resize(kept);
  if (out.empty()) return "\n";
  return out;
}

std::string renderHTML(const std::vector<block>& blocks) {
  std::string h =
      R"(<div style="font-family:Calibri,Arial,sans-serif;font-size:11pt;color:#14232e">)";
  // Neighbouring kv blocks share one table, so that their labels form one column. This flag tells
  // whether that table is still open.
  bool inKV = false;
  for (const block& b : blocks) {
    // Any other kind of block ends the table, and that includes a gap, which writes no markup of
    // its own.
    if (inKV && b.k != "kv") {
      h += "</table>";
      inKV = false;
    }
    auto para = [&](const char* style, std::string_view text) {
      h += fmt::format(R"(<p style="{}">{}</p>)", style, htmlLines(text));
    };
    if (b.k == "title") {
      para("margin:0 0 2px;font-size:13pt;font-weight:bold", b.a);
    } else if (b.k == "sub") {
      para("margin:0 0 10px;color:#41525e", b.a);
    } else if (b.k == "head") {
      para("margin:12px 0 4px;font-weight:bold", b.a);
    } else if (b.k == "para") {
      para("margin:0 0 10px", b.a);
    } else if (b.k == "sig") {
      para("margin:10px 0 0", b.a);
    } else if (b.k == "kv") {
      if (!inKV)
        h +=
            R"(<table cellpadding="0" cellspacing="0" style="border-collapse:collapse;font-size:11pt">)";
      inKV = true;
      h += fmt::format(
          R"(<tr><td style="padding:2px 16px 2px 0;color:#41525e;white-space:nowrap;vertical-align:top">{}</td><td style="padding:2px 0;font-weight:bold">{}</td></tr>)",
          htmlEscape(b.a), htmlEscape(b.b));
    } else if (b.k == "table") {
      h +=
          R"(<table cellpadding="0" cellspacing="0" style="border-collapse:collapse;font-size:11pt;margin:4px 0">)";
      for (size_t r = 0; r < b.rows.size(); r++) {
        h += "<tr>";
        for (size_t c = 0; c < b.rows[r].size(); c++) {
          std::string style = c == 0 ? "padding:3px 10px;border:1px solid #d3dde1;text-align:left;"
                                       "color:#41525e"
                                     : "padding:3px 10px;border:1px solid #d3dde1;text-align:right";
          // The first two rows are styled as headings: rob() puts the grade names in the first and
          // their units in the second.
          if (r < 2) style += ";background:#eef3f5;font-weight:bold";
          h += fmt::format(R"(<td style="{}">{}</td>)", style, htmlEscape(b.rows[r][c]));
        }
        h += "</tr>";
      }
      h += "</table>";
    }
  }
  // Needed when the last block was a kv, as no later block has closed its table.
  if (inKV) h += "</table>";
  return h + "</div>";
}

// The context's builders.

void rctx::err(std::string_view key, std::string_view code, std::vector<std::string> a) {
  // An error is only recorded and the report goes on, so one run can collect the errors of several
  // fields. The arguments carry values for the message, such as the two limits of a "range" error.
  res.errors.push_back({.f = std::string(key), .c = std::string(code), .a = std::move(a)});
}
void rctx::warn(std::string_view key, std::string_view code) {
  res.warnings.push_back({.f = std::string(key), .c = std::string(code)});
}
void rctx::kv(std::string key, std::string value) {
  blocks.push_back({.k = "kv", .a = std::move(key), .b = std::move(value)});
}
void rctx::add(std::string kind, std::string a) {
  blocks.push_back({.k = std::move(kind), .a = std::move(a)});
}

// Reads a number and checks it against limits that are themselves allowed. Callers must test ok
// before they use v: a bad or missing entry gives an empty result, and one out of range gives its
// value with ok false.
Checked rctx::val(std::string_view key, bool required, double lo, double hi) {
  const NumRead n = f.num(key);
  if (n.bad) {
    err(key, "num");
    return {};
  }
  if (n.present) {
    if (n.v < lo || n.v > hi) {
      err(key, "range", {bound(lo), bound(hi)});
      return {.v = n.v};
    }
    return {.v = n.v, .ok = true};
  }
  // Reached only when the field is empty, so a field gets "num", "range" or "req", but not two of
  // them.
  if (required) err(key, "req");
  return {};
}

// Errors go to the date field even when the time is the part that cannot be read, so a pair of
// fields shows one message.
CheckedTime rctx::timeLT(std::string_view dateKey, std::string_view timeKey, bool required) {
  const TimeRead r = f.lt(dateKey, timeKey, tz);
  if (r.bad) {
    err(dateKey, "datetime");
    return {};
  }
  if (r.present) return {.t = r.t, .ok = true};
  if (required) err(dateKey, "req");
  return {};
}

// Must run before the other builders: it puts the title in as the first block, and anchorage()
// changes that block later.
void rctx::header(std::string_view kind) {
  const std::string vessel = p.VesselFull();
  add("title", (vessel.empty() ? "VESSEL" : vessel) + " - " + kinds().find(kind)->second.title);
  std::vector<std::string> parts;
  if (!p.imo.empty()) parts.push_back("IMO " + p.imo);
  if (!p.callSign.empty()) parts.push_back("CALL SIGN " + toUpper(p.callSign));
  if (!f.s("voy").empty()) parts.push_back("VOY " + toUpper(f.s("voy")));
  // Only the parts that are filled in are joined, so a missing one leaves no stray slash, and with
  // none of them the line is left out.
  if (!parts.empty()) add("sub", joined(parts, " / "));
  add("gap");
}

// Both lines show the same instant, first with offset 0 and then with the report's own tz.
void rctx::whenLines(std::string_view label, const Time& t) {
  kv(std::string(label) + " UTC", capsDateTime(t, 0) + " UTC");
  kv(std::string(label) + " LT", capsDateTime(t, tz) + " LT (" + tzLabel(tz) + ")");
}

CheckedPos rctx::pos(bool required) {
  // The hemisphere letters alone do not count as an entry, so a form with only N and E chosen is
  // treated as having no position.
  if (f.s("latD").empty() && f.s("latM").empty() && f.s("lonD").empty() && f.s("lonM").empty()) {
    if (required) err("latD", "req");
    return {};
  }
  // Once one of the four numbers is filled in, all four are required, even where the position as a
  // whole is optional.
  const Checked latD = val("latD", true, 0, 90), latM = val("latM", true, 0, 59.99);
  const Checked lonD = val("lonD", true, 0, 180), lonM = val("lonM", true, 0, 59.99);
  const std::string latH = toUpper(f.s("latH")), lonH = toUpper(f.s("lonH"));
  bool ok = latD.ok && latM.ok && lonD.ok && lonM.ok;
  if (latH != "N" && latH != "S") {
    err("latH", "req");
    ok = false;
  }
  if (lonH != "E" && lonH != "W") {
    err("lonH", "req");
    ok = false;
  }
  // Each part passed its own range, but 90 degrees with minutes would lie beyond the pole. Only 0
  // minutes is allowed there, hence the range 0 to 0; 180 degrees of longitude is handled alike.
  if (latD.ok && latM.ok && latD.v == 90 && latM.v > 0) {
    err("latM", "range", {"0", "0"});
    ok = false;
  }
  if (lonD.ok && lonM.ok && lonD.v == 180 && lonM.v > 0) {
    err("lonM", "range", {"0", "0"});
    ok = false;
  }
  if (!ok) return {};
  // Minutes are sixtieths of a degree, so 12 degrees 30 minutes becomes 12.5.
  CheckedPos out{.lat = latD.v + latM.v / 60, .lon = lonD.v + lonM.v / 60, .ok = true};
  // Rounded to 0.1' first, so 12° 59.97' prints as 13-00.0, never 12-60.0.
  auto text = [](double deg, int width, const std::string& h) {
    // Counts in tenths of a minute, 600 to the degree. 5 degrees 7.2 minutes is 3072 tenths: 3072
    // / 600 is 5, the rest 72 gives 07 and 2, and the text is 05-07.2N.
    const long long tenths = std::llround(deg * 600);
    return fmt::format("{:0{}d}-{:02d}.{}{}", tenths / 600, width, tenths % 600 / 10, tenths % 10,
                       h);
  };
  out.text = text(out.lat, 2, latH) + "  " + text(out.lon, 3, lonH);
  // The sign is set only after the text is made, because the text shows a positive figure with its
  // letter. South and west are negative for the distance calculation.
  if (latH == "S") out.lat = -out.lat;
  if (lonH == "W") out.lon = -out.lon;
  return out;
}

void rctx::rob(const CheckedTime& t, bool required, const std::string& skipId) {
  // Without a valid time the zero Time is passed, which sets no upper limit, so the latest report
  // in the history serves as the previous one. Bunkers are then left out, as the period has no
  // end.
  const Report* prev = prevROB(t.ok ? t.t : Time{}, skipId);
  std::map<std::string, double> bunk;
  if (prev && t.ok) bunk = bunkered(prev->when, t.t);
  const std::vector<std::string> grades = robGrades(prev ? &prev->fields : nullptr);
  std::vector<std::string> head{""}, units{""}, robRow{"ROB"}, consRow{"CONS SINCE LAST"};
  std::map<std::string, double> kept;
  bool anyROB = false, anyCons = false;
  for (const std::string& g : grades) {
    const int dec = g == "lo" ? 0 : 1;
    const double limit = g == "lo" ? 999999 : 99999;
    head.push_back(gradeNames().at(g));
    units.emplace_back(gradeUnit(g));
    const std::string robKey = "rob_" + g, consKey = "cons_" + g;
    // Both stay empty until a usable figure is found. An empty one prints as "-", which keeps it
    // apart from a real zero.
    std::optional<double> cur, cons;
    if (const NumRead r = f.num(robKey); r.bad) {
      err(robKey, "num");
    } else if (r.present && (r.v < 0 || r.v > limit)) {
      err(robKey, "range", {"0", fmtNum(0, limit)});
    } else if (r.present) {
      cur = r.v;
    }
    if (prev) {
      if (const NumRead pr = fields{prev->fields}.num(robKey); pr.present) {
        // The earlier figure is handed back as a hint even when the present one is missing or
        // wrong.
        res.hints[robKey] = fmtNum(dec, pr.v);
        auto b = bunk.find(g);
        if (cur) {
          cons = (b == bunk.end() ? 0 : b->second) + pr.v - *cur;
          res.computed[consKey] = fmtNum(dec, *cons);
          // The margin of 0.05 keeps tiny remainders of floating-point subtraction from raising
          // the warning.
          if (*cons < -0.05) warn(consKey, "negcons");
        }
        if (b != bunk.end()) res.hints["bunk_" + g] = fmtNum(dec, b->second);
      }
    }
    robRow.push_back(cur ? fmtNum(dec, *cur) : "-");
    anyROB = anyROB || cur;
    if (!f.s(consKey).empty()) {
      // A typed consumption replaces the calculated one. Clearing first means that a typed value
      // with an error shows "-" instead of falling back to the calculation, which stays available
      // in res.computed.
      cons.reset();
      if (const NumRead c = f.num(consKey); c.bad) {
        err(consKey, "num");
      } else if (c.v < 0 || c.v > limit) {
        err(consKey, "range", {"0", fmtNum(0, limit)});
      } else {
        cons = c.v;
      }
    }
    consRow.push_back(cons ? fmtNum(dec, *cons) : "-");
    if (cons) {
      anyCons = true;
      // Takes the number back from its printed form, so the CO2 estimate rests on the rounded
      // figures that stand in the table.
      kept[g] = engNum(fmtNum(dec, *cons)).value_or(0);
    }
  }
  // One grade is enough to satisfy a required ROB. The message needs some field to sit on, so it
  // goes to rob_hfo.
  if (required && !anyROB) err("rob_hfo", "robreq");
  if (prev)
    res.prev = PrevInfo{.id = prev->id,
                        .type = prev->type,
                        .when = prev->when,
                        .tz = tzText(fields{prev->fields}.s("tz"), tz)};
  if (anyROB) {
    add("gap");
    add("head", "REMAINING ON BOARD");
    // Row order matters: renderHTML() treats the first two rows as headings.
    block tb{.k = "table", .rows = {head, units, robRow}};
    if (anyCons) tb.rows.push_back(consRow);
    blocks.push_back(std::move(tb));
  }
  // Called even when no table was added, since consumption can be typed without any ROB.
  fuelLines(kept);
}

void rctx::drafts() {
  const NumRead nf = f.num("draftF"), na = f.num("draftA");
  // With both fields empty there is nothing to check. A bad entry goes on, so that val() can
  // report it.
  if (!nf.present && !nf.bad && !na.present && !na.bad) return;
  const Checked fw = val("draftF", false, 0, 30), aft = val("draftA", false, 0, 30);
  std::string line;
  if (fw.ok) line = "FWD " + fmtNum(2, fw.v) + " M";
  if (fw.ok && aft.ok) line += " / ";
  if (aft.ok) line += "AFT " + fmtNum(2, aft.v) + " M";
  // The mean needs both drafts: 8.10 forward and 8.50 aft give 8.30. With one valid draft that one
  // is printed alone.
  if (fw.ok && aft.ok) line += " (MEAN " + fmtNum(2, (fw.v + aft.v) / 2) + " M)";
  if (!line.empty()) kv("DRAFTS", line);
}

// Works out an ETA from start, distance and speed, and lets a typed ETA take its place. Adds the
// ETA lines and returns the time used, or an empty result when there is neither.
CheckedTime rctx::etaField(const CheckedTime& start, const Checked& dtg, const Checked& spd) {
  std::optional<Time> computed;
  if (start.ok && dtg.ok && spd.ok) computed = etaFrom(start.t, dtg.v, spd.v);
  if (computed) {
    const Civil c = computed->in(tz).civil();
    // Stored before the typed ETA is looked at, so the form can show the calculated time beside
    // one typed over it.
    res.computed["eta"] = capsDateTime(*computed, tz) + " LT";
    res.computed["etaDate"] = fmt::format("{:04d}-{:02d}-{:02d}", c.year, c.month, c.day);
    res.computed["etaTime"] = fmt::format("{:02d}:{:02d}", c.hour, c.minute);
    res.computed["etaUTC"] = capsDateTime(*computed, 0) + " UTC";
  }
  std::optional<Time> eta = computed;
  const TimeRead typed = f.lt("etaDate", "etaTime", tz);
  // An ETA that cannot be read is reported, but the calculated one is still used for the lines
  // below.
  if (typed.bad) err("etaDate", "datetime");
  const bool useTyped = typed.present;
  if (useTyped) eta = typed.t;
  if (!eta) return {};
  if (start.ok && *eta < start.t) warn("etaDate", "etapast");
  kv("ETA (LT)", capsDateTime(*eta, tz) + " LT (" + tzLabel(tz) + ")");
  kv("ETA (UTC)", capsDateTime(*eta, 0) + " UTC");
  // Printed only when the ETA comes from the calculation, where spd is sure to be valid. With a
  // typed ETA the speed did not lead to the time shown.
  if (!useTyped && f.s("etaDate").empty()) kv("SPEED FOR ETA", fmtNum(1, spd.v) + " KN");
  return {.t = *eta, .ok = true};
}

// The common end of the noon, arrival, departure and anchorage reports. The signature is in here,
// so it has to be their last call.
void rctx::positionTail(const CheckedTime& t, const std::string& skipId) {
  rob(t, true, skipId);
  remarks();
  closing("Best regards,");
}

void rctx::remarks() {
  if (f.s("remarks").empty()) return;
  add("gap");
  add("head", "REMARKS");
  add("para", std::string(f.s("remarks")));
}

void rctx::closing(std::string_view words) {
  add("gap");
  // The line feed makes the greeting and the signature separate lines; both writers split the
  // block there.
  add("sig", std::string(words) + "\n" + p.SignatureText());
}

std::string rctx::ltUTC(const Time& t) const {
  return capsDateTime(t, tz) + " LT / " + capsDateTime(t, 0) + " UTC";
}

// Besides returning the name it sets res.port, which render() needs for the recipients, and the
// PORT token for the subject. Both are set even when the field is empty and an error is recorded.
std::string rctx::port(std::string_view key) {
  const std::string v(f.s(key));
  if (v.empty()) err(key, "req");
  res.port = v;
  tok["PORT"] = toUpper(v);
  return v;
}

// History queries.

const Report* prevWithROB(const std::vector<Report>& history, const Time& before,
                          const std::string& skipId) {
  // Picks the latest report strictly before the given time, where a zero time means no limit.
  // Candidates are told by type alone, so their ROB fields may be empty. Of equal times the first
  // in the list stays, because a later one must be strictly newer to replace it.
  const Report* best = nullptr;
  for (const Report& r : history) {
    // The times first: the workbook asks this for every noon report of a long history.
    if ((!before.isZero() && !(r.when < before)) || (best && !(r.when > best->when))) continue;
    if (r.type != "noon" && r.type != "arrival" && r.type != "departure" && r.type != "anchor")
      continue;
    if (r.id != skipId) best = &r;
  }
  return best;
}

namespace {

// The same four types that the free prevWithROB() accepts. The two must agree, or a lookup with an
// index would differ from one without.
bool isPositionKind(std::string_view type) {
  return type == "noon" || type == "arrival" || type == "departure" || type == "anchor";
}

// Adds the quantity of the bunker report `r` to its grade.
void addBunkered(std::map<std::string, double>& out, const Report& r) {
  const fields f{r.fields};
  // Keyed as the bunker report reads its grade, so "VLSFO" counts as vlsfo.
  if (const NumRead q = f.num("qty"); q.present) out[toLower(f.s("grade"))] += q.v;
}

// Compares nothing but the time, so a stable sort leaves reports of equal time in list order.
bool byTime(const Report* a, const Report* b) { return a->when < b->when; }

}  // namespace

// The start is excluded and the end included: a delivery at the very time of the previous report
// is not added to that report's quantities, and one at the present time counts.
std::map<std::string, double> bunkeredBetween(const std::vector<Report>& history, const Time& from,
                                              const Time& to) {
  std::map<std::string, double> out;
  for (const Report& r : history)
    if (r.type == "bunker" && from < r.when && !(r.when > to)) addBunkered(out, r);
  return out;
}

// The index keeps pointers to the reports in the list, so the list must outlive it and must not be
// changed or reallocated meanwhile.
HistoryIndex::HistoryIndex(const std::vector<Report>& history) : list_(history) {
  for (const Report& r : history) {
    if (isPositionKind(r.type)) pos_.push_back(&r);
    if (r.type == "bunker") bunker_.push_back(&r);
  }
  // Stability is required: the lookups below settle equal times by list order.
  std::ranges::stable_sort(pos_, byTime);
  std::ranges::stable_sort(bunker_, byTime);
}

// Gives the same answer as the free function, but by binary search on the sorted pointers.
const Report* HistoryIndex::prevWithROB(const Time& before, const std::string& skipId) const {
  // byTime compares two report pointers, so the time sought has to be wrapped in a Report.
  Report probe;
  probe.when = before;
  // lower_bound stops at the first report not earlier than the limit, so everything in front of
  // end is strictly before it.
  auto end = before.isZero() ? pos_.end() : std::ranges::lower_bound(pos_, &probe, byTime);
  // The latest time first; of equal times the earlier in the list that is not skipped.
  while (end != pos_.begin()) {
    probe.when = (*(end - 1))->when;
    const auto group = std::lower_bound(pos_.begin(), end, &probe, byTime);
    for (auto it = group; it != end; ++it)
      if ((*it)->id != skipId) return *it;
    // Gets here only if every report of that time has the skipped id; the search then moves on to
    // the next earlier time.
    end = group;
  }
  return nullptr;
}

std::map<std::string, double> HistoryIndex::bunkeredBetween(const Time& from, const Time& to) const {
  Report probe;
  probe.when = from;
  // upper_bound steps past reports at exactly `from`, and the same search for `to` keeps those at
  // exactly `to`, matching the limits of the free function.
  const auto first = std::ranges::upper_bound(bunker_, &probe, byTime);
  probe.when = to;
  const auto last = std::upper_bound(first, bunker_.end(), &probe, byTime);
  // Summed in list order, as the walk over the list sums them.
  std::vector<const Report*> in(first, last);
  // The pointers lead into one vector, so sorting them by address restores list order.
  // Floating-point sums can change in the last digits with the order of adding, and this keeps
  // both versions equal.
  std::ranges::sort(in);
  std::map<std::string, double> out;
  for (const Report* r : in) addBunkered(out, *r);
  return out;
}

const Report* HistoryIndex::latestOf(std::initializer_list<std::string_view> types) const {
  // pos_ holds position reports only, so a request with any other type walks the whole list. The
  // namespace is spelled out because the member of the same name hides the free function.
  if (!std::ranges::all_of(types, isPositionKind)) return brinmar::latestOf(list_, types);
  auto wanted = [&types](const Report* r) { return std::ranges::find(types, r->type) != types.end(); };
  // Searching from the back finds the latest time, but among equal times the last in the list. The
  // steps below go to the start of that time and take the first match.
  auto it = std::find_if(pos_.rbegin(), pos_.rend(), wanted);
  if (it == pos_.rend()) return nullptr;
  // Of equal times the earlier in the list.
  Report probe;
  probe.when = (*it)->when;
  const auto group = std::ranges::lower_bound(pos_, &probe, byTime);
  // Cannot run to the end, since the report found above lies in this range.
  return *std::find_if(group, pos_.end(), wanted);
}

// The index is optional and serves only speed; without one the plain walk over the history is
// used. The two helpers after this follow the same pattern.
const Report* rctx::prevROB(const Time& before, const std::string& skipId) const {
  return idx ? idx->prevWithROB(before, skipId) : prevWithROB(reports, before, skipId);
}

std::map<std::string, double> rctx::bunkered(const Time& from, const Time& to) const {
  return idx ? idx->bunkeredBetween(from, to) : bunkeredBetween(reports, from, to);
}

const Report* rctx::latest(std::initializer_list<std::string_view> types) const {
  return idx ? idx->latestOf(types) : latestOf(reports, types);
}

// An invalid or zero quantity leaves the cargo name alone.
std::string cargoText(bool qtyOK, std::string_view cargo, double qty) {
  if (!qtyOK || !(qty > 0)) return std::string(cargo);
  std::string s = fmtNum(3, qty) + " MT " + std::string(cargo);
  // Whole tonnes lose their zeros, so "500.000 MT COAL" becomes "500 MT COAL", while 250.5 stays
  // "250.500 MT".
  if (size_t p = s.find(".000 MT"); p != std::string::npos) s.replace(p, 7, " MT");
  // Removes the blank left at the end when a quantity is given without a cargo name.
  return std::string(trimSpace(s));
}

// Weather and fuel lines.

void rctx::weatherBlock() {
  // The heading is added with the first line that has something to show, so a form without weather
  // gets no empty section.
  bool opened = false;
  auto open = [&] {
    if (opened) return;
    add("gap");
    add("head", "WEATHER");
    opened = true;
  };
  // Direction and force share a line: NW with 6 gives "NW / BF 6 (STRONG BREEZE)". If the force is
  // wrong, an error is recorded and the direction is still printed.
  std::string wind = toUpper(f.s("windDir"));
  if (!f.s("windBf").empty()) {
    const auto bf = wholeNumber(f.s("windBf"));
    if (!bf || *bf < 0 || *bf > 12) {
      err("windBf", "range", {"0", "12"});
    } else {
      if (!wind.empty()) wind += " / ";
      wind += fmt::format("BF {} ({})", *bf, beaufortNames[*bf]);
    }
  }
  if (!wind.empty()) {
    open();
    kv("WIND", wind);
  }
  if (!f.s("sea").empty()) {
    const auto sea = wholeNumber(f.s("sea"));
    if (!sea || *sea < 0 || *sea > 9) {
      err("sea", "range", {"0", "9"});
    } else {
      open();
      kv("SEA STATE", fmt::format("{} - {}", *sea, douglasNames[*sea]));
    }
  }
  std::string swell = toUpper(f.s("swellDir"));
  if (const Checked h = val("swellH", false, 0, 20); h.ok) {
    if (!swell.empty()) swell += " / ";
    swell += fmtNum(1, h.v) + " M";
  }
  if (!swell.empty()) {
    open();
    kv("SWELL", swell);
  }
}

std::vector<std::string> rctx::robGrades(const std::map<std::string, std::string>* prev) const {
  // The lng column appears only when this form or the previous report has an entry for it. The
  // previous one counts so that the quantity carried over is not lost from view.
  const bool lng = !f.s("rob_lng").empty() || !f.s("cons_lng").empty() ||
                   (prev && !fields{*prev}.s("rob_lng").empty());
  // This order is also the order of the table columns.
  if (lng) return {"hfo", "vlsfo", "mgo", "lng", "lo", "fw"};
  return {"hfo", "vlsfo", "mgo", "lo", "fw"};
}

void rctx::fuelLines(const std::map<std::string, double>& cons) {
  // Printed as a single value, so line breaks in the typed text are turned into blanks.
  const std::string by = toUpper(collapse(f.s("consBy")));
  std::map<std::string, double> fuel;
  // Only grades with a CO2 factor count, and only positive consumption, so a negative figure does
  // not lower the estimate.
  for (const auto& [g, t] : cons)
    if (fuelCf().contains(g) && t > 0) fuel[g] = t;
  const double co2 = co2Of(fuel);
  if (!by.empty()) kv("CONS BY CONSUMER", by);
  if (co2 > 0) {
    res.computed["co2"] = fmtNum(1, co2);
    kv("CO2 SINCE LAST", fmtNum(1, co2) + " MT (EST., IMO CF)");
  }
}

// The kinds of this file.

CheckedTime rctx::noon(const std::string& skipId) {
  // The steps below build on each other: time and position first, then steaming hours, distance,
  // speed, distance to go and ETA. At each stage a valid typed value overrides the calculated one
  // and is what the next stage uses.
  header("noon");
  const CheckedTime T = timeLT("date", "time", true);
  if (T.ok) whenLines("DATE/TIME", T.t);
  const CheckedPos P = pos(true);
  if (P.ok) kv("POSITION", P.text);
  if (const Checked c = val("course", false, 0, 359.9); c.ok)
    kv("COURSE", fmt::format("{:03.0f} DEG (T)", c.v));

  // Without a valid time, the latest noon, departure or arrival still supplies the distance to go
  // and the earlier position.
  const Report* R = T.ok ? prevROB(T.t, skipId) : latest({"noon", "departure", "arrival"});
  std::optional<double> S, D, V, G;
  if (R && T.ok) {
    // The count is in microseconds, and 3.6e9 of them make an hour: a full day of 86,400,000,000
    // gives 24.
    S = double(T.t.sub(R->when).count()) / 3.6e9;
    res.computed["steam"] = fmtNum(1, *S);
    const int rtz = tzText(fields{R->fields}.s("tz"), tz);
    // Tells the form that the ship's clock has changed between the two reports; the sign is
    // positive when the present offset is larger.
    if (rtz != tz) res.hints["clock"] = std::to_string(tz - rtz);
  }
  // Not read through val(), because that accepts its lower limit and zero hours must be refused
  // here.
  if (const NumRead s = f.num("steam"); s.bad) {
    err("steam", "num");
  } else if (s.present && (s.v <= 0 || s.v > 200)) {
    err("steam", "range", {"0", "200"});
  } else if (s.present) {
    S = s.v;
  }
  // Distance is calculated only from one noon position to the next. After any other report it has
  // to be typed.
  if (R && P.ok && R->type == "noon") {
    if (auto rp = posOf(fields{R->fields})) {
      D = rhumbNM(rp->first, rp->second, P.lat, P.lon);
      res.computed["dist"] = fmtNum(1, *D);
    }
  }
  if (const Checked d = val("dist", false, 0, 1500); d.ok) D = d.v;
  // The test for positive hours avoids a division by zero. 312 NM in 24 hours gives 13.00 KN.
  if (D && S && *S > 0) {
    V = *D / *S;
    res.computed["spd"] = fmtNum(2, *V);
  }
  if (const Checked v = val("spd", false, 0, 40); v.ok) V = v.v;
  if (V && *V > 30) warn("spd", "fast");
  if (D) kv("DISTANCE RUN", fmtNum(1, *D) + " NM" + (S ? " IN " + fmtNum(1, *S) + " HRS" : ""));
  if (V) kv("AVERAGE SPEED", fmtNum(2, *V) + " KN");

  if (R && (R->type == "noon" || R->type == "departure") && D) {
    if (const NumRead rd = fields{R->fields}.num("dtg"); rd.present) {
      // Distance left at the previous report less the distance run, not below zero: 1200 less 312
      // leaves 888.
      G = std::max(rd.v - *D, 0.0);
      res.computed["dtg"] = fmtNum(1, *G);
    }
  }
  if (const Checked g = val("dtg", false, 0, 25000); g.ok) G = g.v;

  const std::string to(f.s("to")), from(f.s("from"));
  // Set directly and not through port(), as the destination may be left empty in a noon report
  // without an error.
  res.port = to;
  tok["PORT"] = toUpper(to);
  if (!from.empty() || !to.empty()) kv("VOYAGE", toUpper(from) + " - " + toUpper(to));
  if (G) kv("DISTANCE TO GO", fmtNum(1, *G) + " NM" + (to.empty() ? "" : " TO " + toUpper(to)));

  Checked W;
  if (!f.s("plSpd").empty()) {
    if (const NumRead w = f.num("plSpd"); w.bad) {
      err("plSpd", "num");
    } else if (w.v <= 0 || w.v > 40) {
      err("plSpd", "range", {"0", "40"});
    } else {
      W = {.v = w.v, .ok = true};
    }
  } else if (V && *V > 0 && *V <= 40) {
    W = {.v = *V, .ok = true};
    res.computed["plSpd"] = fmtNum(1, *V);
  }
  const CheckedTime eta = etaField(T, G ? Checked{.v = *G, .ok = true} : Checked{}, W);
  if (eta.ok) res.eta = eta.t;

  weatherBlock();
  positionTail(T, skipId);
  return T;
}

CheckedTime rctx::arrival(const std::string& skipId) {
  header("arrival");
  kv("PORT", toUpper(port()));
  const CheckedTime T = timeLT("date", "time", true);
  if (T.ok) kv("EOSP", ltUTC(T.t));
  // Holds the time of the last event given. Each further event must not be earlier, and those left
  // out are passed over.
  std::optional<Time> ref;
  if (T.ok) ref = T.t;
  const struct {
    const char *label, *date, *time;
  } events[] = {{"ANCHORED", "anchDate", "anchTime"},
                {"PILOT ON BOARD", "pobDate", "pobTime"},
                {"ALL FAST", "afDate", "afTime"}};
  for (const auto& e : events) {
    const CheckedTime E = timeLT(e.date, e.time, false);
    if (!E.ok) continue;
    std::string v = capsDateTime(E.t, tz) + " LT";
    if (std::string_view(e.label) == "ANCHORED" && !f.s("anchorage").empty())
      v += " - " + toUpper(f.s("anchorage"));
    kv(e.label, v);
    if (ref && E.t < *ref) err(e.date, "order");
    // Moves on even after an error. With EOSP 0600, pilot 0900 and all fast 0830, the error falls
    // on all fast, compared with the pilot and not with EOSP.
    ref = E.t;
  }
  if (const Checked d = val("dist", false, 0, 25000); d.ok)
    kv("SEA PASSAGE", fmtNum(1, d.v) + " NM");
  drafts();
  positionTail(T, skipId);
  return T;
}

CheckedTime rctx::departure(const std::string& skipId) {
  header("departure");
  kv("PORT", toUpper(port()));
  const CheckedTime L = timeLT("llDate", "llTime", false);
  if (L.ok) kv("LAST LINE", capsDateTime(L.t, tz) + " LT");
  const CheckedTime T = timeLT("date", "time", true);
  if (T.ok) {
    kv("COSP", ltUTC(T.t));
    // The lines are printed all the same; the error only marks the departure time as earlier than
    // the last line.
    if (L.ok && T.t < L.t) err("date", "order");
  }
  drafts();
  const std::string cargo = toUpper(f.s("cargo"));
  const Checked q = val("cargoQty", false, 0, 600000);
  if (!cargo.empty() || q.ok) kv("CARGO ON BOARD", cargoText(q.ok, cargo, q.v));
  if (!f.s("nextPort").empty()) {
    tok["NEXTPORT"] = toUpper(f.s("nextPort"));
    kv("NEXT PORT", tok["NEXTPORT"]);
  }
  const Checked G = val("dtg", false, 0, 25000);
  if (G.ok) kv("DISTANCE", fmtNum(1, G.v) + " NM");
  // A lower limit of 0.1 keeps a zero speed from reaching the ETA calculation.
  const Checked W = val("plSpd", false, 0.1, 40);
  const CheckedTime eta = etaField(T, G, W);
  if (eta.ok) res.eta = eta.t;
  positionTail(T, skipId);
  return T;
}

CheckedTime rctx::anchorage(const std::string& skipId) {
  // Only the exact value "drifting" changes the wording; anything else, an empty field included,
  // is reported as anchored.
  const bool drifting = f.s("status") == "drifting";
  const std::string word = drifting ? "DRIFTING" : "ANCHORED";
  header("anchor");
  if (drifting) {
    // Replaces the value render() has set, so that a subject with the TYPE token says the same as
    // the title.
    tok["TYPE"] = "Drifting Report";
    // Relies on header() having put the title first. The text looked for is the one in kinds(), 16
    // characters long, and has to be changed together with it.
    if (blocks[0].k == "title") {
      std::string& t = blocks[0].a;
      if (size_t at = t.find("ANCHORAGE REPORT"); at != std::string::npos)
        t.replace(at, 16, "DRIFTING REPORT");
    }
  }
  const std::string portName = port();
  const CheckedTime T = timeLT("date", "time", true);
  if (T.ok) whenLines("DATE/TIME", T.t);
  kv("PORT", toUpper(portName));
  if (!f.s("anchorage").empty()) kv(drifting ? "AREA" : "ANCHORAGE", toUpper(f.s("anchorage")));
  if (const CheckedPos P = pos(false); P.ok) kv("POSITION", P.text);
  if (const CheckedTime A = timeLT("anchDate", "anchTime", false); A.ok) {
    kv(word + " SINCE", capsDateTime(A.t, tz) + " LT / " + hhmm(A.t, 0) + " UTC");
    if (T.ok) {
      // The duration is printed only when the two times are in order, so it cannot come out
      // negative.
      if (A.t > T.t)
        err("anchDate", "order");
      else
        kv(drifting ? "TIME DRIFTING" : "TIME AT ANCHOR", toUpper(sofDuration(T.t.sub(A.t))));
    }
  }
  if (!drifting && !f.s("anchor").empty()) kv("ANCHOR", toUpper(f.s("anchor")));
  if (const Checked d = val("depth", false, 0, 12000); d.ok) kv("DEPTH", fmtNum(1, d.v) + " M");
  if (const TimeRead etb = f.lt("etbDate", "etbTime", tz); etb.bad)
    err("etbDate", "datetime");
  else if (etb.present)
    kv("ETB (LT)", capsDateTime(etb.t, tz) + " LT");
  drafts();
  weatherBlock();
  positionTail(T, skipId);
  return T;
}

// The dispatch.

std::string_view reportName(std::string_view kind) {
  // An unknown kind gives an empty view. The others point to string literals, so the result stays
  // valid for the life of the program.
  auto it = kinds().find(kind);
  return it == kinds().end() ? std::string_view() : it->second.name;
}

std::string_view reportTitle(std::string_view kind) {
  auto it = kinds().find(kind);
  return it == kinds().end() ? std::string_view() : it->second.title;
}

namespace {

// RenderReport; with `words` false, without the subject, text, HTML and recipients.
RenderResult render(const std::string& type, const std::map<std::string, std::string>& form,
                    const Profile& p, const std::vector<Report>& history,
                    const std::string& skipId, const HistoryIndex* index, bool words) {
  RenderResult res{.type = type};
  rctx c{.p = p, .f = fields{form}, .reports = history, .res = res, .idx = index};
  // Set before any kind runs, since the times in the form are read and printed with it.
  c.tz = c.f.tz(p.tz);
  auto kind = kinds().find(type);
  c.tok = {{"VESSEL", p.VesselFull()},
           {"IMO", p.imo},
           {"CALLSIGN", toUpper(p.callSign)},
           {"VOY", toUpper(c.f.s("voy"))},
           {"TYPE", kind == kinds().end() ? "" : kind->second.name}};
  // Has to return here: the branches below end in an else that takes whatever is left as a
  // departure. The caller gets the error and no text.
  if (kind == kinds().end()) {
    c.err("type", "req");
    return res;
  }
  CheckedTime t;
  if (type == "eta")
    t = c.etaNotice();
  else if (type == "nor")
    t = c.nor();
  else if (type == "noon")
    t = c.noon(skipId);
  else if (type == "anchor")
    t = c.anchorage(skipId);
  else if (type == "bunker")
    t = c.bunker(skipId);
  else if (type == "arrival")
    t = c.arrival(skipId);
  else
    t = c.departure(skipId);
  // The DATE and TIME tokens depend on the time the kind returns, so they are filled in last.
  // Without a valid time the subject shows today's date, and its empty time slot is dropped by
  // subjectOf().
  if (t.ok) {
    res.when = t.t.toUTC();
    c.tok["DATE"] = capsDate(t.t, c.tz);
    c.tok["TIME"] = hhmm(t.t, c.tz) + " LT";
  } else {
    c.tok["DATE"] = capsDate(now(), c.tz);
    c.tok["TIME"] = "";
  }
  // By now errors, warnings, hints and computed values are complete; what is skipped is only the
  // output made from the blocks.
  if (!words) return res;
  std::string tpl;
  if (auto own = p.subjects.find(type); own != p.subjects.end()) tpl = trimSpace(own->second);
  // A profile subject of blanks counts as none. at() throws for a missing key, so each kind needs
  // a default subject.
  if (tpl.empty()) tpl = defaultSubjects().at(type);
  res.subject = subjectOf(std::move(tpl), c.tok);
  res.text = renderText(c.blocks);
  res.html = renderHTML(c.blocks);
  // Comes after the kind has run, because the choice depends on the port it has stored.
  Recipients r = defaultRecipients(p, type, res.port);
  res.to = std::move(r.to);
  res.cc = std::move(r.cc);
  return res;
}

}  // namespace

RenderResult RenderReport(const std::string& type, const std::map<std::string, std::string>& form,
                          const Profile& p, const std::vector<Report>& history,
                          const std::string& skipId, const HistoryIndex* index) {
  return render(type, form, p, history, skipId, index, true);
}

// For callers that need only the figures and messages: subject, text, HTML and recipients stay
// empty.
RenderResult RenderValues(const std::string& type, const std::map<std::string, std::string>& form,
                          const Profile& p, const std::vector<Report>& history,
                          const std::string& skipId, const HistoryIndex* index) {
  return render(type, form, p, history, skipId, index, false);
}

void to_json(Json& j, const FieldMsg& m) {
  j = Json{{"f", m.f}, {"c", m.c}};
  putIf(j, "a", m.a, !m.a.empty());
}

void from_json(const Json& j, FieldMsg& m) {
  jread(j, "f", m.f);
  jread(j, "c", m.c);
  jread(j, "a", m.a);
}

void to_json(Json& j, const RenderResult& r) {
  j = Json{{"type", r.type}, {"when", r.when}, {"subject", r.subject}, {"text", r.text}};
  // Optional parts are left out when they have no value, so a reader must expect html, prev, eta
  // and port to be absent.
  putIf(j, "html", r.html, !r.html.empty());
  j["computed"] = r.computed;
  j["hints"] = r.hints;
  j["errors"] = r.errors;  // an empty list is [], never null
  j["warnings"] = r.warnings;
  if (r.prev) j["prev"] = *r.prev;
  if (r.eta) j["eta"] = *r.eta;
  putIf(j, "port", r.port, !r.port.empty());
  j["to"] = r.to;
  j["cc"] = r.cc;
}

}  // namespace brinmar
