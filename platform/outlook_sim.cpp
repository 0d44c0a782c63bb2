#include "platform/outlook_sim.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/json.h"
#include "platform/log.h"
#include "platform/probes.h"
#include "platform/process.h"
#include "platform/text.h"

namespace brinmar::com {

// Mailbox descriptions (mailbox.json). Static, so that the JSON library finds
// them by argument-dependent lookup.
static void from_json(const Json& j, Date& d) {
  const std::string s = j.get<std::string>();
  if (s == "none") {
    d = kNoneDate;
    return;
  }
  Date out{};
  out.hour = out.minute = out.second = 0;
  char sep = ' ';
  const int n = std::sscanf(s.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &out.year, &out.month, &out.day,
                            &sep, &out.hour, &out.minute, &out.second);
  if (n != 3 && n != 6 && n != 7) throw Json::type_error::create(302, "bad date: " + s, &j);
  d = out;
}
BRINMAR_JSON(SimRecipient, name, address, type, entryType, smtp)
BRINMAR_JSON(SimAccount, name, smtp, type)
BRINMAR_JSON(SimAntivirus, name, state)

namespace {

using SimPtr = std::shared_ptr<OutlookSim>;

std::unexpected<ComError> err(ComError e) { return std::unexpected(std::move(e)); }
std::unexpected<ComError> unknownName() { return err(ComError{.hr = kUnknownName}); }
std::unexpected<ComError> notFound() {
  return err(ComError::raised(kNotFound,
                              "The attempted operation failed. An object could not be "
                              "found."));
}
std::unexpected<ComError> badIndex() {
  return err(ComError::raised(kBadIndex, "Array index out of bounds."));
}

int argInt(const Args& a, size_t i, int def = 0) {
  if (i >= a.size()) return def;
  if (auto n = a[i].integer()) return static_cast<int>(*n);
  if (auto b = a[i].boolean()) return *b ? 1 : 0;
  return def;
}
std::string argStr(const Args& a, size_t i) {
  if (i >= a.size() || !a[i].str()) return "";
  return *a[i].str();
}

Date nowDate() { return localDate(Time::fromUnix(std::time(nullptr))); }

int64_t itemSize(const SimItem& it) {
  if (it.size > 0) return it.size;
  int64_t n = 512 + static_cast<int64_t>(it.subject.size() + it.body.size() + it.html.size());
  for (const auto& a : it.attachments) n += static_cast<int64_t>(a.data.size());
  return n;
}

// Display names of one recipient type, as Outlook's To/CC/BCC texts give them.
std::string recipientText(const SimItem& it, int type) {
  std::string out;
  for (const auto& r : it.recipients) {
    if (r.type != type) continue;
    if (!out.empty()) out += "; ";
    out += r.name.empty() ? r.address : r.name;
  }
  return out;
}

// Replaces the recipients of `type` with the entries of a "; "-joined text.
void setRecipients(SimItem& it, int type, std::string_view text) {
  std::erase_if(it.recipients, [&](const SimRecipient& r) { return r.type == type; });
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string entry(trimSpace(text.substr(start, end - start)));
    start = end + 1;
    if (entry.empty()) continue;
    SimRecipient r{.type = type};
    const size_t lt = entry.rfind('<');
    if (lt != std::string::npos && entry.back() == '>') {
      r.name = std::string(trimSpace(std::string_view(entry).substr(0, lt)));
      r.address = entry.substr(lt + 1, entry.size() - lt - 2);
    } else {
      r.address = entry;
    }
    if (r.name.empty()) r.name = r.address;
    it.recipients.push_back(std::move(r));
  }
}

struct ItemPlace {
  SimItem* item = nullptr;
  int store = -1;  // -1: a new, unsaved item
  int kind = 0;
};

// Saved items through the simulation's index of places, rebuilt after a change of the
// mailbox; a place that no longer holds the item also rebuilds it.
ItemPlace findItem(OutlookSim& s, std::string_view id, std::string_view store = {}) {
  const auto lookup = [&]() -> ItemPlace {
    auto hit = s.places.find(id);
    if (hit == s.places.end()) return {};
    const auto [si, kind, idx] = hit->second;
    if (si >= s.box.stores.size()) return {};
    auto f = s.box.stores[si].folders.find(kind);
    if (f == s.box.stores[si].folders.end() || idx >= f->second.items.size()) return {};
    SimItem& it = f->second.items[idx];
    if (it.entryId != id) return {};
    return {&it, static_cast<int>(si), kind};
  };
  const auto rebuild = [&] {
    s.places.clear();
    for (size_t i = 0; i < s.box.stores.size(); ++i) {
      for (auto& [kind, f] : s.box.stores[i].folders) {
        for (size_t k = 0; k < f.items.size(); ++k)
          s.places.try_emplace(f.items[k].entryId, i, kind, k);
      }
    }
    s.placesDirty = false;
  };
  if (s.placesDirty) rebuild();
  ItemPlace p = lookup();
  if (!p.item && s.places.contains(id)) {
    rebuild();
    p = lookup();
  }
  if (p.item && (store.empty() || s.box.stores[p.store].storeId == store)) return p;
  if (p.item) {
    // The first holder is in another store: look in the store asked for.
    for (size_t i = 0; i < s.box.stores.size(); ++i) {
      auto& st = s.box.stores[i];
      if (st.storeId != store) continue;
      for (auto& [kind, f] : st.folders) {
        for (auto& it : f.items) {
          if (it.entryId == id) return {&it, static_cast<int>(i), kind};
        }
      }
    }
    return {};
  }
  if (store.empty()) {
    auto n = s.newItems.find(std::string(id));
    if (n != s.newItems.end()) return {&n->second, -1, kFolderDrafts};
  }
  return {};
}

// Base of every simulated object: the gate of switches runs before each call,
// then the member runs under the simulation's lock.
class Obj : public Dispatch {
 public:
  Obj(SimPtr sim, uint64_t epoch) : sim_(std::move(sim)), epoch_(epoch) { ++sim_->live; }
  ~Obj() override { --sim_->live; }

