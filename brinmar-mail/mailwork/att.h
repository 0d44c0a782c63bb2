#pragma once
// What the application state holds for the attachments workshop (seam: the workshop
// gives its records their members) and the last profile detection.

#include <string>
#include <vector>

#include "core/profile.h"
#include "platform/json.h"

namespace brinmar {

// One file of the attachments workshop.
struct AttFile {};

// The last send plan of the workshop.
struct Plan {};

// The profile proposed from the sent mail; each finding with how often it was seen.
struct Detected {
  std::string vessel;  // title case
  std::string prefix;  // "MV", "MT", "MS", "LNG/C", "LPG/C" or ""
  int vesselN = 0;
  std::string imo;
  int imoN = 0;
  std::string callSign;
  int callN = 0;
  std::string master;
  int masterN = 0;
  std::string signature;
  int sigN = 0;
  std::string company;
  std::string self;
  std::vector<Group> groups;  // company, technical, then by domain; never null
  int scanned = 0;            // sent mails read
};
BRINMAR_JSON(Detected, vessel, prefix, vesselN, imo, imoN, callSign, callN, master, masterN,
             signature, sigN, company, self, groups, scanned)

}  // namespace brinmar
