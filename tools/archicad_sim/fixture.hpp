// Loading a project fixture: the JSON documented in FIXTURE.md, checked whole
// before the simulator starts so that a bad entry is named, not met later.
#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

namespace quembra::archicad_sim {

// Throws SimulatorError "{file}: {entry}: {problem}".
nlohmann::ordered_json load_fixture(const std::filesystem::path& path);
void check_fixture(const nlohmann::ordered_json& fixture, const std::string& file);

}  // namespace quembra::archicad_sim
