/*
 * Tells the elements a failed run made from those already in the project by comparing listings of
 * one type. The constructor keeps the GUIDs found before the create; withdrawn() lists the type
 * again, deletes whatever is new and lists once more to count what survived. The outcome comes
 * back as a sentence, which run() appends to the Archicad error it throws on.
 */
#include "studies/drawing/unmarked_elements.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "archicad/answer_fields.hpp"
#include "archicad/element_reading.hpp"
#include "archicad/http_transport.hpp"
#include "archicad/layers.hpp"

namespace quembra::studies {

namespace {

std::vector<std::string> listed(archicad::ArchicadConnection& connection, const std::string& type) {
  return archicad::element_guids(connection.run_tapir("GetElementsByType", {{"elementType", type}}),
                                 "GetElementsByType");
}

// The layers the elements stand on, so a hidden or locked one can be borrowed
// for the delete; none when their details cannot be read.
std::vector<int> layers_of(archicad::ArchicadConnection& connection, const std::vector<std::string>& guids) {
  // Each layer index goes in once, in the order first met: rows on 4, 4 and 7 give {4, 7}. Rows
  // without an integer layerIndex are passed over.
  std::vector<int> layers;
  const archicad::Json answer = connection.run_tapir("GetDetailsOfElements",
                                                     {{"elements", archicad::element_ids(guids)}});
  if (const archicad::Json* rows = archicad::list_in(answer, "detailsOfElements"))
    for (const archicad::Json& row : *rows)
      if (row.is_object() && row.contains("layerIndex") && row["layerIndex"].is_number_integer()) {
        const int index = row["layerIndex"].get<int>();
        if (std::find(layers.begin(), layers.end(), index) == layers.end()) layers.push_back(index);
      }
  return layers;
}

}  // namespace

UnmarkedElements::UnmarkedElements(archicad::ArchicadConnection& connection, std::string type, std::string one,
                                   std::string many)
    : connection_(connection), type_(std::move(type)), one_(std::move(one)), many_(std::move(many)) {
  // This must run before the create: whatever is missing from before_ later counts as made by this
  // run and is deleted.
  const std::vector<std::string> now = listed(connection_, type_);
  before_.insert(now.begin(), now.end());
}

std::string UnmarkedElements::withdrawn() {
  const archicad::StopShield shield;  // a stop must not strand them either
  std::vector<std::string> made;
  std::size_t left = 0;
  try {
    for (const std::string& guid : listed(connection_, type_))
      if (!before_.contains(guid)) made.push_back(guid);
    // The empty string leaves the caller's error message as it was.
    if (made.empty()) return "";
    borrowed(connection_, layers_of(connection_, made), {}, [&](const std::vector<std::string>&) {
      connection_.run_tapir("DeleteElements", {{"elements", archicad::element_ids(made)}});
    });
    // The delete's answer is not inspected; a fresh listing decides. With three made and one still
    // listed, left is 1 and the last message says 1 of the 3.
    const std::vector<std::string> after = listed(connection_, type_);
    const std::set<std::string> standing(after.begin(), after.end());
    left = static_cast<std::size_t>(
        std::count_if(made.begin(), made.end(), [&](const std::string& g) { return standing.contains(g); }));
  } catch (const archicad::ArchicadError& error) {
    // Returned rather than thrown, since run() calls this while handling the first error, which a
    // second one would replace.
    return fmt::format(
        " The {} this run made could not be looked for again ({}); any that stand are on the {} tool's layer, "
        "with nothing to tell them from the office's own: select the ones made just now and delete them.",
        many_, error.what(), type_);
  }
  const std::string& noun = made.size() == 1 ? one_ : many_;
  if (left == 0)
    return fmt::format(
        " {} {} this run made {} been found in the project as new since the request went out and deleted again, "
        "so nothing of it is left on the office's layers.",
        made.size() == 1 ? "The" : fmt::format("The {}", made.size()), noun, made.size() == 1 ? "has" : "have");
  return fmt::format(
      " {} of the {} {} this run made could not be deleted again and stand on the {} tool's layer, with nothing to "
      "tell them from the office's own: select the ones made just now and delete them.",
      left, made.size(), noun, type_);
}

}  // namespace quembra::studies
