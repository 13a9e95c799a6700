// Holds every `#include "..."` under a source tree against the include table and
// prints each wrong-way include as "src/file.cpp:LINE: why", one a line.
// Exit codes: 0 all keep to the table, 1 some do not, 2 the table or tree is unreadable.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "layering.hpp"

namespace fs = std::filesystem;

// Collects the source files first, then puts two questions to the table for a file: does it have a
// place, and may it include each header it names. Findings go to standard output; trouble that
// stops the check goes to standard error.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " SOURCE_TREE TABLE\n"
              << "  e.g. " << argv[0] << " src tools/layering/allowed.txt\n";
    return 2;
  }
  // Works on the text alone, without touching the disk. "./src/" becomes "src/", whose trailing
  // slash leaves filename() empty; that is why `shown` falls back to the parent path's name.
  const fs::path tree = fs::path(argv[1]).lexically_normal();
  try {
    const auto table = quembra::layering::Table::load(argv[2]);
    if (!fs::is_directory(tree)) {
      std::cerr << "The source tree " << tree.string() << " is not a folder; pass the path of src/\n";
      return 2;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(tree)) {
      const std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".cpp" || extension == ".hpp" || extension == ".h"))
        files.push_back(entry.path());
    }
    // Directory iteration has no fixed order, so without the sort the report could change from one
    // machine to the next.
    std::sort(files.begin(), files.end());
    // Named as from the tree's parent, "src/cli/entry.cpp", however the tree was given.
    const std::string shown = (tree.filename().empty() ? tree.parent_path().filename() : tree.filename()).string();
    std::size_t includes = 0;
    std::size_t refused = 0;
    for (const fs::path& file : files) {
      // The table speaks of paths under src/, so the tree's own folder is dropped:
      // "src/cli/entry.cpp" is asked about as "cli/entry.cpp", with forward slashes on every
      // platform.
      const std::string source = file.lexically_relative(tree).generic_string();
      if (const std::string why = table.unplaced(source); !why.empty()) {
        std::cout << shown << "/" << source << ": " << why << "\n";
        ++refused;
        // A file without a place counts as one refusal. Its includes are neither judged nor added
        // to `includes`, as there is no subsystem to judge them from.
        continue;
      }
      std::ifstream in(file, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      for (const auto& include : quembra::layering::includes_in(text.str())) {
        ++includes;
        if (const std::string why = table.refusal(source, include.header); !why.empty()) {
          std::cout << shown << "/" << source << ":" << include.line << ": " << why << "\n";
          ++refused;
        }
      }
    }
    if (refused > 0) {
      std::cout << refused << (refused == 1 ? " line breaks " : " lines break ") << "the include table " << argv[2]
                << "\n";
      return 1;
    }
    std::cout << "All " << includes << " includes of " << files.size() << " files keep to " << argv[2] << "\n";
    return 0;
  } catch (const quembra::layering::TableError& error) {
    std::cerr << error.what() << "\n";
    return 2;
  } catch (const fs::filesystem_error& error) {
    std::cerr << "Cannot walk " << tree.string() << ": " << error.what() << "\n";
    return 2;
  }
}
