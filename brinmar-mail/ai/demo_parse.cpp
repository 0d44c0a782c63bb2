#include "ai/demo_parse.h"

#include "core/words.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// \b after a Cyrillic hemisphere letter or "м" must count it as a word character: these
// patterns take kRE2Word, with digits spelt [0-9] so they stay ASCII.
const Regex rePos(R"((?i)([0-9]{1,2})[°\s-]+([0-9]{1,2}(?:[.,][0-9]+)?)['′]?\s*([NSСЮ])\b[\s,;]+)"
                  R"(([0-9]{1,3})[°\s-]+([0-9]{1,2}(?:[.,][0-9]+)?)['′]?\s*([EWВЗ])\b)",
                  kRE2Word);
const Regex reSwell(
    R"((?i)(?:зыбь|swell)\s*[:=-]?\s*([NSEWСЮВЗ]{1,3})?\s*([0-9]+(?:[.,][0-9]+)?)\s*(?:м|m)\b)",
    kRE2Word);
const Regex reWind(
    R"((?i)(?:ветер|wind)\s*[:=-]?\s*([NSEWСЮВЗ]{1,3})\s*(?:bf|бф|балл\pL*)?\s*(\d{1,2}))", kRE2);
const Regex reSea(R"((?i)(?:волнени\pL*|sea\s*state|sea)\s*[:=-]?\s*(\d)\b)", kRE2);
const Regex reRemarks(R"((?i)(?:примечани\pL*|remarks?)\s*[:=-]\s*(.+))", kRE2);

struct NumField {
  const char* key;
  Regex re;
};
const std::vector<NumField>& numFields() {
  static const std::vector<NumField> f = [] {
    const std::pair<const char*, const char*> words[] = {
        {"course", "курс|course|co"},
        {"rob_vlsfo", R"(vlsfo|мазут\pL*|топлив\pL*)"},
        {"rob_mgo", R"(mgo|дизел\pL*|газойл\pL*)"},
        {"rob_lo", R"(\blo\b|масл\pL*)"},
        {"rob_fw", R"(\bfw\b|пресн\pL*\s*вод\pL*|вод\pL*)"},
        {"dtg", R"(dtg|осталось\s*(?:идти)?|до\s*порта)"},
        {"plSpd", R"(план\pL*\s*скорост\pL*|planned\s*speed)"},
    };
    std::vector<NumField> out;
    for (const auto& [k, w] : words)
      out.push_back(
          {k, Regex("(?i)(?:" + std::string(w) + R"()\s*[:=-]?\s*(\d+(?:[.,]\d+)?))", kRE2)});
    return out;
  }();
  return f;
}

std::string point(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c == ',') c = '.';
  return out;
}

Json cannedCrew(bool ru) {
  Json crew = Json::array();
  crew.push_back({{"family", "KOVALENKO"},
                  {"given", "ANDRII"},
                  {"rank", "Chief Officer"},
                  {"nationality", "Ukrainian"},
                  {"dob", "1984-05-12"},
                  {"pob", "ODESA"},
                  {"docNo", "FT482913"},
                  {"docExp", "2029-08-30"},
                  {"seamanBook", "AB0417723"},
                  {"sbExp", "2028-02-14"}});
  crew.push_back({{"family", "SANTOS"},
                  {"given", "MIGUEL RAMON"},
                  {"rank", "AB"},
                  {"nationality", "Filipino"},
                  {"dob", "1991-11-03"},
                  {"pob", "CEBU"},
                  {"docNo", "P7731204A"},
                  {"docExp", "2030-01-19"},
                  {"seamanBook", "C0883412"},
                  {"sbExp", "2027-06-21"}});
  crew.push_back({{"family", "MOROZOV"},
                  {"given", "DENIS"},
                  {"rank", "2nd Engineer"},
                  {"nationality", "Russian"},
                  {"dob", "1988-02-27"},
                  {"pob", "ARKHANGELSK"},
                  {"docNo", "753318842"},
                  {"docExp", "2031-04-09"},
                  {"coc", "III/2 Second Engineer"},
                  {"cocExp", "2027-10-15"}});
  const std::string note =
      ru ? "Отчество KOVALENKO Andrii Petrovych опущено для формы FAL 5. Проверьте должность "
           "SANTOS: в списке «AB/OS»."
         : "The patronymic of KOVALENKO Andrii Petrovych was dropped for FAL Form 5. Check the "
           "rank "
           "of SANTOS: the list says “AB/OS”.";
  return {{"crew", std::move(crew)}, {"notes", {note}}};
}

}  // namespace

