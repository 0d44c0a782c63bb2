#pragma once
// The subsystems' parts of the application state, for the files below their owners that
// still read them (the find, the task list, the port calls, the search, the handover …): a
// re-export that goes when those files have moved up to the parts' owners.

#include "bridge/mail_state.h"
#include "crew/crew.h"
#include "mailwork/mailwork_state.h"
#include "reports/report.h"
#include "sources/sources.h"
