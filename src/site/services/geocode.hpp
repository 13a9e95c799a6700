// An NSW street address as typed, found in the NSW address register: where every
// site run starts and what locate sets the project's location from.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "site/services/address.hpp"
#include "site/services/arcgis.hpp"

namespace quembra::site {

// The register layer of address points.
std::string address_point(const ServiceSettings& settings);

class Geocode {
 public:
  Geocode(std::vector<Point2> points, std::vector<std::string> matched, std::string query);
  // Web Mercator metres, in the order first matched.
  const std::vector<Point2>& points() const { return points_; }
  // The mean of the points.
  const Point2& centre() const { return centre_; }
  // The register's address text of each point.
  const std::vector<std::string>& matched() const { return matched_; }
  // The text as the user typed it.
  const std::string& query() const { return query_; }
  std::vector<Point2> lonlat_points() const;

 private:
  std::vector<Point2> points_;
  Point2 centre_{};
  std::vector<std::string> matched_;
  std::string query_;
};

// One register query: the where clause, the out fields and the record cap.
using RegisterQuery =
    std::function<FeatureCollection(const std::string& where, const std::string& out_fields, int cap)>;

// The register's points for the typed text. Throws std::invalid_argument when it
// cannot be parsed or is not found (naming addresses nearby or elsewhere when it
// can), FetchError when a register query fails.
Geocode geocode(const Http& http, const std::string& text);
Geocode geocode(const RegisterQuery& query, const std::string& text);

// Up to `limit` official address texts for a partial input, the likeliest first;
// a failed query only answers fewer.
std::vector<std::string> suggest(const Http& http, const std::string& text, std::size_t limit = 8);
std::vector<std::string> suggest(const RegisterQuery& query, const std::string& text, std::size_t limit = 8);

}  // namespace quembra::site
