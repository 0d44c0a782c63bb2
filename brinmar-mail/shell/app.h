#pragma once
// The application state assembled from the subsystems' own state types. Only shell/ and
// the code that builds the whole state sees this type; the subsystems reach their part of
// an App through their accessors (crewOf, mailOf …), defined with it in app.cpp.

#include "auto/autoset.h"
#include "bridge/mail_state.h"
#include "core/state.h"
#include "crew/crew.h"
#include "desk/today.h"
#include "engine/engine.h"
#include "mailwork/mailwork_state.h"
#include "nav/nav.h"
#include "reports/report.h"
#include "safety/safety.h"
#include "sources/sources.h"
#include "voyage/voyage.h"

namespace brinmar {

// Lock order and guards: see App. Each part's own comments say what guards its members.
struct ShellApp final : App {
  ReportsState reports;
  MailworkState mailwork;
  DeskState desk;
  CrewState crew;
  MailState mail;
  SourcesState sources;
  EngHold eng;
  SafetyHold safety;
  NavHold nav;
  VoyageHold voyage;
  AutoState autoState;
};

}  // namespace brinmar
