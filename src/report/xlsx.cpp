/*
 * Collects the cells, looks and merges of one sheet and turns them into the parts of a workbook
 * package. Cell calls register their look first and store finished XML that carries the look's
 * index, so the sheet part and the styles part agree only while looks keep their position. The
 * write function renders both parts from the same sheet, adds the fixed parts and passes them to
 * write_package. Cells, merges and looks have to be in place before that call.
 */
#include "report/xlsx.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <tuple>

#include "core/text.hpp"
#include "report/xlsx_package.hpp"
#include "core/utf8.hpp"

namespace quembra::report {

namespace {

// A cell's value element has no numeric form for NaN or infinity, so these are refused here, and
// the cell reference in the message shows where the value was headed.
std::string number_text(double value, std::string_view ref) {
  if (!std::isfinite(value)) {
    throw std::invalid_argument("a cell's number has to be finite, not " + core::real_text(value) + " (" +
                                std::string(ref) + ")");
  }
  return core::real_text(value);
}

using FontKey = std::tuple<int, bool, bool, bool>;

// Looks that differ only in border, fill, number code or alignment share one font. The order of
// the fields has to match how styles_part unpacks the key.
FontKey font_key(const Format& look) { return {look.size, look.bold, look.italic, look.grey}; }

}  // namespace

// Takes the last letter first and puts each further one in front. The minus 1 is there because no
// letter stands for zero: 28 gives 27 % 26 = 1, "B", then 27 / 26 = 1, "A", so "AB"; 26 gives "Z"
// and stops, as 25 / 26 is 0.
std::string column(int index) {
  std::string letters;
  while (index > 0) {
    const int digit = (index - 1) % 26;
    letters.insert(letters.begin(), static_cast<char>('A' + digit));
    index = (index - 1) / 26;
  }
  return letters;
}

std::string cell_ref(int row, int col) {
  if (row < 1 || col < 1) {
    throw std::invalid_argument("cell rows and columns count from 1, not row " + std::to_string(row) + ", column " +
                                std::to_string(col));
  }
  return column(col) + std::to_string(row);
}

Sheet::Sheet(std::string name, std::vector<double> widths) : name_(std::move(name)), widths_(std::move(widths)) {}

// Looks are only ever appended, never removed or reordered, since cells already stored hold their
// index as text. A look stays listed even when its cell is later replaced.
std::size_t Sheet::style(const Format& look) {
  const auto found = std::find(formats_.begin(), formats_.end(), look);
  if (found != formats_.end()) return static_cast<std::size_t>(found - formats_.begin());
  formats_.push_back(look);
  return formats_.size() - 1;
}

// The position given here decides where the cell is placed in the sheet, while the reference
// inside the XML is not compared with it, so a caller with its own XML has to keep the two the
// same.
void Sheet::put(int row, int col, std::string cell_xml) {
  cell_ref(row, col);  // refuses rows and columns below 1
  cells_[row][col] = std::move(cell_xml);
}

void Sheet::text(int row, int col, std::string_view value, const Format& look) {
  put(row, col, text_cell(cell_ref(row, col), style(look), value));
}

void Sheet::number(int row, int col, double value, const Format& look) {
  const auto ref = cell_ref(row, col);
  put(row, col, number_cell(ref, style(look), number_text(value, ref)));
}

void Sheet::formula(int row, int col, std::string_view formula, const CachedValue& value, const Format& look) {
  const auto ref = cell_ref(row, col);
  // The cached value picks the cell form: a number goes through the finite check, a text is marked
  // as a string result.
  const auto index = style(look);
  if (const auto* number = std::get_if<double>(&value)) {
    put(row, col, formula_cell(ref, index, formula, number_text(*number, ref)));
  } else {
    put(row, col, formula_text_cell(ref, index, formula, std::get<std::string>(value)));
  }
}

void Sheet::merge(std::string_view first, std::string_view last) {
  merges_.push_back(std::string(first) + ":" + std::string(last));
}

// The blocks follow the order the worksheet schema fixes: views, columns, data, merges. The nested
// maps give rows and cells in ascending order however they were put, and the column and merge
// blocks are left out when empty because the schema wants at least one entry in each.
std::string Sheet::xml() const {
  std::string out(XML_DECLARATION);
  out += "<worksheet xmlns=\"";
  out += MAIN_NS;
  out += "\"><sheetViews><sheetView workbookViewId=\"0\" showGridLines=\"0\"/></sheetViews>";
  if (!widths_.empty()) {
    out += "<cols>";
    for (std::size_t i = 0; i < widths_.size(); ++i) {
      const auto at = std::to_string(i + 1);
      out += "<col min=\"" + at + "\" max=\"" + at + "\" width=\"" + core::general(widths_[i]) +
             "\" customWidth=\"1\"/>";
    }
    out += "</cols>";
  }
  out += "<sheetData>";
  for (const auto& [row, cells] : cells_) {
    out += "<row r=\"" + std::to_string(row) + "\">";
    for (const auto& [col, cell] : cells) out += cell;
    out += "</row>";
  }
  out += "</sheetData>";
  if (!merges_.empty()) {
    out += "<mergeCells count=\"" + std::to_string(merges_.size()) + "\">";
    for (const auto& range : merges_) out += "<mergeCell ref=\"" + xml_attribute(range) + "\"/>";
    out += "</mergeCells>";
  }
  return out + "</worksheet>\n";
}

// Gathers the distinct number codes and fonts in sorted sets first, so that an id is simply a
// position in its set. Every look has been entered by the time the lookups run, so they always
// find their key.
std::string styles_part(const Sheet& sheet) {
  const auto& looks = sheet.formats();
  std::set<std::string> codes;
  std::set<FontKey> fonts;
  for (const auto& look : looks) {
    if (!look.number.empty()) codes.insert(look.number);
    fonts.insert(font_key(look));
  }
  // std::set orders UTF-8 texts bytewise, which is code-point order.
  const auto code_id = [&](const std::string& code) {
    // Ids below 164 belong to the built-in number formats. With the codes "0.00" and "0%", the
    // percent sign sorts before the point, so "0%" gets 164 and "0.00" gets 165.
    return 164 + static_cast<int>(std::distance(codes.begin(), codes.find(code)));
  };
  const auto font_id = [&](const Format& look) {
    return static_cast<std::size_t>(std::distance(fonts.begin(), fonts.find(font_key(look))));
  };

  std::string out(XML_DECLARATION);
  out += "<styleSheet xmlns=\"";
  out += MAIN_NS;
  out += "\">";
  if (!codes.empty()) {
    out += "<numFmts count=\"" + std::to_string(codes.size()) + "\">";
    for (const auto& code : codes) {
      out += "<numFmt numFmtId=\"" + std::to_string(code_id(code)) + "\" formatCode=\"" + xml_attribute(code) + "\"/>";
    }
    out += "</numFmts>";
  }
  out += "<fonts count=\"" + std::to_string(fonts.size()) + "\">";
  for (const auto& [size, bold, italic, grey] : fonts) out += font_element(size, bold, italic, grey);
  out += "</fonts><fills count=\"3\">";
  out += RESERVED_FILLS;
  out +=
      "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFF6D5\"/><bgColor indexed=\"64\"/>"
      "</patternFill></fill></fills>";
  out += borders_part() + cell_style_xfs_part();
  out += "<cellXfs count=\"" + std::to_string(looks.size()) + "\">";
  // One xf per look in the order of formats(), which makes a cell's style index point at its own
  // look. Fill 2 is the shaded one after the two reserved fills, and border 1 is the thin box.
  for (const auto& look : looks) {
    out += xf_element({.num_fmt_id = look.number.empty() ? 0 : code_id(look.number),
                       .font_id = font_id(look),
                       .fill_id = look.shaded ? 2 : 0,
                       .border_id = look.boxed ? 1 : 0,
                       .apply_font = true,
                       .align = look.align});
  }
  out += "</cellXfs>" + cell_styles_part() + "</styleSheet>\n";
  return out;
}

std::filesystem::path write(const std::filesystem::path& destination, const Sheet& sheet) {
  // The names have to match the paths in the content types and relationships. The sheet name is
  // cut to 31 code points because Excel allows no more than 31 characters.
  const PackagePart parts[] = {
      {"[Content_Types].xml", content_types()},
      {"_rels/.rels", package_relationships()},
      {"xl/workbook.xml", workbook_part(core::first_code_points(sheet.name(), 31))},
      {"xl/_rels/workbook.xml.rels", workbook_relationships()},
      {"xl/worksheets/sheet1.xml", sheet.xml()},
      // Made after every cell is put, so every look in use has its xf.
      {"xl/styles.xml", styles_part(sheet)},
  };
  write_package(destination, parts);
  return destination;
}

}  // namespace quembra::report
