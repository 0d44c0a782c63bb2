#pragma once
// The drill report as text and as an A4 PDF, and the long date form and the word wrap the
// safety printouts share.

#include <string>
#include <string_view>
#include <vector>

#include "core/profile.h"
#include "safety/drills.h"

namespace brinmar {

// "05 Mar 2025" of a year-month-day text; any other text unchanged.
std::string fmtDMYLong(std::string_view ymd);
// The words of `text` in lines of at most `width` points; a word wider alone is cut with
// "...". A blank text gives no lines.
std::vector<std::string> wrapPDF(std::string_view text, bool bold, double size, double width);

// The English report of one drill; tz is the zone of the record (else the profile's).
std::string DrillReportText(const Profile& p, const DrillType& kind, int tz, const DrillRec& r);
// The same as an A4 portrait PDF: participants in two columns that continue on a new page
// under the page head, signature lines at the end.
std::string DrillReportPDF(const Profile& p, const DrillType& kind, int tz, const DrillRec& r);

}  // namespace brinmar