  CallResult Get(std::string_view name, const Args& args) final {
    if (auto e = sim_->enter(name, epoch_)) return err(*e);
    std::lock_guard lock(sim_->mu);
    return get(asciiLower(name), args);
  }
  CallResult Put(std::string_view name, const Variant& value) final {
    if (auto e = sim_->enter(name, epoch_)) return err(*e);
    std::lock_guard lock(sim_->mu);
    return put(asciiLower(name), value);
  }
  CallResult Invoke(std::string_view name, const Args& args) final {
    if (auto e = sim_->enter(name, epoch_)) return err(*e);
    std::lock_guard lock(sim_->mu);
    return invoke(asciiLower(name), args);
  }

 protected:
  virtual CallResult get(const std::string& m, const Args& a) = 0;
  virtual CallResult put(const std::string&, const Variant&) { return unknownName(); }
  // Automation lets a property be read as a method; objects answer both alike.
  virtual CallResult invoke(const std::string& m, const Args& a) { return get(m, a); }

  template <typename T, typename... A>
  Variant make(A&&... a) {
    return Variant(DispatchPtr(std::make_shared<T>(sim_, epoch_, std::forward<A>(a)...)));
  }
  OutlookSim& s() { return *sim_; }

  SimPtr sim_;
  uint64_t epoch_;
};

Variant nullObject() { return Variant(DispatchPtr()); }

// A collection with Count and Item(1..n).
class Collection : public Obj {
 public:
  using Obj::Obj;

 protected:
  virtual int count() = 0;
  virtual CallResult at(int index) = 0;  // 0-based, in range
  CallResult get(const std::string& m, const Args& a) override {
    if (m == "count") return Variant(count());
    if (m == "item") {
      const int i = argInt(a, 0, 0);
      if (i < 1 || i > count()) return badIndex();
      return at(i - 1);
    }
    return unknownName();
  }
};

class MailObj;
class FolderObj;

class ExchangeUserObj : public Obj {
 public:
  ExchangeUserObj(SimPtr s, uint64_t e, std::string name, std::string smtp)
      : Obj(std::move(s), e), name_(std::move(name)), smtp_(std::move(smtp)) {}

 protected:
  CallResult get(const std::string& m, const Args&) override {
    if (m == "primarysmtpaddress") return Variant(smtp_);
    if (m == "name") return Variant(name_);
    return unknownName();
  }
  std::string name_, smtp_;
};

class AddressEntryObj : public Obj {
 public:
  AddressEntryObj(SimPtr s, uint64_t e, std::string name, std::string address, std::string type,
                  std::string smtp)
      : Obj(std::move(s), e),
        name_(std::move(name)),
        address_(std::move(address)),
        type_(std::move(type)),
        smtp_(std::move(smtp)) {}

 protected:
  CallResult get(const std::string& m, const Args&) override {
    if (m == "type") return Variant(type_);
    if (m == "address") return Variant(address_);
    if (m == "name") return Variant(name_);
    if (m == "getexchangeuser") {
      if (!equalFold(type_, "EX")) return nullObject();
      return make<ExchangeUserObj>(name_, smtp_);
    }
    return unknownName();
  }
  std::string name_, address_, type_, smtp_;
};

class RecipientObj : public Obj {
 public:
  RecipientObj(SimPtr s, uint64_t e, SimRecipient r) : Obj(std::move(s), e), r_(std::move(r)) {}

 protected:
  CallResult get(const std::string& m, const Args&) override {
    if (m == "type") return Variant(r_.type);
    if (m == "name") return Variant(r_.name);
    if (m == "address") return Variant(r_.address);
    if (m == "addressentry") {
      return make<AddressEntryObj>(r_.name, r_.address, r_.entryType, r_.smtp);
    }
    return unknownName();
  }
  SimRecipient r_;
};

class RecipientsObj : public Collection {
 public:
  RecipientsObj(SimPtr s, uint64_t e, std::vector<SimRecipient> r)
      : Collection(std::move(s), e), r_(std::move(r)) {}

 protected:
  int count() override { return static_cast<int>(r_.size()); }
  CallResult at(int i) override { return make<RecipientObj>(r_[i]); }
  std::vector<SimRecipient> r_;
};

class AttachmentObj : public Obj {
 public:
  AttachmentObj(SimPtr s, uint64_t e, std::string id, int index)
      : Obj(std::move(s), e), id_(std::move(id)), index_(index) {}

 protected:
  SimAttachment* att() {
    auto p = findItem(s(), id_);
    if (!p.item || index_ >= static_cast<int>(p.item->attachments.size())) return nullptr;
    return &p.item->attachments[index_];
  }
  CallResult get(const std::string& m, const Args& a) override {
    SimAttachment* at = att();
    if (!at) return notFound();
    if (m == "filename" || m == "displayname") return Variant(at->fileName);
    if (m == "type") return Variant(at->type);
    if (m == "size") return Variant(static_cast<int>(at->data.size()));
    if (m == "index") return Variant(index_ + 1);
    return invokeOnly(m, a, *at);
  }
  CallResult invoke(const std::string& m, const Args& a) override { return get(m, a); }
  CallResult invokeOnly(const std::string& m, const Args& a, SimAttachment& at) {
    if (m == "saveasfile") {
      std::ofstream out(argStr(a, 0), std::ios::binary | std::ios::trunc);
      if (out) out.write(at.data.data(), static_cast<std::streamsize>(at.data.size()));
      if (!out) {
        return err(ComError::raised(kAccessDenied,
                                    "Cannot save the attachment. Cannot create "
                                    "file: " +
                                        at.fileName));
      }
      return Variant();
    }
    if (m == "delete") {
      auto p = findItem(s(), id_);
      p.item->attachments.erase(p.item->attachments.begin() + index_);
      return Variant();
    }
    return unknownName();
  }
  std::string id_;
  int index_;
};

class AttachmentsObj : public Collection {
 public:
  AttachmentsObj(SimPtr s, uint64_t e, std::string id) : Collection(std::move(s), e), id_(id) {}

