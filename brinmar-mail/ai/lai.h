#pragma once
// What the local document index reads: its file extensions and the ship folders it walks.

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brinmar {

// The extensions the index reads, lower case with the dot. Written only at start.
extern std::set<std::string, std::less<>> laiExts;
// Whether a file's extension (any case, with the dot) is one the index reads.
bool laiReads(std::string_view ext);

// The registered ship folders as (id, path), in the store's order; loads the store on the
// first call and holds its lock only while copying. Replaceable as a whole (tests).
extern std::function<std::vector<std::pair<std::string, std::string>>()> laiFolders;

}  // namespace brinmar
