// The result properties a study writes onto the project's Zones: one group of
// nine definitions, created only on request, and the project's properties and
// groups as Archicad lists them.
#pragma once

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archicad/classifications.hpp"
#include "archicad/connection.hpp"

namespace quembra::archicad {

inline constexpr std::string_view PROPERTY_GROUP_NAME = "Solar Analysis";
// A number property's default, which no measurement can take.
inline constexpr double NOT_ASSESSED_HOURS = -1.0;

// "Solar Analysis", with a blank and the run's day tag off the ruleset's day.
std::string property_group_name();

class PropertySpec {
 public:
  PropertySpec(std::string name, std::string data_type, std::string description)
      : name_(std::move(name)), data_type_(std::move(data_type)), description_(std::move(description)) {}
  const std::string& name() const { return name_; }
  const std::string& data_type() const { return data_type_; }
  const std::string& description() const { return description_; }

 private:
  std::string name_;
  std::string data_type_;
  std::string description_;
};

// The nine result properties, in the order a schedule shows them.
extern const std::array<PropertySpec, 9> APARTMENT_PROPERTIES;

// {"basicDefaultValue": {"type", "status": "normal", "value"}}: -1.0 for the
// measures, -1 for integers, false for booleans, empty text otherwise. Archicad
// refuses a definition without one.
Json default_property_value(const std::string& type);

class PropertyDetail {
 public:
  PropertyDetail(std::string identifier, std::string group, std::string name, std::string kind, bool editable,
                 std::string value_type = {}, std::string collection_type = {}, bool expression_based = false)
      : identifier_(std::move(identifier)),
        group_(std::move(group)),
        name_(std::move(name)),
        kind_(std::move(kind)),
        editable_(editable),
        value_type_(std::move(value_type)),
        collection_type_(std::move(collection_type)),
        expression_based_(expression_based) {}
  const std::string& identifier() const { return identifier_; }
  const std::string& group() const { return group_; }
  const std::string& name() const { return name_; }
  const std::string& kind() const { return kind_; }
  bool editable() const { return editable_; }
  const std::string& value_type() const { return value_type_; }
  const std::string& collection_type() const { return collection_type_; }
  bool expression_based() const { return expression_based_; }

  // An expression-based property computes its own value.
  bool writable() const { return editable_ && !expression_based_; }
  // "Name  [String, Single, expression, read-only]"
  std::string describe() const;

 private:
  std::string identifier_;
  std::string group_;
  std::string name_;
  std::string kind_;
  bool editable_;
  std::string value_type_;
  std::string collection_type_;
  bool expression_based_;
};

// Every property of the project, built-in ones included, in Archicad's order.
std::vector<PropertyDetail> all_properties(ArchicadConnection& connection);

// Per identifier, the display values its enumeration accepts; keyed by the id
// each answer row carries, so a short or reordered answer mixes nothing up.
std::map<std::string, std::vector<std::string>> enum_values(ArchicadConnection& connection,
                                                            std::span<const std::string> identifiers);

// The run's group's properties, name to identifier.
std::map<std::string, std::string> existing_properties(ArchicadConnection& connection);

// The user-defined groups, name to identifier; empty groups included, which
// GetAllProperties does not show.
std::map<std::string, std::string> property_groups(ArchicadConnection& connection);

// The run's group's identifier, created only when missing.
std::string ensure_property_group(ArchicadConnection& connection);

// Creates the group's missing properties, available to every item the elements
// carry; existing ones are left as they are. Gives the group's properties.
std::map<std::string, std::string> init_properties(ArchicadConnection& connection, const ElementItems& items);

// Deletes the run's group's properties and every value written to them; gives their names, sorted.
std::vector<std::string> delete_properties(ArchicadConnection& connection);

}  // namespace quembra::archicad
