// The pieces of a one-sheet SpreadsheetML package that every workbook of ours
// shares: escaping, cell elements, the fixed style fragments, the workbook,
// relationship and content-type parts, and the deflated zip archive.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace quembra::report {

inline constexpr std::string_view XML_DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
inline constexpr std::string_view MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// "&", "<" and ">" as entities; the attribute form also escapes the double quote.
std::string xml_text(std::string_view text);
std::string xml_attribute(std::string_view text);

// One finished `c` element. The number texts come already written, because the
// workbooks write their numbers in different forms.
std::string text_cell(std::string_view ref, std::size_t style, std::string_view text);
std::string number_cell(std::string_view ref, std::size_t style, std::string_view number);
std::string formula_cell(std::string_view ref, std::size_t style, std::string_view formula, std::string_view number);
std::string formula_text_cell(std::string_view ref, std::size_t style, std::string_view formula, std::string_view text);
// A cell with a look and no content.
std::string empty_cell(std::string_view ref, std::size_t style);

// One `font` element, Arial, family 2.
std::string font_element(int size, bool bold, bool italic, bool grey);

// One `xf` of cellXfs; `apply_font` is the caller's rule, the others follow the ids.
struct XfElement {
  int num_fmt_id = 0;
  std::size_t font_id = 0;
  int fill_id = 0;
  int border_id = 0;
  bool apply_font = true;
  std::string align{};
};
std::string xf_element(const XfElement& xf);

// The pair of fills every workbook reserves (none, gray125), without the `fills` wrapper.
inline constexpr std::string_view RESERVED_FILLS =
    "<fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>";
// `borders` (empty, thin grey box) through `cellStyles`'s neighbours: the fixed tail pieces.
std::string borders_part();
std::string cell_style_xfs_part();
std::string cell_styles_part();

// The workbook part naming its one sheet exactly as given (callers cut the name).
std::string workbook_part(std::string_view sheet_name);
std::string package_relationships();
std::string workbook_relationships();
std::string content_types();

struct PackagePart {
  std::string name;
  std::string content;
};

// Writes the zip archive, entries in the order given, each deflated, with a fixed
// time stamp so the same workbook gives the same bytes. Makes the destination's
// folder; throws WriteError on failure.
void write_package(const std::filesystem::path& destination, std::span<const PackagePart> parts);

}  // namespace quembra::report
