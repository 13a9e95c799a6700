/*
 * Looks up legend categories, parses their colours, and sorts zone codes, place names and roads by
 * ordered rules. The rule functions work on an upper-cased copy of their input, so case does not
 * matter there, and where several rules could apply the first match decides. The category ids they
 * return all stand in CATEGORIES and can be passed to category(), which throws for an unknown id;
 * a new id therefore needs a table entry too. Finding no category is a normal answer, given as
 * nothing. The only shared state is constant tables.
 */
#include "site/categories.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <fmt/format.h>

#include "core/text.hpp"

namespace quembra::site {
namespace {

// Works byte by byte, so the length is unchanged. The cast to unsigned char is needed because
// std::toupper is undefined for negative values, which a plain char may hold for non-ASCII bytes.
std::string upper(std::string_view text) {
  std::string out{text};
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

// Digits and the underscore count as part of a word; spaces, hyphens and apostrophes end one.
bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Where `word` first stands between word boundaries at or after `from`.
std::size_t find_whole_word(std::string_view text, std::string_view word, std::size_t from = 0) {
  // A hit inside a longer word is passed over and the search resumes one character on. In
  // "METROPOLIS METRO" the hit at 0 fails because P follows, and the one at 11 is returned.
  for (auto at = text.find(word, from); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const bool open = at == 0 || !is_word_char(text[at - 1]);
    const std::size_t end = at + word.size();
    const bool close = end == text.size() || !is_word_char(text[end]);
    if (open && close) return at;
  }
  // Callers compare this with std::string::npos, which has the same value.
  return std::string_view::npos;
}

bool starts(std::string_view code, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return code.starts_with(p); });
}

bool is_one_of(std::string_view code, std::initializer_list<std::string_view> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// By default a word matches anywhere, even inside another. Set whole for short words that turn up
// by chance: "MALL" is in "SMALL" and "SES" is in "HORSES". Words must be in upper case, as the
// text they are sought in is.
struct Keyword {
  std::string_view word;
  bool whole = false;
};

struct KeywordRule {
  std::string_view category;
  std::vector<Keyword> words;
};

// In the order tested: a nursing home is aged care before it is medical, a
// preschool child care before it is a school.
const std::vector<KeywordRule>& keyword_rules() {
  // Built once, on the first call, and shared afterwards. Moving a rule changes results:
  // "Community Health Centre" is medical only because that rule stands before community. The order
  // of words within one rule does not matter.
  static const std::vector<KeywordRule> rules = {
      {"childCare",
       {{"KINDERGARTEN"},
        {"PRESCHOOL"},
        {"PRE-SCHOOL"},
        {"CHILD CARE"},
        {"CHILDCARE"},
        {"EARLY LEARNING"},
        {"EARLY CHILDHOOD"},
        {"AGED CARE"},
        {"NURSING HOME"},
        {"RETIREMENT"},
        {"CONVALESCENT"}}},
      {"education", {{"SCHOOL"}, {"COLLEGE"}, {"TAFE"}, {"UNIVERSITY"}, {"GRAMMAR"}}},
      {"medical", {{"HOSPITAL"}, {"NURSING"}, {"MEDICAL"}, {"SURGERY"}, {"HEALTH"}, {"AMBULANCE"}, {"HOSPICE"}}},
      {"retail", {{"SHOPPING"}, {"PLAZA"}, {"MALL", true}, {"MARKETPLACE"}, {"METRO", true}, {"CENTRE POINT"}}},
      {"community", {{"CHURCH"},       {"CATHEDRAL"}, {"MOSQUE"},         {"MASJID"}, {"TEMPLE"},    {"SYNAGOGUE"},
                     {"LIBRARY"},      {"COMMUNITY"}, {"COUNCIL"},        {"CIVIC"},  {"TOWN HALL"}, {"POLICE"},
                     {"FIRE STATION"}, {"SES", true}, {"COURT HOUSE"},    {"MUSEUM"}, {"AQUATIC"},   {"LEISURE CENTRE"},
                     {"RSL", true},    {"BOWLING"},   {"SENIOR CITIZENS"}}},
  };
  return rules;
}

// No short form here is also a full form, so one replacement can never trigger another; keep that
// true when adding a pair.
constexpr std::pair<std::string_view, std::string_view> STREET_TYPES[] = {
    {"STREET", "ST"}, {"ROAD", "RD"},  {"AVENUE", "AVE"},    {"PARADE", "PDE"},    {"HIGHWAY", "HWY"}, {"DRIVE", "DR"},
    {"LANE", "LN"},   {"PLACE", "PL"}, {"CRESCENT", "CRES"}, {"BOULEVARD", "BVD"}, {"TERRACE", "TCE"}, {"COURT", "CT"},
};

// Holds both LANE and LN, so a name already shortened is still recognised.
constexpr std::string_view LANE_WORDS[] = {"LANE", "LN", "WALK", "PATH", "TRACK", "STEPS", "ARCADE", "CLOSE"};

// The -1 for any other character is what rgb tests for before it does arithmetic with the digits.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The reference points into the constant table, so it stays valid for the whole run. Ids are
// matched with case: "R2" is not "r2".
const Category& category(std::string_view id) {
  for (const Category& c : CATEGORIES)
    if (c.id() == id) return c;
  throw std::invalid_argument(
      fmt::format("{} is no legend category; the categories are those of CATEGORIES.", core::quoted(id)));
}

std::array<double, 3> rgb(std::string_view colour) {
  // A second view, so that skipping "#" leaves the original text for the error message.
  std::string_view hex = colour;
  while (hex.starts_with('#')) hex.remove_prefix(1);
  std::array<double, 3> channels{};
  const bool six = hex.size() == 6 && std::all_of(hex.begin(), hex.end(), [](char c) { return hex_digit(c) >= 0; });
  if (!six)
    throw std::invalid_argument(
        fmt::format("{} is not a colour; write it as \"#rrggbb\", such as \"#ff8000\".", core::quoted(colour)));
  // The check above guarantees six digits to index. For "#ff8000" the pairs are 255, 128 and 0,
  // giving 1.0, about 0.502 and 0.0.
  for (int i = 0; i < 3; ++i) channels[i] = (hex_digit(hex[2 * i]) * 16 + hex_digit(hex[2 * i + 1])) / 255.0;
  return channels;
}

std::optional<std::string> zone_to_category(std::optional<std::string_view> raw) {
  // No code becomes an empty text, which matches no test below and so ends as nothing.
  const std::string code = upper(raw.value_or(""));
  if (code.starts_with("R2")) return "r2";
  if (starts(code, {"R1", "R3"})) return "r3";
  if (code.starts_with("R4")) return "r4";
  if (code.starts_with("R5")) return "r2";
  // Whole codes are compared here, not prefixes as for the R zones: "B1" matches, while "B10"
  // falls through every test and gives nothing.
  if (is_one_of(code, {"B1", "B2", "E1"})) return "localCentre";
  if (is_one_of(code, {"B3", "E2", "E3"})) return "commercial";
  if (is_one_of(code, {"B4", "MU1", "B"})) return "mixedUse";
  if (starts(code, {"IN", "E4", "E5"})) return "industrial";
  if (code.starts_with("SP")) return "infrastructure";
  if (code.starts_with("RE")) return "openSpace";
  if (code.starts_with("W")) return "water";
  // Exactly a C and one digit, so "C2" is open space but "C10" and "CBD" are not.
  if (code.size() == 2 && code[0] == 'C' && std::isdigit(static_cast<unsigned char>(code[1]))) return "openSpace";
  if (code.starts_with("RU")) return "r2";
  return std::nullopt;
}

std::optional<std::string> zone_label(std::optional<std::string_view> raw) {
  const std::string code = upper(raw.value_or(""));
  if (code.starts_with("R2")) return "R2 LOW DENSITY RESIDENTIAL";
  if (code.starts_with("R3")) return "R3 MEDIUM DENSITY RESIDENTIAL";
  if (code.starts_with("R4")) return "R4 HIGH DENSITY RESIDENTIAL";
  if (code.starts_with("R1")) return "R1 GENERAL RESIDENTIAL";
  // Codes of two naming schemes share a label, so "B2" reads "E1 LOCAL CENTRE", just as "B4" below
  // reads as MU1.
  if (is_one_of(code, {"B2", "E1"})) return "E1 LOCAL CENTRE";
  if (is_one_of(code, {"B4", "MU1"})) return "MU1 MIXED USE";
  if (code.starts_with("SP")) return "SP2 INFRASTRUCTURE";
  if (code.starts_with("RE")) return "RE1 PUBLIC RECREATION";
  if (starts(code, {"E4", "IN"})) return "E4 GENERAL INDUSTRIAL";
  if (code.empty()) return std::nullopt;
  // A code without a long label comes back in upper case: "b1" gives "B1".
  return code;
}

std::optional<std::string> keyword_category(std::string_view name) {
  const std::string text = upper(name);
  // The rules form the outer loop, so an earlier rule wins even if a later rule's word stands
  // first in the name.
  for (const KeywordRule& rule : keyword_rules())
    for (const Keyword& k : rule.words)
      if (k.whole ? find_whole_word(text, k.word) != std::string::npos : text.find(k.word) != std::string::npos)
        return std::string{rule.category};
  return std::nullopt;
}

std::string short_street_name(std::string_view name) {
  std::string label = upper(name);
  // Each type is sought afresh in the label as changed so far, since a replacement shifts
  // positions. "Park Lane Place" becomes "PARK LN PL", while "Streeton Road" becomes "STREETON RD"
  // because STREET is not a whole word there.
  for (const auto& [full, short_form] : STREET_TYPES)
    if (const auto at = find_whole_word(label, full); at != std::string::npos)
      label.replace(at, full.size(), short_form);
  return label;
}

bool is_laneway(int hierarchy, std::optional<int> lanes, std::string_view name) {
  if (hierarchy >= 7) return true;
  const std::string text = upper(name);
  // Whole words only: "Mill Walk" is a lane whatever its lane count, but "Walker Street" is not
  // one by its name.
  for (const std::string_view word : LANE_WORDS)
    if (find_whole_word(text, word) != std::string::npos) return true;
  // An absent lane count compares unequal to 1, so an unknown count does not make a road a lane.
  return lanes == 1;
}

}  // namespace quembra::site
