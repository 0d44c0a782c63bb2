/*
 * Joins the documents module to the mail application. hubAI wraps the AI layer in callbacks,
 * mountDocs passes them to the module with the run's options and two callbacks into the server,
 * and docsInfo describes the mounted module to the pages. Errors of the AI layer go through
 * toHubErr, so the module gets the code with a message in the interface language where one exists.
 * The module's handle is s.docs: mountDocs sets it on success alone, and docsInfo tests it before
 * any use. OnCard and OnShipFill hold the server by reference, so it must outlive their use.
 */
#include "shell/docs_mount.h"

#include <atomic>
#include <mutex>

#include "ai/ai.h"
#include "core/sample_mode.h"
#include "core/settings.h"
#include "core/store.h"
#include "folders/folders.h"
#include "nav/navsvc.h"
#include "platform/desktop.h"
#include "platform/log.h"
#include "platform/text.h"
#include "shell/server.h"

namespace brinmar {
namespace {

BErr hubErr(std::string code, std::string msg) {
  return BErr{.code = std::move(code), .detail = std::move(msg)};
}

// The module's navigation list as the pages show it.
Json navItems() {
  struct Item {
    const char *id, *hash, *ru, *en;
  };
  static const Item kItems[] = {
      {"home", "#/home", "Документы", "Documents"},
      {"outlook", "#/outlook", "Из Outlook", "From Outlook"},
      {"ship", "#/ship", "Карточка судна", "Ship file"},
      {"missing", "#/missing", "Чего не хватает", "Missing data"},
      {"learned", "#/learned", "Что выучено", "Learned"},
      {"settings", "#/settings", "Настройки", "Settings"},
      {"diag", "#/diag", "Проверка", "Diagnostics"},
  };
  Json out = Json::array();
  for (const Item& i : kItems)
    out.push_back(Json{{"id", i.id}, {"hash", i.hash}, {"ru", i.ru}, {"en", i.en}});
  return out;
}

}  // namespace

BErr toHubErr(const BErr& e) {
  if (e.code.empty()) return e;
  std::string msg = aiErrText(e.code, curUILang());
  if (msg.empty()) msg = e.detail;
  return hubErr(e.code, std::move(msg));
}

docs::HubAI hubAI() {
  docs::HubAI h;
  h.Ready = []() -> Status {
    // Demo mode is answered before aiReady is asked and reads as a missing key, so the module sees
    // no AI there even when aiReady would agree. Complete has no such check and goes by aiReady
    // alone.
    if (aiDemo()) return std::unexpected(hubErr("ai_nokey", ""));
    if (auto st = aiReady(); !st) return std::unexpected(toHubErr(st.error()));
    return {};
  };
  h.Complete = [](const docs::HubReq& req) -> Result<docs::HubResp> {
    if (auto st = aiReady(); !st) return std::unexpected(toHubErr(st.error()));
    std::string prompt;
    std::vector<aiImage> images;
    for (const docs::HubPart& p : req.Parts) {
      // Image data decides the kind of a part: its text is then ignored, and a part with neither
      // adds nothing, not even a blank line. Texts keep their order, but images are collected
      // apart from them.
      if (!p.Data.empty()) {
        // Asked per image, so a request of text alone is not refused here, while one blocked image
        // ends the whole request before aiCall.
        if (aiPrivateBlockedCached())
          return std::unexpected(hubErr("ai_private", aiErrText("ai_private", curUILang())));
        images.push_back(aiImage{.Mime = p.Mime, .Data = p.Data});
      } else if (!p.Text.empty()) {
        if (!prompt.empty()) prompt += "\n\n";
        prompt += p.Text;
      }
    }
    std::optional<Json> schema;
    if (!req.Schema.is_null()) schema = req.Schema;
    auto r = aiCall(req.System, prompt, images, schema, req.MaxTokens);
    if (!r) return std::unexpected(toHubErr(r.error()));
    return docs::HubResp{.Text = r->text,
                         .Data = r->data,
                         .In = r->in,
                         .Out = r->out,
                         .Bytes = r->bytes,
                         .MS = r->ms,
                         .USD = r->usd,
                         .Model = r->model};
  };
  h.Info = [] {
    const aiModel m = aiCur();
    return docs::HubInfo{.provider = aiGet().provider, .model = m.id, .free = m.free};
  };
  h.Images = []() -> Status {
    // The privacy block comes first, for every provider. After it "brinmar" needs no images
    // setting, while other providers need c.images or demo mode.
    if (aiPrivateBlockedCached())
      return std::unexpected(hubErr("ai_private", aiErrText("ai_private", curUILang())));
    const AIConf c = aiGet();
    if (c.provider == "brinmar") return {};
    if (c.images || aiDemo()) return {};
    return std::unexpected(hubErr("ai_images_off", ""));
  };
  return h;
}

bool isHubTitle(std::string_view title) {
  const std::string_view t = trimSpace(title);
  if (t == "Brinmar" || t == "Brinmar Mail") return true;
  // The blank before the dash is part of each ending, so "Today—Brinmar" is not a match.
  return t.ends_with(" — Brinmar") || t.ends_with(" - Brinmar") || t.ends_with(" — Brinmar Mail");
}

void mountDocs(server& s, Mux& mux, bool demo, bool fresh, std::string_view now,
               std::shared_future<void> mailReady) {
  docs::Options o;
  // With no dataFlag value DataDir keeps the option's default; MailDir is passed either way.
  if (!dataFlag().empty()) o.DataDir = dataDir() + "/Docs";
  o.MailDir = dataDir();
  o.Demo = demo;
  o.Mock = mockMode();
  o.Fresh = fresh;
  o.MockMode = mockKind();
  o.Now = std::string(now);
  o.Token = s.token;
  o.Lang = curUILang;
  o.Hub = std::make_shared<const docs::HubAI>(hubAI());
  o.NoBrowser = noBrowser();
  o.OnCard = [&s](const std::string& key, const std::string& value) { cardSync(s, key, value); };
  o.OnShipFill = [&s] { return shipFillNow(s); };
  o.MailReady = std::move(mailReady);
  auto m = docs::Mount(&mux, "/docs/", o);
  if (!m) {
    logf("docs: {}", m.error().detail.empty() ? m.error().code : m.error().detail);
    return;
  }
  s.docs = *m;
  // aisShipMMSI is a global that can outlast this server. The weak pointer keeps it from holding
  // the module alive, and once the module is gone the lookup gives an empty string.
  std::weak_ptr<docs::Module> weak = s.docs;
  aisShipMMSI = [weak]() -> std::string {
    auto mod = weak.lock();
    return mod ? mod->ShipValue("vessel.mmsi").value : std::string();
  };
}

Json docsInfo(RouteCtx& s) {
  if (!s.docs) return Json{{"on", false}};
  // Keys in sorted order, as the original's map replies.
  return Json{{"nav", navItems()},
              {"on", true},
              {"pending", s.docs->Pending()},
              {"root", s.docs->RootDir()},
              {"version", "1.0.0"}};
}

}  // namespace brinmar
