/*
 * Builds the views of the automatic-mode cards that the pages read, and answers a card's mail with
 * its filled forms. The views are worked out from the stored cards and documents at each call,
 * under a lock the caller holds. A reply takes a.mu itself in short spells: it copies the card and
 * decides whether to go on, saves forms whose file is out of date, gathers attachments, calls the
 * bridge, then marks the card drafted. File writes and bridge calls run between those spells, so
 * documents and the card are looked up again by id afterwards.
 */
#include "module/autocards.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>

#include "app/edits.h"
#include "app/ocr.h"
#include "app/ops.h"
#include "app/seams.h"
#include "platform/log.h"
#include "platform/mail_file.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace fs = std::filesystem;
namespace {

constexpr auto kDraftedShown = std::chrono::hours(24);

AutoDoc autoDoc(const Doc& d) {
  return {.id = d.id,
          .name = d.name,
          .format = d.format,
          .counts = d.counts,
          .ocr = ocrStateOf(d),
          .saved = !d.savedAt.isZero(),
          .kinds = docKinds(d)};
}

// The pointer leads into the stored cards, so use it only while a.mu is held. If two cards share a
// mail id, the first one wins.
AutoCard* findCard(App& a, std::string_view mailID) {
  for (AutoCard& c : autoSt(a).cards)
    if (c.mailId == mailID) return &c;
  return nullptr;
}

// The sender is one of the agents as the host's data has them now.
bool isAgentNow(App& a, std::string_view addr) { return isAgentAddr(addr, agentDomains(a)); }

// The saved file still holds what the document would write now.
bool savedFresh(const Doc& d) {
  // With an error_code, is_regular_file answers false instead of throwing, so a path that can't be
  // examined counts as not fresh and the form is saved again.
  std::error_code ec;
  return !d.saved.empty() && !d.savedAt.isZero() && fs::is_regular_file(d.saved, ec) &&
         !d.savedSig.empty() && d.savedSig == fillSig(d);
}

// Everyone a reply-all to the card's mail reaches: the sender, then To and Cc, each once.
std::vector<std::string> replyRecipients(const AutoCard& c) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  const auto add = [&](std::string_view addr) {
    const std::string x(brinmar::trimSpace(addr));
    if (!x.empty() && seen.insert(brinmar::toLower(x)).second) out.push_back(x);
  };
  add(c.from);
  for (const std::string& x : brinmar::splitAddrs(c.to)) add(x);
  for (const std::string& x : brinmar::splitAddrs(c.cc)) add(x);
  return out;
}

}  // namespace

void to_json(brinmar::Json& j, const AutoDoc& d) {
  j = brinmar::Json::object();
  j["id"] = d.id;
  j["name"] = d.name;
  j["format"] = d.format;
  j["counts"] = d.counts;
  putIf(j, "ocr", d.ocr, !d.ocr.empty());
  j["saved"] = d.saved;
  putIf(j, "kinds", d.kinds, !d.kinds.empty());
}

void to_json(brinmar::Json& j, const AutoCardView& v) {
  // Must come first, since the assignment replaces the whole of j.
  j = v.card;
  j["forms"] = v.forms;
  j["filled"] = v.filled;
  j["check"] = v.check;
  j["noData"] = v.noData;
  j["ocrWait"] = v.ocrWait;
  j["saved"] = v.saved;
  putIf(j, "first", v.first, !v.first.empty());
  j["docList"] = v.docList;
  putIf(j, "port", v.port, !v.port.empty());
  putIf(j, "notForms", v.notForms, !v.notForms.empty());
}

void to_json(brinmar::Json& j, const AutoInfo& i) {
  j = brinmar::Json::object();
  j["on"] = i.on;
  j["window"] = i.window;
  j["onAt"] = i.onAt;
  j["from"] = i.from;
  j["lastRun"] = i.lastRun;
  putIf(j, "lastErr", i.lastErr, !i.lastErr.empty());
  j["cards"] = i.cards;
}

void to_json(brinmar::Json& j, const ReplyResult& r) {
  j = brinmar::Json::object();
  j["result"] = r.result;
  j["files"] = r.files;
  putIf(j, "missing", r.missing, !r.missing.empty());
  j["reply"] = r.reply;
  putIf(j, "to", r.to, !r.to.empty());
  putIf(j, "refreshed", r.refreshed, !r.refreshed.empty());
  putIf(j, "stale", r.stale, !r.stale.empty());
  putIf(j, "blocked", r.blocked, r.blocked);
  putIf(j, "unknown", r.unknown, r.unknown);
}

