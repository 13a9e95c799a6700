/*
 * Turns a model file into an IfcModel, choosing the reader by the file's leading bytes. For IFC,
 * the text is read whole, scanned and checked, then handed to the engine, which supplies all later
 * facts by entity number. North and location are settled before the costly tessellation, so a
 * model that cannot be placed fails early. Shapes are then joined to their product records, layers
 * and storeys to form the elements. Problems that make the whole model unusable throw, while
 * products left out or left uncut become warnings on the result.
 */
#include "ingest/ifc_reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <unordered_map>

#include "core/bounds.hpp"
#include "core/text.hpp"
#include "ingest/class_family.hpp"
#include "ingest/errors.hpp"
#include "ingest/ifc2x3_arguments.hpp"
#include "ingest/ifc_engine.hpp"
#include "ingest/ifc_model.hpp"
#include "ingest/length_unit.hpp"
#include "ingest/native_model.hpp"
#include "ingest/step_scan.hpp"

namespace quembra::ingest {

namespace {

// The IFC library holds about this many bytes per byte of STEP text at its peak.
constexpr std::uintmax_t LIBRARY_BYTES_PER_FILE_BYTE = 40;

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

std::string read_text(const std::filesystem::path& path, const std::string& shown) {
  const std::uintmax_t size = std::filesystem::file_size(path);
  const auto pages = sysconf(_SC_PHYS_PAGES);
  const auto page = sysconf(_SC_PAGE_SIZE);
  // sysconf gives -1 for a value it cannot tell; the memory check is then skipped and the file is
  // read anyway.
  if (pages > 0 && page > 0) {
    const auto memory = static_cast<std::uintmax_t>(pages) * static_cast<std::uintmax_t>(page);
    // Dividing the memory keeps the comparison free of overflow, which multiplying the file size
    // could cause. With 16 GB of memory the limit is 16384 / 40, about 410 MB of text.
    if (size > memory / LIBRARY_BYTES_PER_FILE_BYTE) {
      constexpr double MB = 1024.0 * 1024.0;
      throw IfcFileError(shown + " is too large to read on this machine: " +
                         core::fixed(static_cast<double>(size) / MB, 0) + " MB of STEP text needs about " +
                         core::fixed(static_cast<double>(size * LIBRARY_BYTES_PER_FILE_BYTE) / MB / 1024.0, 1) +
                         " GB of memory and there is " + core::fixed(static_cast<double>(memory) / MB / 1024.0, 1) +
                         " GB. Export fewer elements (a storey band or the needed layers only).");
    }
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw IfcFileError(shown + " cannot be opened for reading.");
  // In one block of the size found; a file that grew since is read to its end.
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file that shrank since it was measured ends the read early. The resize drops the zero bytes
  // left unfilled, and the failed stream state makes the next line skip the append.
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (in) text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return text;
}

double resolve_true_north(const IfcEngine& engine) {
  for (const ContextRecord& context : engine.representation_contexts()) {
    // The first context that carries a TrueNorth decides; later ones are not compared with it.
    if (!context.true_north) continue;
    const std::vector<double>& r = *context.true_north;
    if (r.size() < 2) {
      throw GeoreferencingError("IfcGeometricRepresentationContext TrueNorth has " + std::to_string(r.size()) +
                                " direction ratios; two are needed to define a bearing.");
    }
    // The ratios give true north as seen in the model's axes, and atan2 measures it anticlockwise
    // from +X. Taking off 90 turns that into the clockwise bearing of +Y: (0, 1) gives 90 - 90 =
    // 0, and (1, 0) gives -90, since +Y points west when north lies along +X. The result can be
    // negative and is left so.
    return degrees(std::atan2(r[1], r[0])) - 90.0;
  }
  throw GeoreferencingError(
      "No TrueNorth on any IfcGeometricRepresentationContext. Set the North Direction in Archicad (Options > Project "
      "Preferences > Project Location) and re-export. Assuming the project Y axis points north would silently rotate "
      "every result.");
}

// Degrees, minutes, seconds and millionths of a second, all of one sign.
double decimal_degrees(const std::vector<int>& parts) {
  static constexpr double UNIT[] = {1.0, 60.0, 3600.0, 3'600'000'000.0};
  double value = 0.0;
  // Absent trailing parts count as zero and parts past the fourth are ignored. {10, 30, 36,
  // 500000} gives 10 + 0.5 + 0.01 + 0.000139 = 10.510139. Since each part carries the sign, {-10,
  // -30} adds up to -10.5 without special handling.
  for (std::size_t i = 0; i < parts.size() && i < 4; ++i) value += parts[i] / UNIT[i];
  return value;
}

struct Location {
  double latitude_deg;
  double longitude_deg;
  double elevation_m;
};

Location resolve_location(const std::vector<SiteRecord>& sites, double scale) {
  if (sites.empty()) {
    throw GeoreferencingError(
        "No IfcSite in the file, so the project has no location. Set the Project Location in Archicad and re-export.");
  }
  std::vector<const SiteRecord*> located;
  for (const SiteRecord& site : sites) {
    // A site with just one of the two coordinates does not count as located, so it neither
    // supplies the position nor makes it ambiguous.
    if (site.ref_latitude && site.ref_longitude) located.push_back(&site);
  }
  if (located.empty()) {
    throw GeoreferencingError("IfcSite present (" + std::to_string(sites.size()) +
                              " of them) but none carries RefLatitude and RefLongitude. Set the Project Location in "
                              "Archicad (Options > Project Preferences > Project Location) and re-export. Sun position "
                              "cannot be computed without a latitude, and guessing one is not acceptable.");
  }
  if (located.size() > 1) {
    throw GeoreferencingError(std::to_string(located.size()) +
                              " IfcSite entities carry a location. Which one governs is ambiguous, so the run is "
                              "stopped rather than picking one.");
  }
  const SiteRecord& site = *located.front();
  // The elevation is an attribute in the file's length unit, so it needs the scale: 12500 at 0.001
  // is 12.5 m. A missing elevation is taken as 0 instead of stopping the run, unlike a missing
  // latitude or longitude.
  return {decimal_degrees(*site.ref_latitude), decimal_degrees(*site.ref_longitude),
          site.ref_elevation ? *site.ref_elevation * scale : 0.0};
}

double resolve_site_rotation(const std::vector<SiteRecord>& sites) {
  for (const SiteRecord& site : sites) {
    // A direction with fewer than two ratios is passed over, and the first usable one decides.
    // Ratios (0, 1) mean a turn of 90 degrees anticlockwise. Finding none is no error: the site
    // counts as not turned.
    if (site.ref_direction && site.ref_direction->size() >= 2) {
      return degrees(std::atan2((*site.ref_direction)[1], (*site.ref_direction)[0]));
    }
  }
  return 0.0;
}

// Layer by GlobalId, from the assignments that point at a product's shape representation.
std::unordered_map<std::string, std::string> read_layers(const IfcEngine& engine,
                                                         const std::vector<ProductRecord>& products) {
  std::unordered_map<int, std::string> by_item;
  for (const LayerRecord& layer : engine.layer_assignments()) {
    // Skipped before the map is filled, so an unnamed layer cannot replace a named one that holds
    // the same item.
    if (layer.name.empty()) continue;
    // When two layers list the same item, the later assignment wins.
    for (const int item : layer.items) by_item[item] = layer.name;
  }
  std::unordered_map<std::string, std::string> out;
  if (by_item.empty()) return out;
  for (const ProductRecord& product : products) {
    for (const int representation : product.representations) {
      // Representations are tried in the product's own order and the first with a layer settles
      // it, so a layer on a later representation does not override an earlier one.
      if (const auto it = by_item.find(representation); it != by_item.end()) {
        out[product.global_id] = it->second;
        break;
      }
    }
  }
  return out;
}

// The spatial container's Name; else the first storey the product is aggregated into,
// which is how Archicad places every Zone.
std::optional<std::string> storey_name(const IfcEngine& engine, int product) {
  if (const auto container = engine.spatial_container(product)) {
    std::string name = engine.name_of(*container);
    // A container without a name ends the search: the product gets no storey, and the aggregation
    // below is not tried.
    if (name.empty()) return std::nullopt;
    return name;
  }
  for (const int whole : engine.aggregated_into(product)) {
    // Wholes of other classes are passed over, so a part that also belongs to some assembly can
    // still find its storey further along the list.
    if (engine.is_a(whole, "IfcBuildingStorey")) {
      std::string name = engine.name_of(whole);
      if (name.empty()) return std::nullopt;
      return name;
    }
  }
  return std::nullopt;
}

std::map<std::string, std::string> read_space_boundaries(const IfcEngine& engine,
                                                         const std::unordered_map<int, std::string>& guid_of) {
  std::map<std::string, std::string> out;
  for (const auto& [element, space] : engine.space_boundaries()) {
    // Boundaries also name walls, slabs and the like; the map is meant for openings alone.
    if (!engine.is_a(element, "IfcWindow") && !engine.is_a(element, "IfcDoor")) continue;
    const auto e = guid_of.find(element);
    const auto s = guid_of.find(space);
    if (e == guid_of.end() || s == guid_of.end()) continue;
    // An opening has one entry, so when it bounds several spaces the last boundary in file order
    // stands.
    out[e->second] = s->second;
  }
  return out;
}

// "{n} products {have what}: IfcWall #12, ..." naming the first ten.
std::string products_warning(const std::vector<int>& ids,
                             const std::unordered_map<int, const ProductRecord*>& product_of,
                             std::string_view has_what_one, std::string_view has_what_many) {
  std::vector<std::string> named;
  for (std::size_t i = 0; i < ids.size() && i < 10; ++i) {
    // The ids must come from the same engine as `product_of`; `at` throws for one it does not
    // know. With 12 ids the text names ten and ends in "and 2 more".
    named.push_back(product_of.at(ids[i])->ifc_class + " #" + std::to_string(ids[i]));
  }
  if (ids.size() > 10) named.push_back("and " + std::to_string(ids.size() - 10) + " more");
  return std::to_string(ids.size()) + (ids.size() == 1 ? " product " : " products ") +
         std::string(ids.size() == 1 ? has_what_one : has_what_many) + ": " + core::join(named, ", ");
}

// The classes the scenes read: without a Body such a product drops out of a
// study, an opening leaving its wall uncut.
bool studied_class(std::string_view ifc_class) {
  // Built on the first call and kept. IfcWall and IfcSlab come in twice, once from each list,
  // which makes no difference to a membership test.
  static const std::vector<std::string> classes = [] {
    std::vector<std::string> out = {"IfcWindow", "IfcDoor", "IfcSpace", "IfcSlab", "IfcWall", "IfcOpeningElement"};
    out.insert(out.end(), OCCLUDER_CLASSES.begin(), OCCLUDER_CLASSES.end());
    return out;
  }();
  return is_one_of(ifc_class, classes);
}

// A model wider than any site, refused before its samples are laid: a valid
// but absurd unit (EXA) would otherwise ask for grids of 10^20 points.
void check_extent(const Tessellation& tessellation, double scale, const std::optional<DeclaredLengthUnit>& unit,
                  const std::string& shown) {
  std::optional<core::Bounds3> box;
  for (const ShapeRecord& shape : tessellation.shapes) box = core::united(box, core::bounds_of(shape.mesh.vertices()));
  // Without a box there is no width to judge, so a model with no geometry passes.
  if (!box) return;
  double across = 0.0;
  // The longest side of the axis-aligned box is what counts, not its diagonal, and a model exactly
  // at the limit is accepted.
  for (std::size_t axis = 0; axis < 3; ++axis) across = std::max(across, box->hi[axis] - box->lo[axis]);
  if (across <= MAX_MODEL_EXTENT_M) return;
  throw IfcFileError(shown + ": the model is " + core::general(across) + " m across at the length unit's scale of " +
                     core::general(scale) + " m" + (unit ? " (" + unit->describe() + ")" : std::string()) +
                     "; no site is wider than " + core::general(MAX_MODEL_EXTENT_M) +
                     " m, so the unit is wrong. Re-export the IFC from Archicad with its own units.");
}

}  // namespace

IfcModel read_ifc(const std::filesystem::path& path, const std::vector<std::string>& include,
                  const core::StopProbe& stop) {
  const std::string shown = path.string();
  if (!std::filesystem::is_regular_file(path)) throw ModelFileNotFound("No IFC file at " + shown);

  std::string text = read_text(path, shown);
  const StepScan scan = scan_step(text, shown);
  // This argument check is particular to IFC2X3 and has to pass before the library is given the
  // text.
  if (scan.schema == "IFC2X3") check_ifc2x3_arguments(scan, shown);
  const auto unit = declared_length_unit(text, scan, shown);
  core::poll(stop);
  // The text is moved into the engine here, so whatever needs to read it, such as the length unit
  // lookup, must come before this line. The load takes no stop probe, which is why it is polled on
  // either side.
  const IfcEngine engine(std::move(text), scan, shown);
  core::poll(stop);
  const double scale = engine.length_unit_scale();
  const double bearing = resolve_true_north(engine);
  const std::vector<SiteRecord> sites = engine.sites();
  const Location location = resolve_location(sites, scale);
  check_site_location(shown, location.latitude_deg, location.longitude_deg);

  const std::vector<ProductRecord> products = engine.products();
  const auto layers = read_layers(engine, products);
  std::unordered_map<int, const ProductRecord*> product_of;
  std::unordered_map<int, std::string> guid_of;
  for (const ProductRecord& p : products) {
    // These pointers lead into `products`, which is const and lives to the end of the function;
    // copying or reordering that vector would break the joins below.
    product_of.emplace(p.entity, &p);
    guid_of.emplace(p.entity, p.global_id);
  }

  Tessellation tessellation = engine.tessellate(include, stop);
  // Must come before the loop below, which moves the meshes out of the shapes and would leave no
  // vertices to measure.
  check_extent(tessellation, scale, unit, shown);
  std::vector<IfcElement> elements;
  elements.reserve(tessellation.shapes.size());
  for (ShapeRecord& shape : tessellation.shapes) {
    // The engine reports shapes by entity number, and this lookup gives back the product's
    // attributes. A shape whose product is not in the list would throw here.
    const ProductRecord& p = *product_of.at(shape.product);
    const auto layer = layers.find(p.global_id);
    elements.emplace_back(p.global_id, p.ifc_class, p.name, p.long_name, p.predefined_type,
                          storey_name(engine, p.entity), std::move(shape.mesh),
                          layer == layers.end() ? std::string{} : layer->second);
  }
  std::vector<std::string> warnings = engine.notes();
  if (!tessellation.failed.empty()) {
    warnings.push_back(products_warning(tessellation.failed, product_of,
                                        "has a body that could not be tessellated and is left out",
                                        "have a body that could not be tessellated and are left out"));
  }
  // Many products have representations but no Body and play no part in a study, so those are
  // dropped before the warning is worded. Failed and uncut products are reported whatever their
  // class.
  std::erase_if(tessellation.bodiless, [&](int id) { return !studied_class(product_of.at(id)->ifc_class); });
  if (!tessellation.bodiless.empty()) {
    warnings.push_back(
        products_warning(tessellation.bodiless, product_of,
                         "has representations but none named Body in the Model context and is left out",
                         "have representations but none named Body in the Model context and are left out"));
  }
  if (!tessellation.uncut.empty()) {
    warnings.push_back(products_warning(
        tessellation.uncut, product_of, "keeps an opening the geometry kernel could not cut, so it casts shadow there",
        "keep an opening the geometry kernel could not cut, so they cast shadow there"));
  }

  // `guid_of` covers all products, not just the tessellated ones, so a space boundary may name a
  // GlobalId for which the model has no element, for instance when `include` leaves spaces out. A
  // lookup of that id in the model then gives null.
  return IfcModel(path, scan.schema, location.latitude_deg, location.longitude_deg, bearing, location.elevation_m,
                  scale, std::move(elements), read_space_boundaries(engine, guid_of), resolve_site_rotation(sites),
                  std::move(warnings));
}

IfcModel read_model(const std::filesystem::path& path, const core::StopProbe& stop) {
  std::ifstream in(path, std::ios::binary);
  // Opening alone is not enough of a test, as some platforms let a directory be opened as a
  // stream.
  if (!in || !std::filesystem::is_regular_file(path)) {
    throw ModelFileNotFound("No such file or directory: " + core::quoted(path.string()));
  }
  char head[8] = {};
  in.read(head, sizeof head);
  // A file shorter than eight bytes cannot match and goes to the IFC reader, whose own checks
  // report it. The length is given explicitly because `head` has no terminating zero.
  if (in.gcount() == 8 && std::string_view(head, 8) == MAGIC) return read_native_model(path, {}, stop);
  return read_ifc(path, {}, stop);
}

}  // namespace quembra::ingest
