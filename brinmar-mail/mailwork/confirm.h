#pragma once
// Replies and packs that close tasks: tasks marked done through a draft become "sent" once
// the sent items hold the reply; the pre-arrival tasks and the pack time of a port call.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mailwork/mailwork.h"
#include "platform/time.h"
#include "reports/portcall.h"

namespace brinmar {

struct App;

// The subject without reply and forward prefixes, lower-cased, each run of characters
// that are neither letters nor digits one blank, trimmed.
std::string normSubj(std::string_view subject);
// Whether any address of `addrs` (trimmed, lower-cased, not empty) occurs in `line`.
bool addrOverlap(std::string_view line, const std::vector<std::string>& addrs);

// The functions below run with a.mu held.
// Turns each task done "draft" with a subject into "sent" (with sentAt) when a sent item
// received at most 10 minutes before the marking has its subject and, when the task
// recorded recipients, is addressed to one of them; saves tasks.json once. Whether any
// task changed. Runs after each successful mail scan.
bool confirmSent(App& a);
// The open tasks that ask for pre-arrival documents, in order.
std::vector<Task> prearrivalTasks(App& a, const std::vector<Task>& tasks);
// Stamps "pack" (now, RFC 3339 in UTC) on the current port call and saves
// portcalls.json; nothing without a current call. Fails with "write_fail", the stamp put
// back.
[[nodiscard]] Status markPackSent(App& a);
// The time the call's pre-arrival pack was last sent; none without a readable stamp.
std::optional<Time> packSentAt(const PortCall* call);

}  // namespace brinmar
