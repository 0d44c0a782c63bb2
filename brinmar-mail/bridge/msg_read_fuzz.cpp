// Fuzz target: any bytes as an Outlook .msg file. The reader must give a mail
// of valid UTF-8 within its bounds, or "msg_bad", and never crash.

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "bridge/msg_read.h"
#include "platform/json.h"
#include "platform/text.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

// The compound-file reader warns on standard error about every damaged entry.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<int64_t> sizes;
  auto m = brinmar::ParseMSGSized(in, &sizes);
  if (!m) {
    require(m.error().code == "msg_bad" && !m.error().detail.empty());
    return 0;
  }
  for (const std::string* s :
       {&m->subject, &m->senderName, &m->senderAddr, &m->to, &m->cc, &m->body, &m->messageId})
    require(brinmar::validUTF8(*s));
  for (const std::string& a : m->attach) require(brinmar::validUTF8(a) && !a.empty());
  require(brinmar::runeCount(m->body) <= 20000);
  require(m->size == int64_t(size) && m->folder == "file" && m->source == "file");
  require(sizes.size() == m->attach.size());
  for (int64_t n : sizes) require(n >= 0);
  require(!brinmar::jsonText(brinmar::Json(*m)).empty());
  return 0;
}