AutoCardView autoView(App& a, const AutoCard& c) {
  AutoCardView v{.card = c, .port = a.ship.rawV("voyage.port")};
  // Below the lowest score, so that a form scoring 0 can still become first.
  int best = -1;
  for (const std::string& id : c.docs) {
    auto it = a.docs.find(id);
    if (it == a.docs.end()) continue;
    const Doc& d = it->second;
    AutoDoc ad = autoDoc(d);
    if (d.notForm) {
      v.notForms.push_back(std::move(ad));
      continue;
    }
    ++v.forms;
    if (d.counts.green + d.counts.yellow > 0) ++v.filled;
    v.check += d.counts.yellow;
    v.noData += d.counts.red;
    if (ad.ocr == "wait") ++v.ocrWait;
    if (ad.saved) ++v.saved;
    // A yellow place weighs as much as two red ones: 3 red score 3, 2 yellow score 4, so the
    // second form is opened first. The strict comparison leaves a tie with the earlier form.
    if (const int score = d.counts.red + 2 * d.counts.yellow; score > best) {
      best = score;
      v.first = d.id;
    }
    v.docList.push_back(std::move(ad));
  }
  return v;
}

AutoInfo autoInfo(App& a) {
  const autoState& st = autoSt(a);
  const brinmar::Time t = now();
  AutoInfo info{.on = st.on,
                .window = st.window,
                .onAt = st.onAt,
                .from = cutoff(st, t),
                .lastRun = st.lastRun,
                .lastErr = st.lastErr};
  for (const AutoCard& c : st.cards) {
    if (c.status == "dismissed") continue;
    // The card stays stored and is only left out of the list; one drafted exactly 24 hours ago
    // still shows.
    if (c.status == "drafted" && t.sub(c.draftAt) > kDraftedShown) continue;
    AutoCardView v = autoView(a, c);
    if (v.forms > 0) info.cards.push_back(std::move(v));
  }
  // Stable, so mails received at the same time keep their stored order.
  std::stable_sort(info.cards.begin(), info.cards.end(),
                   [](const AutoCardView& x, const AutoCardView& y) {
                     return x.card.received > y.card.received;
                   });
  return info;
}

bool autoDismiss(App& a, std::string_view mailID) {
  AutoCard* c = findCard(a, mailID);
  if (!c) return false;
  c->status = "dismissed";
  (void)saveAuto(a);  // the store logs a failed save; the card stays dismissed in memory
  return true;
}

bool messageIDForm(std::string_view id) {
  if (id.size() < 5 || id.front() != '<' || id.back() != '>') return false;
  const std::string_view in = id.substr(1, id.size() - 2);
  const size_t at = in.find('@');
  if (at == 0 || at == std::string_view::npos || at + 1 == in.size()) return false;
  // Spaces and control characters are refused, so no line break can get into the In-Reply-To
  // value. Taken as unsigned char, bytes above 0x7f pass instead of comparing as negative numbers.
  return std::none_of(in.begin(), in.end(), [](unsigned char ch) {
    return ch <= ' ' || ch == '<' || ch == '>' || ch == 0x7f;
  });
}

