#pragma once
// Positions of the own ship read from mail: the ship's own reports and the mails of its
// contacts that quote her position, each at the time the mail states, offered to the position
// log through the checked add.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "core/profile.h"
#include "nav/gps.h"
#include "platform/time.h"

namespace brinmar {

struct App;

// A subject or body line in the form the patterns read: typographic marks made plain, full
// Unicode upper case, NORTH/SOUTH/EAST/WEST as N/S/E/W.
std::string mpNorm(std::string_view s);
// The number in s with a comma as the decimal point; NaN when it does not read.
double pnum(std::string_view s);
// Degrees from degrees, minutes and optional seconds (negative for "S" and "W"); NaN when
// minutes or seconds reach 60 or the value passes max.
double dmsVal(std::string_view deg, std::string_view min, std::string_view sec,
              std::string_view hemi, double max);
// The first latitude and longitude in one normalised line; with `plain` also a bare decimal
// pair.
struct LatLon {
  double lat = 0, lon = 0;
};
std::optional<LatLon> findLatLon(std::string_view s, bool plain);
// Course and speed in a normalised text; -1 for each that is not there.
struct CogSog {
  double cog = -1, sog = -1;
};
CogSog findCogSog(std::string_view text);
// The vessel name in its plain words: upper case, one "MV "-like prefix cut, white space made
// single.
std::string vesselWords(const std::string& name);
// Whether the normalised text names the own ship by its 7-character IMO number or its name.
bool mentionsVessel(std::string_view text, const Profile& p);
// Whether the text names with a prefix ("MV" …) a ship that is not `own` (vesselWords).
bool otherShip(std::string_view text, std::string_view own);
// The sender's own non-empty lines of a body, up to the quoted history.
std::vector<std::string> mailBodyLines(std::string_view body);

// The time a position line states, in UTC and whole minutes, and its source ("utc", "lt",
// "noon", "mail"); none when the mail has no received time or states an implausible time
// (more than 1 h after receipt or more than 7 days before it).
struct MailTime {
  Time t;
  std::string src;
};
std::optional<MailTime> mailPosTime(const MailItem& m, const Profile& p,
                                    const std::vector<std::string>& lines, size_t i);
// The first valid date of a normalised text; a date without a year is the one within half a
// year of `ref`.
struct YMD {
  int y = 0, m = 0, d = 0;
};
std::optional<YMD> lineDate(std::string_view s, const Time& ref);

// The own ship's position in one mail, or the reason there is none ("no_body", "not_report",
// "sender", "bulk", "no_vessel", "no_pos", "time").
struct MailPosRead {
  std::optional<MailPos> pos;
  std::string reason;
};
MailPosRead extractMailPos(const MailItem& m, const Profile& p);

// Serialises every search of the mail for positions; taken before App::mu.
extern std::mutex mailPosMu;
// One search over the mail of the last 7 days; the caller holds mailPosMu and not a.mu.
std::vector<MailPos> mailPosRunLocked(App& a);
// The same, taking mailPosMu itself.
std::vector<MailPos> mailPosRun(App& a);

}  // namespace brinmar
