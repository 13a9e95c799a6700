// The real readers the workbook tests open every file with: openpyxl for what
// the file says, LibreOffice for what a spreadsheet recalculates from it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quembra::report::testing {

// A fresh, empty folder for one test's files, removed by the destructor.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const noexcept { return path_; }
  std::filesystem::path operator/(const std::string& file) const { return path_ / file; }

 private:
  std::filesystem::path path_;
};

// openpyxl's reading of one workbook: entries, sheet names, widths, merges, cells.
nlohmann::json read_workbook(const std::filesystem::path& file);

// One LibreOffice run over all files (distinct file names), recalculating each;
// per file (keyed by its path text) the formulas checked, the mismatches and
// every formula's recalculated value.
// `exact` files must recalculate to their cached values, `six_digits` files
// (which cache six significant digits) to the same six digits.
// `what_if` maps files to cell edits typed into a copy ({"file": {"B15": 0.1}});
// the copy's recalculated formula values come keyed by the file and " edited".
nlohmann::json recalculate(const std::filesystem::path& workdir, const std::vector<std::filesystem::path>& exact,
                           const std::vector<std::filesystem::path>& six_digits = {},
                           const nlohmann::json& what_if = nlohmann::json::object());

}  // namespace quembra::report::testing
