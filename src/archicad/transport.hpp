// The one operation the connection needs of a carrier: one JSON request out,
// its decoded JSON answer back. The network, or a stand-in, implements it.
#pragma once

#include <nlohmann/json.hpp>

namespace quembra::archicad {

using Json = nlohmann::ordered_json;

class Transport {
 public:
  virtual ~Transport() = default;
  // Throws ArchicadError (or a kind of it) when no JSON answer comes back.
  virtual Json send(const Json& payload) = 0;
};

}  // namespace quembra::archicad
