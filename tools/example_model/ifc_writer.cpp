/*
 * Turns calls that describe boxes into numbered STEP lines, held in memory until finish joins them
 * into one text. The constructor writes the shared axes, units, project, site and building, and
 * storey hands out the index by which later calls place and group their boxes. Each box passes
 * through product, which writes its geometry and notes its number under a storey and a layer,
 * while record keeps a copy of all but the openings for products(). Methods refer to one another's
 * output by entity number, so an entity is added before the ones that name it. The grouping
 * relationships come last, in finish, once the lists are complete.
 */
#include "ifc_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>

namespace quembra::example {
namespace {

std::string ref(int id) { return "#" + std::to_string(id); }

// Six decimals keep lengths in metres to the micrometre and drop floating-point noise. Trailing
// zeros go but the loop stops at the point, so 0.250000 becomes "0.25" and 3.000000 becomes "3.".
std::string real(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6f", v);
  std::string s = buffer;
  while (s.back() == '0') s.pop_back();  // STEP reals keep their point: "3." not "3"
  return s;
}

// Keeps 15 significant digits, for directions, where the six decimals of real would turn the axis
// slightly. %g prints a whole number without a point, so 1 is given one and becomes "1.".
std::string precise(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  std::string s = buffer;
  if (s.find_first_of(".e") == std::string::npos) s += '.';
  return s;
}

std::string refs(const std::vector<int>& ids) {
  std::string out = "(";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) out += ',';
    out += ref(ids[i]);
  }
  return out + ")";
}

// IfcCompoundPlaneAngleMeasure: degrees, minutes, seconds, millionths, all of one sign.
std::string compound_angle(double degrees) {
  const long long sign = degrees < 0 ? -1 : 1;
  // Rounding happens once, on the whole angle in millionths of a second, before it is split.
  // Rounding the parts one by one could leave 60 seconds in the result. For -33.868333... this
  // gives 121,926,000,000, which splits into 33, 52, 6 and 0, written as (-33,-52,-6,0).
  auto micro = static_cast<long long>(std::llround(std::fabs(degrees) * 3600e6));
  const long long d = micro / 3'600'000'000LL;
  micro -= d * 3'600'000'000LL;
  const long long m = micro / 60'000'000LL;
  micro -= m * 60'000'000LL;
  const long long s = micro / 1'000'000LL;
  micro -= s * 1'000'000LL;
  std::ostringstream out;
  // The sign goes on each part, so an angle between 0 and -1 degree keeps it: -0.5 becomes
  // (0,-30,0,0).
  out << '(' << sign * d << ',' << sign * m << ',' << sign * s << ',' << sign * micro << ')';
  return out.str();
}

// Deterministic 22-character GlobalIds in the IFC base-64 alphabet.
std::string serial_global_id(const std::string& stem, int serial) {
  static const char* alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
  std::string tail(7, '0');
  auto value = static_cast<unsigned>(serial);
  // Fills the seven digits from the right in base 64, leaving zeros in front: serial 10 ends in
  // "000000A" and serial 64 in "0000010". The total is 22 characters only if the stem has 15.
  for (int i = 6; i >= 0; --i) {
    tail[static_cast<std::size_t>(i)] = alphabet[value % 64];
    value /= 64;
  }
  return stem + tail;
}

}  // namespace

// Expects valid UTF-8. Plain ASCII passes through with quotes and backslashes doubled, since
// either would otherwise be read as STEP syntax; each other character becomes its own escaped
// group.
std::string step_text(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      if (c == '\'') out += "''";
      else if (c == '\\') out += "\\\\";
      else out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The lead byte tells how many bytes follow, and the shifted mask keeps just its payload bits.
    // For é, bytes C3 A9, one byte follows: C3 gives 3, then 3 * 64 + 0x29 is 0xE9, written as
    // 00E9 between the markers.
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    std::uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < utf8.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    // Four hex digits hold code points up to FFFF; those above, such as emoji, need the
    // eight-digit form.
    char buffer[24];
    if (cp <= 0xFFFF) std::snprintf(buffer, sizeof buffer, "\\X2\\%04X\\X0\\", cp);
    else std::snprintf(buffer, sizeof buffer, "\\X4\\%08X\\X0\\", cp);
    out += buffer;
  }
  return out;
}

