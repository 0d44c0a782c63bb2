#include "folders/folder_extract.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "folders/folder_docx.h"
#include "platform/files.h"

namespace brinmar {
namespace {

const std::vector<CrewMember> kCrew = {
    {.id = "c1", .family = "IVANOV", .given = "Petr", .rank = "Master"},
    {.id = "c2", .family = "Berg", .given = "Anna", .rank = "C/O"},
};

const std::string kZone1 = "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<";
const std::string kZone2 = "L898902C36UTO7408122F1204159ZE184226B<<<<<10";

// The demo ship's radio certificate as its PDF reads.
const std::string kRadio =
    "CARGO SHIP SAFETY RADIO CERTIFICATE\n"
    "Issued under the provisions of the International Convention for the Safety of Life at Sea, "
    "1974, as modified by the Protocol of 1988\n"
    "under the authority of the Government of the Marshall Islands by Nordic Register\n"
    "Certificate No.: SR-23-0815\n"
    "Name of ship: NORDIC STAR        Distinctive number or letters: Z7UZ3        IMO Number: "
    "9876543\n"
    "Port of registry: Majuro        Gross tonnage: 36,412\n"
    "THIS IS TO CERTIFY that the ship has been surveyed in accordance with the requirements of "
    "regulation I/9 of the Convention.\n"
    "This certificate is valid until 20 JAN 2028 subject to the periodical surveys in accordance "
    "with regulation I/9.\n"
    "Completion date of the survey on which this certificate is based: 18/01/2023\n"
    "Issued at Piraeus on 20/01/2023\n"
    "ENDORSEMENT FOR PERIODICAL SURVEYS\n"
    "1st periodical survey   Signed: ............   Place: Busan   Date: 12 Feb 2024\n"
    "2nd periodical survey   Signed: ............   Place: Santos   Date: 04 Dec 2024\n"
    "3rd periodical survey   Signed: ............   Place: Durban   Date: 27 Jan 2026\n";

TEST(FileClass, StepsInOrder) {
  const std::string threeNos = "CREW LIST\n1 IVANOV P1234567\n2 BERG AB7654321\n3 NORD C9876543\n";
  const std::string twoNos = "CREW LIST\n1 IVANOV P1234567\n2 BERG AB7654321\n";
  struct Case {
    const char* name;
    std::string text;
    int blanks;
    std::string kind;
    bool personal;
  };
  const Case cases[] = {
      {"crew list with three passport-like numbers and a zone", threeNos + kZone2, 0, "crewlist",
       true},
      {"two numbers go on to the zone", twoNos + kZone2, 0, "crewdoc", true},
      {"a second zone line alone", "scan\n" + kZone2, 0, "crewdoc", true},
      {"medical naming a crew member", "MEDICAL CERTIFICATE\nPetr IVANOV is fit for sea duty.", 0,
       "crewdoc", true},
      {"the same naming nobody", "MEDICAL CERTIFICATE\nThe holder is fit for sea duty.", 0,
       "unknown", false},
      {"four blanks", "Arrival report", 4, "form", false},
      {"two blanks without a request to fill", "Arrival report", 2, "unknown", false},
      {"two blanks asking to be completed", "Arrival report, to be completed by the Master", 2,
       "form", false},
      {"pre-arrival asking to send documents",
       "Pre-arrival instructions. Please send the following documents: ISSC and SMC.", 0,
       "instructions", false},
      {"with an expiry label the certificate test decides",
       "Pre-arrival. Please send the ISSC. Valid until 12.05.2027.", 0, "cert", false},
      {"with a certificate number too",
       "Pre-arrival. Please send the ISSC, certificate no. IS-2024/7.", 0, "cert", false},
      {"a birth-date label before an impossible date", "PASSPORT\nDate of birth: 31.02.1980", 0,
       "unknown", false},
      {"a birth-date label before a real date", "PASSPORT\nDate of birth: 12.03.1980", 0, "crewdoc",
       true},
      {"particulars", "Ship's particulars\nIMO 9876543", 0, "particulars", false},
      {"the demo agent's port information",
       "PORT INFORMATION - SINGAPORE\nLion Gate Agency - Pre-arrival instructions for MV NORDIC "
       "STAR\nPlease send the following documents 72 hours before ETA:\n- Pre-arrival "
       "information form (attached), completed and signed by the Master\n- Copies of the "
       "Certificate of Registry, Safety Management Certificate (SMC) and ISSC\n- International "
       "Load Line Certificate and IOPP Certificate\n- Ship Sanitation Control Exemption "
       "Certificate\n- Last 10 port calls and the security level\nKindly advise any defects "
       "affecting manoeuvrability.",
       0, "instructions", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileClass fc = fileClass(c.text, c.blanks, kCrew);
    EXPECT_EQ(fc.kind, c.kind);
    EXPECT_EQ(fc.personal, c.personal);
  }
}

TEST(FileClass, BilingualVesselDataIsParticulars) {
  auto data = readFile(std::string(BRINMAR_SOURCE_DIR) +
                       "/brinmar-docs/demo/testdata/particulars/Northern Tern - Vessel data.docx");
  ASSERT_TRUE(data);
  auto doc = readDocx(*data);
  ASSERT_TRUE(doc);
  EXPECT_EQ(fileClass(doc->Text, doc->Blanks, kCrew).kind, "particulars");
  EXPECT_EQ(extractParticulars(doc->Text),
            (std::map<std::string, std::string>{{"callSign", "V7NT4"},
                                                {"dwt", "81,600"},
                                                {"flag", "Marshall Islands"},
                                                {"gt", "43,012"},
                                                {"imo", "9472153"}}));
}

TEST(ExtractCert, DemoRadioCertificate) {
  const FCert c = extractCert(kRadio, "Cargo Ship Safety Radio Certificate.pdf");
  EXPECT_EQ(c.Name, "Cargo Ship Safety Radio Certificate");
  EXPECT_EQ(c.Number, "SR-23-0815");
  EXPECT_EQ(c.Expires, "2028-01-20");
  EXPECT_EQ(c.Issued, "2023-01-20");
  EXPECT_EQ(c.Issuer, "Marshall Islands by Nordic Register");
  EXPECT_EQ(c.Endorsed, (std::vector<std::string>{"2024-02-12", "2024-12-04", "2026-01-27"}));
  EXPECT_FALSE(c.Permanent);
  EXPECT_TRUE(c.Bad.empty());
  EXPECT_EQ(certRegime(c.Name), "annual");
}

TEST(ExtractCert, FieldsAndTheirFaults) {
  const FCert bad = extractCert("ISSC\nThis certificate is valid until 31.02.2029.", "x.pdf");
  EXPECT_EQ(bad.Expires, "");
  EXPECT_EQ(bad.Bad, std::vector<std::string>{"31.02.2029"});
  EXPECT_FALSE(bad.Permanent);

  EXPECT_EQ(extractCert("IMO No. 9876543\nSurvey record no. AB-2024/17", "x").Number, "AB-2024/17");
  EXPECT_EQ(extractCert("IMO Number: 9876543\nCertificate no. SMC-77.", "x").Number, "SMC-77");
  EXPECT_TRUE(extractCert("Document of Compliance\nThis document is permanent.", "x").Permanent);

  // Without a known title: a capital certificate line, else the file name.
  EXPECT_EQ(extractCert("WATER TIGHT DOOR CERTIFICATE\nsee below", "x.pdf").Name,
            "Water Tight Door Certificate");
  EXPECT_EQ(extractCert("some text", "Hull report.2024.pdf").Name, "Hull report.2024");
  EXPECT_EQ(extractCert("some text", ".hidden").Name, ".hidden");

  struct Anniv {
    const char* text;
    const char* want;
  };
  for (const Anniv& a : {Anniv{"Anniversary date: 15 March", "2000-03-15"},
                         Anniv{"Anniversary date: 29.02", "2000-02-29"},
                         Anniv{"Anniversary date: 12.05.2024", "2000-05-12"},
                         Anniv{"Anniversary date: 31.02", ""}, Anniv{"no label 15 March", ""}}) {
    SCOPED_TRACE(a.text);
    EXPECT_EQ(annivAfter(a.text), a.want);
  }
  // A date equal to the issue date is no endorsement; survey phrases before the first word
  // endorsement do not count.
  const FCert e = extractCert(
      "Annual survey 01 Jan 2024\nIssued on 05 May 2023\nEndorsement for annual surveys\n"
      "Annual survey: 05 May 2023 and 06 May 2024",
      "x");
  EXPECT_EQ(e.Endorsed, std::vector<std::string>{"2024-05-06"});
}

TEST(MatchCrewName, OneMemberOnly) {
  std::vector<CrewMember> crew = kCrew;
  EXPECT_EQ(matchCrewName("Holder: IVANOV, Petr", crew), 0);
  EXPECT_EQ(matchCrewName("Holder: IVANOVA Petra", crew), -1);
  EXPECT_EQ(matchCrewName("Master: IVANOV", crew), -1);          // the given name is missing
  crew.push_back({.id = "c3", .family = "Nord", .given = "X"});  // X counts as no given name
  EXPECT_EQ(matchCrewName("Mr NORD", crew), 2);
  crew.push_back({.id = "c4", .family = "NORD"});
  EXPECT_EQ(matchCrewName("Mr NORD", crew), -1);  // two share the family name
}

TEST(CleanVal, LabelPunctuationAndTheNextColumn) {
  EXPECT_EQ(cleanVal(" : Lloyd's Register   Date: 12.05.2024"), "Lloyd's Register");
  EXPECT_EQ(cleanVal("\t- Majuro -"), "Majuro");
}

TEST(ExtractCrewDoc, MachineReadableZone) {
  setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
  const FCrewDoc d = extractCrewDoc("Identity scan\n" + kZone1 + "\n" + kZone2 + "\n", {});
  EXPECT_EQ(d.Family, "Eriksson");
  EXPECT_EQ(d.Given, "Anna Maria");
  EXPECT_EQ(d.Person, "Anna Maria Eriksson");
  EXPECT_EQ(d.Number, "L898902C3");
  EXPECT_EQ(d.Nationality, "UTO");
  EXPECT_EQ(d.DOB, "1974-08-12");
  EXPECT_EQ(d.Expiry, "2012-04-15");
  EXPECT_EQ(d.Doc, "passport");
  EXPECT_EQ(d.Title, "Passport");

  EXPECT_EQ(mrzDate("300101", true), "1930-01-01");
  EXPECT_EQ(mrzDate("250101", true), "2025-01-01");
  EXPECT_EQ(mrzDate("850101", false), "2085-01-01");
  EXPECT_EQ(mrzDate("850230", false), std::nullopt);
  EXPECT_EQ(mrzDate("85010", false), std::nullopt);
  setClock(Time{});
}

TEST(ExtractCrewDoc, LabelsNumbersAndCrewMatch) {
  // A medical certificate naming a member takes that member's names, id and rank.
  const FCrewDoc m = extractCrewDoc(
      "MEDICAL CERTIFICATE\nSurname: Ivanoff\nThis certifies Petr IVANOV fit for duty.\n"
      "Date of expiry: 31.02.2026\nDate of issue: 01.03.2024\nDate of birth: 30.02.1980",
      kCrew);
  EXPECT_EQ(m.Doc, "medical");
  EXPECT_EQ(m.CrewID, "c1");
  EXPECT_EQ(m.Family, "IVANOV");
  EXPECT_EQ(m.Rank, "Master");
  EXPECT_EQ(m.Expiry, "");
  EXPECT_EQ(m.Issued, "2024-03-01");
  EXPECT_EQ(m.DOB, "");
  EXPECT_EQ(m.Bad, std::vector<std::string>{"31.02.2026"});  // the birth date is dropped silently

  const FCrewDoc b =
      extractCrewDoc("SEAMAN'S BOOK\nBook No. SB 778123\nName of holder: Karl Nord", {});
  EXPECT_EQ(b.Doc, "seamanBook");
  EXPECT_EQ(b.Number, "SB 778123");
  EXPECT_EQ(b.Person, "Karl Nord");
  EXPECT_EQ(extractCrewDoc("Passport\nCertificate No. CN-4411", {}).Number, "CN-4411");
  EXPECT_EQ(extractCrewDoc("Passport\nNo. 7512345", {}).Number, "7512345");
}

TEST(CrewDocsFromCols, RowsFlagsAndNames) {
  const std::vector<SrcCol> cols = {
      {"Seafarer", "person"}, {"Document", "doc"}, {"Expiry", "expiry"}, {"Issued", "issued"}};
  const std::vector<std::vector<std::string>> rows = {
      {"IVANOV Petr", "Passport", "unlimited", ""},     {"Anna Berg", "Seaman's book", "", ""},
      {"Karl Nord", "Visa", "31.02.2026", ""},          {"", "Passport", "01.01.2030", ""},
      {"NORD KARL", "CoC", "15.01.2030", "30.02.2024"},
  };
  const std::vector<FCrewDoc> d = crewDocsFromCols(cols, rows, "");
  ASSERT_EQ(d.size(), 4u);
  EXPECT_TRUE(d[0].Permanent);
  EXPECT_EQ(d[0].Family, "IVANOV");
  EXPECT_EQ(d[0].Given, "Petr");
  EXPECT_EQ(d[0].Doc, "passport");
  EXPECT_TRUE(d[1].NoDate);
  EXPECT_EQ(d[1].Family, "Berg");
  EXPECT_EQ(d[1].Doc, "seamanBook");
  EXPECT_TRUE(d[2].NoDate);
  EXPECT_EQ(d[2].Bad, std::vector<std::string>{"31.02.2026"});
  EXPECT_EQ(d[3].Expiry, "2030-01-15");
  EXPECT_FALSE(d[3].NoDate);
  EXPECT_EQ(d[3].Family, "KARL");  // both words in capitals: the last is the family
  EXPECT_EQ(d[3].Bad, std::vector<std::string>{"30.02.2024"});

  EXPECT_EQ(badTableDates("crewdocs", cols, rows, ""),
            (std::vector<std::string>{"31.02.2026", "30.02.2024"}));
}

TEST(MatchDocPerson, OneMemberOrNone) {
  std::vector<CrewMember> crew = {
      {.id = "a", .family = "IVANOV", .given = "Petr"},
      {.id = "b", .family = "Smith", .given = "John", .rank = "Master"},
  };
  EXPECT_EQ(matchDocPerson({.Person = "x", .CrewID = "b"}, crew), 1);
  EXPECT_EQ(matchDocPerson({.Person = "Petr IVANOV", .Family = "Petr", .Given = "IVANOV"}, crew),
            0);
  EXPECT_EQ(matchDocPerson({.Person = "J Smith", .Family = "Smith", .Given = "J"}, crew), 1);
  EXPECT_EQ(matchDocPerson({.Person = "Olga Berg"}, crew), -1);
  // Two seafarers of one name: the document belongs to neither, by name key or samePerson.
  crew.push_back({.id = "c", .family = "Ivanov", .given = "Petr"});
  crew.push_back({.id = "d", .family = "Smith", .given = "John", .rank = "Cook"});
  EXPECT_EQ(matchDocPerson({.Person = "IVANOV Petr"}, crew), -1);
  EXPECT_EQ(matchDocPerson({.Person = "J Smith", .Family = "Smith", .Given = "J"}, crew), -1);
  EXPECT_EQ(
      matchDocPerson({.Person = "J Smith", .Family = "Smith", .Given = "J", .Rank = "cook"}, crew),
      3);
}

TEST(TableEntry, KindsAndTheirFacts) {
  FEntry e{.kind = "unknown", .status = "info"};
  std::vector<std::vector<std::string>> late(15, std::vector<std::string>{"title"});
  late.push_back({"Name", "Rank", "Nationality", "Passport No"});
  late.push_back({"Karl Nord", "Master", "NOR", "P1"});
  EXPECT_FALSE(tableEntry(e, "late.xlsx", late, "", {}));
  EXPECT_EQ(e.kind, "unknown");

  const std::vector<std::vector<std::string>> crewRows = {
      {"Crew list"},
      {},
      {"Name", "Rank", "Nationality", "Date of birth", "Passport No", "Passport expiry"},
      {"NORDBERG Karl", "Master", "NOR", "05.06.1975", "P1234567", "tba"},
      {"Anna Berg", "C/O", "SWE", "31.02.1980", "P7654321", "01.02.2030"},
  };
  ASSERT_TRUE(tableEntry(e, "crew.xlsx", crewRows, "", {}));
  EXPECT_EQ(e.kind, "crew");
  EXPECT_EQ(e.via, "table");
  EXPECT_EQ(e.status, "pending");
  EXPECT_EQ(e.title, "2");
  EXPECT_TRUE(e.personal);
  ASSERT_EQ(e.crew.size(), 2u);
  EXPECT_EQ(e.crew[0].family, "NORDBERG");
  EXPECT_EQ(e.crew[0].dob, "1975-06-05");
  EXPECT_EQ(e.crew[0].docExp, "");  // "tba" is no date
  EXPECT_EQ(e.crew[1].dob, "");
  EXPECT_EQ(e.bad, std::vector<std::string>{"31.02.1980"});
  ASSERT_TRUE(e.table);
  EXPECT_EQ(e.table->rows, 2);

  FEntry c{.kind = "unknown", .status = "info"};
  ASSERT_TRUE(
      tableEntry(c, "certs.csv",
                 {{"Certificate", "Number", "Issued", "Valid until", "Annual survey"},
                  {"Safety Radio", "SR-1", "sometime", "20.01.2027", "20.01.2025 ±3 months"},
                  {"IOPP", "IO-2", "01.02.2023", "Permanent", "01.02.2025 - 01.05.2025"}},
                 "", {}));
  EXPECT_EQ(c.kind, "certs");
  ASSERT_EQ(c.certs.size(), 2u);
  EXPECT_EQ(c.certs[0], (Json{{"name", "Safety Radio"},
                              {"number", "SR-1"},
                              {"expires", "2027-01-20"},
                              {"anniv", "2025-01-20"},
                              {"survey", "20.01.2025 ±3 months"},
                              {"bad", {"sometime"}}}));
  EXPECT_EQ(c.certs[1]["permanent"], true);
  EXPECT_FALSE(c.certs[1].contains("anniv"));  // two dates in the survey cell

  struct Order {
    std::vector<std::string> cells;
    std::string note;
  };
  for (const Order& o : {Order{{"04/13/2026", "13/04/2026"}, "dates_mixed"},
                         Order{{"03/04/2026", "05/06/2026"}, "dates_ambiguous"},
                         Order{{"13/04/2026", "25/12/2026"}, ""}}) {
    FEntry d{.kind = "unknown", .status = "info"};
    std::vector<std::vector<std::string>> rows = {{"Name", "Rank", "Passport expiry"}};
    for (const std::string& cell : o.cells) rows.push_back({"Karl Nord", "AB", cell});
    ASSERT_TRUE(tableEntry(d, "c.csv", rows, "", {}));
    EXPECT_EQ(d.note, o.note);
  }

  const std::vector<CrewMember> crew = {
      {.id = "m1", .family = "IVANOV", .given = "Petr"},
      {.id = "m2", .family = "Smith", .given = "John", .rank = "Master"}};
  FEntry docs{.kind = "unknown", .status = "info"};
  ASSERT_TRUE(tableEntry(docs, "docs.csv",
                         {{"Seafarer", "Document", "Number", "Expiry date"},
                          {"Petr IVANOV", "Passport", "P1", "01.01.2030"},
                          {"J Smith", "CoC", "C-1", "01.01.2030"},
                          {"Olga Berg", "Visa", "V-1", "01.01.2030"}},
                         "", crew));
  EXPECT_EQ(docs.kind, "crewdocs");
  ASSERT_EQ(docs.docs.size(), 3u);
  EXPECT_EQ(docs.docs[0].value("crewId", ""), "m1");
  EXPECT_EQ(docs.docs[1].value("crewId", ""), "m2");
  EXPECT_FALSE(docs.docs[2].contains("crewId"));
}

TEST(FilledParticulars, NameRowsAndEmptyAnswers) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 10; ++i) rows.push_back({"Label " + std::to_string(i), "value"});
  EXPECT_TRUE(filledParticulars("Ship particulars.xlsx", rows));
  EXPECT_FALSE(filledParticulars("Stores.xlsx", rows));
  for (int i = 0; i < 10; ++i) rows.push_back({"Blank " + std::to_string(i), ""});
  EXPECT_FALSE(filledParticulars("Ship particulars.xlsx", rows));
}

}  // namespace
}  // namespace brinmar
