// The paper route of a study: the office's plan placed untouched on a layout and
// the study drawn over it in paper space, each element placed by the frame of
// the drawing it lands over.
#pragma once

#include <string>
#include <utility>

#include "archicad/connection.hpp"

namespace quembra::studies {

// A point a layout no longer tells apart from the one before: 0.02 mm of paper.
inline constexpr double PAPER_POINT_TOLERANCE_M = 2e-05;

// Where one placed Drawing puts the model on its sheet: the project origin lands
// at `origin` (metres of paper from the sheet's bottom-left), the model scaled by
// ratio / scale and turned anticlockwise by the angle.
class PaperFrame {
 public:
  // std::invalid_argument when the scale or the ratio is not above zero.
  PaperFrame(std::pair<double, double> origin, double scale, double ratio = 1.0, double angle_rad = 0.0);
  const std::pair<double, double>& origin() const { return origin_; }
  double scale() const { return scale_; }
  double ratio() const { return ratio_; }
  double angle_rad() const { return angle_rad_; }
  double metres_of_paper_per_metre() const { return ratio_ / scale_; }
  std::pair<double, double> point(double x, double y) const;
  // The upright clip frame on the sheet that shows exactly the project box.
  archicad::Json box(double x_min, double y_min, double x_max, double y_max) const;

 private:
  std::pair<double, double> origin_;
  double scale_;
  double ratio_;
  double angle_rad_;
};

// One drawing of a study in project metres, in the shapes the drawers build for
// the floor plan; `outline` says whether the fills take their contour.
struct StudyElements {
  archicad::Json fills = archicad::Json::array();
  archicad::Json polylines = archicad::Json::array();
  archicad::Json texts = archicad::Json::array();
  bool outline = true;
  std::size_t size() const { return fills.size() + polylines.size() + texts.size(); }
};

// The element for a layout: the model-only members dropped, every point placed
// by the frame (a point within the tolerance of the one kept before it
// dropped), a text's angle turned with the frame. Pens and text heights are
// paper measures already and stay.
archicad::Json onto_paper(const archicad::Json& element, const PaperFrame& frame);

}  // namespace quembra::studies
