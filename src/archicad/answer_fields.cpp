/*
 * Looks up members of JSON answers without throwing on a wrong shape. The readers go through
 * member(), which yields a null pointer for a non-object or a missing key, and then test the type
 * before converting. The error readers add error_of(), which accepts an error only when it is an
 * object.
 */
#include "archicad/answer_fields.hpp"

#include "archicad/answer_text.hpp"

namespace quembra::archicad {

namespace {

// The pointer refers into `holder`, so it must not outlive it; the same goes for what list_in
// returns.
const Json* member(const Json& holder, std::string_view key) {
  if (!holder.is_object()) return nullptr;
  const auto it = holder.find(key);
  return it == holder.end() ? nullptr : &*it;
}

const Json* error_of(const Json& item) {
  const Json* error = member(item, "error");
  return error && error->is_object() ? error : nullptr;
}

}  // namespace

std::string guid_in(const Json& holder, std::string_view key) {
  const Json* ref = member(holder, key);
  return ref ? text_in(*ref, "guid") : std::string();
}

std::string text_in(const Json& holder, std::string_view key) {
  const Json* value = member(holder, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

bool flag_in(const Json& holder, std::string_view key, bool fallback) {
  const Json* value = member(holder, key);
  return value && value->is_boolean() ? value->get<bool>() : fallback;
}

const Json* list_in(const Json& holder, std::string_view key) {
  const Json* value = member(holder, key);
  return value && value->is_array() ? value : nullptr;
}

// Wider than error_of: {"error": null} counts here, yet error_message then gives its fallback and
// error_code "none".
bool holds_error(const Json& item) { return member(item, "error") != nullptr; }

std::string error_message(const Json& item, std::string_view fallback) {
  const Json* error = error_of(item);
  const Json* message = error ? member(*error, "message") : nullptr;
  if (!message || message->is_null()) return std::string(fallback);
  return message->is_string() ? message->get<std::string>() : answer_text(*message);
}

std::string error_code(const Json& item) {
  const Json* error = error_of(item);
  const Json* code = error ? member(*error, "code") : nullptr;
  if (!code || code->is_null()) return "none";
  // A numeric code such as 4001 becomes "4001" through answer_text.
  return code->is_string() ? code->get<std::string>() : answer_text(*code);
}

Json guid_ref(const std::string& guid) { return {{"guid", guid}}; }

}  // namespace quembra::archicad
