/*
 * Builds the page as one growing string. handoverHTML creates a page, writes the head and the ship
 * line, and then lets each section function append to the same pg.h in turn, so the order of the
 * calls is the order on paper. Text passed through heading, cell or none is escaped there; data
 * appended to h directly must be escaped at that spot. The last section leaves its table open for
 * the closing lines to end.
 */
#include "desk/handover.h"

#include <fmt/format.h>

#include <array>

#include "core/clock.h"
#include "core/portcalls.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/templates.h"
#include "crew/crew.h"
#include "mailwork/tasklist.h"
#include "platform/text.h"
#include "reports/report.h"
#include "sources/sources.h"

namespace brinmar {
namespace {

constexpr std::string_view kStyle =
    "body{font:14px/1.5 'Segoe UI',Arial,sans-serif;color:#14232e;background:#dfe9ec;"
    "margin:0;padding:24px}"
    ".page{max-width:900px;margin:0 auto;background:#fbfcfb;border:1px solid #d3dde1;"
    "border-radius:16px;padding:28px 34px}"
    "h1{font-size:24px;margin:0 0 4px}"
    "h2{font-size:16px;margin:22px 0 8px;padding-bottom:4px;border-bottom:2px solid #a3286f}"
    ".sub{color:#6d7d88}"
    "table{width:100%;border-collapse:collapse}"
    "th,td{padding:6px 8px;text-align:left;vertical-align:top;border-bottom:1px solid #d3dde1}"
    "th{font-size:12px;color:#6d7d88;font-weight:600;text-transform:uppercase;"
    "letter-spacing:.03em}"
    ".bad{color:#b8392a;font-weight:600}.warn{color:#8f5f12;font-weight:600}"
    ".ok{color:#2f7d55}.mono{font-family:Consolas,monospace}.empty{color:#6d7d88}"
    ".btn{float:right;background:#a3286f;color:#fff;border:0;border-radius:10px;"
    "padding:8px 14px;font-weight:600;cursor:pointer}"
    "@media print{body{background:#fff;padding:0}.page{border:0;padding:0}.btn{display:none}}";

// The labels of the key-contact kinds, in the page's order.
struct ContactKind {
  std::string_view kind, ru, en;
};
// The order here is the order of the contact rows. The size must be kept in step with the entries:
// a missing one would be left with an empty kind and match groups whose kind is empty.
constexpr std::array<ContactKind, 5> kContactKinds = {{
    {"company", "Компания / оперотдел", "Company / Operations"},
    {"technical", "Технический отдел", "Technical"},
    {"charterer", "Фрахтователь", "Charterer"},
    {"agent", "Агент", "Agent"},
    {"other", "Другие", "Other"},
}};

// The page under construction in one language.
struct page {
  bool ru;
  std::string h;

