// Stand-ins for /dev/full and /dev/null made in a test's scratch folder: a
// writer that goes wrong then replaces the stand-in, never the machine's own
// device, which every other process relies on.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>

namespace quembra::test_devices {

inline constexpr unsigned FULL = 7;  // minor numbers of the memory devices
inline constexpr unsigned NULL_DEVICE = 3;

// A character device like /dev/full or /dev/null at `path`; false when this
// process may not make one (making a device takes root).
inline bool make(const std::filesystem::path& path, unsigned minor) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

}  // namespace quembra::test_devices
