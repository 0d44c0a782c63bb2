// The hours-of-rest routes under /api/rest.

#include <mutex>

#include "core/state.h"
#include "engine/eng_upload.h"
#include "platform/http.h"
#include "platform/mux.h"
#include "platform/text.h"
#include "safety/rest_import.h"
#include "safety/safety.h"
#include "safety/server_safety.h"
#include "shell/server.h"

namespace brinmar {
namespace {

using Req = const httplib::Request&;
using Res = httplib::Response&;

// "YYYY-MM" in form (its month not checked).
bool isMonth(std::string_view m) {
  if (m.size() != 7 || m[4] != '-') return false;
  for (size_t i = 0; i < m.size(); i++)
    if (i != 4 && (m[i] < '0' || m[i] > '9')) return false;
  return true;
}

// The name the import checks rows against: the crew list's, else the stored one of a former
// seafarer with days in the month; empty for anybody else. The caller holds a.mu.
std::string importName(App& a, const std::string& id, const std::string& month) {
  for (const CrewMember& m : a.crew)
    if (m.id == id) return std::string(trimSpace(m.given + " " + m.family));
  const RestStore& rest = safetyOf(a).rest;
  const RestDays* days = rest.daysOf(id);
  if (!days) return {};
  const auto it = days->lower_bound(month);
  if (it == days->end() || !it->first.starts_with(month)) return {};
  const auto p = rest.people.find(id);
  return p == rest.people.end() ? std::string() : p->second.name;
}

}  // namespace

void restRoutes(server& s, const ApiRoute& apiRoute) {
  App& a = s.a;

  // The sheet is read and parsed without the lock; only the month and the seafarer need it.
  streamBody("/api/rest/import");
  apiRoute("/api/rest/import", safetyChange([&a](Req req, Res res) {
             RestRows rows;
             std::string month, crew;
             std::optional<restImpMap> layout;
             {
               auto up = readUpload(req);
               if (!up) return errOut(res, up.error());
               if (up->data.empty()) return errOut(res, BErr{.code = "bad_request", .detail = "file"});
               auto read = engReadTable(up->name, up->data);
               if (!read) return errOut(res, read.error());
               rows = std::move(*read);
               const auto field = [&up](const char* k) {
                 const auto it = up->fields.find(k);
                 return it == up->fields.end() ? std::string() : it->second;
               };
               if (const std::string m = field("map"); !m.empty()) {
                 restImpMap l;
                 if (auto j = jsonParse(m); j && j->is_object()) {
                   try {
                     from_json(*j, l);
                     if (!l.mode.empty()) layout = std::move(l);
                   } catch (const std::exception&) {
                     // An unreadable layout is detected afresh.
                   }
                 }
               }
               month = field("month");
               crew = field("crew");
             }
             std::string name;
             {
               std::lock_guard lock(a.mu);
               if (!isMonth(month)) month = shipToday(a).substr(0, 7);
               name = importName(a, crew, month);
             }
             jsonOut(res, restImportParse(rows, month, std::move(layout), name));
           }));
}

}  // namespace brinmar
