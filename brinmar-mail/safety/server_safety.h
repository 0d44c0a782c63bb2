#pragma once
// The safety routes (hours of rest, appliances, drills, the report-notes assistant) and their
// frame: the download-name rule, the sending of generated documents, the method rule of the
// change routes and the step that puts safety documents into the attachment set.

#include <httplib.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/routes.h"
#include "platform/mux.h"
#include "platform/result.h"

namespace brinmar {

struct App;
struct LSAItemOut;
struct Profile;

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
// Replaces the attachment set by `files` (name → bytes), written in name order into
// <data>/work/safety (0644) and added to the set; "write_fail" with the system's text, or
// attAddPath's error, ends it (the files added before stay). The caller holds a.mu.
[[nodiscard]] Status safetyAttach(App& a, const std::map<std::string, std::string>& files);

// The offline answer of the report-notes assistant: notes without a Cyrillic letter unchanged,
// else a sample text of the section `what`.
std::string demoDrillEN(std::string_view text, std::string_view what);
// The office workbook of the appliance register: one sheet "LSA FFE register", a row per task.
std::string LSARegisterXLSX(const Profile& p, const std::vector<LSAItemOut>& items,
                            const std::string& today);

// The safety routes: restRoutes first, then the appliances, drills and notes.
void safetyRoutes(RouteCtx& s, const ApiRoute& apiRoute);
// The sixteen /api/rest routes, registered first by safetyRoutes (server_rest.cpp).
void restRoutes(RouteCtx& s, const ApiRoute& apiRoute);

}  // namespace brinmar
