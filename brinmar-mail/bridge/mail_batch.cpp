/*
 * Reads and parses a list of mail files on several threads and hands the results over in list
 * order. Each worker turns one path into a self-contained record or error, so the workers share
 * only the settings and the names, which they do not change.
 */
#include "bridge/mail_batch.h"

#include <filesystem>

#include "bridge/eml_read.h"
#include "bridge/msg_read.h"
#include "platform/files.h"
#include "platform/mail_file.h"
#include "platform/parallel.h"
#include "platform/text.h"

namespace brinmar {
namespace {

bool msgName(std::string_view path) {
  return path.size() >= 4 && asciiLower(path.substr(path.size() - 4)) == ".msg";
}

MailFileRead readOne(const std::string& path, const MailBatch& b) {
  // A placeholder error, replaced on each path through the function.
  MailFileRead r{.item = std::unexpected(BErr{})};
  const bool limited = b.maxBytes != std::numeric_limits<size_t>::max();
  std::error_code ec;
  // On failure file_size returns the largest value, which would pass for too large; testing ec
  // afterwards sends a missing file on to readFile for its real error.
  if (limited && std::filesystem::file_size(path, ec) > b.maxBytes && !ec) {
    r.item = fail("too_large", path);  // not read at all
    return r;
  }
  // One byte past the limit tells a file that grew meanwhile.
  Result<std::string> bytes = readFile(path, limited ? b.maxBytes + 1 : b.maxBytes);
  if (!bytes) {
    r.item = std::unexpected(bytes.error());
    return r;
  }
  if (bytes->size() > b.maxBytes) {
    r.item = fail("too_large", path);
    return r;
  }
  std::vector<int64_t>* sizes = b.sizes ? &r.attachSizes : nullptr;
  r.item = msgName(path) ? ParseMSGSized(*bytes, sizes) : ParseEMLSized(*bytes, sizes);
  r.hash = shortHash(*bytes);
  return r;
}

}  // namespace

void readMailFiles(const std::string& dir, const std::vector<std::string>& names,
                   const MailBatch& b, const std::function<void(size_t, MailFileRead&&)>& take) {
  eachInOrder(
      names.size(),
      [&](size_t i) {
        return readOne(dir.empty() ? names[i] : (std::filesystem::path(dir) / names[i]).string(),
                       b);
      },
      [&](size_t i, MailFileRead&& r) { take(i, std::move(r)); }, b.threads, b.window);
}

}  // namespace brinmar