  std::string_view tr(std::string_view en, std::string_view rus) const { return ru ? rus : en; }
  void heading(std::string_view en, std::string_view rus) {
    h += "<h2>" + htmlEscape(tr(en, rus)) + "</h2>";
  }
  void cell(std::string_view text, std::string_view cls = {}) {
    // The class goes in unescaped, so it must be a fixed name from the style; only the text may
    // come from data.
    h += cls.empty() ? "<td>" : "<td class=\"" + std::string(cls) + "\">";
    h += htmlEscape(text);
    h += "</td>";
  }
  // A table's header row of already safe labels.
  void head(std::initializer_list<std::string_view> labels) {
    // Opens a table and leaves it open: the caller adds the rows and the closing tag.
    h += "<table><tr>";
    for (std::string_view l : labels) h += "<th>" + std::string(l) + "</th>";
    h += "</tr>";
  }
  // Writes a row, so a table must be open already. Under a header row, cols should equal the
  // number of labels, so that the text spans the full width.
  void none(std::string_view text, int cols = 1) {
    h += cols > 1 ? fmt::format("<tr><td colspan=\"{}\" class=\"empty\">", cols)
                  : std::string("<tr><td class=\"empty\">");
    h += htmlEscape(text) + "</td></tr>";
  }
};

std::string joinedAddrs(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : ", ") + x;
  return s;
}

const Group* groupById(const Profile& p, std::string_view id) {
  // A port call without an agent must not match a group whose id is empty too. The pointer
  // returned below lasts only until the profile's groups change.
  if (id.empty()) return nullptr;
  for (const Group& g : p.groups)
    if (g.id == id) return &g;
  return nullptr;
}

void portSection(page& pg, App& a, int tz) {
  pg.heading("Port call", "Судозаход");
  const PortCall* call = currentPort(a);
  if (!call) {
    pg.h += "<p class=\"empty\">—</p>";
    return;
  }
  pg.h += "<table><tr><th>" + std::string(pg.tr("Port", "Порт")) + "</th><th>ETA</th><th>" +
          std::string(pg.tr("Agent", "Агент")) + "</th><th>" +
          std::string(pg.tr("ETA notices", "Уведомления ETA")) + "</th></tr><tr>";
  pg.h += "<td><b>" + htmlEscape(call->port) + "</b></td>";
  // The ETA stands in the port's zone with its label, while the notice times below use the ship's:
  // 06:00 UTC at 60 minutes reads 0700 LT (UTC+1).
  pg.cell(call->eta ? capsDateTime(*call->eta, call->tz) + " LT (" + tzLabel(call->tz) + ")"
                    : std::string("—"),
          "mono");
  std::string agent = "—";
  // An agent id whose group no longer exists leaves the dash.
  if (const Group* g = groupById(a.profile, call->agent))
    agent = std::string(trimSpace(g->name + " " + joinedAddrs(g->emails)));
  pg.cell(agent);
  std::string notices;
  // A slot that is neither due, sent nor missed shows its own time instead of a word, for example
  // "72h: sent; 24h: 11 MAR 2026 0900".
  for (const NoticeSlot& s : noticePlan(a, call)) {
    std::string st = s.status == "due"      ? std::string(pg.tr("DUE", "ПОРА"))
                     : s.status == "sent"   ? std::string(pg.tr("sent", "отправлено"))
                     : s.status == "missed" ? std::string(pg.tr("missed", "пропущено"))
                                            : capsDateTime(s.at, tz);
    notices += (notices.empty() ? "" : "; ") + fmt::format("{}h: {}", s.hours, st);
  }
  pg.cell(notices);
  pg.h += "</tr></table>";
  if (!call->notes.empty()) pg.h += "<p>" + htmlEscape(call->notes) + "</p>";
}

void taskSection(page& pg, App& a, const Time& t, int tz) {
  pg.heading("Open deadlines and requests", "Открытые сроки и просьбы");
  pg.head({pg.tr("Due", "Срок"), pg.tr("E-mail", "Письмо"), pg.tr("Phrase", "Фраза")});
  bool any = false;
  for (const Task& k : taskList(a)) {
    if (!k.state.empty() && k.state != "open") continue;
    any = true;
    pg.h += "<tr>";
    // Late means strictly before t, so a task due at this very moment is not yet marked.
    if (k.due)
      pg.cell(capsDateTime(*k.due, tz) + " LT", *k.due < t ? "mono bad" : "mono ");
    else
      pg.cell("—", "mono ");
    // Written by hand because cell would escape the tags; hence the two htmlEscape calls.
    pg.h += "<td><b>" + htmlEscape(k.subject) + "</b><br><span class=\"sub\">" +
            htmlEscape(k.senderName) + "</span></td>";
    pg.cell(k.phrase);
    pg.h += "</tr>";
  }
  if (!any) pg.none(pg.tr("No open items", "Нет открытых задач"), 3);
  pg.h += "</table>";
}

void certSection(page& pg, App& a, const Time& t) {
  pg.heading("Certificates expiring within 90 days", "Сертификаты: истекают в ближайшие 90 дней");
  pg.head({pg.tr("Certificate", "Сертификат"), "No.", pg.tr("Expires", "Действует до")});
  bool any = false;
  for (const Cert& c : crewOf(a).certs) {
    const std::optional<int> d = daysLeft(c, t);
    // No value means the expiry date gave no day count, and the certificate is skipped. Expired
    // ones have negative counts and stay in the list: 90 is the last day shown, 91 is left out,
    // and there is no lower bound.
    if (!d || *d > 90) continue;
    any = true;
    pg.h += "<tr>";
    pg.cell(c.name);
    pg.cell(c.number, "mono");
    // Counts of 29 and below, including expired ones such as -5, are marked bad; 30 to 90 are a
    // warning.
    pg.cell(fmtDMY(c.expires) + fmt::format(" ({} {})", *d, pg.tr("days", "дн.")),
            *d < 30 ? "bad" : "warn");
    pg.h += "</tr>";
  }
  if (!any) pg.none("—", 3);
  pg.h += "</table>";
}

void crewSection(page& pg, App& a) {
  pg.heading("Crew documents", "Документы экипажа");
  pg.h += "<table>";
  const std::vector<CrewWarn> warns = crewWarnings(a);
  for (const CrewWarn& w : warns) {
    pg.h += "<tr>";
    pg.cell(w.name);
    pg.cell(w.doc == "coc"          ? std::string_view("CoC")
            : w.doc == "seamanBook" ? pg.tr("seaman's book", "мореходная книжка")
                                    : pg.tr("passport", "паспорт"));
    pg.cell(fmtDMY(w.date), w.level == "bad" ? "bad" : "warn");
    pg.h += "</tr>";
  }
  if (warns.empty()) pg.none(pg.tr("No issues", "Замечаний нет"));
  pg.h += "</table>";
}

std::string jsonText(const Json& j, std::string_view key) {
  auto it = j.find(key);
  // A missing key and a value that is not a string both give an empty text, so an odd item costs a
  // blank cell and not an exception.
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void sourceSection(page& pg, App& a) {
  const Json due = srcDueItems(a, 7);
  const bool items = due.is_array() && !due.empty();
  // The section appears when there is a source or an item: with sources and nothing due it shows a
  // dash, with neither it leaves no heading either.
  if (sourcesOf(a).sources.empty() && !items) return;
  pg.heading("Ship system items due (overdue and next 7 days)",
             "Сроки из судовой системы (просрочено и ближайшие 7 дней)");
  pg.h += "<table>";
  if (items)
    for (const Json& d : due) {
      const auto days = d.find("days");
      // An item counts as late only with a number below zero; 0, a missing or a non-numeric value
      // gets the warning colour.
      const bool late = days != d.end() && days->is_number() && days->get<double>() < 0;
      pg.h += "<tr>";
      pg.cell(jsonText(d, "src"));
      pg.cell(jsonText(d, "title"));
      pg.cell(fmtDMY(jsonText(d, "date")), late ? "bad" : "warn");
      pg.h += "</tr>";
    }
  else
    pg.none("—");
  pg.h += "</table>";
}

void reportSection(page& pg, App& a, int tz) {
  pg.heading("Recent reports", "Последние отчёты");
  pg.h += "<table>";
  // Takes the first ten as stored, without sorting, so the latest ones appear only if the list is
  // kept newest first.
  const size_t n = std::min<size_t>(reportsOf(a).reports.size(), 10);
  for (size_t i = 0; i < n; i++) {
    const Report& r = reportsOf(a).reports[i];
    pg.h += "<tr>";
    // Each report is shown in the zone from its own fields; the ship's zone is the fallback.
    pg.cell(capsDateTime(r.when, fields{r.fields}.tz(tz)) + " LT", "mono");
    pg.cell(r.subject);
    pg.h += "</tr>";
  }
  if (n == 0) pg.none("—");
  pg.h += "</table>";
}

void contactSection(page& pg, const Profile& p) {
  pg.heading("Key contacts", "Основные контакты");
  pg.h += "<table>";
  // Going through the kinds outside and the groups inside sorts by kind and keeps the profile's
  // order within one.
  for (const ContactKind& k : kContactKinds)
    for (const Group& g : p.groups) {
      if (g.kind != k.kind || g.emails.empty()) continue;
      std::string label(pg.ru ? k.ru : k.en);
      if (!g.name.empty()) label += " · " + g.name;
      if (!g.port.empty()) label += " · " + g.port;
      pg.h += "<tr>";
      pg.cell(label);
      pg.cell(joinedAddrs(g.emails), "mono");
      pg.h += "</tr>";
    }
}

}  // namespace

std::string handoverHTML(App& a, std::string_view lang) {
  page pg{.ru = lang == "ru"};
  const Profile& p = a.profile;
  // Taken once, so that the "Prepared" line, the late marks, the certificate day counts and the
  // footer agree on one moment.
  const Time t = now();
  const int tz = p.tz;
  std::string& h = pg.h;
  h = "<!doctype html><html><head><meta charset=\"utf-8\"><title>";
  h += htmlEscape(std::string(pg.tr("Handover — ", "Передача дел — ")) + p.VesselFull());
  h += "</title><style>";
  h += kStyle;
  h += "</style></head><body><div class=\"page\"><button class=\"btn\" onclick=\"print()\">";
  h += pg.tr("Print / PDF", "Печать / PDF");
  h += "</button><h1>";
  h += pg.tr("Handover to relieving Master", "Передача дел капитану-сменщику");
  h += "</h1><p class=\"sub\">" + htmlEscape(p.VesselFull());
  if (!p.imo.empty()) h += " · IMO " + htmlEscape(p.imo);
  if (!p.callSign.empty())
    h += " · " + htmlEscape(std::string(pg.tr("call sign ", "позывной ")) + toUpper(p.callSign));
  h += "</p><p class=\"sub\">";
  h += pg.tr("Prepared: ", "Составлено: ");
  h += htmlEscape(capsDateTime(t, tz)) + " LT (" + htmlEscape(tzLabel(tz)) + ") · Capt. " +
       htmlEscape(p.master) + "</p>";
  portSection(pg, a, tz);
  taskSection(pg, a, t, tz);
  certSection(pg, a, t);
  crewSection(pg, a);
  sourceSection(pg, a);
  reportSection(pg, a, tz);
  // Must stay last, because the closing text begins with the end tag of its table.
  contactSection(pg, p);
  const Civil c = t.in(tz).civil();
  h += fmt::format(
      "</table><p class=\"sub\" style=\"margin-top:22px\">Brinmar Mail {} · "
      "{:04d}-{:02d}-{:02d} {:02d}:{:02d}</p></div></body></html>",
      htmlEscape(appVersion), c.year, c.month, c.day, c.hour, c.minute);
  return h;
}

}  // namespace brinmar
