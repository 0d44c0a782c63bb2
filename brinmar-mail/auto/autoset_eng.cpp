/*
 * Builds the starting tank and machine lists. Fuel grades come from the reports first, from the
 * mail only when the reports name none, and VLSFO is assumed when both are silent. Both functions
 * return fresh lists and leave the application state as it was.
 */
#include "auto/autoset_eng.h"

#include <set>

#include "bridge/mail_state.h"
#include "core/state.h"
#include "core/words.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "reports/report.h"

namespace brinmar {

namespace {

// A mail must match this before its grades count, so one that merely mentions MGO in another
// context adds no tank.
const Regex reFuelMail(R"((?i)bunker|\bROB\b|noon report)", kRE2);
const Regex reGrade(R"((?i)\b(VLSFO|HSFO|HFO|IFO ?380|LSMGO|MGO|MDO)\b)", kRE2);

constexpr std::string_view kGrades[] = {"hfo", "vlsfo", "mgo", "lo"};

bool isGrade(std::string_view g) {
  return std::find(std::begin(kGrades), std::end(kGrades), g) != std::end(kGrades);
}

FuelTank tank(std::string name, std::string grade) {
  FuelTank t;
  t.name = std::move(name);
  t.grade = std::move(grade);
  t.method = "sounding";
  t.normalize();
  return t;
}

}  // namespace

std::pair<std::vector<FuelTank>, std::string> suggestTanks(App& a) {
  // The transparent comparison lets contains() below take a string_view without building a string.
  std::set<std::string, std::less<>> used;
  std::string from;
  for (const Report& r : reportsOf(a).reports) {
    const fields f{r.fields};
    for (std::string_view g : kGrades) {
      const NumRead n = f.num("rob_" + std::string(g));
      // A grade reported with zero on board does not count as carried.
      if (n.present && n.v > 0) used.insert(std::string(g));
    }
    // A bunker report counts by its grade alone, whatever the quantity; a spelling outside kGrades
    // is passed over.
    if (r.type == "bunker")
      if (std::string g = toLower(f.s("grade")); isGrade(g)) used.insert(g);
  }
  if (!used.empty()) from = "reports";
  if (used.empty()) {
    for (const std::vector<MailItem>* list : {&mailOf(a).cache.inbox, &mailOf(a).cache.sent})
      for (const MailItem& m : *list) {
        if (!reFuelMail.search(m.subject + " " + m.body)) continue;
        const std::string text = m.subject + "\n" + m.body;
        for (const Match& x : reGrade.findAll(text)) {
          // Folds spellings into the kGrades words: "IFO 380" becomes "ifo 380", then "ifo380",
          // then "hfo".
          std::string g = toLower(x[1]);
          std::erase(g, ' ');
          if (g == "hsfo" || g == "ifo380") g = "hfo";
          if (g == "mdo" || g == "lsmgo") g = "mgo";
          used.insert(std::move(g));
        }
      }
    if (!used.empty()) from = "mail";
  }
  if (used.empty()) {
    used.insert("vlsfo");
    from = "default";
  }
  std::vector<FuelTank> out;
  // Only these two grades decide which tanks appear; mgo and lo in the set affect just the source
  // word, since their tanks are added below regardless.
  for (std::string_view g : {"hfo", "vlsfo"}) {
    if (!used.contains(g)) continue;
    const std::string G = toUpper(g);
    out.push_back(tank("No.1 " + G + " Storage Tank (P)", std::string(g)));
    out.push_back(tank("No.1 " + G + " Storage Tank (S)", std::string(g)));
    out.push_back(tank(G + " Settling Tank", std::string(g)));
    out.push_back(tank(G + " Service Tank", std::string(g)));
  }
  out.push_back(tank("MGO Storage Tank", "mgo"));
  out.push_back(tank("MGO Service Tank", "mgo"));
  out.push_back(tank("ME System Oil Storage Tank", "lo"));
  return {std::move(out), from};
}

std::vector<EngMachine> suggestMachines() {
  std::vector<EngMachine> out;
  for (const char* name :
       {"Main Engine", "Diesel Generator No.1", "Diesel Generator No.2", "Diesel Generator No.3",
        "Main Air Compressor No.1", "Main Air Compressor No.2", "FO Purifier No.1",
        "FO Purifier No.2", "LO Purifier", "Auxiliary Boiler"}) {
    EngMachine m;
    m.name = name;
    m.group = guessMachGroup(name);
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace brinmar
