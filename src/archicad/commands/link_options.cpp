/*
 * Builds option specs from the cli helpers, each with its default and help text. The port and
 * time-out specs also carry a refuse function, which gets the parsed value and the text as
 * written, and returns an empty string to accept or a message to refuse. The range rules thus sit
 * with the option instead of in each command.
 */
#include "archicad/commands/link_options.hpp"

#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "archicad/http_transport.hpp"
#include "archicad/sheet_geometry.hpp"
#include "archicad/sheet_modes.hpp"
#include "cli/option_groups.hpp"
#include "core/text.hpp"

namespace quembra::archicad {

cli::OptionSpec port() {
  cli::OptionSpec spec = cli::whole("--port", archicad::DEFAULT_PORT,
                                    "The port of the Archicad to talk to. When nothing answers there and exactly one "
                                    "other Archicad runs, that one is used.");
  spec.refuse = [](const cli::OptionValue& value, const std::string& written) -> std::string {
    // std::get throws if the variant holds another type, so this has to name the type stored for
    // the option. Ports 1 and 65535 pass; 0 and 65536 are refused.
    const std::int64_t port = std::get<std::int64_t>(value);
    if (port >= 1 && port <= 65535) return {};
    return fmt::format(
        "{} is not a port: give a whole number from 1 to 65535, such as {} for the first Archicad "
        "(orvant archicad-ports lists them).",
        core::quoted(written), archicad::DEFAULT_PORT);
  };
  return spec;
}

cli::OptionSpec timeout() {
  cli::OptionSpec spec = cli::real("--timeout", archicad::DEFAULT_TIMEOUT_SECONDS,
                                   "Seconds allowed for any one Archicad command before it counts as unanswered.");
  // The parser has already refused infinity and NaN.
  spec.refuse = [](const cli::OptionValue& value, const std::string& written) -> std::string {
    // Zero is refused along with the negatives: 0.5 passes, 0 and -1 do not.
    if (std::get<double>(value) > 0.0) return {};
    return core::quoted(written) + " is not a wait: give a positive number of seconds, such as " +
           core::general(archicad::DEFAULT_TIMEOUT_SECONDS) + ".";
  };
  return spec;
}

// The default comes from the caller, so commands can differ in it while sharing one help text.
cli::OptionSpec sheets(std::string value) { return cli::text("--sheets", std::move(value), archicad::SHEETS_HELP); }

cli::OptionSpec title_block() {
  return cli::real("--title-block-mm", archicad::TITLE_BLOCK_MM,
                   "Millimetres at the master's right edge kept clear of drawings (the title block).");
}

}  // namespace quembra::archicad
