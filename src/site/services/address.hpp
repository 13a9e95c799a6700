// Reading an NSW street address as typed: house numbers (ranges, lists, suffixes,
// units), the street with its type word spelt out, and the locality. Each quirk a
// naive reading gets wrong would draw a plausible sheet of the wrong site.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quembra::site {

// Abbreviations, looked up in lower case, with the type word each stands for.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 20> STREET_TYPES = {{
    {"st", "STREET"},     {"rd", "ROAD"},     {"ave", "AVENUE"},    {"av", "AVENUE"},      {"hwy", "HIGHWAY"},
    {"pde", "PARADE"},    {"dr", "DRIVE"},    {"ln", "LANE"},       {"pl", "PLACE"},       {"cres", "CRESCENT"},
    {"cr", "CRESCENT"},   {"ct", "COURT"},    {"bvd", "BOULEVARD"}, {"blvd", "BOULEVARD"}, {"tce", "TERRACE"},
    {"esp", "ESPLANADE"}, {"cct", "CIRCUIT"}, {"gr", "GROVE"},      {"cl", "CLOSE"},       {"wy", "WAY"},
}};

// The words that end a street name.
inline constexpr std::array<std::string_view, 24> TYPE_WORDS = {
    "STREET",   "ROAD",  "AVENUE",    "HIGHWAY", "PARADE",    "DRIVE",   "LANE",  "PLACE",
    "CRESCENT", "COURT", "BOULEVARD", "TERRACE", "ESPLANADE", "CIRCUIT", "GROVE", "CLOSE",
    "WAY",      "MALL",  "ROW",       "WALK",    "PLAZA",     "CIRCLE",  "RISE",  "SQUARE",
};

class ParsedAddress {
 public:
  ParsedAddress(std::vector<std::string> numbers, std::string street, std::string locality)
      : numbers_(std::move(numbers)), street_(std::move(street)), locality_(std::move(locality)) {}
  // House-number tokens after expansion, in order.
  const std::vector<std::string>& numbers() const { return numbers_; }
  // Upper case, type word spelt out: SMITH STREET.
  const std::string& street() const { return street_; }
  // Upper case; empty when none was typed after a type word.
  const std::string& locality() const { return locality_; }

 private:
  std::vector<std::string> numbers_;
  std::string street_;
  std::string locality_;
};

// Digits with an optional capital letter, optionally "-" and a second such group:
// 212, 212A, 212-218, 212A-218B.
bool is_house_number(std::string_view token);

// Upper case, commas as blanks, NSW, AUSTRALIA and the postcode dropped, then one
// unit prefix (UNIT 3, SHOP 2/) and a leading "5/" removed.
std::string clean_address(std::string_view text);

// The leading house-number tokens of cleaned text and the words after them; when
// every token is a number, the first is the number and the rest the street.
struct AddressTokens {
  std::vector<std::string> numbers;
  std::vector<std::string> street_words;
};
AddressTokens split_address(const std::string& cleaned);

// Abbreviations spelt out in every word (the locality's too); the street runs to
// the last type word, the locality is what follows. No type word: all street.
std::pair<std::string, std::string> street_and_locality(std::vector<std::string> words);

// Throws std::invalid_argument "Cannot parse address: ..." without a number or a
// street.
ParsedAddress parse_address(std::string_view text);

// Each range contributes every number from its lower to its higher end (by 2 when
// the ends differ by an even amount: one side of a street), then itself.
std::vector<std::string> expand_numbers(const std::vector<std::string>& tokens);

// Whether a register entry's house number (a number, range or list; a unit when it
// holds "/") covers the wanted number.
bool covers(std::string_view house_number, std::string_view want);

// The prefix patterns a number is searched under: "<n>%" from 3 characters, else
// "<n> %" and "<n>-%" (a bare "1%" matches a third of the register).
std::vector<std::string> anchors(std::string_view number);

}  // namespace quembra::site
