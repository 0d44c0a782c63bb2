#pragma once
// The certificate and seafarer's document facts read from a file, and the certificate kinds
// (standard title and survey regime) a title names.

#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace brinmar {

// Certificate facts of a folder file (every key but "name" omitted when empty or false).
struct FCert {
  std::string Name, Number, Issuer;
  std::string Issued, Expires;        // ISO dates
  std::string Anniv;                  // ISO date in 2000: month and day only carry meaning
  std::vector<std::string> Endorsed;  // ISO dates, ascending, no repeats
  bool Permanent = false;
  std::string Survey;            // a table's survey remark
  std::vector<std::string> Bad;  // raw texts of impossible dates
};
void to_json(Json& j, const FCert& c);
void from_json(const Json& j, FCert& c);

// One seafarer's document (every key but "person" and "doc" omitted when empty or false).
struct FCrewDoc {
  std::string Person, Family, Given, Rank, CrewID;
  std::string Doc;  // "passport", "seamanBook", "coc", "medical", "visa", "other"
  std::string Title, Number;
  std::string Issued, Expiry, DOB;  // ISO dates
  std::string Nationality;
  std::vector<std::string> Bad;
  bool NoDate = false;
  bool Permanent = false;
};
void to_json(Json& j, const FCrewDoc& d);
void from_json(const Json& j, FCrewDoc& d);

// The standard title of the certificate kind named earliest (the first ten lines first).
std::string certTitleOf(std::string_view text);
// "annual", "inter" or "" for a title.
std::string certRegime(std::string_view title);

}  // namespace brinmar
