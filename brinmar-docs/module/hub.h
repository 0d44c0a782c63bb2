#pragma once
// The host's AI hooks, handed to the documents module at mount.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"

namespace brinmar::docs {

struct HubPart {
  std::string Text;
  std::string Mime;
  std::string Data;  // bytes of an image of type Mime
};

struct HubReq {
  std::string System;
  std::vector<HubPart> Parts;
  brinmar::Json Schema;
  int MaxTokens = 0;
};

struct HubResp {
  std::string Text;
  std::string Data;  // raw JSON
  int64_t In = 0, Out = 0, Bytes = 0, MS = 0;
  double USD = 0;
  std::string Model;
};

struct HubInfo {
  std::string provider;
  std::string model;
  bool free = false;
};

// Each hook may be empty. Errors carry the host's AI error code.
struct HubAI {
  std::function<brinmar::Status()> Ready;
  std::function<brinmar::Result<HubResp>(const HubReq&)> Complete;
  std::function<HubInfo()> Info;
  std::function<brinmar::Status()> Images;
};

// The code an error offers, else `def`.
std::string codeOf(const brinmar::BErr& e, std::string_view def);

}  // namespace brinmar::docs
