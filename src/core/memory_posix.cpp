// The memory queries on POSIX systems; memory_windows.cpp answers them on Windows.
#include "core/resources.hpp"

#if !defined(_WIN32)

#include <sys/resource.h>
#include <unistd.h>

namespace quembra::core {

std::optional<std::uint64_t> peak_memory_bytes() noexcept {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0 || usage.ru_maxrss < 0) return std::nullopt;
#if defined(__APPLE__)
  // macOS reports bytes, every other system kilobytes.
  return static_cast<std::uint64_t>(usage.ru_maxrss);
#else
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024u;
#endif
}

std::optional<std::uint64_t> physical_memory_bytes() noexcept {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

}  // namespace quembra::core

#endif
