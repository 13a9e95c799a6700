/*
 * Tidies footprints into outlines, stands them up as Archicad slabs in batches, and later finds
 * such elements again to group or delete them. create_slabs hands each batch to a sender, built
 * for either the add-on or Tapir, and send_part splits a refused batch until one slab is left to
 * try in simpler forms. Control runs on exceptions: an ordinary ArchicadError means refused and
 * split, while NoSlabCommand passes through send_part to create_slabs. What was made, simplified
 * or lost gathers in one Created handed down by reference, with elements matched to slabs purely
 * by position.
 */
#include "sheets/neighbourhood/context_slabs.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "archicad/ids.hpp"
#include "sheets/drawing/sheet_rings.hpp"
#include "core/convex_hull.hpp"
#include "core/utf8.hpp"
#include "site/plane/plane.hpp"

namespace quembra::sheets {

namespace {

// Half the absolute cross product, so winding does not matter: (0,0), (1,0), (2,0.0001) gives
// 0.0001 / 2 = 0.00005 m², under THIN_TRIANGLE_M2, and the middle node counts as lying on a
// straight run.
double triangle_area(const Point2& a, const Point2& b, const Point2& c) {
  return std::abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2.0;
}

double gap(const Point2& a, const Point2& b) { return std::hypot(b[0] - a[0], b[1] - a[1]); }

archicad::Json points_of(const Ring& ring) {
  archicad::Json out = archicad::Json::array();
  for (const Point2& p : ring) out.push_back({{"x", p[0]}, {"y", p[1]}});
  return out;
}

std::string cut(const std::string& text, std::size_t chars) { return core::first_code_points(text, chars); }

}  // namespace

Ring slab_outline(std::span<const Point2> given) {
  Ring finite;
  for (const Point2& p : given)
    if (std::isfinite(p[0]) && std::isfinite(p[1])) finite.push_back(p);
  const Ring cleaned = clean_ring(finite);
  Ring kept;
  // Measured from the last kept node, not the last one read: nodes at 0, 3 and 6 mm keep 0 and 6,
  // so a chain of tiny steps cannot vanish whole.
  for (const Point2& p : cleaned)
    if (kept.empty() || gap(p, kept.back()) > NODE_GAP_M) kept.push_back(p);
  // The ring is open, so its last and first nodes are neighbours too, a pair the loop above does
  // not compare.
  if (kept.size() > 1 && gap(kept.back(), kept.front()) <= NODE_GAP_M) kept.pop_back();
  // One removal a scan, the first thin triangle found, so the removals never
  // depend on how a scan would have carried on; a triangle is never thinned.
  bool removed = true;
  while (removed && kept.size() > 3) {
    removed = false;
    const std::size_t n = kept.size();
    for (std::size_t i = 0; i < n; ++i) {
      // The indices wrap round the ring; adding n before taking 1 keeps the unsigned sum from
      // underflowing at i = 0, where n = 4 gives node 3.
      if (triangle_area(kept[(i + n - 1) % n], kept[i], kept[(i + 1) % n]) < THIN_TRIANGLE_M2) {
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
        break;
      }
    }
  }
  return kept;
}

// Empty when there are no holes and the hull equals the outline; send_part then has nothing left
// to try and the slab is lost. Level, thickness and identifier carry over, so a simplified slab
// stands where the drawn one would.
std::vector<Slab> Slab::simpler() const {
  std::vector<Slab> out;
  if (!holes_.empty()) out.emplace_back(outline_, std::vector<Ring>{}, level_, thickness_, identifier_);
  const Ring hull = clean_ring(core::convex_hull(outline_));
  // A hull that starts at another corner is another request, so it is tried.
  if (hull.size() >= 3 && hull != outline_)
    out.emplace_back(hull, std::vector<Ring>{}, level_, thickness_, identifier_);
  return out;
}

archicad::Json Created::elements() const {
  archicad::Json out = archicad::Json::array();
  for (const auto& [element, id] : made) out.push_back(element);
  return out;
}

std::vector<std::string> Created::describe() const {
  std::vector<std::string> notes;
  if (simplified > 0)
    notes.push_back(std::to_string(simplified) +
                    " footprints Archicad would not take as drawn were stood up simplified -- holes filled, or as "
                    "their convex hull.");
  if (!lost.empty())
    notes.push_back(std::to_string(lost.size()) + " footprints were refused even simplified and are missing, e.g. " +
                    cut(lost.front(), 160));
  return notes;
}

namespace {

// Position is the only link between an element and its slab, so both lists must be in the same
// order; the shorter one ends the pairing.
void pair_up(Created& created, const archicad::Json& elements, std::span<const Slab> slabs) {
  for (std::size_t i = 0; i < slabs.size() && i < elements.size(); ++i)
    created.made.emplace_back(elements[i], slabs[i].identifier());
}

// With five slabs and the fourth bad, all five are refused, then 2 go in, 3 are refused, 1 goes
// in, 2 are refused, the bad one is tried alone and simplified, and the fifth goes in.
void send_part(const SlabSender& send, std::span<const Slab> slabs, Created& created) {
  if (slabs.empty()) return;
  try {
    pair_up(created, send(slabs), slabs);
    return;
  } catch (const archicad::NoAnswerError&) {
    throw;  // Archicad may have made them: sent again they would stand twice
  } catch (const archicad::ArchicadNotRunningError&) {
    throw;
  } catch (const archicad::ArchicadError& refused) {
    if (slabs.size() > 1) {
      // The first half is the shorter when the count is odd.
      const std::size_t half = slabs.size() / 2;
      // First half before second keeps `made` in the order the slabs came in.
      send_part(send, slabs.first(half), created);
      send_part(send, slabs.subspan(half), created);
      return;
    }
    for (const Slab& form : slabs.front().simpler()) {
      try {
        const archicad::Json made = send(std::span<const Slab>(&form, 1));
        pair_up(created, made, std::span<const Slab>(&form, 1));
        ++created.simplified;
        return;
      } catch (const archicad::NoAnswerError&) {
        throw;
      } catch (const archicad::ArchicadNotRunningError&) {
        throw;
      } catch (const archicad::ArchicadError&) {
      }
    }
    // Reached when no form was taken or there was none to try. The message kept is the refusal of
    // the slab as drawn, not of its simpler forms.
    created.lost.push_back(refused.what());
  }
}

}  // namespace

std::optional<Created> create_slabs(const SlabSender& send, std::span<const Slab> slabs) {
  Created created;
  try {
    // 450 slabs go out as 200, 200 and 50; the min keeps the last subspan inside the span.
    for (std::size_t from = 0; from < slabs.size(); from += CONTEXT_SLAB_BATCH)
      send_part(send, slabs.subspan(from, std::min(CONTEXT_SLAB_BATCH, slabs.size() - from)), created);
  } catch (const NoSlabCommand&) {
    // None only while nothing stands; after that the caller still gets the record of what was
    // made.
    if (created.made.empty()) return std::nullopt;
  }
  return created;
}

// The sender holds the connection by reference and must not outlive it.
SlabSender send_through_the_addon(archicad::ArchicadConnection& connection, int layer_index, int floor_index) {
  return [&connection, layer_index, floor_index](std::span<const Slab> slabs) {
    archicad::Json request = archicad::Json::array();
    for (const Slab& slab : slabs) {
      archicad::Json contours = archicad::Json::array({{{"points", points_of(slab.outline())}}});
      for (const Ring& hole : slab.holes()) contours.push_back({{"points", points_of(hole)}});
      request.push_back({{"contours", contours},
                         {"level", slab.level()},
                         {"thickness", slab.thickness()},
                         {"referencePlane", "bottom"},
                         {"layerIndex", layer_index},
                         {"floorIndex", floor_index},
                         {"elementId", cut(slab.identifier(), studies::ELEMENT_ID_CHARS)}});
    }
    archicad::Json answer;
    try {
      answer = connection.run_quembra("CreateSlabs", {{"slabs", request}});
    } catch (const archicad::ArchicadError& error) {
      // Turned into a type send_part does not catch, since smaller requests would fail for the
      // same reason.
      if (lacks_command(error)) throw NoSlabCommand{};
      throw;
    }
    const archicad::Json* elements = archicad::list_in(answer, "elements");
    // pair_up relies on position, so an answer of another length cannot be matched to the slabs
    // and is raised as an error.
    if (!elements || elements->size() != slabs.size())
      throw archicad::ArchicadError("CreateSlabs answered without one element per slab: " +
                                    archicad::answer_text(answer));
    archicad::Json made = archicad::Json::array();
    for (const archicad::Json& e : *elements)
      made.push_back({{"elementId", archicad::guid_ref(archicad::text_in(e, "guid"))}});
    return made;
  };
}

SlabSender send_through_tapir(archicad::ArchicadConnection& connection, std::optional<int> floor_index) {
  return [&connection, floor_index](std::span<const Slab> slabs) {
    archicad::Json request = archicad::Json::array();
    for (const Slab& slab : slabs) {
      archicad::Json item = {{"polygonCoordinates", points_of(slab.outline())},
                             {"level", slab.level()},
                             {"thickness", slab.thickness()},
                             {"referencePlaneLocation", "Bottom"}};
      if (floor_index) item["floorIndex"] = *floor_index;
      request.push_back(item);
    }
    const archicad::Json made = studies::created_elements(connection.run_tapir("CreateSlabs", {{"slabsData", request}}),
                                                          "CreateSlabs");
    if (made.size() != slabs.size())
      throw archicad::ArchicadError("CreateSlabs made " + std::to_string(made.size()) + " of " +
                                    std::to_string(slabs.size()) + " slabs.");
    return made;
  };
}

namespace {

// "SA BLOCK" takes "SA BLOCK" and "SA BLOCK 3", never "SA BLOCKWORK 2".
bool owned(const std::string& id, std::span<const std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view prefix) {
    return id == prefix || (id.size() > prefix.size() && id.starts_with(prefix) && id[prefix.size()] == ' ');
  });
}

}  // namespace

