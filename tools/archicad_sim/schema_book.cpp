/*
 * Loads the command schemas at construction and validates requests and answers against them on
 * demand. The constructor merges the commands of several files into one map and their definitions
 * into one document, then loosens some of the published schemas; after that neither changes. A
 * check looks up the command, compiles its schema on first use, keeps the result in a cache by
 * family, command and direction, and turns the validator's errors into lines of text. The cache is
 * what still changes later, so check holds the mutex while it compiles and validates.
 */
#include "schema_book.hpp"

#include <fstream>
#include <sstream>

#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

#include "simulator.hpp"

namespace quembra::archicad_sim {

// present stays false for a command without a schema in the direction asked for. That absence is
// cached like a schema, and check then passes the value without validating it.
struct SchemaBook::Compiled {
  bool present = false;
  valijson::Schema schema;
};

namespace {

using nlohmann::json;

// A file that does not open and one that does not parse both come out as SimulatorError with the
// path in the message.
json read_json(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw SimulatorError("Cannot read the schema file " + path.string() +
                         ". Point --schemas at the folder holding Tapir's commands.json and common-schemas.json.");
  }
  try {
    return json::parse(in);
  } catch (const json::parse_error& e) {
    throw SimulatorError("The schema file " + path.string() + " is not JSON: " + e.what());
  }
}

// Departures real answers make from the published schemas; the client reads both forms.
void allow_observed_departures(json& common, std::map<std::pair<Family, std::string>, std::pair<json, json>>& schemes) {
  // at() and not []: a published set lacking one of the commands edited here throws
  // std::out_of_range, where [] would quietly add an empty entry.
  auto tapir = [&](const std::string& name) -> std::pair<json, json>& { return schemes.at({Family::Tapir, name}); };
  // Error rows among the details of elements that no longer exist.
  json& rows = tapir("GetDetailsOfElements").second["properties"]["detailsOfElements"]["items"];
  // The old row schema is copied into the oneOf before the assignment replaces it. A row passes
  // when exactly one of the two alternatives matches.
  rows = json{{"oneOf", json::array({rows, json{{"$ref", "#/ErrorItem"}}})}};
  // An empty execution result where a property is not available for the element.
  tapir("SetPropertyValuesOfElements").second["properties"]["executionResults"] = {
      {"type", "array"},
      {"items",
       {{"oneOf",
         json::array({json{{"$ref", "#/ExecutionResult"}}, json{{"type", "object"}, {"maxProperties", 0}}})}}}};
  // Classification entries unwrapped from their classificationId.
  common["ClassificationIdOrError"]["oneOf"].push_back(json{{"$ref", "#/ClassificationId"}});
  // Layer fields at the row's top or wrapped under layerAttribute.
  tapir("GetLayers").second["properties"]["layers"]["items"] = {
      {"oneOf", json::array({json{{"$ref", "#/LayerAttribute"}}, json{{"$ref", "#/ErrorItem"}},
                             json{{"type", "object"},
                                  {"properties", {{"layerAttribute", {{"$ref", "#/LayerAttribute"}}}}},
                                  {"additionalProperties", false},
                                  {"required", json::array({"layerAttribute"})}}})}};
  // A slab's holes come as polygonOutline, the member the schema lists; its
  // required list names polygonCoordinates, which it does not list.
  if (common.contains("Hole2D")) common["Hole2D"]["required"] = json::array({"polygonOutline"});
  // A property definition sent without isEditable.
  if (common.contains("PropertyDefinition")) {
    json& required = common["PropertyDefinition"]["required"];
    // Rebuilt rather than erased in place; the other required names keep their order.
    json kept = json::array();
    for (const auto& r : required)
      if (r != "isEditable") kept.push_back(r);
    required = kept;
  }
}

// Files merge in the order of the calls. A later file's scheme replaces an earlier one for the
// same family and command, and a scheme it leaves out keeps what was there, so an entry with just
// an outputScheme adds the answer to a command whose input is already known.
void add_commands(const json& groups, Family family, const std::filesystem::path& file,
                  std::map<std::pair<Family, std::string>, std::pair<json, json>>& schemes) {
  if (!groups.is_array())
    throw SimulatorError("The schema file " + file.string() + " is not a list of command groups.");
  for (const auto& group : groups) {
    for (const auto& command : group.value("commands", json::array())) {
      if (!command.contains("name") || !command["name"].is_string()) {
        throw SimulatorError("The schema file " + file.string() + " has a command without a name.");
      }
      // The lookup creates the entry, so a command listed with neither scheme is still known, with
      // both schemes null.
      auto& entry = schemes[{family, command["name"].get<std::string>()}];
      if (command.contains("inputScheme")) entry.first = command["inputScheme"];
      if (command.contains("outputScheme")) entry.second = command["outputScheme"];
    }
  }
}

// The parts are joined as they come, without the root: "<root>", "[walls]", "[0]" gives
// "#[walls][0]", and the root alone gives "#".
std::string path_text(const std::vector<std::string>& context) {
  std::string out;
  for (const auto& part : context) {
    if (part == "<root>") continue;
    out += part;
  }
  return out.empty() ? "#" : "#" + out;
}

}  // namespace

