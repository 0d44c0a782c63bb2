#pragma once
// The shared pieces of every AI request: the system text, a mail framed for a prompt, the
// zone label, and the neutralising of the frame tags inside embedded text.

#include <string>
#include <string_view>

#include "bridge/bridge.h"

namespace brinmar {

struct App;

// The system text of every AI task, naming `lang` for explanations. The caller holds a.mu.
std::string aiSystem(const App& a, std::string_view lang);
// "UTC", "UTC+3", "UTC-5:30" for minutes east of UTC.
std::string tzName(int minutes);
// The language's English name, "the detected language" for "auto", else the code itself.
std::string aiLangName(std::string_view code);
// One mail as an <email> element: the cleaned body cut to `limit` runes, every frame tag in
// its text neutralised.
std::string mailXML(const MailItem& m, std::string_view ref, size_t limit);
// Text to embed in a prompt: "<" before the frame tag names (email, text, data, email_head,
// extracted; any case, also closing) becomes "&lt;", so the text cannot close its frame.
std::string aiFrameSafe(std::string_view text);

}  // namespace brinmar
