#pragma once
// The generic collection: every learned list call of a portal replayed with all its pages, then
// every learned detail call once per record id found in the lists, each call's replies one table
// stored as a web source of kind "other".

#include <httplib.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "sources/srccollect.h"
#include "sources/srclearn.h"

namespace brinmar {

// One table being built from a call's replies: columns in the order first met (at most 200),
// rows as wide as the columns were when each was added (at most 5000).
struct collectTable {
  std::string Name, Path;
  std::vector<std::string> Headers;
  std::map<std::string, size_t> headIdx;
  std::vector<std::vector<std::string>> Rows;
  // Each object a row, its member names (in byte order) new columns while there is room.
  void addRecords(const std::vector<Json>& records);
};

// The records of a reply (the value itself when an array, else its member listKey) and the
// 5-to-9-digit ids of their idField.
struct listPart {
  std::vector<Json> records;
  std::vector<std::string> ids;
};
listPart extractList(std::string_view body, const learnEndpoint& e);

// A cell: null empty, booleans "true"/"false", texts as they are, whole numbers in decimal,
// other numbers in their shortest form without exponent, arrays and objects as compact JSON
// with members in name order.
std::string scalarString(const Json& v);

// Whether the lower-cased name is, or ends with, a page-selecting parameter name.
bool isPagingParam(std::string_view name);
// The address of the next page: its paging parameter advanced by the page size (offset, start,
// skip) or by one, the query written again in name order; none without one.
std::optional<std::string> nextPageURL(std::string_view url, int pageSize);
// The address with the parameter set to the id; none when the query has no such parameter.
std::optional<std::string> replaceIDParam(std::string_view url, std::string_view name,
                                          std::string_view id);

// The last path segment that is not empty, "pal4" or a gateway's name; else the last segment.
std::string genericTableName(std::string_view path);
// "Collected · " and genericTableName.
std::string fmtCollectedName(std::string_view path);
// Whether the path's last segment but record ids names an action (delete, approve, logout …).
bool actionPath(std::string_view path);

// The most requests one generic run sends.
inline constexpr int kGenericMaxRequests = 2000;

// The learned calls a run replays: GET endpoints whose last address is on the tab's origin and
// whose path names no action, as lists or details; the rest skipped.
struct genericPlan {
  std::vector<learnEndpoint> lists, details;
  std::vector<std::string> skipped;  // "<method> <path>"
};
genericPlan planGeneric(const std::vector<learnEndpoint>& eps,
                        const std::map<std::string, std::string>& lastURLs,
                        std::string_view tabURL);

// The job's task: fetches without a lock, then, unless cancelled or stopped by a fetch failure,
// stores each table with rows through srcApply under App::mu.
void runGenericCollect(RouteCtx& s, srcDriver& d, const std::string& tab,
                       std::shared_ptr<collectJob> job, const genericPlan& plan,
                       const std::map<std::string, std::string>& headers,
                       const std::map<std::string, std::string>& lastURLs, int maxRequests);

// The generic start: without `confirmed` the reply names the calls to replay and the most
// requests ({"ask": true, …}); with it a job is started. "src_learn_off", "src_learn_empty",
// "src_notopen", "src_collect_busy". The caller holds no lock.
void startGenericCollect(RouteCtx& s, httplib::Response& res, bool confirmed);

}  // namespace brinmar
