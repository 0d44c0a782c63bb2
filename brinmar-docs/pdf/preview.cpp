// The PDF preview: each page as a frame for the page script's canvas, the places' values laid
// over it in percentages of the frame.

#include <fmt/format.h>

#include <algorithm>

#include "fill/options.h"
#include "pdf/open.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

constexpr std::string_view kCross = "\u2715";

// PDF boxes count y upwards from the bottom of the page, CSS counts down from the top, so the top
// edge comes from r[3]. On a 600 by 800 page with origin (10, 20), the box 110, 720, 210, 740
// gives left 100/600 = 16.667% and top (800 - 720)/800 = 10%. The font size is scaled by the page
// height.
void span(std::string& out, const pPageInfo& p, std::string_view cls, std::string_view id,
          const pBox& r, double fs, std::string_view text) {
  out += fmt::format(
      R"(<span class="{}" data-fid="{}" style="left:{:.3f}%;top:{:.3f}%;width:{:.3f}%;height:{:.3f}%;--fs:{:.2f}">{}</span>)",
      htmlEscape(cls), htmlEscape(id), (r[0] - p.X0) / p.W * 100, (p.H - (r[3] - p.Y0)) / p.H * 100,
      (r[2] - r[0]) / p.W * 100, (r[3] - r[1]) / p.H * 100, fs / p.H * 100, htmlEscape(text));
}

}  // namespace

std::string PdfDoc::preview(const std::map<std::string, Field>& fields,
                            const std::map<std::string, Table>&, std::string_view) const {
  std::string out = fmt::format(R"(<div class="pdfprev" data-pages="{}">)", pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    const pPageInfo& p = pages[i];
    const int page = int(i) + 1;
    out += fmt::format(
        R"(<div class="pp" data-page="{}" style="aspect-ratio:{:.2f}/{:.2f}"><canvas></canvas><div class="pov">)",
        page, p.W, p.H);
    for (const FieldSpec& s : fspecs) {
      if (s.page != page || s.rect.size() != 4) continue;
      const pBox r{s.rect[0], s.rect[1], s.rect[2], s.rect[3]};
      // A place with no entry in the map still gets its span, red and marked empty.
      std::string value, conf = "red";
      if (auto it = fields.find(s.id); it != fields.end()) {
        value = it->second.value;
        conf = it->second.conf;
      }
      // 72% of the box height, held between 6 and 10: a height of 10 gives 7.2, one of 20 gives
      // 14.4 and so 10.
      const double fs = std::min(10.0, std::max(6.0, 0.72 * (r[3] - r[1])));
      std::string cls = "fv c-" + conf;
      if (value.empty()) cls += " fv-empty";
      if (s.kind == "check" || s.kind == "choice") cls += " fchk";
      auto a = anchors.find(s.id);
      // An answered place with several option boxes gets a cross in each matching box instead of
      // text over its whole rectangle; unanswered, it falls through to the plain span.
      if (a != anchors.end() && a->second.Mode == "box" && a->second.Boxes.size() > 1 &&
          !value.empty()) {
        const pAnchor& an = a->second;
        for (size_t k = 0; k < an.Boxes.size() && k < an.Opts.size(); ++k)
          if (optMatches(an.Opts[k], value)) span(out, p, cls, s.id, an.Boxes[k], fs, kCross);
        continue;
      }
      std::string_view text = value;
      if (s.kind == "check" && !value.empty()) {
        // Empty options are passed over, so for {"", "On"} the value is compared with "On" as well
        // as "yes".
        auto first = std::find_if(s.opts.begin(), s.opts.end(),
                                  [](const std::string& o) { return !o.empty(); });
        const bool on =
            optMatches("yes", value) || (first != s.opts.end() && optMatches(*first, value));
        text = on ? kCross : std::string_view();
      }
      span(out, p, cls, s.id, r, fs, text);
    }
    out += "</div></div>";
  }
  return out + "</div>";
}

}  // namespace brinmar::docs
