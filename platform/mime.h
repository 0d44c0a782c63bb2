#pragma once
// Media types by file-name extension: for the web pages served and for mail attachments.

#include <string>
#include <string_view>

namespace brinmar {

// The media type of a web file by its name's extension (any case), text types with
// "; charset=utf-8"; empty when unknown.
std::string_view webType(std::string_view name);

// The content type of an attachment for a file name, a path or an extension (any case):
// the table's, else the system's /etc/mime.types (text types with "; charset=utf-8"), else
// "application/octet-stream".
std::string mimeByExt(std::string_view nameOrExt);

// The extension (with its dot, lower case) of a media type, parameters ignored: the
// table's, else the first that /etc/mime.types lists; empty when unknown.
std::string extByMime(std::string_view type);

}  // namespace brinmar
