/*
 * Searches and lists an ordered provenance by a plain scan; if a key was recorded twice, find
 * gives the first entry and keys_of lists both.
 */
#include "ingest/provenance.hpp"

#include <algorithm>

namespace quembra::ingest {

const ProvenanceValue* find(const Provenance& provenance, std::string_view key) {
  const auto found = std::find_if(provenance.begin(), provenance.end(),
                                  [&](const auto& entry) { return entry.first == key; });
  // Points into the caller's vector, so it is good only until that vector changes.
  return found == provenance.end() ? nullptr : &found->second;
}

std::vector<std::string> keys_of(const Provenance& provenance) {
  std::vector<std::string> keys;
  keys.reserve(provenance.size());
  for (const auto& entry : provenance) keys.push_back(entry.first);
  return keys;
}

}  // namespace quembra::ingest
