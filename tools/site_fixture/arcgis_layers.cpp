/*
 * Answers ArcGIS layer queries from JSON held in memory, keeping no state between calls.
 * arcgis_answer finds the layer by its path, keeps the features that pass both the where clause
 * and the query geometry, cuts out the requested page and trims the attributes. tokens_of splits
 * the clause and where_matches judges it against one feature's attributes. Both of them, and
 * filter_of, throw on input they do not handle; arcgis_answer catches that and turns it into an
 * error object.
 */
#include "arcgis_layers.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quembra::site_fixture {
namespace {

using json = nlohmann::json;

// Stands in when a layer gives no page_size of its own. The page size is also the ceiling for
// resultRecordCount.
constexpr int DEFAULT_PAGE_SIZE = 2000;

// The kind keeps a quoted 'NULL' apart from the bare word NULL, since `value` holds the same
// characters for both.
struct Token {
  enum Kind { word, text, number, equals } kind;
  std::string value;
};

// Turns name = 'O''Brien' into the word name, an equals sign and the text O'Brien. Numbers keep
// their spelling and are not converted.
std::vector<Token> tokens_of(const std::string& where) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < where.size()) {
    const char c = where[i];
    // The character functions are undefined for negative values, which a plain char can hold for
    // non-ASCII bytes, hence the casts here and below.
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '=') {
      out.push_back({Token::equals, "="});
      ++i;
    } else if (c == '\'') {
      std::string literal;
      ++i;
      while (true) {
        if (i >= where.size()) throw std::invalid_argument("unterminated literal");
        if (where[i] == '\'') {
          // A doubled quote has to be looked for before the quote is taken as the end; otherwise
          // 'O''Brien' would stop after the O.
          if (i + 1 < where.size() && where[i + 1] == '\'') {
            literal += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        literal += where[i++];
      }
      out.push_back({Token::text, literal});
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') {
      // The scan starts one past the first character, so a minus sign is accepted only in front:
      // "1-2" gives the two numbers 1 and -2.
      std::size_t j = i + 1;
      while (j < where.size() && (std::isdigit(static_cast<unsigned char>(where[j])) || where[j] == '.')) ++j;
      out.push_back({Token::number, where.substr(i, j - i)});
      i = j;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t j = i + 1;
      while (j < where.size() && (std::isalnum(static_cast<unsigned char>(where[j])) || where[j] == '_')) ++j;
      out.push_back({Token::word, where.substr(i, j - i)});
      i = j;
    } else {
      throw std::invalid_argument(std::string("unexpected character ") + c);
    }
  }
  return out;
}

// `keyword` must be given in capitals, because only the token's side is raised. Comparing lengths
// first keeps keyword[i] within its string.
bool is_keyword(const Token& token, const char* keyword) {
  if (token.kind != Token::word || token.value.size() != std::char_traits<char>::length(keyword)) return false;
  for (std::size_t i = 0; i < token.value.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(token.value[i])) != keyword[i]) return false;
  }
  return true;
}

// SQL LIKE: % any run, _ one character.
bool like(std::string_view text, std::string_view pattern) {
  // row[i] says whether the pattern read so far matches exactly the first i characters of the
  // text. For "abc" against "a%", the row starts as 1000, becomes 0100 after "a" and 0111 after
  // "%"; the last cell is the answer. This takes text length times pattern length steps, with no
  // backtracking.
  std::vector<bool> row(text.size() + 1, false), next(text.size() + 1, false);
  row[0] = true;
  for (const char p : pattern) {
    std::fill(next.begin(), next.end(), false);
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (p == '%') {
        // % matches nothing more (row[i]) or swallows one more character (next[i - 1]), so `next`
        // must be filled from left to right.
        next[i] = row[i] || (i > 0 && next[i - 1]);
      } else if (i > 0 && row[i - 1] && (p == '_' || text[i - 1] == p)) {
        next[i] = true;
      }
    }
    row.swap(next);
  }
  return row[text.size()];
}

