#include "module/bridge.h"

#include "app/intake.h"

namespace brinmar::docs {

void to_json(brinmar::Json& j, const BridgeStatus& s) {
  j = brinmar::Json::object();
  j["mode"] = s.mode;
  j["mock"] = s.mock;
  j["installed"] = s.installed;
  j["running"] = s.running;
  j["connected"] = s.connected;
  if (!s.version.empty()) j["version"] = s.version;
  if (!s.reason.empty()) j["reason"] = s.reason;
  if (s.err) j["err"] = *s.err;
}

void to_json(brinmar::Json& j, const MailItem& m) {
  j = brinmar::Json::object();
  j["id"] = m.id;
  putIf(j, "store", m.store, !m.store.empty());
  j["subject"] = m.subject;
  j["senderName"] = m.senderName;
  j["senderAddr"] = m.senderAddr;
  putIf(j, "to", m.to, !m.to.empty());
  putIf(j, "cc", m.cc, !m.cc.empty());
  j["received"] = m.received;
  putIf(j, "attach", m.attach, !m.attach.empty());
  putIf(j, "forms", m.forms, !m.forms.empty());
  putIf(j, "agent", m.agent, m.agent);
  putIf(j, "taken", m.taken, m.taken);
  putIf(j, "unread", m.unread, m.unread);
  putIf(j, "messageId", m.messageId, !m.messageId.empty());
}

void from_json(const brinmar::Json& j, MailItem& m) {
  jread(j, "id", m.id);
  jread(j, "store", m.store);
  jread(j, "subject", m.subject);
  jread(j, "senderName", m.senderName);
  jread(j, "senderAddr", m.senderAddr);
  jread(j, "to", m.to);
  jread(j, "cc", m.cc);
  jread(j, "received", m.received);
  jread(j, "attach", m.attach);
  jread(j, "forms", m.forms);
  jread(j, "agent", m.agent);
  jread(j, "taken", m.taken);
  jread(j, "unread", m.unread);
  jread(j, "messageId", m.messageId);
}

void to_json(brinmar::Json& j, const Draft& d) {
  j = brinmar::Json::object();
  putIf(j, "account", d.account, !d.account.empty());
  j["to"] = d.to;
  j["cc"] = d.cc;
  j["subject"] = d.subject;
  j["body"] = d.body;
  putIf(j, "attach", d.attach, !d.attach.empty());
  putIf(j, "inReplyTo", d.inReplyTo, !d.inReplyTo.empty());
}

void from_json(const brinmar::Json& j, Draft& d) {
  jread(j, "account", d.account);
  jread(j, "to", d.to);
  jread(j, "cc", d.cc);
  jread(j, "subject", d.subject);
  jread(j, "body", d.body);
  jread(j, "attach", d.attach);
  jread(j, "inReplyTo", d.inReplyTo);
}

void to_json(brinmar::Json& j, const DraftResult& r) {
  j = brinmar::Json::object();
  j["mode"] = r.mode;
  putIf(j, "path", r.path, !r.path.empty());
  j["inserted"] = r.inserted;
  putIf(j, "note", r.note, !r.note.empty());
  putIf(j, "reply", r.reply, r.reply);
}

void from_json(const brinmar::Json& j, DraftResult& r) {
  jread(j, "mode", r.mode);
  jread(j, "path", r.path);
  jread(j, "inserted", r.inserted);
  jread(j, "note", r.note);
  jread(j, "reply", r.reply);
}

void to_json(brinmar::Json& j, const MockRecord& r) {
  j = brinmar::Json::object();
  j["kind"] = r.kind;
  putIf(j, "to", r.to, !r.to.empty());
  putIf(j, "cc", r.cc, !r.cc.empty());
  putIf(j, "subject", r.subject, !r.subject.empty());
  putIf(j, "body", r.body, !r.body.empty());
  j["attach"] = r.attach;
  putIf(j, "id", r.id, !r.id.empty());
  j["at"] = r.at;
}

bool isFormName(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (base.size() >= 2 && base.starts_with("~$")) return false;
  return formName(base, false);
}

std::vector<std::string> baseNames(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const std::string& p : paths) {
    const size_t slash = p.find_last_of("/\\");
    out.push_back(slash == std::string::npos ? p : p.substr(slash + 1));
  }
  return out;
}

}  // namespace brinmar::docs
