/*
 * Builds the prompts that pull data out of pasted text: connection logs, certificate requests,
 * crew lists and report notes. Each builder trims its text, refuses an empty one with "ai_input",
 * puts a shortened and neutralised copy in a frame and sets the answer limit. All but the
 * connection log also set a schema whose keys the prompt refers to, so the two have to change
 * together. Only the certificate match reads the App, for the mail and the certificates.
 */
#include <fmt/format.h>

#include "ai/prompt.h"
#include "ai/tasks_build.h"
#include "core/clock.h"
#include "core/state.h"
#include "crew/crew.h"
#include "mailwork/mailwork.h"
#include "platform/text.h"
#include "reports/render.h"

namespace brinmar {
namespace {

// Cuts first and neutralises second, so n counts characters of the source text, whatever
// aiFrameSafe does to the length afterwards.
std::string cut(std::string_view s, size_t n) { return aiFrameSafe(firstRunes(s, n)); }

}  // namespace

Status buildDiag(const aiIn& in, std::string_view lang, aiJob& job) {
  const std::string_view text = trimSpace(in.text);
  if (text.empty()) return fail("ai_input");
  job.text = "<data>\n" + cut(text, 6000) +
             "\n</data>\n\nThis is Brinmar Mail's Outlook connection check log from the ship's "
             "PC. Explain in " +
             std::string(lang) +
             " in plain words what works, what does not, and what the Master should do step by "
             "step (numbered, max 6 steps). Plain text, no markdown.";
  job.max = 900;
  return {};
}

Status buildCertMatch(App& a, const aiIn& in, std::string_view lang, aiJob& job) {
  std::string text(trimSpace(in.text));
  // An empty id skips the lookup, and an id that finds no mail leaves the typed text to stand
  // alone.
  if (const MailItem* m = in.id.empty() ? nullptr : findMail(a, in.id)) {
    // trimSpace gives a view into the joined temporary, so the copy has to be made in this same
    // statement. The typed text comes last and is the first to go when the 5000 characters below
    // run out.
    text = std::string(trimSpace("Subject: " + m->subject + "\n\n" + cleanBody(m->body, false) +
                                 "\n\n" + in.text));
  }
  if (text.empty()) return fail("ai_input");
  std::string lines;
  // Taken once, so all certificates are judged at the same instant.
  const Time at = now();
  for (const Cert& c : crewOf(a).certs) {
    std::string state = "no expiry date on file (check)";
    // Permanent is tested first, so an old date cannot make such a certificate expired. Zero days
    // left is still valid, and -1 is expired; without a usable date the initial text stays.
    if (c.permanent) {
      state = "permanent";
    } else if (auto d = daysLeft(c, at)) {
      state = *d < 0 ? "EXPIRED" : "valid";
    }
    lines += fmt::format("- id={} | {} | No. {} | expires {} | {} | file {}\n", aiFrameSafe(c.id),
                         aiFrameSafe(c.name), aiFrameSafe(c.number),
                         c.expires.empty() ? std::string("-") : aiFrameSafe(c.expires), state,
                         c.fileName.empty() ? "NO" : "yes");
  }
  job.text = "<text>\n" + cut(text, 5000) + "\n</text>\n\nShip's certificates on file:\n" + lines +
             "\nList every certificate or document requested in the text and match it to the "
             "ship's certificate id (empty if the ship has none). status: ok (valid, has file), "
             "expired, nofile (valid but no scanned file), missing (not on file). Write asked as "
             "it appears in the text; note in " +
             std::string(lang) + " (one or two sentences, what to do about problems).";
  // The four status values repeat the words explained in the prompt. certId is not required, as
  // the ship may have no matching certificate.
  job.schema = sObj(
      {{"requested",
        {{"type", "array"},
         {"items",
          sObj({{"asked", sStr()},
                {"certId", sStr()},
                {"status", {{"type", "string"}, {"enum", {"ok", "expired", "nofile", "missing"}}}}},
               {"asked", "status"})}}},
       {"note", sStr()}},
      {"requested"});
  job.max = 1500;
  return {};
}

Status buildCrewParse(const aiIn& in, std::string_view lang, aiJob& job) {
  const std::string_view text = trimSpace(in.text);
  if (text.empty()) return fail("ai_input");
  job.text = "<text>\n" + cut(text, 15000) +
             "\n</text>\n\nExtract the crew list from the text (any layout or language). One "
             "object per person. family = surname, given = given names, in Latin letters as in "
             "the passport (transliterate Cyrillic by ICAO rules if needed). Dates as YYYY-MM-DD. "
             "docNo = passport number, seamanBook = seaman's book number, coc = certificate of "
             "competency. Leave unknown fields empty. In notes (" +
             std::string(lang) + ") mention anything doubtful.";
  Json person = Json::object();
  // These keys are the names the prompt explains (family, docNo, coc). Only family is required, so
  // a person with gaps still fits the schema.
  for (const char* k : {"family", "given", "rank", "nationality", "dob", "pob", "docNo", "docExp",
                        "seamanBook", "sbExp", "coc", "cocExp"})
    person[k] = sStr();
  job.schema = sObj({{"crew", {{"type", "array"}, {"items", sObj(std::move(person), {"family"})}}},
                     {"notes", sStrs()}},
                    {"crew"});
  job.max = 6000;
  return {};
}

Status buildReportFill(const aiIn& in, std::string_view lang, aiJob& job) {
  const std::string_view text = trimSpace(in.text);
  if (text.empty()) return fail("ai_input");
  // Without a field list the model would have no names to fill, so this is refused as a malformed
  // request, not as missing input.
  if (in.fields.empty()) return fail("bad_request");
  std::string lines;
  for (const aiField& f : in.fields) {
    lines += "- " + aiFrameSafe(f.n) + ": " + aiFrameSafe(f.lab);
    // The unit is added only when there is one: "rob_vlsfo: ROB VLSFO (MT)", but "latD: Latitude".
    if (!f.unit.empty()) lines += " (" + aiFrameSafe(f.unit) + ")";
    lines += "\n";
  }
  job.text = "Form: " + std::string(reportName(in.type)) + " report. Fields:\n" + lines +
             "\nThe Master's notes (any language, may be dictated):\n<text>\n" + cut(text, 6000) +
             "\n</text>\n\nFill only the fields that are clearly stated in the notes. Formats: "
             "date YYYY-MM-DD; time HH:MM (24 h); latitude latD (whole degrees), latM (minutes, "
             "decimal), latH (N/S); longitude lonD, lonM, lonH (E/W); numbers with a dot; wind "
             "and swell direction as 16-point compass (N, NNE, NE…); windBf 0-12; sea state "
             "Douglas 0-9; ROB/consumption in MT (LO in litres). In notes (" +
             std::string(lang) + ") list anything you could not place or that looks inconsistent.";
  // The names come with the request, so properties stays empty and additionalProperties admits any
  // name with a string value. The names themselves are given to the model only in the prompt.
  Json fields = {
      {"type", "object"}, {"properties", Json::object()}, {"additionalProperties", sStr()}};
  job.schema = sObj({{"fields", std::move(fields)}, {"notes", sStrs()}}, {"fields"});
  job.max = 1200;
  return {};
}

}  // namespace brinmar
