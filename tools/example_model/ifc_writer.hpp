// A small IFC4 STEP writer for boxes: storeys, walls, slabs, zones, windows in
// openings and site proxies, each with a body of one extruded rectangle, layer
// assignments and optional property sets. Used for the example building and by
// the Archicad stand-in's IFC export.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quembra::example {

struct Box {
  double x0, y0, z0, x1, y1, z1;
};

struct SiteSpec {
  std::string project_name = "Quembra example";
  std::string building_name = "Harbour Apartments";
  std::string originating_system = "make_example_model";
  double latitude_deg = -(33.0 + 52.0 / 60 + 6.0 / 3600);
  double longitude_deg = 151.0 + 12.0 / 60 + 36.0 / 3600;
  double elevation_m = 25.0;
  double true_north_bearing_deg = 20.0;     // of model +Y, clockwise from true north
  std::string id_stem = "2QuembraExample";  // 15 characters; serial GlobalIds are this and 7 more
};

// What was written for one product, for callers that describe the model elsewhere.
struct WrittenProduct {
  std::string ifc_class;  // "IfcWall", "IfcSpace" ...
  std::string global_id;
  std::string name;
  std::string long_name;
  int storey = -1;  // -1: on the site
  Box box{};
  std::string layer;
  int entity = 0;
};

using Properties = std::vector<std::pair<std::string, std::string>>;

class IfcWriter {
 public:
  explicit IfcWriter(const SiteSpec& site = {});

  int storey(const std::string& name, double elevation, const std::string& global_id = "");
  // Each returns the entity number; an empty global_id takes the next serial one.
  int wall(int s, const std::string& name, const Box& b, const std::string& layer = "A-Walls",
           const std::string& global_id = "");
  int slab(int s, const std::string& name, const Box& b, const std::string& type, const std::string& layer,
           const std::string& global_id = "");
  int space(int s, const std::string& name, const std::string& long_name, const Box& b,
            const std::string& layer = "A-Zones", const std::string& global_id = "");
  // A window flush with the outer face of `host`, in an opening cut through it.
  int window(int s, const std::string& name, int host, const Box& hole, const Box& glass,
             const std::string& layer = "A-Windows", const std::string& global_id = "");
  // A window without a host, as an export writes one whose wall was left out.
  int lone_window(int s, const std::string& name, const Box& glass, const std::string& layer,
                  const std::string& global_id);
  int proxy(const std::string& name, const Box& b, const std::string& layer = "Context",
            const std::string& global_id = "");
  void space_boundary(int space_id, int element);
  void property_set(int product, const std::string& name, const Properties& properties);

  std::string finish(const std::string& file_name);
  const std::vector<WrittenProduct>& products() const { return products_; }

 private:
  class StepFile {
   public:
    int add(const std::string& entity);
    std::string text(const std::string& name, const std::string& system) const;

   private:
    std::vector<std::string> lines_;
  };

  std::string next_id();
  std::string id_or_next(const std::string& global_id) { return global_id.empty() ? next_id() : global_id; }
  int product(const std::string& head, int s, const Box& b, const std::string& tail, const std::string& layer);
  void record(const std::string& ifc_class, const std::string& global_id, const std::string& name,
              const std::string& long_name, int s, const Box& b, const std::string& layer, int entity);
  int placement(int parent, double x, double y, double z);
  void aggregate(int whole, const std::vector<int>& parts);
  void contain(int structure, const std::vector<int>& elements);
  std::vector<int>& layer_items(const std::string& layer);

  SiteSpec site_;
  StepFile file_;
  int serial_ = 0;
  int origin_ = 0, z_axis_ = 0, x_axis_ = 0, world_ = 0, context_ = 0, body_ = 0, project_ = 0;
  int site_placement_ = 0, site_entity_ = 0, building_placement_ = 0, building_ = 0;
  std::vector<int> storeys_, storey_placements_;
  std::vector<double> storey_elevations_;
  std::vector<int> site_members_;
  std::vector<std::vector<int>> members_, spaces_;
  // Layer name to shape representations, in the order layers were first used.
  std::vector<std::pair<std::string, std::vector<int>>> layers_;
  std::vector<WrittenProduct> products_;
};

// IFC text literal: apostrophes doubled, non-ASCII as \X2\ groups.
std::string step_text(const std::string& utf8);

}  // namespace quembra::example
