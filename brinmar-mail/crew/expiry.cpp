#include "crew/expiry.h"

#include <fmt/format.h>

#include <chrono>

#include "core/state.h"
#include "crew/certdocs.h"
#include "platform/text.h"
#include "reports/docdates.h"
#include "reports/report.h"

namespace brinmar {

const std::array<std::string_view, 12> ruMon = {"янв", "фев", "мар", "апр", "мая", "июн",
                                                "июл", "авг", "сен", "окт", "ноя", "дек"};

namespace {

constexpr std::string_view kEnMon[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string_view monName(int month, std::string_view lang) {
  return lang == "ru" ? ruMon[month - 1] : kEnMon[month - 1];
}

// Calendar arithmetic with carry (a day past the month's end runs into the next month).
Time addDate(const Time& t, int years, int months, int days) {
  const Civil c = t.civil();
  return Time::fromCivil(c.year + years, c.month + months, c.day + days);
}

// Whole days from a to b, toward zero.
int dayDiff(const Time& a, const Time& b) {
  return int(std::chrono::duration_cast<std::chrono::hours>(b.sub(a)).count() / 24);
}

double dayFrac(const Time& a, const Time& b) {
  return std::chrono::duration<double, std::ratio<86400>>(b.sub(a)).count();
}

}  // namespace

void to_json(Json& j, const DCItem& d) {
  j = Json::object();
  j["id"] = d.id;
  j["cat"] = d.cat;
  j["level"] = d.level;
  j["title"] = d.title;
  putIf(j, "sub", d.sub, !d.sub.empty());
  putIf(j, "doc", d.doc, !d.doc.empty());
  putIf(j, "date", d.date, !d.date.empty());
  if (d.days) j["days"] = *d.days;
  j["msg"] = d.msg;
  putIf(j, "field", d.field, !d.field.empty());
  putIf(j, "key", d.key, !d.key.empty());
  putIf(j, "values", d.values, !d.values.empty());
  putIf(j, "resolved", d.resolved, !d.resolved.empty());
  putIf(j, "files", d.files, !d.files.empty());
  putIf(j, "href", d.href, !d.href.empty());
}

void to_json(Json& j, const DCReport& r) {
  j = Json::object();
  j["at"] = r.at;
  j["vessel"] = r.vessel;
  j["imo"] = r.imo;
  putIf(j, "port", r.port, !r.port.empty());
  if (r.eta) j["eta"] = *r.eta;
  j["portTz"] = r.portTz;
  j["portDays"] = r.portDays;
  j["items"] = Json::array();
  for (const DCItem& d : r.items) j["items"].push_back(d);
  j["counts"] = Json::object();
  for (const auto& [k, n] : r.counts) j["counts"][k] = n;
  j["folders"] = r.folders;
  j["files"] = r.files;
  j["certs"] = r.certs;
  j["crew"] = r.crew;
}

std::string dmy(std::string_view iso, std::string_view lang) {
  const std::optional<Time> t = parseYMD(iso);
  if (!t) return std::string(iso);
  const Civil c = t->civil();
  return fmt::format("{:02d} {} {}", c.day, monName(c.month, lang), c.year);
}

std::string dm(const Time& t, std::string_view lang) {
  const Civil c = t.civil();
  return fmt::format("{:02d} {}", c.day, monName(c.month, lang));
}

std::string ruDays(int n) {
  const int m = n < 0 ? -n : n;
  std::string_view w = "дней";
  if (m % 10 == 1 && m % 100 != 11) {
    w = "день";
  } else if (m % 10 >= 2 && m % 10 <= 4 && !(m % 100 >= 10 && m % 100 <= 19)) {
    w = "дня";
  }
  return fmt::format("{} {}", n, w);
}

std::string enDays(int n) { return n == 1 ? "1 day" : fmt::format("{} days", n); }

std::string capFirst(std::string_view s) {
  size_t i = 0;
  if (s.empty()) return {};
  nextRune(s, i);
  return toUpper(s.substr(0, i)) + std::string(s.substr(i));
}

const std::map<std::string, std::array<std::string, 2>, std::less<>>& dcDocNames() {
  static const std::map<std::string, std::array<std::string, 2>, std::less<>> m = {
      {"passport", {"Паспорт", "Passport"}},
      {"seamanBook", {"Мореходная книжка", "Seaman's book"}},
      {"coc", {"Диплом (CoC)", "CoC"}},
      {"medical", {"Медицинское свидетельство", "Medical certificate"}},
      {"visa", {"Виза", "Visa"}},
      {"other", {"Документ", "Document"}},
      {"dob", {"Дата рождения", "Date of birth"}},
  };
  return m;
}

const std::map<std::string, std::string, std::less<>>& dcCatEN() {
  static const std::map<std::string, std::string, std::less<>> m = {{"conflict", "Conflict"},
                                                                    {"bad", "Date error"},
                                                                    {"cert", "Certificate"},
                                                                    {"crew", "Crew"},
                                                                    {"survey", "Survey"}};
  return m;
}

const std::map<std::string, std::string, std::less<>>& dcLevelEN() {
  static const std::map<std::string, std::string, std::less<>> m = {
      {"bad", "ACTION"}, {"warn", "SOON"}, {"info", "NOTE"}, {"ok", "RESOLVED"}};
  return m;
}

std::string docLabel(std::string_view doc, std::string_view title, std::string_view lang) {
  const auto& names = dcDocNames();
  auto it = names.find(doc);
  if (it == names.end()) it = names.find("other");
  const std::string& label = it->second[lang == "ru" ? 0 : 1];
  if (title.empty()) return label;
  if (it->first == "other" || (it->first == "coc" && toLower(title) != "coc"))
    return label + " " + std::string(title);
  return label;
}

std::optional<PortCall> nextPortCall(const App& a, const Time& now) {
  const Time from = now.add(-std::chrono::hours(12));
  const PortCall* best = nullptr;
  for (const PortCall& p : reportsOf(a).ports) {
    if (p.status != "planned" || !p.eta || *p.eta < from) continue;
    if (!best || *p.eta < *best->eta) best = &p;
  }
  if (!best) return std::nullopt;
  return *best;
}

ExpiryGrade expiryReasons(std::string_view iso, const Time& ref,
                          const std::optional<PortCall>& next, int portDays) {
  ExpiryGrade g;
  const std::optional<int> days = daysFrom(iso, ref);
  if (!days) return g;
  g.ok = true;
  g.days = *days;
  const int d = *days;
  if (d < 0) {
    g.level = "bad";
    g.ru.push_back("просрочен " + ruDays(-d) + " назад");
    g.en.push_back("expired " + enDays(-d) + " ago");
    return g;  // an expired date gets no port reasons
  }
  if (d == 0) {
    g.level = "bad";
    g.ru.push_back("истекает сегодня");
    g.en.push_back("expires today");
  } else if (d <= 30) {
    g.level = "bad";
    g.ru.push_back("истекает через " + ruDays(d));
    g.en.push_back("expires in " + enDays(d));
  } else if (d <= 90) {
    g.level = "warn";
    g.ru.push_back("истекает через " + ruDays(d));
    g.en.push_back(fmt::format("expires in {} days", d));
  } else {
    g.level = "info";
  }
  if (!next || !next->eta) return g;
  const Time etaLocal = next->eta->in(next->tz);
  const Civil ac = etaLocal.civil();
  const Time arrival = Time::fromCivil(ac.year, ac.month, ac.day);
  const Time e = *parseYMD(iso);
  if (e < arrival) {
    g.level = "bad";
    g.ru.push_back(fmt::format("истечёт до прихода в {} (ETA {})", next->port, dm(etaLocal, "ru")));
    g.en.push_back(
        fmt::format("expires before arrival at {} (ETA {})", next->port, dm(etaLocal, "en")));
  } else if (e < arrival.add(std::chrono::hours(24 * (portDays + 1)))) {
    if (g.level.empty() || g.level == "info") g.level = "warn";
    g.ru.push_back(
        fmt::format("истечёт в течение {} после прихода в {}", ruDays(portDays), next->port));
    g.en.push_back(
        fmt::format("expires within {} after arrival at {}", enDays(portDays), next->port));
  }
  return g;
}

Time annivIn(int year, const Time& anniv) {
  const Civil a = anniv.civil();
  const Time t = Time::fromCivil(year, a.month, a.day);
  if (t.civil().month == a.month) return t;
  return Time::fromCivil(year, a.month + 1, 0);  // the month's last day
}

bool endorsedIn(const std::vector<std::string>& endorsed, const Time& from, const Time& to) {
  const Time lo = addDate(from, 0, 0, -1), hi = addDate(to, 0, 0, 1);
  for (const std::string& s : endorsed) {
    const std::optional<Time> t = parseYMD(s);
    if (t && !(*t < lo) && !(hi < *t)) return true;
  }
  return false;
}

std::optional<SurveyWindow> surveyWindow(const Cert& c, std::string_view anniv,
                                         const std::vector<std::string>& endorsed, const Time& nw,
                                         const std::array<std::string, 2>& win) {
  const std::string regime = certRegime(c.name);
  const bool unendorsed = endorsed.empty();
  const std::optional<Time> exp = parseYMD(c.expires);
  const std::optional<Time> issued = parseYMD(c.issued);
  SurveyWindow w{.kind = "annual"};
  if (!win[0].empty() && !win[1].empty()) {
    const std::optional<Time> from = parseYMD(win[0]), to = parseYMD(win[1]);
    if (!from || !to) return std::nullopt;
    w.from = *from;
    w.to = *to;
  } else if (regime == "inter" && exp) {
    if (issued && dayFrac(*issued, *exp) / 365 < 4) return std::nullopt;
    w.from = addDate(*exp, -3, 0, 0);
    w.to = addDate(*exp, -2, 0, 0);
    if (dayFrac(nw, w.from) > 60) return std::nullopt;
    w.kind = "inter";
  } else {
    std::optional<Time> a = parseYMD(anniv);
    if (anniv.empty() && regime == "annual" && exp) a = exp;
    if (!a || (regime.empty() && anniv.empty())) return std::nullopt;
    std::optional<SurveyWindow> cur, nxt, last;
    const int year = nw.civil().year;
    for (int y = year - 2; y <= year + 2; ++y) {
      const Time d = annivIn(y, *a);
      if (exp && !(d < addDate(*exp, 0, 0, -45))) continue;
      if (issued && !(addDate(*issued, 0, 6, 0) < d)) continue;
      const SurveyWindow x{addDate(d, 0, -3, 0), addDate(d, 0, 3, 0), "annual"};
      if (!(nw < x.from) && !(x.to < nw)) {
        cur = x;
      } else if (nw < x.from && !nxt) {
        nxt = x;
      } else if (x.to < nw) {
        last = x;
      }
    }
    std::optional<SurveyWindow> take = cur;
    if (!take && nxt && dayFrac(nw, nxt->from) <= 60) take = nxt;
    if (!take) {
      if (!last || unendorsed || endorsedIn(endorsed, last->from, last->to)) return std::nullopt;
      take = last;
    }
    w = *take;
  }
  if (w.from.isZero() || w.to.isZero()) return std::nullopt;
  return w;
}

std::optional<DCItem> surveyItem(const Cert& c, std::string_view anniv,
                                 const std::vector<std::string>& endorsed, const Time& nw,
                                 const std::optional<PortCall>& next,
                                 const std::array<std::string, 2>& win) {
  const std::optional<SurveyWindow> w = surveyWindow(c, anniv, endorsed, nw, win);
  if (!w) return std::nullopt;
  const bool unendorsed = endorsed.empty();
  const Time* from = &w->from;
  const Time* to = &w->to;
  const std::string& kind = w->kind;
  DCItem it;
  it.id = "s:" + (!c.id.empty() ? c.id : !c.number.empty() ? c.number : c.name);
  it.cat = "survey";
  it.title = c.name;
  it.sub = c.number;
  it.date = formatDate(*to);
  it.href = "#/certs";
  const std::string labRu =
      kind == "inter" ? "Окно промежуточной проверки" : "Окно ежегодного освидетельствования";
  const std::string labEn =
      kind == "inter" ? "Intermediate verification window" : "Annual survey window";
  const std::string fromIso = formatDate(*from), toIso = formatDate(*to);
  const std::string rangeRu = dmy(fromIso, "ru") + " – " + dmy(toIso, "ru");
  const std::string rangeEn = dmy(fromIso, "en") + " – " + dmy(toIso, "en");
  if (nw < *from) {
    const int days = dayDiff(nw, *from);
    it.level = "info";
    it.days = days;
    it.msg.ru = fmt::format("{} откроется через {}: {}", labRu, ruDays(days), rangeRu);
    it.msg.en = fmt::format("{} opens in {}: {}", labEn, enDays(days), rangeEn);
  } else if (*to < nw) {
    if (endorsedIn(endorsed, *from, *to)) return std::nullopt;
    it.level = "bad";
    it.days = dayDiff(nw, *to);
    it.msg.ru = fmt::format("{} закрылось {}, отметки об освидетельствовании в файлах нет", labRu,
                            dmy(toIso, "ru"));
    it.msg.en = fmt::format("{} closed on {} with no endorsement on file", labEn, dmy(toIso, "en"));
  } else {
    if (endorsedIn(endorsed, *from, *to)) return std::nullopt;
    const int days = dayDiff(nw, *to);
    it.days = days;
    it.level = unendorsed ? "info" : "warn";
    if (days <= 30) it.level = unendorsed ? "warn" : "bad";
    it.msg.ru = fmt::format("{} открыто: {} — осталось {}", labRu, rangeRu, ruDays(days));
    it.msg.en = fmt::format("{} is open: {} — {} left", labEn, rangeEn, enDays(days));
    if (unendorsed) {
      it.msg.ru += " (отметок в файлах нет — проверьте сертификат)";
      it.msg.en += " (no endorsements on file — check the certificate)";
    }
    if (next && next->eta && *to < *next->eta) {
      it.level = unendorsed ? "warn" : "bad";
      it.msg.ru += "; закроется до прихода в " + next->port;
      it.msg.en += "; closes before arrival at " + next->port;
    }
  }
  if (const std::optional<Time> an = parseYMD(anniv); an && kind == "annual") {
    it.msg.ru += " · годовщина " + dm(*an, "ru");
    it.msg.en += " · anniversary " + dm(*an, "en");
  }
  return it;
}

}  // namespace brinmar
