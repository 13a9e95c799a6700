// Synthetic solids and the plan triangulator: analytic test cases, site outlines
// and closed prisms for massing and neighbours.
#pragma once

#include <span>
#include <vector>

#include "core/mesh.hpp"

namespace quembra::core {

// A parallelogram of two triangles: origin, origin + u, origin + u + v, origin + v.
TriangleMesh rectangle(const Point3& origin, const Point3& u, const Point3& v);

// A horizontal rectangle centred on (x, y) at the given height.
TriangleMesh horizontal_rectangle(const Point2& centre, double size_x, double size_y, double height);

// An axis-aligned box of 12 outward-wound triangles; refuses a maximum not strictly
// above the minimum on every axis.
TriangleMesh box(const Point3& min_corner, const Point3& max_corner);

// Ear clipping of one simple polygon without holes, in plan (z is ignored). Faces
// index the outline as given and are all anticlockwise; a polygon with no ear left
// (self-intersecting, collinear) yields the faces found before clipping stopped.
std::vector<Face> triangulate(std::span<const Point2> outline);
std::vector<Face> triangulate(std::span<const Point3> outline);

// The outline swept vertically from base_z to top_z, closed by both caps. A closing
// point that repeats the first is dropped. Outward faces for an anticlockwise ring.
TriangleMesh prism(std::span<const Point2> outline, double base_z, double top_z);
TriangleMesh prism(std::span<const Point3> outline, double base_z, double top_z);

}  // namespace quembra::core
