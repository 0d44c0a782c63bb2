#include "platform/heap.h"

#include <malloc.h>

namespace brinmar {

// With glibc's defaults, the tens of MB that opening a large form takes are trimmed from the heap
// or unmapped when it is freed, and every page of them is faulted in again by the next open.
void keepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace brinmar
