/*
 * Turns a triangle mesh into gridded planar faces, and a choice of their cells back into world
 * rectangles. Triangles near enough to upright or flat are grouped by rounded normal and plane
 * offset. Each group with enough area gets snapped axes, a bounding box in those axes and a
 * lattice of cell centres, of which those on a triangle are kept. The panel carries that frame
 * with its cells, so merged rectangles are placed from the same origin and axes.
 */
#include "core/facade.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <stdexcept>

#include "core/patches.hpp"
#include "core/text.hpp"
#include "core/vector3.hpp"

namespace quembra::core {

namespace {

// Normal components are grouped in steps of sin 2 degrees, plane offsets in 1 cm.
const double ANGLE_QUANTUM = std::sin(2.0 * std::numbers::pi / 180.0);
constexpr double OFFSET_QUANTUM_M = 0.01;

struct Facet {
  std::array<Point3, 3> corners;
  Point3 normal;
  double area;
};

// A panel's outward normal and its in-plane axes, u along and v up the face.
struct PanelAxes {
  Point3 normal;
  Point3 u;
  Point3 v;
};

// Snapped so the elements made from the panel stand exactly upright or lie flat.
std::optional<PanelAxes> panel_axes(const std::vector<const Facet*>& group) {
  Point3 mean = {0.0, 0.0, 0.0};
  for (const Facet* f : group) mean = add(mean, f->normal);
  const double mean_length = length(mean);
  if (mean_length < 1e-9) return std::nullopt;
  const Point3 normal = scaled(mean, 1.0 / mean_length);
  if (std::abs(normal[2]) < 0.5) {
    const double horizontal = std::hypot(normal[0], normal[1]);
    if (horizontal < 1e-9) return std::nullopt;
    // The axes keep u x v = normal, so u runs left to right for someone looking at the face from
    // outside: normal (0, -1, 0) with v (0, 0, 1) gives u (1, 0, 0).
    PanelAxes axes{{normal[0] / horizontal, normal[1] / horizontal, 0.0}, {}, {0.0, 0.0, 1.0}};
    const Point3 u = cross(axes.v, axes.normal);
    axes.u = scaled(u, 1.0 / length(u));
    return axes;
  }
  // A downward face turns v to -y while u stays at +x, so u x v gives (0, 0, -1) and the frame
  // keeps its handedness.
  const double sign = normal[2] > 0.0 ? 1.0 : -1.0;
  return PanelAxes{{0.0, 0.0, sign}, {1.0, 0.0, 0.0}, {0.0, sign, 0.0}};
}

// The corner of the group's box in the panel's axes, and the box's sides.
struct PanelBox {
  Point3 origin;
  double width = 0.0;
  double height = 0.0;
};

// Extents are measured from the first corner, which may lie anywhere in the box: with u from -2 to
// 3 the origin steps back 2 and the width is 5. The panel's plane passes through that corner.
std::optional<PanelBox> panel_box(const std::vector<const Facet*>& group, const PanelAxes& axes) {
  const Point3 first = group.front()->corners[0];
  double u_min = std::numeric_limits<double>::infinity();
  double v_min = u_min;
  double u_max = -u_min;
  double v_max = -u_min;
  for (const Facet* f : group) {
    for (const Point3& c : f->corners) {
      const Point3 d = subtract(c, first);
      u_min = std::min(u_min, dot(d, axes.u));
      u_max = std::max(u_max, dot(d, axes.u));
      v_min = std::min(v_min, dot(d, axes.v));
      v_max = std::max(v_max, dot(d, axes.v));
    }
  }
  if (u_max - u_min < 1e-6 || v_max - v_min < 1e-6) return std::nullopt;
  return PanelBox{add(first, add(scaled(axes.u, u_min), scaled(axes.v, v_min))), u_max - u_min, v_max - v_min};
}

// A facet in the panel's (u, v), as its first corner, two edges and their determinant.
struct Flat {
  double au, av, eu0, ev0, eu1, ev1, det;
};

std::vector<Flat> flats_of(const std::vector<const Facet*>& group, const Point3& origin, const PanelAxes& axes) {
  std::vector<Flat> flats;
  for (const Facet* f : group) {
    const Point3 a = subtract(f->corners[0], origin);
    const Point3 b = subtract(f->corners[1], origin);
    const Point3 c = subtract(f->corners[2], origin);
    Flat t{dot(a, axes.u), dot(a, axes.v), 0, 0, 0, 0, 0};
    t.eu0 = dot(b, axes.u) - t.au;
    t.ev0 = dot(b, axes.v) - t.av;
    t.eu1 = dot(c, axes.u) - t.au;
    t.ev1 = dot(c, axes.v) - t.av;
    t.det = t.eu0 * t.ev1 - t.eu1 * t.ev0;
    // The determinant is twice the facet's signed area in the panel plane; dropping near-zero ones
    // leaves on_face no zero to divide by.
    if (std::abs(t.det) > 1e-12) flats.push_back(t);
  }
  return flats;
}

// Without a facet of any area, the whole box is the face.
bool on_face(const std::vector<Flat>& flats, double u, double v) {
  if (flats.empty()) return true;
  for (const Flat& t : flats) {
    const double pu = u - t.au;
    const double pv = v - t.av;
    // Solves point = s * edge0 + r * edge1 by Cramer's rule, for either winding. The slack below
    // keeps a centre on the diagonal shared by two triangles from being lost to both through
    // rounding.
    const double s = (pu * t.ev1 - t.eu1 * pv) / t.det;
    const double r = (t.eu0 * pv - pu * t.ev0) / t.det;
    if (s >= -1e-9 && r >= -1e-9 && s + r <= 1.000000001) return true;
  }
  return false;
}

std::optional<FacePanel> grid_face(const std::vector<const Facet*>& group, const std::string& parent_id,
                                   const FacePanelOptions& o) {
  const std::optional<PanelAxes> axes = panel_axes(group);
  if (!axes) return std::nullopt;
  const std::optional<PanelBox> box = panel_box(group, *axes);
  if (!box) return std::nullopt;
  const std::vector<Flat> flats = flats_of(group, box->origin, *axes);

  const double s = o.spacing_m;
  // Rounded up so the lattice covers the box; a centre that overshoots is dropped by the test
  // below. At 0.5 spacing a width of 2.2 gives 5 columns, the last centred at 2.25.
  const auto columns = static_cast<std::size_t>(std::max(1.0, std::ceil(box->width / s)));
  const auto rows = static_cast<std::size_t>(std::max(1.0, std::ceil(box->height / s)));
  std::vector<PlanPoint> cells;
  std::vector<Point3> positions;
  for (std::size_t i = 0; i < columns; ++i) {
    for (std::size_t j = 0; j < rows; ++j) {
      const double u = (static_cast<double>(i) + 0.5) * s;
      const double v = (static_cast<double>(j) + 0.5) * s;
      if (!on_face(flats, u, v)) continue;
      cells.push_back({u, v});
      const Point3 world = add(box->origin, add(scaled(axes->u, u), scaled(axes->v, v)));
      positions.push_back(add(world, scaled(axes->normal, o.surface_offset_m)));
    }
  }
  if (cells.empty()) return std::nullopt;
  const std::size_t n = cells.size();
  // Positions and cells were filled in step, so sample k belongs to cell k. Each counts a full s *
  // s, even where its square overhangs the face's edge.
  SamplePoints samples(std::move(positions), std::vector<Point3>(n, axes->normal),
                       std::vector<std::string>(n, parent_id), std::vector<double>(n, s * s), o.surface_offset_m);
  return FacePanel{parent_id, box->origin, axes->u, axes->v, axes->normal, s, std::move(samples), std::move(cells)};
}

}  // namespace

double PanelRectangle::height_m() const { return length(subtract(corners[3], corners[0])); }
double PanelRectangle::width_m() const { return length(subtract(corners[1], corners[0])); }

// Corners start at the lowest u and v and move along u first, the order width_m and height_m rely
// on.
std::vector<PanelRectangle> FacePanel::rectangles(const std::vector<bool>& chosen) const {
  std::vector<PanelRectangle> out;
  auto at = [&](double u, double v) { return add(origin, add(scaled(axis_u, u), scaled(axis_v, v))); };
  for (const Rectangle& r : merge_lit_cells(cell_uv, chosen, spacing_m)) {
    out.push_back({{at(r.x_min, r.y_min), at(r.x_max, r.y_min), at(r.x_max, r.y_max), at(r.x_min, r.y_max)},
                   normal,
                   r.area_m2()});
  }
  return out;
}

std::vector<FacePanel> face_panels(const TriangleMesh& mesh, const std::string& parent_id,
                                   const FacePanelOptions& options) {
  // Written as a negation so that NaN is refused as well.
  if (!(options.spacing_m > 0.0)) {
    throw std::invalid_argument("spacing_m must be positive, got " + real_text(options.spacing_m));
  }
  const double tolerance = options.vertical_tolerance_deg * std::numbers::pi / 180.0;
  // The z part of a unit normal is the sine of its angle from horizontal: at 5 degrees, upright
  // means at most about 0.087 and flat at least about 0.996.
  const double upright_limit = std::sin(tolerance);
  const double flat_limit = std::cos(tolerance);
  std::vector<Facet> facets;
  for (const auto& t : mesh.triangles()) {
    const Point3 c = cross(subtract(t[1], t[0]), subtract(t[2], t[0]));
    const double len = length(c);
    if (len <= 1e-12) continue;
    const Point3 normal = scaled(c, 1.0 / len);
    const bool wanted = (options.upright && std::abs(normal[2]) <= upright_limit) ||
                        (options.horizontal && std::abs(normal[2]) >= flat_limit);
    if (wanted) facets.push_back({t, normal, len / 2.0});
  }
  // One group per plane and facing: a wall's two sides stay apart.
  std::map<std::array<double, 4>, std::vector<const Facet*>> groups;
  // The groups hold pointers into facets, so nothing may be added to it from here on.
  for (const Facet& f : facets) {
    // A face at x = 3 with normal (1, 0, 0) gets the key (29, 0, 0, 300). Facets need not touch:
    // separate patches in one plane with one facing share a panel, and on_face rejects centres in
    // the gap.
    const std::array<double, 4> key = {
        std::nearbyint(f.normal[0] / ANGLE_QUANTUM), std::nearbyint(f.normal[1] / ANGLE_QUANTUM),
        std::nearbyint(f.normal[2] / ANGLE_QUANTUM), std::nearbyint(dot(f.normal, f.corners[0]) / OFFSET_QUANTUM_M)};
    groups[key].push_back(&f);
  }
  std::vector<FacePanel> panels;
  for (const auto& [key, group] : groups) {
    double area = 0.0;
    for (const Facet* f : group) area += f->area;
    if (area < options.min_face_area_m2) continue;
    if (std::optional<FacePanel> panel = grid_face(group, parent_id, options)) panels.push_back(std::move(*panel));
  }
  return panels;
}

}  // namespace quembra::core
