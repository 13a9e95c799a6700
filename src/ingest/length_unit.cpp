/*
 * Finds the first SI length unit written in the STEP text and refuses one whose prefix or name
 * would leave the model's size unknown. The scan supplies each instance's type and position, and
 * the arguments are then cut from the raw text at that place. Since it works on the text alone, it
 * can run before the library loads the file.
 */
#include "ingest/length_unit.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "ingest/errors.hpp"
#include "core/text.hpp"

namespace quembra::ingest {

namespace {

constexpr std::array<std::string_view, 16> SI_PREFIXES{"EXA",   "PETA", "TERA",  "GIGA",  "MEGA",  "KILO",
                                                       "HECTO", "DECA", "DECI",  "CENTI", "MILLI", "MICRO",
                                                       "NANO",  "PICO", "FEMTO", "ATTO"};

// The top-level arguments of the instance `#id = TYPE(...)` found from `from`;
// empty when its text cannot be found there.
std::vector<std::string_view> arguments_of(std::string_view text, std::size_t from, int id) {
  // The label can also turn up as a reference inside another instance, as in "(#12,#13)". The test
  // for "=" further down passes those by, and the search goes on from the next character.
  const std::string label = "#" + std::to_string(id);
  for (std::size_t at = text.find(label, from); at != std::string_view::npos; at = text.find(label, at + 1)) {
    std::size_t i = at + label.size();
    if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) continue;  // #120 for #12
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size() || text[i] != '=') continue;
    const std::size_t open = text.find('(', i);
    if (open == std::string_view::npos) return {};
    std::vector<std::string_view> out;
    int level = 0;
    bool quoted = false;
    std::size_t start = open + 1;
    for (std::size_t k = open + 1; k < text.size(); ++k) {
      const char c = text[k];
      if (quoted) {
        if (c == '\'') quoted = false;  // a doubled quote reopens at once
        continue;
      }
      // Commas split arguments just at level 0 and outside quotes, so a nested list stays one
      // argument. "(*,.LENGTHUNIT.,.MILLI.,.METRE.)" yields four, and "()" yields a single empty
      // one.
      if (c == '\'') quoted = true;
      else if (c == '(') ++level;
      else if (c == ')' && level > 0) --level;
      else if ((c == ',' || c == ')') && level == 0) {
        out.push_back(core::trimmed_view(text.substr(start, k - start)));
        if (c == ')') return out;
        start = k + 1;
      }
    }
    // The text ended before the closing bracket; the arguments gathered so far are dropped, so a
    // caller never sees a partial list.
    return {};
  }
  return {};
}

// ".MILLI." as "MILLI"; "$" as empty; anything else as written.
std::string enumeration(std::string_view value) {
  if (value == "$") return {};
  // Upper case lets ".milli." match the prefix table. A value without the dots keeps its case and
  // will usually fail the comparisons that follow.
  if (value.size() >= 2 && value.front() == '.' && value.back() == '.')
    return core::ascii_upper(value.substr(1, value.size() - 2));
  return std::string(value);
}

}  // namespace

std::string DeclaredLengthUnit::describe() const {
  return "#" + std::to_string(id) + " IFCSIUNIT(" + (prefix.empty() ? "" : "." + prefix + ". ") + "." + name + ".)";
}

std::optional<DeclaredLengthUnit> declared_length_unit(std::string_view text, const StepScan& scan,
                                                       const std::string& shown) {
  for (const StepInstance& instance : scan.instances) {
    if (instance.type != "IFCSIUNIT") continue;
    const auto arguments = arguments_of(text, instance.begin, instance.id);
    // Units of area, volume and so on are IFCSIUNIT as well and are skipped here, before the name
    // check below could reject them for not being METRE.
    if (arguments.size() != 4 || enumeration(arguments[1]) != "LENGTHUNIT") continue;
    DeclaredLengthUnit unit{instance.id, enumeration(arguments[2]), enumeration(arguments[3])};
    const std::string where = shown + ": the length unit #" + std::to_string(instance.id) + " IFCSIUNIT (line " +
                              std::to_string(instance.line) + ")";
    // An unset prefix "$" arrives as empty and means plain metres. The messages quote the argument
    // as the file spells it, not in its upper-case form.
    if (!unit.prefix.empty() && std::find(SI_PREFIXES.begin(), SI_PREFIXES.end(), unit.prefix) == SI_PREFIXES.end())
      throw IfcFileError(where + " has the prefix " + std::string(arguments[2]) +
                         ", which is no SI prefix, so the model's size is unknown. Re-export the IFC from Archicad "
                         "with its own units.");
    if (unit.name != "METRE")
      throw IfcFileError(where + " is " + std::string(arguments[3]) +
                         ", which is not a length, so the model's size is unknown. Re-export the IFC from Archicad "
                         "with its own units.");
    return unit;
  }
  // No SI length unit is not an error here; the reader then leaves the unit out of its message
  // about the model's extent.
  return std::nullopt;
}

}  // namespace quembra::ingest
