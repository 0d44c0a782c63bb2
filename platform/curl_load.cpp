// The libcurl functions the program calls, each forwarding to libcurl loaded on the first call:
// every start loaded and relocated the library and the twenty it alone pulls in before main,
// and only network calls need them. When it cannot be loaded every call fails as libcurl's own
// would on a lack of memory (a null handle, CURLE_FAILED_INIT).

// The type-checking macros of curl.h would rename the definitions below.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <type_traits>

namespace {

struct CurlApi {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  void (*free)(void*);
  CURLSH* (*share_init)();
  CURLSHcode (*share_cleanup)(CURLSH*);
  CURLSHcode (*share_setopt)(CURLSH*, CURLSHoption, ...);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  CURLU* (*url)();
  void (*url_cleanup)(CURLU*);
  CURLUcode (*url_get)(CURLU*, CURLUPart, char**, unsigned int);
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
  const char* (*url_strerror)(CURLUcode);
};

// The loaded library's functions, or null when it or one of them is missing. Loaded once.
const CurlApi* curlApi() {
  static const CurlApi* const api = []() -> const CurlApi* {
    void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static CurlApi a;
    bool all = true;
    const auto take = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
      all = all && fn != nullptr;
    };
    take(a.global_init, "curl_global_init");
    take(a.easy_init, "curl_easy_init");
    take(a.easy_cleanup, "curl_easy_cleanup");
    take(a.easy_perform, "curl_easy_perform");
    take(a.easy_setopt, "curl_easy_setopt");
    take(a.easy_getinfo, "curl_easy_getinfo");
    take(a.easy_strerror, "curl_easy_strerror");
    take(a.free, "curl_free");
    take(a.share_init, "curl_share_init");
    take(a.share_cleanup, "curl_share_cleanup");
    take(a.share_setopt, "curl_share_setopt");
    take(a.slist_append, "curl_slist_append");
    take(a.slist_free_all, "curl_slist_free_all");
    take(a.url, "curl_url");
    take(a.url_cleanup, "curl_url_cleanup");
    take(a.url_get, "curl_url_get");
    take(a.url_set, "curl_url_set");
    take(a.url_strerror, "curl_url_strerror");
    return all ? &a : nullptr;
  }();
  return api;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
  const CurlApi* a = curlApi();
  return a ? a->global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
  const CurlApi* a = curlApi();
  return a ? a->easy_init() : nullptr;
}

void curl_easy_cleanup(CURL* c) {
  if (c) curlApi()->easy_cleanup(c);  // a handle was made, so the library is there
}

CURLcode curl_easy_perform(CURL* c) {
  const CurlApi* a = curlApi();
  return a ? a->easy_perform(c) : CURLE_FAILED_INIT;
}

// The one argument is read as the kind the option's number gives, as libcurl reads it.
CURLcode curl_easy_setopt(CURL* c, CURLoption opt, ...) {
  const CurlApi* a = curlApi();
  if (!a) return CURLE_FAILED_INIT;
  va_list ap;
  va_start(ap, opt);
  CURLcode rc;
  if (opt < CURLOPTTYPE_OBJECTPOINT) {
    rc = a->easy_setopt(c, opt, va_arg(ap, long));
  } else if (opt < CURLOPTTYPE_FUNCTIONPOINT) {
    rc = a->easy_setopt(c, opt, va_arg(ap, void*));
  } else if (opt < CURLOPTTYPE_OFF_T) {
    rc = a->easy_setopt(c, opt, va_arg(ap, void (*)()));
  } else if (opt < CURLOPTTYPE_BLOB) {
    rc = a->easy_setopt(c, opt, va_arg(ap, curl_off_t));
  } else {
    rc = a->easy_setopt(c, opt, va_arg(ap, void*));
  }
  va_end(ap);
  return rc;
}

// Every piece of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* c, CURLINFO info, ...) {
  const CurlApi* a = curlApi();
  if (!a) return CURLE_FAILED_INIT;
  va_list ap;
  va_start(ap, info);
  const CURLcode rc = a->easy_getinfo(c, info, va_arg(ap, void*));
  va_end(ap);
  return rc;
}

const char* curl_easy_strerror(CURLcode rc) {
  const CurlApi* a = curlApi();
  return a ? a->easy_strerror(rc) : "libcurl could not be loaded";
}

void curl_free(void* p) {
  if (p) curlApi()->free(p);
}

CURLSH* curl_share_init() {
  const CurlApi* a = curlApi();
  return a ? a->share_init() : nullptr;
}

CURLSHcode curl_share_cleanup(CURLSH* sh) {
  return sh ? curlApi()->share_cleanup(sh) : CURLSHE_INVALID;
}

// CURLSHOPT_SHARE and _UNSHARE take an int, the lock functions a function, the rest a pointer.
CURLSHcode curl_share_setopt(CURLSH* sh, CURLSHoption opt, ...) {
  const CurlApi* a = curlApi();
  if (!a) return CURLSHE_NOT_BUILT_IN;
  va_list ap;
  va_start(ap, opt);
  CURLSHcode rc;
  if (opt == CURLSHOPT_SHARE || opt == CURLSHOPT_UNSHARE) {
    rc = a->share_setopt(sh, opt, va_arg(ap, int));
  } else if (opt == CURLSHOPT_LOCKFUNC || opt == CURLSHOPT_UNLOCKFUNC) {
    rc = a->share_setopt(sh, opt, va_arg(ap, void (*)()));
  } else {
    rc = a->share_setopt(sh, opt, va_arg(ap, void*));
  }
  va_end(ap);
  return rc;
}

curl_slist* curl_slist_append(curl_slist* list, const char* s) {
  const CurlApi* a = curlApi();
  return a ? a->slist_append(list, s) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (list) curlApi()->slist_free_all(list);
}

CURLU* curl_url() {
  const CurlApi* a = curlApi();
  return a ? a->url() : nullptr;
}

void curl_url_cleanup(CURLU* u) {
  if (u) curlApi()->url_cleanup(u);
}

CURLUcode curl_url_get(CURLU* u, CURLUPart what, char** part, unsigned int flags) {
  const CurlApi* a = curlApi();
  return a ? a->url_get(u, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_set(CURLU* u, CURLUPart what, const char* part, unsigned int flags) {
  const CurlApi* a = curlApi();
  return a ? a->url_set(u, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

const char* curl_url_strerror(CURLUcode rc) {
  const CurlApi* a = curlApi();
  return a ? a->url_strerror(rc) : "libcurl could not be loaded";
}

}  // extern "C"
