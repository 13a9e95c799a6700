#include "app/studies.hpp"

#include <algorithm>

namespace quembra::app {

bool is_page(std::string_view title) { return std::find(PAGES.begin(), PAGES.end(), title) != PAGES.end(); }

}  // namespace quembra::app
