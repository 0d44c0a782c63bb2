/*
 * Turns one request into a prompt and hands it to the flow that answers it. aiRun checks
 * readiness, waits for the mail scan for four of the tasks, builds the job under a.mu and releases
 * the lock before the provider is called. "explain" leaves before a job is built and "ask" right
 * after; the rest go to the demo responder, the chunked translator or a single aiCall. aiBuild
 * accepts only names in kTasks and picks the builder by name.
 */
#include "ai/tasks.h"

#include <mutex>

#include "ai/prompt.h"
#include "ai/tasks_build.h"
#include "bridge/scan.h"
#include "core/state.h"
#include "platform/text.h"
#include "reports/render.h"

namespace brinmar {
namespace {

constexpr std::string_view kTasks[] = {
    "ask",     "brief", "handover",   "port_req",   "reply",       "cover",   "en_text",
    "mailbox", "diag",  "cert_match", "crew_parse", "report_fill", "explain", "translate"};

// "en_text": a text rewritten in English.
Status buildEnText(const aiIn& in, aiJob& job) {
  const std::string text(trimSpace(in.text));
  if (text.empty()) return fail("ai_input");
  std::string what = "an e-mail from the ship";
  if (in.purpose == "remarks") {
    what = "the Remarks line of a ship's " + std::string(reportName(in.type)) +
           " report (short, standard maritime English, abbreviations allowed)";
  } else if (in.purpose == "template") {
    what = "a reusable e-mail template (keep any {FIELDS} in braces unchanged)";
  }
  job.text = "<text>\n" + aiFrameSafe(text) + "\n</text>\n\nRewrite this (any language) as " +
             what + ". Keep all facts and numbers. Output only the resulting English text.";
  job.max = 900;
  return {};
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "жa" is three bytes and
// gives 2.
size_t runes(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

Status aiBuildTask(App& a, const aiIn& in, std::string_view lang, aiJob& job) {
  const std::string& t = in.task;
  if (t == "brief") return buildBrief(a, in, lang, job);
  if (t == "handover") return buildHandover(a, in, lang, job);
  if (t == "port_req") return buildPortReq(a, in, lang, job);
  if (t == "reply") return buildReply(a, in, lang, job);
  if (t == "cover") return buildCover(in, job);
  if (t == "mailbox") return buildMailbox(in, lang, job);
  if (t == "diag") return buildDiag(in, lang, job);
  if (t == "cert_match") return buildCertMatch(a, in, lang, job);
  if (t == "crew_parse") return buildCrewParse(in, lang, job);
  if (t == "report_fill") return buildReportFill(in, lang, job);
  if (t == "ask") return buildAsk(in, job);
  if (t == "translate") return buildTranslate(in, job);
  // "explain" is in kTasks, so aiBuild would let it through to this refusal; aiRun diverts it
  // before building.
  return fail("bad_request", "task");
}

Status aiBuild(App& a, const aiIn& in, aiJob& job) {
  job = aiJob{};
  job.sys = aiSystem(a, in.lang);
  bool known = false;
  for (std::string_view t : kTasks) known = known || t == in.task;
  if (!known) return fail("bad_request", "task");
  const std::string lang = aiLangName(in.lang);
  // The builder writes to a copy, so one that fails halfway leaves the caller's job with just the
  // system text and the defaults.
  aiJob built = job;
  Status st;
  if (in.task == "en_text") {
    st = buildEnText(in, built);
  } else {
    st = aiBuildTask(a, in, lang, built);
  }
  if (!st) return st;
  job = std::move(built);
  return {};
}

Result<aiRunOut> aiRun(App& a, aiIn in) {
  if (auto st = aiReady(); !st) return std::unexpected(st.error());
  if (in.lang.empty()) in.lang = "en";
  if (in.task == "crew_parse" && aiPrivateBlocked()) return fail("ai_private");
  // The wait, which can be long, comes before a.mu is taken below, so it does not run under this
  // function's lock.
  if (in.task == "ask" || in.task == "brief" || in.task == "handover" || in.task == "port_req")
    scanWait(a, std::chrono::minutes(30), std::chrono::minutes(10), false);
  const bool demo = aiDemo();
  if (in.task == "explain") return aiExplain(a, in, demo);
  aiJob job;
  {
    std::lock_guard lock(a.mu);
    if (auto st = aiBuild(a, in, job); !st) return std::unexpected(st.error());
  }
  std::string whole, from;
  if (in.task == "translate") {
    // The full text and the source language serve the chunked path below; erasing them keeps them
    // out of the extra map that goes back with the answer.
    if (auto it = job.extra.find("text"); it != job.extra.end()) {
      if (it->second.is_string()) whole = it->second.get<std::string>();
      job.extra.erase(it);
    }
    if (auto it = job.extra.find("from"); it != job.extra.end()) {
      if (it->second.is_string()) from = it->second.get<std::string>();
      job.extra.erase(it);
    }
  }
  if (in.task == "ask") return runAsk(a, in, std::move(job));
  if (demo) {
    auto r = aiMock(a, job.extra, in);
    if (!r) return std::unexpected(r.error());
    return aiRunOut{.extra = std::move(job.extra), .res = std::move(*r)};
  }
  // Measured in code points, not bytes: exactly 6000 still goes out as one call, 6001 goes to the
  // chunked translator, and extra then carries the number of parts.
  if (in.task == "translate" && runes(whole) > 6000) {
    int parts = 0;
    auto r = aiTranslateChunked(a, job.sys, whole, from, in.to, parts);
    if (!r) return std::unexpected(r.error());
    job.extra["chunks"] = parts;
    return aiRunOut{.extra = std::move(job.extra), .res = std::move(*r)};
  }
  auto r = aiCall(job.sys, job.text, {}, job.schema, job.max);
  if (!r) return std::unexpected(r.error());
  return aiRunOut{.extra = std::move(job.extra), .res = std::move(*r)};
}

}  // namespace brinmar
