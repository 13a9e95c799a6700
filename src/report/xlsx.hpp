// A workbook of one sheet: inline texts, numbers, formulas with their values as
// computed now, merges, column widths and a small set of cell looks. The
// workbook asks the spreadsheet to recalculate on opening, and the cached values
// keep previewers that never calculate correct.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quembra::report {

// One look of a cell.
struct Format {
  std::string number{};  // a number format code such as "0.00" or "0%"; empty is General
  int size = 11;         // font size in points
  bool bold = false;
  bool italic = false;
  bool grey = false;    // dark grey font, FF595959
  bool boxed = false;   // thin border on all four sides, FFBFBFBF
  bool shaded = false;  // pale solid fill FFFFF6D5: marks input cells
  std::string align{};  // horizontal alignment such as "center"; empty leaves it unset

  bool operator==(const Format&) const = default;
};

inline const Format PLAIN{};

// Column letters of a 1-based column, bijective base 26: 1 "A", 27 "AA", 703 "AAA";
// 0 or below gives empty text.
std::string column(int index);

// A formula's value as computed now: a number, or a text (an IF with no answer yet).
using CachedValue = std::variant<double, std::string>;

// The workbook being built; one owner, one thread. Rows and columns count from 1.
class Sheet {
 public:
  explicit Sheet(std::string name, std::vector<double> widths = {});

  const std::string& name() const noexcept { return name_; }
  const std::vector<double>& widths() const noexcept { return widths_; }
  // The looks in first-use order; a look's position is its style index, PLAIN is 0.
  const std::vector<Format>& formats() const noexcept { return formats_; }
  const std::vector<std::string>& merges() const noexcept { return merges_; }

  // The index of `look` in formats(), appended when no equal look is there yet.
  std::size_t style(const Format& look);

  // Putting a cell where one already is replaces it.
  void text(int row, int col, std::string_view value, const Format& look = PLAIN);
  void number(int row, int col, double value, const Format& look = PLAIN);
  void formula(int row, int col, std::string_view formula, const CachedValue& value, const Format& look = PLAIN);
  // A cell already written as its `c` element, for workbooks that write numbers
  // in a form of their own.
  void put(int row, int col, std::string cell_xml);
  // Records "{first}:{last}", both cell references such as A1.
  void merge(std::string_view first, std::string_view last);

  // The worksheet part.
  std::string xml() const;

 private:
  std::string name_;
  std::vector<double> widths_;
  std::vector<Format> formats_{PLAIN};
  std::map<int, std::map<int, std::string>> cells_;
  std::vector<std::string> merges_;
};

// A cell reference such as "B12"; refuses rows and columns below 1.
std::string cell_ref(int row, int col);

// The styles part made from the sheet's looks.
std::string styles_part(const Sheet& sheet);

// Writes the workbook, making the destination's folder and its parents; returns
// the destination. Throws WriteError when the file cannot be written.
std::filesystem::path write(const std::filesystem::path& destination, const Sheet& sheet);

}  // namespace quembra::report
