#pragma once
// The position sources: every position the system knows now, one of them chosen, and the
// position record at an instant of the log.

#include <optional>
#include <string>
#include <vector>

#include "nav/gps.h"
#include "nav/nav.h"
#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

struct App;

// One row of the sources view.
struct PosSource {
  std::string kind;  // "gps"/"usb" live, a record's tag ("peer" for every peer), "report", "dr"
  std::string tag;   // "peer:<via>" for a named peer
  std::string via, orig, note;  // left out when empty
  Time t;
  double lat = 0, lon = 0;
  double sog = -1, cog = -1;
  double ageSec = 0;
  bool stale = false, chosen = false;
  bool live = false;         // left out when false
  std::optional<DRInfo> dr;  // the dead-reckoning row only
};
void to_json(Json& j, const PosSource& s);

// The live fix, the newest record of each of at most 12 tags and the latest position report,
// each marked stale beyond the ship-LAN limit; the best usable row (live first, then the
// source rank, then the newer) is chosen, else a dead-reckoning row is added and chosen. The
// caller holds a.mu.
std::vector<PosSource> posSources(App& a);

// The record nearest `t` (the earlier on a tie) with its position replaced by posAt's and its
// time by `t`; none where posAt finds none.
std::optional<PosRec> posAtRec(const std::vector<PosRec>& log, const Time& t, Micros maxGap);

}  // namespace brinmar
