// The TLS library's set-up, left to the first TLS connection. The HTTP library's shared object
// asks for it while the shared objects are initialised, before main (its error strings, the
// configuration file, the ciphers), though the local server speaks plain HTTP and only network
// calls make TLS connections. This definition comes before the TLS library's in the lookup order
// (the link keeps it, see CMakeLists.txt): that early call is only noted, and its options are
// added to the first call after it, which the TLS library makes itself before its first context
// (SSL_CTX_new) and libcurl at its own set-up. The library runs each part of its set-up once,
// whichever thread asks first.

#include <dlfcn.h>
#include <openssl/ssl.h>

#include <atomic>
#include <cstdint>

namespace {

// False while the shared objects' initialisers run: the program's own come after them.
constinit std::atomic<bool> programInit{false};
// The options asked for before that.
constinit std::atomic<uint64_t> early{0};

[[gnu::constructor]] void programInitStarts() { programInit.store(true); }

using InitFn = int (*)(uint64_t, const OPENSSL_INIT_SETTINGS*);

InitFn tlsInit() {
  static const InitFn fn = reinterpret_cast<InitFn>(::dlsym(RTLD_NEXT, "OPENSSL_init_ssl"));
  return fn;
}

}  // namespace

extern "C" int OPENSSL_init_ssl(uint64_t opts, const OPENSSL_INIT_SETTINGS* settings) {
  if (!programInit.load()) {
    early.fetch_or(opts);
    return 1;
  }
  const InitFn fn = tlsInit();
  return fn ? fn(opts | early.load(), settings) : 0;  // 0: the set-up failed, as the library says
}
