// The bunker check's figures and its note of protest.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "core/profile.h"
#include "core/state.h"
#include "engine/eng_fuel.h"
#include "platform/text.h"
#include "reports/rctx.h"
#include "reports/report.h"

namespace brinmar {
namespace {

// Only a wholly empty string gives the blank; spaces count as text, which is why the master's name
// is trimmed before it comes here.
std::string orBlank(const std::string& s, std::string_view blank) {
  return s.empty() ? std::string(blank) : s;
}

// "07 MAR 2025" of a YYYY-MM-DD date; other text as it is, in capitals.
std::string letterDate(std::string_view date) {
  const auto t = parseYMD(date);
  if (!t) return toUpper(date);
  const Civil c = t->civil();
  return toUpper(fmt::format("{:02} {} {:04}", c.day, monthAbbr(c.month), c.year));
}

// The name padded with blanks to `w` code points.
std::string padded(std::string_view name, size_t w) {
  // Counted in code points because a letter outside ASCII takes several bytes but one column. A
  // name wider than `w` is not cut, and the test n < w keeps the unsigned subtraction from
  // wrapping round to a huge count.
  const size_t n = runeCount(name);
  return std::string(name) + std::string(n < w ? w - n : 0, ' ');
}

}  // namespace

// Works in two stages: the rounds give the quantity received per tank, then their total, or a
// typed shipQty in its place, is compared with the BDN. With 625.8 received against 630 the
// difference is -4.2, or -0.67 %; the protest is written only when that percentage passes the
// threshold in either direction.
BunkerCalc bunkerCalc(const App& a, const BunkerCheck& c) {
  BunkerCalc f;
  if (c.threshold && *c.threshold >= 0) f.thr = *c.threshold;
  const bool vac = c.basis == "vacuum";
  const auto addWarn = [&](const char* w) {
    if (std::find(f.warn.begin(), f.warn.end(), w) == f.warn.end()) f.warn.push_back(w);
  };
  const std::optional<SoundRound> before = roundById(a, c.before), after = roundById(a, c.after);
  if (before && after) {
    // Equal times bring the warning too, but the figures are still worked out from the rounds as
    // named.
    if (!(after->when > before->when)) addWarn("order");
    struct Seen {
      bool before = false, after = false;
    };
    // Runs parallel to f.tanks: both grow together and share an index. It tells a tank missing
    // from a round from one measured at zero, which the sums alone cannot.
    std::vector<Seen> seen;
    const auto walk = [&](const SoundRound& r, bool isAfter) {
      for (const SoundLine& l : r.lines) {
        if (l.grade != c.grade || !l.ok) continue;
        auto it = std::find_if(f.tanks.begin(), f.tanks.end(),
                               [&](const BunkerTankQ& q) { return q.tank == l.tank; });
        if (it == f.tanks.end()) {
          f.tanks.push_back(BunkerTankQ{.tank = l.tank, .name = l.name});
          seen.emplace_back();
          // The push_back may move the elements, so the iterator is taken afresh before it is
          // used.
          it = f.tanks.end() - 1;
        }
        const double m = vac ? l.massVac : l.mass;
        Seen& s = seen[size_t(it - f.tanks.begin())];
        if (isAfter) {
          it->after += m;
          s.after = true;
        } else {
          it->before += m;
          s.before = true;
        }
      }
    };
    walk(*before, false);
    walk(*after, true);
    // A tank found in one round only still counts, with 0 on the other side: 300 after and no line
    // before gives 300 received.
    for (const Seen& s : seen)
      if (s.before != s.after) addWarn("oneSide");
    double total = 0;
    for (BunkerTankQ& q : f.tanks) {
      // Rounded before the subtraction and the sum, so that the total is made of the very figures
      // the letter prints: 450 less 275 gives 175.
      q.before = engRound(3, q.before);
      q.after = engRound(3, q.after);
      q.recv = engRound(3, q.after - q.before);
      total += q.recv;
    }
    if (!f.tanks.empty()) {
      f.shipQty = engRound(3, total);
      f.haveShip = f.fromRounds = true;
    } else {
      addWarn("noTanks");
    }
  }
  // A typed quantity wins over the one from the rounds, and clearing fromRounds makes the letter
  // speak of the ship's figures instead of soundings.
  if (c.shipQty) {
    f.shipQty = engRound(3, *c.shipQty);
    f.haveShip = true;
    f.fromRounds = false;
  }
  // The BDN quantity is the divisor below, so a missing, zero or negative one ends the work here,
  // without a difference or a protest.
  if (!f.haveShip || !c.bdnQty || !(*c.bdnQty > 0)) return f;
  f.diff = engRound(3, f.shipQty - *c.bdnQty);
  f.pct = engRound(2, f.diff / *c.bdnQty * 100);
  // Tested on the rounded percentage: 0.504 has become 0.50 and does not pass a threshold of 0.5.
  // The tiny margin keeps binary rounding from turning equality into an excess.
  f.over = std::abs(f.pct) > f.thr + 0.000000001;
  if (f.over) {
    BunkerCheck copy = c;
    copy.calc.reset();
    f.protest = protestText(a.profile, copy, f);
  }
  return f;
}

// Builds the letter from top to bottom in one string and takes the quantities received from `f`
// without working them out anew. A missing port, barge, BDN number or master becomes a line of
// underscores to fill in by hand.
std::string protestText(const Profile& p, const BunkerCheck& c, const BunkerCalc& f) {
  const std::string vessel = orBlank(p.VesselFull(), "the vessel");
  const std::string vesselLine = p.imo.empty() ? vessel : vessel + " (IMO " + p.imo + ")";
  const std::string port = orBlank(toUpper(c.port), "______");
  const auto gn = gradeNames().find(c.grade);
  const std::string grade = toUpper(gn != gradeNames().end() ? gn->second : c.grade);
  const std::string basis = c.basis == "vacuum" ? "in vacuo" : "in air";
  const std::string supplier = orBlank(c.supplier, "the bunker supplier");
  const std::string barge = orBlank(toUpper(c.barge), "______");
  const std::string bdnNo = orBlank(toUpper(c.bdn), "______");
  std::string densClause;
  // A density above 2 is taken as kg/m³, so 939.8 and 0.9398 both print as 0.9398 kg/l.
  if (c.bdnDens && *c.bdnDens > 0)
    densClause = fmt::format(", density at 15 °C {:.4f} kg/l",
                             *c.bdnDens > 2 ? *c.bdnDens / 1000 : *c.bdnDens);
  const std::string master = orBlank(std::string(trimSpace(p.master)), "______________________");
  const std::string date = letterDate(c.date);

  std::string out = "NOTE OF PROTEST\n\n";
  const auto head = [&](std::string_view label, std::string_view v) {
    // Nine columns, the same as the blanks put before the supplier's line, so the two addressees
    // line up.
    out += fmt::format("{:<9}{}\n", label, v);
  };
  head("To:", "The Master of bunker barge " + barge);
  if (!c.supplier.empty()) out += std::string(9, ' ') + "and " + c.supplier + "\n";
  head("Vessel:", vesselLine);
  head("Port:", port);
  head("Date:", date);
  out += "\nDear Sirs,\n\n";
  out += fmt::format(
      "On {} at {}, {} was supplied to {} by {} under Bunker Delivery Note No. {}, which states "
      "a quantity of {} metric tons {}{}.\n\n",
      date, port, grade, vessel, supplier, bdnNo, fmtNum(3, c.bdnQty.value_or(0)), basis,
      densClause);
  const std::string method =
      f.fromRounds
          ? "as determined by soundings of the receiving tanks taken before and after delivery, "
            "the volumes corrected to 15 °C in accordance with ASTM D1250 / API MPMS 11.1 Table "
            "54B and converted to mass " +
                basis
          : "as determined by the ship's figures";
  out += fmt::format("The quantity received on board, {}, is {} metric tons.\n\n", method,
                     fmtNum(3, f.shipQty));
  // The wording carries the sign, so the numbers are printed without it: -4.2 reads as a shortfall
  // of 4.2.
  out += fmt::format(
      "This is {} of {} metric tons ({}%) against the quantity stated in the BDN, which exceeds "
      "the accepted tolerance of {}%.\n\n",
      f.diff > 0 ? "an excess" : "a shortfall", fmtNum(3, std::abs(f.diff)),
      fmtNum(2, std::abs(f.pct)), engQ(2, f.thr));
  if (!f.tanks.empty()) {
    size_t w = 4;
    for (const BunkerTankQ& q : f.tanks) w = std::max(w, runeCount(q.name));
    const auto row = [&](std::string_view a, std::string_view b, std::string_view c2,
                         std::string_view d) {
      out += fmt::format("  {} {:>10} {:>10} {:>10}\n", padded(a, w), b, c2, d);
    };
    out += "Receiving tanks (metric tons " + basis + "):\n";
    row("Tank", "Before", "After", "Received");
    for (const BunkerTankQ& q : f.tanks)
      row(q.name, fmtNum(3, q.before), fmtNum(3, q.after), fmtNum(3, q.recv));
    row("Total", "", "", fmtNum(3, f.shipQty));
    out += "\n";
  }
  // Only a shortfall holds the supplier and the barge responsible; an excess is protested as a
  // mere difference.
  out += f.diff < 0
             ? "I hereby lodge this protest and hold the supplier and the barge responsible for "
               "the shortfall. The Bunker Delivery Note has been signed for receipt only, the "
               "quantity being disputed. Owners and Charterers reserve all their rights to claim "
               "for any loss, damage or expense arising from this discrepancy.\n\n"
             : "I hereby lodge this protest as the quantity received differs from the quantity "
               "stated in the BDN. The Bunker Delivery Note has been signed for receipt only, the "
               "quantity being disputed. Owners and Charterers reserve all their rights in this "
               "respect.\n\n";
  out += "Kindly acknowledge receipt by signing and returning a copy of this letter.\n\n";
  out += "Yours faithfully,\n\n\n";
  if (c.issuedBy == "chief") {
    out += "Chief Engineer, " + vessel + "\nAcknowledged: Capt. " + master + ", Master\n";
  } else {
    out += "Capt. " + master + "\nMaster, " + vessel + "\n";
  }
  out +=
      "\nReceived by (barge master / supplier's representative): ______________________   "
      "Date/time: ____________\n";
  return out;
}

}  // namespace brinmar
