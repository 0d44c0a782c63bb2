#pragma once
// Interactive PDF forms filled through their fields: the values by full field name, the fill
// through qpdf's form helpers with appearances of our own for text the field font lacks, and
// the fallback that sets the field objects directly.

#include <map>
#include <string>
#include <string_view>

#include "forms/model.h"
#include "pdf/open.h"
#include "platform/result.h"

namespace brinmar::docs {

// Full field name → the value to write.
using pFillMap = std::map<std::string, std::string>;

// The values of the document's field places: those with a value record that is not "skip"
// and not blank, signature fields left out, the value untrimmed; a text field's cut to its MaxLen
// characters, a check box's "true" or "false" (on for "yes" or its own on-state), a radio group's
// the state of the last option it selects; a radio value that selects none is left out.
pFillMap fillValues(const PdfDoc& doc, const std::map<std::string, Field>& values);

// The form filled through qpdf: values set (a box's and a radio group's own states), read-only
// cleared on filled fields, each filled text or choice field given a normal appearance (in the
// "Roboto-Regular" user font, named in its /DA and the form's /DR, when its own font cannot
// encode the text), NeedAppearances true. qpdf's failures come back "bad_file" "panic: …".
[[nodiscard]] Result<std::string> fillWithLibrary(std::string_view raw, const pFillMap& vals);

// The fallback: the fields' objects set directly, read with recovery. Text values become
// UTF-16BE strings and lose their appearances; a box takes its own on-state ("true") or /Off
// ("false") in /V and its widgets' /AS, a radio group the chosen state on its widget and /Off
// on the rest. Fails "bad_file" "no AcroForm" without a form dictionary.
[[nodiscard]] Result<std::string> fillManual(std::string_view raw, const pFillMap& vals);

// Write of an interactive form: `raw` when there is nothing to write, else the library fill,
// and after its failure (logged) the fallback.
[[nodiscard]] Result<std::string> fillForm(const PdfDoc& doc,
                                           const std::map<std::string, Field>& values);

}  // namespace brinmar::docs
