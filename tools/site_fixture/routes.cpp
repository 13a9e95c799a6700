/*
 * Works out the normal answer to a request from its path and the loaded data set. The path is
 * tried against the Overpass interpreters, the echo route, the ArcGIS layers and the other
 * services in turn, and a path none of them takes gets a 404. Overpass queries are split into
 * trimmed lines and compared with the data set's entries. Answering only reads the DataSet, which
 * is filled in its constructor.
 */
#include "routes.hpp"

#include "arcgis_layers.hpp"
#include "services.hpp"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace quembra::site_fixture {
namespace {

// Failing to open and failing to parse both surface as invalid_argument with the file's name, so a
// broken data set can be traced to one file.
nlohmann::json read_json(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::invalid_argument("site fixture: cannot read " + file.string());
  try {
    return nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& error) {
    throw std::invalid_argument("site fixture: " + file.string() + " is not JSON: " + error.what());
  }
}

int hex_value(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Decodes %2C as 2 * 16 + 12 = 44, a comma. A percent sign without two hex digits after it, as in
// 100% or %2, is kept as it stands rather than refused.
std::string decode_component(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string{text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1)};
}

// Every statement must be a substring of some line; order doesn't matter, and one line may satisfy
// several. An empty statement list matches any query.
bool matches(const nlohmann::json& statements, const std::vector<std::string>& lines) {
  for (const auto& statement : statements) {
    const std::string wanted = statement.get<std::string>();
    bool found = false;
    for (const auto& line : lines) found = found || line.find(wanted) != std::string::npos;
    if (!found) return false;
  }
  return true;
}

}  // namespace

DataSet::DataSet(const std::filesystem::path& folder) {
  if (!std::filesystem::is_directory(folder))
    throw std::invalid_argument("site fixture: no data set folder " + folder.string());
  // A file the folder lacks leaves its member at the empty default, so a data set may cover only
  // some services. A file that exists without its expected top-level key makes at() throw.
  if (std::filesystem::exists(folder / "overpass.json")) overpass_ = read_json(folder / "overpass.json").at("answers");
  if (std::filesystem::exists(folder / "arcgis.json")) arcgis_ = read_json(folder / "arcgis.json").at("layers");
  if (std::filesystem::exists(folder / "tfnsw.json")) tfnsw_ = read_json(folder / "tfnsw.json");
  if (std::filesystem::exists(folder / "aerial.jpg")) {
    std::ifstream in(folder / "aerial.jpg", std::ios::binary);
    aerial_jpeg_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
}

Pairs decode_form(std::string_view text) {
  Pairs out;
  while (!text.empty()) {
    const auto amp = text.find('&');
    // Splitting comes before decoding, so an encoded & or = stays inside its name or value. Only
    // the first = divides an item: a=b=c gives a and b=c. Empty items are skipped, and an item
    // without = gets an empty value.
    const std::string_view item = text.substr(0, amp);
    if (!item.empty()) {
      const auto eq = item.find('=');
      out.emplace_back(decode_component(item.substr(0, eq)),
                       eq == std::string_view::npos ? std::string{} : decode_component(item.substr(eq + 1)));
    }
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
  return out;
}

std::string overpass_query(const Incoming& incoming) {
  // The form is searched before the parameters, and the first "data" wins even if its value is
  // empty.
  for (const auto* pairs : {&incoming.form, &incoming.params})
    for (const auto& [name, value] : *pairs)
      if (name == "data") return value;
  return {};
}

nlohmann::ordered_json cut_short_answer(const std::string& remark, int count) {
  nlohmann::ordered_json answer = {
      {"version", 0.6}, {"generator", "site fixture"}, {"elements", nlohmann::json::array()}};
  // Ids count from 1 and each node lies 0.00001 degrees north of the last, so the third has id 3
  // and latitude -33.88998. A count of 0 leaves the elements array empty but present.
  for (int i = 0; i < count; ++i)
    answer["elements"].push_back({{"type", "node"}, {"id", i + 1}, {"lat", -33.89 + i * 1e-5}, {"lon", 151.20}});
  answer["remark"] = remark;
  return answer;
}

bool is_overpass_path(std::string_view path) {
  if (path == "/local/api/interpreter") return true;
  // 19 is the 3 characters of /m1 plus the 16 of /api/interpreter. Testing the length first also
  // makes reading path[2] valid.
  return path.size() == 19 && path.starts_with("/m") && path[2] >= '1' && path[2] <= '6' &&
         path.substr(3) == "/api/interpreter";
}

Answer answer(const Incoming& incoming, const DataSet& data, const ServiceScript& script) {
  if (is_overpass_path(incoming.path)) {
    std::vector<std::string> lines;
    std::istringstream query(overpass_query(incoming));
    for (std::string line; std::getline(query, line);)
      if (const std::string kept = trimmed(line); !kept.empty()) lines.push_back(kept);
    // The first match wins, so an entry with few statements hides a more specific one placed after
    // it. Statements are compared line by line, so one that spans a line break can't match.
    for (const auto& entry : data.overpass())
      if (matches(entry.at("statements"), lines)) return {.status = 200, .body = entry.at("answer").dump()};
    // An area where the data set maps nothing answers as Overpass does: no elements.
    return {.status = 200, .body = R"({"version":0.6,"generator":"site fixture","elements":[]})"};
  }
  if (incoming.path.starts_with("/t/")) {
    nlohmann::ordered_json echo = {{"method", incoming.method}, {"path", incoming.path}};
    echo["params"] = incoming.params;
    echo["form"] = incoming.form;
    return {.status = 200, .body = echo.dump()};
  }
  if (is_arcgis_query(incoming.path)) return arcgis_answer(incoming, data.arcgis());
  if (is_service_path(incoming.path)) return service_answer(incoming, data, script);
  return {.status = 404, .body = R"({"error":{"code":404,"message":"no such service in the site fixture"}})"};
}

}  // namespace quembra::site_fixture
