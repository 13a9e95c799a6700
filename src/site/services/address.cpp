/*
 * Turns a typed address into house numbers, street and locality, and matches a wanted number
 * against the house numbers of register entries. parse_address cleans the text, splits off the
 * leading numbers, divides the other words into street and locality, and expands the ranges. The
 * same house-number test decides where the street begins, whether a last word is a postcode and
 * what counts as a range, so changing it shifts all three.
 */
#include "site/services/address.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "core/text.hpp"
#include "site/services/address_text.hpp"

namespace quembra::site {
namespace {

constexpr std::string_view UNIT_WORDS[] = {"UNIT", "SHOP", "SUITE", "LEVEL", "APT", "APARTMENT"};

// Digits then an optional capital letter, from `at`; the end of the group or npos.
std::size_t number_group(std::string_view token, std::size_t at) {
  std::size_t i = at;
  while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
  // npos can never equal a token's size, so a caller comparing the two rejects a missing group
  // without a separate test.
  if (i == at) return std::string_view::npos;
  if (i < token.size() && token[i] >= 'A' && token[i] <= 'Z') ++i;
  return i;
}

// Both ends are included, and low is never above high, even when the range was typed backwards.
struct Range {
  long low;
  long high;
};

// The two digit groups of a range token, lower first.
std::optional<Range> range_of(std::string_view token) {
  const std::size_t dash = token.find('-');
  // The house-number test guarantees digits on both sides of the dash, so neither conversion below
  // gets an empty string.
  if (dash == std::string_view::npos || !is_house_number(token)) return std::nullopt;
  const std::string first = leading_digits(token);
  const std::string second = leading_digits(token.substr(dash + 1));
  // Nine digits fit even a 32-bit long, so std::stol cannot throw out of range.
  if (first.size() > 9 || second.size() > 9) return std::nullopt;
  const long a = std::stol(first), b = std::stol(second);
  return Range{std::min(a, b), std::max(a, b)};
}

// The text with whole words dropped, white space collapsed.
std::string without_words(std::string_view text, std::initializer_list<std::string_view> drop) {
  std::vector<std::string> kept;
  for (auto& word : words_of(text)) {
    if (std::find(drop.begin(), drop.end(), word) == drop.end()) kept.push_back(std::move(word));
  }
  return core::join(kept, " ");
}

// A last token of exactly four digits is an NSW postcode once some earlier token
// is not a house number: "10 12" keeps its 12, "12 SMITH ST 2000" loses its 2000.
std::string without_postcode(const std::string& text) {
  auto words = words_of(text);
  if (words.size() < 2 || words.back().size() != 4 || !all_digits(words.back())) return text;
  const bool has_other = std::any_of(words.begin(), words.end() - 1,
                                     [](const std::string& w) { return !is_house_number(w); });
  if (has_other) words.pop_back();
  return core::join(words, " ");
}

// UNIT 3 10 SMITH ST and UNIT 3/10 SMITH ST both become 10 SMITH ST: the unit's
// own word ends at a "/", so a greedy word does not swallow the street number.
std::string without_unit_prefix(const std::string& text) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string::npos) return text;
  const std::string_view first(text.data(), blank);
  if (std::find(std::begin(UNIT_WORDS), std::end(UNIT_WORDS), first) == std::end(UNIT_WORDS)) return text;
  std::size_t i = blank;
  while (i < text.size() && text[i] == ' ') ++i;
  const std::size_t word = i;
  while (i < text.size() && text[i] != ' ' && text[i] != '/') ++i;
  // A unit word with nothing after its own number, as in "UNIT 3", is left as typed.
  if (i == word || i == text.size()) return text;
  const bool slash = text[i] == '/';
  if (slash) ++i;
  const std::size_t after = i;
  while (i < text.size() && text[i] == ' ') ++i;
  if (!slash && i == after) return text;
  return text.substr(i);
}

// 5/212 SMITH ST becomes 212 SMITH ST.
std::string without_leading_unit(const std::string& text) {
  // The search stops at the first blank, so a slash further on is left alone. Only one unit goes:
  // "3/5/212" becomes "5/212".
  std::size_t i = 0;
  while (i < text.size() && text[i] != ' ' && text[i] != '/') ++i;
  if (i == 0 || i == text.size() || text[i] != '/') return text;
  return text.substr(i + 1);
}

// Compares the whole word, in lower case because the table is. A word without an entry comes back
// unchanged, in its original case.
std::string expanded_type(const std::string& word) {
  std::string lower = word;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [abbreviation, type] : STREET_TYPES) {
    if (lower == abbreviation) return std::string(type);
  }
  return word;
}

}  // namespace

AddressTokens split_address(const std::string& cleaned) {
  AddressTokens out;
  const auto tokens = words_of(cleaned);
  std::size_t n = 0;
  while (n < tokens.size() && is_house_number(tokens[n])) ++n;
  // Numbers alone would leave no street, so "10 12" gives number 10 and street 12. The n > 0 test
  // keeps empty input from claiming a token that is not there.
  if (n == tokens.size() && n > 0) n = 1;
  out.numbers.assign(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(n));
  out.street_words.assign(tokens.begin() + static_cast<std::ptrdiff_t>(n), tokens.end());
  return out;
}

