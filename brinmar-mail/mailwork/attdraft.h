#pragma once
// The mail drafts of a send plan: one per planned mail, its subject numbered when there are
// several, its body listing the attachments and, for a part, how to join the parts.

#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "mailwork/att.h"

namespace brinmar {

// What the officer typed for the drafts of the set.
struct AttDraftReq {
  std::vector<std::string> to, cc;
  std::string subject;
  std::string body;
  std::string kind;  // "attach", "certs" or "crew"
};
BRINMAR_JSON(AttDraftReq, to, cc, subject, body, kind)

// The subject of mail i of n: trimmed, and "… (Part i/n)" when n > 1.
std::string attDraftSubject(std::string_view subject, int i, int n);
// The heading of the item list of mail i of n, its line end included.
std::string attDraftHeading(int i, int n);
// The line of one item in a draft's list: "- name (size)" and its line end.
std::string attDraftLine(const PlanItem& it);
// The body of mail m, number i of n: the typed text without trailing line feeds and blanks (then an
// empty line), the heading, one "- name (size)" line per item and the join note of a part.
std::string attDraftBody(std::string_view body, const PlanMail& m, int i, int n);
// The drafts of the plan in mail order, from `account`.
std::vector<Draft> attDrafts(const Plan& plan, const AttDraftReq& req, const std::string& account);
// The time-saved kind of the drafts' kind: "crewList", "certPack" or "attachMail".
std::string attStatKind(std::string_view kind);

}  // namespace brinmar
