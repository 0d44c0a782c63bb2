#include "reports/handover.h"

#include "core/clock.h"
#include "core/state.h"
#include "core/templates.h"
#include "platform/text.h"

namespace brinmar {
namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

constexpr std::string_view kStyle =
    "body{font-family:sans-serif;margin:0;color:#111}.page{max-width:900px;margin:24px auto;"
    "padding:0 16px}.sub{color:#555}.btn{float:right}@media print{.btn{display:none}}";

}  // namespace

std::string handoverHTML(App& a, std::string_view lang) {
  const bool ru = lang == "ru";
  const Profile& p = a.profile;
  const Time t = now();
  std::string h = "<!doctype html><html><head><meta charset=\"utf-8\"><title>";
  h += htmlEscape(std::string(ru ? "Передача дел — " : "Handover — ") + p.VesselFull());
  h += "</title><style>";
  h += kStyle;
  h += "</style></head><body><div class=\"page\"><button class=\"btn\" onclick=\"print()\">";
  h += ru ? "Печать / PDF" : "Print / PDF";
  h += "</button><h1>";
  h += ru ? "Передача дел капитану-сменщику" : "Handover to relieving Master";
  h += "</h1><p class=\"sub\">" + htmlEscape(p.VesselFull());
  if (!p.imo.empty()) h += " · IMO " + htmlEscape(p.imo);
  if (!p.callSign.empty())
    h += std::string(" · ") + (ru ? "позывной " : "call sign ") + htmlEscape(upper(p.callSign));
  h += "</p><p class=\"sub\">";
  h += ru ? "Составлено: " : "Prepared: ";
  h += htmlEscape(capsDateTime(t, p.tz)) + " LT (" + htmlEscape(tzLabel(p.tz)) + ") · Capt. " +
       htmlEscape(p.master) + "</p>";
  // TODO: the remaining sections need the reports subsystem's port-call, task and
  // register views; they land with it.
  h += "</div></body></html>";
  return h;
}

}  // namespace brinmar
