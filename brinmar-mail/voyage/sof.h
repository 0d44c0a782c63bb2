#pragma once
// Statement of facts: the stored record of a port call's events as the rest proposals read it,
// and the duration text of its time summary.

#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

// One event of a statement of facts.
struct SOFEvent {
  std::string id;  // unique within its statement
  std::string code;
  std::string label;  // may be empty
  Time when;          // the zero time while the event has no time
  std::string note;
};
void from_json(const Json& j, SOFEvent& e);

// The statement of facts of one port call.
struct SOF {
  std::string id;
  std::string port;
  int tz = 0;  // minutes east of UTC
  std::vector<SOFEvent> events;
};
void from_json(const Json& j, SOF& s);

// The stored statements (sof.json) in their order; a record that does not read as a statement
// is skipped.
std::vector<SOF> readSOFs(const std::vector<Json>& stored);

// The duration rounded to whole minutes (a half minute up), without its sign:
// "%d h %02d min" below a day, "%d d %02d h %02d min" from a day on.
std::string sofDuration(Micros d);

}  // namespace brinmar
