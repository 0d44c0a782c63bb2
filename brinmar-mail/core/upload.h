#pragma once
// An upload of a page: a multipart form's file and fields, read from the streamed body.

#include <httplib.h>

#include <map>
#include <string>

#include "platform/result.h"

namespace brinmar {

// The bound of one upload's body; a larger one is refused whole with "too_large".
inline constexpr size_t kEngUploadLimit = size_t(32) << 20;

struct Upload {
  std::string name, data;                     // the first file part
  std::map<std::string, std::string> fields;  // named form fields, a later one winning
};

// Reads the streamed multipart body of the request (its path given to streamBody): the first
// part with a file name is the file, later file parts are skipped. Fails with "bad_request"
// (not multipart; detail "file" without a file part) and "too_large".
[[nodiscard]] Result<Upload> readUpload(const httplib::Request& req);

}  // namespace brinmar
