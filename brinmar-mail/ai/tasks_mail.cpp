/*
 * Each builder here turns mail, port, crew or request data into one aiJob: the prompt in job.text,
 * the limit in job.max and, where fields are wanted back, a JSON schema. Ship and mail data is
 * written first, followed by the instruction that tells the model what to do with it. Where the
 * answer must point at a mail or task, rows get short codes and job.extra["refs"] maps those codes
 * back to ids. Builders that can fail do so before they write to the job. The ones taking App read
 * its state without locking, so the caller holds the lock, as the test of aiBuild does.
 */
#include <fmt/format.h>

#include <algorithm>

#include "ai/prompt.h"
#include "ai/tasks_build.h"
#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/portcalls.h"
#include "core/state.h"
#include "crew/crew.h"
#include "mailwork/mailwork.h"
#include "mailwork/tasklist.h"
#include "platform/text.h"
#include "reports/report.h"

namespace brinmar {
namespace {

// Task deadlines and mail dates use this offset from the ship's profile. An ETA uses the zone of
// the port call instead, so the two must not be mixed up.
int shipZone(const App& a) { return tzLoc(a.profile.tz).offsetMin; }

// ", ETA 07 Mar 14:05 LT" in the port's zone; empty without an ETA.
std::string etaText(const PortCall& c) {
  if (!c.eta) return {};
  return ", ETA " + dayMonthTime(*c.eta, tzLoc(c.tz).offsetMin) + " LT";
}

// Text from mails, files and the user passes through here before it is joined into a prompt, so
// that a closing tag inside it cannot end the frame around it.
std::string safe(std::string_view s) { return aiFrameSafe(s); }

}  // namespace

Json sStr() { return Json{{"type", "string"}}; }
Json sStrs() { return Json{{"type", "array"}, {"items", sStr()}}; }
Json sBool() { return Json{{"type", "boolean"}}; }
Json sInt() { return Json{{"type", "integer"}}; }
// Properties that are not named in required may be left out of the answer, so a reader of the
// result must cope with their absence.
Json sObj(Json props, std::vector<std::string> required) {
  return Json{{"type", "object"}, {"properties", std::move(props)}, {"required", required}};
}

// The time is shifted by the offset before it is split into day and hour, so the date moves with
// it: 23:30 UTC on 6 March with offset 120 gives "07 Mar 01:30". The year is not shown.
std::string dayMonthTime(const Time& t, int offsetMin) {
  const Civil c = t.in(offsetMin).civil();
  return fmt::format("{:02} {} {:02}:{:02}", c.day, monthAbbr(c.month), c.hour, c.minute);
}

// The pointers refer to the items inside the mail state, so they hold only until the inbox or the
// file list changes. Inbox mails come first.
std::vector<const MailItem*> inboxAndFiles(const App& a) {
  std::vector<const MailItem*> out;
  out.reserve(mailOf(a).cache.inbox.size() + mailOf(a).files.size());
  for (const MailItem& m : mailOf(a).cache.inbox) out.push_back(&m);
  for (const MailItem& m : mailOf(a).files) out.push_back(&m);
  return out;
}

// Rows are coded T1, T2 and so on for tasks and M1, M2 and so on for mails; both kinds share one
// refs object, and the letter keeps them apart.
Status buildBrief(App& a, const aiIn&, std::string_view lang, aiJob& job) {
  Json refs = Json::object();
  std::string t = "<data>\nOpen items found by the rules (deadlines and requests):\n";
  int n = 0;
  for (const Task& k : taskList(a)) {
    if (k.state != "open") continue;
    // The test comes after the filter and before the count, so exactly the first 14 open tasks get
    // in and closed ones use up no number.
    if (n == 14) break;
    ++n;
    const std::string due = k.due ? dayMonthTime(*k.due, shipZone(a)) + " LT" : "-";
    t += fmt::format("- [T{}] {} | from {} | kind {} | due {} | phrase «{}»\n", n, safe(k.subject),
                     safe(k.senderName), safe(k.kind), due, safe(k.phrase));
    // A ref "T3" in the answer leads back to both the task key and the mail the task came from.
    refs["T" + std::to_string(n)] = Json{{"task", k.key}, {"id", k.itemId}};
  }
  t += "\nE-mails received in the last 36 hours (newest first):\n";
  std::vector<const MailItem*> mails = inboxAndFiles(a);
  // Sorting has to come before the cap of 16 below, so that the cap drops the oldest mails. Those
  // received at the same moment keep the inbox before the files.
  std::stable_sort(mails.begin(), mails.end(),
                   [](const MailItem* x, const MailItem* y) { return x->received > y->received; });
  const Time since = now().add(-std::chrono::hours(36));
  n = 0;
  for (const MailItem* m : mails) {
    if (m->received < since) continue;
    if (n == 16) break;
    ++n;
    const std::string code = "M" + std::to_string(n);
    t += mailXML(*m, code, 700);
    refs[code] = Json{{"id", m->id}};
  }
  if (const PortCall* c = currentPort(a)) {
    t += "\nCurrent port call: " + safe(c->port) + " (" + safe(c->status) + ")";
    // The words "port time" mark this as a different zone from the due times above, which are in
    // ship's time.
    if (c->eta) t += etaText(*c) + " port time";
    t += "\n";
  }
  t += "</data>\n\nWrite a short morning briefing for the Master in " + std::string(lang) +
       ": the most important things to do today, ordered by urgency (overdue and due soonest "
       "first), merging duplicates. Include requests that the rules may have missed (for example "
       "e-mails in other languages). Skip newsletters, adverts and personal mail. For each item "
       "give a concrete next action. Use the refs [T…]/[M…] from the data in the field ref.";
  job.text = std::move(t);
  // The ref is required because it is the link from an item to refs; detail, due and from may be
  // missing when the data does not give them.
  job.schema = sObj(
      {{"headline", {{"type", "string"}, {"description", "one sentence: overall situation"}}},
       {"items",
        {{"type", "array"},
         {"items",
          sObj(
              {{"title", sStr()},
               {"detail", sStr()},
               {"due", {{"type", "string"}, {"description", "as written in the e-mail, or empty"}}},
               {"from", sStr()},
               {"action", sStr()},
               {"ref", sStr()}},
              {"title", "action", "ref"})}}},
       {"fyi", sStrs()}},
      {"headline", "items"});
  job.max = 1800;
  job.extra["refs"] = std::move(refs);
  return {};
}

// No schema and no refs are set, so the answer is free text. Missing data only shortens the lists:
// without a port call its line is left out, and the headings stay even when nothing follows them.
Status buildHandover(App& a, const aiIn&, std::string_view lang, aiJob& job) {
  std::string t = "<data>\n";
  if (const PortCall* c = currentPort(a))
    t += "Current port call: " + safe(c->port) + " (" + safe(c->status) + ")" + etaText(*c) + "\n";
  t += "Open requests and deadlines:\n";
  for (const Task& k : taskList(a)) {
    if (k.state != "open") continue;
    t += "- " + safe(k.subject) + " | " + safe(k.senderName);
    if (k.due) t += " | due " + dayMonthTime(*k.due, shipZone(a)) + " LT";
    t += " | «" + safe(k.phrase) + "»\n";
  }
  t += "Certificates expiring within 90 days or expired:\n";
  const Time at = now();
  for (const Cert& c : crewOf(a).certs) {
    // A certificate for which no number of days can be worked out is skipped. There is only an
    // upper bound, so a count below zero stays in, as the heading announces.
    const auto d = daysLeft(c, at);
    if (!d || *d > 90) continue;
    t += fmt::format("- {}: {} ({} days)\n", safe(c.name), safe(c.expires), *d);
  }
  t += "Last reports:\n";
  std::vector<const Report*> reps;
  for (const Report& r : reportsOf(a).reports) reps.push_back(&r);
  // Pointers are sorted rather than the reports themselves, so the order in the state is
  // untouched. The five newest subjects are then used.
  std::stable_sort(reps.begin(), reps.end(),
                   [](const Report* x, const Report* y) { return x->when > y->when; });
  for (size_t i = 0; i < reps.size() && i < 5; i++) t += "- " + safe(reps[i]->subject) + "\n";
  t += "E-mail subjects of the last 7 days:\n";
  const Time since = at.add(-std::chrono::hours(24 * 7));
  int n = 0;
  for (const MailItem& m : mailOf(a).cache.inbox) {
    if (!(m.received > since)) continue;
    // The counter goes up after the comparison, so 30 subjects are printed and the 31st recent
    // mail ends the loop. They are taken in inbox order.
    if (n++ == 30) break;
    const Civil c = m.received.in(shipZone(a)).civil();
    t += fmt::format("- {:02} {} {}: {}\n", c.day, monthAbbr(c.month), safe(m.senderName),
                     safe(m.subject));
  }
  t += "</data>\n\nWrite handover notes for the relieving Master in " + std::string(lang) +
       ": current situation, what is pending and by when, certificates and documents to watch, "
       "key contacts. Plain text with short headings and dashes, no markdown symbols like ** or #.";
  job.text = std::move(t);
  job.max = 1800;
  return {};
}

// Without a current port call there is nothing to collect for, and the task ends with ai_noport.
Status buildPortReq(App& a, const aiIn&, std::string_view lang, aiJob& job) {
  PortCall* c = currentPort(a);
  if (!c) return fail("ai_noport");
  std::string t = "<data>\nPort call: " + safe(c->port) + " (" + safe(c->status) + ")\n";
  std::vector<const MailItem*> mails = inboxAndFiles(a);
  // Sent mails are needed because the prompt allows done=true only on the evidence of a mail from
  // the ship. They stand last, so they share the places out of 12 that the inbox and files leave.
  for (const MailItem& m : mailOf(a).cache.sent) mails.push_back(&m);
  // A call without a name matches no mail by name.
  const std::string name = toLower(trimSpace(c->port));
  Json refs = Json::object();
  int n = 0;
  for (const MailItem* m : mails) {
    if (n == 12) break;
    // Searching for an empty string succeeds at position 0, so without the first test a nameless
    // call would match every mail. Both sides are lower-cased, so "Riga" is found in "ETA RIGA".
    // The space keeps the end of the subject from joining the first word of the body.
    const bool byName =
        !name.empty() && toLower(m->subject + " " + m->body).find(name) != std::string::npos;
    // A mail that does not name the port can still be taken when portRelated links it to this
    // call.
    if (!byName && !portRelated(a, *m, c)) continue;
    ++n;
    const std::string code = "M" + std::to_string(n);
    t += mailXML(*m, code, 1500);
    refs[code] = Json{{"id", m->id}};
  }
  t += "</data>\n\nFrom these e-mails make the Master's checklist for the port call " +
       safe(c->port) + " in " + std::string(lang) +
       ": every document, notice, confirmation or preparation that is requested (by the agent, "
       "port, charterers, owners, suppliers, inspectors), with the deadline as written and who "
       "asked. Mark done=true only if an e-mail sent by the ship clearly shows it was already "
       "done. Also list port restrictions or special requirements, and useful contacts mentioned.";
  job.text = std::move(t);
  job.schema = sObj({{"items",
                      {{"type", "array"},
                       {"items", sObj({{"what", sStr()},
                                       {"due", sStr()},
                                       {"from", sStr()},
                                       {"ref", sStr()},
                                       {"done", sBool()}},
                                      {"what", "ref"})}}},
                     {"restrictions", sStrs()},
                     {"contacts", sStrs()}},
                    {"items"});
  job.max = 1800;
  job.extra["refs"] = std::move(refs);
  job.extra["port"] = c->port;
  return {};
}

// The mail must still exist and the Master's text must not be blank; the two cases return
// different codes, item_gone and ai_input.
Status buildReply(App& a, const aiIn& in, std::string_view lang, aiJob& job) {
  const MailItem* m = findMail(a, in.id);
  if (!m) return fail("item_gone");
  const std::string text(trimSpace(in.text));
  if (text.empty()) return fail("ai_input");
  std::string name = salutationName(m->senderName, m->senderAddr, m->body);
  // With no name to be found the prompt asks for "Dear Sirs,".
  if (name.empty()) name = "Sirs";
  std::string t = mailXML(*m, "", 5000);
  // Only "polish" treats the text as a finished draft to correct. Any other mode, an empty one
  // included, treats it as the content of a reply still to be written.
  if (in.mode == "polish") {
    t += "\nThe Master's draft reply:\n<text>\n" + safe(text) +
         "\n</text>\n\nCorrect and improve the English of the draft: clear, polite, professional "
         "maritime style, keep the meaning and all facts, do not add new facts.";
  } else {
    t += "\nWhat the Master wants to answer (may be written in any language):\n<text>\n" +
         safe(text) + "\n</text>\n\nWrite the reply e-mail body in English.";
  }
  // This stays in force for an empty or unknown tone, so such a value is no error.
  std::string_view tone = "polite and factual";
  if (in.tone == "short") tone = "very short and factual";
  if (in.tone == "polite") tone = "polite and warm";
  if (in.tone == "firm") tone = "firm and formal (protecting the ship's interests)";
  t += " Tone: " + std::string(tone) + ". Start with \"Dear " + safe(name) +
       ",\" and end with the line \"Best regards,\" only (the signature is added automatically). "
       "Do not repeat the quoted e-mail. Use only facts given by the Master or found in the "
       "e-mail.\nIn back, give a faithful " +
       std::string(lang) + " translation of the reply so the Master can check it. In notes (" +
       std::string(lang) +
       "), list requests from the e-mail that the reply does not answer, and anything to verify "
       "(max 3).";
  job.text = std::move(t);
  job.schema = sObj({{"reply", sStr()}, {"back", sStr()}, {"notes", sStrs()}}, {"reply", "back"});
  job.max = 1600;
  return {};
}

// It works from the request alone and needs neither App nor its lock.
Status buildCover(const aiIn& in, aiJob& job) {
  if (in.files.empty()) return fail("ai_input");
  std::string t = "Files to be sent by e-mail:\n";
  // Sizes are rounded up to whole KB: 1 byte gives 1, 1024 bytes give 1 and 1025 give 2, so only
  // an empty file shows 0.
  for (const aiFile& f : in.files)
    t += fmt::format("- {} ({} KB)\n", safe(f.name), (f.size + 1023) / 1024);
  // A blank port or note leaves its whole line out, so the model sees no empty label.
  if (const std::string_view port = trimSpace(in.port); !port.empty())
    t += "Port: " + safe(port) + "\n";
  if (const std::string_view note = trimSpace(in.text); !note.empty())
    t += "The Master's note (any language): <text>" + safe(note) + "</text>\n";
  t += "\nWrite a short covering e-mail in English: a subject line and the body (\"Dear Sirs,\" … "
       "describe what is attached in plain words … end with \"Best regards,\" only — the "
       "signature is added automatically). Do not mention splitting into parts.";
  job.text = std::move(t);
  job.schema = sObj({{"subject", sStr()}, {"body", sStr()}}, {"subject", "body"});
  job.max = 700;
  return {};
}

// The rows come as JSON from the request, so nothing about their shape is taken for granted. The
// position in in.items is what ties an answer to its mail.
Status buildMailbox(const aiIn& in, std::string_view lang, aiJob& job) {
  if (in.items.empty()) return fail("ai_input");
  // A missing key or a value that is not a string gives an empty text, where a plain get would
  // throw.
  auto str = [](const Json& o, const char* k) {
    auto it = o.find(k);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  std::string lines;
  for (size_t i = 0; i < in.items.size(); i++) {
    // An element that is not an object still gets a line with empty fields. Skipping it would not
    // shift the others, as i is the index itself, but this way every index is on the list.
    const Json& o = in.items[i].is_object() ? in.items[i] : Json::object();
    std::string when = str(o, "when");
    // Only a value that parses is rewritten, for example "2031-03-07T14:05:00Z" to "07 Mar 2031";
    // other text is passed on as it came.
    if (auto w = parseRFC3339(when)) {
      const Civil c = w->civil();
      when = fmt::format("{:02} {} {:04}", c.day, monthAbbr(c.month), c.year);
    }
    std::string att;
    if (auto it = o.find("attach"); it != o.end() && it->is_array()) {
      for (const Json& x : *it) {
        if (!x.is_string()) continue;
        att += (att.empty() ? "" : ", ") + x.get<std::string>();
      }
    }
    // The number printed counts from 0 and comes back as the field i of the answer.
    lines += fmt::format("{}. {} | {} | {} | {} | {}\n", i, safe(str(o, "subject")),
                         safe(str(o, "who")), safe(when), safe(str(o, "size")), safe(att));
  }
  job.text =
      "<data>\nLargest e-mails in the ship's Outlook (index, subject, sender, date, size, "
      "attachments):\n" +
      lines +
      "</data>\n\nThe ship's mailbox is limited and the satellite link is slow. For each e-mail "
      "recommend: keep (needed in Outlook), disk (save attachments to disk and remove them from "
      "the e-mail — safe for documents that must be kept), or delete (adverts, newsletters, "
      "duplicates; only when clearly safe). Give a short reason in " +
      std::string(lang) + ". Add up to 3 short tips.";
  // The enum holds the action to the three words that the prompt explains; both i and action are
  // required, since one is useless without the other.
  job.schema = sObj(
      {{"items",
        {{"type", "array"},
         {"items", sObj({{"i", sInt()},
                         {"action", {{"type", "string"}, {"enum", {"keep", "disk", "delete"}}}},
                         {"why", sStr()}},
                        {"i", "action"})}}},
       {"tips", sStrs()}},
      {"items"});
  job.max = 1500;
  return {};
}

}  // namespace brinmar
