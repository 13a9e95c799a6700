// The aerial orthophoto of a sheet's extent as saved beside a run: tile files in
// one folder, each placed by fractions of the extent from its top-left corner.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quembra::site {

class Tile {
 public:
  Tile(std::string file, double left, double top, double width, double height)
      : file_(std::move(file)), left_(left), top_(top), width_(width), height_(height) {}
  // The picture's file name in the aerial's folder.
  const std::string& file() const { return file_; }
  double left() const { return left_; }
  double top() const { return top_; }
  double width() const { return width_; }
  double height() const { return height_; }
  friend bool operator==(const Tile&, const Tile&) = default;

 private:
  std::string file_;
  double left_;
  double top_;
  double width_;
  double height_;
};

class Aerial {
 public:
  Aerial(std::vector<Tile> tiles, int px_width, int px_height, std::string folder)
      : tiles_(std::move(tiles)), px_width_(px_width), px_height_(px_height), folder_(std::move(folder)) {}
  // Top row first, each row left to right.
  const std::vector<Tile>& tiles() const { return tiles_; }
  int px_width() const { return px_width_; }
  int px_height() const { return px_height_; }
  const std::string& folder() const { return folder_; }
  friend bool operator==(const Aerial&, const Aerial&) = default;

 private:
  std::vector<Tile> tiles_;
  int px_width_;
  int px_height_;
  std::string folder_;
};

}  // namespace quembra::site
