#pragma once
// The subsystems' parts of the application state, for the files below their owners that
// still read them (the demo, the reset, the scan, the find, the task list …): a
// re-export that goes when those files have moved up to the parts' owners.

#include "auto/autoset.h"
#include "bridge/mail_state.h"
#include "crew/crew.h"
#include "engine/engine.h"
#include "mailwork/mailwork_state.h"
#include "reports/report.h"
#include "sources/sources.h"
