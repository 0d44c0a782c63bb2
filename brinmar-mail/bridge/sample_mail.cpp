/*
 * Supplies the mail shown in sample mode, from two built-in tables or from a folder of mail files.
 * The tables are built once and hold ages in hours and date tokens instead of real dates;
 * mockItems turns them into mail items for a given moment, so the mailbox looks equally recent on
 * any day. mockMailDir tells whether a folder is to be used, and mockDirItems then reads it. Both
 * routes give items an id of the form "m:folder:key" and the source "mock", so callers can treat
 * them alike.
 */
#include "bridge/sample_mail.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "bridge/eml_read.h"
#include "bridge/eml_write.h"
#include "bridge/mail_batch.h"
#include "bridge/seams.h"
#include "core/clock.h"
#include "core/templates.h"
#include "platform/files.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "platform/time.h"

namespace brinmar {
namespace {

// Genitive forms, as Russian needs them after a day number: "11 марта". Indexed by month minus
// one.
constexpr const char* kRuMonths[] = {"января",   "февраля", "марта",  "апреля",
                                     "мая",      "июня",    "июля",   "августа",
                                     "сентября", "октября", "ноября", "декабря"};
constexpr std::string_view kMsgIdDomain = "sample.brinmar.example";
// Used as the mailbox owner when a mail folder has no sent mail to take an address from.
constexpr std::string_view kDirAccount = "officer@ship.example";

const Regex& mockDateRe() {
  // Group 1 is D or WD, group 2 the day offset with a required sign, group 3 the optional form
  // after the colon. So "{D+0:full}" matches, while "{D}" and "{NOONDT}" do not. Compiled on first
  // use and kept.
  static const Regex re(R"(\{(D|WD)([+-]\d+)(?::([a-z.]+))?\})");
  return re;
}

// 12:00 at UTC+6 on today's date at UTC+6.
Time demoNoon(const Time& now) {
  // The date must be read in the demo zone before noon is set. At 20:00 UTC on 9 March it is
  // already 02:00 on the 10th there, so the result is 06:00 UTC on 10 March.
  const Civil c = now.in(demo::kZone).civil();
  return Time::fromCivil(c.year, c.month, c.day, 12, 0, 0, 0, demo::kZone);
}

// Writes one instant twice, in UTC and in the demo zone, so the two lines of the report cannot
// disagree: 06:00 UTC stands above 12:00 LT.
std::string noonBlock(const Time& noon) {
  return "DATE/TIME UTC : " + capsDateTime(noon, 0) +
         " UTC\nDATE/TIME LT  : " + capsDateTime(noon, demo::kZone) + " LT (" +
         tzLabel(demo::kZone) + ")";
}

Time cutToMinute(const Time& t) {
  // Seconds are dropped downwards, so 06:29:59 becomes 06:29 and a mail is not moved into the
  // future. The offset is kept for display.
  return Time{std::chrono::floor<std::chrono::minutes>(t.utc), t.offsetMin};
}

// Builds a received row, addressed to the ship. The trailing arguments have defaults, so most rows
// stop after the age in hours; to give a cc, the unread flag, importance and attachment list
// before it must be spelled out too.
mockMsg inboxRow(std::string id, std::string from, std::string fromName, std::string subject,
                 std::string body, double hours, bool unread = false, int importance = 0,
                 std::vector<std::string> attach = {}, std::string cc = {}) {
  return mockMsg{.id = std::move(id),
                 .from = std::move(from),
                 .fromName = std::move(fromName),
                 .to = std::string(demo::kShipAddr),
                 .cc = std::move(cc),
                 .subject = std::move(subject),
                 .body = std::move(body),
                 .hoursAgo = hours,
                 .unread = unread,
                 .importance = importance,
                 .attach = std::move(attach)};
}

// Builds a sent row. The signature is added here, so the table texts end without one. Sender name
// and address stay empty because mockItems fills them in for the sent folder.
mockMsg sentRow(std::string id, std::string to, std::string cc, std::string subject,
                std::string body, double hours, bool noon = false) {
  return mockMsg{.id = std::move(id),
                 .to = std::move(to),
                 .cc = std::move(cc),
                 .subject = std::move(subject),
                 .body = std::move(body) + "\n\nBest regards,\n" + demo::signature(),
                 .hoursAgo = hours,
                 .noon = noon};
}

// These are set up in the order written, so kNoonTo, which joins two of them, has to stay below
// both.
const std::string kOps = "ops@halvard-sm.example";
const std::string kHseq = "hseq@halvard-sm.example";
const std::string kTech = "tech@halvard-sm.example";
const std::string kSupt = "j.morrow@halvard-sm.example";
const std::string kChr = "chartering@corvina-chr.example";
const std::string kAgtSin = std::string(demo::kAgentSinAddr);
const std::string kAgtRbay = "rbay@umhlathuze-ps.example";
const std::string kCrew = std::string(demo::kCrewAddr);
const std::string kWx = "routing@seawise-wx.example";
const std::string kNoonTo = kOps + "; " + kChr;

// The row order is visible to callers, because mockItems keeps it and a count limit takes rows
// from the front. Date tokens are stored unexpanded, since the table outlives the day it was built
// on. The first argument becomes part of the mail id, so it has to be unique in this table.
std::vector<mockMsg> buildInbox() {
  const std::string vessel = demo::vesselFull();
  // After the body come age in hours, unread, importance, attachments and cc. The first row is
  // thus 3 hours old, unread, of unset importance, without attachments, and copied to the agent.
  return {
      inboxRow("ops-docs", kOps, "Halvard Operations",
               "Pre-arrival documents Singapore - " + vessel,
               "Dear Captain,\n\nPlease send the pre-arrival documents to the agent by 1200 LT on "
               "{D+1}: crew list, last 10 ports of call and the ISPS information.\nAlso please "
               "confirm the arrival draft.\n\nBest regards,\nMarta Lind\nOperations, Halvard Ship "
               "Management",
               3, true, 0, {}, kAgtSin),
      inboxRow("chr-eta", kChr, "Corvina Chartering",
               "URGENT: updated ETA Singapore PS - " + vessel,
               "Captain,\n\nPlease advise asap your updated ETA at the Singapore pilot station.\n"
               "Receivers are planning the berth.\n\nRgds\nLena Haas\nCorvina Chartering",
               5, true, 2),
      inboxRow(
          "agt-prearr", kAgtSin, "Straits Meridian Agencies",
          "Appointment as agents - " + vessel + " - Singapore",
          "Dear Master,\n\nWe are pleased to advise that we have been appointed as your agents "
          "at Singapore.\n\nPre-arrival requirements:\n- ship's particulars, crew list and ISPS "
          "information within 24 hours\n- maritime declaration of health\n- copies of the "
          "Certificate of Registry, SMC, ISSC, Safety Construction, Safety Equipment, Load Line "
          "and IOPP certificates\n\nExpected berthing on {D+5}, subject to berth availability."
          "\n\nBest regards,\nDaniel Tan\nStraits Meridian Agencies Pte Ltd\n\nThis message is "
          "confidential and intended for the addressee only. If you received it in error, "
          "please delete it and notify the sender.",
          26),
      inboxRow(
          "tech-oil", kSupt, "James Morrow", "Cylinder oil samples - landing at Singapore",
          "Dear Captain,\n\nPlease land the cylinder oil samples at Singapore; the courier will "
          "collect them from the agent.\nWe need the results no later than {D+10}.\n\nBest "
          "regards,\nJames Morrow\nTechnical Superintendent",
          30),
      inboxRow(
          "port-isps", "preclear@portclear.example", "Port Clearance Office",
          "Reminder: pre-arrival notification",
          "Dear Master,\n\nThis is a reminder that the pre-arrival notification (PAN) is due 24 "
          "hours before arrival at the port limits.\n\nPort Clearance Office",
          40),
      inboxRow("wx-noon", kWx, "SeaWise Routing", "Route advice - " + vessel,
               "Good day Captain,\n\nThe recommended route remains north of the Chagos bank; a "
               "south-westerly swell of 2.5 m is expected.\nPlease send your noon position and "
               "weather by 0800 UTC.\n\nSeaWise Routing Desk",
               8),
      inboxRow(
          "news", "news@maritime-digest.example", "Maritime Digest",
          "Webinar: ballast water compliance",
          "Register by {D+20} for our free webinar on ballast water compliance.\n\nYou receive "
          "this newsletter because you subscribed. To unsubscribe click here.",
          20),
      inboxRow(
          "ooo", "a.berg@halvard-sm.example", "Anna Berg", "Automatic reply: Noon report " + vessel,
          "I am out of the office until {D+3} with limited access to mail.\nFor urgent matters "
          "please contact ops@halvard-sm.example.\n\nAnna Berg",
          22),
      inboxRow("crew", kCrew, "Baltic Crew Link", "Crew change Singapore - " + vessel,
               "Dear Captain,\n\nPlease find attached the crew change list for Singapore.\nKindly "
               "confirm the names and passport validity of the off-signers by {WD+2}.\n\nBest "
               "regards,\nIrina Kalns\nBaltic Crew Link",
               20, false, 0, {"Crew_change_SIN.xlsx"}),
      inboxRow("ndr", "mailer-daemon@fleetmail.example", "Mail Delivery System",
               "Undeliverable: Noon report " + vessel + " {D-2:full}",
               "Delivery has failed to these recipients or groups:\n\nops-old@halvard-sm.example\n"
               "The recipient's mailbox was not found.\n\nNoon report of {D-2:full}.",
               47),
      inboxRow("chr-vi", kChr, "Corvina Chartering", "Revised voyage instructions - " + vessel,
               "Captain,\n\nAttached the revised voyage instructions Rev.2.\nPlease acknowledge "
               "receipt.\n\nRgds\nLena Haas",
               50, false, 0, {"VI_Rev2.pdf"}),
      inboxRow("hseq", kHseq, "Halvard HSEQ", "Monthly drill reports",
               "Dear Masters,\n\nThe monthly drill reports are due through the fleet portal by "
               "{D+5:full}.\n\nHSEQ Department",
               60),
      inboxRow("pandi", "circulars@northsea-pandi.example", "North Sea P&I",
               "Circular: sanctions update",
               "Members are advised of the latest sanctions update. This circular is for "
               "information only; no action is required.\n\nNorth Sea P&I Club",
               70),
      inboxRow("bunker", "orders@lionbunkers.example", "Lion Bunkers",
               "Bunker confirmation 600 MT VLSFO - " + vessel,
               "Dear Captain,\n\nWe confirm 600 MT VLSFO by barge at Singapore, delivery window "
               "{D+4} - {D+5}.\nPlease advise your pumping rate and receiving tanks by 0900 LT on "
               "{D+3}.\n\nLion Bunkers Operations",
               12),
      inboxRow("it", "itdesk@halvard-sm.example", "Fleet IT Desk", "Mail server maintenance",
               "The mail server will be under maintenance on {D+2}. No action is required from "
               "the vessels.\n\nFleet IT Desk",
               40),
      inboxRow("family", "maria.grineva@mail.example", "Мария Гринева", "С днём рождения!",
               "Паша, с днём рождения! Желаем здоровья, тихого моря и скорого возвращения домой.\n"
               "Обнимаем, Маша и дети",
               15),
      inboxRow("ru-agent", "docs@baltagent.example", "Балт-Агент", "Документы судна " + vessel,
               "Уважаемый капитан,\n\nПросим направить судовые документы до 12:00 {D+2:dm}.\n"
               "Срочно подтвердите получение.\n\nС уважением,\nООО «Балт-Агент»",
               28),
      inboxRow("fleetnews", "fleetnews@halvard-sm.example", "Halvard Fleet News",
               "Fleet news - October",
               "Two new bulk carriers join the fleet this quarter. Congratulations to all crews on "
               "another quarter without lost-time injuries.",
               90),
      inboxRow("chr-quote", kChr, "Corvina Chartering", "RE: Laycan confirmation - " + vessel,
               "Noted, thanks.\n\nLena\n\n-----Original Message-----\nFrom: Master " +
                   std::string(demo::kVessel) +
                   "\nSent: {D-4:full} 10:00\nSubject: Laycan "
                   "confirmation\n\nPlease confirm laycan by {D-3}.",
               70),
      inboxRow("vetting", "inspections@veritas-vetting.example", "Veritas Vetting",
               "Vetting inspection during Singapore stay",
               "Dear Captain,\n\nA vetting inspection is planned during the Singapore port stay. "
               "Please prepare the vessel before berthing.\n\nVeritas Vetting",
               33),
      inboxRow("ctm", "accounts@halvard-sm.example", "Halvard Accounts", "Cash to master Singapore",
               "Dear Captain,\n\nPlease send your cash-to-master requirements within 48 hours.\n\n"
               "Accounts Department",
               36),
      inboxRow("promo", "offers@bluecoat-paints.example", "BlueCoat Marine Paints",
               "Special offer on antifouling - reply urgently",
               "Offer valid until {D+7}. Reply urgently to secure the price!\n\nTo unsubscribe "
               "from these mails click here.",
               6),
      inboxRow("agt-berth", kAgtSin, "Straits Meridian Agencies", "Berthing prospects - " + vessel,
               "Dear Master,\n\nBerthing prospects: {D+5} in the morning, Jurong berth J5.\n\nBest "
               "regards,\nDaniel Tan",
               2, true),
      inboxRow("ops-ack", kOps, "Halvard Operations", "RE: Noon report " + vessel + " {D-1:full}",
               "Noon report of {D-1:full} received, thank you.\n\nMarta Lind", 22),
      inboxRow("chr-bl", kChr, "Corvina Chartering", "Draft B/L for checking - " + vessel,
               "Captain,\n\nPlease check the attached draft bills of lading and revert within 12 "
               "hours.\n\nRgds\nLena Haas",
               10, false, 2, {"Draft_BL_" + safeName(std::string(demo::kVessel)) + ".pdf"}),
      inboxRow("cn-recv", "receivers@huaxin-energy.example", "华信能源 收货人",
               "装港单据及预计到港时间",
               "尊敬的船长：\n\n您好！贵轮在黑德兰港（Port Hedland）装货完成后，请通过代理发送"
               "以下单据的扫描件：\n1. 水尺检验报告；\n2. 货物积载图；\n3. 提单副本。\n\n"
               "请于{D+2:dm}前告知贵轮预计抵达黑德兰港的时间及计划装货数量。\n\n"
               "如有疑问，请随时与我们联系。\n\n此致\n敬礼！\n王丽\n华信能源 物流部\n"
               "电话：+86 21 5550 0188",
               4, true),
      inboxRow("read", kAgtSin, "Daniel Tan", "Read: ETA notice " + vessel,
               "Your message\n\nSubject: ETA notice " + vessel + "\n\nwas read on {D-1:full}.", 25),
  };
}

// Same rules as for the inbox table. Replies repeat the inbox subject after "RE: " and have a
// smaller age than the mail they answer: the crew change mail is 20 hours old and its reply 19.
std::vector<mockMsg> buildSent() {
  const std::string vessel = demo::vesselFull();
  // The blank at the end separates the name from the date token that follows it.
  const std::string noon = "Noon report " + vessel + " ";
  // Only the first row sets the noon flag. Its age of 0 is not used for the final time: mockItems
  // dates it 12:25 in the demo zone and leaves it out before then.
  return {
      sentRow("s-noon0", kNoonTo, kTech, noon + "{D+0:full}",
              "NOON REPORT\n{NOONDT}\nPOSITION      : 03 24.5 N 089 20.1 E\nCOURSE/SPEED  : "
              "062 / 12.5 KN\nNEXT PORT     : SINGAPORE",
              0, true),
      sentRow("s-noon1", kNoonTo, kTech, noon + "{D-1:full}",
              "NOON REPORT {D-1:full}\nPOSITION      : 01 12.0 N 085 08.0 E\nCOURSE/SPEED  : 062 "
              "/ 12.4 KN",
              20),
      sentRow("s-noon2", kNoonTo, kTech, noon + "{D-2:full}",
              "NOON REPORT {D-2:full}\nPOSITION      : 00 58.6 S 081 05.8 E", 44),
      sentRow("s-noon3", kNoonTo, kTech, noon + "{D-3:full}",
              "NOON REPORT {D-3:full}\nPOSITION      : 03 12.4 S 076 48.6 E", 68),
      sentRow("s-dep", kNoonTo + "; " + kAgtRbay, kTech,
              "Departure report " + vessel + " Richards Bay {D-14:full}",
              "DEPARTURE REPORT\nPORT          : RICHARDS BAY\nDATE          : {D-14:full}\n"
              "CARGO         : STEAM COAL IN BULK 64500 MT\nNEXT PORT     : SINGAPORE",
              330),
      sentRow("s-eta7", kAgtSin, "", "ETA notice " + vessel,
              "Dear Sirs,\n\nOur ETA at Singapore pilot station is {D+3} at 0600 LT.", 52),
      sentRow("s-chr", kChr, "", "RE: Revised voyage instructions - " + vessel,
              "Dear Lena,\n\nRevised voyage instructions Rev.2 received and noted.", 49),
      sentRow("s-tech", kSupt, "", "RE: Cylinder oil samples - landing at Singapore",
              "Dear James,\n\nNoted; the samples will be landed at Singapore through the agent.",
              29),
      sentRow("s-crew", kCrew, "", "RE: Crew change Singapore - " + vessel,
              "Dear Irina,\n\nNames of the off-signers confirmed; all passports are valid.", 19),
      sentRow("s-rbay", kAgtRbay, "", "Thank you - final disbursement account",
              "Dear Sirs,\n\nThank you for your support at Richards Bay; the final disbursement "
              "account is received.",
              300),
      sentRow("s-family", "maria.grineva@mail.example", "", "RE: С днём рождения!",
              "Спасибо, родные! Скучаю, скоро буду дома.", 14),
      sentRow("s-wx", kWx, "", "Noon position " + vessel + " {D-1:full}",
              "Noon position {D-1:full}: 01 12.0 N 085 08.0 E, wind SSW 5, sea 4.", 21),
      sentRow("s-hseq", kHseq, "", "September drill reports - " + vessel,
              "Dear Sirs,\n\nPlease find the September drill reports uploaded to the fleet portal.",
              100),
      sentRow("s-sgdocs", kAgtSin, "", "Pre-arrival documents - " + vessel,
              "Dear Daniel,\n\nPlease find the pre-arrival documents: crew list, last 10 ports of "
              "call and ISPS information.",
              18),
  };
}

// A whole signed number of days; none when it does not fit.
std::optional<int> days(std::string_view s) {
  int v = 0;
  // from_chars takes a minus sign but not a plus, so the plus is stepped over. front() needs a
  // non-empty string, which the pattern guarantees with its sign and at least one digit.
  const char* b = s.data() + (s.front() == '+' ? 1 : 0);
  auto [end, ec] = std::from_chars(b, s.data() + s.size(), v);
  // Number overflow and leftover characters are refused, and the limit of 100000 days either way
  // keeps the later addition to the day of the month far from integer overflow.
  if (ec != std::errc{} || end != s.data() + s.size() || v > 100000 || v < -100000)
    return std::nullopt;
  return v;
}

bool mailFileName(std::string_view name) {
  // Without this check, size minus 4 would wrap round for a short name such as "a.b".
  if (name.size() < 4) return false;
  // Lower-cased first, so "REPORT.EML" counts as well.
  const std::string ext = asciiLower(name.substr(name.size() - 4));
  return ext == ".eml" || ext == ".msg";
}

// The mail files directly in `dir`, by name.
std::vector<std::string> mailFiles(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  // The error code overloads keep a missing or unreadable folder from throwing; it simply gives an
  // empty list.
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec), end;
  // An error while stepping ends the loop, and the names gathered up to then are still returned.
  for (; !ec && it != end; it.increment(ec)) {
    // A separate code for each entry, so one that cannot be examined is skipped without ending the
    // whole listing.
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    const std::string name = it->path().filename().string();
    if (mailFileName(name)) names.push_back(name);
  }
  // The order in which a directory lists its entries is unspecified, so the names are sorted to
  // get the same list on every run.
  std::sort(names.begin(), names.end());
  std::vector<std::string> paths;
  paths.reserve(names.size());
  for (const auto& n : names) paths.push_back((dir / n).string());
  return paths;
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. Being
// made on demand, the table also does not have to be ready while other globals are being set up.
const std::vector<mockMsg>& mockInbox() {
  static const std::vector<mockMsg> t = buildInbox();
  return t;
}

const std::vector<mockMsg>& mockSent() {
  static const std::vector<mockMsg> t = buildSent();
  return t;
}

// Replaces the date tokens with days counted from `now`. With today at Tuesday 10 March 2026,
// "{D+2:dm}" becomes "12.03" and "{D+1:ru}" becomes "11 марта". "{WD+4}" would fall on Saturday
// the 14th and moves on to Monday the 16th. Other text, braces included, passes through unchanged.
std::string expandDates(std::string_view text, const Time& now) {
  std::string out;
  size_t last = 0;
  // Today is the date in the demo zone, whatever offset `now` carries, so it agrees with the date
  // in the noon report.
  const Civil today = now.in(demo::kZone).civil();
  for (const Match& m : mockDateRe().findAll(text)) {
    const auto n = days(m[2]);
    // `last` is not moved here, so a token whose number is out of range is copied as written with
    // the next piece of text.
    if (!n) continue;
    // The sum may lie outside the month and relies on fromCivil to carry it over: on 10 March an
    // offset of -14 gives day -4, which is 24 February.
    Time d = Time::fromCivil(today.year, today.month, today.day + *n, 12, 0, 0, 0, demo::kZone);
    Civil c = d.civil();
    if (m[1] == "WD") {
      // Saturday is 6 and Sunday 0. The move is always forward, even for a negative offset: on
      // Tuesday 10 March "{WD-2}" lands on Sunday the 8th and becomes Monday the 9th. Adding 24
      // hours is a whole day here because the zone has a constant offset.
      while (c.weekday == 6 || c.weekday == 0) {
        d = d.add(std::chrono::hours(24));
        c = d.civil();
      }
    }
    // Empty when the token has no form. That case, and a form not known below, gives the day with
    // the short month name and no year.
    const std::string_view form = m[3];
    std::string s;
    if (form == "full")
      s = fmt::format("{:02} {} {:04}", c.day, monthAbbr(c.month), c.year);
    else if (form == "dm")
      s = fmt::format("{:02}.{:02}", c.day, c.month);
    else if (form == "ru")
      s = fmt::format("{} {}", c.day, kRuMonths[c.month - 1]);
    else
      s = fmt::format("{:02} {}", c.day, monthAbbr(c.month));
    // Copies the stretch between the previous token and this one, then continues after the token.
    out.append(text.substr(last, m.pos() - last));
    out += s;
    last = m.end();
  }
  // The rest after the last token, or the whole text when there was none.
  out.append(text.substr(last));
  return out;
}

// Turns table rows into mail items as they would look at `now`. It works only on copies, so the
// shared table stays as built, and it keeps the table order. Items are made afresh on each call,
// so ages and dates move on with the clock.
std::vector<MailItem> mockItems(const std::vector<mockMsg>& table, std::string_view folder,
                                const Time& now) {
  std::vector<MailItem> out;
  out.reserve(table.size());
  // A folder name other than "sent" is treated as incoming mail.
  const bool sent = folder == "sent";
  for (const mockMsg& row : table) {
    // The age is a fraction of hours, so it goes through a floating-point duration first; 1.5
    // would give 90 minutes.
    Time received = now.add(-std::chrono::duration_cast<Micros>(
        std::chrono::duration<double, std::ratio<3600>>(row.hoursAgo)));
    std::string body = row.body;
    if (row.noon) {
      const Time noon = demoNoon(now);
      const Time at = noon.add(std::chrono::minutes(25));
      // Today's noon report exists only from 12:25 in the demo zone. At 06:30 UTC it is 12:30
      // there and the row is included; at 06:20 UTC it is skipped and the sent folder is one row
      // shorter.
      if (now < at) continue;
      // The time comes from the demo zone, so it is given the offset of `now`, which the caller
      // works in.
      received = Time{at.utc, now.offsetMin};
      // The 8 is the length of "{NOONDT}". It must be replaced here, because the date pattern does
      // not match it and expandDates would leave it in the text.
      if (size_t p = body.find("{NOONDT}"); p != std::string::npos)
        body.replace(p, 8, noonBlock(noon));
    }
    MailItem m;
    // Made from the row's key and not its time, so an id taken from one listing still finds the
    // same mail in a later one.
    m.id = fmt::format("m:{}:{}", folder, row.id);
    m.folder = std::string(folder);
    // Dates count from `now`, not from when the mail arrived. A mail of yesterday that says
    // "{D+1}" still means tomorrow, so deadlines do not pass as the sample ages.
    m.subject = expandDates(row.subject, now);
    m.body = expandDates(body, now);
    m.senderName = row.fromName;
    m.senderAddr = row.from;
    m.to = row.to;
    m.cc = row.cc;
    // Has to come before the message id, which contains this time.
    m.received = cutToMinute(received);
    m.unread = row.unread;
    // Rows leave importance at 0 when it is unset, and items then get 1; a row marked 2 keeps its
    // 2.
    m.importance = row.importance > 0 ? row.importance : 1;
    m.attach = row.attach;
    m.source = "mock";
    // Unlike the id above, this changes as `now` moves to another minute, because it holds the
    // received time.
    m.messageId = fmt::format("<{}.{}@{}>", row.id, m.received.unix(), kMsgIdDomain);
    // Sent rows carry no sender, so the ship's master is filled in; for incoming mail the ship is
    // the recipient.
    if (sent) {
      m.senderName = "Master " + std::string(demo::kVessel);
      m.senderAddr = std::string(demo::kShipAddr);
    } else {
      m.to = std::string(demo::kShipAddr);
    }
    // An invented but repeatable size. A body of 500 bytes gives 5500; one attachment adds 380000,
    // and a second adds 590000 more.
    m.size = 3 * int64_t(m.body.size()) + 4000;
    for (size_t i = 0; i < m.attach.size(); ++i) m.size += 380000 + 210000 * int64_t(i);
    out.push_back(std::move(m));
  }
  return out;
}

std::string mockMailDir() {
  // The mode is checked before the environment, so a real run ignores the variable even when it is
  // set.
  if (!mockMode()) return {};
  const char* v = std::getenv("BRINMAR_MOCK_MAIL");
  // An unset variable and one holding only white space both give an empty string, which means no
  // folder. It is read on each call, so a change takes effect at once.
  return v ? std::string(trimSpace(v)) : std::string();
}

// Reads a folder mailbox and returns it newest first. A missing subfolder gives no mail and no
// error. The files are read again on each call, so mails added or removed show up the next time.
std::vector<MailItem> mockDirItems(const std::string& dir, std::string_view folder) {
  std::vector<std::string> paths = mailFiles(std::filesystem::path(dir) / std::string(folder));
  // Files lying directly in the mail folder count as inbox mail, so a flat folder works without
  // subfolders. Sent mail is taken from its own subfolder only.
  if (folder == "inbox") {
    std::vector<std::string> top = mailFiles(dir);
    paths.insert(paths.end(), top.begin(), top.end());
  }
  std::vector<MailItem> out;
  // Read, hashed and parsed on the worker threads; a file too large or unread gives no mail.
  readMailFiles({}, paths, MailBatch{.maxBytes = kMockFileMax}, [&](size_t i, MailFileRead&& r) {
    if (!r.item) return;
    MailItem& m = *r.item;
    // The key is "d" and the file's hash, not its place in the list, so adding another file does
    // not change the ids of those already there.
    m.id = fmt::format("m:{}:d{}", folder, r.hash);
    m.folder = std::string(folder);
    m.source = "mock";
    // The unread mark is set here for each inbox mail and stays that way from one listing to the
    // next.
    if (folder == "inbox") m.unread = true;
    // A mail without a usable date takes the file's modification time; a zero time would sort it
    // behind the rest. `i` must therefore be the index in `paths`.
    if (m.received.isZero()) m.received = modTime(paths[i]);
    out.push_back(std::move(m));
  });
  // Newest first, so front() is the latest mail, which mockDirAccount relies on. Being stable, the
  // sort leaves mails of the same time in the order they were added.
  std::stable_sort(out.begin(), out.end(),
                   [](const MailItem& a, const MailItem& b) { return a.received > b.received; });
  return out;
}

// Takes the sender of the newest sent mail as the owner of the mailbox. This reads the whole sent
// folder on each call. If there is no sent mail, or the newest has no sender address, the default
// account is returned; older mails are not tried.
std::string mockDirAccount(const std::string& dir) {
  const std::vector<MailItem> sent = mockDirItems(dir, "sent");
  if (!sent.empty() && !sent.front().senderAddr.empty()) return sent.front().senderAddr;
  return std::string(kDirAccount);
}

}  // namespace brinmar
