#pragma once
// Address lists as people type them: finding, cleaning and comparing mail addresses.

#include <string>
#include <string_view>
#include <vector>

#include "platform/mail_file.h"
#include "platform/regex.h"

namespace brinmar {

// Each element trimmed; "Name <a@b>" and other single mailboxes (valid UTF-8, read by
// parseAddress) reduced to the bare address, anything else kept as typed; empties dropped;
// duplicates (ignoring case) dropped, the first kept. Never fails; may be empty.
std::vector<std::string> cleanAddrs(const std::vector<std::string>& list);
// The lower-cased text after the last "@"; empty without one.
std::string domainOf(std::string_view addr);

}  // namespace brinmar
