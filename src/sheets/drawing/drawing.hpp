// One site sheet composed in memory, in ground metres (paper metres at scale 1),
// before any Archicad call: its fills, lines, texts and pictures, each already on
// its layer and in its colour. Nothing it holds is NaN or infinite.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/drawing/sheet_rings.hpp"
#include "sheets/drawing/sheet_words.hpp"

namespace quembra::sheets {

struct Fill {
  std::string layer;
  std::vector<PlaneRing> rings;  // the outer, then its holes
  std::string colour;
  std::optional<std::string> contour{};
  std::string element_id{};
  bool wash = false;   // a 50 % pattern, so the picture under it shows through
  bool hatch = false;  // drawn empty; its hatch lines are separate lines
  std::optional<double> weight_mm{};
  bool dashed = false;
};

struct Figure {
  std::string layer;
  std::string path;  // a picture file on disk
  Point2 at{};       // bottom-left corner
  double width_m = 0.0;
  double height_m = 0.0;
  double angle_rad = 0.0;
  std::string name;
};

struct Line {
  std::string layer;
  std::vector<Point2> points;
  std::string colour{INK};
  bool dashed = false;
  std::optional<double> weight_mm{};
};

struct Text {
  std::string layer;
  std::string text;  // may hold line breaks
  Point2 at{};
  double height_mm = 0.0;  // paper millimetres
  double angle_rad = 0.0;
  std::string justification = "Center";  // "Center", "Left" or "Right"
  std::string colour{INK};
};

struct FillStyle {
  std::optional<std::string> contour{};
  std::string element_id{};  // empty: "SA " and the part in capitals
  bool wash = false;
  bool hatch = false;
  std::optional<double> weight_mm{};
  bool dashed = false;
};

struct LineStyle {
  std::string colour{INK};
  bool dashed = false;
  std::optional<double> weight_mm{};
  bool closed = false;
};

struct TextStyle {
  double angle_rad = 0.0;
  std::string justification = "Center";
  std::string colour{INK};
};

struct CircleStyle {
  std::string colour{INK};
  std::optional<std::string> fill{};  // none: an outline only
  bool dashed = false;
  int segments = 24;
  std::optional<double> weight_mm{};
  bool wash = false;
  std::string element_id{};
};

class Drawing {
 public:
  // scale: the denominator, 1 for a paper drawing; word: the sheet word.
  Drawing(double scale, std::string word) : scale_(scale), word_(std::move(word)) {}

  double scale() const { return scale_; }
  const std::string& word() const { return word_; }
  const std::vector<Fill>& fills() const { return fills_; }
  const std::vector<Line>& lines() const { return lines_; }
  const std::vector<Text>& texts() const { return texts_; }
  const std::vector<Figure>& figures() const { return figures_; }
  // "figure" or "drawing": which element the pictures become.
  const std::string& pictures_as() const { return pictures_as_; }
  void set_pictures_as(std::string kind) { pictures_as_ = std::move(kind); }

  // Paper millimetres as ground metres.
  double mm(double value) const { return value * scale_ / 1000.0; }
  // "{prefix} {word}.{group}", the day tag after the word when one is set.
  std::string layer(std::string_view part) const;

  // One Fill per polygon the rings make, all with one element ID; a hatch's
  // lines go in before its fill. Points that are not finite are dropped.
  void fill(std::string_view part, std::span<const PlaneRing> rings, std::string_view colour,
            const FillStyle& style = {});
  void figure(std::string_view part, std::string path, const Point2& at, double width_m, double height_m,
              double angle_rad = 0.0, std::string name = {});
  void line(std::string_view part, std::span<const Point2> points, const LineStyle& style = {});
  void text(std::string_view part, std::string text, const Point2& at, double height_mm, const TextStyle& style = {});
  void circle(std::string_view part, const Point2& centre, double radius_m, const CircleStyle& style = {});

  // A copy shifted by (dx, dy); std::invalid_argument for a drawing with figures.
  Drawing moved(double dx, double dy) const;
  // A copy with no pictures.
  Drawing without_figures() const;
  // A copy of the same scale, word and picture kind holding these elements.
  Drawing holding(std::vector<Fill> fills, std::vector<Line> lines, std::vector<Text> texts,
                  std::vector<Figure> figures) const;
  // Distinct layer names of everything drawn, sorted.
  std::vector<std::string> layers() const;

 private:
  double scale_;
  std::string word_;
  std::vector<Fill> fills_;
  std::vector<Line> lines_;
  std::vector<Text> texts_;
  std::vector<Figure> figures_;
  std::string pictures_as_ = "figure";
};

}  // namespace quembra::sheets
