#pragma once
// Tests: a weather service of our own on a loopback port. Point forecasts at the position
// asked for, a run of 3-hourly steps to 240 h, and fields covering the box asked for with one
// constant per variable; failures on demand; every query logged.

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "nav/test_relay.h"
#include "platform/json.h"

namespace brinmar {

struct FakeWx {
  FakeWx() {
    relay.srv.Get("/api/wx/point", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu);
      note(req);
      if (status != 200) return void(res.status = status);
      const double lat = std::stod(req.get_param_value("lat")),
                   lon = std::stod(req.get_param_value("lon"));
      res.set_content(point ? point(lat, lon) : pointBody(lat, lon), "application/json");
    });
    relay.srv.Get("/api/wx/run", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock lock(mu);
      note(req);
      gate.wait(lock, [this] { return open; });
      if (failRuns > 0) {
        --failRuns;
        return void(res.status = 503);
      }
      if (status != 200) return void(res.status = status);
      Json steps = Json::array();
      for (int h : hours) steps.push_back(h);
      res.set_content(Json{{"run", run}, {"t0", t0}, {"steps", steps}}.dump(), "application/json");
    });
    relay.srv.Get("/api/wx/field", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu);
      note(req);
      if (status != 200) return void(res.status = status);
      std::vector<std::string> names;
      for (size_t a = 0, b;; a = b + 1) {
        b = req.get_param_value("n").find(',', a);
        names.push_back(req.get_param_value("n").substr(a, b - a));
        if (b == std::string::npos) break;
      }
      const double d = 0.5 * std::stoi(req.get_param_value("k"));
      const double n0 = std::stod(req.get_param_value("n0")),
                   s0 = std::stod(req.get_param_value("s0")),
                   w0 = std::stod(req.get_param_value("w0")),
                   e0 = std::stod(req.get_param_value("e0"));
      const int64_t nj = nj0 >= 0 ? nj0 : int64_t(std::floor((n0 - s0) / d)) + 1,
                    ni = int64_t(std::floor((e0 - w0) / d)) + 1;
      Json scale = Json::array();
      std::string body;
      for (const std::string& n : names) {
        scale.push_back(scaleOf);
        const auto it = value.find(n);
        const auto raw = int16_t(std::lround((it == value.end() ? 0.0 : it->second) * scaleOf));
        for (int64_t c = 0; c < nj * ni && nj * ni <= (1 << 20); ++c) {
          body.push_back(char(raw & 0xff));
          body.push_back(char((raw >> 8) & 0xff));
        }
      }
      if (shortBody && !body.empty()) body.pop_back();
      const Json hdr{{"la1", n0}, {"lo1", w0},      {"d", d},         {"nj", nj},
                     {"ni", ni},  {"names", names}, {"scale", scale}, {"missing", -32768},
                     {"t", 0},    {"run", run}};
      res.set_header("X-Grid", hdr.dump());
      res.set_content(body, "application/octet-stream");
    });
  }

  std::string base() const { return relay.base(); }
  std::vector<std::string> queries(const std::string& path) {
    std::lock_guard lock(mu);
    std::vector<std::string> out;
    for (const auto& [p, q] : log)
      if (p == path) out.push_back(q);
    return out;
  }
  // Waits until `n` queries of `path` have arrived.
  void waitQueries(const std::string& path, size_t n) {
    std::unique_lock lock(mu);
    seen.wait(lock, [&] {
      return size_t(std::count_if(log.begin(), log.end(),
                                  [&](const auto& e) { return e.first == path; })) >= n;
    });
  }
  // Holds /api/wx/run replies until release.
  void hold() {
    std::lock_guard lock(mu);
    open = false;
  }
  void release() {
    {
      std::lock_guard lock(mu);
      open = true;
    }
    gate.notify_all();
  }

  // A point forecast at the position asked for: times t0 + 0, 3, …, 120 h; wind 5 m/s from the
  // west, waves 1.5 m.
  std::string pointBody(double lat, double lon) const {
    Json t = Json::array(), u = Json::array(), v = Json::array(), hs = Json::array();
    for (int h = 0; h <= 120; h += 3) {
      t.push_back(t0 + int64_t(h) * 3600000);
      u.push_back(5);
      v.push_back(0);
      hs.push_back(1.5);
    }
    return Json{
        {"run", run}, {"t", t}, {"lat", lat}, {"lon", lon}, {"v", {{"u", u}, {"v", v}, {"hs", hs}}}}
        .dump();
  }

  // Set before requests or under mu.
  std::mutex mu;
  int status = 200;
  std::string run = "test-run";
  int64_t t0 = 1773100800000;  // 2026-03-10T00:00:00Z
  std::vector<int> hours = [] {
    std::vector<int> h;
    for (int x = 0; x <= 240; x += 3) h.push_back(x);
    return h;
  }();
  std::map<std::string, double> value = {{"u", 5},    {"v", 0},  {"gust", 8}, {"hs", 1.5},
                                         {"cu", 0.5}, {"cv", 0}, {"swh", 1},  {"swd", 90}};
  double scaleOf = 100;
  int64_t nj0 = -1;  // rows of every field; -1: the box's
  bool shortBody = false;
  int failRuns = 0;  // the next run requests answer 503
  std::function<std::string(double, double)> point;
  std::vector<std::pair<std::string, std::string>> log;  // path, query as sent

 private:
  void note(const httplib::Request& req) {
    const size_t at = req.target.find('?');
    log.emplace_back(req.path, at == std::string::npos ? "" : req.target.substr(at + 1));
    seen.notify_all();
  }
  std::condition_variable gate, seen;
  bool open = true;
  LoopRelay relay;  // last member: it serves until it goes, before the rest
};

}  // namespace brinmar