// A missing attribute and a null one both come back as nullopt, so where_matches treats them
// alike.
std::optional<std::string> attribute_text(const json& attributes, const std::string& name) {
  const auto it = attributes.find(name);
  if (it == attributes.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  // A number becomes its JSON text, so an attribute 7 equals both 7 and '7' in a clause.
  return it->dump();
}

// The first of several equal names wins. An absent parameter and an empty one both give an empty
// string; has_param tells them apart.
std::string param(const Incoming& incoming, std::string_view name) {
  for (const auto& [key, value] : incoming.params) {
    if (key == name) return value;
  }
  return {};
}

bool has_param(const Incoming& incoming, std::string_view name) {
  return std::any_of(incoming.params.begin(), incoming.params.end(), [&](const auto& p) { return p.first == name; });
}

Answer refusal(const std::string& message) {
  json body = {{"error", {{"code", 400}, {"message", "Unable to complete operation."}, {"details", {message}}}}};
  return {.status = 200, .body = body.dump()};
}

// Spherical Web Mercator metres back to degrees. R is half the width of the projected world, so x
// = R gives 180. For y = 0 the arctangent of 1 is a quarter of pi, which gives 90 - 90 = 0 degrees
// of latitude.
std::array<double, 2> lonlat_of(double x, double y) {
  constexpr double R = 20037508.342789244;
  return {x / R * 180.0, std::atan(std::exp(y / R * std::numbers::pi)) * 360.0 / std::numbers::pi - 90.0};
}

// Starts inside out, so the first point added sets all four sides. A box that never got a point
// overlaps nothing and holds nothing.
struct Box {
  double xmin = INFINITY, ymin = INFINITY, xmax = -INFINITY, ymax = -INFINITY;
  void add(double x, double y) {
    xmin = std::min(xmin, x), ymin = std::min(ymin, y), xmax = std::max(xmax, x), ymax = std::max(ymax, y);
  }
  // Edges count as inside, so boxes that merely touch overlap.
  bool overlaps(const Box& o) const { return xmin <= o.xmax && o.xmin <= xmax && ymin <= o.ymax && o.ymin <= ymax; }
  bool holds(double x, double y) const { return x >= xmin && x <= xmax && y >= ymin && y <= ymax; }
};

// Descends through nested arrays until one begins with two numbers, which is taken as a point;
// further numbers in it, such as a height, are ignored. This serves rings and paths alike: [[[151,
// -34], [152, -33]]] is reached two levels down.
void add_points(Box& box, const json& value) {
  if (!value.is_array()) return;
  if (value.size() >= 2 && value[0].is_number() && value[1].is_number()) {
    box.add(value[0].get<double>(), value[1].get<double>());
    return;
  }
  for (const auto& inner : value) add_points(box, inner);
}

// A geometry that is not an object gives the empty box, so such a feature is found only by a query
// without a geometry.
Box box_of(const json& geometry) {
  Box box;
  if (!geometry.is_object()) return box;
  if (geometry.contains("rings")) add_points(box, geometry["rings"]);
  if (geometry.contains("paths")) add_points(box, geometry["paths"]);
  if (geometry.contains("x") && geometry.contains("y"))
    box.add(geometry["x"].get<double>(), geometry["y"].get<double>());
  return box;
}

// Even-odd over every ring of the feature.
bool in_rings(const json& rings, double x, double y) {
  bool inside = false;
  for (const auto& ring : rings) {
    // j trails i by one and begins at the last corner, which closes the ring. For an empty ring
    // size() - 1 wraps round, but the loop body never runs.
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const double xi = ring[i][0], yi = ring[i][1], xj = ring[j][0], yj = ring[j][1];
      // Flips for each edge crossed by a ray going right from the point. The first test demands
      // ends on different sides of y, so yj - yi cannot be zero in the division. A point in a hole
      // crosses the outer ring and the hole's ring, flips twice and ends outside.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
  }
  return inside;
}

// The query's own geometry: a box, or points, in longitude and latitude.
struct Filter {
  // filter_of fills at most one of these two. With neither filled, the filter lets each feature
  // through.
  std::optional<Box> box;
  std::vector<std::array<double, 2>> points;
  bool matches(const json& geometry) const {
    if (!box && points.empty()) return true;
    const Box own = box_of(geometry);
    // Box is held against bounding box, not against the feature's outline.
    if (box) return own.overlaps(*box);
    for (const auto& p : points) {
      // The && binds tighter than the ?:, so the whole test picks the branch: rings are tested by
      // their outline, other shapes by their bounding box. One matching point is enough.
      if (geometry.is_object() && geometry.contains("rings") ? in_rings(geometry["rings"], p[0], p[1])
                                                             : own.holds(p[0], p[1]))
        return true;
    }
    return false;
  }
};

Filter filter_of(const Incoming& incoming) {
  Filter filter;
  if (!has_param(incoming, "geometry")) return filter;
  const json geometry = json::parse(param(incoming, "geometry"));
  const std::string type = param(incoming, "geometryType");
  // Only 3857 is converted; coordinates under another inSR, or none, are taken as degrees already.
  const bool mercator = param(incoming, "inSR") == "3857";
  const auto turn = [&](double x, double y) { return mercator ? lonlat_of(x, y) : std::array<double, 2>{x, y}; };
  if (type == "esriGeometryEnvelope") {
    // Adding the corners as points sorts them, so the order they come in does not matter. Two
    // corners suffice because longitude depends on x alone and latitude on y alone.
    Box box;
    const auto a = turn(geometry.at("xmin"), geometry.at("ymin"));
    const auto b = turn(geometry.at("xmax"), geometry.at("ymax"));
    box.add(a[0], a[1]);
    box.add(b[0], b[1]);
    filter.box = box;
  } else if (type == "esriGeometryPoint") {
    filter.points.push_back(turn(geometry.at("x"), geometry.at("y")));
  } else if (type == "esriGeometryMultipoint") {
    for (const auto& p : geometry.at("points")) filter.points.push_back(turn(p.at(0), p.at(1)));
  } else {
    throw std::invalid_argument("geometryType " + type + " is not served");
  }
  return filter;
}

// Names must match exactly, spaces included, and unknown ones are dropped without an error.
json only_fields(const json& attributes, const std::string& out_fields) {
  if (out_fields == "*" || out_fields.empty()) return attributes;
  json kept = json::object();
  std::size_t start = 0;
  // The <= gives the last name its turn: in "a,b" the second search finds no comma, is cut to 3,
  // yields "b" and sets start to 4, which ends the loop.
  while (start <= out_fields.size()) {
    const std::size_t comma = std::min(out_fields.find(',', start), out_fields.size());
    const std::string name = out_fields.substr(start, comma - start);
    if (attributes.contains(name)) kept[name] = attributes[name];
    start = comma + 1;
  }
  return kept;
}

}  // namespace