brinmar::Result<ReplyResult> autoReplyOpt(App& a, std::string_view mailID, const ReplyOpts& o) {
  ReplyResult out;
  std::vector<std::string> attach, used;
  AutoCard card;
  std::string subject, body;
  Bridge* bridge = nullptr;
  // The card's forms in its order; each one not saved as it is now is saved without the lock.
  struct Form {
    std::string id, name;
    // Index into both jobs and saved, which run in step because each job adds one result; empty
    // when the file on disk is reused.
    std::optional<size_t> job;
  };
  std::vector<Form> forms;
  std::vector<SaveJob> jobs;
  {
    std::lock_guard lock(a.mu);
    const AutoCard* c = findCard(a, mailID);
    if (!c) return std::unexpected(BErr{"item_gone"});
    // A copy, because the card's fields are still needed after the lock is given up.
    card = *c;
    Freshness fresh = cardFreshness(a, card.at, card.docs);
    out.refreshed = std::move(fresh.refreshed);
    out.stale = std::move(fresh.stale);
    if (!o.confirm && !isAgentNow(a, card.from)) {
      out.unknown = true;
      out.to = replyRecipients(card);
    }
    // A refusal is a successful result with blocked set, returned before a form is saved or the
    // bridge is called. Confirm lifts only the sender check: with strict, stale edits still
    // refuse.
    if (out.unknown || (o.strict && !out.stale.empty())) {
      out.blocked = true;
      return out;
    }
    for (const std::string& id : card.docs) {
      auto it = a.docs.find(id);
      if (it == a.docs.end() || it->second.notForm) continue;
      const Doc& d = it->second;
      Form& f = forms.emplace_back(Form{.id = d.id, .name = d.name});
      if (!savedFresh(d)) {
        f.job = jobs.size();
        jobs.push_back(beginSave(a, d));
      }
    }
  }
  std::vector<SaveResult> saved;
  // A failed save does not end the loop; its error is read when the attachments are gathered, and
  // that form goes to missing while the others are still sent.
  for (SaveJob& j : jobs) {
    runSave(j);
    {
      std::lock_guard lock(a.mu);  // one form at a time: the state routes answer between them
      saved.push_back(endSave(a, j));
    }
    writeLate(j);
  }
  {
    std::lock_guard lock(a.mu);
    for (const Form& f : forms) {
      auto it = a.docs.find(f.id);
      if (it == a.docs.end()) continue;  // removed meanwhile: as if before the reply
      std::string path = it->second.saved;
      if (f.job) {
        const SaveResult& r = saved[*f.job];
        if (!r.err.empty()) {
          out.missing.push_back(f.name);
          continue;
        }
        // The path this reply's own save gave, not the one the document names by now.
        path = r.path;
      }
      attach.push_back(path);
      out.files.push_back(fs::path(path).filename().string());
      used.push_back(f.id);
    }
    for (const std::string& p : o.extra) {
      std::error_code ec;
      const std::string name = fs::path(p).filename().string();
      // A directory or an absent file is reported by its name. An empty path has no name and is
      // passed over.
      if (!p.empty() && fs::is_regular_file(p, ec)) {
        attach.push_back(p);
        out.files.push_back(name);
      } else if (!name.empty()) {
        out.missing.push_back(name);
      }
    }
    if (attach.empty()) return std::unexpected(BErr{"nothing_saved"});
    body = draftText(a, out.files);
    subject = "RE: " + card.subject;
    bridge = a.bridge.get();
  }
  // Forms saved up to here stay saved, and the card keeps its status.
  if (!bridge) return std::unexpected(BErr{"no_outlook"});
  auto r = bridge->ReplyAll(card.mailId, card.store, body, attach);
  if (r) {
    out.result = *r;
    out.reply = true;
  } else if (r.error().code == "com_timeout") {
    // The reply may still open in Outlook: a second mail now would be a duplicate.
    return std::unexpected(r.error());
  } else {
    logf("auto reply all failed ({}) — new draft", r.error().text());
    // Goes to the sender with the mail's Cc; the mail's other To addresses are not carried over.
    // An id that is no message id, such as a mailbox entry id, leaves inReplyTo empty.
    auto d = bridge->CreateDraft(
        Draft{.to = {card.from},
              .cc = brinmar::splitAddrs(card.cc),
              .subject = subject,
              .body = body,
              .attach = attach,
              .inReplyTo = messageIDForm(card.mailId) ? card.mailId : std::string()});
    if (!d) return std::unexpected(d.error());
    out.result = *d;
    out.to = {card.from};
  }
  std::optional<LateSave> cardSave;  // the saves are written after the lock
  std::vector<LateSave> late;
  {
    std::lock_guard lock(a.mu);
    // The card may have gone during the bridge call. The mail is already made by then, so the
    // reply still counts as done.
    if (AutoCard* c = findCard(a, mailID)) {
      c->draftAt = now();
      c->status = "drafted";
      c->extra = baseNames(o.extra);
      cardSave.emplace(lateSaveAuto(a));
    }
    for (const std::string& id : used) {
      auto it = a.docs.find(id);
      if (it == a.docs.end()) continue;
      it->second.audit.push_back(
          Audit{.at = now(), .action = "draft", .note = "reply all: " + subject});
      late.push_back(lateSaveDoc(a, it->second));
    }
  }
  if (cardSave) runLateAuto(a, *cardSave);
  for (LateSave& s : late) (void)s.run();  // each logs its failure
  return out;
}

}  // namespace brinmar::docs
