#pragma once
// The mail files the user drops on the inbox: the upload, reading each file, and the list of
// imported mails.

#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct App;

// Limits of one inbox upload: each file is cut at kMailPartMax bytes; a body
// whose files add up to more than kMailUploadMax, or that has more than kMailUploadParts
// parts, is refused.
inline constexpr size_t kMailPartMax = size_t(64) << 20;
inline constexpr size_t kMailUploadMax = size_t(256) << 20;
inline constexpr size_t kMailUploadParts = 1000;
struct UploadLimits {
  size_t part = kMailPartMax;
  size_t total = kMailUploadMax;
};
UploadLimits mailUploadLimits();
// Tests: smaller limits; UploadLimits{} restores them.
void setMailUploadLimitsForTest(UploadLimits l);

// The lower-cased extension of an uploaded name with its dot (".eml"); empty
// when there is no dot or a slash or backslash follows the last one.
std::string mailFileExt(std::string_view name);
// The extension the raw copy keeps: `ext` when it is "." and 1 to 10 of a-z, 0-9;
// otherwise none, so an uploaded name can never steer where the copy lands.
std::string rawCopyExt(std::string_view ext);

// One uploaded mail file as its record: read by the .msg reader for ".msg", else
// the .eml reader; id "f:" + shortHash(bytes), source "file", received the mail's
// date or now(). Fails with the reader's error.
[[nodiscard]] Result<MailItem> readMailFile(std::string_view name, std::string_view bytes);

// Takes an upload's files one part at a time, each written to a temporary file in
// `dir` as it arrives and kept in memory beside it. Finished files wait in a batch of
// at most kUploadBatchFiles files and kUploadBatchBytes bytes, so no whole upload is
// held in memory; a full batch is parsed, hashed and flushed to disk on the worker
// threads, each file kept under its final name "<16 hex><ext>" (0600); a file the
// reader refuses, or whose raw copy cannot be written, is named in `bad` and gives no
// record.
class MailUpload {
 public:
  static constexpr size_t kUploadBatchFiles = 64;
  static constexpr size_t kUploadBatchBytes = size_t(16) << 20;

  explicit MailUpload(std::string dir, size_t partMax = kMailPartMax);
  ~MailUpload();
  MailUpload(const MailUpload&) = delete;
  MailUpload& operator=(const MailUpload&) = delete;

  // Starts a part (finishing the one before); a part without a file name is skipped.
  void begin(std::string name);
  // More bytes of the current part; those past partMax are dropped.
  void data(std::string_view chunk);
  // Finishes the current part and every file waiting: kept and bad are then complete.
  void end();
  // Drops the current part unread (the body broke off) and finishes the files before it.
  // Without end or abort, the files still waiting are dropped unread with the upload.
  void abort();

  std::vector<MailItem> kept;    // in upload order
  std::vector<std::string> bad;  // file names, in upload order

 private:
  struct Finished {
    std::string name, tmp, bytes;
    bool writeFailed = false;
  };
  void close();  // the current part into the batch
  void work();   // the batch into kept and bad

  std::string dir_;
  size_t partMax_;
  std::string name_;   // of the current part; empty: no part or skipped
  std::string tmp_;    // its temporary file
  std::string bytes_;  // what of it arrived
  std::ofstream out_;
  bool writeFailed_ = false;
  std::vector<Finished> batch_;
  size_t batchBytes_ = 0;
};

// Appends each record whose id is not yet in a.files (records of this call
// count) and saves files.json when one was added; the number added. The caller
// holds a.mu. Fails as the save of files.json failed.
[[nodiscard]] Result<int> addMailFiles(App& a, const std::vector<MailItem>& items);
// Drops the record with id `remove` ("*": all) and saves files.json; an empty
// `remove` changes nothing. The raw copies stay. The caller holds a.mu. Fails as
// the save failed.
[[nodiscard]] Status removeMailFiles(App& a, std::string_view remove);
// The imported mail list in stored order with every body left out. The caller
// holds a.mu.
std::vector<MailItem> mailFileList(const App& a);

}  // namespace brinmar
