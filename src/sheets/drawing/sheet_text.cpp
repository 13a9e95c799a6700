/*
 * Measures lettering and breaks it into lines before it is drawn. Box sizes come from
 * studies::lettering in paper millimetres and are turned into ground metres by the drawing's
 * scale, so text_corners can be compared with map geometry. Line breaking counts UTF-8 code
 * points, while cutting works on bytes, and prefix_bytes leads from one to the other. The inner
 * helpers return views into the caller's text, which must outlive them.
 */
#include "sheets/drawing/sheet_text.hpp"

#include "studies/drawing/placer.hpp"

#include <algorithm>
#include <cmath>

namespace quembra::sheets {

namespace {

constexpr double CREDIT_CHARACTER_WIDTH = 0.55;  // of the credit's height
constexpr std::size_t LEAST_CREDIT_LINE = 40;

// Bytes of the form 10xxxxxx follow a lead byte in UTF-8, so counting the others counts code
// points.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t code_points(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !continuation(c); }));
}

std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Running one step past the end pushes the last piece too; an empty text gives one empty part,
  // which words_of drops.
  for (std::size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == at) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::string_view w : split(text, ' '))
    if (!w.empty()) words.push_back(w);
  return words;
}

// The byte length of the first `count` code points of `text`.
std::size_t prefix_bytes(std::string_view text, std::size_t count) {
  // The lead byte of code point number `count` ends the prefix, so no character is cut in two: in
  // "aéb" a count of 2 gives 3 bytes.
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!continuation(text[i]) && seen++ == count) return i;
  return text.size();
}

}  // namespace

double text_width_mm(std::string_view text, double height_mm) { return studies::lettering(text, height_mm).width_mm; }

double text_width_m(const Drawing& drawing, std::string_view text, double height_mm) {
  return drawing.mm(text_width_mm(text, height_mm));
}

double text_height_m(const Drawing& drawing, std::string_view text, double height_mm) {
  return drawing.mm(studies::lettering(text, height_mm).height_mm);
}

std::array<Point2, 4> text_corners(const Drawing& drawing, const Text& t) {
  const double w = text_width_m(drawing, t.text, t.height_mm), h = text_height_m(drawing, t.text, t.height_mm);
  // Any justification but Left or Right is centred; vertically the box is centred on the anchor in
  // each case.
  const double left = t.justification == "Left" ? 0.0 : t.justification == "Right" ? -w : -w / 2.0;
  const double c = std::cos(t.angle_rad), s = std::sin(t.angle_rad);
  std::array<Point2, 4> out{};
  const std::array<std::pair<double, double>, 4> offsets{std::pair{left, -h / 2.0}, std::pair{left + w, -h / 2.0},
                                                         std::pair{left + w, h / 2.0}, std::pair{left, h / 2.0}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto [dx, dy] = offsets[i];
    out[i] = {t.at[0] + dx * c - dy * s, t.at[1] + dx * s + dy * c};
  }
  return out;
}

std::string wrapped(std::string_view label, std::size_t width) {
  std::vector<std::string> lines;
  for (std::string_view word : words_of(label)) {
    // The 1 is the joining blank: at width 8, "Bus" and "stop" make 3 + 1 + 4 and share a line.
    if (!lines.empty() && code_points(lines.back()) + 1 + code_points(word) <= width) {
      lines.back() += ' ';
      lines.back() += word;
    } else {
      lines.emplace_back(word);
    }
  }
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out;
}

std::vector<std::string> credit_lines(std::string_view credit, double width_mm) {
  // A width of 120 mm gives 120 / 1.1, so 109 characters; 30 mm gives 27 and falls back to 40. The
  // finite test comes before the cast, which is undefined for infinity or NaN.
  const double fit = std::floor(width_mm / (CREDIT_MM * CREDIT_CHARACTER_WIDTH));
  const std::size_t most = std::isfinite(fit) && fit > static_cast<double>(LEAST_CREDIT_LINE)
                               ? static_cast<std::size_t>(fit)
                               : LEAST_CREDIT_LINE;
  std::vector<std::string> lines;
  std::string current;
  for (std::string_view word : words_of(credit)) {
    if (!current.empty() && code_points(current) + 1 + code_points(word) <= most) {
      current += ' ';
      current += word;
      continue;
    }
    if (!current.empty()) lines.push_back(std::move(current));
    current.clear();
    // With 40 to a line, a word of 95 leaves two full lines, and its last 15 characters start a
    // line the next word may join.
    while (code_points(word) > most) {
      const std::size_t cut = prefix_bytes(word, most);
      lines.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
    }
    current = std::string(word);
  }
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

}  // namespace quembra::sheets
