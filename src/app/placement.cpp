/*
 * Reads and writes window geometries, lays a picture inside a frame and chooses which window to
 * cover. Parsing walks one position through the text from part to part, and a part that fails
 * leaves the later ones unread. The layout functions answer an empty placement for sizes they
 * cannot use, while a geometry that does not read throws.
 */
#include "app/placement.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::app {

namespace {

// Digits at `at`, moved past; none when there are none or they overflow.
std::optional<int> digits(std::string_view text, std::size_t& at) {
  // `from_chars` would accept a leading minus, so the first character is checked here;
  // "640x-400+0+0" is refused.
  if (at >= text.size() || text[at] < '0' || text[at] > '9') return std::nullopt;
  int value = 0;
  const char* begin = text.data() + at;
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
  if (error != std::errc{} || end == begin) return std::nullopt;
  at += static_cast<std::size_t>(end - begin);
  return value;
}

std::optional<int> signed_digits(std::string_view text, std::size_t& at) {
  if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return std::nullopt;
  const bool negative = text[at++] == '-';
  const auto value = digits(text, at);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

int whole(double value) { return static_cast<int>(std::nearbyint(value)); }  // half to even

}  // namespace

Placement Placement::parse(std::string_view text) {
  const std::string_view given = core::trimmed_view(text);
  std::size_t at = 0;
  const auto width = digits(given, at);
  // The comma steps past the "x" once it has matched, so `at` then stands on the height.
  const bool by = width && at < given.size() && given[at] == 'x' && (++at, true);
  const auto height = by ? digits(given, at) : std::nullopt;
  const auto x = height ? signed_digits(given, at) : std::nullopt;
  const auto y = x ? signed_digits(given, at) : std::nullopt;
  // Text left over after y fails as well. "640x400+120-8" reads as width 640, height 400, x 120
  // and y -8.
  if (!y || at != given.size()) throw std::invalid_argument("not a geometry: " + core::quoted(text));
  return {*x, *y, *width, *height};
}

std::string Placement::geometry() const { return fmt::format("{}x{}{:+d}{:+d}", width_, height_, x_, y_); }

Placement fitted(int picture_width, int picture_height, int frame_width, int frame_height) {
  if (picture_width <= 0 || picture_height <= 0 || frame_width <= 0 || frame_height <= 0) return {};
  // The smaller ratio keeps both sides inside: 400x300 in a 200x200 frame scales by 0.5 to
  // 200x150, placed at 0, 25.
  const double scale = std::min(static_cast<double>(frame_width) / picture_width,
                                static_cast<double>(frame_height) / picture_height);
  // A very thin picture could round to nothing; 1000x1 in 100x100 gives a height of 0.1, which is
  // held at 1.
  const int width = std::max(1, whole(picture_width * scale));
  const int height = std::max(1, whole(picture_height * scale));
  return {(frame_width - width) / 2, (frame_height - height) / 2, width, height};
}

Placement stretched(int, int, int frame_width, int frame_height) {
  if (frame_width <= 0 || frame_height <= 0) return {};
  return {0, 0, frame_width, frame_height};
}

std::optional<Found> pick(std::span<const Found> windows, std::string_view project) {
  const auto largest = [](std::span<const Found> among, const auto& wanted) -> std::optional<Found> {
    // Points into the caller's span; the window is copied out on return.
    const Found* best = nullptr;
    for (const Found& window : among)
      if (wanted(window) && (best == nullptr || window.client.area() > best->client.area())) best = &window;
    return best == nullptr ? std::nullopt : std::optional<Found>(*best);
  };
  const std::string name = ingest::case_fold(core::trimmed(project));
  if (!name.empty()) {
    const auto named = largest(
        windows, [&](const Found& window) { return ingest::case_fold(window.title).find(name) != std::string::npos; });
    if (named) return named;
  }
  return largest(windows, [](const Found&) { return true; });
}

}  // namespace quembra::app
