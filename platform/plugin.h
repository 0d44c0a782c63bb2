#pragma once
// Shared objects the program carries inside itself, loaded from memory on first use.

#include <string_view>

#include "platform/result.h"

namespace brinmar {

// Loads the shared object `image` (its whole file) through an anonymous memory file named
// `name`: its symbols stay local to it, and it resolves its own undefined ones against the
// program and the libraries loaded so far. It is never unloaded, and its memory file's
// descriptor (close-on-exec) stays open. Fails "lib_load" with the system's or the loader's
// reason.
[[nodiscard]] Result<void*> loadEmbeddedLib(std::string_view name, std::string_view image);

// The address of `symbol` in a library loadEmbeddedLib answered; fails "lib_load" when it has
// none.
[[nodiscard]] Result<void*> embeddedSymbol(void* lib, const char* symbol);

}  // namespace brinmar
