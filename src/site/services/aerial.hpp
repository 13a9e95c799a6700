// The aerial orthophoto of an extent from the NSW imagery export, saved as JPEG
// tiles exactly as sent, each with a world file on the MGA grid so anyone can
// place the same pictures on the survey grid by hand.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "site/http/fetch.hpp"
#include "site/plane/frames.hpp"

namespace quembra::site {

// The widest and tallest tile asked for, in pixels.
inline constexpr int MAX_PX = 4000;
// The finest ground resolution asked for, Web Mercator metres a pixel.
inline constexpr double FINEST_M_PER_PX = 0.09;
// A body shorter than this is an error image or nothing, not a picture.
inline constexpr std::size_t MIN_PICTURE_BYTES = 1000;
inline constexpr double STEP_DOWN = 1.6;
inline constexpr int MIN_TRY_PX = 500;
inline constexpr int MAX_TRIES = 5;

class Tile {
 public:
  Tile(std::string file, double left, double top, double width, double height);
  const std::string& file() const { return file_; }
  // Place and size as fractions of the whole picture, from its top-left corner.
  double left() const { return left_; }
  double top() const { return top_; }
  double width() const { return width_; }
  double height() const { return height_; }
  nlohmann::ordered_json to_json() const;
  static Tile from_dict(const nlohmann::ordered_json& object);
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
  Aerial(std::vector<Tile> tiles, int px_width, int px_height, std::string folder);
  // Top row first, each row left to right.
  const std::vector<Tile>& tiles() const { return tiles_; }
  // The planned size of the whole picture.
  int px_width() const { return px_width_; }
  int px_height() const { return px_height_; }
  const std::string& folder() const { return folder_; }
  nlohmann::ordered_json to_json() const;
  static Aerial from_dict(const nlohmann::ordered_json& object);
  friend bool operator==(const Aerial&, const Aerial&) = default;

 private:
  std::vector<Tile> tiles_;
  int px_width_;
  int px_height_;
  std::string folder_;
};

struct AerialPlan {
  int width;  // the whole picture, pixels
  int height;
  int columns;
  int rows;
  int tile_width;  // what each tile asks for first
  int tile_height;
  int zone;  // MGA zone of the extent's centre
};

// The picture for a target width: no finer than FINEST_M_PER_PX, in tiles of
// at most MAX_PX each way.
AerialPlan plan_aerial(const Extent& extent, int target_px);

// The part of the extent that tile (row, column) covers.
Extent tile_extent(const Extent& extent, const AerialPlan& plan, int row, int column);

// The six lines of a tile's world file for a picture of w by h pixels.
std::string world_file(const Extent& tile, int width_px, int height_px, int zone);

// Fetches every tile into `folder` (made with its parents) with its world file.
// A tile the service refuses at every size fails the whole with FetchError
// "aerial imagery unavailable for this extent"; tiles written before stay.
Aerial aerial(const Http& http, const Extent& extent, int target_px, const std::filesystem::path& folder);

}  // namespace quembra::site
