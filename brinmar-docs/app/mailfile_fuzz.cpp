// Fuzz target: any bytes as a mail file or a taken file. The first byte chooses the reader:
// 0 the .eml reader, 1 the .msg reader, 2 unpacking (as "x.zip"), 3 unpacking (as "x.msg").
// Each must give its own error codes or a result within the budget, never a crash or hang.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/intake.h"
#include "app/mailfile.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

bool oneOf(std::string_view code, std::initializer_list<std::string_view> codes) {
  for (std::string_view c : codes)
    if (code == c) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brinmar::docs;
  if (size == 0) return 0;
  const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
    case 1: {
      auto m = data[0] % 4 == 0 ? parseEMLFull(in) : parseMSGFull(in);
      if (!m) {
        require(oneOf(m.error().code, {"eml_bad", "msg_bad"}));
        return 0;
      }
      for (const mailAtt& a : m->atts) {
        require(!a.name.empty());
        require(a.data.size() <= kMailPartLimit);
        require(!a.err || (a.data.empty() && oneOf(a.err->code, {"too_big", "bad_file"})));
      }
      return 0;
    }
    default: {
      expandLim lim{.bytes = 8 << 20, .files = 50};
      auto items = expandB(data[0] % 4 == 2 ? "x.zip" : "x.msg", in, nullptr, 0, lim);
      if (!items) {
        require(oneOf(items.error().code,
                      {"no_forms", "zip_password", "too_big", "bad_file", "eml_bad", "msg_bad"}));
        return 0;
      }
      require(lim.files >= 0 && lim.bytes >= 0);
      for (const inItem& it : *items) require(!it.err || it.data.empty());
      return 0;
    }
  }
}
