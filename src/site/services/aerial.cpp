/*
 * Downloads the aerial picture of a Web Mercator extent as a grid of JPEG tiles, each with a world
 * file that places it in MGA. The plan fixes pixel size, grid and zone once; each tile is then cut
 * from the extent, fetched, written to the folder and recorded by its place in the whole. A tile
 * may arrive smaller than planned, so its world file uses the size received. The resulting record
 * can be written to JSON and read back.
 */
#include "site/services/aerial.hpp"

#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "core/text.hpp"
#include "io/result_file.hpp"
#include "site/http/fetch_error.hpp"
#include "site/http/form.hpp"
#include "site/bundles/json_fields.hpp"

namespace quembra::site {
namespace {

using ojson = nlohmann::ordered_json;

int whole(double value) { return static_cast<int>(core::round_to(value, 0)); }

// The picture at the first size the service accepts.
std::string fetch_tile(const Http& http, const Extent& box, int width, int height, int& got_width, int& got_height) {
  const std::string bbox = core::real_text(box.xmin()) + "," + core::real_text(box.ymin()) + "," +
                           core::real_text(box.xmax()) + "," + core::real_text(box.ymax());
  // Each pass asks for the same box with fewer pixels, so a smaller picture loses detail but not
  // coverage. Width and height are copies, so the next tile starts again from the planned size.
  for (int attempt = 0; attempt < MAX_TRIES; ++attempt) {
    const Params params = {{"bbox", bbox},      {"bboxSR", "3857"},
                           {"imageSR", "3857"}, {"size", fmt::format("{},{}", width, height)},
                           {"format", "jpg"},   {"compressionQuality", "70"},
                           {"f", "image"}};
    try {
      std::string body = fetch(http, http.settings().export_endpoint() + "?" + form_encode(params),
                               {.attempts = attempt == 0 ? 3 : 2, .timeout = 120.0, .label = "aerial export"});
      // A body under the minimum size is treated like a failed fetch: the loop goes on to the next
      // smaller size.
      if (body.size() >= MIN_PICTURE_BYTES) {
        // The size is reported only on success, because the caller needs the pixels of the picture
        // it received to work out the ground size of one pixel.
        got_width = width;
        got_height = height;
        return body;
      }
    } catch (const FetchError&) {
      // The service refuses a picture above a pixel ceiling that varies by suburb.
    }
    width = whole(width / STEP_DOWN);
    height = whole(height / STEP_DOWN);
    if (width < MIN_TRY_PX) break;
  }
  // The error passes through aerial, so one tile that fails at every size ends the whole run
  // without a result; tiles written before it stay in the folder.
  throw FetchError("aerial imagery unavailable for this extent");
}

}  // namespace

Tile::Tile(std::string file, double left, double top, double width, double height)
    : file_(std::move(file)), left_(left), top_(top), width_(width), height_(height) {}

ojson Tile::to_json() const {
  return {{"file", file_}, {"left", left_}, {"top", top_}, {"width", width_}, {"height", height_}};
}

// All five members are required, because a tile without its place cannot be put into the picture.
Tile Tile::from_dict(const ojson& object) {
  return Tile(text_of(required_member(object, "file", "aerial tile")), required_number(object, "left", "aerial tile"),
              required_number(object, "top", "aerial tile"), required_number(object, "width", "aerial tile"),
              required_number(object, "height", "aerial tile"));
}

Aerial::Aerial(std::vector<Tile> tiles, int px_width, int px_height, std::string folder)
    : tiles_(std::move(tiles)), px_width_(px_width), px_height_(px_height), folder_(std::move(folder)) {}

ojson Aerial::to_json() const {
  auto tiles = ojson::array();
  for (const Tile& tile : tiles_) tiles.push_back(tile.to_json());
  return {{"tiles", tiles}, {"px_width", px_width_}, {"px_height", px_height_}, {"folder", folder_}};
}

// A missing tile list reads as no tiles and a missing folder as empty text, but both pixel sizes
// must be present.
Aerial Aerial::from_dict(const ojson& object) {
  std::vector<Tile> tiles;
  if (const ojson& items = member_or_null(object, "tiles"); items.is_array())
    for (const auto& item : items) tiles.push_back(Tile::from_dict(item));
  const auto folder = optional_text(member_or_null(object, "folder"));
  return Aerial(std::move(tiles), static_cast<int>(required_number(object, "px_width", "aerial")),
                static_cast<int>(required_number(object, "px_height", "aerial")), folder.value_or(""));
}

AerialPlan plan_aerial(const Extent& extent, int target_px) {
  // Written as a negated "greater than" so that a NaN width or height is refused too.
  if (!(extent.width() > 0.0 && extent.height() > 0.0) || target_px < 1)
    throw std::invalid_argument(fmt::format(
        "An aerial needs an extent of positive width and height and a width of at least 1 pixel, not {} by {} m at "
        "{} pixels.",
        core::real_text(extent.width()), core::real_text(extent.height()), target_px));
  const double aspect = extent.height() / extent.width();
  // Caps the width so that a pixel never covers less than FINEST_M_PER_PX of the extent, however
  // many pixels were asked for.
  const int widest = static_cast<int>(std::floor(extent.width() / FINEST_M_PER_PX));
  const int width = std::min(target_px, widest);
  const int height = whole(width * aspect);
  // Whole-number division rounded up: a width of exactly MAX_PX gives one column, one pixel more
  // gives two.
  const int columns = (width + MAX_PX - 1) / MAX_PX;
  const int rows = (height + MAX_PX - 1) / MAX_PX;
  // The zone comes from the centre of the whole extent, so every tile's world file uses the same
  // one even where the extent crosses a zone boundary.
  return {width,
          height,
          columns,
          rows,
          whole(static_cast<double>(width) / columns),
          whole(static_cast<double>(height) / rows),
          mga_zone(mercator_to_lonlat(extent.centre()[0], extent.centre()[1])[0])};
}

// Row 0 is the northern row, as in a picture, so y counts down from ymax. With 4 columns, column 1
// runs from 1/4 to 2/4 of the width; neighbours calculate their common side with the same
// expression, so no gap or overlap appears.
Extent tile_extent(const Extent& extent, const AerialPlan& plan, int row, int column) {
  const double w = extent.width(), h = extent.height();
  return Extent(extent.xmin() + w * column / plan.columns, extent.ymax() - h * (row + 1) / plan.rows,
                extent.xmin() + w * (column + 1) / plan.columns, extent.ymax() - h * row / plan.rows);
}

std::string world_file(const Extent& tile, int width_px, int height_px, int zone) {
  const auto mga = [zone](double x, double y) {
    const Point2 ll = mercator_to_lonlat(x, y);
    return lonlat_to_mga(ll[0], ll[1], zone);
  };
  // Three corners are enough for the six numbers: the bottom side gives the step per column and
  // the left side the step per row.
  const Point2 sw = mga(tile.xmin(), tile.ymin()), se = mga(tile.xmax(), tile.ymin()),
               nw = mga(tile.xmin(), tile.ymax());
  // Pixel width, row rotation, column rotation, pixel height: the rotations
  // carry the grid convergence between Web Mercator and MGA.
  const double a = (se[0] - sw[0]) / width_px, d = (se[1] - sw[1]) / width_px;
  // North minus south is turned round here because rows run downwards, so e is negative: a tile
  // 200 m high with 1000 rows gives about -0.2.
  const double b = (sw[0] - nw[0]) / height_px, e = (sw[1] - nw[1]) / height_px;
  return core::fixed(a, 6) + "\n" + core::fixed(d, 6) + "\n" + core::fixed(b, 6) + "\n" + core::fixed(e, 6) + "\n" +
         core::fixed(nw[0] + a / 2.0, 3) + "\n" + core::fixed(nw[1] + e / 2.0, 3) + "\n";
}

// Tiles are fetched one at a time, row by row from the north-west, and the file names carry row
// and then column.
Aerial aerial(const Http& http, const Extent& extent, int target_px, const std::filesystem::path& folder) {
  const AerialPlan plan = plan_aerial(extent, target_px);
  std::filesystem::create_directories(folder);
  std::vector<Tile> tiles;
  for (int r = 0; r < plan.rows; ++r) {
    for (int c = 0; c < plan.columns; ++c) {
      const Extent box = tile_extent(extent, plan, r, c);
      int got_width = 0, got_height = 0;
      const std::string picture = fetch_tile(http, box, plan.tile_width, plan.tile_height, got_width, got_height);
      const std::string stem = fmt::format("aerial_{}_{}", r, c);
      io::write_result_file(folder / (stem + ".jpg"), picture);
      // Shares its stem with the picture, which is how GIS programs pair the two files.
      io::write_result_file(folder / (stem + ".jgw"), world_file(box, got_width, got_height, plan.zone));
      // Places are fractions of the whole picture, measured from its top left, so they hold
      // whatever pixel size the tile arrived in.
      tiles.emplace_back(stem + ".jpg", static_cast<double>(c) / plan.columns, static_cast<double>(r) / plan.rows,
                         1.0 / plan.columns, 1.0 / plan.rows);
    }
  }
  // Width and height are the planned pixels, even when some tiles came back smaller.
  return Aerial(std::move(tiles), plan.width, plan.height, folder.string());
}

}  // namespace quembra::site
