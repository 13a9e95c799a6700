#include "ingest/ifc_engine.hpp"

#include <ifcpp/geometry/Carve/GeometryConverter.h>
#include <ifcpp/model/AttributeObject.h>
#include <ifcpp/model/BuildingModel.h>
#include <ifcpp/model/UnitConverter.h>
#include <ifcpp/reader/ReaderSTEP.h>
#include <ifcpp/IFC4/include/IfcAxis2Placement3D.h>
#include <ifcpp/IFC4/include/IfcBuildingStorey.h>
#include <ifcpp/IFC4/include/IfcCompoundPlaneAngleMeasure.h>
#include <ifcpp/IFC4/include/IfcDirection.h>
#include <ifcpp/IFC4/include/IfcDoor.h>
#include <ifcpp/IFC4/include/IfcElement.h>
#include <ifcpp/IFC4/include/IfcFeatureElementSubtraction.h>
#include <ifcpp/IFC4/include/IfcGeometricRepresentationContext.h>
#include <ifcpp/IFC4/include/IfcGeometricRepresentationSubContext.h>
#include <ifcpp/IFC4/include/IfcGloballyUniqueId.h>
#include <ifcpp/IFC4/include/IfcLabel.h>
#include <ifcpp/IFC4/include/IfcLengthMeasure.h>
#include <ifcpp/IFC4/include/IfcLocalPlacement.h>
#include <ifcpp/IFC4/include/IfcMappedItem.h>
#include <ifcpp/IFC4/include/IfcOpeningElement.h>
#include <ifcpp/IFC4/include/IfcPlacement.h>
#include <ifcpp/IFC4/include/IfcPresentationLayerAssignment.h>
#include <ifcpp/IFC4/include/IfcProduct.h>
#include <ifcpp/IFC4/include/IfcProductRepresentation.h>
#include <ifcpp/IFC4/include/IfcReal.h>
#include <ifcpp/IFC4/include/IfcRelAggregates.h>
#include <ifcpp/IFC4/include/IfcRelContainedInSpatialStructure.h>
#include <ifcpp/IFC4/include/IfcRelSpaceBoundary.h>
#include <ifcpp/IFC4/include/IfcRepresentation.h>
#include <ifcpp/IFC4/include/IfcRepresentationContext.h>
#include <ifcpp/IFC4/include/IfcRepresentationMap.h>
#include <ifcpp/IFC4/include/IfcSite.h>
#include <ifcpp/IFC4/include/IfcSpace.h>
#include <ifcpp/IFC4/include/IfcSpatialElement.h>
#include <ifcpp/IFC4/include/IfcWindow.h>
#include <carve/triangulator.hpp>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "core/text.hpp"
#include "core/utf8.hpp"
#include "ingest/errors.hpp"

namespace quembra::ingest {

namespace {

// The library's wide text as UTF-8, finishing what its STEP decoding leaves: it
// keeps a written '' as two apostrophes, leaves \X4\ (UCS-4) groups undecoded and
// hands \X2\ surrogate pairs over as two halves.
std::string utf8(const std::wstring& text) {
  // Most labels are plain ASCII with nothing to finish: copied as they are.
  if (std::all_of(text.begin(), text.end(), [](wchar_t c) {
        const auto u = static_cast<char32_t>(c);
        return u < 0x80 && u != U'\'' && u != U'\\';
      })) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t c : text) out += static_cast<char>(c);
    return out;
  }
  std::u32string points;
  points.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<char32_t>(text[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      const auto low = static_cast<char32_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        points.push_back(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    points.push_back(c);
  }
  std::string out;
  out.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i] == U'\'' && i + 1 < points.size() && points[i + 1] == U'\'') {
      out += '\'';
      ++i;
      continue;
    }
    if (points.compare(i, 4, U"\\X4\\") == 0) {
      // Groups of eight hex digits; the library may already have eaten the closing \X0\.
      auto digit = [](char32_t d) {
        return d >= U'0' && d <= U'9'   ? static_cast<int>(d - U'0')
               : d >= U'A' && d <= U'F' ? static_cast<int>(d - U'A' + 10)
                                        : -1;
      };
      std::size_t end = i + 4;
      while (end < points.size() && digit(points[end]) >= 0) ++end;
      const std::size_t length = end - i - 4;
      if (length > 0 && length % 8 == 0) {
        for (std::size_t g = i + 4; g < end; g += 8) {
          char32_t cp = 0;
          for (std::size_t k = 0; k < 8; ++k) cp = cp * 16 + static_cast<char32_t>(digit(points[g + k]));
          core::append_utf8(out, cp);
        }
        i = end - 1;
        if (points.compare(end, 4, U"\\X0\\") == 0) i = end + 3;
        continue;
      }
    }
    core::append_utf8(out, points[i]);
  }
  return out;
}

template <typename T>
std::string label(const shared_ptr<T>& value) {
  return value ? utf8(value->m_value) : std::string{};
}

bool same_name(std::string_view a, std::string_view b) { return core::ascii_iequal(a, b); }

std::optional<std::vector<double>> ratios(const shared_ptr<IfcDirection>& direction) {
  if (!direction) return std::nullopt;
  std::vector<double> out;
  for (const auto& r : direction->m_DirectionRatios) out.push_back(r ? r->m_value : 0.0);
  return out;
}

// `step` is the caller's, reused: a stream costs more to make than to write.
std::string enumeration_text(const shared_ptr<BuildingObject>& value, std::stringstream& step) {
  if (!value) return {};
  step.str({});
  step.clear();
  value->getStepParameter(step);
  std::string text = step.str();
  if (text.size() >= 2 && text.front() == '.' && text.back() == '.') return text.substr(1, text.size() - 2);
  return text == "$" ? std::string{} : text;
}

using TypeTest = std::function<bool(const shared_ptr<BuildingEntity>&)>;

template <typename T>
TypeTest test_for() {
  return [](const shared_ptr<BuildingEntity>& e) { return dynamic_cast<const T*>(e.get()) != nullptr; };
}

// The classes asked for with their subtypes; others match by exact name only.
const std::map<std::string, TypeTest, std::less<>>& subtype_tests() {
  static const std::map<std::string, TypeTest, std::less<>> tests = {
      {"IFCPRODUCT", test_for<IfcProduct>()},
      {"IFCELEMENT", test_for<IfcElement>()},
      {"IFCWINDOW", test_for<IfcWindow>()},
      {"IFCDOOR", test_for<IfcDoor>()},
      {"IFCSPACE", test_for<IfcSpace>()},
      {"IFCSITE", test_for<IfcSite>()},
      {"IFCBUILDINGSTOREY", test_for<IfcBuildingStorey>()},
      {"IFCSPATIALELEMENT", test_for<IfcSpatialElement>()},
      {"IFCOPENINGELEMENT", test_for<IfcOpeningElement>()},
      {"IFCGEOMETRICREPRESENTATIONCONTEXT", test_for<IfcGeometricRepresentationContext>()},
  };
  return tests;
}

std::string upper(std::string_view text) { return core::ascii_upper(text); }

// A Body of the 3D model context: plans, annotations, boxes, footprints and axes are not bodies.
bool is_model_body(const shared_ptr<IfcRepresentation>& representation) {
  if (!representation || !same_name(label(representation->m_RepresentationIdentifier), "Body")) return false;
  const shared_ptr<IfcRepresentationContext>& context = representation->m_ContextOfItems;
  if (!context) return false;
  if (same_name(label(context->m_ContextType), "Model")) return true;
  const auto sub = dynamic_pointer_cast<IfcGeometricRepresentationSubContext>(context);
  return sub && sub->m_ParentContext && same_name(label(sub->m_ParentContext->m_ContextType), "Model");
}

// What an attribute's value is, found once per class (keyed by the literal its
// class names itself with) rather than by two dynamic casts per value.
class ValueKinds {
 public:
  enum Kind { OTHER, ENTITY, LIST };

  Kind of(const BuildingObject& value) {
    const char* name = value.className();
    if (const auto it = known_.find(name); it != known_.end()) return it->second;
    const Kind kind = dynamic_cast<const BuildingEntity*>(&value)          ? ENTITY
                      : dynamic_cast<const AttributeObjectVector*>(&value) ? LIST
                                                                           : OTHER;
    known_.emplace(name, kind);
    return kind;
  }