// The number returned is the line's position counted from 1, and text prints the same count. Lines
// may therefore be appended but never removed or reordered, and 0 stays free to mean "no entity",
// as placement uses it.
int IfcWriter::StepFile::add(const std::string& entity) {
  lines_.push_back(entity);
  return static_cast<int>(lines_.size());
}

// The time stamp is a constant and the serial GlobalIds start afresh in each writer, so the same
// calls give the same text on every run.
std::string IfcWriter::StepFile::text(const std::string& name, const std::string& system) const {
  std::ostringstream out;
  out << "ISO-10303-21;\nHEADER;\n"
      << "FILE_DESCRIPTION(('ViewDefinition [ReferenceView]'),'2;1');\n"
      << "FILE_NAME('" << step_text(name) << "','2024-06-21T09:00:00',('Quembra'),('Quembra'),'','" << system
      << "','');\n"
      << "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n";
  for (std::size_t i = 0; i < lines_.size(); ++i) out << '#' << (i + 1) << '=' << lines_[i] << ";\n";
  out << "ENDSEC;\nEND-ISO-10303-21;\n";
  return out.str();
}

// The order matters: placement uses the two axes, product uses the origin, the vertical axis and
// the body context, and the project names the context and units, so each must have its number
// first.
IfcWriter::IfcWriter(const SiteSpec& site) : site_(site), members_(8), spaces_(8) {
  origin_ = file_.add("IFCCARTESIANPOINT((0.,0.,0.))");
  z_axis_ = file_.add("IFCDIRECTION((0.,0.,1.))");
  x_axis_ = file_.add("IFCDIRECTION((1.,0.,0.))");
  world_ = file_.add("IFCAXIS2PLACEMENT3D(" + ref(origin_) + "," + ref(z_axis_) + "," + ref(x_axis_) + ")");
  // True north as a direction in model x, y: model +Y at bearing b puts north at (-sin b, cos b).
  const double b = site.true_north_bearing_deg * std::acos(-1.0) / 180.0;
  // With the default bearing of 20 degrees this is about (-0.342, 0.940): north lies to the left
  // of model +Y.
  const int north = file_.add("IFCDIRECTION((" + precise(-std::sin(b)) + "," + precise(std::cos(b)) + "))");
  context_ = file_.add("IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05," + ref(world_) + "," + ref(north) + ")");
  body_ = file_.add("IFCGEOMETRICREPRESENTATIONSUBCONTEXT('Body','Model',*,*,*,*," + ref(context_) +
                    ",$,.MODEL_VIEW.,$)");
  const int metre = file_.add("IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.)");
  const int area = file_.add("IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.)");
  const int angle = file_.add("IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)");
  const int units = file_.add("IFCUNITASSIGNMENT(" + refs({metre, area, angle}) + ")");
  project_ = file_.add("IFCPROJECT('" + next_id() + "',$,'" + step_text(site.project_name) + "',$,$,'" +
                       step_text(site.building_name) + "',$,(" + ref(context_) + ")," + ref(units) + ")");
  // Parent 0 makes this the root placement; the building, the storeys and the site's own products
  // hang from it.
  site_placement_ = placement(0, 0, 0, 0);
  site_entity_ = file_.add("IFCSITE('" + next_id() + "',$,'Site',$,$," + ref(site_placement_) + ",$,$,.ELEMENT.," +
                           compound_angle(site.latitude_deg) + "," + compound_angle(site.longitude_deg) + "," +
                           real(site.elevation_m) + ",$,$)");
  building_placement_ = placement(site_placement_, 0, 0, 0);
  building_ = file_.add("IFCBUILDING('" + next_id() + "',$,'" + step_text(site.building_name) + "',$,$," +
                        ref(building_placement_) + ",$,$,.ELEMENT.,$,$,$)");
  aggregate(project_, {site_entity_});
  aggregate(site_entity_, {building_});
}