SchemaBook::SchemaBook(const std::filesystem::path& tapir_dir, const std::filesystem::path& own_dir) {
  common_ = read_json(tapir_dir / "common-schemas.json");
  if (!common_.is_object())
    throw SimulatorError("The schema file " + (tapir_dir / "common-schemas.json").string() +
                         " is not an object of definitions.");
  add_commands(read_json(tapir_dir / "commands.json"), Family::Tapir, tapir_dir / "commands.json", schemes_);
  add_commands(read_json(own_dir / "archicad.json"), Family::Archicad, own_dir / "archicad.json", schemes_);
  add_commands(read_json(own_dir / "quembra.json"), Family::Quembra, own_dir / "quembra.json", schemes_);
  // Answers the published set leaves open, written from what the client reads.
  add_commands(read_json(own_dir / "tapir-answers.json"), Family::Tapir, own_dir / "tapir-answers.json", schemes_);
  const json own_common = read_json(own_dir / "definitions.json");
  // A definition of our own replaces a published one of the same name.
  for (const auto& [name, schema] : own_common.items()) common_[name] = schema;
  // Last, because it edits the merged schemas: a file added after it could overwrite the loosened
  // answers.
  allow_observed_departures(common_, schemes_);
}

// Defined here because Compiled is complete only in this file, and the cache's unique_ptr needs
// the full type to delete it.
SchemaBook::~SchemaBook() = default;

// Reads without the mutex, which holds as long as nothing changes schemes_ after the constructor.
bool SchemaBook::knows(Family family, const std::string& command) const {
  return schemes_.count({family, command}) > 0;
}

// The caller holds mutex_, since a first use inserts into the cache. The pointer stays good for
// the book's lifetime: the cache erases nothing, and the unique_ptr keeps the Compiled in place.
// If compiling throws, nothing is cached and the next call tries again.
const SchemaBook::Compiled* SchemaBook::compiled(Family family, const std::string& command, bool answer) {
  auto key = std::make_tuple(family, command, answer);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second.get();
  auto out = std::make_unique<Compiled>();
  auto found = schemes_.find({family, command});
  if (found != schemes_.end()) {
    // A command published with no input takes none, as Archicad's own commands refuse members they do not take.
    static const json TAKES_NOTHING = {{"type", "object"}, {"additionalProperties", false}};
    const json& published = answer ? found->second.second : found->second.first;
    // Only a request falls back to taking nothing; an answer with no published scheme stays
    // unchecked.
    const json& scheme = !answer && published.is_null() ? TAKES_NOTHING : published;
    if (!scheme.is_null()) {
      // One document: the definitions at the top so "#/Name" resolves, the command's schema beside them.
      json doc = common_;
      // A keyword of the command's schema wins over a definition of the same name.
      for (const auto& [k, v] : scheme.items()) doc[k] = v;
      valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
      valijson::adapters::NlohmannJsonAdapter adapter(doc);
      parser.populateSchema(adapter, out->schema);
      out->present = true;
    }
  }
  return cache_.emplace(key, std::move(out)).first->second.get();
}

std::vector<std::string> SchemaBook::check(Family family, const std::string& command, bool answer, const json& value) {
  std::lock_guard lock(mutex_);
  const Compiled* c = compiled(family, command, answer);
  if (!c->present) return {};
  valijson::Validator validator;
  valijson::ValidationResults results;
  valijson::adapters::NlohmannJsonAdapter target(value);
  if (validator.validate(c->schema, target, &results)) return {};
  std::vector<std::string> out;
  valijson::ValidationResults::Error error;
  while (results.popError(error)) out.push_back(path_text(error.context) + ": " + error.description);
  return out;
}

std::vector<std::string> SchemaBook::check_request(Family family, const std::string& command, const json& value) {
  return check(family, command, false, value);
}

std::vector<std::string> SchemaBook::check_answer(Family family, const std::string& command, const json& value) {
  return check(family, command, true, value);
}

}  // namespace quembra::archicad_sim
