#include "platform/plugin.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace brinmar {
namespace {

std::string errnoReason(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

Result<void*> loadEmbeddedLib(std::string_view name, std::string_view image) {
  if (image.empty()) return fail("lib_load", std::string(name) + ": not built into the program");
  const int fd = ::memfd_create(std::string(name).c_str(), MFD_CLOEXEC);
  if (fd < 0) return fail("lib_load", errnoReason("memfd_create"));
  for (size_t done = 0; done < image.size();) {
    const ssize_t n = ::write(fd, image.data() + done, image.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      auto why = errnoReason("write");
      ::close(fd);
      return fail("lib_load", why);
    }
    done += size_t(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  // The descriptor stays open as long as the library is loaded (for good): the loader knows an
  // object by its path, so a later load through the same descriptor number would be answered
  // with this library.
  void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = ::dlerror();
    ::close(fd);
    return fail("lib_load", std::string(name) + ": " + (why ? why : "dlopen failed"));
  }
  return lib;
}

Result<void*> embeddedSymbol(void* lib, const char* symbol) {
  ::dlerror();
  void* p = ::dlsym(lib, symbol);
  if (!p) return fail("lib_load", std::string(symbol) + " missing");
  return p;
}

}  // namespace brinmar
