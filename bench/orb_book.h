#pragma once
// The benchmarks' Oil Record Book: 8 tanks and many entries over the 14 operations.

#include <cstdio>
#include <string>

#include "engine/eng_orb.h"

namespace brinmar {

// 8 tanks and `n` entries over the 14 operations, a day apart in runs of four.
inline ORBBook orbBook(int n) {
  ORBBook b;
  for (int t = 0; t < 8; ++t)
    b.tanks.push_back({.id = "t" + std::to_string(t),
                       .name = "Tank " + std::to_string(t),
                       .kind = t < 5 ? "sludge" : "bilge",
                       .capacity = 30,
                       .open = 10});
  for (int i = 0; i < n; ++i) {
    const std::string tank = "t" + std::to_string(i % 8), other = "t" + std::to_string((i + 3) % 8);
    const int d = i / 4;
    char date[16];
    std::snprintf(date, sizeof date, "20%02d-%02d-%02d", 20 + d / 336, 1 + d / 28 % 12, 1 + d % 28);
    ORBEntry e{.id = "e" + std::to_string(i),
               .date = date,
               .op = orbOps()[i % 14],
               .officer = "A. Officer",
               .rank = "2/E"};
    e.f = {{"qty", "0.5"},
           {"tank", tank},
           {"to", other},
           {"src", tank},
           {"port", "Rotterdam"},
           {"start", "08:00"},
           {"stop", "10:30"},
           {"pos", "51N 003E"},
           {"place", "Ghent"},
           {"fuel", "vlsfo"},
           {"t1", "FO 1P"},
           {"q1", "200"},
           {"text", "Remark one\nRemark two"},
           {"method", "evaporation"},
           {"reason", "seal"},
           {"type", "HFO"},
           {"circ", "overflow"}};
    b.entries.push_back(std::move(e));
  }
  return b;
}

}  // namespace brinmar