bool is_house_number(std::string_view token) {
  const std::size_t first = number_group(token, 0);
  if (first == std::string_view::npos) return false;
  if (first == token.size()) return true;
  if (token[first] != '-') return false;
  // The second group must run to the end: in "212A-218B" it starts at 5 and ends at 9, the token's
  // size. "212-" and "1-2-3" both fail here.
  return number_group(token, first + 1) == token.size();
}

// The order matters. Upper case comes first because the dropped words and unit words are compared
// in capitals; the state goes before the postcode, so that in "12 SMITH ST 2000 NSW" the 2000 is
// last when it is looked for. The unit word goes before the leading unit, so "UNIT 2 5/212 SMITH
// ST" loses both.
std::string clean_address(std::string_view text) {
  std::string upper = core::ascii_upper(text);
  std::replace(upper.begin(), upper.end(), ',', ' ');
  std::string cleaned = core::collapse_whitespace(upper);
  cleaned = without_postcode(without_words(cleaned, {"NSW", "AUSTRALIA"}));
  cleaned = without_unit_prefix(cleaned);
  return without_leading_unit(cleaned);
}

// The street up to its last type word, the locality after it.
std::pair<std::string, std::string> street_and_locality(std::vector<std::string> words) {
  // Spelling out comes before the search, because TYPE_WORDS holds only full words and would not
  // find ST.
  for (auto& word : words) word = expanded_type(word);
  std::size_t end = words.size();
  // Searching from the back keeps a type word inside a name: PLAZA ST SAMPLEVILLE gives PLAZA
  // STREET and SAMPLEVILLE. Without a type word, end stays at the size and the locality is empty.
  for (std::size_t i = words.size(); i-- > 0;) {
    if (std::find(TYPE_WORDS.begin(), TYPE_WORDS.end(), words[i]) != TYPE_WORDS.end()) {
      end = i + 1;
      break;
    }
  }
  const std::vector<std::string> street(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(end));
  const std::vector<std::string> locality(words.begin() + static_cast<std::ptrdiff_t>(end), words.end());
  return {core::join(street, " "), core::join(locality, " ")};
}

ParsedAddress parse_address(std::string_view text) {
  const AddressTokens split = split_address(clean_address(text));
  // The message quotes the text as typed, not the cleaned form, so users recognise their own
  // input.
  if (split.numbers.empty() || split.street_words.empty()) {
    throw std::invalid_argument(
        fmt::format("Cannot parse address: \"{}\" -- use e.g. \"12 Example St, Sampleville NSW\"", text));
  }
  auto [street, locality] = street_and_locality(split.street_words);
  return ParsedAddress(expand_numbers(split.numbers), std::move(street), std::move(locality));
}

std::vector<std::string> expand_numbers(const std::vector<std::string>& tokens) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  const auto add = [&](std::string token) {
    // A number that was already added keeps its first place, so overlapping ranges and lists give
    // no duplicates.
    if (seen.insert(token).second) out.push_back(std::move(token));
  };
  for (const std::string& token : tokens) {
    if (const auto range = range_of(token)) {
      // 212-218 differs by 6, so it gives 212, 214, 216, 218 and then 212-218; 5-8 differs by 3
      // and gives 5, 6, 7, 8. Suffix letters do not reach the single numbers, only the range token
      // added after them.
      const long step = (range->high - range->low) % 2 == 0 ? 2 : 1;
      for (long n = range->low; n <= range->high; n += step) add(std::to_string(n));
    }
    add(token);
  }
  return out;
}

bool covers(std::string_view house_number, std::string_view want) {
  if (house_number.find('/') != std::string_view::npos) return false;
  // A wanted number with a letter or a dash must equal the whole entry; the list and range
  // matching below is for plain digits.
  if (!all_digits(want)) return house_number == want;
  std::string parts(house_number);
  std::replace(parts.begin(), parts.end(), ',', ' ');
  for (const auto& part : words_of(parts)) {
    if (part == want) return true;
    // A wanted 212 also accepts 212A, but not 2120 or 212AB: exactly one capital letter may
    // follow.
    if (part.size() == want.size() + 1 && part.back() >= 'A' && part.back() <= 'Z' &&
        std::string_view(part).substr(0, want.size()) == want) {
      return true;
    }
    // A longer number could overflow std::stol, and range_of accepts no end of more than nine
    // digits anyway.
    if (want.size() > 9) continue;
    if (const auto range = range_of(part)) {
      const long n = std::stol(std::string(want));
      // Ends of equal parity describe one side of the street: 212-218 covers 214 but not 215,
      // while 5-8 covers 6. Low minus high is never positive, so the remainder is 0 or -1 and only
      // the test against 0 is meaningful.
      const bool same_parity = (range->low - range->high) % 2 == 0;
      if (n >= range->low && n <= range->high && !(same_parity && (n - range->low) % 2 != 0)) return true;
    }
  }
  return false;
}

std::vector<std::string> anchors(std::string_view number) {
  const std::string n(number);
  if (n.size() >= 3) return {n + "%"};
  return {n + " %", n + "-%"};
}

}  // namespace quembra::site
