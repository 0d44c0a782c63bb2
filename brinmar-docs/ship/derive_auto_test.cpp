/*
 * Checks a key's value, provenance and source as a form place would receive them, by way of
 * ShipFile::GetFor and not deriveAuto itself. Each row of one table describes the stored values,
 * the host's snapshot, the crew and the place; the loop builds a new ShipFile from it and compares
 * the answer. The clock is fixed for the whole table and reset at the end, because derived values
 * may be dated now.
 */
#include "ship/derive_auto.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/clock.h"
#include "app/testroot.h"
#include "fill/keys.h"

namespace brinmar::docs {
namespace {

// A stored value in short form: the loop adds source and time, so a row gives only the text and,
// where it matters, the provenance.
struct Stored {
  std::string v;
  std::string from = {};
};

// One row: what the ship file holds, what is asked of it, and the answer expected. A failure is
// reported under the row's name.
struct CurrentCase {
  std::string name;
  std::map<std::string, Stored> own;   // the module's own values, older than the host's
  std::map<std::string, Stored> host;  // the snapshot's
  std::vector<CrewMember> crew;
  // The place's label and section matter as much as the key: they decide whether a "rob." key is
  // answered with its arrival figure.
  FieldSpec place;
  std::string key;
  std::string wantV;
  // Compared only when wantV is not empty, so in a row that expects no value this text checks
  // nothing.
  std::string wantFrom;
  std::string wantSrc = {};  // unchecked when empty
};

TEST(CurrentValues, KeyPlaceAndShipDecideValueAndProvenance) {
  // The shared ship of the waste rows: "Bulk carrier" contains "bulk" but not "livestock", so
  // garb_g does not apply to it while garb_j does.
  const std::map<std::string, Stored> bulk = {{"vessel.type", {"Bulk carrier"}},
                                              {"voyage.next_port", {"Santos"}}};
  // Adds entries to a copy and leaves the shared map as it is. A key already in the first map
  // keeps its first value, because map::insert does not overwrite.
  auto with = [](std::map<std::string, Stored> m, std::map<std::string, Stored> more) {
    m.insert(more.begin(), more.end());
    return m;
  };
  // The rows go from arrival figures through provenance and waste to the officers. Two to trace:
  // rob.fo without a stored value is the sum 100 + 50 = 150 and takes its provenance from
  // rob.vlsfo, or from rob.hfo when the former has none. For isps.sso, "2/O (SSO)" wins although
  // the chief officer stands earlier in the list, since the whole list is searched for a security
  // rank before the fallback is tried.
  const std::vector<CurrentCase> cases = {
      {"an arrival place of rob.hfo reads arr.rob.hfo",
       {{"rob.hfo", {"1000", "Noon report"}}},
       {{"arr.rob.hfo", {"800", "Projected to ETA"}}},
       {},
       {.id = "p", .label = "HFO remaining on arrival"},
       "rob.hfo",
       "800",
       "Projected to ETA",
       "mail"},
      {"the section may say arrival",
       {{"rob.hfo", {"1000"}}},
       {{"arr.rob.hfo", {"800"}}},
       {},
       {.id = "p", .label = "HFO", .section = "ARRIVAL CONDITION"},
       "rob.hfo",
       "800",
       ""},
      {"arrival and departure keep rob.hfo",
       {{"rob.hfo", {"1000", "Noon report"}}},
       {{"arr.rob.hfo", {"800"}}},
       {},
       {.id = "p", .label = "HFO on departure", .section = "Arrival"},
       "rob.hfo",
       "1000",
       "Noon report"},
      {"no arrival figure: rob.hfo",
       {{"rob.hfo", {"1000"}}},
       {},
       {},
       {.id = "p", .label = "HFO on arrival"},
       "rob.hfo",
       "1000",
       ""},
      {"a draft never moves",
       {{"rob.draft_fwd", {"7.2"}}},
       {{"arr.rob.draft_fwd", {"9.9"}}},
       {},
       {.id = "p", .label = "Draft forward on arrival"},
       "rob.draft_fwd",
       "7.2",
       ""},
      {"rob.fo takes the provenance of rob.vlsfo",
       {{"rob.hfo", {"100", "Noon HFO"}}, {"rob.vlsfo", {"50", "Noon VLSFO"}}},
       {},
       {},
       {.id = "p", .label = "Fuel oil"},
       "rob.fo",
       "150",
       "Noon VLSFO"},
      {"then that of rob.hfo",
       {{"rob.hfo", {"100", "Noon HFO"}}, {"rob.vlsfo", {"50"}}},
       {},
       {},
       {.id = "p", .label = "Fuel oil"},
       "rob.fo",
       "150",
       "Noon HFO"},
      {"a stored rob.fo keeps its own, even none",
       {{"rob.fo", {"7"}}, {"rob.hfo", {"100", "Noon HFO"}}},
       {},
       {},
       {.id = "p", .label = "Fuel oil"},
       "rob.fo",
       "7",
       ""},
      {"the ETA's date carries the ETA's provenance",
       {},
       {{"voyage.eta", {"2025-06-04 06:00", "Port call Santos"}}},
       {},
       {.id = "p", .label = "ETA date"},
       "voyage.eta_date",
       "2025-06-04",
       "Port call Santos"},
      {"bulk carrier: livestock garbage does not apply",
       bulk,
       {},
       {},
       {.id = "p", .label = "Port"},
       "waste.garb_g.port",
       "N/A",
       "Not applicable to this ship (Bulk carrier)",
       "derived"},
      {"bulk carrier: cargo residues on board are 0",
       bulk,
       {},
       {},
       {.id = "p", .label = "ROB"},
       "waste.garb_j.rob",
       "0",
       "",
       "derived"},
      {"bulk carrier: cargo residue capacity N/A",
       bulk,
       {},
       {},
       {.id = "p", .label = "Capacity"},
       "waste.garb_j.capacity",
       "N/A",
       ""},
      {"a category that applies delivers at the next port",
       bulk,
       {},
       {},
       {.id = "p", .label = "Port"},
       "waste.garb_a.port",
       "Santos",
       "Next port of call",
       "manual"},
      {"no ship type: the words stand in",
       {},
       {},
       {},
       {.id = "p", .label = "Qty"},
       "waste.garb_g.deliver",
       "0",
       "Not applicable to this ship (ship type)"},
      {"harmful cargo makes its residues apply",
       with(bulk, {{"voyage.cargo", {"Coal (HME)"}}}),
       {},
       {},
       {.id = "p", .label = "Port"},
       "waste.garb_k.port",
       "Santos",
       "Next port of call"},
      {"oily wash water applies to a tanker",
       {{"vessel.type", {"Oil/Chemical Tanker"}}},
       {},
       {},
       {.id = "p", .label = "Qty"},
       "waste.oily_wash.rob",
       "",
       ""},
      {"four parts are no waste figure",
       bulk,
       {},
       {},
       {.id = "p", .label = "Port"},
       "waste.garb_g.port.x",
       "",
       ""},
      {"security contact: phone and e-mail",
       {{"vessel.phone", {"+870 77"}}, {"vessel.email", {"master@ship.example"}}},
       {},
       {},
       {.id = "p", .label = "SSO contact"},
       "isps.sso_contact",
       "+870 77, master@ship.example",
       "",
       "derived"},
      {"the security officer by rank, as written",
       {},
       {},
       {{.id = "1", .family = "Kowalski", .given = "Jan", .rank = "Chief Officer"},
        {.id = "2", .family = "Reyes", .given = "Ana", .rank = "2/O (SSO)"}},
       {.id = "p", .label = "SSO"},
       "isps.sso",
       "Ana Reyes, 2/O (SSO)",
       "",
       "manual"},
      {"else the chief officer",
       {},
       {},
       {{.id = "1", .family = "Kowalski", .given = "Jan", .rank = "C/O"}},
       {.id = "p", .label = "SSO"},
       "isps.sso",
       "Jan Kowalski, Chief Officer",
       ""},
      {"the responsible officer is the chief officer exactly",
       {},
       {},
       {{.id = "1", .family = "Ng", .given = "Li", .rank = "Chief Officer Trainee"},
        {.id = "2", .family = "Kowalski", .given = "Jan", .rank = "chief mate"}},
       {.id = "p", .label = "Responsible officer"},
       "crew.responsible_officer",
       "Jan Kowalski, Chief Officer",
       ""},
  };
  const std::string root = freshTestRoot();
  // The host's time is a day after that of the module's own values, and the clock set below is a
  // day later still.
  const Time t0 = Time::fromCivil(2025, 6, 1), t1 = Time::fromCivil(2025, 6, 2);
  setClock(Time::fromCivil(2025, 6, 3));
  // Done once before the first row, so that all rows look their keys up in the same index.
  reindexKeys({});
  for (const CurrentCase& c : cases) {
    SCOPED_TRACE(c.name);
    ShipFile s;
    for (const auto& [k, v] : c.own) s.vals[k] = Val{v.v, "manual", t0, v.from};
    // Without host values the snapshot stays unset, so those rows also cover a ship file that has
    // never had one.
    if (!c.host.empty()) {
      s.mail = MailSnap{.at = t1};
      for (const auto& [k, v] : c.host) s.mail->vals[k] = Val{v.v, "mail", t1, v.from};
    }
    s.crew = c.crew;
    // "manual" makes CrewList return these rows as they are, which is the source the security
    // officer row expects.
    if (!c.crew.empty()) s.crewSrc = "manual";
    const ShipGot g = s.GetFor(c.key, c.place);
    EXPECT_EQ(g.v, c.wantV);
    if (!c.wantV.empty()) {
      EXPECT_EQ(g.from, c.wantFrom);
    }
    if (!c.wantSrc.empty()) {
      EXPECT_EQ(g.src, c.wantSrc);
    }
  }
  // The clock outlives this test, so the fixed time must not stay behind for the next one.
  setClock(Time{});
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace brinmar::docs
