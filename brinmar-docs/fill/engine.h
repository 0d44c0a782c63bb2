#pragma once
// The fill engine: which key each place of a form asks for and how sure that is, the fill of a
// whole document, learning from a saved form, and the names and folders of filled files.

#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"
#include "fill/table.h"
#include "forms/model.h"
#include "platform/result.h"

namespace brinmar::docs {

// The caller holds a.mu for everything here that takes an App.

// A new field for the place: the learned template's entry (tpl may be null; sig and loose are
// the place's signatures), else the dictionary, else a learned answer; valued from the ship
// file and graded green, yellow, red or skip with its reason. d (may be null) gives the date
// style; ocr marks a scanned form. Reads the state, changes none of it.
Field matchField(const App& a, const Doc* d, const Template* tpl, std::string_view sig,
                 std::string_view loose, bool ocr, const FieldSpec& spec);
// The steps of matchField after the template, prefilled and skip rules, on a ranked list: the
// key when the best scores 0.72, its colour and demotions, else a learned answer.
void takeCandidates(const App& a, const Doc* d, Field& f, const std::vector<Cand>& list, bool ocr);
// The keys the place's label may mean, at most 8, best first: the label, then without its
// parenthesised parts, without the current port, and split at "/" when nothing scored 0.9.
std::vector<Cand> candidates(const App& a, const FieldSpec& spec);
// v in the spelling of the place's own option (a check box of a bool key: "Yes"/"No"); v
// unchanged when nothing fits or f is null.
std::string choiceValue(const Field* f, std::string_view v);

// A value without the trailing unit its place's label ("3912 L" under "Lube oil (L)" is "3912",
// "11,060 kW" under "Мощность, кВт" is "11,060") or the unit text beside it (`near`: an Excel
// unit cell) already names; any other value as it is.
std::string unitOnce(std::string_view label, std::string value, std::string_view near = {});
// "HHMM", "HH:MM", "none" (a date alone is wanted) or "" (no preference) for the place.
std::string timeStyleFor(const FieldSpec& f);
// The date style most dates and hints of the form show (the first in byte order of equals),
// or "".
std::string docDateStyle(const Layout& lay, const std::vector<FieldSpec>& specs);
// The document's style: its own choice, the settings' unless "auto", the form's, the default.
std::string effDateStyle(const App& a, const Doc& d);
// The style of one place: the document's choice, the place's hint, the document's style.
std::string fieldDateStyle(const Doc* d, const FieldSpec& f);
// Whether a green place of a scanned form may stay green with this ship value.
bool ocrAccept(const Field& f, std::string_view value);

// Counts every field and table by colour; an unknown colour counts as red.
void recount(Doc& d);
// Fills d from its layout: template, date style, every field and table, the certificate
// place/date pair and the length limit, then the counts (First only once). keep keeps the
// fields and table columns the user edited.
void fillDoc(App& a, Doc& d, const Layout& lay, bool keep);
// Re-writes the values of d's keyed, unedited fields and its tables in d's date style.
void revalue(App& a, Doc& d);

// Learns from the saved document (template, synonyms, answers) and rebuilds the dictionary;
// whether a.learn changed, so that "learning.json" is to be saved. Nothing with learning off.
bool learnDoc(App& a, Doc& d, const Layout& lay);
// The folder filled forms go to today: OutDir or "Filled", then "yyyy-mm-dd <port>".
std::string outFolderPath(const App& a);
// outFolderPath, created with its parents.
std::string outFolder(App& a);
// The filled file's name: the document's name without extension, " - VESSEL" when the
// settings ask and the name lacks it, made file-name-safe, then ext.
std::string outName(const App& a, const Doc& d, std::string_view ext);
// Writes data under path through a new uniquely named file in the same folder (exclusive,
// flushed, renamed over path, folder flushed); on any failure path is as it was and the
// temporary file is gone. The file gets `mode` as the umask allows. Fails with "write_fail".
[[nodiscard]] Status writeFileAtomic(const std::string& path, std::string_view data,
                                     unsigned mode = 0644);

}  // namespace brinmar::docs
