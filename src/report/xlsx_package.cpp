/*
 * Builds the XML pieces of a one-sheet workbook as strings and packs finished parts into a zip
 * archive. The builders keep no state, but their fixed pieces refer to one another by position:
 * relationship ids, style ids and part paths have to be changed together. Cell texts lose their
 * control characters before they are escaped. For the archive, write_package first has all bytes
 * made in memory and only then passes them on to be written to the destination.
 */
#include "report/xlsx_package.hpp"

#include <zip.h>

#include <memory>
#include <string>

#include "report/write_error.hpp"

namespace quembra::report {

namespace {

constexpr std::string_view REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view PKG_REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view CONTENT_TYPES_NS = "http://schemas.openxmlformats.org/package/2006/content-types";

// One pass over the input, so entities just written are not escaped again. Bytes of multi-byte
// UTF-8 characters match no case and are copied as they are. With quote off, a double quote falls
// through to the plain copy.
std::string escaped(std::string_view text, bool quote) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (quote) {
          out += "&quot;";
          break;
        }
        [[fallthrough]];
      default: out += ch;
    }
  }
  return out;
}

// An empty type leaves out the t attribute, which makes the cell numeric by default. The reference
// and type go in unescaped, so they must hold no markup characters.
std::string cell_open(std::string_view ref, std::size_t style, std::string_view type) {
  std::string out = "<c r=\"";
  out += ref;
  out += "\" s=\"" + std::to_string(style) + "\"";
  if (!type.empty()) {
    out += " t=\"";
    out += type;
    out += "\"";
  }
  return out + ">";
}

// Ids count from rId1 in the order given. workbook_part refers to its sheet as rId1, so the
// worksheet has to stay first in workbook_relationships.
std::string relationships(std::initializer_list<std::pair<std::string_view, std::string_view>> targets) {
  std::string out(XML_DECLARATION);
  out += "<Relationships xmlns=\"";
  out += PKG_REL_NS;
  out += "\">";
  int id = 0;
  for (const auto& [kind, target] : targets) {
    out += "<Relationship Id=\"rId" + std::to_string(++id) + "\" Type=\"";
    out += REL_NS;
    out += "/";
    out += kind;
    out += "\" Target=\"";
    out += target;
    out += "\"/>";
  }
  return out + "</Relationships>\n";
}

