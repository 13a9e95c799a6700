/*
 * Keeps one JSON file per query, named by a hash of the query's exact bytes, so reader and writer
 * meet at the same path without an index. Reading checks the file's age before its contents, and
 * treats a missing, stale or malformed entry alike as a miss. Writing turns exceptions into false,
 * so the caller can go on with the answer it already holds.
 */
#include "site/http/answer_cache.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "io/json_depth.hpp"
#include "io/result_file.hpp"
#include "site/http/digest.hpp"

namespace quembra::site {

std::filesystem::path overpass_cache_dir() {
  const char* local = std::getenv("LOCALAPPDATA");
  std::filesystem::path root;
  if (local != nullptr && *local != '\0') {
    root = local;
  } else {
    const char* home = std::getenv("HOME");
    root = std::filesystem::path(home != nullptr ? home : ".") / ".quembra";
  }
  return root / "Quembra" / "cache" / "osm";
}

std::string cache_entry_name(std::string_view query) { return sha1_hex(query).substr(0, 16) + ".json"; }

std::optional<nlohmann::ordered_json> read_cache_entry(const std::filesystem::path& folder, std::string_view query,
                                                       std::optional<double> max_age_s) {
  const auto file = folder / cache_entry_name(query);
  std::error_code error;
  // The error_code overload reports a missing file without throwing.
  const auto modified = std::filesystem::last_write_time(file, error);
  if (error) return std::nullopt;
  if (max_age_s) {
    const auto age = std::chrono::duration<double>(std::filesystem::file_time_type::clock::now() - modified).count();
    // An entry exactly at the limit is stale, and a limit of 0 refuses even one written this
    // instant.
    if (age >= *max_age_s) return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  nlohmann::ordered_json value;
  try {
    value = io::read_json<nlohmann::ordered_json>(text);
  } catch (const io::JsonRefusal&) {
    return std::nullopt;  // read as a miss, like any damaged entry
  }
  if (!value.is_object()) return std::nullopt;
  return value;
}

bool write_cache_entry(const std::filesystem::path& folder, std::string_view query, std::string_view text) {
  try {
    io::write_result_file(folder / cache_entry_name(query), text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace quembra::site
