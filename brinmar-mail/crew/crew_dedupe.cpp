// Merging the crew records of one person.

#include <fmt/format.h>

#include "crew/crew.h"
#include "crew/person_keys.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// The fields a merge fills, from rank to the CoC's expiry.
constexpr std::string CrewMember::*kFilled[] = {
    &CrewMember::rank,       &CrewMember::nationality, &CrewMember::dob,      &CrewMember::pob,
    &CrewMember::docType,    &CrewMember::docNo,       &CrewMember::docState, &CrewMember::docExp,
    &CrewMember::seamanBook, &CrewMember::sbExp,       &CrewMember::coc,      &CrewMember::cocExp};

std::string label(const CrewMember& m) { return std::string(trimSpace(m.family + " " + m.given)); }

}  // namespace

int crewInfo(const CrewMember& m) {
  int n = 0;
  for (auto f : {&CrewMember::rank, &CrewMember::nationality, &CrewMember::dob, &CrewMember::pob,
                 &CrewMember::docNo, &CrewMember::seamanBook, &CrewMember::coc})
    n += (m.*f).empty() ? 0 : 100;
  for (const std::string& w : nameWords(m)) n += int(runeCount(w));
  return n;
}

void fillCrew(CrewMember& dst, const CrewMember& src) {
  for (auto f : kFilled)
    if ((dst.*f).empty()) dst.*f = src.*f;
}

void resetCrew(App& a) {
  crewOf(a).certs.clear();
  crewOf(a).crew.clear();
}

CrewMerge dedupeCrew(const std::vector<CrewMember>& crew) {
  CrewMerge out;
  std::vector<CrewMember> work = crew;
  std::vector<bool> gone(work.size(), false);
  std::vector<PersonKeys> keys;
  keys.reserve(work.size());
  for (const CrewMember& m : work) keys.push_back(personKeys(m));
  for (size_t i = 0; i < work.size(); ++i) {
    if (gone[i]) continue;
    for (size_t j = i + 1; j < work.size(); ++j) {
      if (gone[j] || !samePerson(keys[i], keys[j])) continue;
      CrewMember kept = work[i], dropped = std::move(work[j]);
      if (crewInfo(dropped) > crewInfo(kept)) {
        std::swap(kept, dropped);
        kept.id = dropped.id;
      }
      fillCrew(kept, dropped);
      out.notes.push_back(fmt::format("{} → {}", label(dropped), label(kept)));
      work[i] = std::move(kept);
      keys[i] = personKeys(work[i]);
      gone[j] = true;
    }
  }
  out.crew.reserve(work.size());
  for (size_t i = 0; i < work.size(); ++i)
    if (!gone[i]) out.crew.push_back(std::move(work[i]));
  return out;
}

}  // namespace brinmar
