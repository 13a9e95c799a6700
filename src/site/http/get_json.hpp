// A JSON document from a service, with the refusals some servers send inside a
// 200 answer turned into failures.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "site/http/fetch.hpp"
#include "site/http/form.hpp"

namespace quembra::site {

struct JsonOptions {
  int attempts = 5;
  double timeout = 60.0;
  Headers headers{};
  std::string label{};  // the URL without its parameters when empty
};

// GET `url`, with "?" and the form-encoded params when there are any. Throws
// FetchError "<label> -> not JSON (<first 60 bytes>)" for a body that is not
// UTF-8 JSON, and "<label> -> <the member as JSON>" for an object whose "error"
// member is not empty (null, false, 0, "", [] and {} are empty).
nlohmann::ordered_json get_json(const Http& http, std::string_view url, const Params& params = {},
                                const JsonOptions& options = {});

// The body parsed as UTF-8 JSON, or FetchError "<label> -> not JSON (<first 60 bytes>)".
nlohmann::ordered_json json_body(std::string_view label, std::string_view body);

// Whether a value counts as an "error" member's absence.
bool is_empty_value(const nlohmann::ordered_json& value);

}  // namespace quembra::site
