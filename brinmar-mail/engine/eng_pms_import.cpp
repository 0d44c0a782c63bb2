// The office maintenance table: its heading row, its interval texts and the import of its rows.

#include <unordered_map>

#include "core/numbers.h"
#include "engine/eng_pms.h"
#include "platform/names.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "reports/docdates.h"

namespace brinmar {
namespace {

// Ties each field key to the English and Russian headings accepted for it. PMSParse and PMSImport
// refer to the keys by their text, so a key renamed here must be renamed there too.
const std::vector<srcField>& pmsFields() {
  static const std::vector<srcField> f = {
      {"code",
       {"job code", "job no", "job number", "wo no", "work order no", "work order number", "code",
        "job id", "код работы", "код"}},
      {"component",
       {"component", "component name", "equipment", "equipment name", "machinery", "machine",
        "system", "unit", "механизм", "оборудование", "компонент"}},
      {"intervalH",
       {"interval hours", "interval hrs", "interval h", "interval rh", "running hours interval",
        "rh interval", "hours interval", "hrs interval", "frequency hrs", "интервал моточасов",
        "моточасы интервал", "интервал ч"}},
      {"intervalM",
       {"interval months", "interval month", "interval m", "calendar interval", "frequency months",
        "months", "интервал месяцев", "интервал мес", "месяцев"}},
      {"interval",
       {"interval", "frequency", "period", "periodicity", "периодичность", "интервал", "период"}},
      {"lastH",
       {"last done hours", "last done hrs", "last done rh", "hours at last done", "rh at last done",
        "counter at last done", "last hours", "last rh", "часы при выполнении",
        "моточасы при выполнении"}},
      {"last",
       {"last done", "last done date", "done date", "last performed", "completed on",
        "last completed", "last date", "date done", "выполнено", "дата выполнения",
        "последнее выполнение"}},
      {"resp", {"responsible", "responsible rank", "assigned to", "rank", "ответственный"}},
      {"job",
       {"job", "job title", "job name", "job description", "task", "work order", "work order title",
        "description", "title", "работа", "наименование работы", "описание"}},
  };
  return f;
}

struct IvWord {
  std::string_view word;
  int months, days;
};
// A piece of interval text has to equal an entry completely. Entries must be lower case, because
// the text is lowered first, and must not contain anything reSep splits on.
constexpr IvWord kIvWords[] = {
    {"daily", 0, 1},         {"ежедневно", 0, 1},     {"weekly", 0, 7},      {"еженедельно", 0, 7},
    {"fortnightly", 0, 14},  {"monthly", 1, 0},       {"ежемесячно", 1, 0},  {"bimonthly", 2, 0},
    {"quarterly", 3, 0},     {"ежеквартально", 3, 0}, {"half-yearly", 6, 0}, {"half yearly", 6, 0},
    {"semi-annual", 6, 0},   {"semi-annually", 6, 0}, {"six-monthly", 6, 0}, {"6-monthly", 6, 0},
    {"раз в полгода", 6, 0}, {"annual", 12, 0},       {"annually", 12, 0},   {"yearly", 12, 0},
    {"ежегодно", 12, 0},     {"biennial", 24, 0},
};

// Group 1 is the number, which may hold blanks, dots and commas, so "8 000 hrs" yields "8 000" for
// ivNum to read.
const Regex& reHours() {
  static const Regex r(
      R"(^([\d\s.,]+?)\s*(h|hr|hrs|hour|hours|rh|r\.h\.|running\s*hours|ч|час|часа|часов|мч|моточасов)\.?$)",
      Regex::kCaseless);
  return r;
}

// Years, months, weeks and days, in the order of trial, with the days each unit adds.
struct UnitRe {
  Regex re;
  int months, days;
};
// Each pattern is anchored at both ends and takes whole numbers only. Group 1 is the count, which
// parseInterval multiplies by the months and days of the entry.
const std::vector<UnitRe>& reUnits() {
  static const std::vector<UnitRe> u = [] {
    std::vector<UnitRe> v;
    v.push_back(
        {Regex(R"(^(\d+)\s*(y|yr|yrs|year|years|г|год|года|лет)\.?$)", Regex::kCaseless), 12, 0});
    v.push_back({Regex(R"(^(\d+)\s*(m|mo|mon|mth|mths|month|months|мес|месяц|месяца|месяцев)\.?$)",
                       Regex::kCaseless),
                 1, 0});
    v.push_back(
        {Regex(R"(^(\d+)\s*(w|wk|wks|week|weeks|нед|недели|недель)\.?$)", Regex::kCaseless), 0, 7});
    v.push_back(
        {Regex(R"(^(\d+)\s*(d|day|days|дн|день|дня|дней|сут|суток)\.?$)", Regex::kCaseless), 0, 1});
    return v;
  }();
  return u;
}

const Regex& reSep() {
  // A comma separates only when a blank follows, so "1,000" stays one number; "or" and "или" need
  // blanks on both sides, so they are not found inside words.
  static const Regex r(R"(\s*/\s*|\s*;\s*|\s+or\s+|\s+или\s+|,\s+|\s*\+\s*)", Regex::kCaseless);
  return r;
}

}  // namespace

// Built once from pmsFields, so the list of keys cannot drift from the headings.
const std::vector<std::string>& pmsFieldKeys() {
  static const std::vector<std::string> k = [] {
    std::vector<std::string> v;
    for (const srcField& f : pmsFields()) v.push_back(f.key);
    return v;
  }();
  return k;
}

// Tries each row as the heading until one is convincing, then takes everything below it as data.
// Rows above the heading are dropped.
Result<PMSTable> PMSParse(const std::vector<std::vector<std::string>>& rows) {
  for (size_t i = 0; i < rows.size() && i < 10; ++i) {
    const std::vector<std::string> keys = srcMatch(rows[i], pmsFields());
    int found = 0;
    bool named = false;
    for (const std::string& k : keys) {
      if (k.empty()) continue;
      ++found;
      named = named || k == "job" || k == "component";
    }
    // One recognised cell could be chance in a title line, so two are required, and one of them
    // has to name the job or the component.
    if (found < 2 || !named) continue;
    PMSTable t;
    t.headers = rows[i];
    // An unrecognised column is kept with an empty field, so that the position in cols still
    // equals the cell position in each row.
    for (size_t c = 0; c < rows[i].size(); ++c)
      t.cols.push_back({.head = rows[i][c], .field = c < keys.size() ? keys[c] : ""});
    for (size_t r = i + 1; r < rows.size(); ++r) {
      std::string joined;
      for (const std::string& cell : rows[r]) joined += cell;
      // Rows with nothing but blanks are left out; short rows are kept, and PMSImport treats their
      // absent cells as empty.
      if (!trimSpace(joined).empty()) t.rows.push_back(rows[r]);
    }
    t.fields = pmsFieldKeys();
    return t;
  }
  return fail("pms_nohead");
}

std::optional<double> ivNum(std::string_view s) {
  static const Regex groups(R"(^\d{1,3}([,\s]\d{3})+$)");
  const std::string_view t = trimSpace(s);
  // Separators are dropped only when each group after the first has exactly three digits: "12,500"
  // becomes 12500, while "1,5" goes to engNum unchanged.
  if (!groups.full(t)) return engNum(t);
  std::string plain;
  for (char c : t)
    if (c >= '0' && c <= '9') plain += c;
  return engNum(plain);
}

// Splits the text and tries each piece as a fixed word, as hours, as a calendar unit and last as a
// bare number. "8000 h / 1 year" gives 8000 hours and 12 months. Months and days add up over the
// pieces, while a later hours value replaces an earlier one. Empty text gives all zeros.
Interval parseInterval(std::string_view text, std::string_view heading) {
  Interval iv;
  const std::string low = toLower(trimSpace(text));
  if (low.empty()) return iv;
  const std::string head = toLower(heading);
  const auto has = [&](std::initializer_list<std::string_view> parts) {
    for (std::string_view p : parts)
      if (head.find(p) != std::string::npos) return true;
    return false;
  };
  for (std::string_view raw : reSep().split(low)) {
    const std::string_view piece = trimSpace(raw);
    if (piece.empty()) continue;
    if (auto w = std::find_if(std::begin(kIvWords), std::end(kIvWords),
                              [&](const IvWord& x) { return x.word == piece; });
        w != std::end(kIvWords)) {
      iv.months += w->months;
      iv.days += w->days;
      continue;
    }
    if (auto m = reHours().find(piece); m && m->pos() == 0 && m->end() == piece.size()) {
      if (auto n = ivNum((*m)[1])) iv.hours = *n;
      continue;
    }
    bool unit = false;
    for (const UnitRe& u : reUnits()) {
      auto m = u.re.find(piece);
      if (!m) continue;
      unit = true;
      const int n = int(engNum((*m)[1]).value_or(0));
      iv.months += n * u.months;
      iv.days += n * u.days;
      break;
    }
    if (unit) continue;
    const std::optional<double> n = ivNum(piece);
    // A piece that gives no positive number is passed over without spoiling the rest.
    if (!n || *n <= 0) continue;
    // A bare number takes its unit from the column heading, with hours tested first. Without a
    // hint its size decides: 500 is read as hours and 12 as months.
    if (has({"hour", "hrs", "rh", "час"})) {
      iv.hours = *n;
    } else if (has({"month", "мес"})) {
      iv.months += int(*n);
    } else if (has({"day", "дн"})) {
      iv.days += int(*n);
    } else if (*n >= 200) {
      iv.hours = *n;
    } else {
      iv.months += int(*n);
    }
  }
  return iv;
}

PMSImportResult PMSImport(MachBook& b, bool replace, bool create, const PMSTable& t) {
  PMSImportResult res;
  // Clearing comes before the job index is built, so no old job can match, and the old notes and
  // history go too. Machines stay.
  if (replace) b.jobs.clear();
  std::unordered_map<std::string, size_t> col;
  for (size_t c = 0; c < t.cols.size(); ++c)
    if (!t.cols[c].field.empty()) col.emplace(t.cols[c].field, c);
  std::string ivHead;
  if (auto it = col.find("interval"); it != col.end()) ivHead = t.cols[it->second].head;

  // The indexes are made once: machines by normalised name and jobs by identity key, the
  // first of a key kept, each growing as rows add to the lists.
  std::unordered_map<std::string, size_t> byName, byKey;
  for (size_t i = 0; i < b.machines.size(); ++i) {
    std::string k = keyNorm(b.machines[i].name);
    if (!k.empty()) byName.emplace(std::move(k), i);
  }
  // Identifies a job by its machine id, or by its normalised component when it has no machine,
  // plus its code, or its title when it has no code. The marks "|c|" and "|t|" keep a code from
  // matching a title of the same text.
  const auto identity = [](const MaintJob& j) {
    std::string k = j.machine.empty() ? keyNorm(j.component) : j.machine;
    return k + (j.code.empty() ? "|t|" + keyNorm(j.title) : "|c|" + keyNorm(j.code));
  };
  for (size_t i = 0; i < b.jobs.size(); ++i) byKey.emplace(identity(b.jobs[i]), i);

  for (const std::vector<std::string>& row : t.rows) {
    const auto cell = [&](const char* field) -> std::string {
      auto it = col.find(field);
      if (it == col.end() || it->second >= row.size()) return {};
      return std::string(trimSpace(row[it->second]));
    };
    MaintJob j;
    j.title = cell("job");
    j.component = cell("component");
    j.code = cell("code");
    // A title or a code is enough to make a job; a row with neither is only counted as skipped.
    if (j.title.empty() && j.code.empty()) {
      ++res.skipped;
      continue;
    }
    if (j.title.empty()) j.title = j.code;
    j.resp = cell("resp");
    if (std::string c = cell("intervalH"); !c.empty())
      if (auto n = engNumIn(c)) j.everyH = *n;
    if (std::string c = cell("intervalM"); !c.empty())
      if (auto n = engNumIn(c)) j.everyM = int(*n);
    // Separate hour and month columns take precedence, and the combined text fills only what they
    // left at 0. Days can come from this text alone.
    if (std::string c = cell("interval"); !c.empty()) {
      const Interval iv = parseInterval(c, ivHead);
      if (j.everyH == 0) j.everyH = iv.hours;
      if (j.everyM == 0) j.everyM = iv.months;
      j.everyD = iv.days;
    }
    // The job is imported all the same; the count only tells the user how many jobs cannot be
    // scheduled.
    if (j.everyH == 0 && j.everyM == 0 && j.everyD == 0) ++res.noInterval;
    // A date is kept only if engISO can read the normalised form, so lastDate is either usable or
    // empty.
    if (std::string d = normDateOrd(cell("last"), ""); engISO(d)) j.lastDate = d;
    if (auto h = engNum(cell("lastH"))) j.lastH = *h;
    // The machine has to be settled before identity is called below, because its id is part of the
    // key.
    if (!j.component.empty()) {
      const std::string k = keyNorm(j.component);
      auto it = k.empty() ? byName.end() : byName.find(k);
      if (it != byName.end()) {
        j.machine = b.machines[it->second].id;
      } else if (create) {
        b.machines.push_back(
            {.id = newID(), .name = j.component, .group = guessMachGroup(j.component)});
        // Indexed at once, so later rows with the same component join this machine instead of
        // making another.
        if (!k.empty()) byName.emplace(k, b.machines.size() - 1);
        j.machine = b.machines.back().id;
        res.names.push_back(j.component);
        ++res.machines;
      }
    }
    std::string key = identity(j);
    // An update keeps the id, note and history, and keeps the last completion where the row gives
    // none. Everything else comes from the row, so a row without an interval clears the old one.
    if (auto it = byKey.find(key); it != byKey.end()) {
      MaintJob& old = b.jobs[it->second];
      j.id = old.id;
      j.note = std::move(old.note);
      j.history = std::move(old.history);
      if (j.lastDate.empty()) j.lastDate = old.lastDate;
      if (!j.lastH) j.lastH = old.lastH;
      old = std::move(j);
      ++res.updated;
    } else {
      j.id = newID();
      b.jobs.push_back(std::move(j));
      // The new job is indexed as well, so a repeated row in the same table updates it instead of
      // adding a second one.
      byKey.emplace(std::move(key), b.jobs.size() - 1);
      ++res.added;
    }
  }
  return res;
}

}  // namespace brinmar
