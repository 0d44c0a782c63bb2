#pragma once
// Profile detection from the ship's sent mail: its helpers that the set-up automation shares.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brinmar {

// Candidates and how often each was seen.
struct Counter {
  std::map<std::string, int> n;
  void add(const std::string& key, int by = 1) { n[key] += by; }
  // The highest count; equal counts go to the candidate first in byte order. "" and 0 when empty.
  std::pair<std::string, int> top() const;
};

// 98 well-known port names, in the order they are tried (one is listed twice).
extern const std::vector<std::string_view> knownPorts;

bool validIMO(std::string_view s);
// The first of the known ports in the text, else the word after "ETA"; "" when none.
std::string findPort(std::string_view subject);
// The lines under the last closing line of the cleaned body (at most 8), or "".
std::string signatureBlock(std::string_view body);
// The first label of a mail domain in title case, "-" and "_" as blanks.
std::string orgName(std::string_view domain);
// (display name, address) of each part of a To or Cc line that holds an address.
std::vector<std::pair<std::string, std::string>> splitAddrList(std::string_view line);

}  // namespace brinmar
