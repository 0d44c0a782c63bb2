/*
 * Turns uploaded bytes into mail records with a raw copy on disk, and maintains the stored list of
 * such records. An upload's parts pass through begin, data and close into a waiting batch; work
 * parses that batch on several threads and moves each temporary file to its final name before the
 * record enters kept. The list functions at the end change or copy the records held in App, and
 * those that change them also save files.json.
 */
#include "bridge/mail_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <set>

#include "bridge/eml_read.h"
#include "bridge/eml_write.h"
#include "bridge/mail_state.h"
#include "bridge/msg_read.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/words.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/names.h"
#include "platform/parallel.h"
#include "platform/text.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

std::atomic<size_t> partLimit{kMailPartMax};
std::atomic<size_t> totalLimit{kMailUploadMax};

bool asciiLowerOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Flushes a finished copy to disk before it is renamed into place.
Status syncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("write_fail", "open " + path);
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) return fail("write_fail", "sync " + path);
  return {};
}

}  // namespace

UploadLimits mailUploadLimits() { return {partLimit.load(), totalLimit.load()}; }

void setMailUploadLimitsForTest(UploadLimits l) {
  partLimit = l.part;
  totalLimit = l.total;
}

std::string mailFileExt(std::string_view name) { return asciiLower(fileExt(name)); }

std::string rawCopyExt(std::string_view ext) {
  // The lengths count the dot. Capitals are refused too, so ".EML" gives none unless it went
  // through mailFileExt first.
  if (ext.size() < 2 || ext.size() > 11 || ext[0] != '.') return "";
  if (!std::all_of(ext.begin() + 1, ext.end(), asciiLowerOrDigit)) return "";
  return std::string(ext);
}

Result<MailItem> readMailFile(std::string_view name, std::string_view bytes) {
  Result<MailItem> m = mailFileExt(name) == ".msg" ? ParseMSG(bytes) : ParseEML(bytes);
  if (!m) return m;
  // The id depends on the content alone: the same mail uploaded under two names gets one id, by
  // which addMailFiles keeps it once.
  m->id = "f:" + shortHash(bytes);
  m->source = "file";
  if (m->received.isZero()) m->received = now();
  return m;
}

MailUpload::MailUpload(std::string dir, size_t partMax) : dir_(std::move(dir)), partMax_(partMax) {}

MailUpload::~MailUpload() {
  // Never parses: files still waiting (no end or abort came) are dropped with the current one.
  std::error_code ec;
  if (!name_.empty()) {
    out_.close();
    fs::remove(tmp_, ec);
  }
  for (const Finished& f : batch_) fs::remove(f.tmp, ec);
}

void MailUpload::begin(std::string name) {
  close();
  // Checked only between parts, so the file that crosses a limit still joins its batch: with 15
  // MiB waiting, a file of 10 MiB is worked along with them.
  if (batch_.size() >= kUploadBatchFiles || batchBytes_ >= kUploadBatchBytes) work();
  if (name.empty()) return;
  name_ = std::move(name);
  bytes_.clear();
  writeFailed_ = false;
  tmp_ = (fs::path(dir_) / (".upload-" + randomToken() + ".part")).string();
  // Created exclusively, owner-only, before the first byte lands in it.
  const int fd = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    // name_ stays set, so close still queues the part and work lists it in bad at its place in the
    // upload.
    writeFailed_ = true;
    return;
  }
  ::close(fd);
  // Opens the file just created, which keeps its owner-only mode.
  out_.open(tmp_, std::ios::binary | std::ios::trunc);
  if (!out_) writeFailed_ = true;
}

void MailUpload::data(std::string_view chunk) {
  if (name_.empty() || writeFailed_) return;
  // Cannot wrap below zero, because bytes_ is not let past partMax_. With a limit of 10 and 8
  // bytes held, a chunk of 5 is cut to 2.
  const size_t room = partMax_ - bytes_.size();
  if (chunk.size() > room) chunk = chunk.substr(0, room);
  if (chunk.empty()) return;
  out_.write(chunk.data(), std::streamsize(chunk.size()));
  if (!out_) writeFailed_ = true;
  bytes_.append(chunk);
}

