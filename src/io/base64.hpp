// Standard Base64 (RFC 4648, with padding), the form pictures travel in inside
// a JSON request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quembra::io {

std::string base64_encode(std::string_view bytes);

// The bytes, or none when the text is not padded standard Base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace quembra::io
