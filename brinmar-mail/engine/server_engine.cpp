// The engine-room routes under /api/eng/.

#include <mutex>

#include "engine/eng_api.h"
#include "engine/eng_fuel.h"
#include "engine/eng_upload.h"
#include "shell/server.h"

namespace brinmar {
namespace {

using Req = const httplib::Request&;
using Res = httplib::Response&;

// Reads a POST's JSON body into `in`; other methods leave it as it is.
template <typename T>
Status postBodyInto(Req req, T& in) {
  if (req.method != "POST") return {};
  return readJSON(req, in);
}

void answer(Res res, const Result<Json>& r) {
  if (!r) return errOut(res, r.error());
  jsonOut(res, *r);
}

}  // namespace

void engineRoutes(server& s, const ApiRoute& apiRoute) {
  apiRoute("/api/eng/tanks", [&s](Req req, Res res) {
    std::lock_guard lock(s.a.mu);
    TanksPost in;
    if (auto st = postBodyInto(req, in); !st) return errOut(res, st.error());
    if (req.method != "POST") return jsonOut(res, tanksReply(s.a));
    answer(res, postTanks(s.a, std::move(in)));
  });

  // The table is read from the upload alone; nothing of the state is touched.
  streamBody("/api/eng/tanks/cal");
  apiRoute("/api/eng/tanks/cal", [](Req req, Res res) {
    // Each stage's input is freed before the next grows: the upload, its rows, the table.
    std::vector<std::vector<std::string>> rows;
    std::string unit;
    {
      auto up = readUpload(req);
      if (!up) return errOut(res, up.error());
      auto read = engReadTable(up->name, up->data);
      if (!read) return errOut(res, read.error());
      rows = std::move(*read);
      if (auto u = up->fields.find("unit"); u != up->fields.end()) unit = u->second;
    }
    Json reply;
    {
      auto cal = CalFromRows(rows, unit);
      std::vector<std::vector<std::string>>().swap(rows);
      if (!cal) return errOut(res, cal.error());
      reply = Json{{"cal", cal->first}, {"info", cal->second}};
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/eng/tanks/template.csv", [](Req req, Res res) {
    res.set_content(calTemplateCSV(qText(req, "lang")), "text/csv; charset=utf-8");
    attachmentHeader(res, "Tank_calibration_template.csv");
  });

  apiRoute("/api/eng/rounds", [&s](Req req, Res res) {
    std::lock_guard lock(s.a.mu);
    RoundsPost in;
    if (auto st = postBodyInto(req, in); !st) return errOut(res, st.error());
    if (req.method != "POST") return jsonOut(res, roundsReply(s.a));
    answer(res, postRounds(s.a, std::move(in)));
  });

  apiRoute("/api/eng/round", [&s](Req req, Res res) {
    std::lock_guard lock(s.a.mu);
    answer(res, roundForEdit(s.a, qText(req, "id")));
  });

  apiRoute("/api/eng/round/calc", [&s](Req req, Res res) {
    SoundRound r;
    if (auto st = postBodyInto(req, r); !st) return errOut(res, st.error());
    std::lock_guard lock(s.a.mu);
    calcRound(s.a, r);
    jsonOut(res, r);
  });

  apiRoute("/api/eng/rob", [&s](Req req, Res res) {
    std::lock_guard lock(s.a.mu);
    jsonOut(res, robReply(s.a, qText(req, "id")));
  });

  apiRoute("/api/eng/bunkers", [&s](Req req, Res res) {
    std::lock_guard lock(s.a.mu);
    BunkersPost in;
    if (auto st = postBodyInto(req, in); !st) return errOut(res, st.error());
    if (req.method != "POST") return jsonOut(res, bunkersReply(s.a));
    answer(res, postBunkers(s.a, std::move(in)));
  });

  apiRoute("/api/eng/bunker/calc", [&s](Req req, Res res) {
    BunkerCheck c;
    if (auto st = readJSON(req, c); !st) return errOut(res, st.error());
    std::lock_guard lock(s.a.mu);
    jsonOut(res, bunkerCalc(s.a, c));
  });
}

}  // namespace brinmar