 protected:
  SimItem* item() { return findItem(s(), id_).item; }
  int count() override {
    SimItem* it = item();
    return it ? static_cast<int>(it->attachments.size()) : 0;
  }
  CallResult at(int i) override { return make<AttachmentObj>(id_, i); }
  CallResult invoke(const std::string& m, const Args& a) override {
    if (m != "add") return get(m, a);
    SimItem* it = item();
    if (!it) return notFound();
    const std::string path = argStr(a, 0);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      return err(ComError::raised(kFileNotFound,
                                  "Cannot find this file. Verify the path and "
                                  "file name are correct."));
    }
    std::ostringstream data;
    data << in.rdbuf();
    it->attachments.push_back(
        {.fileName = std::filesystem::path(path).filename().string(), .data = data.str()});
    return make<AttachmentObj>(id_, static_cast<int>(it->attachments.size()) - 1);
  }
  std::string id_;
};

class AccountObj : public Obj {
 public:
  AccountObj(SimPtr s, uint64_t e, int index) : Obj(std::move(s), e), index_(index) {}
  int index() const { return index_; }

 protected:
  CallResult get(const std::string& m, const Args&) override {
    const SimAccount& a = s().box.accounts.at(index_);
    if (m == "displayname" || m == "username") return Variant(a.name);
    if (m == "smtpaddress") return Variant(a.smtp);
    if (m == "accounttype") return Variant(a.type);
    return unknownName();
  }
  int index_;
};

class AccountsObj : public Collection {
 public:
  using Collection::Collection;

 protected:
  int count() override { return static_cast<int>(s().box.accounts.size()); }
  CallResult at(int i) override { return make<AccountObj>(i); }
};

class DocRangeObj : public Obj {
 public:
  DocRangeObj(SimPtr s, uint64_t e, std::string id) : Obj(std::move(s), e), id_(std::move(id)) {}

 protected:
  CallResult get(const std::string& m, const Args& a) override {
    if (m == "insertbefore") {
      SimItem* it = findItem(s(), id_).item;
      if (!it) return notFound();
      const std::string text = argStr(a, 0);
      it->body = text + it->body;
      if (!it->html.empty()) {
        const size_t body = it->html.find("<body");
        const size_t at = body == std::string::npos ? 0 : it->html.find('>', body) + 1;
        it->html.insert(at, "<p>" + text + "</p>");
      }
      return Variant();
    }
    if (m == "text") {
      SimItem* it = findItem(s(), id_).item;
      return Variant(it ? it->body : std::string());
    }
    return unknownName();
  }
  std::string id_;
};

class DocumentObj : public Obj {
 public:
  DocumentObj(SimPtr s, uint64_t e, std::string id) : Obj(std::move(s), e), id_(std::move(id)) {}

 protected:
  CallResult get(const std::string& m, const Args&) override {
    if (m == "range" || m == "content") return make<DocRangeObj>(id_);
    return unknownName();
  }
  std::string id_;
};

class InspectorObj : public Obj {
 public:
  InspectorObj(SimPtr s, uint64_t e, std::string id) : Obj(std::move(s), e), id_(std::move(id)) {}

 protected:
  CallResult get(const std::string& m, const Args& a) override;
  std::string id_;
};

class FolderObj : public Obj {
 public:
  FolderObj(SimPtr s, uint64_t e, int store, int kind)
      : Obj(std::move(s), e), store_(store), kind_(kind) {}

 protected:
  SimFolder* folder() {
    auto& st = s().box.stores.at(store_);
    auto it = st.folders.find(kind_);
    return it == st.folders.end() ? nullptr : &it->second;
  }
  CallResult get(const std::string& m, const Args& a) override;
  int store_, kind_;
};

class ItemsObj : public Collection {
 public:
  ItemsObj(SimPtr s, uint64_t e, std::vector<std::string> ids)
      : Collection(std::move(s), e), ids_(std::move(ids)) {}

 protected:
  int count() override { return static_cast<int>(ids_.size()); }
  CallResult at(int i) override;
  CallResult invoke(const std::string& m, const Args& a) override {
    if (m != "sort") return get(m, a);
    const std::string prop = asciiLower(argStr(a, 0));
    const bool desc = argInt(a, 1, 0) != 0;
    auto key = [&](const std::string& id) -> std::pair<Date, int64_t> {
      SimItem* it = findItem(s(), id).item;
      if (!it) return {};
      if (prop == "[receivedtime]") return {it->received, 0};
      if (prop == "[creationtime]") return {it->created, 0};
      return {Date{}, itemSize(*it)};
    };
    if (prop != "[receivedtime]" && prop != "[creationtime]" && prop != "[size]") {
      return err(ComError::raised(
          kInvalidArg, "The property \"" + argStr(a, 0) + "\" in the sort string is not valid."));
    }
    // Each key read once, then a stable sort of the keyed identifiers.
    std::vector<std::pair<std::pair<Date, int64_t>, std::string>> keyed;
    keyed.reserve(ids_.size());
    for (auto& id : ids_) keyed.emplace_back(key(id), std::move(id));
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
      return desc ? y.first < x.first : x.first < y.first;
    });
    for (size_t i = 0; i < keyed.size(); ++i) ids_[i] = std::move(keyed[i].second);
    return Variant();
  }
  std::vector<std::string> ids_;
};

class SelectionObj : public ItemsObj {
 public:
  using ItemsObj::ItemsObj;
};

class MailObj : public Obj {
 public:
  MailObj(SimPtr s, uint64_t e, std::string id) : Obj(std::move(s), e), id_(std::move(id)) {}

