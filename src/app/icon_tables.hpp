// Which picture each page, study, output and row label wears, the sizes icons come
// in and the names of every icon and face. The manifest the icon generator draws
// from and the window reads by.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace quembra::app {

constexpr std::array<int, 6> SIZES = {16, 20, 24, 32, 40, 48};
constexpr int DEFAULT_SIZE = 20;
// Sizes the application icon carries.
constexpr std::array<int, 5> APP_ICON_SIZES = {16, 24, 32, 48, 256};

bool is_icon_size(int size);

struct IconEntry {
  std::string_view text;
  std::string_view icon;
};

// Keys are the exact texts shown: page titles, study ticks, site-analysis toggles and
// row labels.
const std::vector<IconEntry>& BY_SECTION();
const std::vector<IconEntry>& BY_STUDY();
const std::vector<IconEntry>& BY_OUTPUT();
const std::vector<IconEntry>& BY_LABEL();

// The icon of that text in the table, or nothing.
std::optional<std::string_view> lookup(const std::vector<IconEntry>& table, std::string_view text);

// Every icon name, each drawn at every size of SIZES, and every face name.
const std::vector<std::string_view>& icon_names();
const std::vector<std::string_view>& face_names();

}  // namespace quembra::app
