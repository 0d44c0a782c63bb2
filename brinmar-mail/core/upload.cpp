#include "core/upload.h"

#include <fmt/format.h>

#include "platform/mux.h"
#include "platform/text.h"

namespace brinmar {

Result<Upload> readUpload(const httplib::Request& req) {
  const httplib::ContentReader* body = postBody();
  if (!body || !req.is_multipart_form_data() ||
      req.get_header_value("Content-Type").find("boundary=") == std::string::npos)
    return fail("bad_request");
  Upload up;
  enum class Part { skip, file, field } part = Part::skip;
  bool haveFile = false, tooLarge = false;
  std::string fieldName, fieldText;
  size_t total = 0;
  const auto endPart = [&] {
    if (part == Part::field) up.fields[fieldName] = std::move(fieldText);
    fieldText.clear();
    part = Part::skip;
  };
  const bool ok = (*body)(
      [&](const httplib::MultipartFormData& p) {
        endPart();
        if (!p.filename.empty()) {
          if (!haveFile) {
            haveFile = true;
            up.name = p.filename;
            part = Part::file;
          }
        } else if (!p.name.empty()) {
          fieldName = p.name;
          part = Part::field;
        }
        return true;
      },
      [&](const char* data, size_t n) {
        // Past the bound the rest is read and dropped, so the connection stays usable.
        total += n;
        if (total > kEngUploadLimit) tooLarge = true;
        if (tooLarge) return true;
        if (part == Part::file) up.data.append(data, n);
        if (part == Part::field) fieldText.append(data, n);
        return true;
      });
  if (tooLarge)
    return fail("too_large",
                fmt::format("an upload exceeds {}", humanSize(int64_t(kEngUploadLimit))));
  if (!ok) return fail("bad_request", "the upload broke off");
  endPart();
  if (!haveFile) return fail("bad_request", "file");
  return up;
}

}  // namespace brinmar
