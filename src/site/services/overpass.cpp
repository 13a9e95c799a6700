/*
 * Gets a complete Overpass answer from the cache, or from the first endpoint that gives one,
 * trying the endpoints in rounds with a pause between rounds. A failed or cut-short answer does
 * not end the search: the last failure is kept for the final error and the fullest partial answer
 * is set aside. When the rounds run out, an older cached answer is preferred to the partial one,
 * and an error is thrown when there is neither. Only complete answers are written to the cache.
 */
#include "site/services/overpass.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "core/utf8.hpp"
#include "core/utf8.hpp"
#include "io/json_depth.hpp"
#include "site/http/fetch_error.hpp"
#include "site/http/form.hpp"
#include "core/text.hpp"

namespace quembra::site {
namespace {

constexpr std::size_t SHOWN_REMARK_CHARS = 120;

std::size_t element_count(const nlohmann::ordered_json& answer) {
  const auto elements = answer.find("elements");
  return elements != answer.end() && elements->is_array() ? elements->size() : 0;
}

// Cached entries pass this test as well as fresh ones, so an entry that is missing, not an object
// or cut short counts as no entry.
bool complete(const std::optional<nlohmann::ordered_json>& answer) {
  return answer && answer->is_object() && !cut_short(*answer);
}

}  // namespace

// Overpass can report a failure inside a normal JSON answer, with a "remark" beside the elements
// it had found so far. The signs are matched in lower case, but the remark is returned in its own
// case; a remark without one of them is harmless.
std::optional<std::string> cut_short(const nlohmann::ordered_json& answer) {
  if (!answer.is_object()) return std::nullopt;
  const auto remark = answer.find("remark");
  if (remark == answer.end() || !remark->is_string()) return std::nullopt;
  const std::string text = core::ascii_lower(remark->get<std::string>());
  for (const char* sign : {"runtime error", "timed out", "out of memory", "timeout"})
    if (text.find(sign) != std::string::npos) return core::trimmed(remark->get<std::string>());
  return std::nullopt;
}

nlohmann::ordered_json overpass(const Http& http, std::string_view query, const OverpassOptions& options) {
  const std::filesystem::path cache = options.cache_dir ? *options.cache_dir : overpass_cache_dir();
  const Log& log = options.log;

  if (auto fresh = read_cache_entry(cache, query, options.max_age_s); complete(fresh)) return *fresh;

  const std::string body = form_encode({{"data", std::string{query}}});
  const std::vector<std::string> endpoints = http.settings().overpass_endpoints();
  // Stays as it is when the list of endpoints is empty, and then ends up in the final error.
  std::string last_failure = "no Overpass endpoint is set";
  std::optional<nlohmann::ordered_json> partial;
  std::size_t partial_count = 0;

  for (int r = 0; r < options.rounds; ++r) {
    if (r > 0) {
      // The pauses are 8 s, then 16 s, and 16 s from there on; the first round starts at once.
      const int wait = std::min(8 * r, 16);
      log(fmt::format("  OSM busy, waiting {}s before retry {}/{}", wait, r + 1, options.rounds));
      http.pause(wait);
    }
    for (const std::string& endpoint : endpoints) {
      std::string text;
      try {
        // One attempt without a delay, because the rounds do the retrying: a busy mirror is left
        // for the next one straight away.
        text = core::utf8_replacing(fetch(http, endpoint,
                                          {.data = body,
                                           .headers = {},
                                           .attempts = 1,
                                           .timeout = options.timeout,
                                           .base_delay = 0.0,
                                           .label = endpoint}));
      } catch (const FetchError& failure) {
        last_failure = failure.what();
        continue;
      }
      const auto start = text.find_first_not_of(" \t\r\n");
      // Catches an error page sent in place of data, which gets a plainer message than a parser
      // error would give.
      if (start == std::string::npos || text[start] != '{') {
        last_failure = FetchError(endpoint, "non-JSON response").what();
        continue;
      }
      nlohmann::ordered_json answer;
      try {
        answer = io::read_json<nlohmann::ordered_json>(text);
      } catch (const io::JsonRefusal& refusal) {
        const bool deep = refusal.kind() == io::JsonRefusal::Kind::too_deep;
        last_failure =
            FetchError(endpoint, (deep ? "an answer " : "unreadable JSON: ") + std::string(refusal.what())).what();
        continue;
      }
      if (!answer.is_object()) {
        last_failure = FetchError(endpoint, "not an Overpass answer").what();
        continue;
      }
      if (const auto remark = cut_short(answer)) {
        last_failure = FetchError(endpoint, "cut short: " + *remark).what();
        const std::size_t count = element_count(answer);
        // The count decides between partial answers; on a tie the earlier one stays.
        if (!partial || count > partial_count) {
          partial = answer;
          partial_count = count;
        }
        log(fmt::format("  OSM answered only in part ({} elements): {}", count,
                        core::first_code_points(*remark, SHOWN_REMARK_CHARS)));
        continue;
      }
      // Reached only after the checks above, so a partial answer cannot hide a complete one on
      // later runs.
      write_cache_entry(cache, query, text);
      return answer;
    }
  }

  // Asked for without a maximum age, unlike the first read: old but whole data is better here than
  // new data with gaps.
  if (auto stale = read_cache_entry(cache, query, std::nullopt); complete(stale)) {
    log("  OSM unavailable -- using cached data from an earlier run");
    return *stale;
  }
  if (partial) {
    log("  WARN: no complete OSM answer from any mirror; drawing from a partial one, so some of what OSM holds here is "
        "missing. Run again later.");
    return *partial;
  }
  throw FetchError("Overpass unavailable on every mirror: " + last_failure);
}

}  // namespace quembra::site
