// Why whole Zones refused a results write: locked layers, hotlinked modules,
// or, by elimination, locked elements. Best effort after a failed write.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archicad/connection.hpp"

namespace quembra::archicad {

class AccessDiagnosis {
 public:
  AccessDiagnosis(std::vector<std::string> locked_layers, std::vector<std::string> unlocked_layers,
                  std::vector<std::string> hotlink_sources)
      : locked_layers_(std::move(locked_layers)),
        unlocked_layers_(std::move(unlocked_layers)),
        hotlink_sources_(std::move(hotlink_sources)) {}
  const std::vector<std::string>& locked_layers() const { return locked_layers_; }
  const std::vector<std::string>& unlocked_layers() const { return unlocked_layers_; }
  // Module paths in tree order.
  const std::vector<std::string>& hotlink_sources() const { return hotlink_sources_; }
  // Advice lines for the first case that applies, possibly none.
  std::string describe() const;

 private:
  std::vector<std::string> locked_layers_;
  std::vector<std::string> unlocked_layers_;
  std::vector<std::string> hotlink_sources_;
};

// Hotlinks are walked no deeper than this below the top.
inline constexpr int HOTLINK_DEPTH = 8;

// Why the result properties are not available on these zones, naming the
// classification they lack or carry; empty when there are none or the
// classifications cannot be read. Never raises.
std::string diagnose_unavailable(ArchicadConnection& connection, std::span<const std::string> zones);

// None when there is nothing to diagnose or a query fails; never raises.
std::optional<AccessDiagnosis> diagnose_write_access(ArchicadConnection& connection,
                                                     std::span<const std::string> refused_zones);

}  // namespace quembra::archicad
