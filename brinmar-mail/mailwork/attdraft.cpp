/*
 * Builds the drafts from a finished plan without touching files or shared state. attDrafts walks
 * the mails and hands the position i and the total n to the subject and body helpers, so the two
 * always carry the same numbers.
 */
#include "mailwork/attdraft.h"

#include <fmt/format.h>

#include "mailwork/attach.h"
#include "platform/text.h"

namespace brinmar {

std::string attDraftSubject(std::string_view subject, int i, int n) {
  const std::string s(trimSpace(subject));
  return n > 1 ? fmt::format("{} (Part {}/{})", s, i, n) : s;
}

std::string attDraftHeading(int i, int n) {
  return n > 1 ? fmt::format("Attachments in this e-mail (part {} of {}):\n", i, n)
               : std::string("Attachments:\n");
}

std::string attDraftLine(const PlanItem& it) {
  return fmt::format("- {} ({})\n", it.name, humanSize(it.size));
}

std::string attDraftBody(std::string_view body, const PlanMail& m, int i, int n) {
  // A body of nothing but line feeds and blanks gives npos and an empty text, so the mail starts
  // with the heading. Tabs are not trimmed.
  const size_t end = body.find_last_not_of("\n ");
  std::string out(end == std::string_view::npos ? std::string_view() : body.substr(0, end + 1));
  if (!out.empty()) out += "\n\n";
  out += attDraftHeading(i, n);
  // The first part found supplies the join note, so a mail carries at most one, placed after the
  // whole list.
  const PlanItem* part = nullptr;
  for (const PlanItem& it : m.items) {
    out += attDraftLine(it);
    if (it.part > 0 && !part) part = &it;
  }
  if (part) out += "\n" + JoinNote(part->joined, part->parts) + "\n";
  return out;
}

std::vector<Draft> attDrafts(const Plan& plan, const AttDraftReq& req, const std::string& account) {
  std::vector<Draft> out;
  const int n = int(plan.mails.size());
  // i counts from 1 because it is printed as is; the index into mails is one less.
  for (int i = 1; i <= n; ++i) {
    const PlanMail& m = plan.mails[size_t(i - 1)];
    Draft d{.account = account,
            .to = req.to,
            .cc = req.cc,
            .subject = attDraftSubject(req.subject, i, n),
            .body = attDraftBody(req.body, m, i, n)};
    for (const PlanItem& it : m.items) d.attach.push_back(it.path);
    out.push_back(std::move(d));
  }
  return out;
}

// Kinds other than the two named, the empty one included, count as plain attachment mails.
std::string attStatKind(std::string_view kind) {
  if (kind == "crew") return "crewList";
  if (kind == "certs") return "certPack";
  return "attachMail";
}

}  // namespace brinmar