// Returns an index into the storey lists, not an entity number. That index is the s the product
// methods expect. The elevation is absolute, and product subtracts it again from the heights of
// its boxes.
int IfcWriter::storey(const std::string& name, double elevation, const std::string& global_id) {
  const int at = placement(building_placement_, 0, 0, elevation);
  const int id = file_.add("IFCBUILDINGSTOREY('" + id_or_next(global_id) + "',$,'" + step_text(name) + "',$,$," +
                           ref(at) + ",$,$,.ELEMENT.," + real(elevation) + ")");
  storeys_.push_back(id);
  storey_placements_.push_back(at);
  storey_elevations_.push_back(elevation);
  // The two group lists start with eight slots and grow from the ninth storey on, so each storey
  // index has a slot in both.
  if (storeys_.size() > members_.size()) {
    members_.resize(storeys_.size());
    spaces_.resize(storeys_.size());
  }
  return static_cast<int>(storeys_.size()) - 1;
}

// Writes a box given in model coordinates and returns its entity number. The placement sits at the
// box's low corner, relative to the storey, or to the site when s is negative. A floor slab from
// 2.7 to 3.0 on a storey at 3.0 is thus placed at -0.3 and extruded by 0.3.
int IfcWriter::product(const std::string& head, int s, const Box& b, const std::string& tail,
                       const std::string& layer) {
  const double base = s >= 0 ? storey_elevations_[static_cast<std::size_t>(s)] : 0.0;
  const int parent = s >= 0 ? storey_placements_[static_cast<std::size_t>(s)] : site_placement_;
  const int at = placement(parent, b.x0, b.y0, b.z0 - base);
  // A rectangle profile is centred on its position, so it is moved by half its size to bring its
  // corner back to the placement: a 24 x 12 slab gets the centre (12, 6).
  const int centre = file_.add("IFCCARTESIANPOINT((" + real((b.x1 - b.x0) / 2) + "," + real((b.y1 - b.y0) / 2) + "))");
  const int profile_at = file_.add("IFCAXIS2PLACEMENT2D(" + ref(centre) + ",$)");
  const int profile = file_.add("IFCRECTANGLEPROFILEDEF(.AREA.,$," + ref(profile_at) + "," + real(b.x1 - b.x0) + "," +
                                real(b.y1 - b.y0) + ")");
  const int solid_at = file_.add("IFCAXIS2PLACEMENT3D(" + ref(origin_) + ",$,$)");
  const int solid = file_.add("IFCEXTRUDEDAREASOLID(" + ref(profile) + "," + ref(solid_at) + "," + ref(z_axis_) + "," +
                              real(b.z1 - b.z0) + ")");
  const int shape = file_.add("IFCSHAPEREPRESENTATION(" + ref(body_) + ",'Body','SweptSolid',(" + ref(solid) + "))");
  const int definition = file_.add("IFCPRODUCTDEFINITIONSHAPE($,$,(" + ref(shape) + "))");
  // head ends with the Description; the ObjectType follows, then the placement.
  const int id = file_.add(head + ",$," + ref(at) + "," + ref(definition) + tail);
  // Layers collect the shape representation, not the product, because that is what the layer
  // assignment in finish lists.
  layer_items(layer).push_back(shape);
  // The new number is the last in its storey's list; space and window rely on this when they take
  // it out again with pop_back.
  if (s >= 0) members_[static_cast<std::size_t>(s)].push_back(id);
  return id;
}

// The box is kept in model coordinates, unlike the storey-relative one in the file.
void IfcWriter::record(const std::string& ifc_class, const std::string& global_id, const std::string& name,
                       const std::string& long_name, int s, const Box& b, const std::string& layer, int entity) {
  products_.push_back({ifc_class, global_id, name, long_name, s, b, layer, entity});
}

