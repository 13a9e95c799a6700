// The tool's status words: the banner, the About box and every results header
// carry these unchanged.
#pragma once

#include <string_view>

namespace quembra::package {

inline constexpr std::string_view STATUS = "PROTOTYPE -- NOT VALIDATED FOR SUBMISSION";

inline constexpr std::string_view DISCLAIMER =
    "This tool is for design-stage iteration only. It has not yet been validated against a "
    "reference implementation on a real project, and its output must not be used as a "
    "compliance figure in a DA submission. A DA submission rests on a consultant's report. "
    "See docs/validation.md.";

}  // namespace quembra::package
