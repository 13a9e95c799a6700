// Stage timing and memory figures for diagnosing long runs after the fact: the last
// stage logged is the one under way, and a peak near the machine's memory points at
// the ray caster. Nothing here ever raises; what the platform will not say, or
// what there is no memory left to spell, is "unknown".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quembra::core {

// The most memory the process has held so far (the peak, since a stage has usually
// released its memory by the time its line is written), in bytes.
std::optional<std::uint64_t> peak_memory_bytes() noexcept;

// The machine's physical memory in bytes.
std::optional<std::uint64_t> physical_memory_bytes() noexcept;

// "2.1 GB", "245 MB", "1,536 GB", "1023 bytes"; "unknown" for no value.
std::string size_text(std::optional<std::uint64_t> bytes) noexcept;

// "0.4 s", "41 s", "3 min 12 s", "1 h 04 min".
std::string duration_text(double seconds) noexcept;

// Two readings of a monotonic clock: the start and the end of the last lap.
class Stopwatch {
 public:
  Stopwatch() noexcept;

  // Seconds since the last lap (or the start); opens the next lap.
  double lap() noexcept;
  // Seconds since the start; never reset.
  double total() const noexcept;
  // "  timing: {stage} in {duration}, memory at most {size}", closing a lap. One
  // form for every stage, so the lines align in a log and "timing:" finds them.
  std::string said(std::string_view stage) noexcept;

 private:
  double start_;
  double last_;
};

}  // namespace quembra::core