void MailUpload::close() {
  if (name_.empty()) return;
  out_.close();
  // Closing writes out what the stream still buffers, so a full disk may show only here.
  if (out_.fail()) writeFailed_ = true;
  batchBytes_ += bytes_.size();
  // Emptying name_ marks that no part is open, so a second close does nothing.
  batch_.push_back(Finished{.name = std::exchange(name_, {}),
                            .tmp = std::move(tmp_),
                            .bytes = std::exchange(bytes_, {}),
                            .writeFailed = writeFailed_});
}

void MailUpload::end() {
  close();
  work();
}

void MailUpload::work() {
  std::vector<Finished> batch = std::exchange(batch_, {});
  // The batch is now local, and each worker touches only its own element of it, so the workers
  // need no lock.
  batchBytes_ = 0;
  // Each file's record, or none when it is refused (its temporary file then removed).
  const auto one = [&](size_t i) -> std::optional<MailItem> {
    Finished& f = batch[i];
    std::error_code ec;
    if (f.writeFailed) {
      logf("inbox: import {}: {}", f.name, BErr{.code = "write_fail"}.text());
      fs::remove(f.tmp, ec);
      return std::nullopt;
    }
    Result<MailItem> m = readMailFile(f.name, f.bytes);
    // Frees the memory at once rather than when the whole batch is done; clear() could keep the
    // buffer.
    std::string().swap(f.bytes);  // the record holds what is needed of it
    if (!m) {
      fs::remove(f.tmp, ec);
      return std::nullopt;
    }
    // Drops the "f:" of the id and keeps the hash as the file name.
    const std::string dest =
        (fs::path(dir_) / (m->id.substr(2) + rawCopyExt(mailFileExt(f.name)))).string();
    Status st = syncFile(f.tmp);
    if (st) st = renameRetry(f.tmp, dest);
    if (!st) {
      // Without its raw copy the record could not be opened later.
      logf("inbox: import {}: {}", f.name, st.error().text());
      fs::remove(f.tmp, ec);
      return std::nullopt;
    }
    return std::move(*m);
  };
  // The whole batch is in memory already: every file may be worked ahead.
  eachInOrder(
      batch.size(), one,
      [&](size_t i, std::optional<MailItem>&& m) {
        // Results arrive one at a time in upload order, so kept and bad can be filled without a
        // lock.
        if (m) {
          kept.push_back(std::move(*m));
        } else {
          bad.push_back(batch[i].name);
        }
      },
      8, kUploadBatchFiles);
}

void MailUpload::abort() {
  if (!name_.empty()) {
    // With name_ empty, neither a later close nor the destructor takes up the dropped part.
    name_.clear();
    bytes_.clear();
    out_.close();
    std::error_code ec;
    fs::remove(tmp_, ec);
  }
  work();
}

Result<int> addMailFiles(App& a, const std::vector<MailItem>& items) {
  std::set<std::string, std::less<>> ids;
  for (const MailItem& m : mailOf(a).files) ids.insert(m.id);
  int added = 0;
  for (const MailItem& m : items) {
    // Skips ids already stored as well as repeats within items.
    if (!ids.insert(m.id).second) continue;
    mailOf(a).files.push_back(m);
    ++added;
  }
  // Nothing new means no change notice and no write to disk.
  if (added == 0) return 0;
  mailOf(a).mailChanged();
  if (auto st = a.save("files.json"); !st) return std::unexpected(st.error());
  return added;
}

Status removeMailFiles(App& a, std::string_view remove) {
  if (remove.empty()) return {};
  if (remove == "*") {
    mailOf(a).files.clear();
  } else {
    // An id that matches nothing still leads to the save below.
    std::erase_if(mailOf(a).files, [&](const MailItem& m) { return m.id == remove; });
  }
  mailOf(a).mailChanged();
  return a.save("files.json");
}

std::vector<MailItem> mailFileList(const App& a) {
  std::vector<MailItem> out;
  out.reserve(mailOf(a).files.size());
  for (const MailItem& f : mailOf(a).files) {
    // Works on a copy, so the stored record keeps its body and its uncut texts.
    MailItem m = f;
    m.body.clear();
    m.subject = listCut(m.subject);
    m.senderName = listCut(m.senderName);
    for (std::string& n : m.attach) n = listCut(n);
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace brinmar
