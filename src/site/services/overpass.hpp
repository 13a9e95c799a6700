// OpenStreetMap through the Overpass API: the office's own interpreter first,
// then the public mirrors, with an answer cache that spares the volunteer
// servers and stands in when every one of them fails.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "site/http/answer_cache.hpp"
#include "site/http/fetch.hpp"
#include "site/http/log.hpp"

namespace quembra::site {

struct OverpassOptions {
  int rounds = 2;                                    // passes over the endpoint list
  double timeout = 40.0;                             // seconds, per endpoint try
  std::optional<std::filesystem::path> cache_dir{};  // overpass_cache_dir() when absent
  double max_age_s = CACHE_MAX_AGE_S;
  Log log{};
};

// The server's remark, trimmed, when the answer stopped early ("runtime
// error", "timed out", "out of memory" or "timeout" in any case); else nothing.
std::optional<std::string> cut_short(const nlohmann::ordered_json& answer);

// The answer to `query` as a JSON object: a fresh complete cache entry, else
// the first complete answer of an endpoint (cached), else a stale complete
// entry, else the fullest cut-short answer. Throws FetchError
// "Overpass unavailable on every mirror: <last failure>", or core::Stopped.
nlohmann::ordered_json overpass(const Http& http, std::string_view query, const OverpassOptions& options = {});

}  // namespace quembra::site
