#pragma once
// PAL4 crew documents: reading one seafarer's documents leniently and mapping them to the crew
// list's document fields and the rows of the crew-documents table; the collection that finds
// the seafarers on the open PAL4 crew list and asks for their documents from inside that page.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crew/certs_crew.h"
#include "platform/json.h"
#include "platform/result.h"

namespace brinmar {

// One document of the documents call's `result`, every field trimmed text.
struct palDoc {
  std::string DocumentCategory, DocumentNationality, DocumentNumber, DocumentName, IssueDate,
      ExpiryDate, SortOrder, DocType, Remarks, DocumentGroup;

  // Fills every field from a JSON object through the alias table (any form of the member
  // names); null gives an empty document. Anything else fails "bad_response".
  [[nodiscard]] Status UnmarshalJSON(const Json& j);
};

// The columns of the crew-documents table.
const std::vector<std::string>& palDocHeaders();

// A member name lower-cased with "_", "-" and blanks removed.
std::string palKey(std::string_view name);
// A JSON value as text: whole numbers in decimal, other numbers in shortest plain form,
// true/false, texts unchanged, an object through its first of value, date, text, name; else "".
std::string palScalar(const Json& v);
// Whether the document's status marks it missing ("MG" or beginning with "missing").
bool palMissing(const palDoc& d);
// (expiry, state): an ISO date or "Unlimited" with state ""; else "" with "missing",
// "unparsed" or "nodate".
std::pair<std::string, std::string> palExpiry(const palDoc& d);
// The rank of a certificate of competency by its name: 60 master down to 10.
int palCoCScore(std::string_view name);

// One seafarer's documents as table rows (palDocHeaders' order, one per document) and the crew
// fields they give (passport, seaman's book, highest certificate of competency); family and
// given are left empty.
struct palMapped {
  std::vector<std::vector<std::string>> rows;
  CrewMember crew;
};
palMapped mapPALDocs(std::string_view name, const std::vector<palDoc>& docs);

// (family, given) of a displayed name: "SMITH John Paul" and "John Paul Smith" both give the
// family name apart.
std::pair<std::string, std::string> splitPersonName(std::string_view name);

struct RouteCtx;
class srcDriver;
struct collectItem;
struct collectJob;
struct palResult;

// A seafarer listed on a PAL4 page: employee number (5 to 9 digits) and displayed name.
struct palPerson {
  std::string id, name;
};
// What the page scan found in one tab.
struct palScan {
  std::string origin, install;
  std::map<std::string, std::string> headers;  // servicepath, v_id, v_objectid
  std::vector<palPerson> people;
};
// The page scan (it only reads the page); it gives a palScan's JSON text per frame.
std::string_view palScanScript();
// The best of one tab's frame answers: the most people, gaps filled from the best before it.
palScan parsePALScan(const std::vector<std::string>& texts);
// The documents call of each person in order (no empty or repeated number) on the origin.
std::vector<collectItem> palCrewItems(std::string_view origin, std::string_view install,
                                      const std::vector<palPerson>& people);
// The job's task: its pending items in batches of 15 fetched from inside the tab, each answer
// kept or its error recorded; ends at a cancel or a failed fetch. Marks the job finished.
void runPALCrew(srcDriver& d, const std::string& tab, collectJob& job,
                const std::map<std::string, std::string>& headers);
// The crew members and crew-documents table of what the job has fetched. Takes job.mu.
palResult assemblePAL(const collectJob& job);

}  // namespace brinmar