// Both types are gathered before one DeleteElements goes out. Matching is by ID alone, so it must
// run before new elements with the same prefixes are made, or those would go too.
int clear_previous(archicad::ArchicadConnection& connection, std::span<const std::string_view> prefixes) {
  archicad::Json doomed = archicad::Json::array();
  for (const char* type : {"Slab", "Mesh"}) {
    const archicad::Json listed = connection.run_tapir("GetElementsByType", {{"elementType", type}});
    const archicad::Json* elements = archicad::list_in(listed, "elements");
    if (!elements || elements->empty()) continue;
    const archicad::Json details = connection.run_tapir("GetDetailsOfElements", {{"elements", *elements}});
    const archicad::Json* rows = archicad::list_in(details, "detailsOfElements");
    // Rows are matched to elements by position; on a length mismatch the type is skipped, as an ID
    // read from the wrong row could delete an unrelated element.
    if (!rows || rows->size() != elements->size()) continue;
    for (std::size_t i = 0; i < rows->size(); ++i)
      if (owned(archicad::text_in((*rows)[i], "id"), prefixes)) doomed.push_back((*elements)[i]);
  }
  if (!doomed.empty()) connection.run_tapir("DeleteElements", {{"elements", doomed}});
  return static_cast<int>(doomed.size());
}

std::vector<std::string> grouped(archicad::ArchicadConnection& connection,
                                 std::span<const std::pair<archicad::Json, std::string>> sets) {
  std::vector<std::string> notes;
  for (const auto& [elements, noun] : sets) {
    if (!elements.is_array() || elements.size() < 2) continue;
    std::vector<archicad::IdAssignment> assignments;
    // Every element of a set carries the same noun as its value, which is what puts them into one
    // group.
    for (const archicad::Json& e : elements) assignments.emplace_back(e, noun);
    const archicad::GroupReport report = group_by_value(connection, assignments);
    if (report.complete() && report.groups() > 0)
      notes.push_back("the " + std::to_string(elements.size()) + " " + noun + " are one group.");
    else
      notes.push_back("the " + noun + " were not grouped: " +
                      (report.problem().empty() ? std::string("no group was made") : report.problem()));
  }
  return notes;
}

}  // namespace quembra::sheets
