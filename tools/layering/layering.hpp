// The include rules of src/: which folder belongs to which subsystem, which
// subsystem may include which, and the few headers allowed across the grain.
// The table is plain text beside the check (allowed.txt), so a new arrow is a
// reviewed line there rather than an edit here.
#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quembra::layering {

struct TableError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One `#include "..."` of a file: its 1-based line and the path written.
struct Include {
  int line = 0;
  std::string header;
};

std::vector<Include> includes_in(std::string_view text);

class Table {
 public:
  // `name` only labels the errors: "allowed.txt:12: ...".
  static Table parse(std::string_view text, const std::string& name);
  static Table load(const std::string& path);

  // Empty when `source` (a path under src/) may include `header` (as written);
  // otherwise why not, e.g. "cli (subsystem 2) may not include site/x.hpp
  // (subsystem 4): 2 depends only on 1".
  std::string refusal(std::string_view source, std::string_view header) const;

  // Empty when the table places `source`; otherwise what to add to the table.
  std::string unplaced(std::string_view source) const;

 private:
  struct Allowance {
    std::string sources;  // a glob over paths under src/: `*` within a folder, `**` across folders
    std::string header;
  };

  enum class Kind { unknown, subsystem, platform, root };
  struct Place {
    Kind kind = Kind::unknown;
    std::string name;  // the top-level folder, or the root file
    int subsystem = 0;
  };

  Place place_of(std::string_view path) const;
  std::string label(const Place& place) const;
  std::string depends_text(int subsystem, std::string_view source, int target) const;

  std::map<std::string, int> subsystem_of_;
  std::map<int, std::set<int>> depends_;
  std::map<std::string, std::set<int>> platform_open_to_;
  std::map<std::string, std::set<std::string>> platform_on_;
  std::set<std::string> roots_;
  std::set<std::string> own_;
  std::vector<Allowance> allowances_;
};

// `*` matches within one folder, `**` across folders.
bool glob_matches(std::string_view glob, std::string_view path);

}  // namespace quembra::layering
