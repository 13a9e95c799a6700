/*
 * Loads a binary model file into an IfcModel. The whole file is read into memory, and a cursor
 * then walks it from front to back: magic, version, site values, element count, then the elements
 * one after another. The fields carry no tags, so the order of the read calls is the file format
 * and must match the writer. Sizes are checked before bytes are used and numbers are checked for
 * being finite; a failed check throws NativeModelError before a model is built, so a caller never
 * gets part of one.
 */
#include "ingest/native_model.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "core/utf8.hpp"
#include "ingest/errors.hpp"

namespace quembra::ingest {

namespace {

// Every read is checked against the file's length before it is made.
class Cursor {
 public:
  // Keeps a reference to the path and a view of the bytes, copying neither, so both must outlive
  // the cursor.
  Cursor(const std::string& path, std::string_view bytes) : path_(path), bytes_(bytes) {}

  void need(std::size_t n, const std::string& what) const {
    // Compares with what is left instead of adding to the offset, so a huge length cannot wrap
    // around. This relies on the offset never passing the end, which holds because each read calls
    // need() before it advances.
    if (n > bytes_.size() - at_) {
      throw NativeModelError(path_ + " is cut short: it ends at byte " + std::to_string(bytes_.size()) + " inside " +
                             what + ", which needs " + std::to_string(n) + " bytes from offset " + std::to_string(at_) +
                             ". Export the model again; no part of it was read.");
    }
  }

  std::uint32_t u32(const std::string& what) {
    need(4, what);
    std::uint32_t v = 0;
    // Assembles the little-endian value from its highest byte down, whatever the byte order of the
    // host: bytes 02 01 00 00 give 258. The cast to unsigned char keeps bytes of 0x80 and above
    // from being sign-extended over the higher bits.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes_[at_ + static_cast<std::size_t>(i)]);
    at_ += 4;
    return v;
  }

  double f64(const std::string& what) {
    need(8, what);
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes_[at_ + static_cast<std::size_t>(i)]);
    at_ += 8;
    return std::bit_cast<double>(v);
  }

  std::string text(const std::string& what) {
    const std::uint32_t length = u32("the length of " + what);
    need(length, what);
    // Invalid UTF-8 is replaced, which can change the length of the text, so the offset advances
    // by the stored length and not by that of the result.
    std::string value = core::utf8_replacing(bytes_.substr(at_, length));
    at_ += length;
    return value;
  }

  // T triangles of nine f32 each, converted in one block.
  std::vector<core::Point3> corners(std::uint32_t triangles, const std::string& what) {
    const std::size_t floats = static_cast<std::size_t>(triangles) * 9;
    // Checked before the buffer is allocated, so a damaged count ends in an error message and not
    // in a huge allocation. One triangle takes 36 bytes.
    need(floats * 4, what);
    if (floats == 0) return {};
    std::vector<float> raw(floats);
    // An element without triangles has no buffer: memcpy may not be handed its null.
    if (floats > 0) std::memcpy(raw.data(), bytes_.data() + at_, floats * 4);
    if constexpr (std::endian::native == std::endian::big) {
      // The block was copied as stored, in little-endian order, so a big-endian host has to swap
      // each float.
      for (float& f : raw) f = std::bit_cast<float>(__builtin_bswap32(std::bit_cast<std::uint32_t>(f)));
    }
    at_ += floats * 4;
    std::vector<core::Point3> out(static_cast<std::size_t>(triangles) * 3);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = {raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]};
    return out;
  }

  // Does not check its argument. The one call goes to offset 8, after the file is known to hold at
  // least 24 bytes.
  void seek(std::size_t at) { at_ = at; }

