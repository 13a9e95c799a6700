#pragma once

#include <string_view>

namespace quembra::core {

// How lit instants become minutes. A 09:00-15:00 window at 10 minutes has 37
// instants, both ends included: counting each as a full step would award up to 370
// minutes in 360. Trapezoidal gives the ends half weight; uniform counts each in full.
enum class Weighting { TRAPEZOIDAL, UNIFORM };
std::string_view weighting_name(Weighting weighting);  // "trapezoidal", "uniform"

}  // namespace quembra::core
