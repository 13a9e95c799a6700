/*
 * Shortens street names and recognises lanes by whole-word matches against tables in capitals,
 * which is why both public functions raise the name to capitals first.
 */
#include "site/street_names.hpp"

#include <array>
#include <utility>
#include <vector>

namespace quembra::site {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> ABBREVIATIONS{{
    {"STREET", "ST"},
    {"ROAD", "RD"},
    {"AVENUE", "AVE"},
    {"PARADE", "PDE"},
    {"HIGHWAY", "HWY"},
    {"DRIVE", "DR"},
    {"LANE", "LN"},
    {"PLACE", "PL"},
    {"CRESCENT", "CRES"},
    {"BOULEVARD", "BVD"},
    {"TERRACE", "TCE"},
    {"COURT", "CT"},
}};

constexpr std::array<std::string_view, 8> LANE_WORDS{"LANE", "LN", "WALK", "PATH", "TRACK", "STEPS", "ARCADE", "CLOSE"};

constexpr int LANE_HIERARCHY = 7;

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool word_character(char c) {
  // A byte of 0x80 or more counts as part of a word, so a street type that touches a non-ASCII
  // UTF-8 letter is not matched.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Where `word` first stands as a whole word in `text`, or npos.
std::size_t whole_word(std::string_view text, std::string_view word) {
  // The search resumes one character on after a partial hit: in "BROADWAY ROAD", "ROAD" at 1 is
  // refused for the B before it, and 9 is returned.
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const bool starts = at == 0 || !word_character(text[at - 1]);
    const std::size_t end = at + word.size();
    const bool ends = end == text.size() || !word_character(text[end]);
    if (starts && ends) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::string short_street_name(std::string_view name) {
  std::string label = upper(name);
  // No short form is itself a full form in the table, so one replacement never sets off another.
  for (const auto& [full, brief] : ABBREVIATIONS) {
    const std::size_t at = whole_word(label, full);
    if (at != std::string::npos) label.replace(at, full.size(), brief);
  }
  return label;
}

bool is_laneway(int hierarchy, std::optional<int> lanes, std::string_view name) {
  if (hierarchy >= LANE_HIERARCHY) return true;
  const std::string words = upper(name);
  for (std::string_view word : LANE_WORDS)
    if (whole_word(words, word) != std::string::npos) return true;
  // An absent lane count is unequal to 1, so it makes no lane.
  return lanes == 1;
}

}  // namespace quembra::site