 private:
  std::unordered_map<const char*, Kind> known_;
};

std::size_t references_in(const shared_ptr<BuildingObject>& value, ValueKinds& kinds) {
  if (!value) return 0;
  switch (kinds.of(*value)) {
    case ValueKinds::ENTITY: return 1;
    case ValueKinds::LIST: {
      std::size_t n = 0;
      for (const auto& item : static_cast<const AttributeObjectVector&>(*value).m_vec) n += references_in(item, kinds);
      return n;
    }
    case ValueKinds::OTHER: break;
  }
  return 0;
}

// The references the library holds for an instance, to compare with those written.
std::size_t references_held(const shared_ptr<BuildingEntity>& entity,
                            std::vector<std::pair<std::string, shared_ptr<BuildingObject>>>& attributes,
                            ValueKinds& kinds) {
  attributes.clear();
  entity->getAttributes(attributes);
  std::size_t n = 0;
  for (const auto& [name, value] : attributes) n += references_in(value, kinds);
  return n;
}

// Entities of IFC2X3 that IFC4 dropped and that carry no geometry (material and
// profile property sets, services data, drafting annotation, old date records).
// The library reads IFC2X3 through its IFC4 classes and cannot create these.
const std::unordered_set<std::string_view>& ifc2x3_only_kinds() {
  static const std::unordered_set<std::string_view> kinds = {"IFCTHERMALMATERIALPROPERTIES",
                                                             "IFCGENERALMATERIALPROPERTIES",
                                                             "IFCHYGROSCOPICMATERIALPROPERTIES",
                                                             "IFCMECHANICALMATERIALPROPERTIES",
                                                             "IFCMECHANICALCONCRETEMATERIALPROPERTIES",
                                                             "IFCMECHANICALSTEELMATERIALPROPERTIES",
                                                             "IFCOPTICALMATERIALPROPERTIES",
                                                             "IFCWATERPROPERTIES",
                                                             "IFCPRODUCTSOFCOMBUSTIONPROPERTIES",
                                                             "IFCFUELPROPERTIES",
                                                             "IFCEXTENDEDMATERIALPROPERTIES",
                                                             "IFCGENERALPROFILEPROPERTIES",
                                                             "IFCSTRUCTURALPROFILEPROPERTIES",
                                                             "IFCSTRUCTURALSTEELPROFILEPROPERTIES",
                                                             "IFCRIBPLATEPROFILEPROPERTIES",
                                                             "IFCRELASSOCIATESPROFILEPROPERTIES",
                                                             "IFCELECTRICALBASEPROPERTIES",
                                                             "IFCENERGYPROPERTIES",
                                                             "IFCFLUIDFLOWPROPERTIES",
                                                             "IFCSOUNDPROPERTIES",
                                                             "IFCSOUNDVALUE",
                                                             "IFCSPACETHERMALLOADPROPERTIES",
                                                             "IFCSERVICELIFE",
                                                             "IFCSERVICELIFEFACTOR",
                                                             "IFCCALENDARDATE",
                                                             "IFCLOCALTIME",
                                                             "IFCDATEANDTIME",
                                                             "IFCCOORDINATEDUNIVERSALTIMEOFFSET"};
  return kinds;
}

void collect_message(void* target, shared_ptr<StatusCallback::Message> message) {
  if (message && message->m_message_type == StatusCallback::MESSAGE_TYPE_ERROR) {
    std::string text = utf8(message->m_message_text);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    static_cast<std::vector<std::string>*>(target)->push_back(std::move(text));
  }
}

// Carve polygons into triangles over shared vertices, each vertex moved into the world.
void append_meshset(const carve::mesh::MeshSet<3>& meshset, const carve::math::Matrix& to_world,
                    std::vector<core::Point3>& vertices, std::vector<core::Face>& faces) {
  const auto base = static_cast<std::int64_t>(vertices.size());
  const auto* first = meshset.vertex_storage.data();
  for (const auto& v : meshset.vertex_storage) {
    const carve::geom::vector<3> p = to_world * v.v;
    vertices.push_back({p.x, p.y, p.z});
  }
  std::vector<const carve::mesh::Vertex<3>*> loop;
  std::vector<carve::geom2d::P2> plane;
  std::vector<carve::triangulate::tri_idx> triangles;
  for (const auto* mesh : meshset.meshes) {
    for (const auto* face : mesh->faces) {
      loop.clear();
      const auto* edge = face->edge;
      if (!edge) continue;
      do {
        loop.push_back(edge->vert);
        edge = edge->next;
      } while (edge != face->edge && loop.size() <= face->n_edges);
      if (loop.size() < 3) continue;
      auto index = [&](std::size_t k) { return base + static_cast<std::int64_t>(loop[k] - first); };
      if (loop.size() == 3) {
        faces.push_back({index(0), index(1), index(2)});
        continue;
      }
      plane.clear();
      for (const auto* v : loop) plane.push_back(face->project(v->v));
      triangles.clear();
      carve::triangulate::triangulate(plane, triangles);
      for (const auto& t : triangles) faces.push_back({index(t.a), index(t.b), index(t.c)});
    }
  }
}

bool boxes_overlap(const carve::geom::aabb<3>& a, const carve::geom::aabb<3>& b) {
  for (int axis = 0; axis < 3; ++axis) {
    if (std::abs(a.pos.v[axis] - b.pos.v[axis]) > a.extent.v[axis] + b.extent.v[axis]) return false;
  }
  return true;
}

using MeshSetPtr = shared_ptr<carve::mesh::MeshSet<3>>;

