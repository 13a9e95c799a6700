// The sink's keying: by layer and the storey an element names, the storey-less
// lent to every storey, and an entry's outline flag fixed by its first call.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "studies/drawing/paper_sink.hpp"

namespace quembra::studies {
namespace {

std::vector<int> tags(const StudyElements& taken) {
  std::vector<int> out;
  for (const archicad::Json* list : {&taken.fills, &taken.polylines, &taken.texts})
    for (const archicad::Json& e : *list) out.push_back(e["n"].get<int>());
  return out;
}

archicad::Json tagged(int n, const char* storey_key = nullptr, double storey = 0) {
  archicad::Json e = {{"n", n}};
  if (storey_key) e[storey_key] = storey;
  return e;
}

// Spelt out: a one-element brace list of a Json would copy the element, not wrap it.
archicad::Json list(std::initializer_list<archicad::Json> elements) {
  return archicad::Json(std::vector<archicad::Json>(elements));
}
archicad::Json none() { return archicad::Json::array(); }

TEST(PaperSink, KeysByLayerAndStoreyAndLendsTheStoreyLessToEvery) {
  PaperSink sink;
  // Layer L: storey 2 made with outline false, then given more with outline true.
  sink.add("L", list({tagged(1, "floorInd", 2), tagged(2)}), none(), list({tagged(3, "floorIndex", 0)}), false);
  sink.add("L", list({tagged(4, "floorInd", 2)}), list({tagged(5, "floorIndex", 2)}), none(), true);
  // floorInd wins over floorIndex; a whole number stored as 3.0 is storey 3.
  archicad::Json both = tagged(6, "floorInd", -1);
  both["floorIndex"] = 3;
  sink.add("L", none(), list({both}), list({tagged(7, "floorIndex", 3.0)}));
  // Layer M has only storey-less elements, made with outline false.
  sink.add("M", list({tagged(8)}), none(), none(), false);
  // Layer N: the storey entry outlined, the storey-less one not.
  sink.add("N", none(), list({tagged(9)}), none(), false);
  sink.add("N", none(), list({tagged(10, "floorInd", 1)}), none(), true);

  const struct {
    const char* layer;
    std::optional<int> storey;
    std::vector<int> tags;
    bool outline;
  } cases[] = {
      {"L", 2, {1, 4, 2, 5}, false},  // per kind: the storey's fills, the storey-less fill, then lines
      {"L", 0, {2, 3}, false},        // the storey-less entry was made by the outline-false call
      {"L", -1, {2, 6}, true},        // made by the call with the default flag
      {"L", 3, {2, 7}, true},        {"L", std::nullopt, {2}, false},  // none takes only the storey-less
      {"L", 9, {2}, false},  // a storey with no entry still gets the storey-less, and its flag
      {"M", 4, {8}, false},          {"N", 1, {10, 9}, true},  // the storey entry holds something: its flag
      {"N", 5, {9}, false},          {"X", 1, {}, true},       // a layer never given anything
      {"X", std::nullopt, {}, true},
  };
  for (const auto& c : cases) {
    const std::string at = std::string(c.layer) + " storey " + (c.storey ? std::to_string(*c.storey) : "none");
    const StudyElements taken = sink.take(c.layer, c.storey);
    EXPECT_EQ(tags(taken), c.tags) << at;
    EXPECT_EQ(taken.outline, c.outline) << at;
  }
  EXPECT_EQ(sink.take("L", 2).size(), 4u) << "taking removes nothing";

  EXPECT_EQ(sink.storeys("L"), (std::vector<int>{-1, 0, 2, 3}));
  EXPECT_EQ(sink.storeys("M"), std::vector<int>{});
  EXPECT_EQ(sink.storeys("N"), std::vector<int>{1});
  EXPECT_EQ(sink.storeys("K"), std::vector<int>{});  // sorts before L: the walk must not run into L
}

}  // namespace
}  // namespace quembra::studies
