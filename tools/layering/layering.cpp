/*
 * Checks quoted includes against a table of rules on which folder may include which. The table is
 * parsed from text into sets and maps, and any malformed line stops the parse with an error giving
 * its place. Each path is then sorted by its first folder, or by its name when it has none, and a
 * pair of source and header is tested against the rules in a fixed order. The answers are texts:
 * an empty one means there is nothing to report, any other is the message to show.
 */
#include "layering.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace quembra::layering {

namespace {

// Text from a # onwards is dropped, so a line holding only a comment gives no words, and the
// parser skips it like a blank one.
std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  std::istringstream in{std::string(line.substr(0, line.find('#')))};
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// At most two digits are taken, so the conversion below cannot overflow or throw, and each bad
// word ends in the same error with its place.
int number(const std::string& word, const std::string& where) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (word.empty() || word.size() > 2 || !std::all_of(word.begin(), word.end(), digit))
    throw TableError(where + ": \"" + word + "\" is not a subsystem number; write one such as 2");
  return std::stoi(word);
}

// "1", "1 and 2", "1, 2 and 3".
std::string listed(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
    out += items[i];
  }
  return out;
}

std::string listed(const std::set<int>& numbers) {
  std::vector<std::string> items;
  for (int n : numbers) items.push_back(std::to_string(n));
  return listed(items);
}

std::string folder_of(std::string_view path) {
  const auto slash = path.find('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(0, slash));
}

}  // namespace

bool glob_matches(std::string_view glob, std::string_view path) {
  if (glob.empty()) return path.empty();
  if (glob.starts_with("**")) {
    for (std::size_t i = 0; i <= path.size(); ++i)
      if (glob_matches(glob.substr(2), path.substr(i))) return true;
    return false;
  }
  if (glob.front() == '*') {
    for (std::size_t i = 0; i <= path.size(); ++i) {
      if (glob_matches(glob.substr(1), path.substr(i))) return true;
      // The slash itself is tried as the place where the rest begins, and the star goes no
      // further.
      if (i < path.size() && path[i] == '/') break;
    }
    return false;
  }
  return !path.empty() && glob.front() == path.front() && glob_matches(glob.substr(1), path.substr(1));
}

// A line-by-line scan, not a preprocessor: includes inside a comment block or a disabled section
// are reported as well. Spaces around the # and after the word are accepted; the angle-bracket
// form is skipped.
std::vector<Include> includes_in(std::string_view text) {
  std::vector<Include> out;
  int line_number = 0;
  for (std::size_t start = 0; start <= text.size();) {
    // Without a further newline the end is the text's size, and the next start then lies past it
    // and ends the loop.
    const auto end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    ++line_number;
    start = end + 1;
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] != '#') continue;
    line.remove_prefix(first + 1);
    // A line with nothing after the # would give npos here; the minimum turns that into removing
    // all that is left.
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (!line.starts_with("include")) continue;
    line.remove_prefix(7);
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (!line.starts_with('"')) continue;
    const auto close = line.find('"', 1);
    if (close == std::string_view::npos) continue;
    out.push_back(Include{line_number, std::string(line.substr(1, close - 1))});
  }
  return out;
}

Table Table::parse(std::string_view text, const std::string& name) {
  Table table;
  int line_number = 0;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    const std::string where = name + ":" + std::to_string(++line_number);
    const std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    // Called before a rule reads its words, so the indexing after it stays within the line.
    const auto need = [&](bool ok, const char* form) {
      if (!ok) throw TableError(where + ": a " + w[0] + " line reads \"" + form + "\"");
    };
    if (w[0] == "subsystem") {
      need(w.size() >= 3, "subsystem N FOLDER...");
      const int n = number(w[1], where);
      // A folder belongs to one subsystem. Naming it twice is an error even with the same number,
      // since the insertion fails either way.
      for (std::size_t i = 2; i < w.size(); ++i)
        if (!table.subsystem_of_.emplace(w[i], n).second)
          throw TableError(where + ": " + w[i] + " is already in subsystem " +
                           std::to_string(table.subsystem_of_[w[i]]));
    } else if (w[0] == "depends") {
      need(w.size() >= 4 && w[2] == "on", "depends N on M...");
      // Lines for the same number add up, and so do repeated platform and root lines.
      auto& on = table.depends_[number(w[1], where)];
      for (std::size_t i = 3; i < w.size(); ++i) on.insert(number(w[i], where));
    } else if (w[0] == "own") {
      need(w.size() == 2, "own FOLDER");
      table.own_.insert(w[1]);
    } else if (w[0] == "platform") {
      const auto open = std::find(w.begin(), w.end(), "open");
      // The shortest valid line has seven words, as in "platform a on b open to 1". The last two
      // tests ask for at least one folder before "open" and one number after "to".
      need(w.size() >= 7 && w[2] == "on" && open != w.end() && open + 1 != w.end() && *(open + 1) == "to" &&
               open - w.begin() > 3 && w.end() - open > 2,
           "platform FOLDER on FOLDER... open to N...");
      // Both maps get an entry for the folder here, so the lookups in refusal cannot fail for a
      // folder placed as a platform.
      auto& open_to = table.platform_open_to_[w[1]];
      for (auto it = open + 2; it != w.end(); ++it) open_to.insert(number(*it, where));
      table.platform_on_[w[1]].insert(w.begin() + 3, open);
    } else if (w[0] == "root") {
      need(w.size() >= 2, "root FILE...");
      table.roots_.insert(w.begin() + 1, w.end());
    } else if (w[0] == "allow") {
      need(w.size() == 3, "allow GLOB HEADER");
      table.allowances_.push_back({w[1], w[2]});
    } else {
      throw TableError(where + ": \"" + w[0] +
                       "\" is not a rule; a line starts with subsystem, depends, own, platform, root or allow");
    }
  }
  return table;
}

