// The Outlook bridge's writing operations: new drafts, replies to all, opening a mail.

#include <filesystem>

#include "bridge/eml_write.h"
#include "bridge/outlook_bridge.h"
#include "bridge/outlook_const.h"
#include "platform/text.h"

namespace brinmar {
namespace {

using com::DispatchPtr;
using com::Variant;
using namespace outlookConst;

// The last part of a path written with either separator.
std::string baseName(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Line ends of `text` (LF, CR LF or CR) all written as `eol`.
std::string withLineEnds(std::string_view text, std::string_view eol) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += eol;
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A writing operation past its time-out may still complete in Outlook; the
// user has to know before making the mail again.
Result<DraftResult> timedOutWrite(Result<DraftResult> r, std::string_view what) {
  if (!r && r.error().code == errComTimeout.code) {
    r.error().detail = std::string("Outlook may still finish the ") + std::string(what) +
                       "; check Outlook before trying again";
  }
  return r;
}

}  // namespace

Result<DraftResult> comBridge::CreateDraft(const Draft& d) {
  auto r =
      jobValue<DraftResult>(comTimeouts::kCreateDraft, [this, d](DraftResult& out) -> JobStatus {
        out = DraftResult{.mode = "outlook", .inserted = true};
        if (auto e = ensure(true); !e) return e;
        for (const std::string& p : d.attach) {
          std::error_code ec;
          if (!std::filesystem::exists(p, ec)) {
            return comFail(BErr{.code = "attach_missing", .detail = baseName(p)});
          }
        }
        auto mail = callObj(app, "CreateItem", {Variant(kMailItem)});
        if (!mail) return std::unexpected(std::move(mail.error()));

        if (!d.account.empty()) {
          if (DispatchPtr acc = findAccount(d.account)) {
            // By reference first, once; then as a plain write with its retries.
            if (!(*mail)->PutRef("SendUsingAccount", Variant(acc))) {
              (void)put(*mail, "SendUsingAccount",
                        Variant(acc));  // Outlook's default account sends
            }
          } else {
            out.note = "account_missing";
          }
        }
        const std::pair<const char*, std::string> fields[] = {{"To", joined(d.to, "; ")},
                                                              {"CC", joined(d.cc, "; ")},
                                                              {"BCC", joined(d.bcc, "; ")},
                                                              {"Subject", d.subject}};
        for (const auto& [name, value] : fields) {
          if (value.empty()) continue;
          if (auto st = put(*mail, name, Variant(value)); !st) return st;
        }
        if (!d.html.empty()) {
          (void)put(*mail, "BodyFormat", Variant(kFormatHTML));  // HTMLBody sets it as well
          if (auto st = put(*mail, "HTMLBody", Variant("<html><body>" + d.html + "</body></html>"));
              !st)
            return st;
        } else {
          (void)put(*mail, "BodyFormat", Variant(kFormatPlain));  // the default of a new mail
          if (auto st = put(*mail, "Body", Variant(withLineEnds(d.body, "\r\n"))); !st) return st;
        }
        if (!d.attach.empty()) {
          auto atts = getObj(*mail, "Attachments");
          if (!atts) return std::unexpected(std::move(atts.error()));
          for (const std::string& p : d.attach) {
            if (auto a = call(*atts, "Add", {Variant(p)}); !a) {
              return comFail(
                  BErr{.code = "attach_failed", .detail = baseName(p) + ": " + descOf(a.error())});
            }
          }
        }
        if (auto st = call(*mail, "Save"); !st) return std::unexpected(std::move(st.error()));
        if (auto st = call(*mail, "Display", {Variant(false)}); !st) {
          return std::unexpected(std::move(st.error()));
        }
        if (auto insp = callObj(*mail, "GetInspector")) (void)call(*insp, "Activate");  // cosmetic
        return {};
      });
  return timedOutWrite(std::move(r), "draft");
}

Result<DraftResult> comBridge::ReplyAll(std::string_view id, std::string_view store,
                                        std::string_view text) {
  auto r = jobValue<DraftResult>(
      comTimeouts::kReplyAll,
      [this, id = std::string(id), store = std::string(store),
       text = std::string(text)](DraftResult& out) -> JobStatus {
        out = DraftResult{.mode = "outlook", .inserted = false};
        if (auto e = ensure(true); !e) return e;
        auto mail = item(id, store);
        if (!mail) return std::unexpected(std::move(mail.error()));
        auto reply = callObj(*mail, "ReplyAll");
        if (!reply) return std::unexpected(std::move(reply.error()));

        // Through the object model; a refusal is Outlook's protection, not an error.
        bool placed = false;
        if (getInt(*reply, "BodyFormat") == kFormatHTML) {
          const std::string html = getStr(*reply, "HTMLBody");
          if (!html.empty()) {
            placed = put(*reply, "HTMLBody", Variant(insertHTMLBody(html, text))).has_value();
          }
        } else if (auto quoted = get(*reply, "Body"); quoted) {
          // Only over a quote that could be read: writing over an unread one
          // would drop the quoted mail from the reply.
          const std::string q = quoted->str() ? *quoted->str() : std::string();
          placed =
              put(*reply, "Body", Variant(withLineEnds(text, "\r\n") + "\r\n\r\n" + q)).has_value();
        }
        if (auto st = call(*reply, "Display", {Variant(false)}); !st) {
          return std::unexpected(std::move(st.error()));
        }
        out.inserted = placed;
        if (auto insp = callObj(*reply, "GetInspector")) {
          if (!out.inserted) {
            if (auto doc = getObj(*insp, "WordEditor")) {
              if (auto range = callObj(*doc, "Range", {Variant(0), Variant(0)})) {
                const std::string typed = withLineEnds(text, "\r") + "\r\r";
                if (call(*range, "InsertBefore", {Variant(typed)})) out.inserted = true;
              }
            }
          }
          (void)call(*insp, "Activate");  // cosmetic
        }
        if (out.inserted) {
          (void)call(*reply, "Save");  // the open window still holds the reply
        } else {
          out.note = "guard";
        }
        return {};
      });
  return timedOutWrite(std::move(r), "reply");
}

brinmar::Status comBridge::Open(std::string_view id, std::string_view store) {
  auto st = doJob(comTimeouts::kOpen,
                  [this, id = std::string(id), store = std::string(store)]() -> JobStatus {
                    if (auto e = ensure(true); !e) return e;
                    auto mail = item(id, store);
                    if (!mail) return std::unexpected(std::move(mail.error()));
                    if (auto d = call(*mail, "Display", {Variant(false)}); !d) {
                      return std::unexpected(std::move(d.error()));
                    }
                    if (auto insp = callObj(*mail, "GetInspector")) {
                      (void)call(*insp, "Activate");  // cosmetic
                    }
                    return {};
                  });
  return classify(st);
}

}  // namespace brinmar