// Appends a meshset's exact bytes: its vertices, and each face as vertex indices.
void append_bytes(std::string& key, const carve::mesh::MeshSet<3>& meshset) {
  const auto add = [&](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
  add(meshset.vertex_storage.size());
  for (const auto& v : meshset.vertex_storage) add(v.v);
  const auto* first = meshset.vertex_storage.data();
  add(meshset.meshes.size());
  for (const auto* mesh : meshset.meshes) {
    add(mesh->faces.size());
    for (const auto* face : mesh->faces) {
      add(face->n_edges);
      const auto* edge = face->edge;
      for (std::size_t k = 0; edge && k < face->n_edges; ++k, edge = edge->next) add(edge->vert - first);
    }
  }
}

// The element's meshes once cut, kept by the exact bytes of what was cut and what
// cut it: a plate repeated storey after storey cuts the same wall by the same
// openings in the wall's own frame, and the cut is the costliest step of a read.
struct CutCache {
  struct Cut {
    std::vector<MeshSetPtr> targets;
    int uncut = 0;
  };
  // Enough for every wall of a plate; past it new cuts are simply not kept.
  static constexpr std::size_t MOST = 1024;
  std::unordered_map<std::string, Cut> cuts;
};

// A representation's items over the same meshes: a product to be cut puts its
// cut meshes in place of its own, and must not put them in a shape others share.
// The meshes themselves are copied only when a cut is made (see `cut_openings`).
shared_ptr<RepresentationData> items_copied(const RepresentationData& from) {
  auto out = std::make_shared<RepresentationData>();
  for (const auto& item : from.m_vec_item_data) {
    auto copy = std::make_shared<ItemShapeData>();
    copy->m_meshsets = item->m_meshsets;
    copy->m_meshsets_open = item->m_meshsets_open;
    out->m_vec_item_data.push_back(std::move(copy));
  }
  return out;
}

// Representations converted once per shape: a plate repeated storey after storey
// writes the same wall, window and slab thousands of times, each its own instances.
// Two representations with one shape number are built of the same text. Meshes
// are shared; a product to be cut takes items of its own. A shape is kept only while
// representations of it remain to be converted.
class ShapeCache {
 public:
  explicit ShapeCache(const std::unordered_map<int, std::size_t>& shape_of) : shape_of_(shape_of) {
    for (const auto& [representation, shape] : shape_of_) ++left_[shape];
  }

  shared_ptr<RepresentationData> convert(const shared_ptr<IfcRepresentation>& body,
                                         RepresentationConverter& representations, bool to_be_cut) {
    const auto shape = shape_of_.find(body->m_entity_id);
    const auto left = shape == shape_of_.end() ? left_.end() : left_.find(shape->second);
    const bool kept = left != left_.end() && left->second > 1;
    if (left != left_.end() && left->second > 0) --left->second;
    if (const auto known = kept || left != left_.end() ? converted_.find(shape->second) : converted_.end();
        known != converted_.end()) {
      auto out = to_be_cut ? items_copied(*known->second) : known->second;
      if (left->second == 0) converted_.erase(known);
      return out;
    }
    auto data = std::make_shared<RepresentationData>();
    representations.convertIfcRepresentation(body, data);
    if (kept) converted_.emplace(shape->second, data);
    return kept && to_be_cut ? items_copied(*data) : data;
  }

 private:
  const std::unordered_map<int, std::size_t>& shape_of_;
  std::unordered_map<std::size_t, std::size_t> left_;  // representations of each shape not yet converted
  std::unordered_map<std::size_t, shared_ptr<RepresentationData>> converted_;
};

// Each opening's bodies converted once, in its own frame: the opening is meshed as
// a product of its own and again as the cutter of its wall. Dropped after both uses.
class OpeningBodies {
 public:
  using Bodies = std::vector<shared_ptr<RepresentationData>>;

  const Bodies& of(const IfcProduct& opening, RepresentationConverter& representations, ShapeCache& shapes) {
    auto [it, fresh] = kept_.try_emplace(&opening);
    if (fresh) {
      for (const auto& body : opening.m_Representation->m_Representations) {
        // Cutters are copied as they are moved into their wall's frame.
        if (is_model_body(body)) it->second.bodies.push_back(shapes.convert(body, representations, false));
      }
    }
    ++it->second.uses;
    return it->second.bodies;
  }

  // Taken for the last time: the opening's own product and its wall have had it.
  void done_with(const IfcProduct& opening) {
    const auto it = kept_.find(&opening);
    if (it != kept_.end() && it->second.uses >= 2) kept_.erase(it);
  }

 private:
  struct Kept {
    Bodies bodies;
    int uses = 0;
  };
  std::unordered_map<const IfcProduct*, Kept> kept_;
};

// Each placement's chain of transforms converted once, link by link, for shapes
// that have none yet: the elements of a storey share its placement, and an
// opening's is taken for its wall's cut and for its own mesh. The chain is built as
// the library builds it: the parent's links, then the placement's own axes unless
// those very axes are linked already, which is told by the axes as written, since
// a local placement may name the first axes written like its own.
class Placements {
 public:
  Placements(const std::unordered_map<int, int>& written_axes, const std::vector<std::string>& messages)
      : written_axes_(written_axes), messages_(messages) {}

  void place(const shared_ptr<IfcObjectPlacement>& placement, shared_ptr<ProductShapeData>& shape,
             RepresentationConverter& representations) {
    if (placement) shape->m_vec_transforms = chain(placement, *representations.getPlacementConverter()).links;
  }

 private:
  struct Chain {
    std::vector<shared_ptr<TransformData>> links;  // the placement's own first, as the library orders them
    std::vector<int> axes;                         // of each link, as written
  };

  // The scan has refused loops and chains deeper than MAX_REFERENCE_DEPTH. Any
  // other placement (a grid's) adds nothing, as in the library.
  Chain chain(const shared_ptr<IfcObjectPlacement>& placement, PlacementConverter& converter) {
    if (const auto known = known_.find(placement.get()); known != known_.end()) return known->second;
    const std::size_t said = messages_.size();
    Chain out;
    if (const auto local = dynamic_pointer_cast<IfcLocalPlacement>(placement)) {
      if (local->m_PlacementRelTo) out = chain(local->m_PlacementRelTo, converter);
      if (const auto relative = dynamic_pointer_cast<IfcPlacement>(local->m_RelativePlacement)) {
        shared_ptr<TransformData> own;
        converter.convertIfcPlacement(relative, own, false);
        const auto written = written_axes_.find(local->m_entity_id);
        const int axes = written != written_axes_.end() ? written->second : relative->m_entity_id;
        if (own && std::find(out.axes.begin(), out.axes.end(), axes) == out.axes.end()) {
          out.links.insert(out.links.begin(), own);
          out.axes.insert(out.axes.begin(), axes);
        }
      }
    }
    if (messages_.size() == said) known_.emplace(placement.get(), out);
    return out;
  }

  const std::unordered_map<int, int>& written_axes_;
  const std::vector<std::string>& messages_;
  std::unordered_map<const IfcObjectPlacement*, Chain> known_;
};

// The meshsets of the element's body that openings cut, in order.
std::vector<MeshSetPtr*> cut_targets(ProductShapeData& shape) {
  std::vector<MeshSetPtr*> out;
  for (const auto& representation : shape.m_vec_representations) {
    for (const auto& item : representation->m_vec_item_data) {
      for (auto& target : item->m_meshsets) out.push_back(&target);
    }
  }
  return out;
}

// Each opening's body meshes in its own frame with the move into the element's:
// the key of the cut, so a cut already made is found before any mesh is moved.
using PlacedOpenings = std::vector<std::pair<MeshSetPtr, carve::math::Matrix>>;

PlacedOpenings placed_openings(const IfcElement& element, const carve::math::Matrix& to_element,
                               RepresentationConverter& representations, OpeningBodies& openings, ShapeCache& shapes,
                               Placements& placements) {
  PlacedOpenings placed;
  for (const auto& weak : element.m_HasOpenings_inverse) {
    const auto voids = weak.lock();
    if (!voids || !voids->m_RelatedOpeningElement || !voids->m_RelatedOpeningElement->m_Representation) continue;
    const auto& opening = voids->m_RelatedOpeningElement;
    auto opening_shape = std::make_shared<ProductShapeData>(opening->m_entity_id);
    placements.place(opening->m_ObjectPlacement, opening_shape, representations);
    const carve::math::Matrix relative = to_element * opening_shape->getTransform();
    for (const auto& data : openings.of(*opening, representations, shapes)) {
      for (const auto& opening_item : data->m_vec_item_data) {
        for (const auto& meshset : opening_item->m_meshsets) placed.emplace_back(meshset, relative);
      }
    }
    openings.done_with(*opening);
  }
  return placed;
}

// The bytes of the element's meshes and of each opening with its move: equal
// keys make equal cuts.
std::string cut_key(const std::vector<MeshSetPtr*>& targets, const PlacedOpenings& placed) {
  std::string key;
  for (const MeshSetPtr* target : targets) {
    key += *target ? 'T' : '-';
    if (*target) append_bytes(key, **target);
  }
  for (const auto& [meshset, relative] : placed) {
    key += meshset ? 'C' : '-';
    if (!meshset) continue;
    append_bytes(key, *meshset);
    key.append(reinterpret_cast<const char*>(&relative), sizeof relative);
  }
  return key;
}

// The target less the cutter, else nothing. The library's own loop gives up
// silently when an opening is made of items that touch face to face (a window
// recess and the hole beyond it): the second cut meets the first's coincident
// face and the wall is left whole. Such a cut is retried with the cutter grown
// by a millimetre about its centre, which removes the coincidence.
MeshSetPtr subtract(MeshSetPtr& target, MeshSetPtr& cutter, RepresentationConverter& representations,
                    IfcElement& element) {
  MeshSetPtr result;
  CSG_Adapter::computeCSG(target, cutter, carve::csg::CSG::A_MINUS_B, result, &representations, &element);
  if (result && result != target) return result;
  MeshSetPtr grown(cutter->clone());
  const carve::geom::vector<3> centre = grown->getAABB().pos;
  const carve::geom::vector<3> size = grown->getAABB().extent;
  auto factor = [](double half) { return half > 0 ? 1.0 + 0.001 / half : 1.0; };
  GeomUtils::applyTransform(grown, carve::math::Matrix::TRANS(centre) *
                                       carve::math::Matrix::SCALE(factor(size.x), factor(size.y), factor(size.z)) *
                                       carve::math::Matrix::TRANS(-centre));
  result.reset();
  CSG_Adapter::computeCSG(target, grown, carve::csg::CSG::A_MINUS_B, result, &representations, &element);
  if (result && result != target) return result;
  return nullptr;
}

// Subtracts the element's openings (their bodies only) from its meshes, in the
// element's own frame, a cut made before taken from the cache. Answers how many
// items stayed uncut.
int cut_openings(const shared_ptr<IfcElement>& element, shared_ptr<ProductShapeData>& shape,
                 RepresentationConverter& representations, OpeningBodies& openings, ShapeCache& shapes,
                 Placements& placements, CutCache& cache) {
  if (element->m_HasOpenings_inverse.empty()) return 0;
  carve::math::Matrix to_element;
  GeomUtils::computeInverse(shape->getTransform(), to_element, 1e-9);
  const PlacedOpenings placed = placed_openings(*element, to_element, representations, openings, shapes, placements);
  const std::vector<MeshSetPtr*> targets = cut_targets(*shape);
  std::string key = cut_key(targets, placed);
  if (const auto known = cache.cuts.find(key); known != cache.cuts.end()) {
    for (std::size_t i = 0; i < targets.size(); ++i) *targets[i] = known->second.targets[i];
    return known->second.uncut;
  }
  // The cut rounds and simplifies its operands in place: the element's meshes,
  // which other products may share, are copied first.
  for (MeshSetPtr* target : targets) {
    if (*target) *target = MeshSetPtr((*target)->clone());
  }
  std::vector<MeshSetPtr> cutters;
  for (const auto& [meshset, relative] : placed) {
    // Moved into the element's frame on a copy: the opening keeps its own.
    MeshSetPtr cutter(meshset ? meshset->clone() : nullptr);
    if (cutter) GeomUtils::applyTransform(cutter, relative);
    cutters.push_back(std::move(cutter));
  }
  int uncut = 0;
  for (MeshSetPtr& cutter : cutters) {
    if (!cutter) continue;
    for (MeshSetPtr* slot : targets) {
      MeshSetPtr& target = *slot;
      if (!target || !boxes_overlap(target->getAABB(), cutter->getAABB())) continue;
      if (MeshSetPtr result = subtract(target, cutter, representations, *element)) {
        target = std::move(result);
      } else {
        ++uncut;
      }
    }
  }
  if (cache.cuts.size() < CutCache::MOST) {
    CutCache::Cut cut{{}, uncut};
    for (const MeshSetPtr* target : targets) cut.targets.push_back(*target);
    cache.cuts.emplace(std::move(key), std::move(cut));
  }
  return uncut;
}

// Kinds that neither the reader nor the geometry ever reads: property sets and
// their values, quantities, materials, classifications, presentation styles, the
// filling of openings and the typing of objects. In a real export they are a third
// of the instances or more, and the library would parse and link each of them.
const std::unordered_set<std::string_view>& unread_kinds() {
  static const std::unordered_set<std::string_view> kinds = {"IFCRELDEFINESBYPROPERTIES",
                                                             "IFCPROPERTYSET",
                                                             "IFCPROPERTYSINGLEVALUE",
                                                             "IFCPROPERTYENUMERATEDVALUE",
                                                             "IFCPROPERTYENUMERATION",
                                                             "IFCPROPERTYBOUNDEDVALUE",
                                                             "IFCPROPERTYLISTVALUE",
                                                             "IFCPROPERTYTABLEVALUE",
                                                             "IFCPROPERTYREFERENCEVALUE",
                                                             "IFCCOMPLEXPROPERTY",
                                                             "IFCELEMENTQUANTITY",
                                                             "IFCQUANTITYLENGTH",
                                                             "IFCQUANTITYAREA",
                                                             "IFCQUANTITYVOLUME",
                                                             "IFCQUANTITYCOUNT",
                                                             "IFCQUANTITYWEIGHT",
                                                             "IFCQUANTITYTIME",
                                                             "IFCPHYSICALCOMPLEXQUANTITY",
                                                             "IFCRELASSOCIATESMATERIAL",
                                                             "IFCMATERIAL",
                                                             "IFCMATERIALLIST",
                                                             "IFCMATERIALLAYER",
                                                             "IFCMATERIALLAYERSET",
                                                             "IFCMATERIALLAYERSETUSAGE",
                                                             "IFCMATERIALCONSTITUENT",
                                                             "IFCMATERIALCONSTITUENTSET",
                                                             "IFCMATERIALPROFILE",
                                                             "IFCMATERIALPROFILESET",
                                                             "IFCMATERIALPROFILESETUSAGE",
                                                             "IFCRELASSOCIATESCLASSIFICATION",
                                                             "IFCCLASSIFICATIONREFERENCE",
                                                             "IFCCLASSIFICATION",
                                                             "IFCSTYLEDITEM",
                                                             "IFCPRESENTATIONSTYLEASSIGNMENT",
                                                             "IFCSURFACESTYLE",
                                                             "IFCSURFACESTYLERENDERING",
                                                             "IFCSURFACESTYLESHADING",
                                                             "IFCCURVESTYLE",
                                                             "IFCFILLAREASTYLE",
                                                             "IFCFILLAREASTYLEHATCHING",
                                                             "IFCCOLOURRGB",
                                                             "IFCDRAUGHTINGPREDEFINEDCOLOUR",
                                                             "IFCDRAUGHTINGPREDEFINEDCURVEFONT",
                                                             "IFCRELFILLSELEMENT",
                                                             "IFCRELDEFINESBYTYPE"};
  return kinds;
}

// Walks an instance's arguments, past its '=': `plain` is handed each stretch
// outside references (a string whole, comments left out), `reference` the index of
// each reference in turn. The scan has checked the text.
template <typename Plain, typename Reference>
void walk_arguments(const std::string& text, const StepInstance& instance, Plain&& plain, Reference&& reference) {
  std::size_t at = text.find('=', instance.begin) + 1;
  std::size_t from = at;
  std::size_t ref = 0;
  while (at < instance.end) {
    const char c = text[at];
    if (c == '\'') {
      for (++at; at < instance.end; ++at) {
        if (text[at] != '\'') continue;
        if (at + 1 < instance.end && text[at + 1] == '\'') {
          ++at;
          continue;
        }
        break;
      }
      ++at;
    } else if (c == '/' && at + 1 < instance.end && text[at + 1] == '*') {
      plain(from, at);
      const std::size_t close = text.find("*/", at + 2);
      at = from = close == std::string::npos ? instance.end : close + 2;
    } else if (c == '#' && ref < instance.references.size()) {
      plain(from, at);
      for (++at; at < instance.end && text[at] >= '0' && text[at] <= '9'; ++at) {
      }
      from = at;
      reference(ref++);
    } else {
      ++at;
    }
  }
  plain(from, std::min(at, instance.end));
}

constexpr std::size_t NONE = static_cast<std::size_t>(-1);

// Points and directions: values whose every instance written alike is the same.
bool value_kind(std::string_view type) { return type == "IFCCARTESIANPOINT" || type == "IFCDIRECTION"; }

struct ShapeNumbers {
  std::unordered_map<int, std::size_t> of_representation;  // representation id -> number
  std::vector<std::size_t> of_position;                    // NONE where not numbered
};

// Each shape representation, 3D axis placement, point and direction numbered by its
// shape: the text of the instance and of all it is built from, every reference read
// as the number of what it names (not the instance's own number), so two share a
// number exactly when they are written alike. The scan has checked the text and that no chain loops.
ShapeNumbers shape_numbers(const std::string& text, const StepScan& scan) {
  ShapeNumbers out{{}, std::vector<std::size_t>(scan.instances.size(), NONE)};
  std::vector<std::size_t>& number = out.of_position;
  std::unordered_map<std::string, std::size_t> numbers;
  std::string written;
  const auto number_of = [&](std::size_t i) {
    const StepInstance& instance = scan.instances[i];
    written.clear();
    walk_arguments(
        text, instance, [&](std::size_t from, std::size_t to) { written.append(text, from, to - from); },
        [&](std::size_t ref) {
          written += '#';
          written += std::to_string(number[instance.targets[ref]]);
        });
    return numbers.try_emplace(written, numbers.size()).first->second;
  };
  std::vector<std::pair<std::size_t, std::size_t>> stack;  // (instance, next reference)
  for (std::size_t root = 0; root < scan.instances.size(); ++root) {
    const std::string_view type = scan.instances[root].type;
    const bool representation = type == "IFCSHAPEREPRESENTATION";
    if (!representation && !value_kind(type) && type != "IFCAXIS2PLACEMENT3D") continue;
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
      auto& [i, next] = stack.back();
      const std::span<const std::size_t> refs = scan.instances[i].targets;
      if (number[i] != NONE) {
        stack.pop_back();
      } else if (next < refs.size()) {
        const std::size_t child = refs[next++];
        if (number[child] == NONE) stack.emplace_back(child, 0);
      } else {
        number[i] = number_of(i);
        stack.pop_back();
      }
    }
    if (representation) out.of_representation.emplace(scan.instances[root].id, number[root]);
  }
  return out;
}