 protected:
  static bool isProtected(const std::string& m) {
    static const char* const kProtected[] = {"sendername",
                                             "senderemailaddress",
                                             "senderemailtype",
                                             "sender",
                                             "recipients",
                                             "to",
                                             "cc",
                                             "bcc",
                                             "body",
                                             "htmlbody"};
    return std::find(std::begin(kProtected), std::end(kProtected), m) != std::end(kProtected);
  }
  static std::unexpected<ComError> refused() {
    return err(ComError::raised(kAbort, "Operation aborted"));
  }

  CallResult get(const std::string& m, const Args& a) override {
    auto p = findItem(s(), id_);
    if (!p.item) return notFound();
    SimItem& it = *p.item;
    if (isProtected(m) && s().protectDenied) return refused();
    if (m == "class") return Variant(it.cls);
    if (m == "entryid") return Variant(p.store < 0 ? std::string() : it.entryId);
    if (m == "subject") return Variant(it.subject);
    if (m == "receivedtime") return Variant(it.received);
    if (m == "senton") return Variant(it.sent);
    if (m == "creationtime") return Variant(it.created);
    if (m == "unread") return Variant(it.unread);
    if (m == "importance") return Variant(it.importance);
    if (m == "size") return Variant(static_cast<int>(itemSize(it)));
    if (m == "bodyformat") return Variant(it.bodyFormat);
    if (m == "attachments") return make<AttachmentsObj>(id_);
    if (m == "parent") {
      if (p.store < 0) return make<FolderObj>(0, kFolderDrafts);
      return make<FolderObj>(p.store, p.kind);
    }
    if (m == "sendername") return Variant(it.senderName);
    if (m == "senderemailtype") return Variant(it.senderType);
    if (m == "senderemailaddress") return Variant(it.senderAddr);
    if (m == "sender") {
      if (it.senderAddr.empty()) return nullObject();
      return make<AddressEntryObj>(it.senderName, it.senderAddr, it.senderType, it.senderSmtp);
    }
    if (m == "recipients") return make<RecipientsObj>(it.recipients);
    if (m == "to") return Variant(recipientText(it, kRecipientTo));
    if (m == "cc") return Variant(recipientText(it, kRecipientCc));
    if (m == "bcc") return Variant(recipientText(it, kRecipientBcc));
    if (m == "body") return Variant(it.body);
    if (m == "htmlbody") return Variant(it.html);
    if (m == "sendusingaccount") {
      for (size_t i = 0; i < s().box.accounts.size(); ++i) {
        if (s().box.accounts[i].smtp == it.account) return make<AccountObj>(static_cast<int>(i));
      }
      return nullObject();
    }
    if (m == "getinspector") return make<InspectorObj>(id_);
    return call(m, a, p);
  }

  CallResult invoke(const std::string& m, const Args& a) override { return get(m, a); }

  CallResult call(const std::string& m, const Args& a, ItemPlace p) {
    SimItem& it = *p.item;
    if (m == "save") {
      if (p.store >= 0) return Variant();
      if (s().box.stores.empty()) return notFound();
      auto& drafts = s().box.stores[0].folders[kFolderDrafts];
      if (drafts.entryId.empty()) drafts = {.entryId = "drafts", .name = "Drafts"};
      drafts.items.push_back(std::move(it));
      s().placesDirty = true;
      s().newItems.erase(id_);
      return Variant();
    }
    if (m == "display") {
      s().shown.push_back(id_);
      s().box.inspectorItem = id_;
      return Variant();
    }
    if (m == "close") {
      if (argInt(a, 0, 0) == 1 && p.store < 0) s().newItems.erase(id_);
      if (s().box.inspectorItem == id_) s().box.inspectorItem.clear();
      return Variant();
    }
    if (m == "delete") {
      if (p.store < 0) {
        s().newItems.erase(id_);
      } else {
        auto& items = s().box.stores[p.store].folders[p.kind].items;
        std::erase_if(items, [&](const SimItem& x) { return x.entryId == id_; });
        s().placesDirty = true;
      }
      return Variant();
    }
    if (m == "replyall") {
      SimItem r{.entryId = "new-" + std::to_string(s().nextId++),
                .subject = "RE: " + it.subject,
                .created = nowDate(),
                .bodyFormat = it.bodyFormat};
      SimRecipient from{.name = it.senderName,
                        .address = it.senderAddr,
                        .type = kRecipientTo,
                        .entryType = it.senderType,
                        .smtp = it.senderSmtp};
      if (!from.address.empty()) r.recipients.push_back(from);
      for (const auto& x : it.recipients) {
        const bool own = std::any_of(
            s().box.accounts.begin(), s().box.accounts.end(), [&](const SimAccount& acc) {
              return equalFold(acc.smtp, x.address) || equalFold(acc.smtp, x.smtp);
            });
        if (x.type != kRecipientBcc && !own) r.recipients.push_back(x);
      }
      const std::string head = "From: " + it.senderName + "\r\nSubject: " + it.subject + "\r\n";
      r.body = "\r\n-----Original Message-----\r\n" + head + "\r\n" + it.body;
      if (!it.html.empty())
        r.html = "<html><body><hr><p>" + head + "</p>" + it.html + "</body></html>";
      const std::string id = r.entryId;
      s().newItems.emplace(id, std::move(r));
      return make<MailObj>(id);
    }
    return unknownName();
  }

  CallResult put(const std::string& m, const Variant& v) override {
    auto p = findItem(s(), id_);
    if (!p.item) return notFound();
    SimItem& it = *p.item;
    const std::string text = v.str() ? *v.str() : v.text();
    if ((m == "body" || m == "htmlbody") && s().bodyWritesRefused) return refused();
    if (m == "subject") {
      it.subject = text;
    } else if (m == "to") {
      setRecipients(it, kRecipientTo, text);
    } else if (m == "cc") {
      setRecipients(it, kRecipientCc, text);
    } else if (m == "bcc") {
      setRecipients(it, kRecipientBcc, text);
    } else if (m == "body") {
      it.body = text;
    } else if (m == "htmlbody") {
      it.html = text;
    } else if (m == "bodyformat") {
      it.bodyFormat = static_cast<int>(v.integer().value_or(1));
    } else if (m == "unread") {
      it.unread = v.boolean() && *v.boolean();
    } else if (m == "importance") {
      it.importance = static_cast<int>(v.integer().value_or(1));
    } else if (m == "sendusingaccount") {
      auto acc = std::dynamic_pointer_cast<AccountObj>(v.object());
      if (!acc) return err(ComError{.hr = kTypeMismatch});
      it.account = s().box.accounts.at(acc->index()).smtp;
    } else {
      return unknownName();
    }
    return Variant();
  }

