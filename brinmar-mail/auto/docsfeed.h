#pragma once
// The data feed for the documents module (docsfeed.json): the voyage and engine-room figures
// its forms ask for, each with its time and where it comes from.

#include <map>
#include <string>

#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

struct App;

// One fed value: the text a form shows (never empty), the moment it describes, its source.
struct feedVal {
  std::string v;
  Time at;
  std::string from;  // left out of the JSON when empty
};
void to_json(Json& j, const feedVal& f);

// The feed's keys and values at the clock's now: voyage.eta, rob.*, arr.rob.* and the oily
// residue tanks (waste.*), each left out when its source is missing. Changes nothing. The
// caller holds a.mu.
std::map<std::string, feedVal> docsFeed(App& a);

// The file's bytes: {"vals": …, "version": 1}, two-space indent, no trailing newline.
std::string docsFeedBytes(const std::map<std::string, feedVal>& vals);

// Rewrites docsfeed.json (through "docsfeed.json.tmp" and a rename) when its content changed;
// a failure is logged "docsfeed: …" and the next call writes again. The caller holds a.mu.
void writeDocsFeed(App& a);

}  // namespace brinmar
