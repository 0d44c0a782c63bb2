#pragma once
// Dead reckoning and track helpers: runs along a rhumb line, the position at an instant from
// the position log, the distance run over the log and the speed made good between fixes.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nav/gps.h"
#include "nav/route.h"
#include "platform/time.h"

namespace brinmar {

struct App;

// The position after `dist` NM on the rhumb line of `course` °T from (lat, lon), Mercator
// sailing; the latitude held within ±90°, the longitude brought into −180..180.
std::pair<double, double> drPos(double lat, double lon, double course, double dist);

// The position at `t` in a time-sorted log: interpolated between the records around it when
// they lie at most `maxGap` apart (the short way across 180°, the result within −180..180),
// else the nearer side's record within `maxGap` (the earlier on a tie of both).
std::optional<std::pair<double, double>> posAt(const std::vector<PosRec>& log, const Time& t,
                                               Micros maxGap);

// The distance run over the log from `from` to `to` and the hours spent in gaps of more than
// 2 hours; none unless both ends have a position within 40 minutes. A record more than 2 NM
// from the point before it at over 50 kn is passed over.
struct TrackRun {
  double nm = 0, gapH = 0;
};
std::optional<TrackRun> TrackDist(const std::vector<PosRec>& log, const Time& from, const Time& to);

// Speed (kn, 1 decimal) and course (whole degrees) made good into the last fix at or before
// `t` from an earlier fix 1 to 36 hours before it; along the route when both lie within
// 20 NM of it in order. None below 0.5 or above 30 kn.
struct MadeGood {
  double speed = 0, course = 0;
  PosRec from, to;
};
std::optional<MadeGood> fixPair(const std::vector<PosRec>& fixes, const Time& t,
                                const Route* route);

// The source tag of a log record: "ais", "pms", "usb", "mail", "phone" and "manual" as they
// are; "peer" or "peer:<via>"; anything else (the receiver's own records) "gpslog".
std::string recTag(const PosRec& r);

// The position log with the positions of noon and anchor reports that no record lies within
// 10 minutes of (source "report"), sorted by time. The caller holds a.mu.
std::vector<PosRec> fixList(App& a);

}  // namespace brinmar
