// How a street is labelled on a sheet: its name shortened, and whether it is a
// lane that gets a plain label rather than the arrow band of a street.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quembra::site {

// In capitals, the first whole-word occurrence of each street type shortened:
// "KING STREET" gives "KING ST", "ROAD STREET ROAD" gives "RD ST ROAD".
std::string short_street_name(std::string_view name);

// Neither the register's hierarchy class nor its lane count tells a lane alone:
// a class of 7 or more, a lane word in the name, or else exactly one lane.
bool is_laneway(int hierarchy, std::optional<int> lanes, std::string_view name);

}  // namespace quembra::site
