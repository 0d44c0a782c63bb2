#pragma once
// The frame of the safety routes: the download-name rule, the sending of generated documents
// and the method rule of the change routes.

#include <httplib.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/mux.h"

namespace brinmar {

struct App;

// A generated document with the type of `ext` (".pdf", ".xlsx", ".csv"): a PDF is shown in
// place unless the query's `download` is "1"; every other type is sent as an attachment
// named name + ext.
void safetyFileOut(httplib::Response& res, const httplib::Request& req, std::string_view name,
                   std::string_view ext, std::string bytes);
// A download name: each blank "_", then safeName ("draft" for nothing).
std::string uscore(std::string_view s);
// A change route: anything but POST is answered 405 "method not allowed" before `h` runs, so
// that no link can make a change.
Handler safetyChange(Handler h);
// saveSafety of a change route: false after answering the first failure ("write_fail"), so the
// route does not reply as if saved; memory keeps the change for the next save. The caller
// holds a.mu.
[[nodiscard]] bool safetySaved(httplib::Response& res, App& a,
                               const std::vector<std::string_view>& names);

}  // namespace brinmar
