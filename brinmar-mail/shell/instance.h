#pragma once
// One process per data folder: the hand-over to a running instance, the launch
// key, instance.json and the lock on the data folder.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace brinmar {

// Reads BRINMAR_LAUNCH_KEY and removes it from the environment, so no helper
// process started later inherits it. Call first thing, before any thread.
std::string takeLaunchKeyEnv();

// The launch key of this run: the updater's (`fromEnv`) under -updated when it
// has at least 32 characters, else a new RandomKey.
std::string takeLaunchKey(bool updated, std::string_view fromEnv);

// Asks the instance named by <dir>/instance.json to show its window: POST /api/focus
// with its token, 3 s at most. True only for a 200 reply; a missing, unreadable or bad
// file, port 0, a refused connection, a time-out or another status are false (the
// caller starts normally).
bool tryExisting(const std::string& dir);

// instance.json of the data folder: {"port":P,"token":T}, compact, 0600. Errors ignored.
void writeInstance(const std::string& dir, int port, const std::string& token);
void removeInstance(const std::string& dir);

// An exclusive lock on <dir>/instance.lock for the life of the object, so two
// processes never write the same data files.
class DataLock {
 public:
  DataLock() = default;
  ~DataLock();
  DataLock(const DataLock&) = delete;
  DataLock& operator=(const DataLock&) = delete;
  // Takes the lock without waiting. Fails with "data_locked" when another
  // process holds it, "lock_fail" when the file cannot be opened.
  [[nodiscard]] Status take(const std::string& dir);
  void release();

 private:
  int fd_ = -1;
};

}  // namespace brinmar
