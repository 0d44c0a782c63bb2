#pragma once
// The certificate and crew registers' records (certs.json, crew.json), the reading of expiry
// texts into dates, the day counts and levels of a certificate, and the stored-date helpers
// every register uses (fmtDMY; normDate comes with reports/docdates.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json.h"
#include "platform/time.h"
#include "reports/docdates.h"

namespace brinmar {

// One ship's certificate. At most one of expires, permanent, noDate is set after applyExpiry;
// expRaw only with noDate.
struct Cert {
  std::string id;
  std::string name;
  std::string number;
  std::string issuer;    // left out when empty
  std::string issued;    // YYYY-MM-DD when normDate reads it; left out when empty
  std::string expires;   // YYYY-MM-DD; left out when empty
  std::string file;      // full path; not stored
  std::string fileRel;   // left out when empty
  std::string fileName;  // left out when empty
  int64_t size = 0;      // left out when 0
  Time updated;
  bool permanent = false;  // left out when false
  std::string survey;      // next or last survey, normalised like issued; left out when empty
  bool noDate = false;     // no expiry date could be found; left out when false
  std::string expRaw;      // the unread expiry text, with noDate; left out when empty
};
void to_json(Json& j, const Cert& c);
void from_json(const Json& j, Cert& c);

struct CrewMember {
  std::string id;
  std::string family;
  std::string given;
  std::string rank;
  std::string nationality;
  std::string dob;
  std::string pob;
  std::string docType;
  std::string docNo;
  std::string docState;
  std::string docExp;
  std::string seamanBook;
  std::string sbExp;
  std::string coc;
  std::string cocExp;
};
BRINMAR_JSON(CrewMember, id, family, given, rank, nationality, dob, pob, docType, docNo, docState,
             docExp, seamanBook, sbExp, coc, cocExp)

// Whole days (truncated toward zero) from today, the clock's calendar date in the clock's zone
// (clockToday), to `expires`; none when it is empty or not a YYYY-MM-DD date.
std::optional<int> daysLeft(const Cert& c, const Time& now);
// "date" when expires is a YYYY-MM-DD date, else "unlimited" when permanent, else "nodate".
std::string expiryState(const Cert& c);
// The level every list of certificates shows: "expired" below 0 days left, "d30" to 30, "d60"
// to 60, "d90" to 90, "ok" above; without a day count "perm" when permanent, else "nodate".
std::string certLevel(const Cert& c, const Time& now);

// "05 MAR 2025" of a year-month-day text; any other text unchanged.
std::string fmtDMY(const std::string& ymd);

// An expiry text read: "empty" (nothing, or a placeholder), "unlimited" (stated, or a date in
// the year 9000 or later), "date" (with iso) or "unparsed". `order` "mdy" reads numeric dates
// month first, anything else day first.
struct ExpiryRead {
  std::string iso;
  std::string state;
};
ExpiryRead parseExpiry(std::string_view text, std::string_view order);
// Sets expires, permanent, noDate and expRaw from a raw text: a date; permanent for unlimited
// validity; noDate with the trimmed text in expRaw for an unread one; noDate alone for an empty
// one.
void applyExpiry(Cert& c, std::string_view raw, std::string_view order);
// The UTC date of n seconds (|n| below 10^11) or milliseconds since 1970; none outside the
// years 1950-2200.
std::optional<std::string> epochISO(int64_t n);
// The text lower-cased, then every ASCII letter that starts it or follows a character other
// than a-z in upper case ("31-DEC-2029" → "31-Dec-2029").
std::string titleMonth(std::string_view s);

}  // namespace brinmar
