// Form encoding of query parameters and POST bodies.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quembra::site {

using Params = std::vector<std::pair<std::string, std::string>>;

// "name=value" pairs joined by "&" in the given order: space as "+", every byte
// but letters, digits and "_.-~" as %XX (UTF-8 bytes, upper-case hex).
std::string form_encode(const Params& params);

// Every byte but letters, digits, "_.-~" and `also_plain` as %XX, a space too.
std::string percent_encode(std::string_view text, std::string_view also_plain = {});

}  // namespace quembra::site
