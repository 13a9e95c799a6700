/*
 * Checks the workbook writer at two depths. The Sheet and styles tests compare generated XML text
 * directly, which pins order, numbering and escaping without touching the disk. The Write tests
 * save a sheet into a scratch folder and judge it by what openpyxl reads back, so they need a
 * working Python with that library. A sheet is filled first and turned into XML or a file
 * afterwards, and the style numbers in its cells point into the list that the sheet builds as
 * formats are used.
 */
#include "report/xlsx.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "report/write_error.hpp"
#include "workbook_readers.hpp"

namespace quembra::report {
namespace {

using testing::read_workbook;
using testing::ScratchFolder;

// There is no zero digit: 702 is 26 * 26 + 26, hence ZZ, and 703 is 676 + 26 + 1, hence AAA. Zero
// and negative indexes give empty text instead of throwing.
TEST(Column, LettersAreBijectiveBase26) {
  const std::pair<int, const char*> cases[] = {{1, "A"},    {26, "Z"},    {27, "AA"}, {52, "AZ"}, {53, "BA"},
                                               {702, "ZZ"}, {703, "AAA"}, {0, ""},    {-3, ""}};
  for (const auto& [index, letters] : cases) EXPECT_EQ(column(index), letters) << index;
}

// A style number is the format's position in formats(), where the plain look already holds slot 0.
// The first new look therefore gets 1, and asking again for an equal format returns the old number
// without growing the list.
TEST(Sheet, OneLookGetsOneStyleAndPlainStaysZero) {
  Sheet sheet("s");
  const Format bold{.bold = true};
  const Format grey{.size = 9, .grey = true};
  EXPECT_EQ(sheet.style(bold), 1u);
  EXPECT_EQ(sheet.style(grey), 2u);
  EXPECT_EQ(sheet.style(Format{.bold = true}), 1u);
  EXPECT_EQ(sheet.style(PLAIN), 0u);
  EXPECT_EQ(sheet.formats().size(), 3u);
  // Equal means every field equal: an alignment makes another look.
  EXPECT_EQ(sheet.style(Format{.bold = true, .align = "center"}), 3u);
}

// Cells go in out of order on purpose, since rows and the cells within them must come out
// ascending.
TEST(Sheet, WorksheetPartInRowAndColumnOrder) {
  Sheet sheet("s");
  sheet.number(3, 2, 0.85);
  sheet.text(1, 3, "late");
  sheet.number(3, 1, 12.0);
  sheet.text(1, 1, "replaced");
  // A second write to the same cell replaces both text and style, so "replaced" must be absent
  // from the XML.
  sheet.text(1, 1, "a < b & c", Format{.bold = true});
  // An empty string as the cached result still needs t="str" and an empty v element, which tells
  // it apart from a numeric result.
  sheet.formula(2, 1, "IF(A3>100,1,\"\")", std::string{});
  sheet.formula(2, 2, "A3*2", 24.0);
  // Cell numbers keep a decimal point or an exponent: 12.0 stays 12.0 and this one is written
  // 1e-05.
  sheet.number(4, 1, 1e-05);
  EXPECT_EQ(
      sheet.xml(),
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<sheetViews><sheetView workbookViewId=\"0\" showGridLines=\"0\"/></sheetViews><sheetData>"
      "<row r=\"1\"><c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">a &lt; b &amp; c</t></is></c>"
      "<c r=\"C1\" s=\"0\" t=\"inlineStr\"><is><t xml:space=\"preserve\">late</t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\" s=\"0\" t=\"str\"><f>IF(A3&gt;100,1,\"\")</f><v></v></c>"
      "<c r=\"B2\" s=\"0\"><f>A3*2</f><v>24.0</v></c></row>"
      "<row r=\"3\"><c r=\"A3\" s=\"0\"><v>12.0</v></c><c r=\"B3\" s=\"0\"><v>0.85</v></c></row>"
      "<row r=\"4\"><c r=\"A4\" s=\"0\"><v>1e-05</v></c></row>"
      "</sheetData></worksheet>\n");
}

TEST(Sheet, WidthsAndMergesOnlyWhenGiven) {
  // Widths are written in their shortest form, 32 and not 32.0, unlike the numbers in cells.
  Sheet sheet("s", {32, 18.5});
  sheet.merge("A1", "C1");
  sheet.merge("A3", "B4");
  const auto xml = sheet.xml();
  EXPECT_NE(xml.find("<cols><col min=\"1\" max=\"1\" width=\"32\" customWidth=\"1\"/>"
                     "<col min=\"2\" max=\"2\" width=\"18.5\" customWidth=\"1\"/></cols>"),
            std::string::npos);
  EXPECT_NE(xml.find("<mergeCells count=\"2\"><mergeCell ref=\"A1:C1\"/><mergeCell ref=\"A3:B4\"/></mergeCells>"),
            std::string::npos);
  const auto bare = Sheet("s").xml();
  EXPECT_EQ(bare.find("<cols>"), std::string::npos);
  EXPECT_EQ(bare.find("mergeCells"), std::string::npos);
}

// Rows and columns count from 1. For a formula it is the cached result that has to be finite; the
// text "1/0" is not what is refused here.
TEST(Sheet, RefusesCellsOutsideTheSheetAndNumbersThatAreNotFinite) {
  Sheet sheet("s");
  EXPECT_THROW(sheet.text(0, 1, "x"), std::invalid_argument);
  EXPECT_THROW(sheet.number(1, 0, 1.0), std::invalid_argument);
  EXPECT_THROW(sheet.number(1, 1, std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
  EXPECT_THROW(sheet.formula(1, 1, "1/0", std::numeric_limits<double>::infinity()), std::invalid_argument);
}

// Custom number formats are numbered from 164, in text order of their codes. "0%" precedes "0.00"
// because the percent sign sorts before the full stop, though it was added second.
TEST(Styles, FontsSortBySizeAndCodesByText) {
  Sheet sheet("s");
  sheet.style(Format{.number = "0.00", .size = 14});
  sheet.style(Format{.number = "0%", .size = 9, .italic = true});
  sheet.style(Format{.number = "0.000", .bold = true});
  const auto styles = styles_part(sheet);
  EXPECT_NE(styles.find("<numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"0%\"/>"
                        "<numFmt numFmtId=\"165\" formatCode=\"0.00\"/><numFmt numFmtId=\"166\" formatCode=\"0.000\"/>"
                        "</numFmts>"),
            std::string::npos);
  // Sizes 9, 11, 14 are fonts 0, 1 (plain), 2 (plain bold), 3, whatever the order added.
  EXPECT_NE(styles.find("<fonts count=\"4\"><font><i/><sz val=\"9\"/>"), std::string::npos);
  // The xf entries keep the order of the style numbers, because cells refer to them by position;
  // only the fonts and codes they point to are sorted. Style 1, size 14 with "0.00", thus points
  // to font 3 and format 165.
  EXPECT_NE(styles.find("<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
                        "<xf numFmtId=\"165\" fontId=\"3\""),
            std::string::npos);
  EXPECT_NE(styles.find("<xf numFmtId=\"164\" fontId=\"0\""), std::string::npos);
  EXPECT_NE(styles.find("<xf numFmtId=\"166\" fontId=\"2\""), std::string::npos);
  EXPECT_EQ(Sheet("plain").formats().size(), 1u);
  EXPECT_EQ(styles_part(Sheet("plain")).find("numFmts"), std::string::npos);
}

TEST(Write, OpenpyxlReadsBackEveryPart) {
  ScratchFolder folder("xlsx-write");
  Sheet sheet("A name of forty characters, quite long!", {32, 10});
  sheet.text(1, 1, "a < b & \"c\"", Format{.size = 14, .bold = true});
  sheet.text(2, 1, "note", Format{.size = 9, .italic = true, .grey = true});
  sheet.number(3, 2, 1234.5, Format{.number = "0.00\" m²\"", .boxed = true, .shaded = true});
  sheet.formula(4, 2, "B3*2", 2469.0, Format{.number = "0%", .align = "center"});
  sheet.formula(5, 2, "IF(B3>1E6,1,\"\")", std::string{});
  sheet.merge("A1", "C1");
  // Neither parent folder exists yet, so write has to create both.
  const auto file = folder / "nested/deeper/out.xlsx";
  EXPECT_EQ(write(file, sheet), file);

  const auto book = read_workbook(file);
  // Sheet names are cut to 31 characters, the limit in Excel, and here the cut falls inside
  // "quite".
  EXPECT_EQ(book["sheets"], nlohmann::json::array({"A name of forty characters, qui"}));
  // JSON arrays compare in order, so the sequence of the zip entries is checked along with their
  // names.
  EXPECT_EQ(book["entries"], nlohmann::json::parse(R"([["[Content_Types].xml", true], ["_rels/.rels", true],
      ["xl/workbook.xml", true], ["xl/_rels/workbook.xml.rels", true], ["xl/worksheets/sheet1.xml", true],
      ["xl/styles.xml", true]])"));
  EXPECT_EQ(book["widths"], nlohmann::json::parse(R"({"A": 32.0, "B": 10.0})"));
  EXPECT_EQ(book["merges"], nlohmann::json::array({"A1:C1"}));
  EXPECT_EQ(book["gridlines"], false);
  EXPECT_EQ(book["full_calc_on_load"], true);

  const auto& cells = book["cells"];
  EXPECT_EQ(cells["A1"]["value"], "a < b & \"c\"");
  EXPECT_EQ(cells["A1"]["size"], 14.0);
  EXPECT_EQ(cells["A1"]["bold"], true);
  EXPECT_EQ(cells["A1"]["font_name"], "Arial");
  EXPECT_EQ(cells["A2"]["italic"], true);
  EXPECT_EQ(cells["A2"]["font_colour"], "FF595959");
  EXPECT_EQ(cells["B3"]["value"], 1234.5);
  EXPECT_EQ(cells["B3"]["number_format"], "0.00\" m²\"");
  EXPECT_EQ(cells["B3"]["boxed"], true);
  EXPECT_EQ(cells["B3"]["fill"], "FFFFF6D5");
  EXPECT_EQ(cells["B4"]["formula"], "=B3*2");
  // This is the cached result given to formula(), 2 * 1234.5; openpyxl does not calculate.
  EXPECT_EQ(cells["B4"]["value"], 2469.0);
  EXPECT_EQ(cells["B4"]["number_format"], "0%");
  EXPECT_EQ(cells["B4"]["align"], "center");
  // B3 above is boxed and this cell is not, which shows that a border stays with its own style.
  EXPECT_EQ(cells["B4"]["boxed"], false);
  EXPECT_EQ(cells["B5"]["formula"], "=IF(B3>1E6,1,\"\")");
}

// XML 1.0 has no way to hold most control characters, even as references, so each is replaced by
// U+FFFD. Tab and newline are allowed and must survive.
TEST(Write, ControlCharactersXmlCannotCarryKeepTheWorkbookReadable) {
  ScratchFolder folder("xlsx-control");
  Sheet sheet("s");
  // The space after each hex escape matters: it ends the escape, which would otherwise swallow
  // following hex digits such as the "fe" of "feed".
  sheet.text(1, 1, "bell\x07 and form\x0c feed");
  sheet.text(2, 1, "tab\tand\nline");
  const auto cells = read_workbook(write(folder / "c.xlsx", sheet))["cells"];
  EXPECT_EQ(cells["A1"]["value"], "bell\uFFFD and form\uFFFD feed");
  EXPECT_EQ(cells["A2"]["value"], "tab\tand\nline");
}

TEST(Write, SheetNameKeepsWholeCharacters) {
  ScratchFolder folder("xlsx-name");
  // 30 ASCII letters and then two-byte letters: the cut falls after the first "é".
  const auto file = write(folder / "n.xlsx", Sheet(std::string(30, 'x') + "ééé & \""));
  // The kept "é" takes bytes 31 and 32, so a cut at 31 bytes would split it and leave invalid
  // UTF-8.
  EXPECT_EQ(read_workbook(file)["sheets"][0], std::string(30, 'x') + "é");
  const auto quoted = write(folder / "q.xlsx", Sheet("R&D \"north\""));
  EXPECT_EQ(read_workbook(quoted)["sheets"][0], "R&D \"north\"");
}

TEST(Write, FailureIsAWriteErrorNamingThePath) {
  ScratchFolder folder("xlsx-fail");
  // The temporary stream closes at the end of this statement, so the file exists before write
  // tries to use its path as a folder.
  std::ofstream(folder / "blocker") << "a file where a folder should be";
  const auto file = folder / "blocker" / "out.xlsx";
  try {
    write(file, Sheet("s"));
    FAIL() << "expected a WriteError";
  } catch (const WriteError& error) {
    EXPECT_EQ(error.path(), file);
    // Only the start of the message is fixed; the reason after the colon is left open.
    EXPECT_NE(std::string(error.what()).find("cannot write '" + file.string() + "': "), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace quembra::report
