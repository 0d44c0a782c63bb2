#include "core/tables.h"

namespace brinmar {
namespace {

std::map<std::string, double, std::less<>>& actionTable() {
  static std::map<std::string, double, std::less<>> t = {
      {"reply", 3}, {"attachMail", 5}, {"certPack", 20}, {"crewList", 30}, {"handover", 45},
  };
  return t;
}

}  // namespace

const std::map<std::string, double, std::less<>>& actionMinutes() { return actionTable(); }

void addActionMinutes(std::string kind, double minutes) {
  actionTable()[std::move(kind)] = minutes;
}

const std::map<std::string, int, std::less<>>& reportMinutes() {
  static const std::map<std::string, int, std::less<>> t = {
      {"noon", 15}, {"arrival", 12}, {"departure", 12}, {"nor", 8},
      {"eta", 6},   {"bunker", 8},   {"anchor", 12},
  };
  return t;
}

int reportMinutesOf(std::string_view type) {
  const auto& t = reportMinutes();
  auto it = t.find(type);
  return it == t.end() ? 0 : it->second;
}

const std::map<std::string, int, std::less<>>& portTZ() {
  static const std::map<std::string, int, std::less<>> t = {
      {"singapore", 480},    {"rotterdam", 60},  {"richards bay", 120}, {"port hedland", 480},
      {"qingdao", 480},      {"santos", -180},   {"houston", -360},     {"fujairah", 240},
      {"novorossiysk", 180}, {"ust-luga", 180},  {"primorsk", 180},     {"st petersburg", 180},
      {"vladivostok", 600},  {"antwerp", 60},    {"hamburg", 60},       {"piraeus", 120},
      {"istanbul", 180},     {"busan", 540},     {"shanghai", 480},     {"ningbo", 480},
      {"tianjin", 480},      {"colombo", 330},   {"durban", 120},       {"jebel ali", 240},
      {"port louis", 240},   {"mumbai", 330},    {"kandla", 330},       {"paradip", 330},
      {"port klang", 480},   {"jakarta", 420},   {"gibraltar", 60},     {"tuapse", 180},
      {"taman", 180},        {"newcastle", 660}, {"gladstone", 600},
  };
  return t;
}

}  // namespace brinmar