// What the library is given: the text less the instances held back; each
// representation written like an earlier one pointed at that one's parts, each
// axis placement at the first point and directions written like its own, and each
// local placement at the first axes written like its own.
struct Handover {
  std::vector<bool> held;  // by position in the scan; empty when none is held
  // Representation position -> position of the earlier one written alike.
  std::unordered_map<std::size_t, std::size_t> twin_of;
  // Point, direction or local placement's axes, by position -> the first written
  // alike; NONE for the first and for the rest.
  std::vector<std::size_t> same_as;
};

// Of each shape written more than once, every representation after the first,
// with the first: its parts are parsed once, as the first's, since the shape is
// converted once for all of them.
std::unordered_map<std::size_t, std::size_t> later_twins(const StepScan& scan, const ShapeNumbers& numbers) {
  std::unordered_map<std::size_t, std::size_t> first_of;  // shape number -> position
  std::unordered_map<std::size_t, std::size_t> out;
  for (std::size_t i = 0; i < scan.instances.size(); ++i) {
    if (scan.instances[i].type != "IFCSHAPEREPRESENTATION") continue;
    const auto [first, fresh] = first_of.try_emplace(numbers.of_position[i], i);
    if (!fresh) out.emplace(i, first->second);
  }
  return out;
}

// Each point, direction and local placement's axes after the first written alike ->
// that first: a plate repeated storey after storey places each of its elements by
// the same axes at the same point.
std::vector<std::size_t> same_values(const StepScan& scan, const ShapeNumbers& numbers) {
  std::unordered_map<std::size_t, std::size_t> first_of;  // number -> position
  std::vector<std::size_t> out(scan.instances.size(), NONE);
  bool any = false;
  const auto same = [&](std::size_t i) {
    const auto [first, fresh] = first_of.try_emplace(numbers.of_position[i], i);
    if (!fresh && first->second != i) out[i] = first->second, any = true;
  };
  for (std::size_t i = 0; i < scan.instances.size(); ++i) {
    const StepInstance& instance = scan.instances[i];
    if (value_kind(instance.type)) same(i);
    if (instance.type == "IFCLOCALPLACEMENT" && !instance.targets.empty() &&
        scan.instances[instance.targets.back()].type == "IFCAXIS2PLACEMENT3D") {
      same(instance.targets.back());
    }
  }
  return any ? out : std::vector<std::size_t>{};
}

