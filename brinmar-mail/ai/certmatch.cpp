#include "ai/certmatch.h"

#include "core/clock.h"
#include "core/state.h"
#include "core/words.h"
#include "crew/crew.h"
#include "platform/text.h"

namespace brinmar {
namespace {

struct certKind {
  std::string_view kind, name;
  Regex ask, have;
};

// \b stays ASCII (a Cyrillic letter is no word character), \s the ASCII blanks.
certKind kindOf(std::string_view kind, std::string_view name, std::string_view ask,
                std::string_view have) {
  return {kind, name, Regex(ask, kRE2), Regex(have, kRE2)};
}

const std::vector<certKind>& certKinds() {
  static const std::vector<certKind> kinds = [] {
    std::vector<certKind> k;
    k.push_back(kindOf("registry", "Certificate of Registry",
                       R"((?i)\bregistry\b|certificate of registration|registry certificate|)"
                       R"(свидетельств\pL* о (?:праве плавания|регистрац))",
                       R"((?i)registry|registration|регистрац)"));
    k.push_back(kindOf("smc", "SMC",
                       R"((?i)\bSMC\b|safety management cert|)"
                       R"(свидетельств\pL* об управлении безопасностью)",
                       R"((?i)\bSMC\b|safety management)"));
    k.push_back(kindOf("doc", "DOC", R"((?i)document of compliance|\bDOC\b(?: copy)?)",
                       R"((?i)document of compliance|\bDOC\b)"));
    k.push_back(kindOf("issc", "ISSC", R"((?i)\bISSC\b|ship security cert|охран\pL* судна)",
                       R"((?i)\bISSC\b|ship security)"));
    k.push_back(kindOf("sc", "Safety Construction",
                       R"((?i)safety construction|SafCon|по конструкции)",
                       R"((?i)safety construction)"));
    k.push_back(kindOf("se", "Safety Equipment", R"((?i)safety equipment|SafEq|по оборудованию)",
                       R"((?i)safety equipment)"));
    k.push_back(
        kindOf("sr", "Safety Radio", R"((?i)safety radio|радиооборуд)", R"((?i)safety radio)"));
    k.push_back(kindOf("ll", "Load Line", R"((?i)load\s*-?\s*line|грузов\pL* марк)",
                       R"((?i)load\s*-?\s*line)"));
    k.push_back(kindOf("iopp", "IOPP",
                       R"((?i)\bIOPP\b|oil pollution prevention|загрязнени\pL* нефтью)",
                       R"((?i)\bIOPP\b|oil pollution)"));
    k.push_back(
        kindOf("iapp", "IAPP", R"((?i)\bIAPP\b|air pollution)", R"((?i)\bIAPP\b|air pollution)"));
    k.push_back(
        kindOf("ispp", "ISPP", R"((?i)\bISPP\b|sewage pollution)", R"((?i)\bISPP\b|sewage)"));
    k.push_back(kindOf("mlc", "MLC", R"((?i)\bMLC\b|maritime labour cert)",
                       R"((?i)\bMLC\b|maritime labour)"));
    k.push_back(
        kindOf("tonnage", "Tonnage", R"((?i)tonnage cert|\bITC\b|мерительн)", R"((?i)tonnage)"));
    k.push_back(kindOf("sanitation", "Ship Sanitation",
                       R"((?i)sanitation|\bSSC?EC\b|\bSSCC\b|санитар)",
                       R"((?i)sanitation|SSCEC|SSCC)"));
    k.push_back(kindOf("manning", "Safe Manning",
                       R"((?i)safe manning|\bMSMD?\b|минимальн\pL* (?:состав|экипаж))",
                       R"((?i)manning)"));
    k.push_back(kindOf("pandi", "P&I Certificate of Entry",
                       R"((?i)\bP\s*&\s*I\b|P and I|certificate of entry|entry certificate)",
                       R"((?i)\bP\s*&\s*I\b|P and I|entry)"));
    k.push_back(
        kindOf("clc", "CLC", R"((?i)\bCLC\b|civil liability)", R"((?i)\bCLC\b|civil liability)"));
    k.push_back(kindOf("class", "Class certificate", R"((?i)class(?:ification)? cert)",
                       R"((?i)class(?:ification)? cert)"));
    k.push_back(kindOf("afs", "Anti-fouling", R"((?i)anti-?fouling|\bAFS\b)",
                       R"((?i)anti-?fouling|\bAFS\b)"));
    k.push_back(kindOf("bwm", "BWM", R"((?i)ballast water management cert|\bBWM\b(?: cert)?)",
                       R"((?i)ballast water|\bBWM\b)"));
    return k;
  }();
  return kinds;
}

}  // namespace

std::vector<certRow> certMatch(const App& a, std::string_view text) {
  const Time t = now();
  std::vector<certRow> rows;
  for (const certKind& k : certKinds()) {
    auto m = k.ask.find(text);
    if (!m) continue;
    certRow row{.asked = std::string(trimSpace((*m)[0])),
                .kind = std::string(k.kind),
                .name = std::string(k.name),
                .status = "missing"};
    const Cert *withFile = nullptr, *valid = nullptr, *expired = nullptr;
    for (const Cert& c : crewOf(a).certs) {
      if (!k.have.search(c.name)) continue;
      const auto d = daysLeft(c, t);
      if (d && *d < 0) {
        if (!expired) expired = &c;
      } else if (!c.fileName.empty()) {
        withFile = &c;
        break;
      } else if (!valid) {
        valid = &c;
      }
    }
    const Cert* c = withFile ? withFile : valid ? valid : expired;
    if (c) {
      row.certId = c->id;
      row.name = c->name;
      row.status = c == expired ? "expired" : c == withFile ? "ok" : "nofile";
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace brinmar
