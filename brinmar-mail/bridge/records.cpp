// The bridge's records as JSON, kept apart from the bridges: a program that only reads
// mail files links none of them.
#include "bridge/bridge.h"

namespace brinmar {
namespace {

// Members that the records leave out when empty.
template <typename T>
void putNonEmpty(Json& j, const char* key, const T& v) {
  // T can be any type with empty(), such as the strings and lists here. An absent key therefore
  // stands for an empty value.
  if (!v.empty()) j[key] = v;
}
// False leaves no key at all, so a reader has to take a missing flag as false.
void putTrue(Json& j, const char* key, bool v) {
  if (v) j[key] = true;
}
// Only zero is left out; a negative value would still be written.
void putNonZero(Json& j, const char* key, int64_t v) {
  if (v != 0) j[key] = v;
}

}  // namespace

// Assigning a new object first drops whatever j held before. Keys written without a helper are
// present even when empty, so a mail without a subject still has "subject". A mail whose body was
// withheld has "noBody" and no "body".
void to_json(Json& j, const MailItem& m) {
  j = Json::object();
  j["id"] = m.id;
  putNonEmpty(j, "store", m.store);
  j["folder"] = m.folder;
  j["subject"] = m.subject;
  j["senderName"] = m.senderName;
  j["senderAddr"] = m.senderAddr;
  putNonEmpty(j, "to", m.to);
  putNonEmpty(j, "cc", m.cc);
  j["received"] = m.received;
  putNonEmpty(j, "body", m.body);
  putTrue(j, "noBody", m.noBody);
  j["unread"] = m.unread;
  j["importance"] = m.importance;
  putNonZero(j, "size", m.size);
  putNonEmpty(j, "attach", m.attach);
  putTrue(j, "bulk", m.bulk);
  putNonEmpty(j, "messageId", m.messageId);
  j["source"] = m.source;
}

// The key strings must match those in to_json above, and a new member needs a line in both. Keys
// left out there are simply absent here, so jread is called for members that may have no key.
void from_json(const Json& j, MailItem& m) {
  jread(j, "id", m.id);
  jread(j, "store", m.store);
  jread(j, "folder", m.folder);
  jread(j, "subject", m.subject);
  jread(j, "senderName", m.senderName);
  jread(j, "senderAddr", m.senderAddr);
  jread(j, "to", m.to);
  jread(j, "cc", m.cc);
  jread(j, "received", m.received);
  jread(j, "body", m.body);
  jread(j, "noBody", m.noBody);
  jread(j, "unread", m.unread);
  jread(j, "importance", m.importance);
  jread(j, "size", m.size);
  jread(j, "attach", m.attach);
  jread(j, "bulk", m.bulk);
  jread(j, "messageId", m.messageId);
  jread(j, "source", m.source);
}

// The lists "to" and "cc" are written even when empty, while "bcc" appears only when it has
// entries.
void to_json(Json& j, const Draft& d) {
  j = Json::object();
  putNonEmpty(j, "account", d.account);
  j["to"] = d.to;
  j["cc"] = d.cc;
  putNonEmpty(j, "bcc", d.bcc);
  j["subject"] = d.subject;
  j["body"] = d.body;
  putNonEmpty(j, "html", d.html);
  putNonEmpty(j, "attach", d.attach);
  putNonEmpty(j, "inReplyTo", d.inReplyTo);
  putNonEmpty(j, "refs", d.refs);
}

void from_json(const Json& j, Draft& d) {
  jread(j, "account", d.account);
  jread(j, "to", d.to);
  jread(j, "cc", d.cc);
  jread(j, "bcc", d.bcc);
  jread(j, "subject", d.subject);
  jread(j, "body", d.body);
  jread(j, "html", d.html);
  jread(j, "attach", d.attach);
  jread(j, "inReplyTo", d.inReplyTo);
  jread(j, "refs", d.refs);
}

// "inserted" is written when false too, because that is what tells a caller to place the text by
// hand. A guarded reply from the sample bridge becomes mode "outlook", inserted false and note
// "guard", with no "path".
void to_json(Json& j, const DraftResult& r) {
  j = Json::object();
  j["mode"] = r.mode;
  putNonEmpty(j, "path", r.path);
  j["inserted"] = r.inserted;
  putNonEmpty(j, "note", r.note);
}

void from_json(const Json& j, DraftResult& r) {
  jread(j, "mode", r.mode);
  jread(j, "path", r.path);
  jread(j, "inserted", r.inserted);
  jread(j, "note", r.note);
}

void to_json(Json& j, const Account& a) {
  j = Json::object();
  j["name"] = a.name;
  j["smtp"] = a.smtp;
  putNonEmpty(j, "type", a.type);
}

void from_json(const Json& j, Account& a) {
  jread(j, "name", a.name);
  jread(j, "smtp", a.smtp);
  jread(j, "type", a.type);
}

// The number is an index into the table: 0 gives "Exchange", 1 gives "IMAP" and 5 gives "Other".
// Values below 0 or above 5 give an empty string instead of reading outside it. A name added to
// the table also needs the bound 6 raised.
std::string accountTypeName(int type) {
  static const char* const kNames[] = {"Exchange", "IMAP", "POP3", "HTTP", "EAS", "Other"};
  return type >= 0 && type < 6 ? kNames[type] : "";
}

// The yes-or-no members are written in both states, so a reader can tell "not running" from a key
// that is missing. The texts appear only when set.
void to_json(Json& j, const MailStatus& s) {
  j = Json::object();
  j["mode"] = s.mode;
  j["mock"] = s.mock;
  j["installed"] = s.installed;
  j["running"] = s.running;
  j["connected"] = s.connected;
  putNonEmpty(j, "version", s.version);
  putNonEmpty(j, "versionName", s.versionName);
  putNonEmpty(j, "profile", s.profile);
  j["accounts"] = s.accounts;
  j["newOutlook"] = s.newOutlook;
  putNonEmpty(j, "guard", s.guard);
  j["busy"] = s.busy;
  // err is dereferenced only when it holds an error; a status without one has no "err" key.
  if (s.err) j["err"] = *s.err;
  putNonEmpty(j, "reason", s.reason);
  putNonEmpty(j, "draftsDir", s.draftsDir);
}

void from_json(const Json& j, MailStatus& s) {
  jread(j, "mode", s.mode);
  jread(j, "mock", s.mock);
  jread(j, "installed", s.installed);
  jread(j, "running", s.running);
  jread(j, "connected", s.connected);
  jread(j, "version", s.version);
  jread(j, "versionName", s.versionName);
  jread(j, "profile", s.profile);
  jread(j, "accounts", s.accounts);
  jread(j, "newOutlook", s.newOutlook);
  jread(j, "guard", s.guard);
  jread(j, "busy", s.busy);
  jread(j, "err", s.err);
  jread(j, "reason", s.reason);
  jread(j, "draftsDir", s.draftsDir);
}

// A size of 0 is written, unlike in StoreInfo; the sample bridge uses 0 for attachments it knows
// only by name.
void to_json(Json& j, const AttInfo& a) {
  j = Json::object();
  j["name"] = a.name;
  j["size"] = a.size;
}

void from_json(const Json& j, AttInfo& a) {
  jread(j, "name", a.name);
  jread(j, "size", a.size);
}

// "attach" stays as an empty list when there is nothing in it, as for a stripped mail, whereas
// MailItem leaves its key out.
void to_json(Json& j, const BigItem& b) {
  j = Json::object();
  j["id"] = b.id;
  putNonEmpty(j, "store", b.store);
  j["folder"] = b.folder;
  j["subject"] = b.subject;
  j["who"] = b.who;
  j["when"] = b.when;
  j["size"] = b.size;
  j["attach"] = b.attach;
  putTrue(j, "stripped", b.stripped);
}

void from_json(const Json& j, BigItem& b) {
  jread(j, "id", b.id);
  jread(j, "store", b.store);
  jread(j, "folder", b.folder);
  jread(j, "subject", b.subject);
  jread(j, "who", b.who);
  jread(j, "when", b.when);
  jread(j, "size", b.size);
  jread(j, "attach", b.attach);
  jread(j, "stripped", b.stripped);
}

// A store whose size is 0 has no "size" key, so zero and unknown look the same to a reader.
void to_json(Json& j, const StoreInfo& s) {
  j = Json::object();
  j["name"] = s.name;
  putNonEmpty(j, "path", s.path);
  putNonZero(j, "size", s.size);
  putNonEmpty(j, "kind", s.kind);
}

void from_json(const Json& j, StoreInfo& s) {
  jread(j, "name", s.name);
  jread(j, "path", s.path);
  jread(j, "size", s.size);
  jread(j, "kind", s.kind);
}

// The three lists are written even when empty; their elements go through the BigItem and StoreInfo
// conversions above.
void to_json(Json& j, const Health& h) {
  j = Json::object();
  j["outbox"] = h.outbox;
  j["largest"] = h.largest;
  j["stores"] = h.stores;
}

void from_json(const Json& j, Health& h) {
  jread(j, "outbox", h.outbox);
  jread(j, "largest", h.largest);
  jread(j, "stores", h.stores);
}

// A step always has its identifier, status and time; the code, its arguments and the details come
// only when filled.
void to_json(Json& j, const DiagStep& d) {
  j = Json::object();
  j["id"] = d.id;
  j["status"] = d.status;
  putNonEmpty(j, "code", d.code);
  putNonEmpty(j, "args", d.args);
  putNonEmpty(j, "detail", d.detail);
  j["ms"] = d.ms;
  putNonEmpty(j, "data", d.data);
}

void from_json(const Json& j, DiagStep& d) {
  jread(j, "id", d.id);
  jread(j, "status", d.status);
  jread(j, "code", d.code);
  jread(j, "args", d.args);
  jread(j, "detail", d.detail);
  jread(j, "ms", d.ms);
  jread(j, "data", d.data);
}

}  // namespace brinmar
