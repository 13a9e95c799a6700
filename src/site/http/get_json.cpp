/*
 * Fetches a URL and parses the body, turning a bad answer into a FetchError under the same label
 * as a failed request. The body is parsed after fetch has finished retrying, so malformed JSON or
 * an error member inside a 200 answer is not tried again.
 */
#include "site/http/get_json.hpp"

#include "core/text.hpp"
#include "core/utf8.hpp"
#include "io/json_depth.hpp"
#include "site/http/fetch_error.hpp"

namespace quembra::site {
namespace {

constexpr std::size_t SHOWN_BODY_BYTES = 60;
constexpr std::size_t SHOWN_ERROR_CHARS = 300;

}  // namespace

// Each type is tested by itself because the library's empty() is false for any number, boolean or
// string, even 0, false and "".
bool is_empty_value(const nlohmann::ordered_json& value) {
  if (value.is_null()) return true;
  if (value.is_boolean()) return !value.get<bool>();
  if (value.is_number()) return value == 0;
  if (value.is_string()) return value.get_ref<const std::string&>().empty();
  if (value.is_array() || value.is_object()) return value.empty();
  return false;
}

nlohmann::ordered_json json_body(std::string_view label, std::string_view body) {
  try {
    // The parser refuses ill-formed UTF-8 inside strings; outside them any
    // byte that is not JSON fails anyway.
    return io::read_json<nlohmann::ordered_json>(body);
  } catch (const io::JsonRefusal& refusal) {
    // The first two kinds carry their own explanation; not_json leaves the switch for the throw
    // below, which quotes the start of the body.
    switch (refusal.kind()) {
      case io::JsonRefusal::Kind::too_deep:
        throw FetchError(std::string{label}, "an answer " + std::string(refusal.what()));
      case io::JsonRefusal::Kind::trailing:
        throw FetchError(std::string{label}, "an answer in which " + std::string(refusal.what()));
      case io::JsonRefusal::Kind::not_json: break;
    }
    // The cut counts bytes and may split a UTF-8 character, so the piece is quoted as bytes.
    throw FetchError(std::string{label}, "not JSON (" + core::quoted_bytes(body.substr(0, SHOWN_BODY_BYTES)) + ")");
  }
}

nlohmann::ordered_json get_json(const Http& http, std::string_view url, const Params& params,
                                const JsonOptions& options) {
  // The label is taken before the parameters are added, which keeps their values out of the label.
  const std::string label = options.label.empty() ? std::string{url} : options.label;
  std::string full{url};
  if (!params.empty()) {
    full += '?';
    full += form_encode(params);
  }
  const std::string body = fetch(http, full,
                                 {.data = {},
                                  .headers = options.headers,
                                  .attempts = options.attempts,
                                  .timeout = options.timeout,
                                  .base_delay = FetchOptions{}.base_delay,
                                  .label = label});
  nlohmann::ordered_json value = json_body(label, body);
  if (value.is_object()) {
    const auto error = value.find("error");
    // An answer with "error": null or {} passes as good, while {"code": 400} is thrown as its JSON
    // text, cut to 300 code points.
    if (error != value.end() && !is_empty_value(*error))
      throw FetchError(
          label, core::first_code_points(error->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                                         SHOWN_ERROR_CHARS));
  }
  return value;
}

}  // namespace quembra::site
