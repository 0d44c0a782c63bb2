#pragma once
// The automatic mode: its state in auto.json, the window of mails a pass looks at, the pass
// over the mailbox with its decision rules, and the intake of one mail into a card.

#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"
#include "module/auto_state.h"
#include "module/bridge.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar::docs {

// The caller holds a.mu for autoSt, saveAuto and setAuto.

// The state, loaded on first use: made with the mode on, window "3d" and onAt now, and
// saved at once when auto.json cannot be loaded; a window other than "since" reads "3d",
// a zero onAt reads now.
autoState& autoSt(App& a);
// Saves auto.json; failures are logged ("save auto: %v") and returned.
[[nodiscard]] Status saveAuto(App& a);
// saveAuto when the state holds changes not saved yet (a pass's marks); for shutdown.
void saveAutoIfChanged(App& a);
// saveAuto as a late save (app/store.h): the state copied now and counted saved; write it
// with runLateAuto, without a.mu.
LateSave lateSaveAuto(App& a);
// Runs a late save of lateSaveAuto; when it fails ("save auto: %v" logged) the state counts
// as changed again, so a later pass or the shutdown saves it, and it answers false. Takes
// a.mu itself.
bool runLateAuto(App& a, LateSave& s);
// The earliest receipt time a pass takes at t: t minus 72 h, or onAt when the window is
// "since" and onAt is later.
brinmar::Time cutoff(const autoState& s, const brinmar::Time& t);
// Switches the mode (onAt = now when it goes from off to on) and sets the window when it is
// "since" or "3d"; saves auto.json. A failed save puts the mode and window back.
[[nodiscard]] Status setAuto(App& a, bool on, std::string_view window);

// One pass over the recent mails with forms; at most one runs in the process, another
// caller gets busy at once. Without force it does nothing within 90 s of the last pass.
// Takes a.mu itself only around changes of state; the bridge is called without it. The
// pass's seen marks are written to auto.json once, when it ends (a card at once, by
// autoTake), so a process killed during a pass loses only that pass's marks; when that save
// fails the result is unsaved (the marks stay in memory for the next save).
AutoResult autoRun(App& a, bool force);
// Sets the mail's seen mark to now and result, in memory (the pass saves); takes a.mu itself.
void markSeen(App& a, const std::string& id, const std::string& result);
// Saves the mail's form attachments into a fresh "bkx-auto-" folder, takes them in as one
// batch and records the card (saving auto.json) when any document stays a form; the number
// kept. Fails with the folder's or the bridge's error. Takes a.mu itself where needed.
[[nodiscard]] Result<int> autoTake(App& a, const MailItem& m);

// Whether the subject, or a form attachment's name, reads like forms, or an attachment is
// a Word or Excel file.
bool mailLooksLikeForms(const MailItem& m);
// Whether the address (trimmed, any case) or its domain is in the agent set (agentDomains).
bool isAgentAddr(std::string_view addr, const std::vector<std::string>& set);
// Six hex digits of the text's 32-bit FNV-1a hash, lowest digit first.
std::string shortID(std::string_view text);
// The distinct non-empty kinds of the document's tables, in order, joined with ",".
std::string docKinds(const Doc& d);

}  // namespace brinmar::docs