// Whether reference `ref` of an instance of `type` names the first of what is
// written alike: an axis placement's point and directions, whose values alone the
// library reads, and a local placement's own axes, which the engine's placements
// tell apart as written (see `Placements`).
bool names_first_value(std::string_view type, std::size_t ref, std::size_t refs) {
  return type == "IFCAXIS2PLACEMENT3D" || type == "IFCAXIS2PLACEMENT2D" ||
         (type == "IFCLOCALPLACEMENT" && ref + 1 == refs);
}

// Kinds never held back as a twin's part: representations, and the contexts the
// reader lists on their own.
bool listed_kind(std::string_view type) {
  return type.empty() || type == "IFCSHAPEREPRESENTATION" || type == "IFCGEOMETRICREPRESENTATIONCONTEXT" ||
         type == "IFCGEOMETRICREPRESENTATIONSUBCONTEXT" || ifc2x3_only_kinds().count(type) != 0;
}

// Where reference `ref` of instance `i` points as handed over.
std::size_t handed_target(const StepScan& scan, const Handover& handover, std::size_t i, std::size_t ref) {
  const StepInstance& instance = scan.instances[i];
  std::size_t target = instance.targets[ref];
  if (const auto twin = handover.twin_of.find(i); twin != handover.twin_of.end() && handover.held[target]) {
    return scan.instances[twin->second].targets[ref];
  }
  if (!handover.same_as.empty() && handover.same_as[target] != NONE &&
      names_first_value(instance.type, ref, instance.targets.size())) {
    target = handover.same_as[target];
  }
  return target;
}

// Held back: the instances of an unread kind, the parts of later twins and the
// points, directions and axes written like an earlier one, unless an instance the library
// reads names them, so nothing read loses a reference. A later twin's own
// references do not keep its parts: they are pointed at the first's.
Handover handover(const StepScan& scan, std::unordered_map<std::size_t, std::size_t> twin_of,
                  std::vector<std::size_t> same_as) {
  Handover out{{}, std::move(twin_of), std::move(same_as)};
  const std::size_t n = scan.instances.size();
  std::vector<bool> held(n, false);
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (unread_kinds().count(scan.instances[i].type) != 0 || (!out.same_as.empty() && out.same_as[i] != NONE)) {
      held[i] = any = true;
    }
  }
  std::vector<std::size_t> work;
  for (const auto& [twin, first] : out.twin_of) work.push_back(twin);
  while (!work.empty()) {
    const std::size_t i = work.back();
    work.pop_back();
    for (const std::size_t j : scan.instances[i].targets) {
      if (!held[j] && !listed_kind(scan.instances[j].type)) {
        held[j] = any = true;
        work.push_back(j);
      }
    }
  }
  if (!any) return {};
  for (std::size_t i = 0; i < n; ++i) {
    if (!held[i] && out.twin_of.count(i) == 0) work.push_back(i);
  }
  out.held = std::move(held);
  while (!work.empty()) {
    const std::size_t i = work.back();
    work.pop_back();
    for (std::size_t ref = 0; ref < scan.instances[i].targets.size(); ++ref) {
      const std::size_t j = handed_target(scan, out, i, ref);
      if (out.held[j]) {
        out.held[j] = false;
        work.push_back(j);
      }
    }
  }
  return out;
}

// Each local placement handed over naming the first axes written like its own,
// with the instance number of its own axes.
std::unordered_map<int, int> written_axes(const StepScan& scan, const Handover& handover) {
  std::unordered_map<int, int> out;
  for (std::size_t i = 0; i < scan.instances.size(); ++i) {
    const StepInstance& instance = scan.instances[i];
    if (handover.held[i] || instance.type != "IFCLOCALPLACEMENT" || instance.targets.empty()) continue;
    const std::size_t axes = instance.targets.back();
    if (handed_target(scan, handover, i, instance.targets.size() - 1) != axes) {
      out.emplace(instance.id, scan.instances[axes].id);
    }
  }
  return out;
}

// The text without the instances held back, each reference pointed where it is
// handed over; the header and the end kept as written.
std::string handed_text(const std::string& text, const StepScan& scan, const Handover& handover) {
  std::string out;
  out.reserve(text.size());
  out.append(text, 0, scan.instances.front().begin);
  for (std::size_t i = 0; i < scan.instances.size(); ++i) {
    if (handover.held[i]) continue;
    const StepInstance& instance = scan.instances[i];
    bool moved = false;
    for (std::size_t ref = 0; ref < instance.targets.size() && !moved; ++ref) {
      moved = handed_target(scan, handover, i, ref) != instance.targets[ref];
    }
    if (!moved) {
      out.append(text, instance.begin, instance.end - instance.begin);
    } else {
      const std::size_t equals = text.find('=', instance.begin) + 1;
      out.append(text, instance.begin, equals - instance.begin);
      walk_arguments(
          text, instance, [&](std::size_t from, std::size_t to) { out.append(text, from, to - from); },
          [&](std::size_t ref) {
            out += '#';
            out += std::to_string(scan.instances[handed_target(scan, handover, i, ref)].id);
          });
    }
    out += '\n';
  }
  out.append(text, scan.instances.back().end);
  return out;
}

