#pragma once
// The compared forms of a crew record, so that a list compares each record's forms worked out
// once (dedupeCrew).

#include <string>
#include <vector>

#include "crew/certs_crew.h"

namespace brinmar {

// dob as stored, the document keys of the passport and seaman's book numbers, the rank key and
// the name words.
struct PersonKeys {
  std::string dob, doc, book, rank;
  std::vector<std::string> words;
};
PersonKeys personKeys(const CrewMember& m);
// samePerson on the compared forms.
bool samePerson(const PersonKeys& a, const PersonKeys& b);

}  // namespace brinmar
