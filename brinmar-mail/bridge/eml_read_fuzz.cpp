// Fuzz target: any bytes as an .eml file. The reader must give a mail of valid
// UTF-8 within its bounds, or "eml_bad", and the routes must be able to send it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "bridge/eml_read.h"
#include "platform/json.h"
#include "platform/text.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<int64_t> sizes;
  auto m = brinmar::ParseEMLSized(in, &sizes);
  if (!m) {
    require(m.error().code == "eml_bad");
    return 0;
  }
  for (const std::string* s :
       {&m->subject, &m->senderName, &m->senderAddr, &m->to, &m->cc, &m->body, &m->messageId})
    require(brinmar::validUTF8(*s));
  for (const std::string& a : m->attach) require(brinmar::validUTF8(a));
  require(brinmar::runeCount(m->body) <= 20000);
  require(m->size == int64_t(size) && m->folder == "file" && m->source == "file");
  require(sizes.size() == m->attach.size());
  for (int64_t n : sizes) require(n >= 0 && n <= int64_t(size));
  require(m->importance == 1 || m->importance == 2);
  require(!brinmar::jsonText(brinmar::Json(*m)).empty());
  return 0;
}
