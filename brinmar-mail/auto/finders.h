#pragma once
// Settings found in the ship's own data: the voyage number of the sent reports and the
// report behind a port call's ETA.

#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "reports/report.h"
#include "voyage/portcall.h"

namespace brinmar {

struct App;

// The voyage number, in capitals, of the newest own noon, departure or arrival report
// mail whose subject or body names one holding a digit; empty when none does.
std::string voyFromSent(const std::vector<MailItem>& sent);

// The latest report whose ETA is the call's ETA and whose destination (first non-blank
// of to, port, nextPort) is the call's port ignoring case, or which is a noon report;
// nullptr without an ETA or such a report. The caller holds a.mu.
const Report* etaSource(App& a, const PortCall& call);

// "Noon report 05 Mar 2025 12:00 UTC": the kind's name and the report time in UTC.
std::string reportFromText(const Report& r);

// "05 Mar" of the instant in the zone `offsetMin`.
std::string dayMonth(const Time& t, int offsetMin);

}  // namespace brinmar