 private:
  const std::string& path_;
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// A header value or corner that is NaN or infinite would read as a model with
// no sun or no samples; the file is refused instead.
[[noreturn]] void not_finite(const std::string& path, const std::string& what, double value) {
  throw NativeModelError(path + " holds " + core::real_text(value) + " as " + what +
                         ", which must be a finite number. Export the model again; no part of it was read.");
}

void check_finite(const std::string& path, const std::string& what, double value) {
  if (!std::isfinite(value)) not_finite(path, what, value);
}

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw NativeModelError(path.string() + " cannot be opened for reading.");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

IfcModel read_native_model(const std::filesystem::path& path, std::string_view /*timezone_hint*/,
                           const core::StopProbe& stop) {
  const std::string shown = path.string();
  const std::string bytes = read_all(path);
  // The minimum does not cover the whole header, which takes 48 bytes: 8 of magic, 4 of version,
  // 32 for four doubles and 4 for the count. A file that ends between the two is caught by the
  // cursor.
  if (bytes.size() < 24 || std::string_view(bytes).substr(0, 8) != MAGIC) {
    throw NativeModelError(shown + " is not a Quembra model file: it does not start with b'" + std::string(MAGIC) +
                           "'. If this was written by an older add-on, rebuild it; if it is an IFC, pass it as "
                           "--ifc-in instead.");
  }
  Cursor cursor(shown, bytes);
  cursor.seek(8);
  const std::uint32_t version = cursor.u32("the header");
  // Tested before anything else is read, since the layout that follows is known for this version
  // only.
  if (version != VERSION) {
    throw NativeModelError(shown + " is version " + std::to_string(version) + " and this reads version " +
                           std::to_string(VERSION) +
                           ". The add-on and the tool have to be updated together; rebuild whichever is older.");
  }
  const double latitude = cursor.f64("the header");
  const double longitude = cursor.f64("the header");
  const double bearing = cursor.f64("the header");
  const double elevation = cursor.f64("the header");
  const std::uint32_t count = cursor.u32("the header");
  check_finite(shown, "the latitude in its header", latitude);
  check_finite(shown, "the longitude in its header", longitude);
  check_finite(shown, "the true-north bearing in its header", bearing);
  check_finite(shown, "the site elevation in its header", elevation);
  // Comes after the finite checks, so the location test is given real numbers.
  check_site_location(shown, latitude, longitude);

  std::vector<IfcElement> elements;
  // Nothing is reserved from `count`, which comes straight from the file. Each element takes at
  // least 28 bytes, six text lengths and a triangle count, so an inflated count soon runs into the
  // end of the file and throws.
  for (std::uint32_t k = 0; k < count; ++k) {
    core::poll(stop);
    const std::string where = "element " + std::to_string(k + 1) + " of " + std::to_string(count);
    std::string guid = cursor.text("the guid of " + where);
    std::string layer = cursor.text("the layer of " + where);
    std::string kind = cursor.text("the kind of " + where);
    std::string name = cursor.text("the name of " + where);
    std::string long_name = cursor.text("the long name of " + where);
    std::string storey = cursor.text("the storey of " + where);
    const std::uint32_t triangles = cursor.u32("the triangle count of " + where);
    std::vector<core::Point3> vertices = cursor.corners(triangles, "the triangles of " + where);
    for (std::size_t v = 0; v < vertices.size(); ++v) {
      for (std::size_t axis = 0; axis < 3; ++axis) {
        if (std::isfinite(vertices[v][axis])) continue;
        // Positions are counted from one in the message: vertex index 7 is corner 2 of triangle 3.
        // The guid is still intact here because it is moved out only after this loop.
        not_finite(shown,
                   std::string("the ") + "xyz"[axis] + " of corner " + std::to_string(v % 3 + 1) + " of triangle " +
                       std::to_string(v / 3 + 1) + " of " + where + " (" + core::quoted(guid) + ")",
                   vertices[v][axis]);
      }
    }
    // The file stores three corners for each triangle and shares none, so the indices simply count
    // up: triangle index 2 uses vertices 6, 7 and 8.
    std::vector<core::Face> faces(triangles);
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(triangles); ++i) {
      faces[static_cast<std::size_t>(i)] = {3 * i, 3 * i + 1, 3 * i + 2};
    }
    // The file marks a missing storey with an empty text; the element gets no storey then, not one
    // with an empty name.
    std::optional<std::string> storey_name;
    if (!storey.empty()) storey_name = std::move(storey);
    elements.emplace_back(std::move(guid), std::move(kind), std::move(name), std::move(long_name), std::string{},
                          std::move(storey_name), core::TriangleMesh(std::move(vertices), std::move(faces)),
                          std::move(layer));
  }
  return IfcModel(path, "QUEMBRA", latitude, longitude, bearing, elevation, 1.0, std::move(elements));
}

}  // namespace quembra::ingest
