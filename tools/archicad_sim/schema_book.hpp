// The command schemas the simulator checks every request and answer against:
// Tapir's published set, and the ones written here for Archicad's own commands,
// the Quembra add-on's and the Tapir answers the published set leaves open.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quembra::archicad_sim {

enum class Family { Archicad, Tapir, Quembra };

class SchemaBook {
 public:
  // Throws SimulatorError naming the missing or malformed file.
  SchemaBook(const std::filesystem::path& tapir_dir, const std::filesystem::path& own_dir);
  ~SchemaBook();

  bool knows(Family family, const std::string& command) const;
  // Problems of `value` against the command's request or answer schema, each
  // "{path}: {problem}"; empty when it passes or no schema is given.
  std::vector<std::string> check_request(Family family, const std::string& command, const nlohmann::json& value);
  std::vector<std::string> check_answer(Family family, const std::string& command, const nlohmann::json& value);

 private:
  struct Compiled;
  std::vector<std::string> check(Family family, const std::string& command, bool answer, const nlohmann::json& value);
  const Compiled* compiled(Family family, const std::string& command, bool answer);

  nlohmann::json common_;
  // family, command -> (input scheme, output scheme)
  std::map<std::pair<Family, std::string>, std::pair<nlohmann::json, nlohmann::json>> schemes_;
  std::map<std::tuple<Family, std::string, bool>, std::unique_ptr<Compiled>> cache_;
  std::mutex mutex_;
};

}  // namespace quembra::archicad_sim
