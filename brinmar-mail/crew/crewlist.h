#pragma once
// The IMO FAL Form 5 crew list as a PDF (A4 landscape) and a one-sheet workbook, in English.

#include <string>
#include <utility>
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

// The eight cells of each member's row: number from 1, family name in capitals, given names,
// rank, nationality, "DD MON YYYY, place" of birth, "Type No (STATE)", document expiry.
std::vector<std::vector<std::string>> falRows(const std::vector<CrewMember>& crew);
// The form's eight head fields (items 1.1 to 5), label and value.
std::vector<std::pair<std::string, std::string>> falHeadFields(const Profile& p, const FALHead& h);

// The form on A4 landscape pages: the head on every page the rows run on to (21 rows a page),
// then the total and the master's signature block. The caller holds App::mu.
std::string CrewListPDF(const Profile& p, const std::vector<CrewMember>& crew, const FALHead& h);
// Sheet "Crew list": the title, the head fields two to a row, the table and the signature row.
std::string CrewListXLSX(const Profile& p, const std::vector<CrewMember>& crew, const FALHead& h);

}  // namespace brinmar
