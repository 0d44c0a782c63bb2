#pragma once
// The server's web-source state: the one driven browser and the tables read and held until
// the user decides on them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sources/src_driver.h"

namespace brinmar {

struct server;

// The driven browser, made once on first use (BRINMAR_BROWSER or an installed one, profile
// "sources-browser" of the data folder) and never replaced. Takes s.src.pmu.
std::shared_ptr<srcDriver> srcDriverOf(server& s);
// Ends the driven browser, if one was made, as the program ends. Takes s.src.pmu briefly.
void srcEndBrowser(server& s);
// Holds the tables under a new key; at most 8 sets, the oldest dropped. Takes s.src.pmu.
std::string srcKeep(server& s, std::vector<srcTable> tables);
// The held table at `index` of the set `key`; none when either is gone. Takes s.src.pmu.
std::optional<srcTable> srcPending(server& s, const std::string& key, int64_t index);

}  // namespace brinmar
