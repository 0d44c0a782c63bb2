#pragma once
// Tests: a scope in which no new thread can start.

#include <pthread.h>

#include <cstddef>

namespace brinmar {

// While it lives no new thread can start: the default stack is far larger than memory.
class NoNewThreads {
 public:
  NoNewThreads() {
    pthread_getattr_default_np(&old_);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, size_t(1) << 44);
    pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
  }
  NoNewThreads(const NoNewThreads&) = delete;
  NoNewThreads& operator=(const NoNewThreads&) = delete;
  ~NoNewThreads() {
    pthread_setattr_default_np(&old_);
    pthread_attr_destroy(&old_);
  }

 private:
  pthread_attr_t old_;
};

}  // namespace brinmar