bool is_arcgis_query(std::string_view path) { return path.ends_with("/query"); }

bool where_matches(const std::string& where, const json& attributes) {
  const std::vector<Token> t = tokens_of(where);
  std::size_t i = 0;
  // A false condition does not end the reading. The rest of the clause is still parsed, so an
  // unsupported condition throws whatever the earlier ones gave.
  bool all = true;
  const auto need = [&](std::size_t n) {
    if (i + n > t.size()) throw std::invalid_argument("the clause ends early");
  };
  while (true) {
    // The shortest condition has three tokens, so t[i] to t[i + 2] exist below; the four-token
    // forms check for their last token themselves. An empty clause and a trailing AND fail here.
    need(3);
    if (t[i].kind == Token::number && t[i + 1].kind == Token::equals && t[i + 2].kind == Token::number) {
      // Compares spellings, so 1=1 holds but 1=1.0 does not.
      all = all && t[i].value == t[i + 2].value;
      i += 3;
    } else if (t[i].kind == Token::word && t[i + 1].kind == Token::equals &&
               (t[i + 2].kind == Token::text || t[i + 2].kind == Token::number)) {
      const auto value = attribute_text(attributes, t[i].value);
      all = all && value && *value == t[i + 2].value;
      i += 3;
    } else if (t[i].kind == Token::word && is_keyword(t[i + 1], "LIKE") && t[i + 2].kind == Token::text) {
      const auto value = attribute_text(attributes, t[i].value);
      all = all && value && like(*value, t[i + 2].value);
      i += 3;
    } else if (t[i].kind == Token::word && is_keyword(t[i + 1], "NOT") && i + 3 < t.size() &&
               is_keyword(t[i + 2], "LIKE") && t[i + 3].kind == Token::text) {
      const auto value = attribute_text(attributes, t[i].value);
      // As in SQL, a null attribute fails NOT LIKE as well as LIKE; it is not the plain opposite.
      all = all && value && !like(*value, t[i + 3].value);
      i += 4;
    } else if (t[i].kind == Token::word && is_keyword(t[i + 1], "IS") && is_keyword(t[i + 2], "NULL")) {
      all = all && !attribute_text(attributes, t[i].value);
      i += 3;
    } else if (t[i].kind == Token::word && is_keyword(t[i + 1], "IS") && i + 3 < t.size() &&
               is_keyword(t[i + 2], "NOT") && is_keyword(t[i + 3], "NULL")) {
      all = all && attribute_text(attributes, t[i].value).has_value();
      i += 4;
    } else {
      throw std::invalid_argument("a condition the fixture does not evaluate");
    }
    if (i == t.size()) return all;
    if (!is_keyword(t[i], "AND")) throw std::invalid_argument("conditions are joined by AND only");
    ++i;
  }
}