// XML cannot carry most control characters at all, and readers disagree on
// decoding the _xHHHH_ escape in inline strings, so each becomes U+FFFD: the
// workbook stays readable and the reader sees that a character was there.
std::string cell_string(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    // Tab, LF and CR are the control characters below 0x20 that XML 1.0 allows. The comparison
    // uses the unsigned byte, since a signed char would make UTF-8 bytes from 0x80 up negative and
    // replace them too.
    if ((byte < 0x20 && ch != '\t' && ch != '\n' && ch != '\r')) {
      out += "\xEF\xBF\xBD";
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

std::string xml_text(std::string_view text) { return escaped(text, false); }
std::string xml_attribute(std::string_view text) { return escaped(text, true); }

// The text sits in the cell itself, so the package needs no shared strings part. The preserve
// attribute keeps leading and trailing blanks.
std::string text_cell(std::string_view ref, std::size_t style, std::string_view text) {
  return cell_open(ref, style, "inlineStr") + "<is><t xml:space=\"preserve\">" + xml_text(cell_string(text)) +
         "</t></is></c>";
}

std::string number_cell(std::string_view ref, std::size_t style, std::string_view number) {
  return cell_open(ref, style, "") + "<v>" + std::string(number) + "</v></c>";
}

// The formula is escaped because comparisons are common in it: IF(A1<5,1,0) is stored as
// IF(A1&lt;5,1,0). It is written as given, and the file format expects it without a leading equals
// sign.
std::string formula_cell(std::string_view ref, std::size_t style, std::string_view formula, std::string_view number) {
  return cell_open(ref, style, "") + "<f>" + xml_text(formula) + "</f><v>" + std::string(number) + "</v></c>";
}

// The str type marks the cached value as a formula's text result; without it the value would be
// taken for a number.
std::string formula_text_cell(std::string_view ref, std::size_t style, std::string_view formula,
                              std::string_view text) {
  return cell_open(ref, style, "str") + "<f>" + xml_text(formula) + "</f><v>" + xml_text(cell_string(text)) +
         "</v></c>";
}

std::string empty_cell(std::string_view ref, std::size_t style) {
  std::string out = cell_open(ref, style, "");
  out.pop_back();  // the element closes itself
  return out += "/>";
}

std::string font_element(int size, bool bold, bool italic, bool grey) {
  std::string out = "<font>";
  if (bold) out += "<b/>";
  if (italic) out += "<i/>";
  out += "<sz val=\"" + std::to_string(size) + "\"/>";
  if (grey) out += "<color rgb=\"FF595959\"/>";
  return out + "<name val=\"Arial\"/><family val=\"2\"/></font>";
}

// Each apply flag is written only when its id is not 0, so number format 164 with fill 0 gets
// applyNumberFormat but no applyFill. xfId 0 points at the single entry of cell_style_xfs_part.
std::string xf_element(const XfElement& xf) {
  std::string out = "<xf numFmtId=\"" + std::to_string(xf.num_fmt_id) + "\" fontId=\"" + std::to_string(xf.font_id) +
                    "\" fillId=\"" + std::to_string(xf.fill_id) + "\" borderId=\"" + std::to_string(xf.border_id) +
                    "\" xfId=\"0\"";
  if (xf.num_fmt_id != 0) out += " applyNumberFormat=\"1\"";
  if (xf.apply_font) out += " applyFont=\"1\"";
  if (xf.fill_id != 0) out += " applyFill=\"1\"";
  if (xf.border_id != 0) out += " applyBorder=\"1\"";
  if (xf.align.empty()) return out + "/>";
  return out + " applyAlignment=\"1\"><alignment horizontal=\"" + xml_attribute(xf.align) + "\"/></xf>";
}

// Border 0 is empty and border 1 is the box, the two ids that looks use. The schema fixes the
// order of the sides, with the diagonal last.
std::string borders_part() {
  std::string out = "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border><border>";
  for (const std::string_view side : {"left", "right", "top", "bottom"}) {
    out += "<";
    out += side;
    out += " style=\"thin\"><color rgb=\"FFBFBFBF\"/></";
    out += side;
    out += ">";
  }
  out += "<diagonal/></border></borders>";
  return out;
}

std::string cell_style_xfs_part() {
  return "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
}

std::string cell_styles_part() {
  return "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";
}

// The r:id has to name the worksheet entry of workbook_relationships. fullCalcOnLoad makes the
// spreadsheet compute the formulas afresh on opening instead of relying on the cached values.
std::string workbook_part(std::string_view sheet_name) {
  std::string out(XML_DECLARATION);
  out += "<workbook xmlns=\"";
  out += MAIN_NS;
  out += "\" xmlns:r=\"";
  out += REL_NS;
  out += "\"><sheets><sheet name=\"" + xml_attribute(sheet_name) +
         "\" sheetId=\"1\" r:id=\"rId1\"/></sheets><calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/></workbook>\n";
  return out;
}

std::string package_relationships() { return relationships({{"officeDocument", "xl/workbook.xml"}}); }

std::string workbook_relationships() {
  return relationships({{"worksheet", "worksheets/sheet1.xml"}, {"styles", "styles.xml"}});
}

// Part names here start with a slash, unlike the entry names in the archive. An XML part without
// an Override of its own would count as plain application/xml.
std::string content_types() {
  std::string out(XML_DECLARATION);
  out += "<Types xmlns=\"";
  out += CONTENT_TYPES_NS;
  out +=
      "\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
      "</Types>\n";
  return out;
}

namespace {

// The archive as bytes: libzip writes it into a memory source kept past the close.
std::string archive_bytes(const std::filesystem::path& destination, std::span<const PackagePart> parts) {
  zip_error_t error;
  zip_error_init(&error);
  // The text is copied before the error is released, because the string from libzip may belong to
  // the error.
  const auto error_text = [&]() {
    std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    return reason;
  };
  zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (memory == nullptr) throw WriteError(destination, error_text());
  // Holds our reference to the source. If opening the archive fails, libzip has not taken the
  // source over, and this pointer frees it.
  std::unique_ptr<zip_source_t, decltype(&zip_source_free)> source(memory, &zip_source_free);
  zip_t* raw = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
  if (raw == nullptr) throw WriteError(destination, error_text());
  zip_error_fini(&error);
  // The archive takes a reference to the source; ours keeps it after zip_close.
  zip_source_keep(memory);
  // Declared after the source, so on a throw the archive is discarded first and our source
  // reference is dropped last.
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(raw, &zip_discard);
  const auto fail = [&]() { throw WriteError(destination, zip_strerror(archive.get())); };
  for (const auto& part : parts) {
    // The buffers are read at zip_close; `parts` outlives it.
    zip_source_t* entry_source = zip_source_buffer(archive.get(), part.content.data(), part.content.size(), 0);
    if (entry_source == nullptr) fail();
    const zip_int64_t index = zip_file_add(archive.get(), part.name.c_str(), entry_source, ZIP_FL_ENC_UTF_8);
    // libzip owns the entry source only once the add has succeeded, so a failed add has to free it
    // here. A second part with the same name fails this way, as no overwrite flag is given.
    if (index < 0) {
      zip_source_free(entry_source);
      fail();
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    // Flag 0 asks for the default deflate level. The date set next packs years since 1980 from bit
    // 9, the month from bit 5 and the day in the low bits, so (1 << 5) | 1 = 33 means year 0,
    // month 1, day 1.
    if (zip_set_file_compression(archive.get(), entry, ZIP_CM_DEFLATE, 0) != 0) fail();
    // 1980-01-01 00:00, the zip format's first day.
    if (zip_file_set_dostime(archive.get(), entry, 0, (1 << 5) | 1, 0) != 0) fail();
  }
  // Compression and writing happen in this call. On failure the archive stays open, so fail can
  // still read its error and the pointer discards it; on success libzip has freed it, and the
  // pointer must let go at once or it would be freed twice.
  if (zip_close(archive.get()) != 0) fail();
  archive.release();

  // The archive is gone by now, so errors are read from the source instead.
  const auto source_fail = [&]() { throw WriteError(destination, zip_error_strerror(zip_source_error(memory))); };
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The size sets the length of the buffer, so it is used only when libzip marks it as valid.
  if (zip_source_stat(memory, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) source_fail();
  std::string bytes(static_cast<std::size_t>(stat.size), '\0');
  if (zip_source_open(memory) != 0) source_fail();
  const zip_int64_t read = zip_source_read(memory, bytes.data(), stat.size);
  zip_source_close(memory);
  // A short read counts as a failure too, so a truncated archive is never returned.
  if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) source_fail();
  return bytes;
}

}  // namespace

// The archive is complete before the destination is touched, so a failure while packing leaves a
// file already there as it was.
void write_package(const std::filesystem::path& destination, std::span<const PackagePart> parts) {
  write_result_bytes(destination, archive_bytes(destination, parts));
}

}  // namespace quembra::report