using EntityOf = std::vector<const shared_ptr<BuildingEntity>*>;

// Each instance handed over, its library entity by position; null where none was
// made. Files number their instances in order mostly, so the map's next entry is
// tried before a search.
EntityOf entities_by_position(const BuildingModel& model, const StepScan& scan, const std::vector<bool>& held) {
  EntityOf entity_of(scan.instances.size(), nullptr);
  const auto& map = model.getMapIfcEntities();
  auto next = map.begin();
  for (std::size_t i = 0; i < scan.instances.size(); ++i) {
    if (!held.empty() && held[i]) continue;
    const int id = scan.instances[i].id;
    const auto found = next != map.end() && next->first == id ? next : map.find(id);
    if (found == map.end()) continue;
    entity_of[i] = &found->second;
    next = std::next(found);
  }
  return entity_of;
}

struct LeftOut {
  std::unordered_set<int> ids;
  std::map<std::string, std::size_t> kinds;  // kind -> instances
};

// Instances the library did not make: tolerated only for the IFC2X3 kinds its
// IFC4 schema lacks and no geometry needs; anything else means a partial read.
LeftOut check_made(const StepScan& scan, const std::vector<bool>& held, const EntityOf& entity_of,
                   const std::string& shown) {
  const bool ifc2x3 = scan.schema == "IFC2X3";
  LeftOut left_out;
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < scan.instances.size(); ++i) {
    if (entity_of[i] != nullptr || (!held.empty() && held[i])) continue;
    const StepInstance& instance = scan.instances[i];
    if (ifc2x3 && ifc2x3_only_kinds().count(instance.type) != 0) {
      left_out.ids.insert(instance.id);
      ++left_out.kinds[std::string(instance.type)];
    } else {
      missing.push_back("#" + std::to_string(instance.id) + " (" + std::string(instance.type) + ")");
    }
  }
  if (!missing.empty()) {
    const std::size_t total = missing.size();
    if (total > 5) missing.resize(5);
    throw IfcFileError(shown + " cannot be read whole: the IFC library read " +
                       std::to_string(scan.instances.size() - total) + " of its " +
                       std::to_string(scan.instances.size()) + " instances; not read: " + core::join(missing, ", ") +
                       (total > 5 ? " and " + std::to_string(total - 5) + " more" : "") + ".");
  }
  return left_out;
}

// The library's complaints, less those about the kinds tolerated, which the note answers.
void check_messages(std::vector<std::string>& messages, const LeftOut& left_out, const std::string& shown) {
  std::erase_if(messages, [&](const std::string& m) {
    return std::any_of(left_out.kinds.begin(), left_out.kinds.end(), [&](const auto& kind) {
      return m.find("unknown IFC entity: " + kind.first) != std::string::npos;
    });
  });
  if (messages.empty()) return;
  throw IfcFileError(shown + " cannot be read whole: the IFC library reports " + messages.front() +
                     (messages.size() > 1 ? " (and " + std::to_string(messages.size() - 1) + " more)" : "") +
                     ". The file is damaged; export the model again.");
}

std::optional<std::string> left_out_note(const LeftOut& left_out) {
  if (left_out.ids.empty()) return std::nullopt;
  std::vector<std::string> kinds;
  for (const auto& [kind, n] : left_out.kinds) kinds.push_back(kind + " " + std::to_string(n));
  return std::to_string(left_out.ids.size()) +
         " IFC2X3 instances of kinds without geometry that this reader does not hold were left out: " +
         core::join(kinds, ", ");
}

// The library sets a reference of the wrong type for its attribute to null without a word.
void check_references_kept(const StepScan& scan, const EntityOf& entity_of, const LeftOut& left_out,
                           const std::string& shown) {
  std::vector<std::string> dropped;
  std::vector<std::pair<std::string, shared_ptr<BuildingObject>>> attributes;
  ValueKinds value_kinds;
  for (std::size_t i = 0; i < scan.instances.size() && dropped.size() < 5; ++i) {
    if (entity_of[i] == nullptr) continue;
    const StepInstance& instance = scan.instances[i];
    const auto written = left_out.ids.empty() ? instance.references.size()
                                              : static_cast<std::size_t>(std::count_if(
                                                    instance.references.begin(), instance.references.end(),
                                                    [&](int ref) { return left_out.ids.count(ref) == 0; }));
    if (written == 0) continue;
    const std::size_t kept = references_held(*entity_of[i], attributes, value_kinds);
    if (kept < written) {
      dropped.push_back("#" + std::to_string(instance.id) + " (line " + std::to_string(instance.line) + ") keeps " +
                        std::to_string(kept) + " of its " + std::to_string(written));
    }
  }
  if (!dropped.empty()) {
    throw IfcFileError(shown + " cannot be read whole: references of the wrong kind were left out: " +
                       core::join(dropped, ", ") + ". The file is damaged; export the model again.");
  }
}

// The library's instances in file order, once the load is known to be whole: every
// instance made (bar the tolerated IFC2X3 kinds and those held back), no error
// reported, and every reference kept. Throws IfcFileError otherwise.
std::vector<shared_ptr<BuildingEntity>> complete_read(const BuildingModel& model, const StepScan& scan,
                                                      const std::vector<bool>& held, const std::string& shown,
                                                      std::vector<std::string>& messages,
                                                      std::vector<std::string>& notes) {
  const EntityOf entity_of = entities_by_position(model, scan, held);
  const LeftOut left_out = check_made(scan, held, entity_of, shown);
  check_messages(messages, left_out, shown);
  if (auto note = left_out_note(left_out)) notes.push_back(std::move(*note));
  check_references_kept(scan, entity_of, left_out, shown);
  std::vector<shared_ptr<BuildingEntity>> ordered;
  ordered.reserve(entity_of.size() - static_cast<std::size_t>(std::count(entity_of.begin(), entity_of.end(), nullptr)));
  for (const auto* e : entity_of) {
    if (e != nullptr) ordered.push_back(*e);
  }
  return ordered;
}

// A list naming one entity twice holds it once: the library meshes each entry it
// is handed, so a product listing one representation 20,000 times would be meshed
// 20,000 times over for the same triangles.
template <typename T>
void drop_repeats(std::vector<shared_ptr<T>>& list) {
  if (list.size() < 2) return;
  std::unordered_set<const T*> seen;
  seen.reserve(list.size());
  std::vector<shared_ptr<T>> kept;
  kept.reserve(list.size());
  for (auto& entry : list) {
    if (!entry || seen.insert(entry.get()).second) kept.push_back(std::move(entry));
  }
  list = std::move(kept);
}

// Items the library meshes for a representation: a mapped item is its map's
// representation meshed anew each time, so maps nested in maps multiply. Capped
// at MAX_MESHED_ITEMS + 1 so no count can overflow.
std::size_t meshed_items(const IfcRepresentation& representation,
                         std::unordered_map<const IfcRepresentation*, std::size_t>& known) {
  if (const auto it = known.find(&representation); it != known.end()) return it->second;
  std::size_t n = 0;
  for (const auto& item : representation.m_Items) {
    const auto mapped = dynamic_cast<const IfcMappedItem*>(item.get());
    if (mapped && mapped->m_MappingSource && mapped->m_MappingSource->m_MappedRepresentation) {
      n += meshed_items(*mapped->m_MappingSource->m_MappedRepresentation, known);
    } else {
      ++n;
    }
    if (n > MAX_MESHED_ITEMS) break;
  }
  n = std::min(n, MAX_MESHED_ITEMS + 1);
  known.emplace(&representation, n);
  return n;
}

