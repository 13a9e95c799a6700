// Form encoding of query parameters and POST bodies.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quembra::site {

using Params = std::vector<std::pair<std::string, std::string>>;

// "name=value" pairs joined by "&" in the given order: space as "+", every byte
// but letters, digits and "_.-~" as %XX (UTF-8 bytes, upper-case hex).
std::string form_encode(const Params& params);

}  // namespace quembra::site