  std::string id_;
};

CallResult InspectorObj::get(const std::string& m, const Args&) {
  if (m == "currentitem") {
    if (!findItem(s(), id_).item) return nullObject();
    return make<MailObj>(id_);
  }
  if (m == "activate") {
    ++s().inspectorActivated;
    return Variant();
  }
  if (m == "wordeditor") return make<DocumentObj>(id_);
  if (m == "close") {
    if (s().box.inspectorItem == id_) s().box.inspectorItem.clear();
    return Variant();
  }
  return unknownName();
}

CallResult ItemsObj::at(int i) { return make<MailObj>(ids_[i]); }

CallResult FolderObj::get(const std::string& m, const Args&) {
  SimFolder* f = folder();
  if (!f) return notFound();
  if (m == "entryid") return Variant(f->entryId);
  if (m == "storeid") return Variant(s().box.stores[store_].storeId);
  if (m == "name") return Variant(f->name);
  if (m == "items") {
    std::vector<std::string> ids;
    for (const auto& it : f->items) ids.push_back(it.entryId);
    return make<ItemsObj>(std::move(ids));
  }
  return unknownName();
}

class StoreObj : public Obj {
 public:
  StoreObj(SimPtr s, uint64_t e, int index) : Obj(std::move(s), e), index_(index) {}

 protected:
  CallResult get(const std::string& m, const Args& a) override {
    const SimStore& st = s().box.stores.at(index_);
    if (m == "displayname") return Variant(st.displayName);
    if (m == "filepath") return Variant(st.filePath);
    if (m == "storeid") return Variant(st.storeId);
    if (m == "getdefaultfolder") {
      const int kind = argInt(a, 0, 0);
      int owner = index_;
      if (!st.sharedFrom.empty()) {
        const auto& all = s().box.stores;
        auto it = std::find_if(all.begin(), all.end(),
                               [&](const SimStore& x) { return x.storeId == st.sharedFrom; });
        if (it == all.end()) return notFound();
        owner = static_cast<int>(it - all.begin());
      }
      if (!s().box.stores[owner].folders.contains(kind)) return notFound();
      return make<FolderObj>(owner, kind);
    }
    return unknownName();
  }
  int index_;
};

class StoresObj : public Collection {
 public:
  using Collection::Collection;

 protected:
  int count() override { return static_cast<int>(s().box.stores.size()); }
  CallResult at(int i) override { return make<StoreObj>(i); }
};

class NamespaceObj : public Obj {
 public:
  using Obj::Obj;

 protected:
  CallResult get(const std::string& m, const Args& a) override {
    if (m == "currentprofilename") return Variant(s().box.profile);
    if (m == "accounts") return make<AccountsObj>();
    if (m == "stores") return make<StoresObj>();
    if (m == "defaultstore") {
      if (s().box.stores.empty()) return notFound();
      return make<StoreObj>(0);
    }
    if (m == "getdefaultfolder") {
      const int kind = argInt(a, 0, 0);
      if (s().box.stores.empty() || !s().box.stores[0].folders.contains(kind)) return notFound();
      return make<FolderObj>(0, kind);
    }
    if (m == "getitemfromid") {
      const std::string id = argStr(a, 0);
      auto p = findItem(s(), id, argStr(a, 1));
      if (!p.item || p.store < 0) return notFound();
      return make<MailObj>(id);
    }
    if (m == "logon" || m == "logoff") return Variant();
    return unknownName();
  }
};

class ExplorerObj : public Obj {
 public:
  using Obj::Obj;

 protected:
  CallResult get(const std::string& m, const Args&) override {
    if (m == "selection") return make<SelectionObj>(s().box.selection);
    if (m == "activate") return Variant();
    return unknownName();
  }
};

class ApplicationObj : public Obj {
 public:
  using Obj::Obj;

 protected:
  CallResult get(const std::string& m, const Args& a) override {
    if (m == "version") return Variant(s().box.version);
    if (m == "name") return Variant("Outlook");
    if (m == "getnamespace" || m == "session") {
      if (m == "getnamespace" && !equalFold(argStr(a, 0), "MAPI")) {
        return err(ComError::raised(kInvalidArg, "The parameter is incorrect."));
      }
      return make<NamespaceObj>();
    }
    if (m == "activeinspector") {
      if (s().box.inspectorItem.empty() || !findItem(s(), s().box.inspectorItem).item) {
        return nullObject();
      }
      return make<InspectorObj>(s().box.inspectorItem);
    }
    if (m == "activeexplorer") {
      if (!s().box.explorer) return nullObject();
      return make<ExplorerObj>();
    }
    if (m == "createitem") {
      if (argInt(a, 0, -1) != 0) return err(ComError::raised(kInvalidArg, "Unsupported item."));
      const std::string id = "new-" + std::to_string(s().nextId++);
      s().newItems.emplace(id, SimItem{.entryId = id, .created = nowDate()});
      return make<MailObj>(id);
    }
    return unknownName();
  }
};

// Windows' security centre: the scripting locator, its namespace and the
// antivirus products. Not part of Outlook, so no switch of the simulation applies.
class WmiObj : public Dispatch {
 public:
  CallResult Get(std::string_view name, const Args& args) override {
    return member(asciiLower(name), args);
  }
  CallResult Put(std::string_view, const Variant&) override { return unknownName(); }
  CallResult Invoke(std::string_view name, const Args& args) override {
    return member(asciiLower(name), args);
  }

