// Hostile JSON for the readers' fuzz tests, from a fixed seed: documents of a
// chosen depth mixing arrays and objects, with brackets and escaped quotes
// inside strings (which must not count as levels) and siblings at random
// levels, so each reader is tried just under, at and just over its limit.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "io/json_depth.hpp"

namespace quembra::testing_json {

class JsonGenerator {
 public:
  explicit JsonGenerator(std::uint32_t seed) : random_(seed) {}

  // A valid document exactly `levels` deep (0: a bare string) whose innermost
  // value is `core`.
  std::string nested(std::size_t levels, const std::string& core = R"("]}\"[{")") {
    std::vector<bool> objects;
    std::string text;
    for (std::size_t level = 0; level < levels; ++level) {
      objects.push_back(coin());
      text += objects.back() ? "{" : "[";
      if (chance(8)) text += objects.back() ? R"("]":1,)" : R"("}",2,)";
      if (objects.back()) text += R"("k[\"":)";
    }
    text += core;
    for (std::size_t level = levels; level-- > 0;) {
      if (chance(8)) text += objects[level] ? R"(,"w":"{")" : R"(,"[")";
      text += objects[level] ? "}" : "]";
    }
    return text;
  }

  // A depth worth trying: mostly about the limit, sometimes far past it.
  std::size_t depth() {
    constexpr std::size_t limit = io::JSON_DEPTH_LIMIT;
    switch (pick(6)) {
      case 0: return pick(limit);
      case 1: return limit - 1 + pick(3);
      case 2: return limit + 1 + pick(limit);
      case 3: return 20000 + pick(80000);
      default: return limit - 8 + pick(16);
    }
  }

  // A document of many short members, `count` of them.
  std::string wide(std::size_t count) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) text += (i ? "," : "") + nested(pick(4));
    return text + "]";
  }

  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

 private:
  bool coin() { return pick(2) == 0; }
  bool chance(std::size_t one_in) { return pick(one_in) == 0; }

  std::mt19937 random_;
};

// The seed every fuzz test starts from, so a failure repeats.
inline constexpr std::uint32_t FUZZ_SEED = 20260621;

}  // namespace quembra::testing_json
