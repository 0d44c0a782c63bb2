#pragma once
// What the application state holds for the attachments workshop (the file records and
// the send plan) and the last profile detection.

#include <cstdint>
#include <string>
#include <vector>

#include "core/profile.h"
#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

// One file of the attachments workshop. JSON leaves out the members marked "omitted"
// when empty, zero or false, and never writes paths, the edit backup or watch state.
struct AttFile {
  std::string id;        // 16 hex characters; also the name of its folder under attDir
  std::string name;      // base name of the working copy
  int64_t size = 0;      // bytes of the working copy
  std::string path;      // full path of the working copy
  std::string outName;   // compressed result's file name; omitted
  int64_t outSize = 0;   // its bytes; omitted
  std::string outPath;   // its full path
  std::string action;    // "resized", "jpeg", "pdf", "zip", "kept" or "error"; omitted
  std::string note;      // "decode", "pdf", "packed" or an error text; omitted
  std::string kind;      // "image", "pdf", "doc", "archive" or "other" (kindOf)
  bool done = false;     // compression has been tried
  std::string certId;    // certificate the file came from; omitted
  std::string orig;      // backup copy kept before the first edit
  std::string origName;  // file name before the first edit
  bool edited = false;   // omitted
  int quality = 0;       // JPEG quality; 0 means 75; omitted
  int maxSide = 0;       // longest image side; 0 means 1600, negative no limit; omitted
  int pages = 0;         // page count of a PDF; omitted
  std::string watch;     // "system", "pdf" or "docs" while open outside; omitted
  Time watchMT;          // modification time last seen of a watched file
  int64_t watchSz = 0;   // size last seen of a watched file
  std::string docId;     // document in the documents module; omitted
  Time docAt;            // documents-module save last taken over
  bool gen = false;      // made by the program (a crew list); omitted
  std::string pickedAt;  // RFC 3339 time an outside change was last picked up; omitted
  int ver = 0;           // change counter, raised by every edit

  // The compressed result when 0 < outSize < size, else the working copy.
  bool sendsOut() const { return !outPath.empty() && outSize > 0 && outSize < size; }
  const std::string& sendName() const { return sendsOut() ? outName : name; }
  const std::string& sendPath() const { return sendsOut() ? outPath : path; }
  int64_t sendSize() const { return sendsOut() ? outSize : size; }
};
void to_json(Json& j, const AttFile& f);

// One file or part of a file in a planned mail.
struct PlanItem {
  std::string name;    // sending name of a whole file, or the part's file name
  int64_t size = 0;    // bytes
  std::string path;    // the file to attach; not serialised
  std::string file;    // id of the AttFile
  int part = 0;        // part number from 1; 0 for a whole file; omitted when 0
  int parts = 0;       // parts of the split file; omitted when 0
  std::string joined;  // archive the parts rebuild; omitted when empty
  int64_t order = 0;   // by file index, then part index; not serialised
};
void to_json(Json& j, const PlanItem& i);

// One planned mail.
struct PlanMail {
  int n = 0;  // number in sending order, from 1
  std::vector<PlanItem> items;
  int64_t size = 0;    // sum of the items' sizes
  int64_t wire = 0;    // bytes on the link with the mail's overhead
  double seconds = 0;  // transfer time
  double cost = 0;     // at the tariff per MiB
};
void to_json(Json& j, const PlanMail& m);

// The send plan of the workshop: the set spread over mails under the mail limit.
struct Plan {
  std::vector<PlanMail> mails;     // sending order; empty for an empty set
  int64_t total = 0;               // sum of the sending sizes
  int64_t wire = 0;                // sum of the mails' wire sizes
  double seconds = 0;              // sum of the mails' times
  double cost = 0;                 // sum of the mails' costs
  int64_t orig = 0;                // sum of the files' own sizes
  int64_t saved = 0;               // orig − total
  std::vector<std::string> split;  // sending names of the files cut into parts, set order
  int limitKB = 0;                 // the mail limit the plan was made for
  bool over = false;               // all files would not fit into one mail
};
void to_json(Json& j, const Plan& p);

// The profile proposed from the sent mail; each finding with how often it was seen.
struct Detected {
  std::string vessel;  // title case
  std::string prefix;  // "MV", "MT", "MS", "LNG/C", "LPG/C" or ""
  int vesselN = 0;
  std::string imo;
  int imoN = 0;
  std::string callSign;
  int callN = 0;
  std::string master;
  int masterN = 0;
  std::string signature;
  int sigN = 0;
  std::string company;
  std::string self;
  std::vector<Group> groups;  // company, technical, then by domain; never null
  int scanned = 0;            // sent mails read
};
BRINMAR_JSON(Detected, vessel, prefix, vesselN, imo, imoN, callSign, callN, master, masterN,
             signature, sigN, company, self, groups, scanned)

}  // namespace brinmar
