/*
 * Stores certificate and crew document facts as JSON and finds which kind of certificate a text
 * names. Both lookups run over one table of patterns, built once and unchanged afterwards.
 * certTitleOf chooses the kind by its position in the text, while certRegime takes the first
 * matching row, so the order of the rows is part of the result. The to_json and from_json pairs
 * share their key names and have to be changed together.
 */
#include "crew/certdocs.h"

#include <memory>

#include "core/words.h"

namespace brinmar {
namespace {

// The pointer keeps the pattern at one address while the vector of kinds grows and moves its
// elements. registerRule needs that address to hold as long as the program runs.
struct CertKind {
  std::unique_ptr<RuleRegex> re;  // registered by address: never moved
  std::string title, regime;
};

// The table is a static inside the function, so it is built on the first call, whichever caller
// comes first, and other start-up code can use it without depending on the order of
// initialisation.
const std::vector<CertKind>& fxCertKinds() {
  static const std::vector<CertKind> t = [] {
    // A row is pattern, standard title, regime; an empty regime means the kind has none here. The
    // \s+ between words lets a title broken over two lines match, and the leading (?i) covers the
    // alternatives after it too. Where two kinds could match one text, moving a row can change
    // what certRegime answers.
    const char* rows[][3] = {
        {R"((?i)safety\s+equipment\s+certificate|safety\s+equipment\b|\bSafEq\b)",
         "Cargo Ship Safety Equipment Certificate", "annual"},
        {R"((?i)safety\s+construction|\bSafCon\b)", "Cargo Ship Safety Construction Certificate",
         "annual"},
        {R"((?i)safety\s+radio)", "Cargo Ship Safety Radio Certificate", "annual"},
        {R"((?i)\bload\s*-?\s*lines?\b)", "International Load Line Certificate", "annual"},
        {R"((?i)oil\s+pollution\s+prevention|\bIOPP\b)",
         "International Oil Pollution Prevention Certificate", "annual"},
        {R"((?i)air\s+pollution\s+prevention|\bIAPP\b)",
         "International Air Pollution Prevention Certificate", "annual"},
        {R"((?i)ballast\s+water\s+management\s+certificate|\bBWM\s+certificate)",
         "International Ballast Water Management Certificate", "annual"},
        {R"((?i)noxious\s+liquid|\bNLS\b)",
         "International Pollution Prevention Certificate for the Carriage of Noxious Liquid "
         "Substances in Bulk",
         "annual"},
        {R"((?i)certificate\s+of\s+fitness)", "International Certificate of Fitness", "annual"},
        {R"((?i)classification\s+certificate|certificate\s+of\s+class)",
         "Certificate of Classification", "annual"},
        {R"((?i)document\s+of\s+compliance)", "Document of Compliance", "annual"},
        {R"((?i)safety\s+management\s+certificate|\bSMC\b)", "Safety Management Certificate",
         "inter"},
        {R"((?i)ship\s+security\s+certificate|\bISSC\b)", "International Ship Security Certificate",
         "inter"},
        {R"((?i)maritime\s+labour\s+certificate|\bMLC\b)", "Maritime Labour Certificate", "inter"},
        {R"((?i)sewage\s+pollution|\bISPP\b)",
         "International Sewage Pollution Prevention Certificate", ""},
        {R"((?i)anti-?fouling|\bIAFS\b)", "International Anti-fouling System Certificate", ""},
        {R"((?i)energy\s+efficiency|\bIEEC?\b)", "International Energy Efficiency Certificate", ""},
        {R"((?i)tonnage\s+certificate|\bITC\b)", "International Tonnage Certificate (1969)", ""},
        {R"((?i)certificate\s+of\s+registry|registry\s+certificate|certificate\s+of\s+registration)",
         "Certificate of Registry", ""},
        {R"((?i)safe\s+manning)", "Minimum Safe Manning Document", ""},
        {R"((?i)sanitation\s+control)", "Ship Sanitation Control Certificate", ""},
        {R"((?i)civil\s+liability|bunker\s+oil\s+pollution|wreck\s+removal)",
         "Certificate of Insurance (Civil Liability)", ""},
        {R"((?i)continuous\s+synopsis)", "Continuous Synopsis Record", ""},
    };
    // Names belong to rows by index. RulePattern holds only views of name and pattern, so both
    // have to be literals: the rows array ends with the lambda, the texts it points to do not.
    static const char* kNames[] = {"fxCertKind01", "fxCertKind02", "fxCertKind03", "fxCertKind04",
                                   "fxCertKind05", "fxCertKind06", "fxCertKind07", "fxCertKind08",
                                   "fxCertKind09", "fxCertKind10", "fxCertKind11", "fxCertKind12",
                                   "fxCertKind13", "fxCertKind14", "fxCertKind15", "fxCertKind16",
                                   "fxCertKind17", "fxCertKind18", "fxCertKind19", "fxCertKind20",
                                   "fxCertKind21", "fxCertKind22", "fxCertKind23"};
    // A row added without a name, or a name without a row, stops the build instead of letting the
    // loop below read past the end of kNames.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(rows) / sizeof(rows[0]));
    std::vector<CertKind> out;
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i)
      out.push_back(
          {std::make_unique<RuleRegex>(kNames[i], rows[i][0], kRE2), rows[i][1], rows[i][2]});
    return out;
  }();
  return t;
}

// Built at start with the other patterns.
[[maybe_unused]] const bool fxKindsBuilt = !fxCertKinds().empty();

}  // namespace

