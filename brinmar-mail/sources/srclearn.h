#pragma once
// Learning a portal's JSON interface from its own traffic: which calls are data calls, the
// shape of each endpoint (parameters, id fields, custom headers, where the records sit, a
// redacted sample), kept per recording in a `learnStore`; and the recorder that listens to the
// driven browser's network events and feeds that store.
//
// Raw request headers, post data and bodies live only in a recorder's in-flight calls: never
// in a log line or an error.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

class cdpConn;

// One finished call of a page as the recorder hands it over.
struct capturedCall {
  std::string Method, URL;
  std::string ReqType;  // "XHR", "Fetch", another resource type, or empty
  std::string MimeType;
  int Status = 0;
  std::map<std::string, std::string> Headers;
  std::string PostData;
  std::string Body;  // at most 4 MiB
};

struct learnParam {
  std::string name, type;
  bool isID = false;
  bool operator==(const learnParam&) const = default;
};
void to_json(Json& j, const learnParam& p);
void from_json(const Json& j, learnParam& p);

struct learnEndpoint {
  std::string method, path;
  std::vector<learnParam> query, body;
  std::vector<std::string> headers;
  std::string listKey;
  std::vector<std::string> fields;
  std::string idParam, idField, sample;
  int count = 0;
};
void to_json(Json& j, const learnEndpoint& e);
void from_json(const Json& j, learnEndpoint& e);

// The learned model of one portal: the content of srclearned-<system>.json.
struct LearnModel {
  std::string system, origin, install;
  std::vector<learnEndpoint> endpoints;
  Time updated;
};
void to_json(Json& j, const LearnModel& m);

// Request header names never learned as custom headers.
const std::set<std::string, std::less<>>& learnStdHeaders();

bool isJSONAPI(const capturedCall& c);
// A new endpoint (count 1) for a data call; none otherwise.
std::optional<learnEndpoint> parseCall(const capturedCall& c);
struct valueKind {
  std::string type;
  bool isID = false;
};
valueKind valueType(const Json& v);
bool looksISODate(std::string_view s);
bool nameLooksID(std::string_view name);
bool fieldSuppliesID(std::string_view name, const Json& v);
bool customHeaderName(std::string_view name);
// Sets listKey, fields and idField from a decoded reply.
void analyzeResponse(learnEndpoint& e, const Json& reply);
std::vector<std::string> itemFields(const Json& list);
std::string idFieldOf(const Json& list);
// Texts emptied, lists cut to five elements, numbers, booleans and null kept.
Json redactValue(const Json& v);
// The redacted value as compact JSON, members in ascending order; past 8192 bytes cut and "…".
std::string redactSample(const Json& v);
void mergeEndpoint(learnEndpoint& stored, const learnEndpoint& add);
// The path segment before "/APIGatewayPALApp"; empty when there is none.
std::string palInstall(std::string_view path);

// The endpoints learned in one recording, at most 400.
class learnStore {
 public:
  void add(const capturedCall& c);
  std::vector<learnEndpoint> endpoints() const;
  std::map<std::string, std::string> headerValues() const;
  std::map<std::string, std::string> lastURLs() const;
  std::string origin() const;
  std::string install() const;
  LearnModel model(const std::string& system) const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, learnEndpoint> byKey_;
  std::vector<std::string> order_;
  std::string origin_, install_;
  std::map<std::string, std::string> headers_;
  std::map<std::string, std::string> lastURL_;
};

// Writes the model as the file `path`, the owner's alone (its samples keep numbers: ids).
[[nodiscard]] Status writeLearnModel(const std::string& path, const LearnModel& m);

// Listens to every page and frame of the browser at the DevTools address `ws` and hands each
// finished data call to its store. Only listens: runs no script, changes no request.
class srcRecorder {
 public:
  ~srcRecorder();
  srcRecorder(const srcRecorder&) = delete;
  srcRecorder& operator=(const srcRecorder&) = delete;

  // Ends the recording (any number of times); the browser and its pages stay.
  void Close();
  learnStore& store() { return store_; }
  // Events dropped because the queue was full.
  uint64_t dropped() const { return dropped_.load(); }
  // Whether the event loop still runs.
  bool running() const { return running_.load(); }

 private:
  friend Result<std::shared_ptr<srcRecorder>> startRecorder(const std::string& ws);
  struct netEv {
    std::string sid, method;
    Json params;
  };
  srcRecorder() = default;
  void onEvent(const std::string& sid, const std::string& method, const Json& params);
  void run();
  void handle(const netEv& e);
  std::optional<capturedCall> take(const std::string& key);

  std::unique_ptr<cdpConn> conn_;
  learnStore store_;
  std::mutex qmu_;  // ev_ and stop_
  std::condition_variable qcv_;
  std::deque<netEv> ev_;  // at most 1024
  bool stop_ = false;
  struct flight {
    capturedCall call;
    uint64_t seq = 0;
  };
  std::mutex mu_;  // inflight_, ages_, seq_, sessions_; never held across a command or the store
  std::map<std::string, flight> inflight_;  // "<session>/<request id>", at most 512
  std::map<uint64_t, std::string> ages_;    // inflight_'s keys by seq, oldest first
  uint64_t seq_ = 0;
  std::set<std::string> sessions_;
  std::atomic<uint64_t> dropped_{0};
  std::atomic<bool> running_{false};
  std::once_flag closed_;
  std::thread loop_;
};

// A recorder on the browser endpoint `ws`: "src_closed" (detail: the failure) when it cannot
// connect or the browser refuses to attach its pages.
[[nodiscard]] Result<std::shared_ptr<srcRecorder>> startRecorder(const std::string& ws);

}  // namespace brinmar
