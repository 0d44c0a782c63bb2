#pragma once
// The ship's own reports among the sent mail: the subjects that name one and the voyage number
// they give.

#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "platform/regex.h"

namespace brinmar {

// A subject naming an own noon, departure or arrival report.
extern const Regex reOwnReport;

// The voyage number, in capitals, of the newest own noon, departure or arrival report
// mail whose subject or body names one holding a digit; empty when none does.
std::string voyFromSent(const std::vector<MailItem>& sent);

}  // namespace brinmar
