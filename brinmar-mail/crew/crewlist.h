#pragma once
// The crew list printouts the attachments workshop sends: PDF and XLSX of the crew table under
// the head of the crew list form.

#include <string>
#include <vector>

#include "core/profile.h"
#include "crew/crew.h"
#include "platform/json.h"

namespace brinmar {

// Head of the crew list form.
struct FALHead {
  bool arrival = false;  // arrival, else departure
  std::string port;
  std::string date;
  std::string lastPort;
  std::string voyage;
};
BRINMAR_JSON(FALHead, arrival, port, date, lastPort, voyage)

// Seam: one A4 landscape page of the crew table.
std::string CrewListPDF(const Profile& p, const std::vector<CrewMember>& crew, const FALHead& h);
// Seam: one worksheet of the head lines and the crew table.
std::string CrewListXLSX(const Profile& p, const std::vector<CrewMember>& crew, const FALHead& h);

}  // namespace brinmar
