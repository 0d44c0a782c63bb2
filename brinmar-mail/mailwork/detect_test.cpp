/*
 * Checks how a ship's profile is derived from its sent mail: vessel name and prefix, IMO number,
 * call sign, master, signature, own address and address groups. The tests build mails with sent,
 * run them through detect, and compare the winning values, often with the counts they won by. A
 * few helpers, such as signatureBlock and splitAddrList, are also called directly, so that their
 * rules can be seen without the rest of the detection.
 */
#include "mailwork/detect.h"

#include <gtest/gtest.h>

#include "core/words.h"
#include "mailwork/mailwork.h"

namespace brinmar {
namespace {

// The sender address is in mixed case, yet Groups expects self in lower case, so that test also
// pins the lowering.
MailItem sent(std::string subject, std::string body, std::string to = {}, std::string cc = {}) {
  return MailItem{.subject = std::move(subject),
                  .senderAddr = "Master@Ship.example",
                  .to = std::move(to),
                  .cc = std::move(cc),
                  .body = std::move(body)};
}

Detected detect(const std::vector<MailItem>& mails, std::vector<Account> acc = {}) {
  return DetectProfile({}, mails, acc);
}

TEST(DetectProfile, NoSentMail) {
  // With no mail to read, the own address comes from the account's smtp field, its case kept.
  const Detected d = detect({}, {Account{.name = "Ship", .smtp = "Ship@x.example"}});
  EXPECT_EQ(d.self, "Ship@x.example");
  EXPECT_EQ(d.scanned, 0);
  EXPECT_EQ(d.vessel, "");
  EXPECT_EQ(d.vesselN, 0);
  const Json j = d;
  EXPECT_TRUE(j["groups"].is_array());
  // These keys must be present even when their values are empty or zero.
  for (const char* k : {"vessel", "prefix", "vesselN", "imo", "imoN", "callSign", "callN", "master",
                        "masterN", "signature", "sigN", "company", "self", "scanned"})
    EXPECT_TRUE(j.contains(k)) << k;
}

TEST(DetectProfile, NumbersSignsAndNames) {
  // The seventh digit checks the first six, weighted 7 down to 2: 9*7 + 0*6 + 7*5 + 4*4 + 7*3 +
  // 2*2 = 139, which ends in 9. So 9074729 passes and 9074728 fails; 907472 is a digit short.
  EXPECT_TRUE(validIMO(" imo 9074729 "));
  EXPECT_FALSE(validIMO("9074728"));
  EXPECT_FALSE(validIMO("907472"));
  Detected d = detect({sent("Noon", "IMO 9074729, IMO 9074728\nCall sign ABCDE c/s: 9v1234")});
  EXPECT_EQ(d.imo, "9074729");
  EXPECT_EQ(d.imoN, 1);
  EXPECT_EQ(d.callSign, "9V1234");
  EXPECT_EQ(d.callN, 1);
  EXPECT_EQ(detect({sent("x", "позывной UBCD7")}).callSign, "UBCD7");

  struct Case {
    std::vector<MailItem> mails;
    std::string vessel, prefix;
    int n;
  };
  // A subject name without a prefix has to be seen twice, and NOON REPORT isn't a name even when
  // repeated. With a prefix in the body one sighting is enough, but the quantity 500 MT FUEL must
  // not be read as prefix and name.
  const Case cases[] = {
      {{sent("OCEAN STAR - NOON REPORT", "")}, "", "", 0},
      {{sent("OCEAN STAR - NOON REPORT", ""), sent("RE: OCEAN STAR - ETA", "")},
       "Ocean Star",
       "",
       2},
      {{sent("NOON REPORT - 12 MAR", ""), sent("NOON REPORT - 13 MAR", "")}, "", "", 0},
      {{sent("Bunkers", "We took 500 MT FUEL today")}, "", "", 0},
      {{sent("x", "Master of MV OCEAN STAR\n")}, "Ocean Star", "MV", 3},  // 2 as Master's line
      {{sent("x", "m/s Nordic Light - noon")}, "Nordic Light", "MS", 1},
      {{sent("x", "lng/c Arctic Voice, ETA")}, "Arctic Voice", "LNG/C", 1},
      {{sent("x", "Отчёт т/х Capella\n")}, "Capella", "MV", 1},
  };
  for (const auto& c : cases) {
    d = detect(c.mails);
    EXPECT_EQ(d.vessel, c.vessel) << c.mails[0].subject << " / " << c.mails[0].body;
    EXPECT_EQ(d.prefix, c.prefix) << c.mails[0].body;
    EXPECT_EQ(d.vesselN, c.n) << c.mails[0].body;
  }
  // Equal counts: the name first in byte order wins.
  EXPECT_EQ(detect({sent("x", "MV ZETA -\nMV ALPHA -")}).vessel, "Alpha");
}

TEST(DetectProfile, SignatureAndMaster) {
  const std::string sig = "Capt. Pavel Grinev\nMaster, MV NORTHERN TERN";
  Detected d = detect(
      {sent("x", "Text.\n\nBest regards,\n" + sig), sent("y", "Other.\n\nBest regards,\n" + sig)});
  EXPECT_EQ(d.signature, sig);
  EXPECT_EQ(d.sigN, 2);
  EXPECT_EQ(d.master, "Pavel Grinev");
  EXPECT_EQ(d.masterN, 2);
  // The name and eight more lines make nine under the sign-off, one over the limit, so no
  // signature is taken.
  std::string nine = "Text.\n\nRegards\nCapt. Pavel Grinev";
  for (int i = 0; i < 8; i++) nine += "\nline";
  EXPECT_EQ(detect({sent("x", nine)}).signature, "");
  // DetectProfile takes no signature from these two lines, although signatureBlock does return
  // plain lines like them, as the next check shows.
  EXPECT_EQ(detect({sent("x", "Text.\n\nRegards\nJohn\nOffice")}).signature, "");
  EXPECT_EQ(signatureBlock("Text.\n\nRegards\n  A  \n B"), "A\nB");
}

TEST(DetectProfile, Groups) {
  std::vector<MailItem> mails;
  const std::string office =
      "ops@halvard.example; \"Tech Supt\" <tech.supt@halvard.example>, "
      "Anna Berg <a.berg@halvard.example>; Chief Engineer <x@halvard.example>";
  mails.push_back(sent("Noon report", "", office, "friend@gmail.com; master@ship.example"));
  // Singapore stands in three of the four subjects and Fujairah in one, so the agent's port is
  // Singapore.
  for (const char* s : {"ETA Singapore", "Singapore docs", "RE: Singapore", "Fujairah"})
    mails.push_back(sent(s, "", "ops@straits-agency.example"));
  mails.push_back(sent("ETA KIEL 0600", "", "husbandry@kielport.example"));
  mails.push_back(sent("Fixture", "", "desk@corvina-chartering.example"));
  mails.push_back(sent("One", "", "one@lonely.example"));
  std::string many;
  for (int i = 0; i < 8; i++) many += "c" + std::to_string(i) + "@crewing-co.example;";
  mails.push_back(sent("Crew", "", many));

  const Detected d = detect(mails);
  EXPECT_EQ(d.self, "master@ship.example");
  EXPECT_EQ(d.company, "Halvard");
  std::vector<std::string> kinds;
  for (const Group& g : d.groups) kinds.push_back(g.kind + ":" + g.name + ":" + g.port);
  // The own address, the gmail.com address and the lonely.example address form no group.
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"company::", "technical::", "other:Crewing — Crewing Co:",
                                      "agent:Straits Agency:Singapore",
                                      "charterer:Corvina Chartering:", "agent:Kielport:Kiel"}));
  // The addresses come sorted, not in the order of the To line.
  EXPECT_EQ(d.groups[0].emails,
            (std::vector<std::string>{"a.berg@halvard.example", "ops@halvard.example"}));
  EXPECT_EQ(d.groups[1].emails,
            (std::vector<std::string>{"tech.supt@halvard.example", "x@halvard.example"}));
  // The group keeps six addresses, while found still counts the eight written to.
  EXPECT_EQ(d.groups[2].emails.size(), 6u);
  EXPECT_EQ(d.groups[2].found, 8);
  EXPECT_EQ(d.scanned, int(mails.size()));
  EXPECT_EQ(splitAddrList("\"Ann\" <a@b.example>; ; junk, b@c.example")[0],
            (std::pair<std::string, std::string>{"Ann", "a@b.example"}));
  EXPECT_EQ(titleWords("  OCEAN   star "), "Ocean Star");
  EXPECT_EQ(findPort("eta singapore / fujairah"), "Singapore");
}

}  // namespace
}  // namespace brinmar
