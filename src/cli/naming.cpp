/*
 * Forms the names of what the tool creates in a project from one process-wide state: a layer
 * prefix, a context prefix and an optional day tag. The setters collapse whitespace before they
 * store, and the name builders read the state at the moment of the call, so a setter run late
 * changes later names but not strings already handed out. Study names take the prefix and the day
 * tag, while context names take the context prefix alone. A second process-wide set remembers the
 * layers made in this run, and layer tests compare collapsed, lower-cased text.
 */
#include "cli/naming.hpp"

#include <cctype>
#include <set>
#include <stdexcept>

#include "core/text.hpp"

namespace quembra::cli {

namespace {

// Main thread only: one process runs one command, so no lock.
struct NamingState {
  std::string prefix{DEFAULT_PREFIX};
  std::string context_prefix{CONTEXT_PREFIX};
  // Empty means that no day tag is in force, and stamped() then returns names unchanged.
  std::string day;
};

// Built on the first call, so it does not depend on the order in which other files' statics are
// initialised.
NamingState& state() {
  static NamingState instance;
  return instance;
}

// Looks for the tag anywhere in the name, not just at its end, so stamping twice is harmless: with
// the tag "21 Dec", "14 | Plan" becomes "14 | Plan 21 Dec" and a second pass returns it as it is.
std::string stamped(std::string name) {
  const std::string& tag = state().day;
  if (tag.empty() || name.find(tag) != std::string::npos) return name;
  return name + " " + tag;
}

// Leaves the day tag out on purpose of the lookup: with the default prefix the terrain layer is
// "03 | Site Context.Terrain" whatever day is set.
std::string context_name(std::string_view part) { return state().context_prefix + " " + std::string{part}; }

}  // namespace

std::string collapse_whitespace(std::string_view text) { return core::collapse_whitespace(text); }

namespace {

// A prefix with its whitespace collapsed, kept in `slot`; empty is refused, since an
// empty prefix would match every item in the project.
std::string stored(std::string& slot, std::string_view text, const std::string& refusal) {
  std::string chosen = collapse_whitespace(text);
  if (chosen.empty()) throw std::invalid_argument{refusal};
  // Assigned only after the check, so a caller that catches the refusal still works with the
  // earlier prefix.
  slot = chosen;
  return chosen;
}

}  // namespace

std::string set_day(const std::optional<std::string>& tag) {
  if (tag) state().day = collapse_whitespace(*tag);
  return state().day;
}

std::string day() { return state().day; }

std::string set_prefix(const std::optional<std::string>& value, const std::optional<std::string>& default_prefix) {
  // With nothing given the call is a plain read of the prefix in force.
  if (!value && !default_prefix) return state().prefix;
  // An empty value that was given still wins over the default, so it reaches the refusal in
  // stored() instead of being quietly replaced.
  return stored(state().prefix, value ? *value : *default_prefix,
                "The layer prefix cannot be empty: it is how a rerun finds its own views and layouts to "
                "delete, and an empty one matches every item in the project. Use something short and "
                "unmistakably this tool's, such as " +
                    core::quoted(DEFAULT_PREFIX) + ".");
}

std::string prefix() { return state().prefix; }

std::string set_context_prefix(const std::optional<std::string>& value) {
  if (!value) return state().context_prefix;
  return stored(state().context_prefix, *value,
                "The context prefix cannot be empty: it is the office's own site group, the number in "
                "front of 'Site Context.Buildings'. Use the group the template keeps the neighbours in, "
                "such as " +
                    core::quoted(CONTEXT_PREFIX) + ".");
}

std::string context_prefix() { return state().context_prefix; }

std::string terrain_layer() { return context_name(TERRAIN_PART); }
std::string roads_layer() { return context_name(ROADS_PART); }
std::string buildings_layer() { return context_name(BUILDINGS_PART); }
std::string future_layer() { return context_name(FUTURE_PART); }
std::string context_layer() { return buildings_layer(); }

std::string group(std::string_view word) { return stamped(state().prefix + " " + std::string{word}); }

// The part is joined after group() has stamped the name: with the default prefix and the tag "21
// Dec", the part "Fills" and the word "Shadow Diagram" give "14 | Shadow Diagram 21 Dec.Fills".
std::string layer(std::string_view part, std::string_view word) { return group(word) + "." + std::string{part}; }

std::string named(std::string_view words) { return stamped(state().prefix + " " + std::string{words}); }

std::string day_stamped(std::string name) { return stamped(std::move(name)); }

namespace {

std::string folded(std::string_view text) {
  std::string out = collapse_whitespace(text);
  // std::tolower is undefined for negative values other than EOF, and a plain char may be negative
  // for bytes above 127, hence the cast to unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::set<std::string>& made_layers() {
  static std::set<std::string> names;
  return names;
}

}  // namespace

// Stored in the same folded form that the lookup below uses, so differences in case or spacing
// between the two calls do not matter; noting a layer twice keeps one entry.
void note_layer_made(std::string_view layer_name) { made_layers().insert(folded(layer_name)); }
bool layer_made_this_run(std::string_view layer_name) { return made_layers().count(folded(layer_name)) > 0; }

bool study_layer(std::string_view layer_name) {
  const std::string name = folded(layer_name);
  const std::string own = folded(state().prefix);
  // The run's own prefix is tested beside the built-in ones, so layers under a default prefix
  // still count when this run uses another. It needs a named string because the list below holds
  // only views.
  for (const std::string_view p :
       {std::string_view(own), SOLAR_PREFIX, SHADOW_PREFIX, SUN_VIEW_PREFIX, SITE_PREFIX, YIELD_PREFIX}) {
    // The blank is added after folding, which would strip it, and it ends the prefix at a word
    // boundary: "14 | Plan" matches "14 | ", but "14 |Plan" does not.
    const std::string stem = folded(p) + " ";
    if (name.starts_with(stem)) return true;
  }
  return false;
}

}  // namespace quembra::cli
