// Placed library objects (in the projects served, rooms exist only as placed
// label objects), where they stand, which part they use, and their GDL
// parameters, read for as many objects as asked since the lists are long.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archicad/connection.hpp"

namespace quembra::archicad {

// Longest parameter value shown; longer ones are cut to 57 characters and "...".
inline constexpr std::size_t SHOWN_VALUE_LIMIT = 60;

using Point3 = std::array<double, 3>;
using Parameter = std::pair<std::string, std::string>;  // name, shown value

class LibraryObject {
 public:
  LibraryObject(std::string guid, std::string library_part, Point3 origin, Point3 dimensions = {0.0, 0.0, 0.0},
                double angle = 0.0, std::optional<long long> storey_index = std::nullopt,
                std::optional<long long> layer_index = std::nullopt, std::vector<Parameter> parameters = {})
      : guid_(std::move(guid)),
        library_part_(std::move(library_part)),
        origin_(origin),
        dimensions_(dimensions),
        angle_(angle),
        storey_index_(storey_index),
        layer_index_(layer_index),
        parameters_(std::move(parameters)) {}

  const std::string& guid() const { return guid_; }
  const std::string& library_part() const { return library_part_; }
  const Point3& origin() const { return origin_; }          // project metres
  const Point3& dimensions() const { return dimensions_; }  // metres
  double angle() const { return angle_; }                   // radians, in plan
  const std::optional<long long>& storey_index() const { return storey_index_; }
  const std::optional<long long>& layer_index() const { return layer_index_; }
  const std::vector<Parameter>& parameters() const { return parameters_; }

  // The value of the first parameter whose name case-folds equal, or nothing.
  std::optional<std::string> parameter(std::string_view name) const;

  LibraryObject with_parameters(std::vector<Parameter> parameters) const;

 private:
  std::string guid_;
  std::string library_part_;
  Point3 origin_;
  Point3 dimensions_;
  double angle_;
  std::optional<long long> storey_index_;
  std::optional<long long> layer_index_;
  std::vector<Parameter> parameters_;
};

// Every placed Object; the first `with_parameters` of them carry their GDL parameters.
std::vector<LibraryObject> library_objects(ArchicadConnection& connection, std::size_t with_parameters = 0);

// The objects again, all carrying their GDL parameters.
std::vector<LibraryObject> gdl_parameters(ArchicadConnection& connection, const std::vector<LibraryObject>& objects);

// A parameter value as listings show it: "<array of {n}>", text as it is, other
// values as an answer renders; over 60 characters cut to 57 and "...".
std::string shown_value(const Json& value);

}  // namespace quembra::archicad