std::string ruDir(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const std::string_view two = s.substr(i, 2);
    const char* lat = nullptr;
    if (two == "С" || two == "с") lat = "N";
    if (two == "Ю" || two == "ю") lat = "S";
    if (two == "В" || two == "в") lat = "E";
    if (two == "З" || two == "з") lat = "W";
    if (lat) {
      out += lat;
      i += 2;
    } else {
      out += s[i++];
    }
  }
  return toUpper(out);
}

ReportParse mockReportParse(std::string_view text) {
  ReportParse p;
  auto& f = p.fields;
  if (auto m = rePos.find(text)) {
    f["latD"] = std::string((*m)[1]);
    f["latM"] = point((*m)[2]);
    f["latH"] = ruDir((*m)[3]);
    f["lonD"] = std::string((*m)[4]);
    f["lonM"] = point((*m)[5]);
    f["lonH"] = ruDir((*m)[6]);
  }
  for (const NumField& n : numFields())
    if (auto m = n.re.find(text)) f[n.key] = point((*m)[1]);
  if (auto m = reWind.find(text)) {
    f["windDir"] = ruDir((*m)[1]);
    f["windBf"] = std::string((*m)[2]);
  }
  if (auto m = reSwell.find(text)) {
    if (m->has(1)) f["swellDir"] = ruDir((*m)[1]);
    f["swellH"] = point((*m)[2]);
  }
  if (auto m = reSea.find(text)) f["sea"] = std::string((*m)[1]);
  if (auto m = reRemarks.find(text)) {
    if (const std::string_view r = trimSpace((*m)[1]); !r.empty()) f["remarks"] = std::string(r);
  }
  if (auto it = f.find("windBf"); it != f.end() && std::stoi(it->second) > 12) {
    p.unrecognised.push_back("BF " + it->second);
    f.erase(it);
  }
  return p;
}

Json mockCrewParse(std::string_view text, std::string_view lang) {
  const bool ru = lang == "ru";
  if (text.find("КОВАЛЕНКО") != std::string_view::npos ||
      text.find("Santos") != std::string_view::npos)
    return cannedCrew(ru);
  Json crew = Json::array();
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    const std::string_view line = text.substr(start, nl - start);
    start = nl + 1;
    std::vector<std::string_view> parts;
    size_t p = 0;
    for (size_t i = 0; i <= line.size(); i++) {
      if (i < line.size() && std::string_view("\t,;|").find(line[i]) == std::string_view::npos)
        continue;
      if (i > p) parts.push_back(line.substr(p, i - p));
      p = i + 1;
    }
    if (parts.empty()) continue;
    std::string_view first = trimSpace(parts[0]);
    while (!first.empty() &&
           std::string_view("0123456789.) ").find(first[0]) != std::string_view::npos)
      first.remove_prefix(1);
    std::vector<std::string_view> words;
    for (size_t i = 0; i < first.size();) {
      while (i < first.size() && (first[i] == ' ' || first[i] == '\t' || first[i] == '\r')) i++;
      size_t j = i;
      while (j < first.size() && first[j] != ' ' && first[j] != '\t' && first[j] != '\r') j++;
      if (j > i) words.push_back(first.substr(i, j - i));
      i = j;
    }
    if (words.size() < 2) continue;
    std::string given;
    for (size_t i = 1; i < words.size(); i++) given += (i > 1 ? " " : "") + std::string(words[i]);
    Json row = {{"family", toUpper(words[0])}, {"given", toUpper(given)}};
    if (parts.size() > 1) {
      if (const std::string_view rank = trimSpace(parts[1]); !rank.empty())
        row["rank"] = std::string(rank);
    }
    crew.push_back(std::move(row));
    if (nl == text.size()) break;
  }
  return {{"crew", std::move(crew)},
          {"notes",
           {ru ? "Демо-ответ: точный разбор любых списков — с ключом ИИ."
               : "Demo answer: precise parsing of any list needs an AI key."}}};
}

}  // namespace brinmar
