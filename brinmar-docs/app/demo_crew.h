#pragma once
// The demo ship's crew and the demo's date rule, one copy for the documents module's demo and
// the mail application's (which reads them through module/module.h).

#include <span>
#include <string>

#include "platform/time.h"

namespace brinmar::docs {

// One crew member; the day counts are days from the demo's now, `coc` null when none.
struct DemoCrewRow {
  const char *family, *given, *rank, *nationality, *dob, *pob, *passport;
  int docExp;
  const char* book;
  int sbExp;
  const char* coc;
  int cocExp;
};

// The 18 crew members, Master first.
std::span<const DemoCrewRow> demoCrewRows();

// The calendar date of `now` in its own zone moved by `days`, as YYYY-MM-DD, so the demo's
// findings hold at any hour (the mail demo passes its clock's local time, the module its UTC).
std::string demoDayDate(const brinmar::Time& now, int days);

}  // namespace brinmar::docs
