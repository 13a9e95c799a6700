// A mesh's planar faces gridded in their own frames for drawing: each face is
// snapped to exactly upright or exactly flat and laid on a lattice, so a band of
// sun hours on it merges into as few rectangles as tile it, each placed back in
// the world as four corners.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/edges.hpp"
#include "core/mesh.hpp"
#include "core/sampling.hpp"

namespace quembra::core {

// One merged rectangle in the world, corners (u_min, v_min), (u_max, v_min),
// (u_max, v_max), (u_min, v_max): anticlockwise seen from outside the face, in
// the face's snapped plane, without the sample offset.
struct PanelRectangle {
  std::array<Point3, 4> corners;
  Point3 normal;
  double area_m2 = 0.0;

  bool is_upright() const { return std::abs(normal[2]) < 0.5; }
  // An upright face's base runs from `start` to `end`.
  const Point3& start() const { return corners[0]; }
  const Point3& end() const { return corners[1]; }
  double height_m() const;
  double width_m() const;
  double base_z() const { return corners[0][2]; }
};

// One gridded planar face of an element.
struct FacePanel {
  std::string parent_id;
  Point3 origin;  // world point of the panel frame's (0, 0)
  Point3 axis_u;
  Point3 axis_v;  // axis_u x axis_v = normal
  Point3 normal;  // snapped, outward
  double spacing_m = 0.0;
  SamplePoints samples;            // one per kept cell
  std::vector<PlanPoint> cell_uv;  // each kept cell's centre in the panel frame

  std::size_t size() const { return cell_uv.size(); }
  double area_m2() const { return samples.total_area_m2(); }
  // The chosen cells (one flag per sample) merged into world rectangles.
  std::vector<PanelRectangle> rectangles(const std::vector<bool>& chosen) const;
};

struct FacePanelOptions {
  double spacing_m = DEFAULT_GRID_SPACING_M;
  double surface_offset_m = DEFAULT_SURFACE_OFFSET_M;
  double vertical_tolerance_deg = 5.0;
  // Smaller faces are slivers: a wall's top, the reveal of an opening.
  double min_face_area_m2 = 0.25;
  bool upright = true;
  bool horizontal = true;
};

// Every planar upright or flat face, grouped by plane and facing, so a wall's two
// sides (and a cavity wall's two leaves) are separate panels facing apart.
std::vector<FacePanel> face_panels(const TriangleMesh& mesh, const std::string& parent_id,
                                   const FacePanelOptions& options = {});

}  // namespace quembra::core