Answer arcgis_answer(const Incoming& incoming, const json& layers) {
  // Comes before the layer lookup, so f=geojson gets the 503 for an unknown layer too.
  if (param(incoming, "f") == "geojson") {
    return {.status = 503, .body = "<html><body>Service Unavailable</body></html>", .content_type = "text/html"};
  }
  // Expects a path that is_arcgis_query accepted, because the ending is cut off by length without
  // looking at it.
  const std::string layer_path = incoming.path.substr(0, incoming.path.size() - std::string_view("/query").size());
  const auto layer = layers.find(layer_path);
  if (layer == layers.end()) return refusal("no layer " + layer_path + " in the site fixture");
  if (param(incoming, "f") != "json" || param(incoming, "outSR") != "4326") {
    return refusal("the site fixture answers f=json with outSR=4326 only");
  }
  const int page_size = layer->value("page_size", DEFAULT_PAGE_SIZE);
  const int offset = has_param(incoming, "resultOffset") ? std::stoi(param(incoming, "resultOffset")) : 0;
  int count = page_size;
  if (has_param(incoming, "resultRecordCount"))
    count = std::min(count, std::stoi(param(incoming, "resultRecordCount")));
  const std::string out_fields = has_param(incoming, "outFields") ? param(incoming, "outFields") : "*";

  json features = json::array();
  bool more = false;
  // An endless layer ignores the where clause and the geometry and always reports more. With
  // offset 4000 and count 2000 it gives the ids 4000 to 5999, so a client's paging has to stop by
  // its own limit.
  if (layer->value("endless", false)) {
    for (int k = 0; k < count; ++k) {
      features.push_back({{"attributes", only_fields({{"objectid", offset + k}}, out_fields)},
                          {"geometry", {{"x", 151.2}, {"y", -33.9}}}});
    }
    more = true;
  } else {
    // Points into `layers`, which stays unchanged for the whole call; features outside the page
    // are never copied.
    std::vector<const json*> matched;
    try {
      const Filter filter = filter_of(incoming);
      const std::string where = has_param(incoming, "where") ? param(incoming, "where") : "1=1";
      for (const auto& feature : layer->at("features")) {
        const json& attributes = feature.contains("attributes") ? feature["attributes"] : json::object();
        const json& geometry = feature.contains("geometry") ? feature["geometry"] : json();
        if (where_matches(where, attributes) && filter.matches(geometry)) matched.push_back(&feature);
      }
    } catch (const std::exception& error) {
      return refusal(std::string("'") + param(incoming, "where") + "': " + error.what());
    }
    // An offset past the end is pulled back to the number of matches and gives an empty page.
    const auto begin = static_cast<std::size_t>(std::clamp(offset, 0, static_cast<int>(matched.size())));
    const std::size_t end = std::min(matched.size(), begin + static_cast<std::size_t>(std::max(count, 0)));
    for (std::size_t k = begin; k < end; ++k) {
      // A copy, because trimming the attributes in place would change the layer for later queries.
      json feature = *matched[k];
      feature["attributes"] = only_fields(feature.value("attributes", json::object()), out_fields);
      features.push_back(std::move(feature));
    }
    // More is reported only when the layer's own page size cut the answer. With 5 matches and a
    // page size of 2, offset 0 says more and offset 4 does not; a resultRecordCount of 1 never
    // does, since 1 is not 2.
    more = end < matched.size() && end - begin == static_cast<std::size_t>(page_size);
  }
  json body = {{"features", std::move(features)}};
  if (more) body["exceededTransferLimit"] = true;
  return {.status = 200, .body = body.dump()};
}

}  // namespace quembra::site_fixture
