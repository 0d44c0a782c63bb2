#pragma once
// Built-in tables of the core: minutes saved per user action and per ship's
// report (the time-saved events), and the fixed time zones of known ports.

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace brinmar {

// Minutes saved per action kind. Built before the start-up steps; afterwards only
// read, from any task, without a lock.
const std::map<std::string, double, std::less<>>& actionMinutes();
// Adds or replaces a row of actionMinutes. Start-up only (the automatic documents
// add "autoForm" and "prearrival"), before the server serves a request.
void addActionMinutes(std::string kind, double minutes);

// Whole minutes saved per ship's report type. Never changes.
const std::map<std::string, int, std::less<>>& reportMinutes();
// The minutes of a report type; 0 for a type outside the table.
int reportMinutesOf(std::string_view type);

// Minutes east of UTC of a known port, by lower-case name (no daylight saving).
const std::map<std::string, int, std::less<>>& portTZ();

}  // namespace brinmar
