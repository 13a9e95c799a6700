/*
 * Turns byte counts and seconds into short text and times the stages of a run. Stopwatch reads a
 * monotonic clock, and said closes a lap and joins duration_text and size_text into one log line.
 * The functions are noexcept and an exception leaving one would end the process, so the text
 * builders catch a failed allocation themselves.
 */
#include "core/resources.hpp"

#include <chrono>
#include <cmath>
#include <new>

#include "core/text.hpp"

namespace quembra::core {

namespace {

// A steady clock is not moved by changes to the system time. Its zero point means nothing, so only
// differences are used.
double monotonic_seconds() noexcept {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string two_digits(long long value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

}  // namespace

std::string size_text(std::optional<std::uint64_t> bytes) noexcept {
  try {
    if (!bytes) return "unknown";
    // Ordered from largest to smallest, since the loop takes the first unit that fits: 1536 bytes
    // pass over GB and MB and read "1.5 kB".
    const struct {
      double size;
      const char* name;
    } units[] = {{1073741824.0, "GB"}, {1048576.0, "MB"}, {1024.0, "kB"}};
    const auto count = static_cast<double>(*bytes);
    for (const auto& unit : units) {
      if (count < unit.size) continue;
      const double value = count / unit.size;
      // One decimal is decided before rounding, so 9.96 GB reads "10.0 GB".
      return (value < 10.0 ? fixed(value, 1) : grouped(value, 0)) + " " + unit.name;
    }
    return std::to_string(*bytes) + " bytes";
  } catch (const std::bad_alloc&) {
    return "unknown";
  }
}

std::string duration_text(double seconds) noexcept {
  try {
    // Must come before the cast below, which is undefined for infinity or a value that is not a
    // number.
    if (!std::isfinite(seconds)) return fixed(seconds, 1) + " s";
    if (seconds < 10.0) return fixed(seconds, 1) + " s";
    // Rounded before the unit is chosen, so 59.7 becomes 60 and reads "1 min 00 s" rather than "60
    // s".
    const auto whole = static_cast<long long>(round_to(seconds, 0));
    if (whole < 60) return std::to_string(whole) + " s";
    if (whole < 3600) return std::to_string(whole / 60) + " min " + two_digits(whole % 60) + " s";
    return std::to_string(whole / 3600) + " h " + two_digits(whole / 60 % 60) + " min";
  } catch (const std::bad_alloc&) {
    return "unknown";
  }
}

Stopwatch::Stopwatch() noexcept : start_(monotonic_seconds()), last_(start_) {}

double Stopwatch::lap() noexcept {
  // One reading both ends this lap and starts the next, so no time falls between laps.
  const double now = monotonic_seconds();
  const double elapsed = now - last_;
  last_ = now;
  return elapsed;
}

double Stopwatch::total() const noexcept { return monotonic_seconds() - start_; }

std::string Stopwatch::said(std::string_view stage) noexcept {
  try {
    const std::string duration = duration_text(lap());
    return "  timing: " + std::string(stage) + " in " + duration + ", memory at most " + size_text(peak_memory_bytes());
  } catch (const std::bad_alloc&) {
    return "  timing: (no line)";
  }
}

}  // namespace quembra::core
