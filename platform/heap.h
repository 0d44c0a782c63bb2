#pragma once
// How the process's heap gives memory back to the system.

namespace brinmar {

// Keeps freed heap memory for the next request instead of handing it back at once: blocks up to
// 32 MiB come from the heap, and a heap's free top is given back only beyond 64 MiB. Call once,
// first thing in main.
void keepFreedMemory();

}  // namespace brinmar