int IfcWriter::wall(int s, const std::string& name, const Box& b, const std::string& layer,
                    const std::string& global_id) {
  // The id is drawn once and kept, because the entity and the record must carry the same one. A
  // given id is used as it stands and does not advance the serial.
  const std::string gid = id_or_next(global_id);
  const int id = product("IFCWALL('" + gid + "',$,'" + step_text(name) + "',$", s, b, ",$,.STANDARD.)", layer);
  record("IfcWall", gid, name, "", s, b, layer, id);
  return id;
}

int IfcWriter::slab(int s, const std::string& name, const Box& b, const std::string& type, const std::string& layer,
                    const std::string& global_id) {
  const std::string gid = id_or_next(global_id);
  const int id = product("IFCSLAB('" + gid + "',$,'" + step_text(name) + "',$", s, b, ",$,." + type + ".)", layer);
  record("IfcSlab", gid, name, "", s, b, layer, id);
  return id;
}

// Here s must be a real storey index, as it is used to index the lists without the check for -1
// that product makes.
int IfcWriter::space(int s, const std::string& name, const std::string& long_name, const Box& b,
                     const std::string& layer, const std::string& global_id) {
  const std::string gid = id_or_next(global_id);
  const int id = product("IFCSPACE('" + gid + "',$,'" + step_text(name) + "',$", s, b,
                         ",'" + step_text(long_name) + "',.ELEMENT.,.SPACE.,$)", layer);
  // Zones are aggregated into their storey, as Archicad writes them.
  members_[static_cast<std::size_t>(s)].pop_back();
  // finish writes this list as an aggregation, while members_ becomes a containment, so a space
  // left in both would be tied to its storey twice.
  spaces_[static_cast<std::size_t>(s)].push_back(id);
  record("IfcSpace", gid, name, long_name, s, b, layer, id);
  return id;
}

// Links three products: the opening voids the host, and the window fills the opening. host is the
// entity number returned by wall, and s must be a real storey index.
int IfcWriter::window(int s, const std::string& name, int host, const Box& hole, const Box& glass,
                      const std::string& layer, const std::string& global_id) {
  const int opening = product("IFCOPENINGELEMENT('" + next_id() + "',$,'" + step_text(name) + " opening',$", s, hole,
                              ",$,.OPENING.)", "A-Openings");
  // The opening belongs to its host through the voids relationship, so it is taken out of the
  // storey's list. The window itself stays in.
  members_[static_cast<std::size_t>(s)].pop_back();
  file_.add("IFCRELVOIDSELEMENT('" + next_id() + "',$,$,$," + ref(host) + "," + ref(opening) + ")");
  const int id = lone_window(s, name, glass, layer, global_id);
  file_.add("IFCRELFILLSELEMENT('" + next_id() + "',$,$,$," + ref(opening) + "," + ref(id) + ")");
  return id;
}

int IfcWriter::lone_window(int s, const std::string& name, const Box& glass, const std::string& layer,
                           const std::string& global_id) {
  const std::string gid = id_or_next(global_id);
  const double height = glass.z1 - glass.z0;
  // The pane is thin across the wall, so the larger horizontal side is the width whichever way the
  // wall runs: 2.0 x 0.1 and 0.1 x 2.0 both give 2.0.
  const double width = std::max(glass.x1 - glass.x0, glass.y1 - glass.y0);
  const int id = product("IFCWINDOW('" + gid + "',$,'" + step_text(name) + "',$", s, glass,
                         ",$," + real(height) + "," + real(width) + ",.WINDOW.,.SINGLE_PANEL.,$)", layer);
  record("IfcWindow", gid, name, "", s, glass, layer, id);
  return id;
}