// What the engine asks of an instance's class, found once per class: a dynamic
// cast through the library's deep, virtual hierarchy costs more than the rest of a
// visit, and a model holds a few dozen classes over hundreds of thousands of instances.
enum ClassKind : unsigned {
  PRODUCT = 1U << 1U,
  PRODUCT_SHAPE = 1U << 2U,
  REPRESENTATION = 1U << 3U,
  CONTAINMENT = 1U << 4U,
  AGGREGATION = 1U << 5U,
  LAYER_ASSIGNMENT = 1U << 6U,
  SPACE_BOUNDARY = 1U << 7U,
};

class ClassKinds {
 public:
  unsigned of(const BuildingEntity& e) {
    // Each class answers with its own literal, so the pointer names the class.
    const char* name = e.className();
    if (const auto it = known_.find(name); it != known_.end()) return it->second;
    unsigned kinds = 0;
    const auto flag = [&](bool is, ClassKind kind) { kinds |= is ? kind : 0U; };
    flag(dynamic_cast<const IfcProduct*>(&e) != nullptr, PRODUCT);
    flag(dynamic_cast<const IfcProductRepresentation*>(&e) != nullptr, PRODUCT_SHAPE);
    flag(dynamic_cast<const IfcRepresentation*>(&e) != nullptr, REPRESENTATION);
    flag(dynamic_cast<const IfcRelContainedInSpatialStructure*>(&e) != nullptr, CONTAINMENT);
    flag(dynamic_cast<const IfcRelAggregates*>(&e) != nullptr, AGGREGATION);
    flag(dynamic_cast<const IfcPresentationLayerAssignment*>(&e) != nullptr, LAYER_ASSIGNMENT);
    flag(dynamic_cast<const IfcRelSpaceBoundary*>(&e) != nullptr, SPACE_BOUNDARY);
    known_.emplace(name, kinds);
    return kinds;
  }

 private:
  std::unordered_map<const char*, unsigned> known_;
};

// Repeats dropped from the lists the library meshes, and a product whose mapped
// items expand past the cap refused, naming it.
void prepare_geometry(const std::vector<shared_ptr<BuildingEntity>>& ordered,
                      const std::vector<shared_ptr<IfcProduct>>& products, ClassKinds& kinds, const StepScan& scan,
                      const std::string& shown) {
  for (const auto& e : ordered) {
    const unsigned k = kinds.of(*e);
    if ((k & PRODUCT_SHAPE) != 0) drop_repeats(dynamic_cast<IfcProductRepresentation&>(*e).m_Representations);
    if ((k & REPRESENTATION) != 0) drop_repeats(dynamic_cast<IfcRepresentation&>(*e).m_Items);
  }
  std::unordered_map<const IfcRepresentation*, std::size_t> known;
  for (const auto& product : products) {
    const BuildingEntity* e = product.get();
    if (!product->m_Representation) continue;
    std::size_t n = 0;
    for (const auto& r : product->m_Representation->m_Representations) n += r ? meshed_items(*r, known) : 0;
    if (n <= MAX_MESHED_ITEMS) continue;
    const auto at = scan.index_of.find(e->m_entity_id);
    const std::string line = at == scan.index_of.end() ? ""
                                                       : ", line " + std::to_string(scan.instances[at->second].line);
    throw IfcFileError(shown + " cannot be read safely: #" + std::to_string(e->m_entity_id) + " (" +
                       core::ascii_upper(e->className()) + line + ") is built of more than " +
                       core::grouped(static_cast<double>(MAX_MESHED_ITEMS), 0) +
                       " geometry items once its mapped items are expanded (maps placed in maps), each of which the "
                       "geometry kernel would mesh anew. Simplify that element and export the model again.");
  }
}

}  // namespace

struct IfcEngine::Impl {
  shared_ptr<BuildingModel> model;
  std::vector<shared_ptr<BuildingEntity>> ordered;  // file order
  // Of `ordered`, in its order.
  std::vector<shared_ptr<IfcProduct>> products;
  std::vector<shared_ptr<IfcPresentationLayerAssignment>> layer_assignments;
  std::vector<shared_ptr<IfcRelSpaceBoundary>> space_boundaries;
  std::unordered_map<int, std::size_t> shape_of;  // representation -> shape number
  std::unordered_map<int, int> written_axes;      // local placement -> its axes as written, where it names others
  std::unordered_map<int, int> container;
  std::unordered_map<int, std::vector<int>> wholes;
  std::vector<std::string> messages;
  std::vector<std::string> notes;

  // The library's model of `text`, checked whole; throws IfcFileError.
  void load(std::string text, const StepScan& scan, const std::vector<bool>& held, const std::string& shown) {
    messages.clear();
    notes.clear();
    model = std::make_shared<BuildingModel>();
    model->setMessageCallBack(&messages, collect_message);
    ReaderSTEP reader;
    reader.setMessageCallBack(&messages, collect_message);
    try {
      reader.loadModelFromString(text, model);
    } catch (const std::exception& e) {
      throw IfcFileError(shown + " cannot be read: " + e.what());
    }
    ordered = complete_read(*model, scan, held, shown, messages, notes);
  }

  shared_ptr<BuildingEntity> entity(int id) const {
    const auto& map = model->getMapIfcEntities();
    const auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
  }
};

IfcEngine::IfcEngine(std::string text, const StepScan& scan, const std::string& shown)
    : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  ShapeNumbers numbers = shape_numbers(text, scan);
  const Handover given = handover(scan, later_twins(scan, numbers), same_values(scan, numbers));
  d.shape_of = std::move(numbers.of_representation);
  if (given.twin_of.empty() && given.same_as.empty()) {
    d.load(given.held.empty() ? std::move(text) : handed_text(text, scan, given), scan, given.held, shown);
  } else {
    try {
      d.load(handed_text(text, scan, given), scan, given.held, shown);
      d.written_axes = written_axes(scan, given);
    } catch (const IfcFileError&) {
      // A damaged file is refused as its whole text reads, each instance as written.
      const Handover whole = handover(scan, {}, {});
      d.load(whole.held.empty() ? std::move(text) : handed_text(text, scan, whole), scan, whole.held, shown);
    }
  }
  ClassKinds kinds;
  for (const auto& e : d.ordered) {
    const unsigned k = kinds.of(*e);
    if ((k & PRODUCT) != 0) d.products.push_back(dynamic_pointer_cast<IfcProduct>(e));
    if ((k & LAYER_ASSIGNMENT) != 0)
      d.layer_assignments.push_back(dynamic_pointer_cast<IfcPresentationLayerAssignment>(e));
    if ((k & SPACE_BOUNDARY) != 0) d.space_boundaries.push_back(dynamic_pointer_cast<IfcRelSpaceBoundary>(e));
    if ((k & CONTAINMENT) != 0) {
      const auto& rel = dynamic_cast<const IfcRelContainedInSpatialStructure&>(*e);
      if (rel.m_RelatingStructure) {
        for (const auto& product : rel.m_RelatedElements) {
          if (product) d.container.emplace(product->m_entity_id, rel.m_RelatingStructure->m_entity_id);
        }
      }
    }
    if ((k & AGGREGATION) != 0) {
      const auto& rel = dynamic_cast<const IfcRelAggregates&>(*e);
      if (rel.m_RelatingObject) {
        for (const auto& part : rel.m_RelatedObjects) {
          if (part) d.wholes[part->m_entity_id].push_back(rel.m_RelatingObject->m_entity_id);
        }
      }
    }
  }
  prepare_geometry(d.ordered, d.products, kinds, scan, shown);
}

IfcEngine::~IfcEngine() = default;
IfcEngine::IfcEngine(IfcEngine&&) noexcept = default;
IfcEngine& IfcEngine::operator=(IfcEngine&&) noexcept = default;

const std::vector<std::string>& IfcEngine::notes() const { return impl_->notes; }

double IfcEngine::length_unit_scale() const {
  const auto& converter = impl_->model->getUnitConverter();
  return converter ? converter->getLengthInMeterFactor() : 1.0;
}

std::vector<int> IfcEngine::instances_of(std::string_view ifc_class, bool include_subtypes) const {
  const std::string wanted = upper(ifc_class);
  const auto& tests = subtype_tests();
  const auto test = include_subtypes ? tests.find(wanted) : tests.end();
  std::vector<int> out;
  for (const auto& e : impl_->ordered) {
    const bool match = test != tests.end() ? test->second(e) : same_name(e->className(), wanted);
    if (match) out.push_back(e->m_entity_id);
  }
  return out;
}