 protected:
  virtual CallResult member(const std::string& m, const Args& a) = 0;
};

class WmiProduct : public WmiObj {
 public:
  explicit WmiProduct(SimAntivirus av) : av_(std::move(av)) {}

 protected:
  CallResult member(const std::string& m, const Args&) override {
    if (m == "displayname") return Variant(av_.name);
    if (m == "productstate") return Variant(av_.state);
    return unknownName();
  }
  SimAntivirus av_;
};

class WmiObjectSet : public WmiObj {
 public:
  explicit WmiObjectSet(std::vector<SimAntivirus> list) : list_(std::move(list)) {}

 protected:
  CallResult member(const std::string& m, const Args& a) override {
    if (m == "count") return Variant(static_cast<int>(list_.size()));
    if (m == "itemindex") {
      const int i = argInt(a, 0, -1);
      if (i < 0 || i >= static_cast<int>(list_.size())) return badIndex();
      return Variant(DispatchPtr(std::make_shared<WmiProduct>(list_[i])));
    }
    return unknownName();
  }
  std::vector<SimAntivirus> list_;
};

class WmiServices : public WmiObj {
 public:
  explicit WmiServices(std::vector<SimAntivirus> list) : list_(std::move(list)) {}

 protected:
  CallResult member(const std::string& m, const Args& a) override {
    if (m != "execquery") return unknownName();
    if (asciiLower(argStr(a, 0)).find("from antivirusproduct") == std::string::npos) {
      return err(ComError{.hr = 0x80041017});  // WBEM_E_INVALID_QUERY
    }
    return Variant(DispatchPtr(std::make_shared<WmiObjectSet>(list_)));
  }
  std::vector<SimAntivirus> list_;
};

class WmiLocator : public WmiObj {
 public:
  explicit WmiLocator(std::weak_ptr<OutlookSim> sim) : sim_(std::move(sim)) {}

 protected:
  CallResult member(const std::string& m, const Args& a) override {
    if (m != "connectserver") return unknownName();
    auto sim = sim_.lock();
    if (!sim) return err(ComError{.hr = kFail});
    if (!equalFold(argStr(a, 1), "root\\SecurityCenter2")) {
      return err(ComError{.hr = 0x8004100E});  // WBEM_E_INVALID_NAMESPACE
    }
    SimMailbox box = sim->mailbox();
    if (!box.securityCentre) return err(ComError{.hr = 0x8004100E});
    return Variant(DispatchPtr(std::make_shared<WmiServices>(std::move(box.antivirus))));
  }
  std::weak_ptr<OutlookSim> sim_;
};

std::mutex gStandinMu;
std::shared_ptr<OutlookSim> gInstalled;

std::expected<std::string, std::string> readCapped(const std::filesystem::path& p) {
  constexpr std::uintmax_t kCap = 64 << 20;
  std::error_code ec;
  const auto size = std::filesystem::file_size(p, ec);
  if (ec) return std::unexpected(p.string() + ": " + ec.message());
  if (size > kCap) return std::unexpected(p.string() + ": larger than 64 MiB");
  std::ifstream in(p, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  if (!in && !in.eof()) return std::unexpected(p.string() + ": cannot read");
  return data.str();
}

int folderKind(const std::string& key) {
  static const std::map<std::string, int> kNames = {{"outbox", kFolderOutbox},
                                                    {"sent", kFolderSent},
                                                    {"inbox", kFolderInbox},
                                                    {"drafts", kFolderDrafts}};
  if (auto it = kNames.find(asciiLower(key)); it != kNames.end()) return it->second;
  return std::atoi(key.c_str());
}

SimItem itemOf(const Json& j, const std::filesystem::path& dir) {
  SimItem it;
  jread(j, "entryId", it.entryId);
  jread(j, "class", it.cls);
  jread(j, "subject", it.subject);
  jread(j, "senderName", it.senderName);
  jread(j, "senderAddr", it.senderAddr);
  jread(j, "senderType", it.senderType);
  jread(j, "senderSmtp", it.senderSmtp);
  jread(j, "received", it.received);
  jread(j, "sent", it.sent);
  jread(j, "created", it.created);
  jread(j, "unread", it.unread);
  jread(j, "importance", it.importance);
  jread(j, "size", it.size);
  jread(j, "bodyFormat", it.bodyFormat);
  jread(j, "body", it.body);
  jread(j, "html", it.html);
  jread(j, "recipients", it.recipients);
  if (const Json* atts = jfind(j, "attachments"); atts && atts->is_array()) {
    for (const Json& a : *atts) {
      SimAttachment at;
      jread(a, "fileName", at.fileName);
      jread(a, "type", at.type);
      jread(a, "text", at.data);
      std::string file;
      jread(a, "file", file);
      if (!file.empty()) {
        const auto p = std::filesystem::path(file);
        if (p.is_absolute() || file.find("..") != std::string::npos) {
          throw Json::other_error::create(501, "attachment file outside the folder: " + file, &a);
        }
        auto data = readCapped(dir / p);
        if (!data) throw Json::other_error::create(501, data.error(), &a);
        at.data = std::move(*data);
      }
      int64_t size = 0;
      jread(a, "size", size);
      if (size > 0 && at.data.empty()) at.data.assign(static_cast<size_t>(size), 'x');
      it.attachments.push_back(std::move(at));
    }
  }
  return it;
}

}  // namespace

