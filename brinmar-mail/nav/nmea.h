#pragma once
// NMEA 0183: checking one line, folding sentences into the running fix, and the small
// sentence helpers (checksummed line, true wind, compass names).

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

// The failures of parseNMEA; compared by value.
enum class NMEAErr { empty, noStart, noSum, badSum, shortSentence };
// "empty", "no $ start", "no checksum", "bad checksum", "short sentence".
std::string_view nmeaErrText(NMEAErr e);

// One validated sentence.
struct NMEASentence {
  std::string talker;          // "GP", "II" …; "P" for a proprietary sentence
  std::string type;            // "RMC" …; for a proprietary one the rest of the address
  std::vector<std::string> f;  // the fields after the address, untrimmed

  // Field `i` trimmed as a finite number; none when missing, empty or not a number.
  std::optional<double> num(size_t i) const;
};

// Trims, finds the `$`, checks the two-digit checksum and splits the fields.
std::expected<NMEASentence, NMEAErr> parseNMEA(std::string_view line);

// Degrees from a ddmm.mmmm field and its hemisphere letter (any case); none when either
// is malformed or out of range.
std::optional<double> nmeaLatLon(std::string_view value, std::string_view hemi, bool isLon);
// The time of day of an hhmmss[.sss] field; none when malformed.
std::optional<Micros> nmeaTOD(std::string_view s);

// The running navigation fix. Times: `posAt`, `windAt` and `gpsTimeAt` are the PC's real
// clock at receipt; `posTime` and `gpsTime` the receiver's UTC.
struct NavFix {
  bool havePos = false;
  double lat = 0, lon = 0;  // degrees, north and east positive
  Time posTime, posAt;
  int quality = 0, sats = 0;
  double hdop = 0;
  std::optional<double> sog, cog, heading, stw, depth;  // kn, °T, °T, kn, m
  std::optional<double> windDir, windKn;                // true wind, from °T, kn
  Time windAt, gpsTime, gpsTimeAt;
  std::string talker;
};
void to_json(Json& j, const NavFix& f);
void from_json(const Json& j, NavFix& f);

// The accumulator: the fix and the count of each sentence type; no lock of its own.
struct nmeaAcc {
  NavFix fix;
  Time date;  // the receiver's UTC date at 00:00; zero until an RMC date or ZDA
  std::map<std::string, int> counts;

  // Folds one sentence in; true only when it gave a position (GGA, GLL, RMC). `recv` is
  // the PC's real clock when the line arrived.
  bool Apply(const std::string& talker, const std::string& type,
             const std::vector<std::string>& f, const Time& recv);
  // The instant of a time of day: on the receiver's date when known, else on the UTC date
  // of `recv`, moved by a day when that lands more than 12 h from `recv`.
  Time stamp(Micros tod, const Time& recv) const;
};

// "$" body "*" two upper-case hex digits of the XOR of the body, CR LF.
std::string nmeaLine(std::string_view body);
// True wind from the apparent angle off the bow and speed, the bow's direction and the
// boat's speed and course (degrees, knots): {direction it blows from, speed}.
std::pair<double, double> trueWind(double appAngle, double appSpeed, double bow, double boatSpeed,
                                   double boatCourse);
// The 16-point compass name of a direction (N, NNE … NNW).
std::string_view dir16(double degrees);

}  // namespace brinmar
