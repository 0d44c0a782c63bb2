#pragma once
// Files packed into the executable at build time (the web folder and the browser packages'
// files, see cmake/packed_files.cmake), read from memory. Immutable: safe from any thread.

#include <optional>
#include <string_view>
#include <vector>

namespace brinmar {

// The bytes of the packed file at `path` ("web/core.js"); none for an unknown path, a folder
// or a path with an empty segment.
std::optional<std::string_view> packedFile(std::string_view path);

// Whether `path` is a folder of packed files ("web/fonts"): some file lies below it.
bool packedDir(std::string_view path);

// Every packed path, sorted.
std::vector<std::string_view> packedNames();

}  // namespace brinmar
