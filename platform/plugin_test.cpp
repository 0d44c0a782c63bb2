#include "platform/plugin.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "platform/files.h"

namespace brinmar {
namespace {

// A real shared object loaded from its bytes answers its functions, each load its own copy; a
// missing symbol and bytes that are no shared object fail "lib_load" with a reason, as does a
// program built without the object.
TEST(EmbeddedLib, LoadsFromBytesAndFailsWithAReason) {
  Dl_info info{};
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&::zlibVersion), &info), 0);
  auto image = readFile(info.dli_fname);
  ASSERT_TRUE(image) << info.dli_fname;
  auto lib = loadEmbeddedLib("zlib-copy", *image);
  ASSERT_TRUE(lib) << lib.error().text();
  auto fn = embeddedSymbol(*lib, "zlibVersion");
  ASSERT_TRUE(fn) << fn.error().text();
  EXPECT_STREQ(reinterpret_cast<const char* (*)()>(*fn)(), ::zlibVersion());

  // A second load is a library of its own, not the first one answered again.
  auto again = loadEmbeddedLib("zlib-again", *image);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_NE(*again, *lib);

  auto missing = embeddedSymbol(*lib, "noSuchFunction");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "lib_load");
  EXPECT_NE(missing.error().detail.find("noSuchFunction"), std::string::npos);

  for (const std::string& bytes : {std::string(), std::string("\x7f"
                                                              "ELF but nothing more")}) {
    auto bad = loadEmbeddedLib("broken", bytes);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code, "lib_load");
    EXPECT_NE(bad.error().detail.find("broken"), std::string::npos) << bad.error().detail;
  }
}

}  // namespace
}  // namespace brinmar