// "name" is written even when empty. The condition in the other calls decides whether the key
// appears, so "permanent" is stored only as true and its absence stands for false.
void to_json(Json& j, const FCert& c) {
  j = Json::object();
  j["name"] = c.Name;
  putIf(j, "number", c.Number, !c.Number.empty());
  putIf(j, "issuer", c.Issuer, !c.Issuer.empty());
  putIf(j, "issued", c.Issued, !c.Issued.empty());
  putIf(j, "expires", c.Expires, !c.Expires.empty());
  putIf(j, "anniv", c.Anniv, !c.Anniv.empty());
  putIf(j, "endorsed", c.Endorsed, !c.Endorsed.empty());
  putIf(j, "permanent", c.Permanent, c.Permanent);
  putIf(j, "survey", c.Survey, !c.Survey.empty());
  putIf(j, "bad", c.Bad, !c.Bad.empty());
}

// The keys must stay the ones to_json writes: a key renamed on one side only would lose its value
// between saving and loading.
void from_json(const Json& j, FCert& c) {
  jread(j, "name", c.Name);
  jread(j, "number", c.Number);
  jread(j, "issuer", c.Issuer);
  jread(j, "issued", c.Issued);
  jread(j, "expires", c.Expires);
  jread(j, "anniv", c.Anniv);
  jread(j, "endorsed", c.Endorsed);
  jread(j, "permanent", c.Permanent);
  jread(j, "survey", c.Survey);
  jread(j, "bad", c.Bad);
}

// "person" and "doc" are written even when empty. The end of validity is "expiry" here but
// "expires" in a certificate, so the two records' keys are not interchangeable.
void to_json(Json& j, const FCrewDoc& d) {
  j = Json::object();
  j["person"] = d.Person;
  putIf(j, "family", d.Family, !d.Family.empty());
  putIf(j, "given", d.Given, !d.Given.empty());
  putIf(j, "rank", d.Rank, !d.Rank.empty());
  putIf(j, "crewId", d.CrewID, !d.CrewID.empty());
  j["doc"] = d.Doc;
  putIf(j, "title", d.Title, !d.Title.empty());
  putIf(j, "number", d.Number, !d.Number.empty());
  putIf(j, "issued", d.Issued, !d.Issued.empty());
  putIf(j, "expiry", d.Expiry, !d.Expiry.empty());
  putIf(j, "dob", d.DOB, !d.DOB.empty());
  putIf(j, "nationality", d.Nationality, !d.Nationality.empty());
  putIf(j, "bad", d.Bad, !d.Bad.empty());
  putIf(j, "noDate", d.NoDate, d.NoDate);
  putIf(j, "permanent", d.Permanent, d.Permanent);
}

void from_json(const Json& j, FCrewDoc& d) {
  jread(j, "person", d.Person);
  jread(j, "family", d.Family);
  jread(j, "given", d.Given);
  jread(j, "rank", d.Rank);
  jread(j, "crewId", d.CrewID);
  jread(j, "doc", d.Doc);
  jread(j, "title", d.Title);
  jread(j, "number", d.Number);
  jread(j, "issued", d.Issued);
  jread(j, "expiry", d.Expiry);
  jread(j, "dob", d.DOB);
  jread(j, "nationality", d.Nationality);
  jread(j, "bad", d.Bad);
  jread(j, "noDate", d.NoDate);
  jread(j, "permanent", d.Permanent);
}

// Searches twice, first the head of the text and then all of it, because a document's own title
// stands near the top while other certificates may be mentioned further down.
std::string certTitleOf(std::string_view text) {
  std::string_view head = text;
  size_t at = 0;
  // After each turn `at` is the start of the next line, so after ten turns it stands just behind
  // the tenth line feed. With fewer line feeds it becomes npos and the head stays the whole text.
  for (int n = 0; n < 10 && at != std::string_view::npos; ++n) {
    at = text.find('\n', at);
    if (at != std::string_view::npos) ++at;
  }
  // More than ten lines: the tenth line feed ends the head (a final empty line is no line).
  if (at != std::string_view::npos && at < text.size()) head = text.substr(0, at - 1);
  // With a text of ten lines or fewer both scopes are the same, and the second round only repeats
  // a search that found nothing.
  for (std::string_view scope : {head, text}) {
    const CertKind* best = nullptr;
    size_t bestPos = std::string_view::npos;
    // The search cannot stop at the first kind that matches, since a later row may match further
    // left: in "ISSC and IOPP" the IOPP row comes first and matches at 9, but ISSC at 0 wins. On
    // equal positions the strict comparison keeps the earlier row.
    for (const CertKind& k : fxCertKinds())
      if (auto m = k.re->find(scope); m && m->pos() < bestPos) best = &k, bestPos = m->pos();
    if (best) return best->title;
  }
  return "";
}

// Goes by row order, not by position, so it is meant for one title rather than running text:
// "ISSC, Document of Compliance" gives "annual" from the earlier row, though certTitleOf would
// name the ship security certificate.
std::string certRegime(std::string_view title) {
  for (const CertKind& k : fxCertKinds())
    if (k.re->search(title)) return k.regime;
  // The same empty text comes back for a known kind without a regime, so a caller cannot tell the
  // two cases apart.
  return "";
}

}  // namespace brinmar