std::expected<SimConfig, std::string> loadSimConfig(const std::string& dir) {
  const std::filesystem::path base(dir);
  auto text = readCapped(base / "mailbox.json");
  if (!text) return std::unexpected(text.error());
  std::string perr;
  auto j = jsonParse(*text, &perr);
  if (!j || !j->is_object()) return std::unexpected("mailbox.json: " + perr);
  SimConfig c;
  try {
    jread(*j, "running", c.running);
    jread(*j, "installed", c.installed);
    jread(*j, "version", c.box.version);
    jread(*j, "profile", c.box.profile);
    jread(*j, "accounts", c.box.accounts);
    jread(*j, "explorer", c.box.explorer);
    jread(*j, "selection", c.box.selection);
    jread(*j, "inspectorItem", c.box.inspectorItem);
    jread(*j, "securityCentre", c.box.securityCentre);
    jread(*j, "antivirus", c.box.antivirus);
    if (const Json* stores = jfind(*j, "stores"); stores && stores->is_array()) {
      for (const Json& sj : *stores) {
        SimStore st;
        jread(sj, "storeId", st.storeId);
        jread(sj, "displayName", st.displayName);
        jread(sj, "filePath", st.filePath);
        jread(sj, "sharedFrom", st.sharedFrom);
        if (const Json* folders = jfind(sj, "folders"); folders && folders->is_object()) {
          for (const auto& [key, fj] : folders->items()) {
            SimFolder f;
            jread(fj, "entryId", f.entryId);
            jread(fj, "name", f.name);
            if (f.name.empty()) f.name = key;
            if (f.entryId.empty()) f.entryId = st.storeId + "/" + key;
            if (const Json* items = jfind(fj, "items"); items && items->is_array()) {
              for (const Json& ij : *items) f.items.push_back(itemOf(ij, base));
            }
            st.folders[folderKind(key)] = std::move(f);
          }
        }
        c.box.stores.push_back(std::move(st));
      }
    }
  } catch (const Json::exception& e) {
    return std::unexpected(std::string("mailbox.json: ") + e.what());
  }
  return c;
}

std::shared_ptr<OutlookSim> OutlookSim::make(SimMailbox box, bool running) {
  return std::make_shared<OutlookSim>(std::move(box), running);
}

OutlookSim::OutlookSim(SimMailbox b, bool running) : box(std::move(b)), runningNow(running) {}

void OutlookSim::install() {
  std::weak_ptr<OutlookSim> weak = weak_from_this();
  auto gone = [] { return std::unexpected(ComError{.hr = kClassNotReg}); };
  registerClass("Outlook.Application",
                {.create = [weak, gone]() -> std::expected<DispatchPtr, ComError> {
                   auto s = weak.lock();
                   if (!s) return gone();
                   return s->activate();
                 },
                 .active = [weak, gone]() -> std::expected<DispatchPtr, ComError> {
                   auto s = weak.lock();
                   if (!s) return gone();
                   return s->active();
                 }});
  registerClass("WbemScripting.SWbemLocator",
                {.create = [weak]() -> std::expected<DispatchPtr, ComError> {
                   return DispatchPtr(std::make_shared<WmiLocator>(weak));
                 },
                 .active = []() -> std::expected<DispatchPtr, ComError> {
                   return std::unexpected(ComError{.hr = kUnavailable});
                 }});
  std::lock_guard lock(gStandinMu);
  gInstalled = shared_from_this();
}

void OutlookSim::uninstall() {
  unregisterClass("Outlook.Application");
  unregisterClass("WbemScripting.SWbemLocator");
  std::lock_guard lock(gStandinMu);
  if (gInstalled.get() == this) gInstalled.reset();
}

bool OutlookSim::installed() const {
  std::lock_guard lock(const_cast<std::mutex&>(mu));
  return installed_;
}

void OutlookSim::setInstalled(bool on) {
  std::lock_guard lock(mu);
  installed_ = on;
}

std::string OutlookSim::exePath() const {
  return installed() ? "C:\\Program Files\\Microsoft Office\\root\\Office16\\OUTLOOK.EXE" : "";
}

bool OutlookSim::processRunning() {
  std::lock_guard lock(mu);
  if (starting_) {
    if (pendingChecks_ > 0) {
      --pendingChecks_;
      return false;
    }
    starting_ = false;
    runningNow = true;
    ++epoch;
  }
  return runningNow;
}

std::expected<void, std::string> OutlookSim::launch() {
  std::lock_guard lock(mu);
  if (!installed_) return std::unexpected("file not found");
  if (runningNow || starting_) return {};
  starting_ = true;
  pendingChecks_ = slowChecks_;
  return {};
}

void OutlookSim::stopLocked() {
  runningNow = false;
  starting_ = false;
  ++epoch;
  box.inspectorItem.clear();
  newItems.clear();
  for (auto& [name, h] : hangs_) {
    if (h.blocked && !h.released) {
      h.released = true;
      h.result = ComError{.hr = kServerUnavailable};
    }
  }
  cv_.notify_all();
}

void OutlookSim::close() {
  std::lock_guard lock(mu);
  stopLocked();
}

std::expected<DispatchPtr, ComError> OutlookSim::activate() {
  std::unique_lock l(mu);
  calls_.push_back("CreateObject");
  if (auto e = hangLocked(l, "createobject")) return std::unexpected(*e);
  if (auto it = failures_.find("createobject"); it != failures_.end()) {
    ComError e = it->second.err;
    if (it->second.times > 0 && --it->second.times == 0) failures_.erase(it);
    return std::unexpected(e);
  }
  if (!installed_) return std::unexpected(ComError{.hr = kClassNotReg});
  if (!runningNow) {
    starting_ = false;
    runningNow = true;
    ++epoch;
  }
  ++activations_;
  return DispatchPtr(std::make_shared<ApplicationObj>(shared_from_this(), epoch));
}

std::expected<DispatchPtr, ComError> OutlookSim::active() {
  std::lock_guard lock(mu);
  if (!runningNow) return std::unexpected(ComError{.hr = kUnavailable});
  ++activations_;
  return DispatchPtr(std::make_shared<ApplicationObj>(shared_from_this(), epoch));
}

