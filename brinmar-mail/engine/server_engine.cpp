// The engine-room routes under /api/eng/.

#include "engine/server_engine.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "bridge/eml_write.h"
#include "core/clock.h"
#include "core/routes.h"
#include "core/upload.h"
#include "engine/eng_api.h"
#include "engine/eng_fuel.h"
#include "engine/eng_orb.h"
#include "engine/eng_pms.h"
#include "engine/eng_upload.h"
#include "platform/listwindow.h"
#include "platform/mime.h"

namespace brinmar {
namespace {

using Req = const httplib::Request&;
using Res = httplib::Response&;

// Reads a POST's JSON body into `in`; other methods leave it as it is.
template <typename T>
Status postBodyInto(Req req, T& in) {
  // Success here means that a handler serving both methods can go on with a default `in` and
  // branch on the method afterwards.
  if (req.method != "POST") return {};
  return readJSON(req, in);
}

// The error path returns first, because `*r` may be read only when the result holds a value.
void answer(Res res, const Result<Json>& r) {
  if (!r) return errOut(res, r.error());
  jsonOut(res, *r);
}

// What of the ORB log a request asks for: its window, or the entry of `id`.
Result<ORBAsk> orbAsk(Req req) {
  // A bad window fails the whole request. An absent id is passed on as an empty string.
  auto w = readWindow(req);
  if (!w) return std::unexpected(w.error());
  return ORBAsk{.window = std::move(*w), .id = qText(req, "id")};
}

// The vessel's name as a file name part: blanks as "_", then safeName.
std::string vesselFilePart(const App& a) {
  // Reads the profile, so the caller must hold a.mu. The blanks are replaced in a copy, and the
  // profile keeps its name.
  std::string v = a.profile.vessel;
  std::replace(v.begin(), v.end(), ' ', '_');
  return safeName(v);
}

// The calendar month before the one of `t`, as "YYYY-MM".
std::string monthBefore(const Time& t) {
  // January steps back into the year before: 2026-01 gives 2025-12, while 2026-03 gives 2026-02.
  const Civil c = t.civil();
  const int y = c.month == 1 ? c.year - 1 : c.year, m = c.month == 1 ? 12 : c.month - 1;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d", y, m);
  return buf;
}

}  // namespace

// Registers the handlers in the order in which they stand here. They keep a reference to `s`, so
// it must outlive the server's use of them. Handlers that use the state lock s.a.mu themselves,
// and the helpers they call on s.a rely on that.
void engineRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/eng/tanks", [&s](Req req, Res res) {
    // One lock covers the change and its reply, so the answer shows the state that this request
    // left, with no other request in between.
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
      // `up` and `read` live only in this block. The rows are moved out of it, so that the
      // upload's bytes are gone before the table is built.
      auto up = readUpload(req);
      if (!up) return errOut(res, up.error());
      auto read = engReadTable(up->name, up->data);
      if (!read) return errOut(res, read.error());
      rows = std::move(*read);
      // The field is optional. An empty unit leaves the choice to the table's headings, and a
      // given one takes precedence over them.
      if (auto u = up->fields.find("unit"); u != up->fields.end()) unit = u->second;
    }
    Json reply;
    {
      auto cal = CalFromRows(rows, unit);
      // Swapping with a temporary gives the memory back at once, where clear() would keep the
      // capacity. `cal` is used after this, so it must own its data and not refer to the rows.
      std::vector<std::vector<std::string>>().swap(rows);
      if (!cal) return errOut(res, cal.error());
      reply = Json::object();  // members assigned, not copied out of an initializer list
      reply["cal"] = cal->first;
      reply["info"] = cal->second;
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/eng/tanks/template.csv", [](Req req, Res res) {
    res.set_content(calTemplateCSV(qText(req, "lang")), "text/csv; charset=utf-8");
    attachmentHeader(res, "Tank_calibration_template.csv");
  });

  apiRoute("/api/eng/rounds", [&s](Req req, Res res) {
    // The window shapes the reply of both methods. It is checked before the body, so a POST with a
    // bad window is refused before it can save a round.
    auto w = readWindow(req);
    if (!w) return errOut(res, w.error());
    std::lock_guard lock(s.a.mu);
    RoundsPost in;
    if (auto st = postBodyInto(req, in); !st) return errOut(res, st.error());
    if (req.method != "POST") return answer(res, roundsReply(s.a, *w));
    answer(res, postRounds(s.a, std::move(in), *w));
  });

  apiRoute("/api/eng/round", [&s](Req req, Res res) {
    std::lock_guard lock(s.a.mu);
    answer(res, roundForEdit(s.a, qText(req, "id")));
  });

  apiRoute("/api/eng/round/calc", [&s](Req req, Res res) {
    // The round is parsed without the lock, which is needed only for the calculation against the
    // stored tanks. calcRound fills in `r` itself, and that is what goes back.
    SoundRound r;
    if (auto st = postBodyInto(req, r); !st) return errOut(res, st.error());
    std::lock_guard lock(s.a.mu);
    calcRound(s.a, r);
    jsonOut(res, r);
  });

  apiRoute("/api/eng/rob", [&s](Req req, Res res) {
    // Without an id the latest round is used; an unknown one answers with a null round and not
    // with an error.
    std::lock_guard lock(s.a.mu);
    jsonOut(res, robReply(s.a, qText(req, "id")));
  });

  apiRoute("/api/eng/bunkers", [&s](Req req, Res res) {
    std::lock_guard lock(s.a.mu);
    BunkersPost in;
    if (auto st = postBodyInto(req, in); !st) return errOut(res, st.error());
    if (req.method != "POST") return answer(res, bunkersReply(s.a));
    answer(res, postBunkers(s.a, std::move(in)));
  });

  apiRoute("/api/eng/bunker/calc", [&s](Req req, Res res) {
    BunkerCheck c;
    if (auto st = readJSON(req, c); !st) return errOut(res, st.error());
    std::lock_guard lock(s.a.mu);
    jsonOut(res, bunkerCalc(s.a, c));
  });

  // Routes 10-13 and 15-18 read their body before the lock and answer whatever the method.
  apiRoute("/api/eng/orb", [&s](Req req, Res res) {
    auto ask = orbAsk(req);
    if (!ask) return errOut(res, ask.error());
    std::lock_guard lock(s.a.mu);
    jsonOut(res, orbReply(s.a, *ask));
  });

  apiRoute("/api/eng/orb/preview", [&s](Req req, Res res) {
    ORBEntry e;
    if (auto st = readJSON(req, e); !st) return errOut(res, st.error());
    std::lock_guard lock(s.a.mu);
    jsonOut(res, orbPreview(s.a, e));
  });

  apiRoute("/api/eng/orb/entry", [&s](Req req, Res res) {
    if (req.method != "POST") return errOut(res, BErr{.code = "bad_request", .detail = "POST"});
    // Checked before the entry is stored: were it checked afterwards, a bad window would report an
    // error for a change already made.
    auto ask = orbAsk(req);
    if (!ask) return errOut(res, ask.error());
    ORBEntryPost in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    std::lock_guard lock(s.a.mu);
    answer(res, postORBEntry(s.a, std::move(in), *ask));
  });

  apiRoute("/api/eng/orb/settings", [&s](Req req, Res res) {
    if (req.method != "POST") return errOut(res, BErr{.code = "bad_request", .detail = "POST"});
    auto ask = orbAsk(req);
    if (!ask) return errOut(res, ask.error());
    ORBSettingsPost in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    std::lock_guard lock(s.a.mu);
    answer(res, postORBSettings(s.a, std::move(in), *ask));
  });

  // The book is copied under the lock; its log and the documents are worked out after.
  apiRoute("/api/eng/orb/export", [&s](Req req, Res res) {
    const std::string from = qText(req, "from"), to = qText(req, "to");
    Profile profile;
    ORBBook book;
    std::string base;
    {
      // The file name is made here too, because it reads the vessel's name from the profile.
      std::lock_guard lock(s.a.mu);
      profile = s.a.profile;
      book = engOf(s.a).ORB;
      base = "ORB_Part_I_working_copy_" + vesselFilePart(s.a) + "_" + formatDate(now());
    }
    // Balances are those of the whole book; only the period's entries are printed.
    std::vector<ORBEntry> all = book.log().first;
    // Dates are compared as text, which follows the calendar as long as they are written
    // YYYY-MM-DD. Both ends are included: up to 2026-03-31 keeps that day and drops 2026-04-01. An
    // empty end leaves that side open.
    std::erase_if(all, [&](const ORBEntry& e) {
      return (!from.empty() && e.date < from) || (!to.empty() && e.date > to);
    });
    // Any other format, or none, gives the PDF. The workbook is sent as an attachment in every
    // case, the PDF only with download=1, so that a browser can otherwise show it in place.
    if (qText(req, "format") == "xlsx") {
      res.set_content(ORBXLSX(profile, book, all), mimeByExt(".xlsx"));
      attachmentHeader(res, base + ".xlsx");
      return;
    }
    res.set_content(ORBPDF(profile, all, from, to), "application/pdf");
    if (qText(req, "download") == "1") attachmentHeader(res, base + ".pdf");
  });

  apiRoute("/api/eng/mach", [&s](Req, Res res) {
    Result<std::string> text;
    {
      std::lock_guard lock(s.a.mu);
      // The text is complete before the lock is released, so the reply is written from it without
      // touching the state again.
      text = machReplyText(s.a);
    }
    jsonOutText(res, std::move(text));
  });

  apiRoute("/api/eng/mach/machine", [&s](Req req, Res res) {
    if (req.method != "POST") return errOut(res, BErr{.code = "bad_request", .detail = "POST"});
    MachinePost in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    std::lock_guard lock(s.a.mu);
    answer(res, postMachine(s.a, std::move(in)));
  });

  apiRoute("/api/eng/mach/hours", [&s](Req req, Res res) {
    if (req.method != "POST") return errOut(res, BErr{.code = "bad_request", .detail = "POST"});
    HoursPost in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    std::lock_guard lock(s.a.mu);
    answer(res, postHours(s.a, in));
  });

  apiRoute("/api/eng/mach/job", [&s](Req req, Res res) {
    if (req.method != "POST") return errOut(res, BErr{.code = "bad_request", .detail = "POST"});
    JobPost in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    std::lock_guard lock(s.a.mu);
    answer(res, postJob(s.a, std::move(in)));
  });

  // The table is read from the upload alone; nothing of the state is touched.
  streamBody("/api/eng/pms/parse");
  apiRoute("/api/eng/pms/parse", [](Req req, Res res) {
    auto up = readUpload(req);
    if (!up) return errOut(res, up.error());
    // The name goes along with the bytes to the table reader. Each stage returns its own error, so
    // a file that can't be read is told apart from a table that can't be understood.
    auto rows = engReadTable(up->name, up->data);
    if (!rows) return errOut(res, rows.error());
    auto t = PMSParse(*rows);
    if (!t) return errOut(res, t.error());
    jsonOut(res, *t);
  });

  apiRoute("/api/eng/pms/import", [&s](Req req, Res res) {
    if (req.method != "POST") return errOut(res, BErr{.code = "bad_request", .detail = "POST"});
    PMSImportPost in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    std::lock_guard lock(s.a.mu);
    answer(res, importPMS(s.a, in));
  });

  // The tables are worked out under the lock; the documents are built after it is released.
  apiRoute("/api/eng/hours/report", [&s](Req req, Res res) {
    std::string month = qText(req, "month");
    // A report asked for without a month covers the last full one: on 2026-03-10 that is 2026-02.
    if (month.empty()) month = monthBefore(now());
    const std::string format = qText(req, "format");
    std::string base;
    Profile profile;
    Result<hoursData> data;
    {
      std::lock_guard lock(s.a.mu);
      base = "Running_hours_" + vesselFilePart(s.a) + "_" + month;
      // The JSON form is answered while the lock is held and returns here. The other two take the
      // report's data and the profile under the same lock, so that both belong to one state.
      if (format == "json") {
        auto rows = hoursReport(s.a, month);
        if (!rows) return errOut(res, rows.error());
        Json j = Json::object();
        j["rows"] = *rows;
        j["month"] = month;
        return jsonOut(res, j);
      }
      data = hoursReportData(s.a, month);
      profile = s.a.profile;
    }
    // An error from the block above is answered here, before `data` is dereferenced below.
    if (!data) return errOut(res, data.error());
    if (format == "xlsx") {
      // The data is moved into the workbook, so this branch has to return before the PDF code
      // reads it.
      res.set_content(hoursXLSX(std::move(*data), profile), mimeByExt(".xlsx"));
      return attachmentHeader(res, base + ".xlsx");
    }
    res.set_content(hoursPDF(*data, profile), "application/pdf");
    if (qText(req, "download") == "1") attachmentHeader(res, base + ".pdf");
  });
}

}  // namespace brinmar