bool IfcEngine::is_a(int entity, std::string_view ifc_class) const {
  const auto e = impl_->entity(entity);
  if (!e) return false;
  const std::string wanted = upper(ifc_class);
  const auto& tests = subtype_tests();
  const auto test = tests.find(wanted);
  return test != tests.end() ? test->second(e) : same_name(e->className(), wanted);
}

std::string IfcEngine::name_of(int entity) const {
  const auto root = dynamic_pointer_cast<IfcRoot>(impl_->entity(entity));
  return root ? label(root->m_Name) : std::string{};
}

std::vector<ContextRecord> IfcEngine::representation_contexts() const {
  std::vector<ContextRecord> out;
  for (const int id : instances_of("IfcGeometricRepresentationContext", false)) {
    const auto context = dynamic_pointer_cast<IfcGeometricRepresentationContext>(impl_->entity(id));
    out.push_back({id, ratios(context->m_TrueNorth)});
  }
  return out;
}

std::vector<SiteRecord> IfcEngine::sites() const {
  std::vector<SiteRecord> out;
  // Sites are products: the products alone are asked, not every instance.
  for (const auto& product : impl_->products) {
    const auto site = dynamic_pointer_cast<IfcSite>(product);
    if (!site) continue;
    SiteRecord record{site->m_entity_id, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    if (site->m_RefLatitude) record.ref_latitude = site->m_RefLatitude->m_vec;
    if (site->m_RefLongitude) record.ref_longitude = site->m_RefLongitude->m_vec;
    if (site->m_RefElevation) record.ref_elevation = site->m_RefElevation->m_value;
    if (const auto local = dynamic_pointer_cast<IfcLocalPlacement>(site->m_ObjectPlacement)) {
      if (const auto axes = dynamic_pointer_cast<IfcAxis2Placement3D>(local->m_RelativePlacement)) {
        record.ref_direction = ratios(axes->m_RefDirection);
      }
    }
    out.push_back(std::move(record));
  }
  return out;
}

std::vector<LayerRecord> IfcEngine::layer_assignments() const {
  std::vector<LayerRecord> out;
  for (const auto& layer : impl_->layer_assignments) {
    LayerRecord record{label(layer->m_Name), {}};
    for (const auto& item : layer->m_AssignedItems) {
      if (const auto target = dynamic_pointer_cast<BuildingEntity>(item)) record.items.push_back(target->m_entity_id);
    }
    out.push_back(std::move(record));
  }
  return out;
}

std::vector<ProductRecord> IfcEngine::products() const {
  std::vector<ProductRecord> out;
  out.reserve(impl_->products.size());
  // LongName and PredefinedType live on many classes with no common base: read by name.
  std::vector<std::pair<std::string, shared_ptr<BuildingObject>>> attributes;
  std::stringstream step;
  for (const auto& product : impl_->products) {
    const shared_ptr<BuildingEntity> e = product;
    ProductRecord record;
    record.entity = e->m_entity_id;
    record.global_id = product->m_GlobalId ? utf8(product->m_GlobalId->m_value) : std::string{};
    record.ifc_class = e->className();
    record.name = label(product->m_Name);
    attributes.clear();
    e->getAttributes(attributes);
    for (const auto& [key, value] : attributes) {
      if (key == "LongName") record.long_name = label(dynamic_pointer_cast<IfcLabel>(value));
      if (key == "PredefinedType") record.predefined_type = enumeration_text(value, step);
    }
    if (product->m_Representation) {
      for (const auto& r : product->m_Representation->m_Representations) {
        if (r) record.representations.push_back(r->m_entity_id);
      }
    }
    out.push_back(std::move(record));
  }
  return out;
}

std::optional<int> IfcEngine::spatial_container(int product) const {
  const auto it = impl_->container.find(product);
  if (it == impl_->container.end()) return std::nullopt;
  return it->second;
}

std::vector<int> IfcEngine::aggregated_into(int product) const {
  const auto it = impl_->wholes.find(product);
  return it == impl_->wholes.end() ? std::vector<int>{} : it->second;
}

std::vector<std::pair<int, int>> IfcEngine::space_boundaries() const {
  std::vector<std::pair<int, int>> out;
  for (const auto& rel : impl_->space_boundaries) {
    if (!rel->m_RelatedBuildingElement) continue;
    const auto space = dynamic_pointer_cast<BuildingEntity>(rel->m_RelatingSpace);
    if (space) out.emplace_back(rel->m_RelatedBuildingElement->m_entity_id, space->m_entity_id);
  }
  return out;
}

Tessellation IfcEngine::tessellate(const std::vector<std::string>& include, const core::StopProbe& stop) const {
  Impl& d = *impl_;
  Tessellation out;
  // Carve's tolerance is process-wide; set it as the library's own driver does.
  carve::setEpsilon(1.5e-05 * length_unit_scale());
  GeometryConverter converter(d.model);
  converter.setMessageCallBack(&d.messages, collect_message);
  RepresentationConverter& representations = *converter.getRepresentationConverter();
  CutCache cuts;
  OpeningBodies openings;
  ShapeCache shapes(d.shape_of);
  Placements placements(d.written_axes, d.messages);
  for (const auto& product : d.products) {
    const shared_ptr<BuildingEntity> e = product;
    if (!product->m_Representation) continue;
    // Outside the try below, which keeps a failed body as a note: a stop must end the read.
    core::poll(stop);
    if (!include.empty() &&
        std::none_of(include.begin(), include.end(), [&](const std::string& c) { return is_a(e->m_entity_id, c); })) {
      continue;
    }
    std::vector<shared_ptr<IfcRepresentation>> bodies;
    for (const auto& r : product->m_Representation->m_Representations) {
      if (is_model_body(r)) bodies.push_back(r);
    }
    if (bodies.empty()) {
      if (!product->m_Representation->m_Representations.empty()) out.bodiless.push_back(e->m_entity_id);
      continue;
    }
    std::vector<core::Point3> vertices;
    std::vector<core::Face> faces;
    try {
      auto shape = std::make_shared<ProductShapeData>(e->m_entity_id);
      shape->m_ifc_object_definition = product;
      const auto* voiding = dynamic_cast<const IfcFeatureElementSubtraction*>(product.get());
      const auto* cut = dynamic_cast<const IfcElement*>(product.get());
      const bool to_be_cut = cut && !cut->m_HasOpenings_inverse.empty();
      if (!voiding || voiding->m_VoidsElements_inverse.expired()) {
        for (const auto& body : bodies) {
          shape->m_vec_representations.push_back(shapes.convert(body, representations, to_be_cut));
        }
      } else {
        shape->m_vec_representations = openings.of(*product, representations, shapes);
        if (to_be_cut) {
          for (auto& data : shape->m_vec_representations) data = items_copied(*data);
        }
        openings.done_with(*product);
      }
      placements.place(product->m_ObjectPlacement, shape, representations);
      if (const auto element = dynamic_pointer_cast<IfcElement>(product)) {
        if (cut_openings(element, shape, representations, openings, shapes, placements, cuts) > 0) {
          out.uncut.push_back(e->m_entity_id);
        }
      }
      const carve::math::Matrix to_world = shape->getTransform();
      for (const auto& representation : shape->m_vec_representations) {
        for (const auto& item : representation->m_vec_item_data) {
          for (const auto& meshset : item->m_meshsets) append_meshset(*meshset, to_world, vertices, faces);
          for (const auto& meshset : item->m_meshsets_open) append_meshset(*meshset, to_world, vertices, faces);
        }
      }
    } catch (const std::exception& error) {
      d.messages.push_back(error.what());
      faces.clear();
    } catch (const carve::exception& error) {
      d.messages.push_back(error.str());
      faces.clear();
    }
    if (faces.empty()) {
      out.failed.push_back(e->m_entity_id);
      continue;
    }
    out.shapes.push_back({e->m_entity_id, core::TriangleMesh(std::move(vertices), std::move(faces))});
  }
  representations.clearCache();
  return out;
}

}  // namespace quembra::ingest