std::optional<ComError> OutlookSim::hangLocked(std::unique_lock<std::mutex>& l,
                                               const std::string& m) {
  auto it = hangs_.find(m);
  if (it == hangs_.end() || !it->second.armed) return std::nullopt;
  Hang& h = it->second;
  h.armed = false;
  h.blocked = true;
  cv_.notify_all();
  cv_.wait(l, [&] { return h.released; });
  std::optional<ComError> result = std::move(h.result);
  hangs_.erase(m);
  cv_.notify_all();
  return result;
}

std::optional<ComError> OutlookSim::enter(std::string_view member, uint64_t objEpoch) {
  const std::string m = asciiLower(member);
  std::unique_lock l(mu);
  calls_.emplace_back(member);
  if (!runningNow || objEpoch != epoch) return ComError{.hr = kServerUnavailable};
  if (dieAfter_ == 0) {
    dieAfter_ = -1;
    stopLocked();
    return ComError{.hr = kServerUnavailable};
  }
  if (dieAfter_ > 0) --dieAfter_;
  if (rejects_ > 0) {
    --rejects_;
    return ComError{.hr = rejectHr_};
  }
  if (auto it = failures_.find(m); it != failures_.end()) {
    ComError e = it->second.err;
    if (it->second.times > 0 && --it->second.times == 0) failures_.erase(it);
    return e;
  }
  if (auto e = hangLocked(l, m)) return e;
  if (!runningNow || objEpoch != epoch) return ComError{.hr = kServerUnavailable};
  return std::nullopt;
}

void OutlookSim::rejectNext(int n, HRESULT hr) {
  std::lock_guard lock(mu);
  rejects_ = n;
  rejectHr_ = hr;
}

void OutlookSim::failCall(std::string member, ComError e, int times) {
  std::lock_guard lock(mu);
  failures_[asciiLower(member)] = {std::move(e), times};
}

void OutlookSim::hang(std::string member) {
  std::lock_guard lock(mu);
  hangs_[asciiLower(member)] = Hang{.armed = true};
}

bool OutlookSim::waitHanging(std::string_view member) {
  const std::string m = asciiLower(member);
  std::unique_lock l(mu);
  // Bounded so that a broken test fails instead of hanging the suite.
  return cv_.wait_for(l, std::chrono::seconds(30), [&] {
    auto it = hangs_.find(m);
    return it != hangs_.end() && it->second.blocked;
  });
}

void OutlookSim::release(std::string_view member, std::optional<ComError> e) {
  std::lock_guard lock(mu);
  auto it = hangs_.find(asciiLower(member));
  if (it == hangs_.end()) return;
  it->second.released = true;
  it->second.result = std::move(e);
  cv_.notify_all();
}

void OutlookSim::releaseHangs() {
  std::lock_guard lock(mu);
  for (auto& [name, h] : hangs_) {
    h.armed = false;
    h.released = true;
  }
  cv_.notify_all();
}

void OutlookSim::denyProtected(bool on) {
  std::lock_guard lock(mu);
  protectDenied = on;
}

void OutlookSim::refuseBodyWrites(bool on) {
  std::lock_guard lock(mu);
  bodyWritesRefused = on;
}

void OutlookSim::dieAfter(int n) {
  std::lock_guard lock(mu);
  dieAfter_ = n;
}

void OutlookSim::startSlowly(int checks) {
  std::lock_guard lock(mu);
  slowChecks_ = checks;
}

SimMailbox OutlookSim::mailbox() const {
  std::lock_guard lock(const_cast<std::mutex&>(mu));
  return box;
}

std::optional<SimItem> OutlookSim::find(std::string_view entryId) const {
  auto& self = const_cast<OutlookSim&>(*this);
  std::lock_guard lock(self.mu);
  auto p = findItem(self, entryId);
  if (!p.item) return std::nullopt;
  return *p.item;
}

std::vector<std::string> OutlookSim::calls() const {
  std::lock_guard lock(const_cast<std::mutex&>(mu));
  return calls_;
}

void OutlookSim::clearCalls() {
  std::lock_guard lock(mu);
  calls_.clear();
}

int OutlookSim::activations() const {
  std::lock_guard lock(const_cast<std::mutex&>(mu));
  return activations_;
}

int OutlookSim::liveObjects() const { return live.load(); }

std::vector<std::string> OutlookSim::displayed() const {
  std::lock_guard lock(const_cast<std::mutex&>(mu));
  return shown;
}

int OutlookSim::inspectorActivations() const {
  std::lock_guard lock(const_cast<std::mutex&>(mu));
  return inspectorActivated;
}

void OutlookSim::edit(const std::function<void(SimMailbox&)>& f) {
  std::lock_guard lock(mu);
  f(box);
  placesDirty = true;
}

std::shared_ptr<OutlookSim> standinOutlook() {
  {
    std::lock_guard lock(gStandinMu);
    if (gInstalled) return gInstalled;
  }
  static std::once_flag once;
  std::call_once(once, [] {
    const char* env = std::getenv("BRINMAR_STANDIN");
    if (!env || !*env) return;
    const std::filesystem::path dir = std::filesystem::path(env) / "outlook";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return;
    auto cfg = loadSimConfig(dir.string());
    if (!cfg) {
      logf("outlook stand-in: {}", cfg.error());
      return;
    }
    auto sim = OutlookSim::make(std::move(cfg->box), cfg->running);
    sim->setInstalled(cfg->installed);
    sim->install();
  });
  std::lock_guard lock(gStandinMu);
  return gInstalled;
}

Date localDate(const Time& t) {
  const std::time_t secs = t.unix();
  std::tm tm{};
  localtime_r(&secs, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

bool outlookRunning() {
  if (processRunning("outlook.exe")) return true;
  auto sim = standinOutlook();
  return sim && sim->processRunning();
}

std::string outlookProgram() {
  if (std::string path = outlookExePath(); !path.empty()) return path;
  auto sim = standinOutlook();
  return sim ? sim->exePath() : "";
}

std::expected<void, std::string> startOutlook(const std::string&) {
  auto sim = standinOutlook();
  if (!sim) return std::unexpected("file not found");
  return sim->launch();
}

}  // namespace brinmar::com