Table Table::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TableError("Cannot read the include table " + path + "; pass the path of allowed.txt");
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str(), path);
}

// Only the first folder counts, so a/b/c.hpp is placed by a. A path without a slash is looked up
// among the roots. A folder named both as subsystem and platform is taken as a subsystem.
Table::Place Table::place_of(std::string_view path) const {
  if (path.find('/') == std::string_view::npos)
    return roots_.contains(std::string(path)) ? Place{Kind::root, std::string(path)} : Place{};
  const std::string folder = folder_of(path);
  if (const auto it = subsystem_of_.find(folder); it != subsystem_of_.end())
    return Place{Kind::subsystem, folder, it->second};
  if (platform_open_to_.contains(folder)) return Place{Kind::platform, folder};
  return Place{};
}

std::string Table::label(const Place& place) const {
  switch (place.kind) {
    case Kind::subsystem: return "subsystem " + std::to_string(place.subsystem);
    case Kind::platform: return "platform layer";
    case Kind::root: return "composition root";
    case Kind::unknown: break;
  }
  return "in no part of the table";
}

std::string Table::depends_text(int subsystem, std::string_view source, int target) const {
  const auto it = depends_.find(subsystem);
  std::string out = std::to_string(subsystem) + (it == depends_.end() || it->second.empty()
                                                     ? " depends on nothing of ours"
                                                     : " depends only on " + listed(it->second));
  std::vector<std::string> headers;
  for (const Allowance& allowance : allowances_) {
    const Place place = place_of(allowance.header);
    if (place.kind == Kind::subsystem && place.subsystem == target && glob_matches(allowance.sources, source))
      headers.push_back(allowance.header);
  }
  if (!headers.empty()) out += ", and of " + std::to_string(target) + " on " + listed(headers) + " alone";
  return out;
}

std::string Table::unplaced(std::string_view source) const {
  if (place_of(source).kind != Kind::unknown) return {};
  if (source.find('/') == std::string_view::npos)
    return std::string(source) +
           " sits at the top of src/ but is not in the composition root; name it on the root line";
  return folder_of(source) + "/ is in no subsystem; give it one on a subsystem or platform line";
}

// The order of the tests carries the meaning. Allowances come first and override all the rest,
// then the unplaced and root cases, then the same folder, then platforms, and subsystem numbers
// last.
std::string Table::refusal(std::string_view source, std::string_view header) const {
  for (const Allowance& allowance : allowances_)
    if (glob_matches(allowance.sources, source) && glob_matches(allowance.header, header)) return {};
  const Place from = place_of(source);
  const Place to = place_of(header);
  if (from.kind == Kind::unknown || from.kind == Kind::root) return {};  // reported once per file, or free
  const std::string refused = from.name + " (" + label(from) + ") may not include " + std::string(header) + " (" +
                              label(to) + "): ";
  if (to.kind == Kind::unknown) return refused + "the table does not say where " + std::string(header) + " belongs";
  if (to.kind == Kind::root) {
    std::vector<std::string> includers;
    // The header is compared as plain text here, since the message is to name the sources listed
    // for exactly this file.
    for (const Allowance& allowance : allowances_)
      if (allowance.header == header) includers.push_back(allowance.sources);
    return refused +
           (includers.empty() ? "nothing includes the composition root" : "only " + listed(includers) + " include it");
  }
  // This must precede the test for own folders, so that such a folder can still include its own
  // headers.
  if (from.name == to.name) return {};
  // For a platform source its own list of folders decides, even when the target is a platform too;
  // the target's open list is not asked.
  if (from.kind == Kind::platform) {
    const std::set<std::string>& on = platform_on_.at(from.name);
    if (on.contains(to.name)) return {};
    return refused + "a platform layer includes only " + listed(std::vector<std::string>(on.begin(), on.end()));
  }
  if (to.kind == Kind::platform) {
    const std::set<int>& open_to = platform_open_to_.at(to.name);
    if (open_to.contains(from.subsystem)) return {};
    return refused + to.name + " is open only to " + listed(open_to);
  }
  if (from.subsystem == to.subsystem) {
    // Folders of one subsystem may include each other freely, except those marked as own.
    if (!own_.contains(to.name)) return {};
    return refused + "within " + std::to_string(from.subsystem) + " only " + to.name + " includes " + to.name + "/";
  }
  // Dependencies are not followed onwards: if 3 depends on 2 and 2 on 1, then 3 still needs 1 on
  // its own line.
  if (const auto it = depends_.find(from.subsystem); it != depends_.end() && it->second.contains(to.subsystem))
    return {};
  return refused + depends_text(from.subsystem, source, to.subsystem);
}

}  // namespace quembra::layering
