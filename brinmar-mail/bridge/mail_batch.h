#pragma once
// Many mail files read at once: each file read, hashed and parsed on the process's worker
// threads, the results handed back one at a time in the order of the files.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "platform/result.h"

namespace brinmar {

// One file as the readers read it.
struct MailFileRead {
  Result<MailItem> item;  // the reader's record (no id), or the read's or the reader's error
  std::string hash;       // shortHash of the bytes read; empty when the file could not be read
  std::vector<int64_t> attachSizes;  // with MailBatch::sizes, as ParseEMLSized gives them
};

struct MailBatch {
  // A file longer than this is not parsed (nor read, when its size tells it): its item is
  // "too_large", its hash empty.
  size_t maxBytes = std::numeric_limits<size_t>::max();
  bool sizes = false;  // fill attachSizes
  size_t threads = 4;  // at most; one reads the files on the calling thread alone
  // Results worked ahead of the one handed over, at most: enough that a thread the system
  // stops for a while on a loaded machine does not stop the others.
  size_t window = 256;
};

// Reads the file names[i] in `dir` (names[i] itself when dir is empty; the .msg reader for a
// name ending in ".msg", case ignored, else the .eml reader) and calls take(i, read) for each
// i in order, one call at a time, on one of the working threads. At once it holds at most
// `threads` files' bytes and window + threads records.
void readMailFiles(const std::string& dir, const std::vector<std::string>& names,
                   const MailBatch& b, const std::function<void(size_t, MailFileRead&&)>& take);

}  // namespace brinmar
