// The normal answers of the fixture's services, from one data set folder.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quembra::site_fixture {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Incoming {
  std::string method;
  std::string path;
  Pairs params;
  Pairs form;
  bool key_matched = false;  // the Authorization header carried the expected key
};

struct Answer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
};

// The JSON files of a data set, read once when the fixture starts.
class DataSet {
 public:
  DataSet() = default;
  explicit DataSet(const std::filesystem::path& folder);

  // overpass.json: {"answers": [{"statements": [...], "answer": {...}}]}.
  const nlohmann::json& overpass() const { return overpass_; }
  // arcgis.json: {"layers": {"<layer path>": {"features": [...]}}}.
  const nlohmann::json& arcgis() const { return arcgis_; }
  // tfnsw.json: {"locations": [{"id": ..., "name": ..., "coord": [lat, lon]}]}.
  const nlohmann::json& tfnsw() const { return tfnsw_; }
  // aerial.jpg, the picture the imagery export sends; empty when the set has none.
  const std::string& aerial_jpeg() const { return aerial_jpeg_; }

 private:
  nlohmann::json overpass_ = nlohmann::json::array();
  nlohmann::json arcgis_ = nlohmann::json::object();
  nlohmann::json tfnsw_ = nlohmann::json::object();
  std::string aerial_jpeg_;
};

// What a test scripts beyond faults.
struct ServiceScript {
  int imagery_ceiling = -1;    // the widest picture the export sends; below 0 none
  bool small_refusal = false;  // refuse with a 200 under 1000 bytes instead of a 400
};

// Form or query text decoded in order ("+" as space, %XX as a byte).
Pairs decode_form(std::string_view text);

// The Overpass query a request carries (form field or parameter "data").
std::string overpass_query(const Incoming& incoming);

// An Overpass answer holding `count` invented nodes and a remark.
nlohmann::ordered_json cut_short_answer(const std::string& remark, int count);

// The normal answer of a route: the Overpass interpreters (/local/api/interpreter,
// /m1 to /m6) answer the first data set entry whose every statement occurs in
// one of the query's lines; the generic route /t/ echoes the request.
Answer answer(const Incoming& incoming, const DataSet& data, const ServiceScript& script = {});

// Whether a path belongs to an Overpass interpreter.
bool is_overpass_path(std::string_view path);

}  // namespace quembra::site_fixture
