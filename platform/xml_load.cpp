// htmlEntityLookup, the one libxml2 function the program calls, forwarding to libxml2 loaded on
// its first call: every start loaded and relocated the library, and the compression library it
// alone pulls in, before main, for the named references of a mail's HTML. When it cannot be
// loaded no name is known (null), as for a name the library does not hold.

#include <dlfcn.h>
#include <libxml/HTMLparser.h>

extern "C" const htmlEntityDesc* htmlEntityLookup(const xmlChar* name) {
  using Lookup = const htmlEntityDesc* (*)(const xmlChar*);
  static const Lookup lookup = []() -> Lookup {
    void* lib = ::dlopen("libxml2.so.2", RTLD_NOW | RTLD_LOCAL);
    return lib ? reinterpret_cast<Lookup>(::dlsym(lib, "htmlEntityLookup")) : nullptr;
  }();
  return lookup ? lookup(name) : nullptr;
}
