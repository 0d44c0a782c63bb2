/*
 * Covers number reading, comparison by key type and the removal of stale identity values. The
 * first two tests are plain tables of inputs and results; the third builds a snapshot and a ship
 * file, runs the removal without and with the callback, and then once more for a value that is
 * equal but newer.
 */
#include "ship/identity.h"

#include <gtest/gtest.h>

namespace brinmar::docs {
namespace {

// The same comma groups in "12,345" and marks decimals in "12,5"; the number of digits after it
// decides.
TEST(Identity, NumbersOfAText) {
  const struct {
    std::string_view text;
    std::optional<double> want;
  } cases[] = {{"12 345.6", 12345.6},       {"12,345", 12345},        {"12,5", 12.5},
               {"1,234,567 bbls", 1234567}, {"12\u00A0345 t", 12345}, {"+7", 7},
               {"-3.25 m", -3.25},          {"about 40 knots", 40},   {"none", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parseNumTok(c.text), c.want) << c.text;
}

TEST(Identity, SameValueByTheKeysType) {
  const struct {
    std::string_view key, a, b;
    bool same;
  } cases[] = {{"vessel.callsign", "9 V 2 ABC", "9V2-abc", true},
               {"vessel.name", "Alpha", "ALPHA.", true},
               {"vessel.name", "Alpha", "Alpha 2", false},
               {"vessel.gt", "50,000", "50 200", true},  // within half a per cent
               {"vessel.gt", "50,000", "50,300", false},
               {"vessel.gt", "0", "0.0009", true},  // the 0.001 floor
               {"master.dob", "05.03.1970", "1970-03-05", true},
               {"master.dob", "05.03.1970", "1970-03-06", false}};
  for (const auto& c : cases) EXPECT_EQ(partSame(c.key, c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(Identity, StaleOwnValuesGoOnlyWithTheCallback) {
  const Time yesterday = Time::fromCivil(2026, 12, 18), today = Time::fromCivil(2026, 12, 19);
  MailSnap snap;
  snap.vals["vessel.name"] = {.v = "ALPHA", .src = "mail", .at = today};
  snap.vals["vessel.imo"] = {.v = "9123456", .src = "mail", .at = yesterday};
  snap.vals["vessel.flag"] = {.v = "Malta", .src = "mail", .at = yesterday};
  snap.vals["vessel.type"] = {.v = "Bulk carrier", .src = "mail", .at = today};
  const struct {
    std::string key, v, src;
    Time at;
    // Whether the value is still there after a run with the callback.
    bool kept;
  } own[] = {{"vessel.name", "BETA", "manual", yesterday, false},       // older than the host's
             {"vessel.imo", "9999999", "doc", today, true},             // newer and not the same
             {"vessel.flag", "MALTA", "learned", yesterday, true},      // not the officer's own
             {"vessel.type", "Tanker", "manual", yesterday, true},      // no identity key
             {"vessel.callsign", "9VAB2", "manual", yesterday, true}};  // the host has none
  ShipFile ship;
  for (const auto& o : own) ship.vals[o.key] = {.v = o.v, .src = o.src, .at = o.at};

  // Runs on a copy, so the second run starts from the full set of values.
  ShipFile without = ship;
  EXPECT_FALSE(dropStaleIdentity(without, snap, false));
  EXPECT_EQ(without.vals.size(), ship.vals.size());

  EXPECT_TRUE(dropStaleIdentity(ship, snap, true));
  for (const auto& o : own) EXPECT_EQ(ship.vals.contains(o.key), o.kept) << o.key;

  // The same value goes whatever its time.
  ship.vals["vessel.name"] = {
      .v = "alpha", .src = "manual", .at = today.add(std::chrono::hours(1))};
  // The name put back is an hour newer than the host's, so only its being the same value, case
  // aside, can remove it. The IMO number still differs and is newer, so the true result comes from
  // the name alone.
  EXPECT_TRUE(dropStaleIdentity(ship, snap, true));
  EXPECT_FALSE(ship.vals.contains("vessel.name"));
}

}  // namespace
}  // namespace brinmar::docs