// Storey -1 places the box against the site, with its heights taken as they are, and finish
// contains it in the site.
int IfcWriter::proxy(const std::string& name, const Box& b, const std::string& layer, const std::string& global_id) {
  const std::string gid = id_or_next(global_id);
  const int id = product("IFCBUILDINGELEMENTPROXY('" + gid + "',$,'" + step_text(name) + "',$", -1, b, ",$,.ELEMENT.)",
                         layer);
  site_members_.push_back(id);
  record("IfcBuildingElementProxy", gid, name, "", -1, b, layer, id);
  return id;
}

// Both arguments are entity numbers, as returned by space and by window, not storey indexes.
void IfcWriter::space_boundary(int space_id, int element) {
  file_.add("IFCRELSPACEBOUNDARY('" + next_id() + "',$,$,$," + ref(space_id) + "," + ref(element) +
            ",$,.PHYSICAL.,.EXTERNAL.)");
}

void IfcWriter::property_set(int product_entity, const std::string& name, const Properties& properties) {
  std::vector<int> values;
  for (const auto& [key, value] : properties) {
    values.push_back(
        file_.add("IFCPROPERTYSINGLEVALUE('" + step_text(key) + "',$,IFCLABEL('" + step_text(value) + "'),$)"));
  }
  const int set = file_.add("IFCPROPERTYSET('" + next_id() + "',$,'" + step_text(name) + "',$," + refs(values) + ")");
  file_.add("IFCRELDEFINESBYPROPERTIES('" + next_id() + "',$,$,$,(" + ref(product_entity) + ")," + ref(set) + ")");
}

// Call this once, after the last product: it appends the relationships to the same line list, so a
// second call would write them again.
std::string IfcWriter::finish(const std::string& file_name) {
  aggregate(building_, storeys_);
  for (std::size_t s = 0; s < storeys_.size(); ++s) {
    // Empty groups are skipped, since a relationship needs at least one member.
    if (!members_[s].empty()) contain(storeys_[s], members_[s]);
    if (!spaces_[s].empty()) aggregate(storeys_[s], spaces_[s]);
  }
  if (!site_members_.empty()) contain(site_entity_, site_members_);
  for (const auto& [layer, items] : layers_) {
    file_.add("IFCPRESENTATIONLAYERASSIGNMENT('" + step_text(layer) + "',$," + refs(items) + ",$)");
  }
  return file_.text(file_name, site_.originating_system);
}

std::string IfcWriter::next_id() { return serial_global_id(site_.id_stem, ++serial_); }

// Coordinates are relative to the parent placement, and the axes are never turned; the bearing of
// the model is carried by the context's north direction alone.
int IfcWriter::placement(int parent, double x, double y, double z) {
  const int point = file_.add("IFCCARTESIANPOINT((" + real(x) + "," + real(y) + "," + real(z) + "))");
  const int axes = file_.add("IFCAXIS2PLACEMENT3D(" + ref(point) + "," + ref(z_axis_) + "," + ref(x_axis_) + ")");
  return file_.add("IFCLOCALPLACEMENT(" + (parent ? ref(parent) : std::string("$")) + "," + ref(axes) + ")");
}

void IfcWriter::aggregate(int whole, const std::vector<int>& parts) {
  file_.add("IFCRELAGGREGATES('" + next_id() + "',$,$,$," + ref(whole) + "," + refs(parts) + ")");
}

// The parts come before the whole here, the reverse of the order in aggregate.
void IfcWriter::contain(int structure, const std::vector<int>& elements) {
  file_.add("IFCRELCONTAINEDINSPATIALSTRUCTURE('" + next_id() + "',$,$,$," + refs(elements) + "," + ref(structure) +
            ")");
}

// Finds the layer by a linear search, or adds it at the end. The reference is good only until the
// next call, since adding a layer may move the others.
std::vector<int>& IfcWriter::layer_items(const std::string& layer) {
  for (auto& entry : layers_)
    if (entry.first == layer) return entry.second;
  layers_.emplace_back(layer, std::vector<int>{});
  return layers_.back().second;
}

}  // namespace quembra::example
