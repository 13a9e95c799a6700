// The Overpass answer cache: one file per query under the local (non-roaming)
// per-user folder, shared by every run of the user. It never causes a failure:
// an unreadable entry is absent and an unwritable folder only costs the caching.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quembra::site {

inline constexpr double CACHE_MAX_AGE_S = 2592000.0;  // 30 days

// $LOCALAPPDATA/Quembra/cache/osm when LOCALAPPDATA is set and not empty, else
// ~/.quembra/Quembra/cache/osm.
std::filesystem::path overpass_cache_dir();

// The first 16 lower-case hex digits of the SHA-1 of the query's UTF-8 bytes, then ".json".
std::string cache_entry_name(std::string_view query);

// The entry parsed, when it exists, is younger than `max_age_s` (any age when
// absent) and holds a JSON object; nothing otherwise.
std::optional<nlohmann::ordered_json> read_cache_entry(const std::filesystem::path& folder, std::string_view query,
                                                       std::optional<double> max_age_s);

// Writes the entry through a temporary file in the same folder renamed into
// place, so a torn or killed write never replaces the older entry. Creates the
// folder; answers false when anything fails.
bool write_cache_entry(const std::filesystem::path& folder, std::string_view query, std::string_view text);

}  // namespace quembra::site
