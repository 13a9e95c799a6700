// The one place where the names of everything the tool creates in a project are
// formed. The prefix, the context prefix and the day tag are process-wide, set
// once per run before any name is formed, and read at every call, never captured.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quembra::cli {

inline constexpr std::string_view DEFAULT_PREFIX = "14 |";
inline constexpr std::string_view SOLAR_PREFIX = DEFAULT_PREFIX;
inline constexpr std::string_view SHADOW_PREFIX = "15 |";
inline constexpr std::string_view SUN_VIEW_PREFIX = "16 |";
inline constexpr std::string_view SITE_PREFIX = "17 |";
inline constexpr std::string_view YIELD_PREFIX = "18 |";
inline constexpr std::string_view CONTEXT_PREFIX = "03 |";

inline constexpr std::string_view TERRAIN_PART = "Site Context.Terrain";
inline constexpr std::string_view ROADS_PART = "Site Context.Roads";
inline constexpr std::string_view BUILDINGS_PART = "Site Context.Buildings";
inline constexpr std::string_view FUTURE_PART = "Site Context.Future buildings";
inline constexpr std::string_view CONTEXT_PART = "Site Context.3D";

inline constexpr std::string_view GROUP_WORD = "Solar Analysis";
inline constexpr std::string_view SHADOW_WORD = "Shadow Diagram";

// The day tag ("21 Dec"); none leaves it, empty text clears it. Gives the tag in force.
std::string set_day(const std::optional<std::string>& tag);
std::string day();

// The value when one is given (even an empty one), else the default; both none
// changes nothing. Whitespace runs collapse to one blank; an empty result is
// refused with std::invalid_argument and leaves the prefix as it was.
std::string set_prefix(const std::optional<std::string>& value,
                       const std::optional<std::string>& default_prefix = std::nullopt);
std::string prefix();

std::string set_context_prefix(const std::optional<std::string>& value);
std::string context_prefix();

std::string terrain_layer();
std::string roads_layer();
std::string buildings_layer();
std::string future_layer();
std::string context_layer();  // the layer whose elements cast: buildings_layer()

// "{prefix} {word}", stamped with the day.
std::string group(std::string_view word = GROUP_WORD);
// "{group(word)}.{part}": the day stands in the group, before the dot.
std::string layer(std::string_view part, std::string_view word = GROUP_WORD);
// "{prefix} {words}", stamped with the day.
std::string named(std::string_view words);

// Whether a layer is one of the tool's study layers: its name, whitespace
// collapsed and case folded, under the run's prefix or a study's default prefix.
bool study_layer(std::string_view layer_name);

// The layers this run made, by name case folded: a layer made after an earlier
// run's combination shows in it.
void note_layer_made(std::string_view layer_name);
bool layer_made_this_run(std::string_view layer_name);

// `name` with the run's day tag after it, unless it carries it already.
std::string day_stamped(std::string name);

// Leading and trailing whitespace removed, inner runs made one blank.
std::string collapse_whitespace(std::string_view text);

}  // namespace quembra::cli
